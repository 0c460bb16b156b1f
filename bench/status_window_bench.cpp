// The status window on 400 configured cities, the first one's file as the writer makes it
// from a region of 48 hourly and 365 daily entries: opening it, as the operator waits for
// after choosing "Состояние...", and the view of a tick while it is open.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "output/city_files.h"
#include "output/process_feed.h"
#include "status/status_window.h"
#include "synthetic_feed.h"
#include "xml/utf8_text.h"

namespace korvalen::bench {
namespace {

constexpr int kCities = 400;

// Only the first city has its file on disk: the window reads no other.
OnAirView FourHundredCities(const QString& folder, int32_t firstId) {
  OnAirView view;
  view.State = RunState::Running;
  view.StateText = QStringLiteral("работает, последний запрос 3 с");
  view.LastAcquisition = QDateTime::currentDateTime();
  view.LastSeconds = 3;
  view.NextDue = view.LastAcquisition.addSecs(600);
  for (int32_t k = 0; k < kCities; ++k) {
    const int32_t id = k == 0 ? firstId : 10'000 + k;
    const bool stale = k % 10 == 0 && k > 0;
    view.Cities.append({id, QStringLiteral("Город %1 (%2)").arg(k).arg(id), QStringLiteral("2.5"), view.LastAcquisition,
                        stale ? CityAirState::Stale : CityAirState::OnAir,
                        stale ? QStringLiteral("устарело: нет в ленте") : QStringLiteral("в эфире"),
                        QStringLiteral("%1/city%2.txt").arg(folder).arg(id)});
  }
  return view;
}

class CityFolder {
 public:
  CityFolder() {
    const SyntheticFeed feed = MakeSyntheticFeed(1, 48, 365);
    CityFiles files;
    if (!ProcessFeed(*Utf8Text::FromBytes(feed.Bytes), feed.Cities, dir_.path(), files)) std::abort();
    files.PublishPending();
    view_ = FourHundredCities(dir_.path(), feed.Cities.first());
    fileBytes_ = QFileInfo(view_.Cities.first().FilePath).size();
  }
  const OnAirView& View() const { return view_; }
  int64_t FileBytes() const { return fileBytes_; }

 private:
  QTemporaryDir dir_;
  OnAirView view_;
  int64_t fileBytes_ = 0;
};

void OpenOnFourHundredCities(benchmark::State& state) {
  const CityFolder folder;
  for (auto _ : state) {
    CStatusWnd window;
    window.ShowView(folder.View());
    window.show();
    QApplication::processEvents();  // laid out and painted
  }
  state.counters["file_bytes"] = static_cast<double>(folder.FileBytes());
}

// While open: a new view every tick, of which one city was published again (not the
// selected one, whose file is then not read).
void TickWhileOpen(benchmark::State& state) {
  const CityFolder folder;
  CStatusWnd window;
  window.ShowView(folder.View());
  window.show();
  QApplication::processEvents();
  OnAirView view = folder.View();
  for (auto _ : state) {
    view.Cities[7].Published = view.Cities[7].Published.addSecs(1);
    window.ShowView(view);
    QApplication::processEvents();
  }
}

BENCHMARK(OpenOnFourHundredCities)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TickWhileOpen)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace korvalen::bench

int main(int argc, char** argv) {
  // Without a display the window is laid out and painted all the same, offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
