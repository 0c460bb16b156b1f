// `korvalen --status` on records written by a real main window (loopback feed, real
// files): stale data on air per city with its reason, and freshness judged on the boot
// clock whatever the wall clock did.

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "app/status_check.h"
#include "app/status_json.h"
#include "app/status_record.h"
#include "frame_fixture.h"
#include "platform/process_probe.h"
#include "res/resource_ids.h"

namespace korvalen::test {
namespace {

// Runs the real main window against a served feed, lets it write its status record and judges that
// record with CheckStatus. AdvanceAndTick moves the fixture's simulated boot clock and lets the
// window work, boot.Advance moves the clock alone, and Check passes its reading to the checker
// beside a wall time. The feed, and a directory blocking a city file where wanted, must be in
// place before the first tick, because that tick makes the first acquisition. One table varies the
// cities and the feed, the other sets the two clocks apart.
constexpr uint32_t kSecond = 1000;
constexpr uint32_t kMinute = 60'000;
constexpr int64_t kHour = 3'600'000;

// A file that cannot be opened and a text the reader refuses both give nullopt, so a caller learns
// that no whole record was there but not which of the two happened.
std::optional<StatusRecord> ReadStatus(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return StatusFromJson(file.readAll());
}

class StatusFreshnessTest : public FrameTest {
 protected:
  // A first acquisition, then two more a period apart: 20 minutes and 2 seconds on.
  void RunTwoPeriods() {
    AdvanceAndTick(kSecond);
    // Each later step is 601 s, one second more than a ten-minute period, so an acquisition is due
    // at that tick. Callers must create the window with periodInMin = 10.
    AdvanceAndTick(10 * kMinute + kSecond);
    AdvanceAndTick(10 * kMinute + kSecond);
  }
  // The wall time is the caller's and the boot time is the simulated clock's, so a test can move
  // one without the other. The program name is the test's own, since the window that wrote the
  // record runs in this process.
  StatusReport Check(const QDateTime& wall) { return CheckStatus(StatusPath(), wall, boot.Now(), OwnProgramName()); }
  StatusReport Check() { return Check(QDateTime::currentDateTimeUtc()); }
};

struct CityCase {
  // Becomes part of the test's name, so it must be unique in its table and made of letters and
  // digits, as GoogleTest demands.
  const char* Name;
  QList<int32_t> Cities;
  const char* Feed;  // nullptr: the two-city feed (213 and 2)
  bool Blocked;      // city2.txt cannot be replaced: a directory stands in its place
  int Expected;
  // Compared with the whole first line of the report, so the order of the cities, which follows
  // Cities, and the reasons in brackets count too.
  const char* Verdict;
  // GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown
  // as raw bytes.
  friend void PrintTo(const CityCase& c, std::ostream* os) { *os << c.Name; }
};

class StatusCityTest : public StatusFreshnessTest, public testing::WithParamInterface<CityCase> {};

TEST_P(StatusCityTest, StaleCityIsCriticalWithItsReason) {
  const CityCase& c = GetParam();
  if (c.Feed != nullptr) {
    ServeFeed(c.Feed);
  } else {
    ServeFeed();
  }
  if (c.Blocked) {
    // Making the folder "held" turns city2.txt itself into a directory. Renaming a regular file
    // onto a directory fails with EISDIR, whose text is the reason in the expected verdict.
    ASSERT_TRUE(QDir().mkpath(CityFile(2) + QStringLiteral("/held")));
  }
  Create({.periodInMin = 10, .run = true, .cities = c.Cities});
  AdvanceAndTick(kSecond);
  // The bad city already has no publication here, yet the verdict is still OK: staleness needs
  // time to pass, so a fresh start raises no alarm.
  EXPECT_EQ(Check().ExitCode, kStatusOk) << "not yet two periods: " << Check().Text.toStdString();
  AdvanceAndTick(10 * kMinute + kSecond);
  AdvanceAndTick(10 * kMinute + kSecond);

  const StatusReport report = Check();
  EXPECT_EQ(report.ExitCode, c.Expected) << report.Text.toStdString();
  EXPECT_EQ(report.Text.section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(c.Verdict)) << report.Text.toStdString();
  // Success belongs to the acquisition, not to the cities: a missing region or a stuck rename
  // leaves LastSuccess valid, which is why the cities must be judged on their own.
  EXPECT_EQ(ReadStatus(StatusPath())->LastSuccess.isValid(), true) << "the acquisitions themselves succeed";
}

// The empty root element is still a readable feed, so its case ends in "not in the feed" for both
// cities and not in a failed acquisition.
INSTANTIATE_TEST_SUITE_P(
    RealRuns, StatusCityTest,
    testing::Values(
        CityCase{"RegionMissingFromTheFeed",
                 {213, 777, 2},
                 nullptr,
                 false,
                 kStatusCritical,
                 "KORVALEN CRITICAL - stale data on air: city777.txt (not in the feed)"},
        CityCase{"EmptyFeed",
                 {213, 2},
                 "<isolation-info/>",
                 false,
                 kStatusCritical,
                 "KORVALEN CRITICAL - stale data on air: city213.txt (not in the feed), city2.txt (not in the feed)"},
        CityCase{"FileCannotBeReplaced",
                 {213, 2},
                 nullptr,
                 true,
                 kStatusCritical,
                 "KORVALEN CRITICAL - stale data on air: city2.txt (rename failing: Is a directory)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The OK line carries the time of the last success; the table above compares the rest.
TEST_F(StatusFreshnessTest, AllPublishedIsOk) {
  ServeFeed();
  Create({.periodInMin = 10, .run = true, .cities = {213, 2}});
  RunTwoPeriods();
  const StatusReport report = Check();
  EXPECT_EQ(report.ExitCode, kStatusOk) << report.Text.toStdString();
  EXPECT_TRUE(report.Text.startsWith(QStringLiteral("KORVALEN OK - running, last success ")))
      << report.Text.toStdString();
}

// One city of each kind in a single record: 213 is published, 2 is blocked by a directory and 777
// is absent from the feed. The entries stand in the configured order, which the indexes below rely
// on.
TEST_F(StatusFreshnessTest, RecordKeepsEachCitysPublicationAndFailure) {
  ServeFeed();
  ASSERT_TRUE(QDir().mkpath(CityFile(2) + QStringLiteral("/held")));
  Create({.periodInMin = 10, .run = true, .cities = {213, 2, 777}});
  AdvanceAndTick(kSecond);
  const std::optional<StatusRecord> status = ReadStatus(StatusPath());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->BootId, QStringLiteral("test-boot"));
  // The clock stands still between the tick and this reading, so the stamps must match exactly,
  // with no tolerance.
  EXPECT_EQ(status->LastSuccessBootMs, boot.Now().SinceBootMs);
  EXPECT_EQ(status->WrittenBootMs, boot.Now().SinceBootMs);
  ASSERT_EQ(status->Cities.size(), 3);
  EXPECT_TRUE(status->Cities[0].Published.isValid());
  EXPECT_EQ(status->Cities[0].PublishedBootMs, boot.Now().SinceBootMs);
  EXPECT_EQ(status->Cities[0].Failure, QString());
  EXPECT_EQ(status->Cities[1].Failure, QStringLiteral("rename failing: Is a directory"));
  EXPECT_EQ(status->Cities[2].Failure, QStringLiteral("not in the feed"));

  ASSERT_TRUE(QDir(CityFile(2)).removeRecursively());
  // One second is far less than the ten-minute period, so city 2 is published by trying the
  // pending rename again, not by a new acquisition.
  AdvanceAndTick(kSecond);
  const std::optional<StatusRecord> released = ReadStatus(StatusPath());
  ASSERT_TRUE(released);
  EXPECT_TRUE(released->Cities[1].Published.isValid());
  EXPECT_EQ(released->Cities[1].Failure, QString()) << "published at last";
}

// The operator's stop keeps its own verdict, however stale the cities.
TEST_F(StatusFreshnessTest, StoppedStaysWarning) {
  ServeFeed();
  CMainFrame& frame = Create({.periodInMin = 10, .run = true, .cities = {213, 777}});
  RunTwoPeriods();
  frame.OnCommand(ID_STOP);
  // No tick follows, so the record is an hour old when it is checked. Neither that age nor city
  // 777, which was never published, may replace the verdict on the stop.
  boot.Advance(kHour);
  const StatusReport report = Check();
  EXPECT_EQ(report.ExitCode, kStatusStopped) << report.Text.toStdString();
  EXPECT_TRUE(report.Text.startsWith(QStringLiteral("KORVALEN WARNING - acquisition stopped by the operator")));
}

struct StepCase {
  const char* Name;
  int64_t WallStepMs;  // the wall clock seen by the check, against the program's
  int64_t BootMs;      // the boot clock's time passed without a tick
  // False gives the checker another boot id than the one in the record, which makes the recorded
  // boot times incomparable.
  bool SameBoot;
  int Expected;
  const char* Verdict;
  friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.Name; }
};

class StatusClockStepTest : public StatusFreshnessTest, public testing::WithParamInterface<StepCase> {};

TEST_P(StatusClockStepTest, AgeFollowsTheBootClock) {
  const StepCase& c = GetParam();
  ServeFeed();
  Create({.periodInMin = 1, .run = true, .cities = {213, 2}});
  AdvanceAndTick(kSecond);
  // Nothing is written while the clock moves, so the record's age on the boot clock is exactly
  // BootMs.
  boot.Advance(c.BootMs);
  if (!c.SameBoot) boot.BootId = QStringLiteral("next-boot");
  // The step is added to the checker's argument alone; the system clock and the times in the
  // record stay as they are. With -5 h the recorded success lies five hours ahead of the check.
  const StatusReport report = Check(QDateTime::currentDateTimeUtc().addMSecs(c.WallStepMs));
  EXPECT_EQ(report.ExitCode, c.Expected) << report.Text.toStdString();
  EXPECT_TRUE(report.Text.startsWith(QString::fromUtf8(c.Verdict))) << report.Text.toStdString();
}

// With the same boot id, 30 s passes and 138 s is critical whatever the wall step, and the report
// must name 138 s, not five hours. 138 s is also more than two of the one-minute periods, but the
// verdict on the missing writes is the one expected.
INSTANTIATE_TEST_SUITE_P(
    Steps, StatusClockStepTest,
    testing::Values(StepCase{"WallSteppedBack", -5 * kHour, 30 * kSecond, true, kStatusOk, "KORVALEN OK - running"},
                    StepCase{"WallSteppedForward", 5 * kHour, 30 * kSecond, true, kStatusOk, "KORVALEN OK - running"},
                    StepCase{"HungAfterWallSteppedBack", -5 * kHour, 138 * kSecond, true, kStatusCritical,
                             "KORVALEN CRITICAL - the program has not written its status for 138 s (hung or stopped?)"},
                    StepCase{"HungWithoutStep", 0, 138 * kSecond, true, kStatusCritical,
                             "KORVALEN CRITICAL - the program has not written its status for 138 s"},
                    // Another boot: only the wall clock is left, and a success in its future is no success.
                    StepCase{"OtherBootSuccessInTheFuture", -5 * kHour, 0, false, kStatusCritical,
                             "KORVALEN CRITICAL - stale: no successful acquisition since"},
                    StepCase{"OtherBootFreshByTheWall", 0, 0, false, kStatusOk, "KORVALEN OK - running"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace korvalen::test
