// Which parts of a feed are regions, and how a region is read and labelled.

#include <gtest/gtest.h>

#include <QFile>
#include <vector>

#include "qt_printers.h"
#include "xml/feed_rules.h"
#include "xml/xml_tree.h"

using namespace Qt::StringLiterals;

namespace korvalen {
namespace {

// Runs small XML texts and one fixture feed through the rules that pick regions out of a feed and
// label them. Table-driven suites pin down each rule alone: which element counts as the feed's
// root, when an element is a region, how its number is read, how the label is built. The last test
// chains them in working order: parse, GetIsolationInfo, ReadRegion on each child, RegionLabel.
// The nodes it looks at belong to the XmlDocument, so the document has to outlive every pointer
// taken from it.
struct FirstElementCase {
  const char* label;
  const char16_t* input;
  bool found;
};

// GoogleTest finds this overload by argument-dependent lookup; without it, a failing case would be
// shown as the raw bytes of the struct.
void PrintTo(const FirstElementCase& c, std::ostream* os) { *os << c.label; }

class XmlIsolationInfoTest : public ::testing::TestWithParam<FirstElementCase> {};

TEST_P(XmlIsolationInfoTest, OnlyAFirstIsolationInfoCounts) {
  XmlDocument document;
  // A true result does not promise any element: "empty", "text_only" and "after_doctype" pass here
  // too and still give no node below.
  ASSERT_TRUE(document.Parse(QStringView(GetParam().input).toString()));
  XmlNode* info = GetIsolationInfo(document);
  if (GetParam().found) {
    ASSERT_NE(info, nullptr);
    // Comparing addresses proves that the result is the document's own first top-level node, not
    // merely one of the same name.
    EXPECT_EQ(info, document.Children[0].get());
  } else {
    EXPECT_EQ(info, nullptr);
  }
}

// The prefix is ignored but letter case is not. In "other_element_first" the right element exists,
// yet second place is not enough. In "after_doctype" reading stops at the document type, so the
// element behind it never reaches the tree.
INSTANTIATE_TEST_SUITE_P(
    Xml, XmlIsolationInfoTest,
    ::testing::Values(FirstElementCase{"alone", u"<isolation-info/>", true},
                      FirstElementCase{"followed_by_others", u"<isolation-info><index/></isolation-info><x/>", true},
                      FirstElementCase{"after_declaration", u"<?xml version='1.0'?>\n<isolation-info/>", true},
                      FirstElementCase{"prefixed", u"<y:isolation-info xmlns:y='urn:y'/>", true},
                      FirstElementCase{"other_element_first", u"<x/><isolation-info/>", false},
                      FirstElementCase{"letter_case", u"<Isolation-Info/>", false},
                      FirstElementCase{"text_only", u"isolation-info", false}, FirstElementCase{"empty", u"", false},
                      FirstElementCase{"after_doctype", u"<!DOCTYPE isolation-info><isolation-info/>", false}),
    [](const auto& info) { return std::string(info.param.label); });

struct RegionCase {
  const char* label;
  const char16_t* element;
  bool is_region;
  int32_t id;
  // Null for elements that are not regions; the test reads it only when is_region is true.
  const char16_t* title;
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.label; }

class XmlReadRegionTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(XmlReadRegionTest, ReadsIdAndTitleOfAnIndex) {
  const RegionCase& c = GetParam();
  XmlDocument document;
  ASSERT_TRUE(document.Parse(QStringView(c.element).toString()));
  ASSERT_EQ(document.Children.size(), 1u);
  // Start values that no case expects, so that a write to either field shows up when the element
  // is refused.
  Region region{-77, u"untouched"_s};
  EXPECT_EQ(ReadRegion(*document.Children[0], region), c.is_region);
  if (c.is_region) {
    EXPECT_EQ(region.Id, c.id);
    EXPECT_EQ(region.Title, QStringView(c.title).toString());
  } else {
    // A refused element must leave both fields alone. "missing_title" carries a good region-id of
    // 1, so storing the id before looking for the title would turn -77 into 1 here.
    EXPECT_EQ(region.Id, -77);
    EXPECT_EQ(region.Title, u"untouched"_s);
  }
}

// Both attributes must be present, but their content may be poor: an empty title stays empty and
// "abc" gives id 0. A bare > and a written &gt; both end up as &gt; in the title, so 'A > B &gt;
// C' reads as "A &gt; B &gt; C". Attributes match by local name and the first match wins, which is
// why p:region-id='8' beats region-id='9'.
INSTANTIATE_TEST_SUITE_P(
    Xml, XmlReadRegionTest,
    ::testing::Values(
        RegionCase{"plain", u"<index region-id='213' region-title='Москва'/>", true, 213, u"Москва"},
        RegionCase{"attribute_order_free", u"<index region-title='T' level='1' region-id='7'/>", true, 7, u"T"},
        RegionCase{"title_with_gt", u"<index region-id='2' region-title='A > B &gt; C'/>", true, 2, u"A &gt; B &gt; C"},
        RegionCase{"title_kept_as_is", u"<index region-id='3' region-title='  x  '/>", true, 3, u"  x  "},
        RegionCase{"empty_title", u"<index region-id='4' region-title=''/>", true, 4, u""},
        RegionCase{"id_without_digits", u"<index region-id='abc' region-title='Z'/>", true, 0, u"Z"},
        RegionCase{"with_children", u"<index region-id='5' region-title='H'><hourly-history/></index>", true, 5, u"H"},
        RegionCase{"first_of_equal_local_names",
                   u"<index xmlns:p='urn:p' p:region-id='8' region-id='9' region-title='N'/>", true, 8, u"N"},
        RegionCase{"missing_id", u"<index region-title='T'/>", false, 0, nullptr},
        RegionCase{"missing_title", u"<index region-id='1'/>", false, 0, nullptr},
        RegionCase{"other_name", u"<idx region-id='1' region-title='T'/>", false, 0, nullptr},
        RegionCase{"name_letter_case", u"<Index region-id='1' region-title='T'/>", false, 0, nullptr},
        RegionCase{"attribute_letter_case", u"<index Region-Id='1' region-title='T'/>", false, 0, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

struct IdCase {
  const char16_t* text;
  int32_t value;
};

// Percent-encoding keeps control characters and non-ASCII visible in failure output: the input
// "\t\n\r 42" prints as "%09%0A%0D 42". Blank and plus are exempted to stay readable.
void PrintTo(const IdCase& c, std::ostream* os) {
  *os << '"' << QStringView(c.text).toString().toUtf8().toPercentEncoding(" +-").toStdString() << '"';
}

// Numbered names, so that blanks and control characters of the inputs stay out of test names.
std::string CaseNumber(const ::testing::TestParamInfo<IdCase>& info) { return "case" + std::to_string(info.index); }

class XmlReadRegionIdTest : public ::testing::TestWithParam<IdCase> {};

// Leading blanks are skipped, one sign may follow, then ASCII digits are read up to the first
// other character. No digits at that point means 0, and values outside int32_t stop at its nearest
// limit.
TEST_P(XmlReadRegionIdTest, ReadsLeadingDecimalDigitsClamped) {
  EXPECT_EQ(ReadRegionId(QStringView(GetParam().text)), GetParam().value);
}

// "12 34" ends at the blank and gives 12, while "- 5" has no digit right after its sign and gives
// 0. Full-width digits and a no-break space are not accepted. Leading zeros must not count towards
// overflow: thirty digits ending in 213 still give 213. The minimum is written as -2147483647 - 1
// because 2147483648 does not fit in an int.
INSTANTIATE_TEST_SUITE_P(Xml, XmlReadRegionIdTest,
                         ::testing::Values(IdCase{u"42", 42}, IdCase{u" 42", 42}, IdCase{u"\t\n\r 42", 42},
                                           IdCase{u"+7", 7}, IdCase{u"-5", -5}, IdCase{u"007", 7}, IdCase{u"12ab", 12},
                                           IdCase{u"12 34", 12}, IdCase{u"abc", 0}, IdCase{u"", 0}, IdCase{u"+", 0},
                                           IdCase{u"-", 0}, IdCase{u"- 5", 0}, IdCase{u"+-5", 0}, IdCase{u"0x1A", 0},
                                           IdCase{u"\uFF11\uFF12", 0}, IdCase{u"\u00A05", 0},
                                           IdCase{u"2147483647", 2147483647}, IdCase{u"2147483648", 2147483647},
                                           IdCase{u"-2147483648", -2147483647 - 1},
                                           IdCase{u"-2147483649", -2147483647 - 1}, IdCase{u"99999999999", 2147483647},
                                           IdCase{u"-99999999999", -2147483647 - 1},
                                           IdCase{u"000000000000000000000000000213", 213},
                                           IdCase{u"99999999999999999999999999999999999999", 2147483647}),
                         CaseNumber);

struct LabelCase {
  const char16_t* title;
  int32_t id;
  const char16_t* label;
};

void PrintTo(const LabelCase& c, std::ostream* os) { *os << QStringView(c.label).toString().toStdString(); }

class XmlRegionLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(XmlRegionLabelTest, IsTitleBlankAndIdInParentheses) {
  const Region region{GetParam().id, QStringView(GetParam().title).toString()};
  EXPECT_EQ(RegionLabel(region), QStringView(GetParam().label).toString());
}

// The title goes in untouched: &gt; is not turned back, and an empty title still leaves the blank,
// as in " (0)". The "%1 %2 %s %d" row guards against building the label by chained placeholder
// replacement, where a later step would also replace marks that came from the title.
INSTANTIATE_TEST_SUITE_P(Xml, XmlRegionLabelTest,
                         ::testing::Values(LabelCase{u"Москва", 213, u"Москва (213)"}, LabelCase{u"", 0, u" (0)"},
                                           LabelCase{u"Юг", -5, u"Юг (-5)"},
                                           LabelCase{u"A &gt; B", 2147483647, u"A &gt; B (2147483647)"},
                                           LabelCase{u"%1 %2 %s %d", 1, u"%1 %2 %s %d (1)"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A file that cannot be opened and an empty one both come back as an empty string, so callers have
// to check for that before parsing.
QString ReadFixture(const char* name) {
  QFile file(QStringLiteral(KORVALEN_XML_TEST_DATA "/") + QString::fromLatin1(name));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The walk that the settings dialog and the acquisition make over a real-shaped feed.
TEST(XmlFeedRulesTest, ListsTheRegionsOfTheFirstIsolationInfoInFeedOrder) {
  const QString feed = ReadFixture("isolation_feed.xml");
  ASSERT_FALSE(feed.isEmpty());
  XmlDocument document;
  ASSERT_TRUE(document.Parse(feed));
  const XmlNode* info = GetIsolationInfo(document);
  ASSERT_NE(info, nullptr);

  QStringList labels;
  for (const auto& child : info->Children) {
    Region region;
    // Children that are not regions are passed over without ending the walk. The fresh Region in
    // each round keeps values of an earlier child from leaking into a later one.
    if (ReadRegion(*child, region)) labels << RegionLabel(region);
  }
  // Id 213 appears twice because regions are neither merged nor sorted by id. The & stands decoded
  // in its title while > is kept as &gt;.
  const QStringList expected = {
      u"Москва (213)"_s,          u"Тверь & область (42)"_s, u"Санкт-Петербург &gt; центр (2)"_s,
      u"Москва (повтор) (213)"_s, u"Хвост (12)"_s,           u"Без номера (0)"_s,
  };
  EXPECT_EQ(labels, expected);

  const XmlNode* moscow = info->FindChild(u"index");
  ASSERT_NE(moscow, nullptr);
  const XmlNode* hourly = moscow->FindChild(u"hourly-history");
  ASSERT_NE(hourly, nullptr);
  // Checked before the index access below, which would otherwise read past an empty list.
  ASSERT_EQ(hourly->Children.size(), 1u);
  EXPECT_EQ(hourly->Children[0]->FindAttribute(u"date")->Value, u"2020-05-12T09:00"_s);
  EXPECT_EQ(moscow->FindAttribute(u"description")->Value, u"Высокий"_s);
}

}  // namespace
}  // namespace korvalen
