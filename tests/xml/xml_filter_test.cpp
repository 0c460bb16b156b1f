// The trees left lean by a filter: what they keep must be exactly what the whole tree
// holds.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "qt_printers.h"
#include "tree_dump.h"
#include "xml/feed_rules.h"
#include "xml/utf8_text.h"
#include "xml/xml_tree.h"

namespace korvalen {
namespace {

// Every node with its number, parent, closing and text, the break and the result.
QString FullDump(const XmlDocument& document) {
  QStringList lines;
  // Prints both the node's own number and its position i in the index, so a numbering that drifts
  // from the index shows in the dump. A node without a parent, such as the document itself, gets
  // -1.
  for (size_t i = 0; i < document.Nodes.size(); ++i) {
    const XmlNode* node = document.Nodes[i];
    // The text goes in with the last arg call: a "%1" inside the text is then no longer taken for
    // a placeholder.
    QString line = QStringLiteral("%1:%2<%3 %4 closed=%5 text=[%6]")
                       .arg(node->Id)
                       .arg(node->Parent ? int(node->Parent->Id) : -1)
                       .arg(i)
                       .arg(test::Shape(*node))
                       .arg(node->Closed)
                       .arg(node->Text);
    lines << line;
  }
  lines << QStringLiteral("result=%1 break=%2 line=%3 message=%4")
               .arg(document.LastResult)
               .arg(int(document.Break.Kind))
               .arg(document.Break.Line)
               .arg(document.Break.Message);
  return lines.join(u'\n');
}

// Builds one self-closing element with the given number of distinct attributes: Crowded(2) gives
// <e a0="0" a1="1"/>. One arg call fills both places of %1.
QString Crowded(int attributes) {
  QString out = QStringLiteral("<e");
  for (int i = 0; i < attributes; ++i) out += QStringLiteral(" a%1=\"%1\"").arg(i);
  return out + QStringLiteral("/>");
}

// A file that can't be opened gives an empty string, not a failure here. XmlRegionsOnly then stops
// at its check for one top-level element.
QString SampleFeed() {
  QFile file(QStringLiteral(KORVALEN_XML_TEST_DATA "/isolation_feed.xml"));
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// RegionText(3) gives a self-closing index element whose id and level are 3 and whose title is r3.
// With inner text, the same head is opened and closed around it, and the inner text goes in as it
// stands, so it may be broken XML on purpose.
QString RegionText(int id, const QString& inside = {}) {
  const QString head = QStringLiteral("<index region-id=\"%1\" region-title=\"r%1\" level=\"%1\"").arg(id);
  return inside.isEmpty() ? head + QStringLiteral("/>") : head + u'>' + inside + QStringLiteral("</index>");
}

// Puts loose text, x1 for id 1, between two child elements, so that a kept region is also compared
// for text below its first level.
QString History(int id) {
  return QStringLiteral("<hourly-history><hourly date=\"d%1\" level=\"1\"/>x%1<other/></hourly-history>").arg(id);
}

// The shape of every region with this id in the whole tree, in feed order.
QStringList WholeRegions(const XmlDocument& document, const QList<int32_t>& ids) {
  QStringList out;
  // Without isolation info the list is empty, the same as when no region matches. The caller
  // therefore compares the presence of the info separately.
  const XmlNode* info = GetIsolationInfo(document);
  if (info == nullptr) return out;
  for (const auto& child : info->Children) {
    // The id is looked at only after ReadRegion has succeeded. The order of the result comes from
    // the feed and not from ids, and the closed mark keeps a region that was cut off from
    // equalling a complete one.
    Region region;
    if (ReadRegion(*child, region) && ids.contains(region.Id))
      out << test::Shape(*child) + u'|' + child->Text +
                 (child->Closed ? QStringLiteral("|closed") : QStringLiteral("|open"));
  }
  return out;
}

// Each node's number must be its position in Nodes, without gaps for elements that were left out.
// A failed ASSERT returns only from this helper, and the calling test goes on.
void ExpectIndexed(const XmlDocument& document) {
  for (size_t i = 0; i < document.Nodes.size(); ++i) {
    ASSERT_EQ(document.Nodes[i]->Id, i);
    ASSERT_EQ(document.Nodes[i]->Document, &document);
  }
}

// One feed text with the ids to keep. The friend PrintTo lets GoogleTest show the case name
// instead of the whole feed when a case fails.
struct FilterCase {
  const char* Name;
  QString Text;
  QList<int32_t> Cities;
  friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.Name; }
};

class XmlConfiguredRegions : public ::testing::TestWithParam<FilterCase> {};

// The regions kept are those of the whole tree, node for node, and nothing else is.
TEST_P(XmlConfiguredRegions, KeepsExactlyTheConfiguredRegionsWhole) {
  const FilterCase& c = GetParam();
  XmlDocument whole;
  whole.Parse(c.Text);
  XmlDocument lean;
  // The temporary Utf8Text lives until the end of this statement, so its bytes stay valid for the
  // whole pass.
  lean.ParseUtf8(Utf8Text(c.Text).Bytes(), ConfiguredRegions(c.Cities));
  // The result and the break must agree even when the broken spot lies in a region that is left
  // out: a filter may drop nodes, but not errors or the count of lines.
  EXPECT_EQ(lean.LastResult, whole.LastResult);
  EXPECT_EQ(int(lean.Break.Kind), int(whole.Break.Kind));
  EXPECT_EQ(lean.Break.Line, whole.Break.Line);
  EXPECT_EQ(lean.Break.Message, whole.Break.Message);
  EXPECT_EQ(GetIsolationInfo(lean) != nullptr, GetIsolationInfo(whole) != nullptr);
  EXPECT_EQ(WholeRegions(lean, c.Cities), WholeRegions(whole, c.Cities));
  // A hard stop, because the lines below look at the first top-level element only. A second one in
  // the lean tree would go unchecked.
  ASSERT_LE(lean.Children.size(), 1u);
  if (!lean.Children.empty()) {
    EXPECT_EQ(lean.Children[0]->Name, whole.Children[0]->Name);
    // The reverse of the comparison above: that one finds regions that are missing or changed,
    // this one finds children that should not be there. With no ids configured, any child at all
    // fails.
    for (const auto& child : lean.Children[0]->Children) {
      Region region;
      EXPECT_TRUE(ReadRegion(*child, region) && c.Cities.contains(region.Id)) << test::Shape(*child).toStdString();
    }
  }
  ExpectIndexed(lean);
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores. In "histories" the ids 2 and 3 keep one region with a history and one without,
// between two that are dropped. The two "cut" cases share one text, whose mismatched </index>
// stands on its fourth line, and differ only in whether region 2 is kept. "second_isolation_info"
// asks for both regions although the lean tree may hold just one top-level element.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlConfiguredRegions,
    ::testing::Values(FilterCase{"sample_some", SampleFeed(), {213, 2, 42}},
                      FilterCase{"sample_none", SampleFeed(), {}}, FilterCase{"sample_absent_id", SampleFeed(), {7}},
                      FilterCase{"histories",
                                 "<isolation-info>" + RegionText(1, History(1)) + RegionText(2, History(2)) +
                                     RegionText(3) + RegionText(4, History(4)) + "</isolation-info>",
                                 {2, 3}},
                      FilterCase{"first_and_last",
                                 "<isolation-info>" + RegionText(1, History(1)) + RegionText(2, History(2)) +
                                     RegionText(3, History(3)) + "</isolation-info>",
                                 {1, 3}},
                      FilterCase{"first_element_other",
                                 "<other>" + RegionText(1, History(1)) + "</other><isolation-info>" + RegionText(1) +
                                     "</isolation-info>",
                                 {1}},
                      FilterCase{"second_isolation_info",
                                 "<isolation-info>" + RegionText(1) + "</isolation-info><isolation-info>" +
                                     RegionText(2) + "</isolation-info>",
                                 {1, 2}},
                      FilterCase{"cut_in_a_left_out_region",
                                 "<isolation-info>\n" + RegionText(1, History(1)) + "\n" + RegionText(2, "<a>\n<b>"),
                                 {1}},
                      FilterCase{"cut_in_a_kept_region",
                                 "<isolation-info>\n" + RegionText(1, History(1)) + "\n" + RegionText(2, "<a>\n<b>"),
                                 {1, 2}},
                      FilterCase{"broken_after_regions",
                                 "<isolation-info>\n" + RegionText(1, History(1)) + "\n" + RegionText(2, History(2)) +
                                     "\n</wrong>\n",
                                 {2}},
                      FilterCase{"crowded_in_a_left_out_region",
                                 "<isolation-info>\n" + RegionText(1, History(1)) + "\n" + RegionText(2, Crowded(70)) +
                                     "\n" + RegionText(3) + "</isolation-info>",
                                 {1, 3}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(XmlRegionsOnly, KeepsTheRegionsWithoutTheirHistories) {
  const QString text = SampleFeed();
  XmlDocument whole;
  ASSERT_TRUE(whole.Parse(text));
  XmlDocument lean;
  ASSERT_TRUE(lean.ParseUtf8(Utf8Text(text).Bytes(), RegionsOnly()));
  ASSERT_EQ(lean.Children.size(), 1u);
  const XmlNode& info = *lean.Children[0];
  const XmlNode& wholeInfo = *whole.Children[0];
  // Equal counts let the loop pair the regions by position, and keep the index into wholeInfo
  // within range.
  ASSERT_EQ(info.Children.size(), wholeInfo.Children.size());
  for (size_t i = 0; i < info.Children.size(); ++i) {
    const XmlNode& child = *info.Children[i];
    EXPECT_TRUE(child.Children.empty());
    QString attributes, wholeAttributes;
    // Joining name and value in order makes one comparison cover a missing, changed or reordered
    // attribute.
    for (const auto& a : child.Attributes) attributes += a.Name + u'=' + a.Value + u';';
    for (const auto& a : wholeInfo.Children[i]->Attributes) wholeAttributes += a.Name + u'=' + a.Value + u';';
    EXPECT_EQ(child.Name, wholeInfo.Children[i]->Name);
    EXPECT_EQ(attributes, wholeAttributes);
  }
  EXPECT_FALSE(wholeInfo.Children[0]->Children.empty());  // there was something to leave out
  ExpectIndexed(lean);
}

// A document parsed lean and then whole again keeps nothing of the first pass.
TEST(XmlConfiguredRegionsReuse, ASecondPassWithoutFilterReadsEverything) {
  const QString text = SampleFeed();
  XmlDocument document;
  const QList<int32_t> cities{2};
  // The first pass keeps region 2 at most, so anything the second pass fails to reset, such as the
  // filter, the numbering or old nodes, shows up in the full dump.
  document.ParseUtf8(Utf8Text(text).Bytes(), ConfiguredRegions(cities));
  document.ParseUtf8(Utf8Text(text).Bytes());
  XmlDocument whole;
  whole.Parse(text);
  EXPECT_EQ(FullDump(document), FullDump(whole));
}

}  // namespace
}  // namespace korvalen
