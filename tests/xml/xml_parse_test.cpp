// What one parse pass puts into the tree: elements, attributes, text, numbering.

#include <gtest/gtest.h>

#include "qt_printers.h"
#include "tree_dump.h"
#include "xml/xml_tree.h"

using namespace Qt::StringLiterals;

namespace korvalen {
namespace {

using test::Shape;
using test::TopShape;

struct ShapeCase {
  const char* label;
  const char16_t* input;
  const char16_t* shape;  // TopShape of the parsed document
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

class XmlParseShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(XmlParseShapeTest, BuildsTheExpectedElementsAndAttributes) {
  XmlDocument document;
  // Parse must accept all of these as they are, including several top-level elements, plain text
  // and an empty string.
  ASSERT_TRUE(document.Parse(QStringView(GetParam().input).toString()));
  EXPECT_EQ(document.LastResult, 0);
  EXPECT_EQ(TopShape(document), QStringView(GetParam().shape).toString());
}

// A ">" in an attribute value ends up as &gt; whether it is written plainly, by name or by number,
// while other references are resolved. An escaped &amp;gt; also resolves to &gt;, so the two can't
// be told apart afterwards. Prefixes are dropped, declared or not: xmlns:p becomes an attribute
// named p, and p:k becomes k.
INSTANTIATE_TEST_SUITE_P(
    Xml, XmlParseShapeTest,
    ::testing::Values(ShapeCase{"nested", u"<a><b><c/></b></a>", u"a{b{c}}"},
                      ShapeCase{"self_closing_siblings", u"<a/><b/>", u"a,b"},
                      ShapeCase{"self_closing_inside", u"<a><b/><c/></a><d/>", u"a{b,c},d"},
                      ShapeCase{"attributes_in_order", u"<a z='1' y=\"2\" x=''/>", u"a[z=1,y=2,x=]"},
                      ShapeCase{"gt_literal_in_attribute", u"<a v='1>2'/>", u"a[v=1&gt;2]"},
                      ShapeCase{"gt_entity_in_attribute", u"<a v='1&gt;2'/>", u"a[v=1&gt;2]"},
                      ShapeCase{"gt_decimal_reference", u"<a v='1&#62;2'/>", u"a[v=1&gt;2]"},
                      ShapeCase{"gt_hex_reference", u"<a v='&#x3E;&#x3e;'/>", u"a[v=&gt;&gt;]"},
                      ShapeCase{"other_references_resolved", u"<a v='&lt;&amp;&quot;&apos;'/>", u"a[v=<&\"']"},
                      ShapeCase{"escaped_entity_stays_text", u"<a v='&amp;gt;'/>", u"a[v=&gt;]"},
                      ShapeCase{"attribute_white_space_normalised", u"<a v='x\ty\nz'/>", u"a[v=x y z]"},
                      ShapeCase{"zero_width_no_break_kept", u"<a v='\uFEFF1'/>", u"a[v=\uFEFF1]"},
                      ShapeCase{"cyrillic", u"<город имя='Москва'/>", u"город[имя=Москва]"},
                      ShapeCase{"declared_prefixes_dropped", u"<p:a xmlns:p='urn:x' p:k='1'><p:b/></p:a>",
                                u"a[p=urn:x,k=1]{b}"},
                      ShapeCase{"default_namespace_kept_as_xmlns", u"<a xmlns='urn:d'/>", u"a[xmlns=urn:d]"},
                      ShapeCase{"undeclared_prefixes_dropped", u"<q:a q:k='1'><q:b/></q:a>", u"a[k=1]{b}"},
                      ShapeCase{"comments_and_pis_skipped", u"<!--x--><a><?pi d?><!--y--><b/></a><?z?>", u"a{b}"},
                      ShapeCase{"same_names_kept_apart", u"<i n='1'/><i n='2'/><i n='1'/>", u"i[n=1],i[n=2],i[n=1]"},
                      ShapeCase{"no_elements", u"only text", u""}, ShapeCase{"empty", u"", u""}),
    [](const auto& info) { return std::string(info.param.label); });

// A null first_text means the input has no element to look at; an empty string means there is one
// and its text must be empty.
struct TextCase {
  const char* label;
  const char16_t* input;
  const char16_t* document_text;
  const char16_t* first_text;  // Text of the first top-level element, when there is one
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

class XmlParseTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(XmlParseTextTest, JoinsCharacterDataOfEachElement) {
  const TextCase& c = GetParam();
  XmlDocument document;
  ASSERT_TRUE(document.Parse(QStringView(c.input).toString()));
  EXPECT_EQ(document.Text, QStringView(c.document_text).toString());
  if (c.first_text != nullptr) {
    // Ends the test before Children[0] is read from an empty list.
    ASSERT_FALSE(document.Children.empty());
    EXPECT_EQ(document.Children[0]->Text, QStringView(c.first_text).toString());
  }
}

// The text pieces of an element are joined across children, comments and instructions; a CDATA
// section adds nothing. A piece of blanks alone is dropped: in blanks_touching_text_kept, " x "
// and " y" are joined with two blanks in the middle, and the blank between the comment and c is
// lost. Unlike in attributes, ">" stays as it is, and both \r\n and a lone \r become \n.
INSTANTIATE_TEST_SUITE_P(
    Xml, XmlParseTextTest,
    ::testing::Values(TextCase{"plain", u"<a>hello</a>", u"", u"hello"},
                      TextCase{"comment_joins", u"<a>x<!-- c -->y</a>", u"", u"xy"},
                      TextCase{"pi_joins", u"<a>x<?p d?>y</a>", u"", u"xy"},
                      TextCase{"cdata_adds_nothing", u"<a>x<![CDATA[<zz>]]>y</a>", u"", u"xy"},
                      TextCase{"white_space_only_is_empty", u"<a> \n\t\r\n </a>", u"", u""},
                      TextCase{"blanks_kept_around_content", u"<a>  x y  </a>", u"", u"  x y  "},
                      TextCase{"around_child_joined", u"<a>x<b>in</b>y</a>", u"", u"xy"},
                      // Blanks between elements are no text; blanks that touch text are.
                      TextCase{"blanks_between_children_dropped", u"<a>\n <b/>\n <c/> </a>", u"", u""},
                      TextCase{"blanks_touching_text_kept", u"<a> x <b/> y<!--c--> <c/></a>", u"", u" x  y"},
                      TextCase{"references_resolved", u"<a>1 &gt; 0 &amp; &#62;&#x3C;</a>", u"", u"1 > 0 & ><"},
                      TextCase{"gt_in_text_stays", u"<a>1>0</a>", u"", u"1>0"},
                      TextCase{"line_ends_normalised", u"<a>x\r\ny\rz</a>", u"", u"x\ny\nz"},
                      TextCase{"cyrillic_and_astral", u"<a>Москва \U0001F600</a>", u"", u"Москва \U0001F600"},
                      TextCase{"zero_width_no_break_kept", u"<a>\uFEFFx<b/>\uFEFF</a>", u"", u"\uFEFFx\uFEFF"},
                      TextCase{"whole_text_without_elements", u" just text ", u" just text ", nullptr},
                      TextCase{"top_level_text_joined", u"x<a>in</a>y", u"xy", u"in"},
                      TextCase{"top_level_white_space_dropped", u"\n  <a>in</a>\n", u"", u"in"}),
    [](const auto& info) { return std::string(info.param.label); });

// When an inner element ends, text goes to its parent again: tail is added to what b had before c,
// giving intail, and y goes to a.
TEST(XmlParseTest, ChildTextStaysWithTheChild) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse(u"<a>x<b>in<c>deep</c>tail</b>y</a>"_s));
  const XmlNode* a = document.FindChild(u"a");
  ASSERT_NE(a, nullptr);
  const XmlNode* b = a->FindChild(u"b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Text, u"xy"_s);
  EXPECT_EQ(b->Text, u"intail"_s);
  EXPECT_EQ(b->FindChild(u"c")->Text, u"deep"_s);
}

// A node gets its number at its start tag, so a child comes before its parent's next sibling: the
// document is 0, a is 1, b is 2, c is 3 and d is 4.
TEST(XmlParseTest, NumbersNodesInStartTagOrderAndIndexesThem) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse(u"<a><b/></a><c><d/></c>"_s));
  ASSERT_EQ(document.Nodes.size(), 5u);
  EXPECT_EQ(document.Nodes[0], &document);
  const QStringList names = {u""_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s};
  for (size_t i = 0; i < document.Nodes.size(); ++i) {
    EXPECT_EQ(document.Nodes[i]->Id, i);
    EXPECT_EQ(document.Nodes[i]->Name, names[static_cast<qsizetype>(i)]);
    EXPECT_EQ(document.Nodes[i]->Document, &document);
  }
  // Flat neighbours in the index need not be siblings: b at 2 belongs to a, while c at 3 belongs
  // to the document.
  EXPECT_EQ(document.Nodes[2]->Parent, document.Nodes[1]);
  EXPECT_EQ(document.Nodes[3]->Parent, &document);
}

// A lookup settles on the first element of that name and doesn't go on to a later one that would
// have the attribute.
TEST(XmlParseTest, LookupsReturnTheFirstMatchAndAreCaseSensitive) {
  XmlDocument document;
  ASSERT_TRUE(
      document.Parse(u"<r><x n='1'/><X n='2'/><x n='3'/></r><r n='second'/>"
                     u"<a xmlns:p='u' p:k='1' k='2' K='3'/>"_s));
  const XmlNode* r = document.FindChild(u"r");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->FindAttribute(u"n"), nullptr);  // the second "r" is never reached
  EXPECT_EQ(r->FindChild(u"x")->FindAttribute(u"n")->Value, u"1"_s);
  EXPECT_EQ(r->FindChild(u"X")->FindAttribute(u"n")->Value, u"2"_s);
  EXPECT_EQ(r->FindChild(u"R"), nullptr);
  EXPECT_EQ(document.FindChild(u"R"), nullptr);
  const XmlNode* a = document.FindChild(u"a");
  ASSERT_NE(a, nullptr);
  // The two attributes are different names to the parser, so having both is no error; they become
  // equal only once the prefix is dropped.
  EXPECT_EQ(a->FindAttribute(u"k")->Value, u"1"_s);  // p:k comes first; both are "k"
  EXPECT_EQ(a->FindAttribute(u"K")->Value, u"3"_s);
}

TEST(XmlParseTest, SecondParseStartsTheTreeAndIndexAfresh) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse(u"<a x='1'><b/><c/></a><d/>tail"_s));
  // The document, a, b, c and d. The text "tail" belongs to the document and is there to show that
  // the next pass clears it.
  ASSERT_EQ(document.Nodes.size(), 5u);

  ASSERT_TRUE(document.Parse(u"<e><f/></e>"_s));
  EXPECT_EQ(TopShape(document), u"e{f}"_s);
  EXPECT_TRUE(document.Text.isEmpty());
  ASSERT_EQ(document.Nodes.size(), 3u);
  // Numbering starts again at 0 with the same document object, instead of going on from the five
  // nodes of the first pass.
  for (size_t i = 0; i < document.Nodes.size(); ++i) EXPECT_EQ(document.Nodes[i]->Id, i);
  // The index must point at the nodes of the new tree; an entry kept from the first pass would
  // point at a node that is gone.
  EXPECT_EQ(document.Nodes[1], document.Children[0].get());
  EXPECT_EQ(document.Nodes[2], document.Children[0]->Children[0].get());

  // An empty text is a valid pass as well: it removes the old elements and leaves the document as
  // the only entry in the index.
  ASSERT_TRUE(document.Parse(QString()));
  EXPECT_TRUE(document.Children.empty());
  EXPECT_EQ(document.Nodes.size(), 1u);

  // A much longer text than before: the reader must not hold on to the old input.
  const QString long_text = QString(100000, u' ') + u"<g k='v'/>"_s;
  ASSERT_TRUE(document.Parse(long_text));
  EXPECT_EQ(TopShape(document), u"g[k=v]"_s);
}

TEST(XmlParseTest, ReadsALargeFeedCompletely) {
  QString text = u"<list>"_s;
  constexpr int kCount = 20000;
  // One arg call fills all three places of %1, so id, title and text of an item carry the same
  // number. The line break after each item is blank text between elements and is dropped.
  for (int i = 0; i < kCount; ++i) text += u"<item id='%1' t='Город %1'>text %1</item>\n"_s.arg(i);
  text += u"</list>"_s;
  XmlDocument document;
  ASSERT_TRUE(document.Parse(text));
  const XmlNode* list = document.FindChild(u"list");
  ASSERT_NE(list, nullptr);
  // Checked before back() is used, which needs a list that is not empty.
  ASSERT_EQ(list->Children.size(), static_cast<size_t>(kCount));
  const XmlNode& last = *list->Children.back();
  // Title and text of the last item must both carry 19999; a node lost, doubled or mixed up on the
  // way would show here or in the count.
  EXPECT_EQ(last.FindAttribute(u"t")->Value, u"Город %1"_s.arg(kCount - 1));
  EXPECT_EQ(last.Text, u"text %1"_s.arg(kCount - 1));
  // The document is 0 and the list is 1, so the items run from 2 to 20001.
  EXPECT_EQ(last.Id, static_cast<uint32_t>(kCount + 1));
}

}  // namespace
}  // namespace korvalen
