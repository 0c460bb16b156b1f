// Closed elements handed over during the pass, and let go from the tree when asked.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "qt_printers.h"
#include "tree_dump.h"
#include "xml/xml_tree.h"

using namespace Qt::StringLiterals;

namespace korvalen {
namespace {

using test::Shape;
using test::TopShape;

bool InTopLevel(const XmlNode& element) {
  return element.Parent != nullptr && element.Parent->Parent == element.Document;
}

TEST(XmlElementDoneTest, HandsOverEachClosedElementOnceInClosingOrder) {
  XmlDocument document;
  QStringList seen;
  const XmlElementDone record = [&](XmlNode& element) {
    seen << Shape(element);
    return false;
  };
  ASSERT_TRUE(document.ParseUtf8("<a><b k='1'/><c>t<d/></c></a><e/>", {}, record));
  EXPECT_EQ(seen.join(u' '), u"b[k=1] d c{d} a{b[k=1],c{d}} e"_s);
  EXPECT_EQ(TopShape(document), u"a{b[k=1],c{d}},e"_s);  // kept, as nothing was let go
}

TEST(XmlElementDoneTest, LettingGoRemovesTheElementWithAllItHolds) {
  XmlDocument document;
  QStringList seen;
  const XmlElementDone takeRegions = [&](XmlNode& element) {
    if (!InTopLevel(element) || element.Name != u"r") return false;
    seen << Shape(element);  // still whole when handed over
    return true;
  };
  ASSERT_TRUE(document.ParseUtf8("<a><r n='1'><x><y/></x></r><s/><r n='2'/></a>", {}, takeRegions));
  EXPECT_EQ(seen.join(u' '), u"r[n=1]{x{y}} r[n=2]"_s);
  EXPECT_EQ(TopShape(document), u"a{s}"_s);
  // The index holds only what stayed, numbered as it is.
  ASSERT_EQ(document.Nodes.size(), 3u);
  for (uint32_t i = 0; i < document.Nodes.size(); ++i) EXPECT_EQ(document.Nodes[i]->Id, i);
  EXPECT_EQ(document.Nodes[2], document.Children[0]->Children[0].get());
}

TEST(XmlElementDoneTest, OnlyKeptElementsAreHandedOver) {
  XmlDocument document;
  QStringList seen;
  const XmlElementFilter noB = [](const XmlNode& element) { return element.Name != u"b"; };
  const XmlElementDone record = [&](XmlNode& element) {
    seen << element.Name;
    return false;
  };
  ASSERT_TRUE(document.ParseUtf8("<a><b><c/></b><d/></a>", noB, record));
  EXPECT_EQ(seen.join(u' '), u"d a"_s);
}

// A text broken off is read a second time up to the break; what was handed over in the
// first reading is not handed over again, and what was let go stays gone.
TEST(XmlElementDoneTest, BrokenTextHandsOverEachElementOnce) {
  QByteArray text = "<a>\n";
  for (int i = 0; i < 300; ++i) text += "<r i='" + QByteArray::number(i) + "'/>\n";
  text += "<r i='cut";
  XmlDocument document;
  QStringList seen;
  const XmlElementDone takeEven = [&](XmlNode& element) {
    if (!InTopLevel(element)) return false;
    const QString i = element.FindAttribute(u"i")->Value;
    seen << i;
    return i.toInt() % 2 == 0;
  };
  ASSERT_TRUE(document.ParseUtf8(text, {}, takeEven));
  ASSERT_EQ(document.Break.Kind, XmlBreakKind::Malformed);
  QStringList expected;
  QStringList kept;
  for (int i = 0; i < 300; ++i) {
    expected << QString::number(i);
    if (i % 2 != 0) kept << u"r[i=%1]"_s.arg(i);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(TopShape(document), u"a{"_s + kept.join(u',') + u'}');
}

// A caller asked to quit ends the pass from `done`: nothing after the element handed
// over is read, a broken rest included, and the next pass reads to the end again.
TEST(XmlElementDoneTest, StopPassEndsThePassAfterTheElementHandedOver) {
  XmlDocument document;
  QStringList seen;
  const XmlElementDone stopAtTwo = [&](XmlNode& element) {
    seen << Shape(element);
    if (element.FindAttribute(u"n") != nullptr && element.FindAttribute(u"n")->Value == u"2") document.StopPass();
    return true;
  };
  ASSERT_TRUE(document.ParseUtf8("<a><r n='1'/><r n='2'/><r n='3'/></a><broken", {}, stopAtTwo));
  EXPECT_EQ(seen.join(u' '), u"r[n=1] r[n=2]"_s);
  EXPECT_EQ(document.Break.Kind, XmlBreakKind::Stopped);

  seen.clear();
  ASSERT_TRUE(document.ParseUtf8("<a><r n='3'/></a>", {}, stopAtTwo));
  EXPECT_EQ(seen.join(u' '), u"r[n=3] a"_s);
  EXPECT_EQ(document.Break.Kind, XmlBreakKind::None);
}

}  // namespace
}  // namespace korvalen
