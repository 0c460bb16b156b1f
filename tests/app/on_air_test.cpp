// The status window's view and the tray's alert, made from a status record and real city
// files, judged by the same rule as --status.

#include "app/on_air.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "app/status_check.h"
#include "app/status_json.h"
#include "debug_capture.h"
#include "output/city_files.h"
#include "output/process_feed.h"
#include "platform/file_ops.h"
#include "platform/process_probe.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

// Checks how a status record becomes what the operator sees: MakeOnAirView gives the window's
// rows, StaleWatch the cities that are stale as time goes on, and StaleAlert the tray's messages.
// The helpers set each event on the wall clock and the boot clock together, with kNow standing for
// 100 minutes after boot, so that an age comes out the same on both. The view and the watch are
// compared with CheckStatus and StaleCities, so a change to the rule in one place alone makes
// these tests fail.
constexpr int64_t kMinute = 60'000;
// Fixed and in UTC, so the results depend neither on the day of the run nor on the machine's time
// zone.
const QDateTime kNow = QDateTime(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);

// A record of the running boot: acquisition on since `onForMs`, period 10 minutes (so two
// periods are 20 minutes).
StatusRecord Record(int64_t onForMs, QList<CityPublication> cities) {
  StatusRecord record;
  record.State = RunState::Running;
  record.PeriodInMin = 10;
  record.BootId = QStringLiteral("boot");
  // For an onForMs of 60 minutes this gives 11:00 UTC, and the line below gives minute 40 of the
  // boot.
  record.ActiveSince = kNow.addMSecs(-onForMs);
  record.ActiveSinceBootMs = 100 * kMinute - onForMs;
  record.Cities = std::move(cities);
  return record;
}

CityPublication City(int32_t id, std::optional<int64_t> publishedAgoMs, QString failure = {}) {
  CityPublication city;
  city.Id = id;
  // Without a value both times stay unset, which means never published. Five minutes ago becomes
  // 11:55 UTC and minute 95 of the boot.
  if (publishedAgoMs) {
    city.Published = kNow.addMSecs(-*publishedAgoMs);
    city.PublishedBootMs = 100 * kMinute - *publishedAgoMs;
  }
  city.Failure = std::move(failure);
  return city;
}

// Moves both clocks by the same amount; a test that needs them to disagree changes Wall
// afterwards.
StatusNow NowOf(int64_t laterMs = 0) { return StatusNow{kNow.addMSecs(laterMs), 100 * kMinute + laterMs, true}; }

struct RowCase {
  const char* Name;
  bool Active;
  int64_t OnForMs;
  std::optional<int64_t> PublishedAgoMs;
  QString Failure;
  CityAirState State;
  // The state comes first, then the reason after a colon. "not in the feed" and the "rename
  // failing: " prefix are put into Russian, while the rest of the text, such as the system's own
  // message, passes through unchanged.
  QString Text;
  friend void PrintTo(const RowCase& c, std::ostream* os) { *os << c.Name; }
};

class OnAirRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(OnAirRowTest, StateAndReasonInTheOperatorsWords) {
  const RowCase& c = GetParam();
  const StatusRecord record = Record(c.OnForMs, {City(7, c.PublishedAgoMs, c.Failure)});
  // Left empty, so the state and its text must come from the record alone.
  const CityFiles files;
  OnAirSources sources{&record, &files, QStringLiteral("/out"), c.Active};
  sources.Now = kNow;
  sources.StatusClock = NowOf();
  const OnAirView view = MakeOnAirView(sources);
  ASSERT_EQ(view.Cities.size(), 1);
  EXPECT_EQ(view.Cities[0].State, c.State);
  EXPECT_EQ(view.Cities[0].StateText, c.Text);
  // The path is built from the folder and the id, even for a city that was not published.
  EXPECT_EQ(view.Cities[0].FilePath, JoinPath(QStringLiteral("/out"), QStringLiteral("city7.txt")));
}

// Age counts from the later of the publication and the switching on, against a limit of 20
// minutes. Published 20 minutes and 1 ms ago with acquisition on for an hour is stale. A file 90
// minutes old with acquisition on for 1 minute counts as 1 minute, so it is just not updated. A
// city without a publication counts from the switching on, here 21 minutes, and is stale too. With
// acquisition off, 50 minutes is not stale.
INSTANTIATE_TEST_SUITE_P(
    Cities, OnAirRowTest,
    ::testing::Values(
        RowCase{"PublishedByTheLastAcquisition", true, 60 * kMinute, kMinute, {}, CityAirState::OnAir, "в эфире"},
        RowCase{"MissingFromTheFeedForAShortWhile", true, 60 * kMinute, 5 * kMinute, "not in the feed",
                CityAirState::NotUpdated, "не обновлён: нет в ленте"},
        RowCase{"FileHeldByTheTitlingSystem", true, 60 * kMinute, 5 * kMinute, "rename failing: Permission denied",
                CityAirState::NotUpdated, "не обновлён: файл занят: Permission denied"},
        RowCase{"MissingFromTheFeedForTwoPeriods", true, 60 * kMinute, 20 * kMinute + 1, "not in the feed",
                CityAirState::Stale, "устарело: нет в ленте"},
        RowCase{"AcquisitionErrorForTwoPeriods", true, 60 * kMinute, 30 * kMinute, "Couldn't connect to server",
                CityAirState::Stale, "устарело: Couldn't connect to server"},
        RowCase{"NeverPublishedForTwoPeriods",
                true,
                21 * kMinute,
                std::nullopt,
                {},
                CityAirState::Stale,
                "устарело: не опубликован"},
        RowCase{"JustSwitchedOnCountsAnew", true, kMinute, 90 * kMinute, "not in the feed", CityAirState::NotUpdated,
                "не обновлён: нет в ленте"},
        RowCase{"NotYetPublished", true, kMinute, std::nullopt, {}, CityAirState::Waiting, "ожидает публикации"},
        RowCase{"StoppedIsNeverStale", false, 60 * kMinute, 50 * kMinute, "not in the feed", CityAirState::NotUpdated,
                "не обновлён: нет в ленте"}));

// The window and --status must never disagree about a city.
TEST(OnAirView, StaleRowsAreTheCitiesStatusNamesCritical) {
  // The ages are 1, 25 and 19 minutes against the limit of 20, so 99999 alone is stale and city 3
  // stays just under.
  const StatusRecord record =
      Record(60 * kMinute, {City(1, kMinute), City(99999, 25 * kMinute, "not in the feed"), City(3, 19 * kMinute)});
  const CityFiles files;
  OnAirSources sources{&record, &files, QStringLiteral("/out"), true};
  sources.StatusClock = NowOf();
  QList<int32_t> staleRows;
  for (const OnAirCity& row : MakeOnAirView(sources).Cities) {
    if (row.State == CityAirState::Stale) staleRows.append(row.Id);
  }
  EXPECT_EQ(staleRows, QList<int32_t>{99999});

  QTemporaryDir dir;
  StatusRecord written = record;
  // Written this minute by this very process, with a success one minute ago, so that the stale
  // city is what remains for CheckStatus to report.
  written.Written = kNow;
  written.WrittenBootMs = 100 * kMinute;
  written.Pid = QCoreApplication::applicationPid();
  written.LastSuccess = kNow.addMSecs(-kMinute);
  written.LastSuccessBootMs = 99 * kMinute;
  const QString path = dir.filePath(QStringLiteral("status.json"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(StatusToJson(written));
  file.close();
  const StatusReport report =
      CheckStatus(path, kNow, BootTime{QStringLiteral("boot"), 100 * kMinute}, OwnProgramName());
  EXPECT_EQ(report.ExitCode, kStatusCritical);
  // The line break straight after the closing bracket shows that no second city is named.
  EXPECT_TRUE(report.Text.startsWith(
      QStringLiteral("KORVALEN CRITICAL - stale data on air: city99999.txt (not in the feed)\n")))
      << report.Text.toStdString();
}

TEST(OnAirView, LabelAndLevelComeFromTheFilesOnAir) {
  QTemporaryDir dir;
  test::DebugCapture quiet;
  CityFiles files;
  const Utf8Text feed(
      QByteArrayLiteral("<isolation-info>"
                        "<index region-id=\"213\" region-title=\"Москва\" level=\"2.5\"/>"
                        "<index region-id=\"2\" region-title=\"Санкт-Петербург\"/>"
                        "</isolation-info>"));
  ASSERT_TRUE(ProcessFeed(feed, {213, 2}, dir.path(), files));
  // ProcessFeed leaves the files pending; this call puts them on air. Both cities are published,
  // though the feed gives no level for the second.
  ASSERT_EQ(files.PublishPending().size(), 2);
  // Written again with another level but not yet published: the file on air says 2.5.
  const Utf8Text later(QByteArrayLiteral(
      "<isolation-info><index region-id=\"213\" region-title=\"Москва\" level=\"3.1\"/></isolation-info>"));
  ASSERT_TRUE(ProcessFeed(later, {213}, dir.path(), files));

  // City 54 is in neither feed, so there is no title for it, and its label falls back to the file
  // name.
  const StatusRecord record = Record(kMinute, {City(213, 0), City(2, 0), City(54, std::nullopt)});
  OnAirSources sources{&record, &files, dir.path(), true};
  sources.StatusClock = NowOf();
  const OnAirView view = MakeOnAirView(sources);
  ASSERT_EQ(view.Cities.size(), 3);
  EXPECT_EQ(view.Cities[0].Label, QStringLiteral("Москва (213)"));
  EXPECT_EQ(view.Cities[0].Level, QStringLiteral("2.5"));
  EXPECT_EQ(view.Cities[1].Label, QStringLiteral("Санкт-Петербург (2)"));
  EXPECT_EQ(view.Cities[1].Level, QString());
  EXPECT_EQ(view.Cities[2].Label, QStringLiteral("city54.txt"));

  // The record and the sources are the same as before, so the new level can come from the
  // published file alone.
  files.PublishPending();
  EXPECT_EQ(MakeOnAirView(sources).Cities[0].Level, QStringLiteral("3.1"));
}

TEST(OnAirView, LastAcquisitionAndNextDue) {
  StatusRecord record = Record(kMinute, {});
  record.LastAcquisition = kNow.addSecs(-30);
  record.LastError = QStringLiteral("HTTP status 503\nfrom the proxy");
  const CityFiles files;
  // The values after the tooltip are a duration of 4 seconds, a failed acquisition, 90'000 ms
  // until the next one and the present time. NextDue is the sum of the last two, 12:01:30 UTC,
  // given in local time.
  OnAirSources sources{&record, &files, {}, true, QStringLiteral("Korvalen\nERROR state"), 4, true, 90'000, kNow};
  const OnAirView failed = MakeOnAirView(sources);
  EXPECT_EQ(failed.StateText, QStringLiteral("ERROR state"));
  EXPECT_EQ(failed.LastAcquisition, kNow.addSecs(-30).toLocalTime());
  EXPECT_EQ(failed.LastSeconds, 4);
  EXPECT_TRUE(failed.LastFailed);
  // The message is kept whole, line break included.
  EXPECT_EQ(failed.LastError, record.LastError);
  EXPECT_EQ(failed.NextDue, kNow.addSecs(90).toLocalTime());

  sources.LastFailed = false;
  // Without a time to wait there is no next acquisition to name, so NextDue must come out invalid
  // rather than equal to now.
  sources.MsUntilDue.reset();
  sources.TooltipText = QStringLiteral("Korvalen\nRunning\nLast request 4 sec");
  const OnAirView running = MakeOnAirView(sources);
  // The tooltip's first line, the program's name, is dropped and the other lines are joined with a
  // comma.
  EXPECT_EQ(running.StateText, QStringLiteral("Running, Last request 4 sec"));
  EXPECT_TRUE(running.LastError.isEmpty());  // an old error is not this acquisition's
  EXPECT_FALSE(running.NextDue.isValid());
}

// Wherever time stands, the watch names the cities the rule names, though it looks at
// them only when something may have changed.
TEST(StaleWatch, AgreesWithTheRuleAsTimeGoesOn) {
  StatusRecord record = Record(60 * kMinute, {City(1, kMinute), City(2, 10 * kMinute), City(3, 25 * kMinute)});
  // One watch lives through the whole loop, so an answer it kept for too long shows up against
  // StaleCities, which is worked out afresh at each step.
  StaleWatch watch;
  // City 3 is 25 minutes old and stale from the start. City 2, 10 minutes old, passes the limit at
  // the step of 602'000 ms, and city 1 at 1'141'000 ms.
  for (int64_t later = 0; later <= 30 * kMinute; later += 7'000) {
    const StatusNow now = NowOf(later);
    if (later == 15 * kMinute + 1000 * 7) record.Cities[1] = City(2, -later);  // published anew then
    QList<int32_t> expected, actual;
    for (const CityPublication& city : StaleCities(record, now)) expected.append(city.Id);
    for (const CityPublication& city : watch.Stale(record, now)) actual.append(city.Id);
    ASSERT_EQ(actual, expected) << "at " << later << " ms";
  }
}

TEST(StaleWatch, AWallClockStepAloneChangesNothingOnTheBootClock) {
  const StatusRecord record = Record(60 * kMinute, {City(1, kMinute)});
  StaleWatch watch;
  EXPECT_TRUE(watch.Stale(record, NowOf()).isEmpty());
  // The boot clock moves by one second while the wall clock jumps three days forward and then
  // three days back, so an age taken from the wall clock would be wrong in both checks.
  StatusNow stepped = NowOf(1000);
  stepped.Wall = stepped.Wall.addDays(3);
  EXPECT_TRUE(watch.Stale(record, stepped).isEmpty());
  stepped.Wall = kNow.addDays(-3);
  EXPECT_TRUE(watch.Stale(record, stepped).isEmpty());
  // The same watch still follows the boot clock: 1 minute plus 20 makes 21, past the limit.
  EXPECT_EQ(watch.Stale(record, NowOf(20 * kMinute)).size(), 1);
}

TEST(StaleAlert, OneMessagePerChangeAndNoneWhileStopped) {
  const CityPublication missing = City(99999, 30 * kMinute, "not in the feed");
  const CityPublication busy = City(2, 30 * kMinute, "rename failing: Permission denied");
  StaleAlert alert;
  // Fresh data at the start is no change, so the message about fresh data is not sent.
  EXPECT_EQ(alert.Update(true, {}), std::nullopt);
  EXPECT_EQ(alert.Update(true, {missing}), QStringLiteral("Данные в эфире устарели: city99999.txt (нет в ленте)"));
  EXPECT_EQ(alert.Update(true, {missing}), std::nullopt);
  // A changed list brings a message naming the whole list, not just the city that joined it.
  EXPECT_EQ(alert.Update(true, {busy, missing}),
            QStringLiteral("Данные в эфире устарели: city2.txt (файл занят: Permission denied), "
                           "city99999.txt (нет в ленте)"));
  EXPECT_EQ(alert.Update(true, {}), QStringLiteral("Данные в эфире снова свежие"));
  EXPECT_EQ(alert.Update(true, {}), std::nullopt);
  // Stopped by the operator: nothing, either way.
  EXPECT_EQ(alert.Update(true, {missing}).has_value(), true);
  EXPECT_EQ(alert.Update(false, {missing}), std::nullopt);
  EXPECT_EQ(alert.Update(false, {}), std::nullopt);
  // The alert given before the stop has been forgotten, so switching on again with fresh data does
  // not announce a recovery.
  EXPECT_EQ(alert.Update(true, {}), std::nullopt);
}

TEST(StaleAlert, NamesTenCitiesAndCountsTheRest) {
  QList<CityPublication> stale;
  // No failure is given, so the names appear without a reason in brackets. Of the 13 cities ten
  // are named, and the text ends with the 3 left over.
  for (int32_t id = 1; id <= 13; ++id) stale.append(City(id, 30 * kMinute));
  const QString text = StaleAlertText(stale);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Данные в эфире устарели: city1.txt, city2.txt, "))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(QStringLiteral("city10.txt, и ещё 3"))) << text.toStdString();
}

}  // namespace
}  // namespace korvalen
