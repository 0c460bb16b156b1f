// Values that recur across a large feed, and documents parsed more than once: each
// attribute must still hold exactly its own value, however the pass stores them.

#include <gtest/gtest.h>

#include "qt_printers.h"
#include "tree_dump.h"
#include "xml/xml_tree.h"

using namespace Qt::StringLiterals;

namespace korvalen {
namespace {

struct ValueCase {
  const char* label;
  QString source;    // as written inside the attribute's quotes
  QString expected;  // as stored
};

// Element i carries the case's value in "v" and its own number in "n".
QString Feed(const QList<ValueCase>& cases, int elements) {
  QString text = u"<feed>"_s;
  for (int i = 0; i < elements; ++i) {
    const ValueCase& c = cases[i % cases.size()];
    text += u"<e n='%1' v='%2'/>"_s.arg(i).arg(c.source);
  }
  return text + u"</feed>"_s;
}

const QList<ValueCase> kRecurring = {
    {"date", u"2020-05-12T14:30:00+03:00"_s, u"2020-05-12T14:30:00+03:00"_s},
    {"level", u"1.5"_s, u"1.5"_s},
    {"empty", QString(), QString()},
    {"greater_than", u"a>b"_s, u"a&gt;b"_s},
    {"greater_than_reference", u"a&gt;b"_s, u"a&gt;b"_s},
    {"leading_bom", u"\uFEFF1"_s, u"\uFEFF1"_s},
    {"two_leading_boms", u"\uFEFF\uFEFF"_s, u"\uFEFF\uFEFF"_s},
    {"cyrillic", u"Почти все дома"_s, u"Почти все дома"_s},
    {"long", QString(200, u'x'), QString(200, u'x')},
    {"level_again", u"1.5"_s, u"1.5"_s},
};

TEST(XmlRepeatedValuesTest, EveryElementKeepsItsOwnValues) {
  constexpr int kElements = 3000;
  XmlDocument document;
  ASSERT_TRUE(document.Parse(Feed(kRecurring, kElements)));
  const XmlNode& feed = *document.Children.at(0);
  ASSERT_EQ(feed.Children.size(), size_t{kElements});
  for (int i = 0; i < kElements; ++i) {
    const XmlNode& e = *feed.Children[i];
    const ValueCase& c = kRecurring[i % kRecurring.size()];
    ASSERT_NE(e.FindAttribute(u"v"), nullptr) << i;
    EXPECT_EQ(e.FindAttribute(u"v")->Value, c.expected) << c.label << " at " << i;
    EXPECT_EQ(e.FindAttribute(u"n")->Value, QString::number(i));
  }
}

// Far more distinct values than any pass would keep at hand, each seen several times.
TEST(XmlRepeatedValuesTest, ManyDistinctRecurringValuesStayExact) {
  constexpr int kDistinct = 20000;
  QString text = u"<feed>"_s;
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < kDistinct; ++i) text += u"<e v='value %1'/>"_s.arg(i);
  text += u"</feed>"_s;
  XmlDocument document;
  ASSERT_TRUE(document.Parse(text));
  const XmlNode& feed = *document.Children.at(0);
  ASSERT_EQ(feed.Children.size(), size_t{3 * kDistinct});
  for (size_t k = 0; k < feed.Children.size(); ++k)
    ASSERT_EQ(feed.Children[k]->Attributes.at(0).Value, u"value %1"_s.arg(k % kDistinct)) << k;
}

// A value seen before is handed out again; changing one element's copy leaves the others.
TEST(XmlRepeatedValuesTest, ChangingOneValueLeavesItsRepeats) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse(u"<a v='1.5'/><b v='1.5'/><c v='1.5'/>"_s));
  ASSERT_EQ(document.Children.size(), 3u);
  document.Children[1]->Attributes.at(0).Value += u'!';
  EXPECT_EQ(test::TopShape(document), u"a[v=1.5],b[v=1.5!],c[v=1.5]"_s);
}

// Each pass starts afresh: nothing of the earlier text or its values shows through.
TEST(XmlRepeatedValuesTest, SecondPassOnTheSameDocumentBuildsOnlyTheNewText) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse(u"<a v='old' w='same'>text<b/></a>"_s));
  ASSERT_TRUE(document.Parse(u"<c v='new' w='same'/><d>more</d>"_s));
  EXPECT_EQ(test::TopShape(document), u"c[v=new,w=same],d"_s);
  ASSERT_EQ(document.Nodes.size(), 3u);
  EXPECT_EQ(document.Nodes[1]->Name, u"c"_s);
  EXPECT_EQ(document.Nodes[2]->Text, u"more"_s);
  EXPECT_FALSE(test::AllContent(document).contains(u"old"_s));
}

// A pass that follows another ends exactly as the same pass on a fresh document.
TEST(XmlRepeatedValuesTest, LaterPassesMatchAFreshDocument) {
  const QString broken = u"<e v='1'>"_s + QString(3000, u'x') + u"</e><f v='2'><g/></f><h v='3'"_s;
  const QString texts[] = {u"<a v='1'/>"_s, broken, u"<b/></x>"_s, u"<c w='2'>t</c>"_s, broken};
  XmlDocument reused;
  for (const QString& text : texts) {
    XmlDocument fresh;
    const bool fresh_ok = fresh.Parse(text);
    EXPECT_EQ(reused.Parse(text), fresh_ok) << text.left(20).toStdString();
    EXPECT_EQ(reused.LastResult, fresh.LastResult);
    EXPECT_EQ(test::AllContent(reused), test::AllContent(fresh));
  }
}

}  // namespace
}  // namespace korvalen
