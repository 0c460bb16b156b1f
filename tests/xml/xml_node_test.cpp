// The tree's own operations, used without the parser.

#include <gtest/gtest.h>

#include "qt_printers.h"
#include "xml/xml_tree.h"

using namespace Qt::StringLiterals;

namespace korvalen {
namespace {

TEST(XmlNodeTest, NewDocumentIsEmptyAndIndexesOnlyItself) {
  XmlDocument document;
  EXPECT_TRUE(document.Name.isEmpty());
  EXPECT_TRUE(document.Text.isEmpty());
  EXPECT_EQ(document.Parent, nullptr);
  EXPECT_EQ(document.Document, &document);
  // The document is itself a node: it takes number 0 and the first place in its own index, so the
  // first child gets number 1.
  EXPECT_EQ(document.Id, 0u);
  EXPECT_TRUE(document.Children.empty());
  EXPECT_TRUE(document.Attributes.empty());
  ASSERT_EQ(document.Nodes.size(), 1u);
  EXPECT_EQ(document.Nodes[0], &document);
  // Outside a parse pass no builder is attached.
  EXPECT_EQ(document.Builder, nullptr);
}

// Numbers follow the order of the calls, not the depth: a is 1, b below it is 2, and c, back at
// the top, is 3. Nodes lists all of them flat, while Children of the document holds only a and c.
TEST(XmlNodeTest, AddChildLinksAndNumbersInCreationOrder) {
  XmlDocument document;
  XmlNode* a = document.AddChild(u"a"_s);
  XmlNode* b = a->AddChild(u"b"_s);
  XmlNode* c = document.AddChild(u"c"_s);

  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Parent, &document);
  EXPECT_EQ(b->Parent, a);
  EXPECT_EQ(c->Parent, &document);
  EXPECT_EQ(b->Document, &document);
  EXPECT_EQ(a->Id, 1u);
  EXPECT_EQ(b->Id, 2u);
  EXPECT_EQ(c->Id, 3u);
  ASSERT_EQ(document.Nodes.size(), 4u);
  EXPECT_EQ(document.Nodes[2], b);
  ASSERT_EQ(document.Children.size(), 2u);
  EXPECT_EQ(document.Children[1].get(), c);
  EXPECT_EQ(b->Name, u"b"_s);
  EXPECT_TRUE(b->Text.isEmpty());
}

// Only the value is rewritten on the way in: 1>2 is stored as 1&gt;2. Equal names are both kept,
// and a lookup by name reaches the first one.
TEST(XmlNodeTest, AddAttributeKeepsOrderAndEscapesGreaterThan) {
  XmlNode node;
  node.AddAttribute(u"k"_s, u"1>2"_s);
  XmlAttribute* second = node.AddAttribute(u"k"_s, u"plain"_s);
  ASSERT_EQ(node.Attributes.size(), 2u);
  EXPECT_EQ(node.Attributes[0].Value, u"1&gt;2"_s);
  EXPECT_EQ(second->Value, u"plain"_s);
  EXPECT_EQ(node.FindAttribute(u"k")->Value, u"1&gt;2"_s);  // the first of equal names
}

// Three of six characters give abc, then x is added and the NUL cuts off y although the count is
// 3. A count of zero and a null pointer add nothing, which leaves abcx.
TEST(XmlNodeTest, AppendTextJoinsAndStopsAtCountOrNul) {
  XmlNode node;
  const QString first = u"abcdef"_s;
  node.AppendText(first.constData(), 3);
  const QChar with_nul[] = {u'x', u'\0', u'y'};
  node.AppendText(with_nul, 3);
  node.AppendText(first.constData(), 0);
  node.AppendText(nullptr, 5);
  EXPECT_EQ(node.Text, u"abcx"_s);
}

// A trailing blank or an empty name matches nothing, and x and X are different names, for
// attributes as well.
TEST(XmlNodeTest, FindIsExactCaseSensitiveAndReturnsTheFirst) {
  XmlNode node;
  XmlNode* first = node.AddChild(u"x"_s);
  XmlNode* upper = node.AddChild(u"X"_s);
  node.AddChild(u"x"_s);
  node.AddAttribute(u"Id"_s, u"1"_s);

  EXPECT_EQ(node.FindChild(u"x"), first);
  EXPECT_EQ(node.FindChild(u"X"), upper);
  EXPECT_EQ(node.FindChild(u"x "), nullptr);
  EXPECT_EQ(node.FindChild(u""), nullptr);
  EXPECT_EQ(node.FindAttribute(u"id"), nullptr);
  ASSERT_NE(node.FindAttribute(u"Id"), nullptr);
  EXPECT_EQ(XmlNode().FindChild(u"x"), nullptr);
}

// The strings end at their NUL, since QStringView is made from the bare pointers.
struct ReplaceCase {
  const char16_t* target;
  const char16_t* search;
  const char16_t* replacement;
  const char16_t* expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << QStringView(c.target).toString().toStdString() << " -> " << QStringView(c.expected).toString().toStdString();
}

class XmlReplaceAllTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(XmlReplaceAllTest, ReplacesEveryOccurrenceWithoutRescanning) {
  const ReplaceCase& c = GetParam();
  // ReplaceAll changes its target in place, so each case works on a copy of its own.
  QString target = QStringView(c.target).toString();
  ReplaceAll(target, QStringView(c.search), QStringView(c.replacement));
  EXPECT_EQ(target, QStringView(c.expected).toString());
}

// An empty search string must leave the target as it is. Matches are taken from the left and don't
// overlap: in aaa the first two letters become b and the last a stays, giving ba.
INSTANTIATE_TEST_SUITE_P(
    Xml, XmlReplaceAllTest,
    ::testing::Values(ReplaceCase{u"", u">", u"&gt;", u""}, ReplaceCase{u"a>b", u"", u"&gt;", u"a>b"},
                      ReplaceCase{u"none", u">", u"&gt;", u"none"}, ReplaceCase{u">", u">", u"&gt;", u"&gt;"},
                      ReplaceCase{u">a>>b>", u">", u"&gt;", u"&gt;a&gt;&gt;b&gt;"},
                      ReplaceCase{u"a>b", u">", u">>", u"a>>b"},  // the inserted ">" is not met again
                      ReplaceCase{u"aaa", u"aa", u"b", u"ba"}, ReplaceCase{u"x->y", u"->", u"", u"xy"},
                      ReplaceCase{u"Тверь>", u">", u"&gt;", u"Тверь&gt;"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace korvalen
