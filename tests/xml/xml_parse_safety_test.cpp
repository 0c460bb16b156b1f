// What the pass does with declarations, document types, entities and broken input.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "qt_printers.h"
#include "tree_dump.h"
#include "xml/xml_declaration.h"
#include "xml/xml_tree.h"

using namespace Qt::StringLiterals;

namespace korvalen {
namespace {

using test::AllContent;
using test::TopShape;

// An empty shape means that no element reached the tree.
struct DeclarationCase {
  const char* label;
  const char16_t* input;
  const char16_t* shape;
};

void PrintTo(const DeclarationCase& c, std::ostream* os) { *os << c.label; }

class XmlDeclarationTest : public ::testing::TestWithParam<DeclarationCase> {};

TEST_P(XmlDeclarationTest, XmlDeclarationIsReadPastDocumentTypeStopsReading) {
  XmlDocument document;
  // Parse returns true and LastResult stays 0 even where reading stops at a document type or an
  // unknown entity, so only the shape tells the cases apart.
  EXPECT_TRUE(document.Parse(QStringView(GetParam().input).toString()));
  EXPECT_EQ(document.LastResult, 0);
  EXPECT_EQ(TopShape(document), QStringView(GetParam().shape).toString());
}

// The input is already decoded text, so an encoding named in the declaration changes nothing. A
// byte order mark and blanks may stand before the declaration. A second declaration, an unclosed
// one or a document type leaves the tree without elements.
INSTANTIATE_TEST_SUITE_P(
    Xml, XmlDeclarationTest,
    ::testing::Values(
        DeclarationCase{"declaration", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a k='1'/><b/>", u"a[k=1],b"},
        DeclarationCase{"declaration_after_bom", u"\uFEFF<?xml version='1.0'?><a/>", u"a"},
        DeclarationCase{"declaration_after_bom_and_blanks",
                        u"\uFEFF \r\n\t<?xml version='1.0' standalone='yes'?>\r\n<a/>", u"a"},
        DeclarationCase{"declared_encoding_is_moot", u"<?xml version='1.0' encoding='windows-1251'?><a>Тула</a>", u"a"},
        DeclarationCase{"stylesheet_pi_is_content", u"<?xml-stylesheet href='s.xsl'?><a/>", u"a"},
        DeclarationCase{"bom_alone", u"\uFEFF<a/>", u"a"},
        DeclarationCase{"unclosed_declaration", u"<?xml version='1.0' <a/>", u""},
        DeclarationCase{"second_declaration", u"<?xml version='1.0'?><?xml version='1.0'?><a/>", u""},
        DeclarationCase{"doctype", u"<!DOCTYPE a><a/>", u""},
        DeclarationCase{"doctype_after_declaration", u"<?xml version='1.0'?>\n<!DOCTYPE a><a/>", u""},
        DeclarationCase{"doctype_with_internal_entity", u"<!DOCTYPE a [<!ENTITY e 'boom'>]><a>&e;</a>", u""},
        DeclarationCase{"undefined_entity", u"<a>&e;</a>", u""}),
    [](const auto& info) { return std::string(info.param.label); });

// The declaration alone is 21 characters long, and a byte order mark and a blank before it make
// the end 23. Zero means there is nothing to skip: no declaration at the start, one that is not
// closed, or a longer name such as xmlx.
TEST(XmlDeclarationEndTest, PointsJustPastTheDeclaration) {
  EXPECT_EQ(XmlDeclarationEnd(u"<?xml version='1.0'?><a/>"), 21);
  EXPECT_EQ(XmlDeclarationEnd(u"\uFEFF <?xml version='1.0'?>"), 23);
  EXPECT_EQ(XmlDeclarationEnd(u"<a/><?xml version='1.0'?>"), 0);
  EXPECT_EQ(XmlDeclarationEnd(u"x<?xml version='1.0'?>"), 0);
  EXPECT_EQ(XmlDeclarationEnd(u"<?xml"), 0);
  EXPECT_EQ(XmlDeclarationEnd(u"<?xmlx?>"), 0);
  EXPECT_EQ(XmlDeclarationEnd(u"\uFEFF"), 0);
  EXPECT_EQ(XmlDeclarationEnd(u""), 0);
}

// XmlDeclarationEnd gives 0 for a byte order mark with no declaration behind it, so the mark is
// not skipped and ends up in the document's own text.
TEST(XmlParseSafetyTest, LeadingBomWithoutDeclarationIsCharacterData) {
  XmlDocument document;
  ASSERT_TRUE(document.Parse(u"\uFEFF<a>x</a>"_s));
  EXPECT_EQ(document.Text, u"\uFEFF"_s);
  EXPECT_EQ(TopShape(document), u"a"_s);
}

// No external file is ever read: neither a DTD nor an entity that names one.
TEST(XmlParseSafetyTest, ExternalEntitiesAndDtdsAreNeverLoaded) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString secret = dir.filePath(u"secret.txt"_s);
  const QString dtd = dir.filePath(u"evil.dtd"_s);
  {
    // Both files are closed at the end of this inner block, so their contents are written out
    // before the first parse. Without real files to read, the checks for the markers would prove
    // nothing.
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SECRET-MARKER");
    QFile evil(dtd);
    ASSERT_TRUE(evil.open(QIODevice::WriteOnly));
    evil.write("<!ENTITY leak 'DTD-MARKER'>");
  }
  const QString url = u"file://"_s + secret;
  // The entity is used in text and in an attribute, the DTD is named from outside, and in the last
  // input the document type comes only after the element that uses the entity.
  const QString inputs[] = {
      u"<!DOCTYPE a [<!ENTITY e SYSTEM '%1'>]><a>&e;</a>"_s.arg(url),
      u"<?xml version='1.0'?><!DOCTYPE a [<!ENTITY e SYSTEM '%1'>]><a v='&e;'>&e;</a>"_s.arg(url),
      u"<!DOCTYPE a SYSTEM 'file://%1'><a>&leak;</a>"_s.arg(dtd),
      u"<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a>x</a>"_s,
      u"<a>&e;</a><!DOCTYPE a [<!ENTITY e SYSTEM '%1'>]>"_s.arg(url),
  };
  for (const QString& input : inputs) {
    XmlDocument document;
    EXPECT_TRUE(document.Parse(input)) << input.toStdString();
    const QString content = AllContent(document);
    // MARKER is the common end of both planted strings, so one check covers the entity file and
    // the DTD. The check for root: does the same for the system's password file.
    EXPECT_FALSE(content.contains(u"MARKER"_s)) << input.toStdString();
    EXPECT_FALSE(content.contains(u"root:"_s)) << input.toStdString();
    // Stronger than the two checks above: the element that refers to the entity is not in the tree
    // at all.
    EXPECT_TRUE(document.Children.empty()) << input.toStdString();
  }
}

TEST(XmlParseSafetyTest, NestedEntityExpansionIsRefused) {
  QString laughs = u"<!DOCTYPE l [<!ENTITY l0 'lol'>"_s;
  // Each level names the one below ten times, so l9 would stand for a thousand million copies of
  // lol, about three thousand million characters.
  for (int i = 1; i < 10; ++i)
    laughs += u"<!ENTITY l%1 '&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;'>"_s.arg(i).arg(i - 1);
  laughs += u"]><l>&l9;</l>"_s;
  XmlDocument document;
  EXPECT_TRUE(document.Parse(laughs));
  EXPECT_TRUE(document.Children.empty());
  EXPECT_FALSE(AllContent(document).contains(u"lol"_s));
}

// The reader hands nodes over in chunks, so the break lies well after what is checked.
TEST(XmlParseSafetyTest, BrokenOffTextKeepsWhatWasRead) {
  const QString padding(3000, u'p');
  // Six kinds of break: a tag and an attribute value cut off by the end, a wrong end tag, an
  // unknown entity, a repeated attribute and a forbidden control character.
  const QString breaks[] = {u"<c"_s,           u"<c k='"_s, u"</x>"_s, u"<c>&undefined;</c>"_s, u"<c a='1' a='2'/>"_s,
                            u"<c>\u0001</c>"_s};
  for (const QString& tail : breaks) {
    XmlDocument document;
    EXPECT_TRUE(document.Parse(u"<a k='1'><b>in</b>"_s + padding + tail));
    EXPECT_EQ(document.LastResult, 0);
    ASSERT_FALSE(document.Children.empty()) << tail.toStdString();
    const XmlNode& a = *document.Children[0];
    EXPECT_EQ(a.Name, u"a"_s);
    EXPECT_EQ(a.FindAttribute(u"k")->Value, u"1"_s);
    ASSERT_NE(a.FindChild(u"b"), nullptr);
    EXPECT_EQ(a.FindChild(u"b")->Text, u"in"_s);
    // In some of the tails the start tag of c is well formed, but the break follows so closely
    // that c must not show up either.
    EXPECT_EQ(a.FindChild(u"c"), nullptr) << tail.toStdString();
  }
}

// libxml2 refuses a mismatched end tag itself, before it is handed over: the pass ends
// as any other parser stop, with the nodes read before it.
TEST(XmlParseSafetyTest, MismatchedEndTagStopsTheTreeThere) {
  XmlDocument document;
  // The long run of blanks puts distance between b and the wrong end tag, so b is already in the
  // tree when the break is met. The c behind it must not be.
  EXPECT_TRUE(document.Parse(u"<a><b/>"_s + QString(3000, u' ') + u"</x><c/></a>"_s));
  EXPECT_EQ(TopShape(document), u"a{b}"_s);
}

// A text may have several top-level elements because it is read inside a wrapping root. A </root>
// in the text closes that wrapper, and b behind it is never reached.
TEST(XmlParseSafetyTest, EndOfTheWrapperInsideTheTextEndsReading) {
  XmlDocument document;
  EXPECT_TRUE(document.Parse(u"<a/>"_s + QString(3000, u' ') + u"</root><b/>"_s));
  EXPECT_EQ(TopShape(document), u"a"_s);
}

TEST(XmlParseSafetyTest, DeepNestingIsRefusedWithoutCrashing) {
  constexpr int kDepth = 100000;
  QString text;
  for (int i = 0; i < kDepth; ++i) text += u"<d>"_s;
  XmlDocument document;
  EXPECT_TRUE(document.Parse(text));
  // Reading every tag would give one node more than kDepth, counting the document, so a smaller
  // number shows that the pass gave up on the way.
  EXPECT_LT(document.Nodes.size(), static_cast<size_t>(kDepth));
}

// A low surrogate with no high one before it and a high one followed by z each turn into U+FFFD.
// Reading goes on after them, as b shows.
TEST(XmlParseSafetyTest, LoneSurrogateBecomesReplacementCharacter) {
  QString text = u"<a v='x"_s + QChar(0xDC00) + u"'>y"_s + QChar(0xD800) + u"z</a><b/>"_s;
  XmlDocument document;
  ASSERT_TRUE(document.Parse(text));
  EXPECT_EQ(TopShape(document), u"a[v=x\uFFFD],b"_s);
  EXPECT_EQ(document.Children[0]->Text, u"y\uFFFDz"_s);
}

// The stop at the document type must not stick to the document: the next pass starts fresh.
TEST(XmlParseSafetyTest, ReparseAfterBrokenInputWorks) {
  XmlDocument document;
  EXPECT_TRUE(document.Parse(u"<!DOCTYPE a><a/>"_s));
  ASSERT_TRUE(document.Parse(u"<b k='2'/>"_s));
  EXPECT_EQ(TopShape(document), u"b[k=2]"_s);
}

// Redirects the process's stderr into a file until Restore.
class StderrToFile {
 public:
  explicit StderrToFile(const QString& path) : path_(path) {
    // Flushed before the switch, so that earlier output still goes to the old stderr and isn't
    // counted as captured.
    std::fflush(stderr);
    QFile file(path_);
    // On failure saved_ stays -1 and stderr is left untouched, so Restore has nothing to put back.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    // Keeps a second descriptor for the old stderr, as dup2 closes the one it replaces. The file
    // stays open through STDERR_FILENO after the QFile is gone.
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
  }
  // Puts stderr back when a test leaves early. After an explicit Restore this only reads the file
  // once more.
  ~StderrToFile() { Restore(); }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

  // Puts stderr back and returns what was written to it meanwhile.
  QByteArray Restore() {
    if (saved_ >= 0) {
      // Flushed while stderr still points at the file; otherwise buffered output would go to the
      // old stderr and be missed.
      std::fflush(stderr);
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      // Marks the redirection as undone, so that a second call doesn't use the closed descriptor.
      saved_ = -1;
    }
    QFile file(path_);
    // A file that can't be read gives a text that is not empty, so a test that expects silence
    // fails instead of passing by mistake.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not captured>");
  }

 private:
  QString path_;
  int saved_ = -1;
};

TEST(XmlParseSafetyTest, NothingIsPrintedForBrokenInput) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString inputs[] = {
      u"<a"_s,
      u"<a></b>"_s,
      u"&nope;"_s,
      u"<a x='1' x='2'/>"_s,
      u"<a>\u0001</a>"_s,
      u"<!DOCTYPE a SYSTEM 'http://127.0.0.1:9/x.dtd'><a/>"_s,
      u"<q:a xmlns:q=''/>"_s,
      u"<u:a u:b='1'/>"_s,
      u"<a/></root><!--x-->"_s,
      u"<?xml version='1.0'?><?xml?>"_s,
      u"<a>"_s + QChar(0xD800) + u"</a>"_s,
      QString(300, u'<'),
  };
  // Created after dir and therefore destroyed before it: stderr is back in place by the time the
  // directory is removed.
  StderrToFile capture(dir.filePath(u"stderr.txt"_s));
  for (const QString& input : inputs) {
    XmlDocument document;
    // The result doesn't matter here, only that no message reaches stderr.
    document.Parse(input);
  }
  EXPECT_EQ(capture.Restore(), QByteArray());
}

}  // namespace
}  // namespace korvalen
