// The status record as JSON text: the exact bytes written, which monitoring scripts may
// match on, and what the reader takes back or refuses.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>

#include "app/status_json.h"
#include "qt_printers.h"

namespace korvalen::test {
namespace {

// Pins the JSON form of the status record from both sides. The golden table fixes the writer's
// bytes for an empty, a full and an odd record, and a digest does the same for 20,000 cities. The
// reader test takes the text of FullRecord, changes one piece at a time and expects either a
// refusal or FullRecordRead with a matching edit. FullRecord therefore feeds the golden text, the
// digest and the reader table, and a change to it must be carried into each of them.
QDateTime Utc(int day, int hour, int minute, int second) {
  return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second), Qt::UTC);
}

StatusRecord FullRecord() {
  StatusRecord record;
  record.Version = QStringLiteral("1.4.2");
  // Above 2,147,483,647, so a pid forced into a signed 32-bit integer on the way out or back would
  // show.
  record.Pid = 4'000'000'123;
  record.State = RunState::Working;
  // Written in UTC to the second, whatever zone and milliseconds the time holds.
  record.ActiveSince = QDateTime(QDate(2026, 12, 17), QTime(7, 0, 0, 999), Qt::OffsetFromUTC, 7200);
  record.PeriodInMin = 10;
  record.LastAcquisition = Utc(17, 5, 30, 1);
  record.LastSuccess = Utc(17, 5, 20, 0);
  record.LastError = QStringLiteral("Network level error (7) on step 8:\nCouldn't connect");
  const QDateTime other = Utc(16, 23, 59, 59);
  // Times shared and not, the extreme ids, a boot time below zero (not known).
  record.Cities = {{213, record.LastSuccess, 1'234'567, {}},
                   {2, record.LastSuccess, 1'234'567, {}},
                   {-5, {}, -1, QStringLiteral("not in the feed")},
                   {2147483647, other, 0, {}},
                   {-2147483647 - 1, record.LastSuccess, -2, QStringLiteral("rename failing: Is a directory")}};
  record.BootId = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  record.ActiveSinceBootMs = 0;
  // A thousand days of 86,400,000 ms plus 123 ms: far past 32 bits, and with an odd tail that a
  // rounded number would lose.
  record.LastSuccessBootMs = 86'400'000'123;
  record.Written = Utc(17, 5, 30, 2);
  record.WrittenBootMs = 1'235'000;
  return record;
}

// Holds what a writer can easily get wrong: quotes, backslashes, control characters, text outside
// ASCII, and times without a usable form. It is used for writing only, since its empty
// last_acquisition is refused on reading.
StatusRecord OddRecord() {
  StatusRecord record;
  record.Version = QStringLiteral("say \"hi\" \\ C:\\dir\\ </b> / end");
  record.Pid = -1;
  record.State = RunState::Error;
  record.ActiveSince = QDateTime(QDate(2026, 13, 40), QTime(25, 0, 0), Qt::UTC);  // invalid
  // Written as a difference because 2147483648 does not fit an int, so the plain literal would
  // have a wider type.
  record.PeriodInMin = -2147483647 - 1;
  record.LastAcquisition = QDateTime(QDate(12345, 1, 1), QTime(0, 0, 0), Qt::UTC);
  record.LastError = QString::fromUtf8("tab\there\r\nbell\x07 esc\x1b unit\x1f del\x7f é € 😀 ") + QChar(u'\0') +
                     QChar(0xd800) /* alone: '?' */ + QStringLiteral(" end");
  record.Cities = {{1, {}, -1, QString::fromUtf8("\x01\"quoted\"\\")}};
  record.BootId = QString::fromUtf8("ünïcödé");
  return record;
}

struct GoldenCase {
  const char* Name;
  // A function and not a record, so each record is built when the test runs and not during static
  // initialisation. A lambda fits here only while it captures nothing.
  StatusRecord (*Record)();
  // Each space and line break counts, including the line break after the closing brace.
  const char* Json;
};

// In "Full", 07:00:00.999 at +02:00 must come out as 05:00:00Z: moved to UTC, with the
// milliseconds cut off and not rounded up. Boot times of -1 and -2 both become null, while 0 is a
// real time and stays 0. An empty city list stays on one line; otherwise each city has a line of
// its own.
const GoldenCase kGolden[] = {
    {"Empty", [] { return StatusRecord(); }, R"json({
    "program": "korvalen",
    "version": "",
    "pid": 0,
    "state": "stopped",
    "active_since": null,
    "period_min": 0,
    "last_acquisition": null,
    "last_success": null,
    "last_error": "",
    "cities": [],
    "boot_id": "",
    "active_since_boot_ms": null,
    "last_success_boot_ms": null,
    "written": null,
    "written_boot_ms": null
}
)json"},
    {"Full", FullRecord, R"json({
    "program": "korvalen",
    "version": "1.4.2",
    "pid": 4000000123,
    "state": "working",
    "active_since": "2026-12-17T05:00:00Z",
    "period_min": 10,
    "last_acquisition": "2026-12-17T05:30:01Z",
    "last_success": "2026-12-17T05:20:00Z",
    "last_error": "Network level error (7) on step 8:\u000aCouldn't connect",
    "cities": [
        {"id": 213, "published": "2026-12-17T05:20:00Z", "published_boot_ms": 1234567, "failure": ""},
        {"id": 2, "published": "2026-12-17T05:20:00Z", "published_boot_ms": 1234567, "failure": ""},
        {"id": -5, "published": null, "published_boot_ms": null, "failure": "not in the feed"},
        {"id": 2147483647, "published": "2026-12-16T23:59:59Z", "published_boot_ms": 0, "failure": ""},
        {"id": -2147483648, "published": "2026-12-17T05:20:00Z", "published_boot_ms": null, "failure": "rename failing: Is a directory"}
    ],
    "boot_id": "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
    "active_since_boot_ms": 0,
    "last_success_boot_ms": 86400000123,
    "written": "2026-12-17T05:30:02Z",
    "written_boot_ms": 1235000
}
)json"},
    // A year past 9999 has no ISO form: written as an empty string, which no reader takes.
    {"OddStringsAndTimes", OddRecord,
     R"json({
    "program": "korvalen",
    "version": "say \"hi\" \\ C:\\dir\\ </b> / end",
    "pid": -1,
    "state": "error",
    "active_since": null,
    "period_min": -2147483648,
    "last_acquisition": "",
    "last_success": null,
    "last_error": "tab\u0009here\u000d\u000abell\u0007 esc\u001b unit\u001f del)json"
     "\x7f"
     R"json( é € 😀 \u0000? end",
    "cities": [
        {"id": 1, "published": null, "published_boot_ms": null, "failure": "\u0001\"quoted\"\\"}
    ],
    "boot_id": "ünïcödé",
    "active_since_boot_ms": null,
    "last_success_boot_ms": null,
    "written": null,
    "written_boot_ms": null
}
)json"},
};

TEST(StatusJsonWriter, WritesExactlyTheseBytes) {
  for (const GoldenCase& c : kGolden) {
    // Compares the whole text, so the order of the keys and the indentation are part of the
    // contract, not just the values.
    EXPECT_EQ(StatusToJson(c.Record()).toStdString(), std::string(c.Json)) << c.Name;
  }
}

// A thousand cities to a minute: publications share times, as after real acquisitions.
StatusRecord ManyCities() {
  StatusRecord record = FullRecord();
  // Replaces the time of FullRecord, whose milliseconds are lost in writing and would break the
  // comparison after reading back.
  record.ActiveSince = Utc(17, 5, 0, 0);
  record.Cities.clear();
  for (int32_t i = 0; i < 20'000; ++i) {
    // With i / 1000 the minutes run from 0 to 19 and the seconds are 0 or 1, so neighbours often
    // share a time and often differ. Each seventh city has none.
    const QDateTime published = i % 7 == 0 ? QDateTime() : Utc(17, 5, i / 1000, i % 3 == 0 ? 0 : 1);
    // The first match wins: 33 gets the rename text, but 330 divides by ten as well and gets "not
    // in the feed". The rename text holds a quote, a backslash and a line break, so escaping is
    // covered here too.
    const QString failure = i % 10 == 0   ? QStringLiteral("not in the feed")
                            : i % 33 == 0 ? QStringLiteral("rename failing: \"x\"\\y\n")
                                          : QString();
    // 7919 and 100,003 have no common factor, so the ids are all different; they lie between
    // -50,000 and 50,002, and the largest product, 158,372,081, still fits an int. Publication and
    // boot time vary independently: i = 5 has a time but no boot time, i = 7 the reverse. Unknown
    // is -1 and no other negative number, since it reads back as -1.
    record.Cities.append({i * 7919 % 100'003 - 50'000, published, i % 5 == 0 ? -1 : i * int64_t{1000}, failure});
  }
  return record;
}

TEST(StatusJsonWriter, ManyCitiesKeepTheirBytesAndReadBack) {
  const StatusRecord record = ManyCities();
  const QByteArray json = StatusToJson(record);
  // The digest also covers the fields taken over from FullRecord, so an edit there changes it as
  // well.
  EXPECT_EQ(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex(),
            QByteArrayLiteral("c11585e83afcb7060bcd8d1ecaa593b154c6206441f53185d6e43c7c4f8a3f28"))
      << "the writer's bytes changed: the golden cases above show where";
  EXPECT_EQ(StatusFromJson(json), record);
}

// FullRecord as read back: its times to the second, in UTC; a boot time below zero unknown.
StatusRecord FullRecordRead() {
  StatusRecord record = FullRecord();
  record.ActiveSince = Utc(17, 5, 0, 0);
  // City -2147483648 holds -2, which is written as null and read as -1. City -5 holds -1 already
  // and needs no change.
  record.Cities[4].PublishedBootMs = -1;
  return record;
}

struct ReadCase {
  // Each occurrence in the text is replaced, so this must be long enough to match just the
  // intended field. "published_boot_ms": null matches two cities, which does no harm in a case
  // that is refused anyway.
  const char* From;
  const char* To;
  void (*Expect)(StatusRecord& record);  // null: the text is refused
};

// Leniency differs by field: a version of the wrong type or a missing failure reads as empty, but
// a null last_error is refused. Numbers go by value, so 1e1 is ten and 10.5 is refused. A missing
// or null boot time becomes -1, while a written -7 is kept. Edits must leave valid JSON: removing
// the last key takes the comma before it along, and "other": [ keeps the brackets paired.
const ReadCase kReadCases[] = {
    // Taken, as written by older versions or by hand.
    {",\n    \"written_boot_ms\": 1235000", "", [](StatusRecord& r) { r.WrittenBootMs = -1; }},
    {"\"written\": \"2026-12-17T05:30:02Z\",", "", [](StatusRecord& r) { r.Written = QDateTime(); }},
    {"\"active_since_boot_ms\": 0", "\"active_since_boot_ms\": null",
     [](StatusRecord& r) { r.ActiveSinceBootMs = -1; }},
    {"\"published_boot_ms\": 0", "\"published_boot_ms\": -7",
     [](StatusRecord& r) { r.Cities[3].PublishedBootMs = -7; }},
    {"\"last_success\": \"2026-12-17T05:20:00Z\"", "\"last_success\": null",
     [](StatusRecord& r) { r.LastSuccess = QDateTime(); }},
    {"\"active_since\": \"2026-12-17T05:00:00Z\"", "\"active_since\": \"2026-12-17T07:00:00+02:00\"",
     [](StatusRecord&) {}},
    {"\"pid\": 4000000123", "\"pid\": 4000000123.0", [](StatusRecord&) {}},
    {"\"period_min\": 10", "\"period_min\": 1e1", [](StatusRecord&) {}},
    {"\"version\": \"1.4.2\"", "\"version\": 142", [](StatusRecord& r) { r.Version.clear(); }},
    {"\"boot_id\": \"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\"", "\"unknown\": [1, {}]",
     [](StatusRecord& r) { r.BootId.clear(); }},
    {", \"failure\": \"not in the feed\"", "", [](StatusRecord& r) { r.Cities[2].Failure.clear(); }},
    // Refused.
    {"\"program\": \"korvalen\",", "", nullptr},
    {"\"state\": \"working\"", "\"state\": \"Working\"", nullptr},
    {"\"pid\": 4000000123", "\"pid\": null", nullptr},
    {"\"period_min\": 10", "\"period_min\": 10.5", nullptr},
    {"\"active_since\": \"2026-12-17T05:00:00Z\",", "", nullptr},
    {"\"last_acquisition\": \"2026-12-17T05:30:01Z\"", "\"last_acquisition\": \"\"", nullptr},
    {"\"last_error\": \"Network level error (7) on step 8:\\u000aCouldn't connect\"", "\"last_error\": null", nullptr},
    {"\"cities\": [", "\"cities\": 0, \"other\": [", nullptr},
    {"\"cities\": [", "\"cities\": [7,", nullptr},
    {"{\"id\": 213", "{\"ident\": 213", nullptr},
    {"\"published\": null, ", "", nullptr},
    {"\"published_boot_ms\": null", "\"published_boot_ms\": \"0\"", nullptr},
    {"\"written\": \"2026-12-17T05:30:02Z\"", "\"written\": \"soon\"", nullptr},
    {"\"written_boot_ms\": 1235000", "\"written_boot_ms\": true", nullptr},
    {"\"last_success_boot_ms\": 86400000123", "\"last_success_boot_ms\": 1.5", nullptr},
};

TEST(StatusJsonReader, TakesOrRefusesEachChange) {
  const QByteArray json = StatusToJson(FullRecord());
  // The unchanged text must read back first; otherwise a refusal below would prove nothing about
  // the change.
  ASSERT_EQ(StatusFromJson(json), FullRecordRead());
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(std::string(c.From) + " -> " + c.To);
    // A fresh copy for each case, so that changes do not add up.
    QByteArray changed = json;
    // Without a match the text would stay as it was, and the cases that expect no difference would
    // pass without testing anything.
    ASSERT_TRUE(changed.contains(c.From));
    changed.replace(c.From, c.To);
    ASSERT_TRUE(QJsonDocument::fromJson(changed).isObject()) << "still JSON, refused for what it says";
    const std::optional<StatusRecord> read = StatusFromJson(changed);
    if (c.Expect == nullptr) {
      EXPECT_EQ(read, std::nullopt);
      continue;
    }
    ASSERT_TRUE(read);
    StatusRecord expected = FullRecordRead();
    c.Expect(expected);
    EXPECT_EQ(*read, expected);
    EXPECT_EQ(read->Written, expected.Written);  // not part of the record's equality
    EXPECT_EQ(read->WrittenBootMs, expected.WrittenBootMs);
    // QDateTime compares instants, so 07:00 at +02:00 equals 05:00 UTC and the comparison above
    // would miss a time left in its own zone.
    for (const QDateTime& time : {read->ActiveSince, read->LastAcquisition, read->LastSuccess, read->Written}) {
      if (time.isValid()) {
        EXPECT_EQ(time.timeSpec(), Qt::UTC);
      }
    }
  }
  // Valid JSON that is no object, an object with the right program name and nothing else, and a
  // whole record with one stray character behind it.
  for (const QByteArray& other :
       {QByteArray("[]"), QByteArray("null"), QByteArray("{\"program\": \"korvalen\"}"), json + 'x'}) {
    EXPECT_EQ(StatusFromJson(other), std::nullopt) << other.toStdString();
  }
}

}  // namespace
}  // namespace korvalen::test
