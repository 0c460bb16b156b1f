// How a pass tells a whole text from one that broke off, and where it broke.

#include <gtest/gtest.h>

#include <QString>

#include "qt_printers.h"
#include "tree_dump.h"
#include "xml/crowded_element.h"
#include "xml/xml_tree.h"

using namespace Qt::StringLiterals;

namespace korvalen {
namespace {

using test::TopShape;

// n attributes a0="0" a1="1" ... on one element.
QString Attributes(int n) {
  QString out;
  for (int i = 0; i < n; ++i) out += u" a%1=\"%1\""_s.arg(i);
  return out;
}

struct BreakCase {
  const char* Name;
  QString Text;
  XmlBreakKind Kind;
  int32_t Line;   // where reading stopped; 0 for a whole text
  QString Shape;  // what the tree holds
  friend void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.Name; }
};

class XmlBreakTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(XmlBreakTest, TellsWhetherAndWhereReadingStopped) {
  const BreakCase& c = GetParam();
  XmlDocument document;
  EXPECT_TRUE(document.Parse(c.Text));
  EXPECT_EQ(document.Break.Kind, c.Kind);
  EXPECT_EQ(document.Break.Line, c.Line);
  EXPECT_EQ(document.Break.Message.isEmpty(), c.Kind != XmlBreakKind::Malformed)
      << document.Break.Message.toStdString();
  EXPECT_EQ(TopShape(document), c.Shape);
  EXPECT_EQ(document.Closed, c.Kind == XmlBreakKind::None);
}

const QString kPadding(3000, u' ');

INSTANTIATE_TEST_SUITE_P(
    Xml, XmlBreakTest,
    ::testing::Values(
        BreakCase{"Whole", u"<a k='1'>\n<b/>\n</a>"_s, XmlBreakKind::None, 0, u"a[k=1]{b}"_s},
        BreakCase{"Empty", u""_s, XmlBreakKind::None, 0, u""_s},
        BreakCase{"CutInsideStartTag", u"<a>\n<b/>"_s + kPadding + u"\n<c k='"_s, XmlBreakKind::Malformed, 3,
                  u"a{b}"_s},
        BreakCase{"CutAfterEndTag", u"<a>\n<b/>"_s + kPadding + u"</a>\n<c>"_s, XmlBreakKind::Malformed, 3,
                  u"a{b},c"_s},
        BreakCase{"UndefinedEntity", u"<a/>"_s + kPadding + u"\n\n<b>&x;</b>"_s, XmlBreakKind::Malformed, 3, u"a"_s},
        BreakCase{"DocumentType", u"<!DOCTYPE a><a/>"_s, XmlBreakKind::Malformed, 1, u""_s},
        BreakCase{"AtTheLimit", u"<a"_s + Attributes(kMaxAttributesPerElement) + u"/>"_s, XmlBreakKind::None, 0,
                  u"a["_s + Attributes(kMaxAttributesPerElement).trimmed().replace(u"\""_s, u""_s).replace(u' ', u',') +
                      u"]"_s},
        BreakCase{"OverTheLimit",
                  u"<a/>"_s + kPadding + u"\n<b"_s + Attributes(kMaxAttributesPerElement + 1) + u"/>"_s + u"<c/>"_s,
                  XmlBreakKind::TooManyAttributes, 2, u"a"_s},
        BreakCase{"OverTheLimitInAComment", u"<!--<b"_s + Attributes(1000) + u"/>--><a/>"_s, XmlBreakKind::None, 0,
                  u"a"_s}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(XmlBreakClosedTest, ElementsOpenAtTheBreakAreNotClosed) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse(u"<info><index><h/></index><index><d><e/><e"_s));
  ASSERT_EQ(TopShape(document), u"info{index{h},index{d{e}}}"_s);
  const XmlNode& info = *document.Children[0];
  EXPECT_FALSE(info.Closed);
  EXPECT_TRUE(info.Children[0]->Closed);
  EXPECT_TRUE(info.Children[0]->Children[0]->Closed);
  EXPECT_FALSE(info.Children[1]->Closed);
  EXPECT_FALSE(info.Children[1]->Children[0]->Closed);
  EXPECT_TRUE(info.Children[1]->Children[0]->Children[0]->Closed);
}

// The parser stops on the chunk of input that holds the error; what was completed
// in that chunk before the error still reaches the tree.
TEST(XmlBreakClosedTest, NodesJustBeforeTheBreakAreKept) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse(u"<info><index k='Тула'>x</index><index/></info>\n<tail k=\""_s));
  EXPECT_EQ(document.Break.Kind, XmlBreakKind::Malformed);
  ASSERT_EQ(TopShape(document), u"info{index[k=Тула],index}"_s);
  EXPECT_TRUE(document.Children[0]->Closed);
  EXPECT_TRUE(document.Children[0]->Children[1]->Closed);
}

// The parser checks attributes for duplicates pairwise; 200,000 of them on one element
// held it for minutes. The element never reaches it.
TEST(XmlBreakClosedTest, HugeAttributeCountIsRefusedBeforeTheParser) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse(u"<a/><b"_s + Attributes(200000) + u"/>"_s));
  EXPECT_EQ(document.Break.Kind, XmlBreakKind::TooManyAttributes);
  EXPECT_EQ(TopShape(document), u"a"_s);
}

struct CrowdCase {
  const char* Name;
  std::string_view Text;
  size_t Offset;
  friend void PrintTo(const CrowdCase& c, std::ostream* os) { *os << c.Name; }
};

class CrowdedElementTest : public ::testing::TestWithParam<CrowdCase> {};

TEST_P(CrowdedElementTest, CountsOnlyRealAttributes) {
  EXPECT_EQ(FindCrowdedElement(GetParam().Text, 2), GetParam().Offset);
}

INSTANTIATE_TEST_SUITE_P(
    Xml, CrowdedElementTest,
    ::testing::Values(
        CrowdCase{"TwoAllowed", "<a x='1' y=\"2\"/>", kNoCrowdedElement},
        CrowdCase{"ThreeFound", "<a/> <b x='1' y='2' z='3'>", 5},
        CrowdCase{"EqualsInValues", "<a x='=' y=\"a=b=c\"/>", kNoCrowdedElement},
        CrowdCase{"QuotesAndGreaterInValues", "<a x='\">' y=\"'>\"/><b x='1' y='2' z='3'/>", 18},
        CrowdCase{"Comment", "<!-- <a x='1' y='2' z='3'> -->", kNoCrowdedElement},
        CrowdCase{"Cdata", "<a><![CDATA[<b x='1' y='2' z='3'>]]></a>", kNoCrowdedElement},
        // A ">" early inside does not end a comment or a CDATA section; the
        // scan goes on after its real end.
        CrowdCase{"GreaterThanInComment", "<!-- a > b <c x='1' y='2' z='3'> --><d x='1' y='2' z='3'/>", 36},
        CrowdCase{"GreaterThanInCdata", "<a><![CDATA[ a > b <c x='1' y='2' z='3'> ]]><d x='1' y='2' z='3'/></a>", 44},
        CrowdCase{"ProcessingInstruction", "<?pi x='1' y='2' z='3'?>", kNoCrowdedElement},
        CrowdCase{"EqualsInText", "<a>x=1 y=2 z=3</a>", kNoCrowdedElement},
        CrowdCase{"EndTag", "</a x='1' y='2' z='3'>", kNoCrowdedElement},
        // The shortest tag that holds three, with the next tag right after it.
        CrowdCase{"TightestThreeBeforeNextTag", "<b/><a x='' y='' z=''><b/>", 4},
        CrowdCase{"UnclosedValue", "<a x='1' y='2' z='3", 0}, CrowdCase{"UnclosedTag", "<a x=1 y=2 z=3", 0},
        CrowdCase{"UnclosedComment", "<!-- <a x='1' y='2' z='3'>", kNoCrowdedElement}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace korvalen
