// Speed of the feed-to-files path against a bare pass of libxml2's reader over the
// same bytes, the floor that no tree built over that reader can beat.

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <QTemporaryDir>

#include "net/feed_download.h"
#include "output/city_files.h"
#include "output/process_feed.h"
#include "platform/debug_output.h"
#include "synthetic_feed.h"
#include "xml/xml_tree.h"

namespace korvalen::bench {
namespace {

const SyntheticFeed& Feed() {
  static const SyntheticFeed feed = MakeSyntheticFeed();
  return feed;
}

const QString& FeedText() {
  static const QString text = *DecodeUtf8(Feed().Bytes);
  return text;
}

void Report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Feed().Bytes.size());
  state.counters["feed_MB"] = static_cast<double>(Feed().Bytes.size()) / 1e6;
}

void BareReaderPass(benchmark::State& state) {
  for (auto _ : state) {
    xmlTextReaderPtr reader =
        xmlReaderForMemory(Feed().Bytes.constData(), static_cast<int>(Feed().Bytes.size()), nullptr, "UTF-8", 0);
    int nodes = 0;
    while (xmlTextReaderRead(reader) == 1) ++nodes;
    xmlFreeTextReader(reader);
    benchmark::DoNotOptimize(nodes);
  }
  Report(state);
}

void Decode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecodeUtf8(Feed().Bytes));
  Report(state);
}

void TreeBuild(benchmark::State& state) {
  for (auto _ : state) {
    XmlDocument document;
    benchmark::DoNotOptimize(document.Parse(FeedText()));
  }
  Report(state);
}

// Decoded text to written city files, every region configured.
void ProcessWholeFeed(benchmark::State& state) {
  QTemporaryDir dir;
  for (auto _ : state) {
    CityFiles files;
    benchmark::DoNotOptimize(ProcessFeed(FeedText(), Feed().Cities, dir.path(), files));
  }
  Report(state);
}

// The writer alone: every region of an already built tree to a published file.
void WriteAllCities(benchmark::State& state) {
  QTemporaryDir dir;
  XmlDocument document;
  document.Parse(FeedText());
  const XmlNode& info = *document.Children.at(0);
  for (auto _ : state) {
    CityFiles files;
    for (const auto& index : info.Children)
      files.SaveCityInfo(index.get(), index->FindAttribute(u"region-id")->Value.toInt(), index->Name, dir.path());
    files.PublishPending();
  }
  Report(state);
}

// What one acquisition does after the download: bytes to published files.
void FeedToFiles(benchmark::State& state) {
  QTemporaryDir dir;
  for (auto _ : state) {
    CityFiles files;
    std::optional<QString> text = DecodeUtf8(Feed().Bytes);
    benchmark::DoNotOptimize(ProcessFeed(std::move(*text), Feed().Cities, dir.path(), files));
    files.PublishPending();
  }
  Report(state);
}

BENCHMARK(BareReaderPass)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteAllCities)->Unit(benchmark::kMillisecond);
BENCHMARK(ProcessWholeFeed)->Unit(benchmark::kMillisecond);
BENCHMARK(FeedToFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalen::bench

int main(int argc, char** argv) {
  korvalen::SetDebugSink([](const QString&) {});  // 400 lines per pass would measure the terminal
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
