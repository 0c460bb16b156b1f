// The run state through one acquisition and the Start and Stop commands; pending
// renames; a tick that arrives while the cycle runs; acquisitions without a tray icon.

#include <atomic>

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QTimerEvent>

#include "debug_capture.h"
#include "frame_fixture.h"
#include "res/resource_ids.h"

namespace korvalen::test {
namespace {

// Drives the main frame by hand through acquisitions: a test sets what the feed server answers,
// creates the frame, moves the test clock and ticks, then reads the frame's fields, the scripted
// tray log and the output folder. A tick normally shows the state before it does its work, so the
// outcome of a download or a rename reaches the tray on the tick after it. Start and Stop change
// the frame's flags at once and leave the visible effect to the next tick. The server's answer
// therefore has to be set before the tick that downloads.
const QString kStopped = QStringLiteral("Korvalen\nStopped");
const QString kRunning0 = QStringLiteral("Korvalen\nRunning\nLast request 0 sec");
const QString kWorking0 = QStringLiteral("Korvalen\nWorking\nLast request 0 sec");
const QString kError = QStringLiteral("Korvalen\nERROR state");

constexpr uint32_t kMinute = 60'000;

// Keeps the final name of a city file from being replaced: a non-empty directory there.
void BlockFinalName(const QString& finalPath) { ASSERT_TRUE(QDir().mkpath(finalPath + QStringLiteral("/held"))); }
// Removes the directory together with its "held" child, which leaves the name free for the next
// rename attempt.
void UnblockFinalName(const QString& finalPath) { ASSERT_TRUE(QDir(finalPath).removeRecursively()); }

using RunCycleTest = FrameTest;

TEST_F(RunCycleTest, StartDownloadsAtTheNextTickAndShowsRunningWorkingRunning) {
  ServeFeed();
  CMainFrame& frame = Create({.run = false});
  AdvanceAndTick(1000);
  EXPECT_EQ(Downloads(), 0u);
  EXPECT_TRUE(area.tips.empty()) << "Stopped is already shown";
  EXPECT_EQ(frame.ShownState, RunState::Stopped);

  frame.OnCommand(ID_START);
  EXPECT_TRUE(frame.Active);
  EXPECT_EQ(Downloads(), 0u) << "nothing happens until the next tick";

  AdvanceAndTick(1000);
  EXPECT_EQ(Downloads(), 1u);
  // One tick gives both tips: Running because Start made the frame active, then Working just
  // before the download blocks.
  EXPECT_EQ(area.tips, (std::vector<QString>{kRunning0, kWorking0}));
  EXPECT_EQ(area.pictures, (std::vector<uint32_t>{IDI_RUNNING, IDI_WORKING}));
  EXPECT_TRUE(QFile::exists(CityFile(213)));

  // Working stays in the tray after the download has ended; this tick replaces it.
  AdvanceAndTick(1000);
  EXPECT_EQ(frame.ShownState, RunState::Running);
  EXPECT_EQ(area.Tip(), kRunning0);
  EXPECT_EQ(area.Picture(), IDI_RUNNING);

  frame.OnCommand(ID_STOP);
  EXPECT_FALSE(frame.Active);
  // 660 000 ms is longer than a ten-minute period, so what holds the download back here is Stop
  // and not the schedule.
  AdvanceAndTick(11 * kMinute);
  EXPECT_EQ(frame.ShownState, RunState::Stopped);
  EXPECT_EQ(area.Tip(), kStopped);
  EXPECT_EQ(area.Picture(), IDI_STOPPED);
  EXPECT_EQ(Downloads(), 1u) << "no download while stopped";
}

TEST_F(RunCycleTest, AcquisitionWritesTheConfiguredCitiesIntoTheFolder) {
  ServeFeed();
  CMainFrame& frame = Create({.cities = {213, 2}});
  AdvanceAndTick(1000);
  ASSERT_EQ(Downloads(), 1u);
  EXPECT_FALSE(frame.Feed.Failed);
  EXPECT_TRUE(frame.Files.PendingRenames.isEmpty());
  EXPECT_TRUE(frame.Feed.FeedText.contains(QStringLiteral("Москва")));
  // The exact list also proves that no temporary file is left. By name, "city2.txt" sorts before
  // "city213.txt" because '.' is less than '1'.
  EXPECT_EQ(QDir(Folder()).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("city2.txt"), QStringLiteral("city213.txt")}));
  QFile file(CityFile(213));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The pointer step and the subtraction below need at least the two bytes of the byte order mark.
  ASSERT_GE(bytes.size(), 2);
  // FF FE marks UTF-16 in little-endian order.
  EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
  // Skips the mark and counts 16-bit units, not bytes: a file of 14 bytes holds (14 - 2) / 2 = 6
  // units.
  const QString text =
      QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  EXPECT_TRUE(text.contains(QStringLiteral("Москва"))) << text.toStdString();
}

// One way for an acquisition to fail. The body is served only with status 200; for another status
// the code alone makes the failure.
struct FailureCase {
  const char* name;
  int status;
  std::string body;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class AcquisitionFailureTest : public FrameTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(AcquisitionFailureTest, ShowsErrorUntilStartBringsANewAttempt) {
  const FailureCase& c = GetParam();
  if (c.status == 200)
    ServeFeed(c.body);
  else
    ServeStatus(c.status);
  CMainFrame& frame = Create();
  AdvanceAndTick(1000);
  ASSERT_EQ(Downloads(), 1u);
  EXPECT_TRUE(frame.Feed.Failed);

  // The failure was recorded during the previous tick, after that tick had shown its state, so it
  // takes this one to bring the Error icon and tip.
  AdvanceAndTick(1000);
  EXPECT_EQ(frame.ShownState, RunState::Error);
  EXPECT_EQ(area.Tip(), kError);
  EXPECT_EQ(area.Picture(), IDI_ERROR);
  EXPECT_TRUE(frame.IsCommandEnabled(ID_START));
  // OnCommand ignores a command that is not enabled, so Active keeps its value.
  frame.OnCommand(ID_STOP);
  EXPECT_TRUE(frame.Active) << "Stop is not enabled in the Error state";

  AdvanceAndTick(1000);
  EXPECT_EQ(Downloads(), 1u) << "no early retry";

  ServeFeed();
  frame.OnCommand(ID_START);
  // Start clears the failure itself, before a tick runs, and makes a download due although the
  // period since the failed one has hardly begun.
  EXPECT_FALSE(frame.Feed.Failed);
  AdvanceAndTick(1000);
  EXPECT_EQ(Downloads(), 2u);
  AdvanceAndTick(1000);
  EXPECT_EQ(frame.ShownState, RunState::Running);
}

const FailureCase kFailureCases[] = {
    {"ServerError", 500, ""},
    {"NotFound", 404, ""},
    {"EmptyBody", 200, ""},
    {"NotAFeed", 200, "<?xml version=\"1.0\"?><other/>"},
    {"NotXml", 200, "<<< plainly not xml"},
};

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, AcquisitionFailureTest, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A failed download starts the period anew just as a successful one does. The download is due once
// more than the period has passed: at 600 000 ms it is not, at 600 001 ms it is.
TEST_F(RunCycleTest, FailedDownloadKeepsThePeriodFromItsEnd) {
  ServeStatus(503);
  CMainFrame& frame = Create({.periodInMin = 10});
  AdvanceAndTick(1000);
  ASSERT_TRUE(frame.Feed.Failed);
  AdvanceAndTick(10 * kMinute);
  EXPECT_EQ(Downloads(), 1u);
  AdvanceAndTick(1);
  EXPECT_EQ(Downloads(), 2u);
}

TEST_F(RunCycleTest, TheNextPeriodCountsFromTheEndOfASlowDownload) {
  ServeFeed();
  Create({.periodInMin = 10});
  // Moves the test clock while the request is being answered. Counted from creation, the download
  // starts at 1 s and ends at 41 s; the next tick, at 641 s, is 640 s after the start but exactly
  // 600 s after the end, so it is not yet due, and one millisecond more makes it due.
  DuringEachDownload([this] { clock.Advance(40'000); });  // each download takes 40 s
  AdvanceAndTick(1000);
  ASSERT_EQ(Downloads(), 1u);
  AdvanceAndTick(10 * kMinute);
  EXPECT_EQ(Downloads(), 1u) << "ten minutes from the start of the download, not from its end";
  AdvanceAndTick(1);
  EXPECT_EQ(Downloads(), 2u);
}

TEST_F(RunCycleTest, PendingRenameKeepsWorkingUntilTheRenameSucceeds) {
  ServeFeed();
  BlockFinalName(CityFile(213));
  CMainFrame& frame = Create({.cities = {213}});
  AdvanceAndTick(1000);
  ASSERT_EQ(frame.Files.PendingRenames.size(), 1);
  // The download itself went well; a file that cannot take its final name is queued and does not
  // count as a failed feed.
  EXPECT_FALSE(frame.Feed.Failed);

  // A tick retries the rename and fails again while the directory is in the way, and a non-empty
  // queue keeps the state at Working.
  for (int i = 0; i < 3; ++i) {
    AdvanceAndTick(1000);
    EXPECT_EQ(frame.ShownState, RunState::Working);
  }
  EXPECT_TRUE(QFile::exists(CityFile(213, "tmp")));

  UnblockFinalName(CityFile(213));
  AdvanceAndTick(1000);  // this tick publishes
  EXPECT_TRUE(QFile::exists(CityFile(213)));
  EXPECT_FALSE(QFile::exists(CityFile(213, "tmp")));
  // The state was shown before the rename went through, so Running needs one more tick.
  AdvanceAndTick(1000);
  EXPECT_EQ(frame.ShownState, RunState::Running);
  EXPECT_EQ(Downloads(), 1u);
}

TEST_F(RunCycleTest, StopKeepsPendingRenamesQueuedUntilStartRetriesThem) {
  ServeFeed();
  BlockFinalName(CityFile(213));
  CMainFrame& frame = Create({.cities = {213}});
  AdvanceAndTick(1000);
  ASSERT_EQ(frame.Files.PendingRenames.size(), 1);

  frame.OnCommand(ID_STOP);
  AdvanceAndTick(1000);
  EXPECT_EQ(frame.ShownState, RunState::Stopped);
  // From here a retry would succeed, so an entry still queued after the two ticks shows that none
  // was made.
  UnblockFinalName(CityFile(213));
  AdvanceAndTick(1000);
  AdvanceAndTick(1000);
  EXPECT_EQ(frame.Files.PendingRenames.size(), 1) << "not retried while stopped";
  EXPECT_FALSE(QFile::exists(CityFile(213)));

  // The download Start brings fails, so only the retry can have written the file.
  ServeStatus(500);
  frame.OnCommand(ID_START);
  // This tick both retries the rename and downloads. The retry has to come first, because an
  // acquisition throws away what is still queued.
  AdvanceAndTick(1000);
  EXPECT_EQ(Downloads(), 2u);
  EXPECT_TRUE(QFile::exists(CityFile(213)));
  EXPECT_TRUE(frame.Files.PendingRenames.isEmpty());
}

TEST_F(RunCycleTest, AcquisitionDiscardsWhatIsStillPendingBeforeItDownloads) {
  ServeFeed();
  BlockFinalName(CityFile(213));
  CMainFrame& frame = Create({.periodInMin = 1, .cities = {213}});
  AdvanceAndTick(1000);
  ASSERT_EQ(frame.Files.PendingRenames.size(), 1);
  // The second download brings no files and so queues nothing new. The name also stays blocked, so
  // an empty queue and a missing temporary file can come only from the discard.
  ServeStatus(500);
  AdvanceAndTick(kMinute + 1);  // one period of 1 minute is over
  EXPECT_EQ(Downloads(), 2u);
  EXPECT_TRUE(frame.Files.PendingRenames.isEmpty());
  EXPECT_FALSE(QFile::exists(CityFile(213, "tmp")));
}

// An unreadable file gives empty bytes, the same as an empty one. A caller that compares two
// readings must first check that one is not empty, or two failed reads would pass as equal.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A quit request made while a download runs holds for every later tick: the program is
// on its way out, and no new download, status write or dialog may start however long
// the event loop still runs.
TEST_F(RunCycleTest, AQuitRequestDuringADownloadHoldsUntilTheEnd) {
  ServeFeed();
  CMainFrame& frame = Create({.periodInMin = 1});
  AdvanceAndTick(1000);
  ASSERT_EQ(Downloads(), 1u);
  std::atomic<int> asked = 0;  // the server may log a request it answered only after it was cut
  // Runs while the tick is still inside its download, so the request arrives in the middle of the
  // cycle.
  DuringEachDownload([&] {
    ++asked;
    quitRequest.Make();
  });
  AdvanceAndTick(kMinute + 1);
  ASSERT_EQ(asked, 1);
  // Taken after the interrupted tick has returned: what that tick still wrote belongs to the
  // baseline, and only later writes would differ.
  const QByteArray statusAtTheRequest = FileBytes(StatusPath());
  ASSERT_FALSE(statusAtTheRequest.isEmpty());
  const auto tipsAtTheRequest = area.tips.size();

  // Together 180 000 ms against a period of 60 000 ms, so without the quit request a download
  // would fall due in this loop.
  for (int tick = 0; tick < 3; ++tick) AdvanceAndTick(kMinute);
  frame.OnCommand(ID_STOP);
  frame.OnCommand(ID_EXIT);

  EXPECT_EQ(asked, 1) << "a download started after the quit request";
  EXPECT_TRUE(frame.Active) << "a command ran after the quit request";
  EXPECT_TRUE(prompts.questions.empty()) << "a dialog opened after the quit request";
  EXPECT_EQ(area.tips.size(), tipsAtTheRequest) << "the state was shown anew after the quit request";
  EXPECT_EQ(FileBytes(StatusPath()), statusAtTheRequest) << "the status record was written after the quit request";
}

// Between ticks, as when the signal comes while the event loop waits: a file waiting for
// its rename stays as it is.
TEST_F(RunCycleTest, AQuitRequestBetweenTicksPublishesNothingMore) {
  ServeFeed();
  BlockFinalName(CityFile(2));
  CMainFrame& frame = Create();
  AdvanceAndTick(1000);
  ASSERT_EQ(frame.Files.PendingRenames.size(), 1);
  // Freed before the request is made, so the next tick could publish the file; the quit request is
  // all that keeps it queued.
  UnblockFinalName(CityFile(2));
  quitRequest.Make();

  AdvanceAndTick(1000);

  EXPECT_EQ(frame.Files.PendingRenames.size(), 1);
  EXPECT_TRUE(QFile::exists(CityFile(2, "tmp")));
  EXPECT_FALSE(QFile::exists(CityFile(2)));
}

TEST_F(RunCycleTest, TickWhileTheCycleRunsIsSkippedButTheTrayRetryRuns) {
  ServeFeed();
  // Uses up the add made while the frame is created, so the first tick finds the icon missing and
  // its own add is accepted.
  area.refuseAdds = 1;
  CMainFrame& frame = Create();
  ASSERT_FALSE(frame.TrayPresent);
  // Set by hand to imitate a tick that arrives while an acquisition is still running. The cycle
  // sets and clears this flag itself, as the last check of the test shows.
  InRunCycle = true;
  AdvanceAndTick(1000);
  EXPECT_EQ(Downloads(), 0u);
  EXPECT_TRUE(frame.TrayPresent);
  EXPECT_EQ(frame.ShownState, RunState::Stopped);
  InRunCycle = false;
  AdvanceAndTick(1000);
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_FALSE(InRunCycle);
}

TEST_F(RunCycleTest, TicksOfAnotherTimerAreNotAcquisitionTicks) {
  ServeFeed();
  CMainFrame& frame = Create();
  ASSERT_NE(frame.TimerId, 0);
  // Makes a download due, so the timer id is the only reason for the two calls below to do
  // nothing.
  clock.Advance(1000);
  frame.OnTimer(frame.TimerId + 1);
  frame.OnTimer(0);
  EXPECT_EQ(Downloads(), 0u);
  QTimerEvent event(frame.TimerId);
  // sendEvent delivers the event before it returns, so the download can be checked right after it.
  QCoreApplication::sendEvent(&frame, &event);
  EXPECT_EQ(Downloads(), 1u) << "the timer's own event runs the cycle";
}

TEST_F(RunCycleTest, WithoutTheIconAcquisitionsRunAndTheStateShowsOnceItExists) {
  ServeFeed();
  // Refuses the add at creation and those of the first two ticks, which leaves the fourth to
  // succeed.
  area.refuseAdds = 3;
  CMainFrame& frame = Create({.periodInMin = 1});
  AdvanceAndTick(1000);
  AdvanceAndTick(kMinute + 1);  // one period of 1 minute is over
  EXPECT_EQ(Downloads(), 2u);
  // ShownState records what the tray was given, not what the frame is doing, so it stays at its
  // first value through two downloads.
  EXPECT_EQ(frame.ShownState, RunState::Stopped) << "nothing shown without the icon";
  EXPECT_TRUE(area.tips.empty());
  EXPECT_EQ(area.adds, 3);

  DebugCapture debug;
  AdvanceAndTick(1000);  // the fourth add is accepted at the end of this tick
  EXPECT_TRUE(frame.TrayPresent);
  EXPECT_EQ(area.adds, 4);
  EXPECT_EQ(area.tips, (std::vector<QString>{kRunning0})) << "the late icon shows the state at once";
  EXPECT_EQ(area.pictures, (std::vector<uint32_t>{IDI_RUNNING}));
  EXPECT_EQ(frame.ShownState, RunState::Running);
  EXPECT_EQ(debug.All(),
            QStringLiteral("Korvalen::AddToTray - the icon is in the tray at try 4: the tray host came late\n"));

  AdvanceAndTick(1000);
  AdvanceAndTick(1000);
  EXPECT_EQ(area.adds, 4) << "no add once the icon is there";
  // A state that gives the same tip and picture is not sent to the tray again.
  EXPECT_EQ(area.tips.size(), 1u) << "nothing new to show";
  EXPECT_EQ(debug.Lines().size(), 1) << "said once";
}

// Stopped is what a fresh icon shows already: the late add leaves the tip "Korvalen".
TEST_F(RunCycleTest, ALateIconOfAStoppedProgramKeepsItsFirstTip) {
  // Refuses the add at creation, so the tick below makes the late one.
  area.refuseAdds = 1;
  CMainFrame& frame = Create({.run = false});
  AdvanceAndTick(1000);
  EXPECT_TRUE(frame.TrayPresent);
  EXPECT_TRUE(area.tips.empty());
  EXPECT_EQ(frame.ShownState, RunState::Stopped);
}

// A shell that restarts comes back without the icon: the next ticks add it again, asking
// a shell that refuses it every second, and the new icon shows the state at once.
TEST_F(RunCycleTest, AnIconLostWithTheShellIsAddedAgainShowingTheState) {
  ServeFeed();
  CMainFrame& frame = Create();
  AdvanceAndTick(1000);
  AdvanceAndTick(1000);
  ASSERT_EQ(frame.ShownState, RunState::Running);
  ASSERT_EQ(area.adds, 1);
  ASSERT_NE(area.window, nullptr);

  DebugCapture debug;
  // The scripted area refuses an add while it believes the icon is shown, so the loss has to be
  // entered here before the frame can add again.
  area.shown = false;
  area.refuseAdds = 2;
  // Emptied so that the checks below see only what the new icon is given.
  area.tips.clear();
  area.pictures.clear();
  // Reports the loss through the sink the frame passed with its last add. The frame only notes
  // that the icon is gone; adding is left to the ticks, hence 1 + 2 = 3 adds after two of them.
  area.window->AreaRecreated();
  EXPECT_FALSE(frame.TrayPresent);
  AdvanceAndTick(1000);
  AdvanceAndTick(1000);
  EXPECT_EQ(area.adds, 3) << "a refused add is tried again on the next tick";
  EXPECT_FALSE(frame.TrayPresent);
  EXPECT_TRUE(area.tips.empty());

  AdvanceAndTick(1000);
  EXPECT_TRUE(frame.TrayPresent);
  EXPECT_EQ(area.adds, 4);
  EXPECT_EQ(area.tips, (std::vector<QString>{kRunning0})) << "the new icon shows the state at once";
  EXPECT_EQ(area.pictures, (std::vector<uint32_t>{IDI_RUNNING}));
  // The tries are counted anew from the loss: this is the fourth add overall but the third since
  // the area was recreated.
  EXPECT_EQ(debug.Lines(),
            (QStringList{
                QStringLiteral("Korvalen::AddToTray - the notification area was made anew without the icon\n"),
                QStringLiteral("Korvalen::AddToTray - the icon is in the tray at try 3: the tray host came late\n")}));
  AdvanceAndTick(1000);
  EXPECT_EQ(area.adds, 4) << "no add once the icon is back";
}

// The icon added at start is not late.
TEST_F(RunCycleTest, OnlyAnIconAddedOnATickIsLate) {
  ServeFeed();
  // Must exist before the frame does, because the first add happens during creation and its
  // messages would otherwise be missed.
  DebugCapture debug;
  CMainFrame& frame = Create();
  ASSERT_TRUE(frame.TrayPresent);
  AdvanceAndTick(1000);
  EXPECT_FALSE(debug.All().contains(QStringLiteral("came late")));
}

}  // namespace
}  // namespace korvalen::test
