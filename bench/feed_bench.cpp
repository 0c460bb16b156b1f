// Speed of the feed-to-files path against a bare pass of libxml2's reader over the
// same bytes, the floor that no tree built over that reader can beat.

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "net/feed_download.h"
#include "output/city_file_text.h"
#include "output/city_files.h"
#include "output/process_feed.h"
#include "platform/debug_output.h"
#include "platform/heap_tuning.h"
#include "platform/file_ops.h"
#include "synthetic_feed.h"
#include "xml/utf8_text.h"
#include "xml/xml_tree.h"

namespace korvalen::bench {
namespace {

const SyntheticFeed& Feed() {
  static const SyntheticFeed feed = MakeSyntheticFeed();
  return feed;
}

// The feed as a download leaves it.
const Utf8Text& FeedText() {
  static const Utf8Text text = *Utf8Text::FromBytes(Feed().Bytes);
  return text;
}

void Report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Feed().Bytes.size());
  state.counters["feed_MB"] = static_cast<double>(Feed().Bytes.size()) / 1e6;
}

// The reader alone over `bytes`, keeping nothing: the floor of any pass.
int ReaderNodes(const QByteArray& bytes) {
  xmlTextReaderPtr reader = xmlReaderForMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, "UTF-8", 0);
  int nodes = 0;
  while (xmlTextReaderRead(reader) == 1) ++nodes;
  xmlFreeTextReader(reader);
  return nodes;
}

void BareReaderPass(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReaderNodes(Feed().Bytes));
  Report(state);
}

// The same pass stepping onto every attribute and taking its value, as any tree of the
// feed has to: the floor of a pass that keeps what it reads.
void BareReaderAttributesPass(benchmark::State& state) {
  for (auto _ : state) {
    xmlTextReaderPtr reader =
        xmlReaderForMemory(Feed().Bytes.constData(), static_cast<int>(Feed().Bytes.size()), nullptr, "UTF-8", 0);
    size_t valueBytes = 0;
    while (xmlTextReaderRead(reader) == 1) {
      while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
        const xmlChar* value = xmlTextReaderConstValue(reader);
        valueBytes += value != nullptr ? std::strlen(reinterpret_cast<const char*>(value)) : 0;
      }
    }
    xmlFreeTextReader(reader);
    benchmark::DoNotOptimize(valueBytes);
  }
  Report(state);
}

// What the download does with the body: the strict UTF-8 check that makes FeedText.
void Decode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Utf8Text::FromBytes(Feed().Bytes));
  Report(state);
}

void TreeBuild(benchmark::State& state) {
  for (auto _ : state) {
    XmlDocument document;
    benchmark::DoNotOptimize(document.ParseUtf8(Feed().Bytes));
  }
  Report(state);
}

// The checked feed text to written city files, every region configured.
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
  document.ParseUtf8(Feed().Bytes);
  const XmlNode& info = *document.Children.at(0);
  for (auto _ : state) {
    CityFiles files;
    for (const auto& index : info.Children)
      files.SaveCityInfo(index.get(), index->FindAttribute(u"region-id")->Value.toInt(), index->Name, dir.path());
    files.PublishPending();
  }
  Report(state);
}

// The text of every region's file, encoded, from a tree already built: what all 400
// regions cost beyond reading the feed before a single byte is written.
void CityTexts(benchmark::State& state) {
  XmlDocument document;
  document.ParseUtf8(Feed().Bytes);
  const XmlNode& info = *document.Children.at(0);
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& index : info.Children) bytes += EncodeCityFile(CityFileText(*index, 1, index->Name, 0)).size();
    benchmark::DoNotOptimize(bytes);
  }
  Report(state);
  state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}

// What one acquisition does after the download: bytes to published files, with the
// durability syncs. All 400 regions configured is the worst case; an operator
// configures a few regions, which is what the realistic stages measure.
bool BytesToFiles(const QByteArray& bytes, const QList<int32_t>& cities, const QString& folder, CityFiles& files) {
  const std::optional<Utf8Text> text = Utf8Text::FromBytes(bytes);
  return text && ProcessFeed(*text, cities, folder, files);
}

// `count` region ids spread evenly over the feed, the first and the last included.
QList<int32_t> SpreadCities(int count) {
  const QList<int32_t>& all = Feed().Cities;
  QList<int32_t> out;
  for (int i = 0; i < count; ++i) out.append(all.at(count == 1 ? 0 : i * (all.size() - 1) / (count - 1)));
  return out;
}

void FeedToFiles(benchmark::State& state) {
  QTemporaryDir dir;
  const QList<int32_t> cities = state.range(0) == 0 ? Feed().Cities : SpreadCities(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CityFiles files;
    if (!BytesToFiles(Feed().Bytes, cities, dir.path(), files)) state.SkipWithError("feed");
    files.PublishPending();
  }
  Report(state);
  state.counters["regions"] = static_cast<double>(cities.size());
}

const QByteArray& SampleBytes() {
  static const QByteArray bytes = [] {
    QFile file(QStringLiteral(KORVALEN_SAMPLE_FEED));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  return bytes;
}

// The floor for the sample feed: the reader alone over its bytes.
void SampleBareReaderPass(benchmark::State& state) {
  const QByteArray& bytes = SampleBytes();
  for (auto _ : state) benchmark::DoNotOptimize(ReaderNodes(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

// The bundled sample feed (85 regions) with the three regions the demo configures.
void SampleFeedToFiles(benchmark::State& state) {
  const QByteArray& bytes = SampleBytes();
  if (bytes.isEmpty()) {
    state.SkipWithError("no sample feed");
    return;
  }
  const QList<int32_t> cities{213, 2, 54};
  QTemporaryDir dir;
  for (auto _ : state) {
    CityFiles files;
    if (!BytesToFiles(bytes, cities, dir.path(), files)) state.SkipWithError("feed");
    files.PublishPending();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

// The cost of durability, on the benchmark's 400 city files: written and renamed
// with no sync at all, with an fdatasync of each file before its rename, and with
// one syncfs over the batch before the renames (what PublishPending does). All
// three sync the folder after the renames but the first.
enum class SyncWay { None, EachFile, OneSyncfs };

const QList<QByteArray>& CityFileBytes() {
  static const QList<QByteArray> files = [] {
    XmlDocument document;
    document.ParseUtf8(Feed().Bytes);
    QList<QByteArray> out;
    for (const auto& index : document.Children.at(0)->Children)
      out.append(EncodeCityFile(CityFileText(*index, 1, index->Name, 0)));
    return out;
  }();
  return files;
}

void WriteRenameSync(benchmark::State& state, SyncWay way) {
  QTemporaryDir dir;
  const QByteArray folder = QFile::encodeName(dir.path());
  const QList<QByteArray>& files = CityFileBytes();
  int64_t bytes = 0;
  for (const QByteArray& file : files) bytes += file.size();
  for (auto _ : state) {
    for (qsizetype i = 0; i < files.size(); ++i) {
      const QByteArray path = folder + "/city" + QByteArray::number(i) + ".tmp";
      const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
      if (fd < 0 || ::write(fd, files[i].constData(), files[i].size()) != files[i].size()) state.SkipWithError("write");
      if (way == SyncWay::EachFile) ::fdatasync(fd);
      ::close(fd);
    }
    if (way == SyncWay::OneSyncfs) SyncFileSystemOf(dir.path());
    for (qsizetype i = 0; i < files.size(); ++i) {
      const QByteArray stem = folder + "/city" + QByteArray::number(i);
      std::rename((stem + ".tmp").constData(), (stem + ".txt").constData());
    }
    if (way != SyncWay::None) SyncFolder(dir.path());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  state.counters["files"] = static_cast<double>(files.size());
}

// Feeds built to hold the program: one element with 200,000 attributes (about 2.3 MB),
// and one region repeated 100,000 times, all of it configured.
void HostileFeed(benchmark::State& state, const Utf8Text& text, const QList<int32_t>& cities) {
  QTemporaryDir dir;
  for (auto _ : state) {
    CityFiles files;
    benchmark::DoNotOptimize(ProcessFeed(text, cities, dir.path(), files));
    files.PublishPending();
  }
  state.counters["feed_MB"] = static_cast<double>(text.size()) / 1e6;
}

QString CrowdedFeed() {
  QString attributes;
  for (int i = 0; i < 200000; ++i) attributes += QStringLiteral(" a%1=\"1\"").arg(i);
  return "<isolation-info><index region-id=\"1\" region-title=\"x\"" + attributes + "/></isolation-info>";
}

QString RepeatedRegionFeed() {
  return "<isolation-info>" +
         QStringLiteral("<index region-id=\"1\" region-title=\"x\" level=\"2\"/>").repeated(100000) +
         "</isolation-info>";
}

BENCHMARK_CAPTURE(WriteRenameSync, NoSync, SyncWay::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteRenameSync, FdatasyncEachFile, SyncWay::EachFile)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteRenameSync, OneSyncfs, SyncWay::OneSyncfs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(HostileFeed, CrowdedElement, CrowdedFeed(), {1})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(HostileFeed, RepeatedRegion, RepeatedRegionFeed(), {1})->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BareReaderPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BareReaderAttributesPass)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(CityTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteAllCities)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProcessWholeFeed)->Unit(benchmark::kMillisecond);
BENCHMARK(FeedToFiles)->Arg(0)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SampleBareReaderPass)->Unit(benchmark::kMillisecond);
BENCHMARK(SampleFeedToFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace korvalen::bench

int main(int argc, char** argv) {
  korvalen::KeepFreedHeapForReuse();              // as the programs do
  korvalen::SetDebugSink([](const QString&) {});  // 400 lines per pass would measure the terminal
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
