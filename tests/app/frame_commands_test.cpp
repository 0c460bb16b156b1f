// How the main window shows its state, enables and routes commands, asks before it
// exits, takes itself down, and reads its settings at creation.

#include <string>

#include "frame_fixture.h"
#include "res/resource_ids.h"

namespace korvalen::test {
namespace {

// Drives a CMainFrame made by the fixture and checks what it shows in the notification area, which
// commands a shown state permits, and what start, exit, shutdown and creation leave behind. Many
// of the tests create the frame with acquisition off and set its fields directly, so that a
// handler is examined apart from the timer. Others serve a feed and tick by hand. Both parameter
// tables also hold values with no named RunState, to fix how the frame falls back.
struct ShownCase {
  int32_t state;
  const char* tip;
  uint32_t picture;  // 0: the picture is left as it was
};
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.state; }

class SetRunStateTest : public FrameTest, public testing::WithParamInterface<ShownCase> {};

TEST_P(SetRunStateTest, ShowsTheTextAndPictureOfTheState) {
  const ShownCase& c = GetParam();
  CMainFrame& frame = Create({.run = false});
  frame.Feed.LastRequestSeconds = 42;
  // Drops the pictures recorded so far, so that an expected 0 proves that SetRunState set none.
  area.pictures.clear();
  frame.SetRunState(static_cast<RunState>(c.state));
  EXPECT_EQ(static_cast<int32_t>(frame.ShownState), c.state);
  EXPECT_EQ(area.Tip(), QString::fromUtf8(c.tip));
  EXPECT_EQ(area.Picture(), c.picture);
}

const ShownCase kShownCases[] = {
    {0, "Korvalen\nStopped", IDI_STOPPED},
    {1, "Korvalen\nRunning\nLast request 42 sec", IDI_RUNNING},
    {2, "Korvalen\nWorking\nLast request 42 sec", IDI_WORKING},
    {3, "Korvalen\nERROR state", IDI_ERROR},
    {7, "Korvalen\nUnknown state", 0},
    {-1, "Korvalen\nUnknown state", 0},
};

INSTANTIATE_TEST_SUITE_P(States, SetRunStateTest, testing::ValuesIn(kShownCases),
                         [](const testing::TestParamInfo<ShownCase>& info) {
                           // Test names may not contain a minus sign, so -1 becomes "Minus1" while
                           // 7 becomes "State7".
                           const int32_t s = info.param.state;
                           return (s < 0 ? "Minus" : "State") + std::to_string(s < 0 ? -s : s);
                         });

using FrameCommandsTest = FrameTest;

TEST_F(FrameCommandsTest, SetRunStateWithoutTheIconChangesNothing) {
  // More refusals than creation gets through, so the frame comes up without its icon; the
  // assertion on TrayPresent confirms it.
  area.refuseAdds = 100;
  CMainFrame& frame = Create({.run = false});
  ASSERT_FALSE(frame.TrayPresent);
  frame.SetRunState(RunState::Error);
  // The state is not even recorded without an icon, so ShownState keeps its value from creation.
  EXPECT_EQ(frame.ShownState, RunState::Stopped);
  EXPECT_TRUE(area.tips.empty());
  EXPECT_TRUE(area.pictures.empty());
}

TEST_F(FrameCommandsTest, TheSecondsShownAreThoseOfTheLastDownloadWhenTheStateIsShown) {
  ServeFeed();
  CMainFrame& frame = Create();
  frame.Feed.LastRequestSeconds = 5;
  AdvanceAndTick(1000);
  // Running and Working are shown before the download, with the previous duration.
  EXPECT_EQ(area.tips, (std::vector<QString>{QStringLiteral("Korvalen\nRunning\nLast request 5 sec"),
                                             QStringLiteral("Korvalen\nWorking\nLast request 5 sec")}));
  // The manual clock stood still during the download, so its duration is 0 sec. The tooltip learns
  // this at the next tick, when Running is shown again.
  AdvanceAndTick(1000);
  EXPECT_EQ(area.Tip(), QStringLiteral("Korvalen\nRunning\nLast request 0 sec"));
}

struct CommandCase {
  RunState shown;
  bool start, stop, settings, exit;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << static_cast<int32_t>(c.shown); }

class CommandStateTest : public FrameTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(CommandStateTest, EnablesEachCommandByTheShownState) {
  const CommandCase& c = GetParam();
  CMainFrame& frame = Create({.run = false});
  // Nothing else differs between the cases, so the differing answers below can come from
  // ShownState alone.
  frame.ShownState = c.shown;
  EXPECT_EQ(frame.OnUpdateStart(), c.start);
  EXPECT_EQ(frame.OnUpdateStop(), c.stop);
  EXPECT_EQ(frame.OnUpdateSettings(), c.settings);
  EXPECT_EQ(frame.OnUpdateExit(), c.exit);
  EXPECT_EQ(frame.IsCommandEnabled(ID_START), c.start);
  EXPECT_EQ(frame.IsCommandEnabled(ID_STOP), c.stop);
  EXPECT_EQ(frame.IsCommandEnabled(ID_SETTINGS), c.settings);
  EXPECT_EQ(frame.IsCommandEnabled(ID_EXIT), c.exit);
  // A command outside the four above and an id of 0 count as disabled in whatever state is shown.
  EXPECT_FALSE(frame.IsCommandEnabled(ID_APP_ABOUT));
  EXPECT_FALSE(frame.IsCommandEnabled(0));
}

TEST_P(CommandStateTest, RunsStartAndStopOnlyWhenEnabled) {
  const CommandCase& c = GetParam();
  CMainFrame& frame = Create({.run = false});
  frame.ShownState = c.shown;
  frame.OnCommand(ID_START);
  EXPECT_EQ(frame.Active, c.start);

  // Both flags are set to the opposite of what a stop leaves, so a refused ID_STOP shows as two
  // unchanged values. The Stopped row also relies on OnStart leaving ShownState alone: start runs
  // there, yet stop must still be refused afterwards.
  frame.Active = true;
  frame.Feed.Failed = true;
  frame.OnCommand(ID_STOP);
  EXPECT_EQ(frame.Active, !c.stop);
  EXPECT_EQ(frame.Feed.Failed, !c.stop);
}

// Start and settings are enabled together in the four named states. The value 9 permits neither
// start nor stop but keeps settings and exit open, so the operator can still get out.
const CommandCase kCommandCases[] = {
    {RunState::Stopped, true, false, true, true},         {RunState::Running, false, true, false, true},
    {RunState::Working, false, true, false, true},        {RunState::Error, true, false, true, true},
    {static_cast<RunState>(9), false, false, true, true},
};

INSTANTIATE_TEST_SUITE_P(States, CommandStateTest, testing::ValuesIn(kCommandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) {
                           return "Shown" + std::to_string(static_cast<int32_t>(info.param.shown));
                         });

TEST_F(FrameCommandsTest, StartArmsTheNextTickAndClearsTheFailure) {
  CMainFrame& frame = Create({.run = false});
  clock.Set(5000);
  frame.Feed.Failed = true;
  frame.OnStart();
  EXPECT_TRUE(frame.Active);
  EXPECT_FALSE(frame.Feed.Failed);
  // The subtraction wraps around on purpose: 5000 - 7'200'000 gives 4'287'772'296 in 32 bits, and
  // 5000 minus that is 7'200'000 again. The last request thus seems two hours old.
  EXPECT_EQ(frame.LastRequestTick, 5000u - 7'200'000u);
}

TEST_F(FrameCommandsTest, ExitAnsweredYesQuitsWithCodeOne) {
  CMainFrame& frame = Create();
  prompts.answerYes = true;
  frame.OnCommand(ID_EXIT);
  EXPECT_EQ(prompts.questions, QStringList{QStringLiteral("Вы действительно хотите закрыть приложение?")});
  // The fixture's Quit callback just records the code, so the frame is still alive here.
  EXPECT_EQ(quits, std::vector<int>{1});
}

TEST_F(FrameCommandsTest, ExitAnsweredNoKeepsRunning) {
  ServeFeed();
  CMainFrame& frame = Create();
  prompts.answerYes = false;
  frame.OnCommand(ID_EXIT);
  EXPECT_EQ(prompts.questions.size(), 1);
  EXPECT_TRUE(quits.empty());
  // A download after the refusal shows that the timer handler and acquisition were left untouched.
  AdvanceAndTick(1000);
  EXPECT_EQ(Downloads(), 1u);
}

TEST_F(FrameCommandsTest, ShutdownTakesTheIconDownOnce) {
  CMainFrame& frame = Create();
  ASSERT_TRUE(area.shown);
  frame.Shutdown();
  EXPECT_EQ(frame.TimerId, 0);
  EXPECT_FALSE(area.shown);
  // The count after the first Shutdown is the baseline, since taking the icon down may need more
  // than one delete.
  const int deletes = area.deletes;
  EXPECT_GE(deletes, 1);
  frame.Shutdown();
  DestroyFrame();
  EXPECT_EQ(area.deletes, deletes) << "neither a second Shutdown nor the destructor repeats it";
}

TEST_F(FrameCommandsTest, DestructorTakesTheIconDownWithoutShutdown) {
  Create();
  ASSERT_TRUE(area.shown);
  DestroyFrame();
  EXPECT_FALSE(area.shown);
}

TEST_F(FrameCommandsTest, CreationReadsTheProfileAndAddsTheIcon) {
  clock.Set(123'456);
  CMainFrame& frame = Create({.periodInMin = 25, .run = true, .cities = {54, 213}});
  EXPECT_EQ(frame.Settings.PeriodInMin, 25);
  EXPECT_EQ(frame.Settings.Cities, (QList<int32_t>{54, 213}));
  EXPECT_EQ(frame.Settings.Folder, Folder());
  EXPECT_TRUE(frame.Active);
  EXPECT_FALSE(frame.Feed.Failed);
  EXPECT_TRUE(frame.TrayPresent);
  EXPECT_EQ(area.adds, 1);
  EXPECT_NE(frame.TimerId, 0);
  EXPECT_EQ(frame.LastRequestTick, 123'456u - 7'200'000u);
  // Active is already true here while ShownState is still Stopped; the first tick is what shows
  // Running.
  EXPECT_EQ(frame.ShownState, RunState::Stopped);
  EXPECT_TRUE(area.tips.empty()) << "no state is shown at creation";
}

TEST_F(FrameCommandsTest, CreationWithRunOffLeavesAcquisitionOff) {
  ServeFeed();
  CMainFrame& frame = Create({.run = false});
  EXPECT_FALSE(frame.Active);
  AdvanceAndTick(1000);
  EXPECT_EQ(Downloads(), 0u);
}

TEST_F(FrameCommandsTest, SettingsRoundTripThroughTheProfile) {
  CMainFrame& frame = Create({.run = false});
  frame.Settings.PeriodInMin = 33;
  // One city replaces the two written at creation, so the saved count must shrink too, or the old
  // second entry would come back.
  frame.Settings.Cities = {2};
  frame.SaveSettings();
  // Wiping the settings in memory makes sure that the values checked below were read from the
  // profile.
  frame.Settings = {};
  frame.LoadSettings();
  EXPECT_EQ(frame.Settings.PeriodInMin, 33);
  EXPECT_EQ(frame.Settings.Cities, QList<int32_t>{2});
  EXPECT_EQ(frame.Settings.Folder, Folder());
}

}  // namespace
}  // namespace korvalen::test
