/*
 * Pins down the exact text of a city file and the bytes it is stored as. The text tests build a
 * small XML tree, pass its index node to CityFileText with a city number, a title and a UTC
 * offset, and compare the entire result, so a surplus line fails as well as a missing one. The
 * encoding tests then check EncodeCityFile on its own, against bytes assembled independently of
 * it.
 */
#include "output/city_file_text.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "example_region.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

constexpr int64_t kPlusSeven = 7 * 3600;

// The last line is terminated too: the lines "a" and "b" become "a\r\nb\r\n".
QString Joined(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }

using Attributes = QList<QPair<QString, QString>>;

// Returns the new child, not the parent, so calls can be nested to build a history and its entry
// in one expression.
XmlNode* AddElement(XmlNode& parent, const QString& name, const Attributes& attributes = {}) {
  XmlNode* node = parent.AddChild(name);
  for (const auto& [key, value] : attributes) node->AddAttribute(key, value);
  return node;
}

TEST(OutputCityFileText, ReferenceRegion) {
  XmlDocument doc;
  XmlNode* index = test::AddExampleRegion(doc);
  // The offset is an argument, so 18:30 is the expected time on any machine, whatever its own time
  // zone.
  EXPECT_EQ(CityFileText(*index, 7, QStringLiteral("Sampletown"), kPlusSeven), Joined(test::ExampleLines("18:30")));
}

TEST(OutputCityFileText, NoAttributesNoHistoriesGivesTwoLines) {
  XmlDocument doc;
  XmlNode* index = AddElement(doc, "index", {{"region-id", "213"}, {"region-title", "Москва"}});
  EXPECT_EQ(CityFileText(*index, 213, QStringLiteral("Москва"), kPlusSeven),
            QStringLiteral("id:213\r\nname:Москва\r\n"));
}

// Each optional attribute leaves out exactly its own group of lines.
TEST(OutputCityFileText, MissingAttributesLeaveOutTheirLines) {
  XmlDocument doc;
  // This index has no region-id or region-title, yet the id and name lines still appear, because
  // they come from the arguments. Its date has no time part and yields no date or time line.
  XmlNode* index = AddElement(doc, "index", {{"description", "only text"}, {"date", "2020-05-12"}});
  XmlNode* hourly = AddElement(*index, "hourly-history");
  AddElement(*hourly, "hourly");  // no attributes: no lines
  AddElement(*hourly, "hourly", {{"description", "тихо"}});
  XmlNode* daily = AddElement(*index, "daily-history");
  // An entry may have a difference without a level; then neither the level line nor its icon line
  // is written.
  AddElement(*daily, "daily", {{"level-diff", "-0.4"}});
  // Month 13 does not exist, so the date is dropped without an error and the other lines of the
  // entry remain. The level and the level before isolation each bring their own icon line, and the
  // two icon names differ in their prefix.
  AddElement(*daily, "daily", {{"level", "2.0"}, {"level-before-isolation", "1.1"}, {"date", "2020-13-01T10:00"}});
  EXPECT_EQ(CityFileText(*index, 1, "T", kPlusSeven), Joined({
                                                          "id:1",
                                                          "name:T",
                                                          "main_descr:only text",
                                                          "hourly_02_descr:тихо",
                                                          "daily_01_level_diff:-0.4",
                                                          "daily_02_level:2.0",
                                                          "daily_02_icon:daily_level_2.0.png",
                                                          "daily_02_level_before_isolation:1.1",
                                                          "daily_02_icon_before_isolation:level_1.1.png",
                                                      }));
}

// Positions count every child of the history, whatever its name; only the first
// history of each kind is read; names are matched exactly.
TEST(OutputCityFileText, NumberingCountsForeignChildren) {
  XmlDocument doc;
  XmlNode* index = AddElement(doc, "index");
  XmlNode* hourly = AddElement(*index, "hourly-history");
  AddElement(*hourly, "note", {{"level", "9"}});
  AddElement(*hourly, "daily", {{"level", "9"}});
  // The capital H makes this a foreign child: it gives no lines but still takes position 3, so the
  // real entry after it becomes hourly_04.
  AddElement(*hourly, "Hourly", {{"level", "9"}});
  AddElement(*hourly, "hourly", {{"level", "1.5"}});
  // A second history of the same kind is ignored entirely; if it were read, a level of 9 would
  // appear in the text.
  AddElement(*AddElement(*index, "hourly-history"), "hourly", {{"level", "9"}});
  XmlNode* daily = AddElement(*index, "daily-history");
  // Adds 99 children, so the two daily entries land on positions 100 and 101. Two digits are a
  // minimum width, and larger numbers are not cut.
  for (int i = 1; i < 100; ++i) AddElement(*daily, "gap");
  AddElement(*daily, "daily", {{"level-diff", "0.1"}});
  AddElement(*daily, "daily", {{"level-diff", "0.2"}});
  EXPECT_EQ(CityFileText(*index, 2, "X", kPlusSeven), Joined({
                                                          "id:2",
                                                          "name:X",
                                                          "hourly_04_level:1.5",
                                                          "hourly_04_icon:hourly_level_1.5.png",
                                                          "daily_100_level_diff:0.1",
                                                          "daily_101_level_diff:0.2",
                                                      }));
}

// The keys the titling system reads: two digits up to 99, the ninth entry included.
TEST(OutputCityFileText, NinthAndTenthEntriesHaveTwoDigitNumbers) {
  XmlDocument doc;
  XmlNode* index = AddElement(doc, "index");
  XmlNode* hourly = AddElement(*index, "hourly-history");
  // Eight fillers put the next entry at position 9, on the edge between numbers that need a
  // leading zero and those that do not.
  for (int i = 1; i < 9; ++i) AddElement(*hourly, "gap");
  AddElement(*hourly, "hourly", {{"description", "ninth"}});
  AddElement(*hourly, "hourly", {{"description", "tenth"}});
  EXPECT_EQ(CityFileText(*index, 3, "X", kPlusSeven), Joined({
                                                          "id:3",
                                                          "name:X",
                                                          "hourly_09_descr:ninth",
                                                          "hourly_10_descr:tenth",
                                                      }));
}

// Hourly entries come before daily ones, whatever the order of the histories.
TEST(OutputCityFileText, HourlyBeforeDailyAndValuesUnchanged) {
  XmlDocument doc;
  // The level is expected with its > as &gt;, in the icon name as well, while the title passed as
  // an argument keeps <t&> as it is. In the description each line feed becomes CR LF and a
  // carriage return already there stays, so "строки\r\n" ends in "\r\r\n". The final line feed
  // leaves an empty line before the hourly entries.
  XmlNode* index = AddElement(doc, "index", {{"level", "a>b"}, {"description", "две\nстроки\r\n\nконец\n"}});
  // The daily history is added first on purpose, so that its place at the end of the text cannot
  // come from document order.
  AddElement(*AddElement(*index, "daily-history"), "daily", {{"description", "d"}});
  AddElement(*AddElement(*index, "hourly-history"), "hourly", {{"description", "h"}});
  EXPECT_EQ(CityFileText(*index, -5, "<t&>", kPlusSeven), Joined({
                                                              "id:-5",
                                                              "name:<t&>",
                                                              "main_level:a&gt;b",
                                                              "main_icon:level_a&gt;b.png",
                                                              "main_descr:две",
                                                              "строки\r",
                                                              "",
                                                              "конец",
                                                              "",
                                                              "hourly_01_descr:h",
                                                              "daily_01_descr:d",
                                                          }));
}

// Splits each unit by arithmetic instead of copying memory, so the expected bytes are the same
// whatever the byte order of the host: 0x041C becomes 1C 04.
QByteArray Utf16LeBytes(std::u16string_view units) {
  QByteArray bytes;
  for (char16_t u : units) {
    bytes.append(static_cast<char>(u & 0xFF));
    bytes.append(static_cast<char>(u >> 8));
  }
  return bytes;
}

// Text is the input and Stored the units expected after the mark. The views refer to string
// literals, which live for the whole run, so no copy is needed.
struct EncodingCase {
  const char* Name;
  std::u16string_view Text;
  std::u16string_view Stored;

  friend void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.Name; }
};

class EncodeCityFileTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(EncodeCityFileTest, BomThenLittleEndian) {
  const EncodingCase& c = GetParam();
  const QByteArray expected = QByteArray("\xFF\xFE", 2) + Utf16LeBytes(c.Stored);
  // Both sides are compared as spaced hex, which makes a mismatch readable as byte values in the
  // failure message.
  EXPECT_EQ(EncodeCityFile(QStringView(c.Text.data(), c.Text.size())).toHex(' '), expected.toHex(' '));
}

// The empty text still produces the two bytes of the mark. The line ends case shows that the
// encoder leaves CR LF alone, since the text already carries its final line ends. U+1F600 is
// stored as the units D83D DE00, that is 3D D8 00 DE.
const EncodingCase kEncodingCases[] = {
    {"Empty", u"", u""},
    {"Ascii", u"id:1", u"id:1"},
    {"Cyrillic", u"name:Москва", u"name:Москва"},
    {"LineEnds", u"a\r\nb\r\n", u"a\r\nb\r\n"},
    {"SurrogatePair", u"x:\U0001F600", u"x:\U0001F600"},
};

INSTANTIATE_TEST_SUITE_P(OutputTexts, EncodeCityFileTest, ::testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace korvalen
