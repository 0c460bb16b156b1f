// The acquisition on its own, with no application object and no window: one acquisition
// against a loopback feed server, what it writes, publishes and records, and what a
// failed one leaves as it was.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

#include "app/acquisition_cycle.h"
#include "app/status_json.h"
#include "loopback_server.h"
#include "manual_clock.h"
#include "qt_printers.h"

namespace korvalen::test {
namespace {

// In milliseconds, the unit in which the tests advance their clocks.
constexpr uint32_t kMinute = 60'000;

// A file that cannot be opened gives the same empty result as an empty one, so a test that
// compares contents must first check that there are some.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A city file's text: UTF-16LE after its byte order mark.
QString CityText(const QByteArray& bytes) {
  // Too short to hold the mark. Otherwise its two bytes are skipped and the rest is counted in
  // pairs: 12 bytes give 5 code units.
  if (bytes.size() < 2) return {};
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// Holds all that an acquisition works with: clocks, a temporary folder, the server and the
// profile. A test calls Serve to choose the answer, Make to build the cycle, and Recorded to see
// what reached the disk.
class AcquisitionCycleTest : public testing::Test {
 protected:
  // The handler reads reply_ at each request, so a later Serve changes the answer of the server
  // already running.
  AcquisitionCycleTest()
      : server_([this](const RequestHead&) { return reply_; }),
        profile_(dir_.filePath(QStringLiteral("config"))),
        autostart_(dir_.filePath(QStringLiteral("config"))) {
    QDir().mkpath(Folder());
  }

  // An acquisition over the test's clocks, profile and status path, set to download from
  // the loopback server into Folder() for `cities`.
  AcquisitionCycle& Make(const QList<int32_t>& cities) {
    // The cycle gets pointers to the fixture's own members. The reference returned holds until the
    // next Make or the end of the test.
    AcquisitionServices services;
    services.Clock = &clock_;
    services.Boot = &boot_;
    services.Profile = &profile_;
    services.Autostart = &autostart_;
    services.ExePath = QStringLiteral("/usr/bin/korvalen");
    services.StatusPath = StatusPath();
    cycle_ = std::make_unique<AcquisitionCycle>(services);
    cycle_->Settings.Request = server_.Url("/feed.xml");
    cycle_->Settings.Folder = Folder();
    cycle_->Settings.Cities = cities;
    return *cycle_;
  }

  QString Folder() const { return dir_.filePath(QStringLiteral("out")); }
  QString StatusPath() const { return dir_.filePath(QStringLiteral("state/status.json")); }
  QString CityFile(int id) const { return Folder() + QStringLiteral("/city%1.txt").arg(id); }
  size_t Downloads() const { return server_.Requests().size(); }
  void Serve(int status, const std::string& body) { reply_ = HttpReply(status, body); }
  static std::string TwoCities() {
    return FileBytes(QStringLiteral(KORVALEN_APP_TEST_DATA "/two_cities.xml")).toStdString();
  }

  // The record as monitoring reads it from the disk.
  StatusRecord Recorded() const {
    // A missing record is reported by EXPECT, as ASSERT cannot be used in a function that returns
    // a value; the empty record then lets the test run on.
    const std::optional<StatusRecord> record = StatusFromJson(FileBytes(StatusPath()));
    EXPECT_TRUE(record.has_value()) << "no status record at " << StatusPath().toStdString();
    return record.value_or(StatusRecord());
  }

  ManualClock clock_{1'000'000};
  ManualBootClock boot_;

 private:
  // The order of these members counts. dir_ comes before the stores that take their paths from it,
  // reply_ before the server that answers with it, and cycle_ last, so that it is destroyed before
  // everything it points to.
  QTemporaryDir dir_;
  Reply reply_ = HttpReply(404);
  LoopbackServer server_;
  ProfileStore profile_;
  AutostartList autostart_;
  std::unique_ptr<AcquisitionCycle> cycle_;
};

TEST_F(AcquisitionCycleTest, WritesAndPublishesTheConfiguredCitiesAndRecordsThem) {
  Serve(200, TwoCities());
  AcquisitionCycle& cycle = Make({213, 2});
  cycle.Start();
  ASSERT_TRUE(cycle.AcquisitionDue()) << "Start makes the next tick acquire";
  clock_.Advance(1000);
  cycle.RunAcquisition();

  // One download serves both cities.
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_FALSE(cycle.Feed.Failed);
  EXPECT_TRUE(cycle.Files.PendingRenames.isEmpty());
  // Sorted by name, "city2.txt" comes first because "." sorts before "1". The exact list also
  // shows that no temporary file is left.
  EXPECT_EQ(QDir(Folder()).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("city2.txt"), QStringLiteral("city213.txt")}));
  EXPECT_TRUE(CityText(FileBytes(CityFile(213))).contains(QStringLiteral("Москва")));
  EXPECT_TRUE(CityText(FileBytes(CityFile(2))).contains(QStringLiteral("Санкт-Петербург")));
  EXPECT_EQ(cycle.DerivedState(), RunState::Running);

  const StatusRecord record = Recorded();
  EXPECT_EQ(record.State, RunState::Running);
  EXPECT_TRUE(record.LastError.isEmpty());
  EXPECT_TRUE(record.LastSuccess.isValid());
  EXPECT_EQ(record.LastSuccess, record.LastAcquisition);
  EXPECT_TRUE(record.ActiveSince.isValid());
  ASSERT_EQ(record.Cities.size(), 2);
  for (const CityPublication& city : record.Cities) {
    EXPECT_TRUE(city.Published.isValid()) << city.Id;
    EXPECT_TRUE(city.Failure.isEmpty()) << city.Id;
  }

  // The period counts from the end of this acquisition.
  EXPECT_FALSE(cycle.AcquisitionDue());
  // The limit itself is not yet due: after 600,000 ms the answer is still no, and one more
  // millisecond makes it yes. Make leaves the period at its default.
  clock_.Advance(10 * kMinute);
  EXPECT_FALSE(cycle.AcquisitionDue());
  clock_.Advance(1);
  EXPECT_TRUE(cycle.AcquisitionDue());
}

// City 999 is configured but not in the feed. That is a failure of the one city: the other is
// written as usual, and the run state stays Running.
TEST_F(AcquisitionCycleTest, ARegionMissingFromTheFeedKeepsItsFileAndIsRecordedSo) {
  Serve(200, TwoCities());
  AcquisitionCycle& cycle = Make({213, 999});
  cycle.Start();
  cycle.RunAcquisition();

  EXPECT_FALSE(cycle.Feed.Failed) << "the feed itself was good";
  EXPECT_TRUE(QFile::exists(CityFile(213)));
  EXPECT_FALSE(QFile::exists(CityFile(999)));
  const StatusRecord record = Recorded();
  EXPECT_EQ(record.State, RunState::Running);
  ASSERT_EQ(record.Cities.size(), 2);
  // The record lists the cities in the order in which they were configured.
  EXPECT_EQ(record.Cities[0].Id, 213);
  EXPECT_TRUE(record.Cities[0].Failure.isEmpty());
  EXPECT_EQ(record.Cities[1].Id, 999);
  EXPECT_EQ(record.Cities[1].Failure, QStringLiteral("not in the feed"));
  EXPECT_FALSE(record.Cities[1].Published.isValid());
}

struct FailureCase {
  const char* name;
  int status;
  std::string body;
  const char* lastError;
};
// Lets a failing test print the case's name in place of its raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class AcquisitionCycleFailureTest : public AcquisitionCycleTest, public testing::WithParamInterface<FailureCase> {};

// Begins with a good acquisition, so that there are files and a recorded success for the failed
// one to leave alone.
TEST_P(AcquisitionCycleFailureTest, SetsFailedAndLastErrorAndKeepsTheOldFiles) {
  const FailureCase& c = GetParam();
  Serve(200, TwoCities());
  AcquisitionCycle& cycle = Make({213, 2});
  cycle.Start();
  cycle.RunAcquisition();
  ASSERT_FALSE(cycle.Feed.Failed);
  const QByteArray onAir = FileBytes(CityFile(213));
  ASSERT_FALSE(onAir.isEmpty());
  const int64_t lastSuccessBootMs = Recorded().LastSuccessBootMs;
  // Makes sure that a real moment was recorded, or the comparison at the end would prove nothing.
  ASSERT_GE(lastSuccessBootMs, 0);

  Serve(c.status, c.body);
  // Both clocks move on. Were the boot clock to stand still, a failure wrongly recorded as a
  // success could carry the same boot time and go unnoticed.
  clock_.Advance(10 * kMinute + 1);
  boot_.Advance(10 * kMinute + 1);
  ASSERT_TRUE(cycle.AcquisitionDue());
  cycle.RunAcquisition();

  // One request for each acquisition: the failed one was not repeated at once.
  EXPECT_EQ(Downloads(), 2u);
  EXPECT_TRUE(cycle.Feed.Failed);
  EXPECT_EQ(cycle.DerivedState(), RunState::Error);
  EXPECT_EQ(FileBytes(CityFile(213)), onAir) << "the file on air was replaced";
  EXPECT_EQ(QDir(Folder()).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("city2.txt"), QStringLiteral("city213.txt")}))
      << "a temporary file was left behind";
  const StatusRecord record = Recorded();
  EXPECT_EQ(record.State, RunState::Error);
  EXPECT_EQ(record.LastError, QString::fromUtf8(c.lastError));
  EXPECT_EQ(record.LastSuccessBootMs, lastSuccessBootMs) << "the failed acquisition counted as a success";
  EXPECT_TRUE(record.LastAcquisition.isValid());
  // When the whole feed fails, each city recorded carries the feed's error as its own.
  for (const CityPublication& city : record.Cities) EXPECT_EQ(city.Failure, record.LastError) << city.Id;

  // Stop and Start take the error back, and Start makes the next tick acquire again.
  cycle.Stop();
  // Stopped takes precedence over the error, and the record on the disk says so with no further
  // acquisition.
  EXPECT_EQ(cycle.DerivedState(), RunState::Stopped);
  EXPECT_EQ(Recorded().State, RunState::Stopped);
  cycle.Start();
  EXPECT_EQ(cycle.DerivedState(), RunState::Running);
  EXPECT_TRUE(cycle.AcquisitionDue());
}

// The three fail at different points: the server's answer, an empty body that came with status
// 200, and well-formed XML that is not the expected feed.
const FailureCase kFailureCases[] = {
    {"ServerError", 500, "unavailable", "Request to server failed with error code 500.  Read failed"},
    {"EmptyBody", 200, "", "The feed was empty"},
    {"NotAFeed", 200, "<?xml version=\"1.0\"?><other/>",
     "The feed could not be read, or a city file could not be written"},
};

// The names become the end of each test's name, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AcquisitionCycleFailureTest, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvalen::test
