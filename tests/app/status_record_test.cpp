// The status record: what the running main window writes at each change, how it is
// replaced whole, and how it reads back.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

#include "app/status_json.h"
#include "app/status_record.h"
#include "debug_capture.h"
#include "frame_fixture.h"
#include "res/resource_ids.h"

namespace korvalen::test {
namespace {

// Follows the status record from the main window to the disk and back. The window tests give a
// command or move the simulated clock with AdvanceAndTick, then read the file again, because each
// change is expected there as soon as the call returns. The tests after them need no window: they
// check the JSON text, the upkeep of the city list, and a StatusWriter that replaces its file by
// rename and skips an unchanged record. ExampleRecord is the common input of those, and its values
// appear again as literal text in the checks.
constexpr uint32_t kMinute = 60'000;

// Gives nullopt both when the file cannot be opened and when its text is refused, so the tests
// assert on the result before they look inside.
std::optional<StatusRecord> ReadStatus(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return StatusFromJson(file.readAll());
}

// The time must be one this test saw pass, written to the second.
void ExpectBetween(const QDateTime& time, const QDateTime& from, const QDateTime& to, const char* what) {
  // A failed ASSERT leaves this helper only, not the calling test; it keeps an invalid time out of
  // the comparisons below.
  ASSERT_TRUE(time.isValid()) << what;
  EXPECT_EQ(time.timeSpec(), Qt::UTC) << what;
  // The record drops milliseconds, so the lower bound must drop them too: an event at 12:00:00.800
  // after a start at 12:00:00.700 is recorded as 12:00:00. The upper bound needs no such care,
  // since cutting only makes the time earlier.
  EXPECT_GE(time, from.addMSecs(-from.time().msec())) << what;
  EXPECT_LE(time, to) << what;
}

using StatusFrameTest = FrameTest;

// Walks one window through start-up, Start, a good acquisition, a failed one and Stop, reading the
// file anew after each step. The steps build on each other: firstSuccess and anHourAgo, taken
// after the good acquisition, are what the later steps must leave untouched.
TEST_F(StatusFrameTest, RecordFollowsStartAcquisitionErrorAndStop) {
  ServeFeed();
  CMainFrame& frame = Create({.periodInMin = 10, .run = false, .cities = {213, 2, 777}});
  std::optional<StatusRecord> status = ReadStatus(StatusPath());
  ASSERT_TRUE(status) << "written at start-up";
  EXPECT_EQ(status->State, RunState::Stopped);
  EXPECT_EQ(status->Pid, QCoreApplication::applicationPid());
  EXPECT_EQ(status->Version, QStringLiteral(KORVALEN_VERSION));
  EXPECT_EQ(status->PeriodInMin, 10);
  EXPECT_FALSE(status->ActiveSince.isValid());
  EXPECT_FALSE(status->LastAcquisition.isValid());
  ASSERT_EQ(status->Cities.size(), 3);
  // The extra parentheses keep the commas inside the braces from being taken as separators of
  // macro arguments.
  EXPECT_EQ((QList<int32_t>{status->Cities[0].Id, status->Cities[1].Id, status->Cities[2].Id}),
            (QList<int32_t>{213, 2, 777}));
  for (const CityPublication& city : status->Cities) EXPECT_FALSE(city.Published.isValid());

  // Taken before the command, so that it is a true lower bound for the times recorded from here
  // on.
  const QDateTime beforeStart = QDateTime::currentDateTimeUtc();
  frame.OnCommand(ID_START);
  status = ReadStatus(StatusPath());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->State, RunState::Running) << "Start is recorded at once, not at the next tick";
  ExpectBetween(status->ActiveSince, beforeStart, QDateTime::currentDateTimeUtc(), "active since");

  AdvanceAndTick(1000);
  const QDateTime afterAcquisition = QDateTime::currentDateTimeUtc();
  status = ReadStatus(StatusPath());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->State, RunState::Running);
  ExpectBetween(status->LastAcquisition, beforeStart, afterAcquisition, "last acquisition");
  EXPECT_EQ(status->LastSuccess, status->LastAcquisition);
  EXPECT_EQ(status->LastError, QString());
  ExpectBetween(status->Cities[0].Published, beforeStart, afterAcquisition, "city 213");
  ExpectBetween(status->Cities[1].Published, beforeStart, afterAcquisition, "city 2");
  EXPECT_FALSE(status->Cities[2].Published.isValid()) << "777 is not in the feed";
  const QDateTime firstSuccess = status->LastSuccess;
  // The file is renamed before the acquisition ends, so its second may be the one before.
  EXPECT_LE(status->Cities[0].Published, firstSuccess);
  // Set back an hour, so that a new mark made within this same second would still show.
  const QDateTime anHourAgo = status->Cities[0].Published.addSecs(-3600);
  // Changes the window's own record, not the file; the value reaches the file with the next write,
  // and a publication in between would overwrite it.
  frame.Status.Cities[0].Published = anHourAgo;

  ServeStatus(503);
  // Eleven minutes are more than the ten-minute period, so a second acquisition is due and meets
  // the 503.
  AdvanceAndTick(11 * kMinute);
  status = ReadStatus(StatusPath());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->State, RunState::Error);
  EXPECT_TRUE(status->LastError.startsWith(QStringLiteral("Request to server failed with error code 503")))
      << status->LastError.toStdString();
  EXPECT_EQ(status->LastSuccess, firstSuccess) << "a failure is no success";
  // Not strictly later: in real time both acquisitions may fall within the same second, because
  // the test moves the boot clock and not the wall clock.
  EXPECT_GE(status->LastAcquisition, firstSuccess);
  EXPECT_EQ(status->Cities[0].Published, anHourAgo) << "nothing published since";

  frame.OnCommand(ID_STOP);
  status = ReadStatus(StatusPath());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->State, RunState::Stopped);
  // Stop clears the time acquisition was switched on but leaves the last success, so the two must
  // not be reset together.
  EXPECT_FALSE(status->ActiveSince.isValid());
  EXPECT_EQ(status->LastSuccess, firstSuccess) << "the history stays";
}

// Monitoring counts two periods without success from this time: it moves only when
// acquisition is switched on, not at each change of state.
TEST_F(StatusFrameTest, OnSinceStaysWhileAcquisitionStaysOn) {
  ServeFeed();
  CMainFrame& frame = Create({.periodInMin = 10, .run = true});
  const QDateTime anHourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
  frame.Status.ActiveSince = anHourAgo;  // as an hour after the start
  AdvanceAndTick(1000);                  // Running, Working, an acquisition
  ServeStatus(503);
  AdvanceAndTick(11 * kMinute);  // Working, a failed acquisition
  AdvanceAndTick(1000);          // Error

  // An hour's difference makes any fresh stamp visible at once; with the true start time, a stamp
  // set again in the same second would look the same in the file.
  EXPECT_EQ(frame.Status.ActiveSince, anHourAgo);
  const std::optional<StatusRecord> status = ReadStatus(StatusPath());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->State, RunState::Error);
  // The window keeps the milliseconds and the file does not, so they are cut from the expected
  // value before comparing.
  EXPECT_EQ(status->ActiveSince, anHourAgo.addMSecs(-anHourAgo.time().msec()));
}

struct UnusableFeedCase {
  const char* name;
  // Served as the whole response body of a download that itself succeeds.
  std::string body;
  const char* error;
  friend void PrintTo(const UnusableFeedCase& c, std::ostream* os) { *os << c.name; }
};

class StatusUnusableFeedTest : public FrameTest, public testing::WithParamInterface<UnusableFeedCase> {};

// After a failed download, so that the reason recorded is seen to be this acquisition's.
TEST_P(StatusUnusableFeedTest, IsRecordedAsErrorWithItsOwnReason) {
  const UnusableFeedCase& c = GetParam();
  // Leaves the 503 message in LastError. If the second acquisition failed without recording its
  // own reason, that old message would still stand there at the end.
  ServeStatus(503);
  Create({.periodInMin = 10});
  AdvanceAndTick(1000);
  ServeFeed(c.body);
  AdvanceAndTick(11 * kMinute);
  AdvanceAndTick(1000);
  const std::optional<StatusRecord> status = ReadStatus(StatusPath());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->State, RunState::Error);
  // Neither acquisition brought usable data, so there is no success yet, but both were attempts
  // and LastAcquisition must show that.
  EXPECT_FALSE(status->LastSuccess.isValid());
  EXPECT_TRUE(status->LastAcquisition.isValid());
  EXPECT_EQ(status->LastError, QString::fromUtf8(c.error));
}

// Both bodies arrive without a network error and are turned down afterwards, each with its own
// message, which is compared in full.
INSTANTIATE_TEST_SUITE_P(
    Feeds, StatusUnusableFeedTest,
    testing::Values(UnusableFeedCase{"NotTheIndex", "<feed>not the index</feed>",
                                     "The feed could not be read, or a city file could not be written"},
                    UnusableFeedCase{"Empty", "", "The feed was empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusFrameTest, PublicationTimeWaitsForTheRename) {
  ServeFeed();
  Create({.cities = {213, 2}});
  // The folder below it makes city2.txt a directory, so the new file cannot be renamed into place
  // while city 213 goes through in the same tick.
  ASSERT_TRUE(QDir().mkpath(CityFile(2) + QStringLiteral("/held")));
  AdvanceAndTick(1000);
  std::optional<StatusRecord> status = ReadStatus(StatusPath());
  ASSERT_TRUE(status);
  EXPECT_EQ(status->State, RunState::Working) << "a rename is pending";
  EXPECT_TRUE(status->Cities[0].Published.isValid());
  EXPECT_FALSE(status->Cities[1].Published.isValid()) << "city2.txt is still the old one";

  // With the obstacle gone the pending rename can succeed. The publication is recorded in that
  // very tick, one tick before the state returns to Running.
  ASSERT_TRUE(QDir(CityFile(2)).removeRecursively());
  AdvanceAndTick(1000);
  status = ReadStatus(StatusPath());
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->Cities[1].Published.isValid());
  EXPECT_EQ(status->State, RunState::Working) << "the state follows at the next tick";
  AdvanceAndTick(1000);
  EXPECT_EQ(ReadStatus(StatusPath())->State, RunState::Running);
}

// Its times are in UTC and on whole seconds, and its unknown boot times are -1, so it reads back
// equal to itself without adjustment. The tests below search its JSON for exact text, so a new
// value here must be changed there too.
StatusRecord ExampleRecord() {
  StatusRecord record;
  record.Version = QStringLiteral("1.0.0");
  record.Pid = 4242;
  record.State = RunState::Working;
  record.ActiveSince = QDateTime(QDate(2026, 12, 17), QTime(5, 0, 0), Qt::UTC);
  record.PeriodInMin = 10;
  record.LastAcquisition = QDateTime(QDate(2026, 12, 17), QTime(5, 30, 1), Qt::UTC);
  record.LastSuccess = QDateTime(QDate(2026, 12, 17), QTime(5, 20, 0), Qt::UTC);
  record.LastError = QStringLiteral("Network level error (7) on step 8:\nCouldn't connect");
  record.Cities = {{213, record.LastSuccess, -1, {}}, {-5, {}, -1, QStringLiteral("not in the feed")}};
  return record;
}

// Looks for single facts in the text and leaves their order open, then reads the text back, which
// also covers the fields not listed.
TEST(StatusRecordJson, HoldsEveryFactWithUtcTimesInIsoForm) {
  const StatusRecord record = ExampleRecord();
  const QByteArray json = StatusToJson(record);
  for (const char* expected :
       {"\"state\": \"working\"", "\"pid\": 4242", "\"version\": \"1.0.0\"", "\"period_min\": 10",
        "\"last_acquisition\": \"2026-12-17T05:30:01Z\"", "\"last_success\": \"2026-12-17T05:20:00Z\"",
        "\"published\": null", "\"active_since\": \"2026-12-17T05:00:00Z\"", "\"id\": -5",
        "\"failure\": \"not in the feed\"", "\"published_boot_ms\": null"}) {
    EXPECT_TRUE(json.contains(expected)) << expected << "\n" << json.toStdString();
  }
  EXPECT_EQ(StatusFromJson(json), record);
}

// Each change spoils one field and leaves the rest whole: an unknown state, a number given as
// text, a time that is no time, another program, a missing key, and an id that is not whole. One
// bad field must cost the whole record, so that no reader gets a half-filled one.
TEST(StatusRecordJson, RefusesWhatIsNotAWholeRecord) {
  QByteArray json = StatusToJson(ExampleRecord());
  const std::pair<const char*, const char*> breaks[] = {
      {"\"state\": \"working\"", "\"state\": \"sleeping\""},
      {"\"pid\": 4242", "\"pid\": \"4242\""},
      {"\"last_success\": \"2026-12-17T05:20:00Z\"", "\"last_success\": \"yesterday\""},
      {"\"program\": \"korvalen\"", "\"program\": \"other\""},
      {"\"period_min\": 10,", ""},
      {"\"id\": -5", "\"id\": 1.5"},
  };
  for (const auto& [from, to] : breaks) {
    QByteArray broken = json;
    // Tells a pattern that no longer matches the writer's text apart from a reader that wrongly
    // accepts the change.
    ASSERT_TRUE(broken.contains(from)) << from;
    broken.replace(from, to);
    EXPECT_EQ(StatusFromJson(broken), std::nullopt) << to;
  }
  // Half a text is what a reader would find if a write were cut short.
  EXPECT_EQ(StatusFromJson(json.left(json.size() / 2)), std::nullopt) << "cut in half";
  EXPECT_EQ(StatusFromJson(QByteArray()), std::nullopt);
}

// Takes one record through a new configuration, a failure and a publication. Later checks use the
// positions set by SetCities, so the order {2, 213, 2} matters down to the last of them.
TEST(StatusRecordCities, KeepWhatIsKnownWhileConfigured) {
  StatusRecord record = ExampleRecord();
  record.Cities[0].Failure = QStringLiteral("not in the feed");
  // The list was {213, -5}. The new one takes the given order and keeps the duplicate: 213 brings
  // its time and its failure along, -5 is dropped, and 2 starts blank in both places.
  record.SetCities({2, 213, 2});
  EXPECT_EQ(record.Cities,
            (QList<CityPublication>{
                {2, {}, -1, {}}, {213, record.LastSuccess, -1, QStringLiteral("not in the feed")}, {2, {}, -1, {}}}));

  const QDateTime when(QDate(2026, 12, 17), QTime(6, 0, 0), Qt::UTC);
  // 999 is not in the list and is passed along to show that an unknown id does not disturb the
  // configured ones.
  record.MarkFailures({{2, QStringLiteral("rename failing: Is a directory")}, {999, QStringLiteral("not configured")}});
  EXPECT_EQ(record.Cities[0].Failure, QStringLiteral("rename failing: Is a directory"));
  EXPECT_EQ(record.Cities[2].Failure, QStringLiteral("rename failing: Is a directory")) << "both places of a city";
  // Sets the wall time and the boot time together and empties the failure, in both places of city
  // 2; city 213 is not named and keeps its failure.
  record.MarkPublished({2}, when, 4242);
  EXPECT_EQ(record.Cities[0], (CityPublication{2, when, 4242, {}})) << "a publication clears the failure";
  EXPECT_EQ(record.Cities[2], (CityPublication{2, when, 4242, {}}));
  EXPECT_EQ(record.Cities[1].Failure, QStringLiteral("not in the feed"));
  // The minus sign belongs to the id, so "city-5" gives -5 and not 5. A name with another
  // beginning gives no id, even though a number follows.
  EXPECT_EQ(CityIdOfPath(QStringLiteral("/o/city-5.txt")), -5);
  EXPECT_EQ(CityIdOfPath(QStringLiteral("/o/town5.txt")), std::nullopt);
}

class StatusWriterTest : public testing::Test {
 protected:
  // Neither folder in this path exists at the start, so a first Save has to make both. They lie
  // inside dir_, which removes its contents when the test ends.
  QString Path() const { return dir_.filePath(QStringLiteral("state/Korvalen/status.json")); }
  QTemporaryDir dir_;
};

// Gives 0 when the file cannot be examined. The word struct is needed in the declaration because a
// function called stat exists as well.
ino_t Inode(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(StatusWriterTest, ReplacesTheFileWholeAndOnlyOnChange) {
  StatusWriter writer(Path());
  StatusRecord record = ExampleRecord();
  writer.Save(record);
  ASSERT_TRUE(QFile::exists(Path())) << "the folders are made";
  // A reader that opened the old record keeps reading it whole: the new one arrives by rename.
  const QString reader = dir_.filePath(QStringLiteral("reader.json"));
  // The hard link is a second name for the first file. It also keeps that inode in use, so the
  // file system cannot give its number to the replacement and make the later inode comparison fail
  // by chance.
  ASSERT_EQ(::link(QFile::encodeName(Path()).constData(), QFile::encodeName(reader).constData()), 0);
  const ino_t first = Inode(Path());

  writer.Save(record);
  EXPECT_EQ(Inode(Path()), first) << "an unchanged record is not written again";

  record.State = RunState::Error;
  writer.Save(record);
  // A rename puts another inode under the path, while writing into the old file would have kept
  // the number and changed the text under the reader.
  EXPECT_NE(Inode(Path()), first) << "replaced, not rewritten in place";
  EXPECT_EQ(ReadStatus(Path())->State, RunState::Error);
  EXPECT_EQ(ReadStatus(reader)->State, RunState::Working);
  // Hidden files are listed too, so that a temporary file whose name begins with a dot would not
  // go unnoticed.
  EXPECT_EQ(QDir(QFileInfo(Path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("status.json")})
      << "no temporary file is left behind";
}

// Saves the same record twice where no folder can be made and counts the messages, so that a
// lasting fault does not fill the log with one line for each save.
TEST_F(StatusWriterTest, UnwritableFolderIsReportedOncePerChange) {
  ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("state"))));
  // A file where the folder should be: nothing can be written below it, even as root.
  QFile blocker(dir_.filePath(QStringLiteral("state/Korvalen")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Set up before the writer, so that a message from its construction would be counted as well.
  DebugCapture debug;
  StatusWriter writer(Path());
  StatusRecord record = ExampleRecord();
  writer.Save(record);
  writer.Save(record);
  EXPECT_EQ(debug.Lines().size(), 1);
  EXPECT_TRUE(debug.All().startsWith(QStringLiteral("Korvalen::Status - cannot write '") + Path()))
      << debug.All().toStdString();
}

// Tries an absolute value, a relative one and none at all. The XDG rules accept absolute paths
// only, so the relative value must give the same default as an unset variable.
TEST(StatusPlaces, StateHomeFollowsXdgWithTheUsualDefault) {
  // The environment belongs to the whole process, so the former value is kept for the tests that
  // run afterwards.
  const QByteArray saved = qgetenv("XDG_STATE_HOME");
  qputenv("XDG_STATE_HOME", "/var/tmp/state-test");
  EXPECT_EQ(UserStateHome(), QStringLiteral("/var/tmp/state-test"));
  qputenv("XDG_STATE_HOME", "relative/ignored");
  EXPECT_EQ(UserStateHome(), QDir::homePath() + QStringLiteral("/.local/state"));
  qunsetenv("XDG_STATE_HOME");
  EXPECT_EQ(UserStateHome(), QDir::homePath() + QStringLiteral("/.local/state"));
  // A null array means the variable was not set, which is how the lines above leave it; a variable
  // set to nothing is not null and is put back.
  if (!saved.isNull()) qputenv("XDG_STATE_HOME", saved);
  EXPECT_EQ(StatusFilePath(QStringLiteral("/s")), QStringLiteral("/s/Korvalen/status.json"));
}

}  // namespace
}  // namespace korvalen::test
