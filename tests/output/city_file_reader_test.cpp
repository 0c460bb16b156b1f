/*
 * Checks the way back from a city file to usable data, in three stages: reading the file, decoding
 * its bytes, and parsing the history entries out of the text. The file tests build their input
 * with the writer's own CityFileText, EncodeCityFile and SaveCityInfo, so reader and writer are
 * held to the same format. The decoding and history tests work on bytes and text in memory, mostly
 * written by hand to cover forms the writer does not produce. Bad bytes refuse a whole file,
 * whereas a bad history entry costs just that entry.
 */
#include "output/city_file_reader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <ostream>

#include "example_region.h"
#include "file_helpers.h"
#include "output/city_file_text.h"
#include "output/city_files.h"
#include "platform/utc_offset.h"
#include "qt_printers.h"

namespace korvalen {

// GoogleTest finds PrintTo through the namespace of its argument, so both overloads stand in
// korvalen, outside the unnamed namespace, where that lookup would miss them.
void PrintTo(const CityFileRead& read, std::ostream* os) {
  *os << "{status " << static_cast<int>(read.Status) << ", \"" << read.Text.toStdString() << "\", \""
      << read.Error.toStdString() << "\"}";
}

void PrintTo(const LevelPoint& point, std::ostream* os) {
  *os << '{' << point.Time.toString(Qt::ISODate).toStdString() << ", " << point.Level << ", \""
      << point.LevelText.toStdString() << "\"}";
}

namespace {

using test::WriteBytes;

// The offset in seconds, 25200. Passing it explicitly keeps the expected times independent of the
// time zone of the machine.
constexpr int64_t kPlusSeven = 7 * 3600;

// Built without a time zone, so Qt treats it as local time; the expected points are compared with
// values made this way.
QDateTime Local(int year, int month, int day, int hour, int minute) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// A region whose values test what a reader could get wrong: Cyrillic, a character
// outside the basic plane, a line break inside a value.
XmlNode* AddAwkwardRegion(XmlDocument& doc) {
  XmlNode* index = test::AddExampleRegion(doc);
  // Replaces the description in place and leaves the other attributes of the example region as
  // they were.
  for (XmlAttribute& attribute : index->Attributes) {
    if (attribute.Name == u"description")
      attribute.Value = QStringLiteral("Москва 🌡\nвторая строка");
  }
  return index;
}

// GoogleTest builds a new fixture for each test, so files named city7.txt or city1.txt in one test
// cannot be met by another.
class OutputCityFileReader : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
  XmlDocument doc_;
};

TEST_F(OutputCityFileReader, ReadsBackWhatTheWriterWroteUnitForUnit) {
  const QString text = CityFileText(*AddAwkwardRegion(doc_), 7, QStringLiteral("Самплтаун"), kPlusSeven);
  // Guards the test's own premise: the line feed inside the description has become CR LF in the
  // text, so a value really does span two lines before the round trip begins.
  ASSERT_TRUE(text.contains(QStringLiteral("\r\nвторая строка\r\n")));
  ASSERT_TRUE(WriteBytes(Path("city7.txt"), EncodeCityFile(text)));
  EXPECT_EQ(ReadCityFile(Path("city7.txt")), (CityFileRead{CityFileStatus::Read, text, {}}));
}

TEST_F(OutputCityFileReader, ReadsBackWhatSaveCityInfoWrote) {
  CityFiles files;
  const XmlNode* index = AddAwkwardRegion(doc_);
  ASSERT_TRUE(files.SaveCityInfo(index, 7, QStringLiteral("Sampletown"), dir_.path()));
  // SaveCityInfo leaves its output under the .tmp name, so that is the file to read here.
  const CityFileRead read = ReadCityFile(Path("city7.tmp"));
  EXPECT_EQ(read.Status, CityFileStatus::Read);
  // SaveCityInfo is given no offset, so the expected text uses the current offset of the machine
  // instead of kPlusSeven.
  EXPECT_EQ(read.Text, CityFileText(*index, 7, QStringLiteral("Sampletown"), CurrentUtcOffsetSeconds()));
}

TEST_F(OutputCityFileReader, MissingAndUnreadableFilesSaySo) {
  EXPECT_EQ(ReadCityFile(Path("city1.txt")), (CityFileRead{CityFileStatus::Missing, {}, {}}));
  // A directory with the file's name exists but cannot be read as a file. Unlike removed
  // permissions, this also works when the tests run as root.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("city2.txt"));
  const CityFileRead folder = ReadCityFile(Path("city2.txt"));
  EXPECT_EQ(folder.Status, CityFileStatus::Unreadable);
  EXPECT_FALSE(folder.Error.isEmpty());
  EXPECT_TRUE(folder.Text.isEmpty());
}

TEST_F(OutputCityFileReader, BytesOfAnotherEncodingAreRefusedWhole) {
  // These are 14 bytes, an even count, so the refusal comes from the missing byte order mark and
  // not from half a unit at the end.
  ASSERT_TRUE(WriteBytes(Path("city3.txt"), QByteArray("id:3\r\nname:x\r\n")));
  EXPECT_EQ(ReadCityFile(Path("city3.txt")), (CityFileRead{CityFileStatus::NotUtf16, {}, {}}));
}

TEST_F(OutputCityFileReader, AHugeLineIsReadWholeAndTheHistoryAfterItStillCounts) {
  // The value alone takes 6,000,000 bytes in UTF-16, so a reader with a fixed line or buffer limit
  // would cut it.
  const QString huge = QStringLiteral("main_descr:") + QString(3'000'000, u'ж');
  // A million nines exceed the range of a double. Entry 02 has a valid date and time further down,
  // yet it must give no point, which leaves entry 01 as the single result.
  const QString hugeLevel = QStringLiteral("hourly_02_level:") + QString(1'000'000, u'9');
  const QString text = huge + "\r\n" + hugeLevel +
                       "\r\nhourly_01_data1:12.05.2020\r\nhourly_01_time:18:30\r\nhourly_01_level:2.5\r\n"
                       "hourly_02_data1:12.05.2020\r\nhourly_02_time:19:30\r\n";
  ASSERT_TRUE(WriteBytes(Path("city4.txt"), EncodeCityFile(text)));
  const CityFileRead read = ReadCityFile(Path("city4.txt"));
  ASSERT_EQ(read.Status, CityFileStatus::Read);
  EXPECT_EQ(read.Text, text);
  EXPECT_EQ(ParseCityHistory(read.Text).Hourly,
            (QList<LevelPoint>{{Local(2020, 5, 12, 18, 30), 2.5, QStringLiteral("2.5")}}));
}

// Text is nullopt when the bytes must be refused. That differs from an empty string, which is the
// correct result for a file holding the mark and nothing else.
struct BytesCase {
  const char* Label;
  QByteArray Bytes;
  std::optional<QString> Text;

  friend void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.Label; }
};

class OutputCityFileDecoding : public ::testing::TestWithParam<BytesCase> {};

TEST_P(OutputCityFileDecoding, TakesOnlyWholeLittleEndianUnitsBehindTheMark) {
  EXPECT_EQ(DecodeCityFile(GetParam().Bytes), GetParam().Text);
}

// Taking uint8_t lets the tables write 0xFF directly, which would be a narrowing error in a braced
// list of signed char.
QByteArray Bytes(std::initializer_list<uint8_t> values) {
  QByteArray bytes;
  for (uint8_t v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

// Units are stored low byte first: 36 04 is 0x0436, the letter ж. 3C D8 21 DF is the pair D83C
// DF21, which joins to 0x10000 + (0x3C << 10) + 0x321 = U+1F321. An odd byte or an unpaired
// surrogate refuses everything, including the good units before it. In the last case the final two
// units form a valid pair, but the high surrogate in front of them has no partner.
INSTANTIATE_TEST_SUITE_P(
    Bytes, OutputCityFileDecoding,
    ::testing::Values(BytesCase{"MarkOnly", Bytes({0xFF, 0xFE}), QString()},
                      BytesCase{"CyrillicAndCrLf", Bytes({0xFF, 0xFE, 0x36, 0x04, 0x0D, 0x00, 0x0A, 0x00}),
                                QStringLiteral("ж\r\n")},
                      BytesCase{"SurrogatePair", Bytes({0xFF, 0xFE, 0x3C, 0xD8, 0x21, 0xDF}), QStringLiteral("🌡")},
                      BytesCase{"Empty", QByteArray(), std::nullopt},
                      BytesCase{"HalfAMark", Bytes({0xFF}), std::nullopt},
                      BytesCase{"OddByteCount", Bytes({0xFF, 0xFE, 0x41, 0x00, 0x42}), std::nullopt},
                      BytesCase{"NoMark", Bytes({0x41, 0x00, 0x42, 0x00}), std::nullopt},
                      BytesCase{"BigEndianMark", Bytes({0xFE, 0xFF, 0x00, 0x41}), std::nullopt},
                      BytesCase{"Utf8Mark", Bytes({0xEF, 0xBB, 0xBF, 0x41}), std::nullopt},
                      BytesCase{"LoneHighSurrogateAtTheEnd", Bytes({0xFF, 0xFE, 0x41, 0x00, 0x3C, 0xD8}), std::nullopt},
                      BytesCase{"LoneLowSurrogate", Bytes({0xFF, 0xFE, 0x21, 0xDF, 0x41, 0x00}), std::nullopt},
                      BytesCase{"HighSurrogateBeforeAnotherHigh",
                                Bytes({0xFF, 0xFE, 0x3C, 0xD8, 0x3C, 0xD8, 0x21, 0xDF}), std::nullopt}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(OutputCityHistory, TheWritersEntriesGiveOnePointEach) {
  XmlDocument doc;
  const QString text = CityFileText(*test::AddExampleRegion(doc), 7, QStringLiteral("Sampletown"), kPlusSeven);
  const CityHistory history = ParseCityHistory(text);
  // The daily entry's level_before_isolation and level_diff are not its level.
  EXPECT_EQ(history, (CityHistory{{{Local(2020, 5, 12, 18, 30), 2.5, QStringLiteral("2.5")}},
                                  {{Local(2020, 5, 12, 18, 30), 3.0, QStringLiteral("3.0")}}}));
}

// Each entry but the good ones lacks one thing a point needs, or has it in a form the
// writer never makes.
TEST(OutputCityHistory, EntriesWithoutANumberOrADateAreLeftOutAndTheRestKeepFileOrder) {
  // Entry 03 ends its lines with CR LF and 01 with LF alone, and 01 lists its keys in reverse;
  // both count. Among the rejected ones, 08 overflows a double, 10 lacks the leading zeros in its
  // date, 11 has the hour 24, 14 adds seconds, and 15 has no colons. Main values are not history,
  // so main_level:9 gives no point.
  const QString text = QStringLiteral(
      "id:1\nname:x\n"
      "main_data1:12.05.2020\nmain_time:18:30\nmain_level:9\n"
      "hourly_03_data1:12.05.2020\r\nhourly_03_time:16:30\r\nhourly_03_level:-0.5\r\n"
      "hourly_01_level:1.5\nhourly_01_time:17:30\nhourly_01_data1:12.05.2020\n"
      "hourly_02_data1:12.05.2020\nhourly_02_time:18:30\n"
      "hourly_04_data1:12.05.2020\nhourly_04_time:18:30\nhourly_04_level:abc\n"
      "hourly_05_data1:12.05.2020\nhourly_05_time:18:30\nhourly_05_level:nan\n"
      "hourly_06_data1:12.05.2020\nhourly_06_time:18:30\nhourly_06_level:inf\n"
      "hourly_07_data1:12.05.2020\nhourly_07_time:18:30\nhourly_07_level:1,5\n"
      "hourly_08_data1:12.05.2020\nhourly_08_time:18:30\nhourly_08_level:1e999\n"
      "hourly_09_data1:32.05.2020\nhourly_09_time:18:30\nhourly_09_level:1\n"
      "hourly_10_data1:1.5.2020\nhourly_10_time:18:30\nhourly_10_level:1\n"
      "hourly_11_data1:12.05.2020\nhourly_11_time:24:00\nhourly_11_level:1\n"
      "hourly_12_data1:12.05.2020\nhourly_12_level:1\n"
      "hourly_13_time:18:30\nhourly_13_level:1\n"
      "hourly_14_data1:12.05.2020\nhourly_14_time:18:30:00\nhourly_14_level:1\n"
      "hourly_x1_data1:12.05.2020\nhourly_x1_time:18:30\nhourly_x1_level:1\n"
      "hourly__data1:12.05.2020\nhourly__time:18:30\nhourly__level:1\n"
      "hourly_15_data1 12.05.2020\nhourly_15_time 18:30\nhourly_15_level 1\n"
      "hourly_100_data1:29.02.2024\nhourly_100_time:00:00\nhourly_100_level:12\n"
      "daily_01_data1:13.05.20200\ndaily_01_time:09:05\ndaily_01_level: 4 \n"
      "daily_02_level_diff:1\ndaily_02_data1:13.05.2020\ndaily_02_time:09:05\n");
  const CityHistory history = ParseCityHistory(text);
  // Entry 03 comes before 01 because it stands first in the text; the numbers do not sort the
  // result. The three-digit 100 is accepted, and its 29 February exists because 2024 is a leap
  // year.
  EXPECT_EQ(history.Hourly, (QList<LevelPoint>{{Local(2020, 5, 12, 16, 30), -0.5, QStringLiteral("-0.5")},
                                               {Local(2020, 5, 12, 17, 30), 1.5, QStringLiteral("1.5")},
                                               {Local(2024, 2, 29, 0, 0), 12, QStringLiteral("12")}}));
  // The year has five digits and is taken as 20200. The level is parsed as 4 despite the spaces
  // around it, while LevelText keeps them. Entry daily_02 has a level_diff but no level, so it
  // gives no point.
  EXPECT_EQ(history.Daily, (QList<LevelPoint>{{Local(20200, 5, 13, 9, 5), 4, QStringLiteral(" 4 ")}}));
}

TEST(OutputCityHistory, TextWithoutHistoryGivesNoPoints) {
  // The last text consists of nothing but line ends and colons, so it also covers empty lines and
  // empty keys.
  for (const QString& text : {QString(), QStringLiteral("id:1\r\nname:x\r\n"), QStringLiteral("\r\n\r\n:::\n\r")})
    EXPECT_TRUE(ParseCityHistory(text).IsEmpty()) << text.toStdString();
}

}  // namespace
}  // namespace korvalen
