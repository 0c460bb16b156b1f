// How the work of a tick and of an acquisition grows with the number of configured
// cities: 400, 10,000 and 100,000 regions, every one configured. Growth in proportion
// to the cities shows as a time per city ("per_city") that stays flat across the three.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "app/status_record.h"
#include "synthetic_feed.h"
#include "output/city_files.h"
#include "output/process_feed.h"
#include "xml/utf8_text.h"

namespace korvalen::bench {
namespace {

QList<int32_t> Ids(int64_t count) {
  QList<int32_t> ids;
  for (int32_t id = 1; id <= count; ++id) ids.append(id);
  return ids;
}

void PerCity(benchmark::State& state) {
  state.counters["per_city"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A tick between periods: the status record is brought up to date with the settings
// and saved when it changed, which it has not.
void IdleTick(benchmark::State& state) {
  QTemporaryDir dir;
  const QList<int32_t> ids = Ids(state.range(0));
  StatusRecord record;
  record.SetCities(ids);
  StatusWriter writer(dir.filePath(QStringLiteral("status.json")));
  writer.Save(record);
  for (auto _ : state) {
    record.SetCities(ids);
    writer.Save(record);
  }
  PerCity(state);
}

// What an acquisition adds to the record: the cities' publications and failures, and
// one write of the whole record.
void StatusOfAnAcquisition(benchmark::State& state) {
  QTemporaryDir dir;
  const QList<int32_t> ids = Ids(state.range(0));
  QList<std::pair<int32_t, QString>> missing;
  for (int32_t id : ids) {
    if (id % 10 == 0) missing.append({id, QStringLiteral("not in the feed")});
  }
  StatusWriter writer(dir.filePath(QStringLiteral("status.json")));
  StatusRecord record;
  record.SetCities(ids);
  int64_t tick = 0;
  for (auto _ : state) {
    record.MarkFailures(missing);
    record.MarkPublished(ids, QDateTime::currentDateTimeUtc(), ++tick);
    writer.Save(record);
  }
  PerCity(state);
}

// One acquisition's files: the feed read, every configured region written, queued and
// published.
void FeedToFiles(benchmark::State& state) {
  const SyntheticFeed feed = MakeSyntheticFeed(static_cast<int>(state.range(0)), 2, 2);
  const Utf8Text text = *Utf8Text::FromBytes(feed.Bytes);
  QTemporaryDir dir;
  CityFiles files;
  for (auto _ : state) {
    if (!ProcessFeed(text, feed.Cities, dir.path(), files)) state.SkipWithError("the feed was not processed");
    files.PublishPending();
    if (!files.PendingRenames.isEmpty()) state.SkipWithError("a file stayed unpublished");
  }
  PerCity(state);
}

BENCHMARK(IdleTick)->Arg(400)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(StatusOfAnAcquisition)->Arg(400)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(FeedToFiles)
    ->Arg(400)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace korvalen::bench

BENCHMARK_MAIN();
