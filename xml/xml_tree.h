#pragma once
// A small element tree built from a feed text in one pass of a pull parser.
// It keeps elements, their attributes and their character data; no comments,
// processing instructions, CDATA, white-space-only text, namespaces or prefixes.

#include <QString>
#include <QStringView>
#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvalen {

class XmlDocument;
class XmlTreeBuilder;

struct XmlAttribute {
  QString Name;   // local name
  QString Value;  // resolved value, every ">" written as "&gt;"
};

class XmlNode {
 public:
  XmlNode() = default;
  virtual ~XmlNode();
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  QString Name;                          // local name; empty for the document
  QString Text;                          // character data directly inside, joined in document order
  XmlNode* Parent = nullptr;             // not owning; null for the document
  XmlDocument* Document = nullptr;       // not owning
  uint32_t Id = 0;                       // position in Document->Nodes
  std::vector<XmlAttribute> Attributes;  // held in place: a feed has millions of them
  std::vector<std::unique_ptr<XmlNode>> Children;
  bool Closed = false;  // its end tag (or self-closing tag) was read

  // Appends a new child element, numbered next in the document. Never null.
  XmlNode* AddChild(const QString& name);
  // Appends an attribute; ">" in the value becomes "&gt;". The pointer is good until
  // the next attribute is added to this node.
  XmlAttribute* AddAttribute(const QString& name, const QString& value);
  // Appends at most `count` units of character data, stopping early at a NUL.
  void AppendText(const QChar* chars, qsizetype count);

  // First entry with exactly this name (case-sensitive), or null.
  XmlNode* FindChild(QStringView name) const;
  const XmlAttribute* FindAttribute(QStringView name) const;

 protected:
  void DestroyContent();  // children (last first), then attributes
};

// Why a pass stopped before the end of the text. The tree then holds what was read
// before the break; elements still open there are not Closed.
enum class XmlBreakKind {
  None,               // the text was read to its end
  Malformed,          // not well-formed, or cut off
  Stopped,            // the caller asked for the end of the pass (StopPass)
  TooManyAttributes,  // an element with more attributes than a feed ever carries
};

struct XmlBreak {
  XmlBreakKind Kind = XmlBreakKind::None;
  int32_t Line = 0;  // line of the text where reading stopped, from 1
  QString Message;   // the parser's own words, for Malformed
};

// Decides, once an element and its attributes are read, whether the element and all
// that it holds stay in the tree. The parser still reads what is left out, so the
// pass ends, breaks and fails exactly as without it.
using XmlElementFilter = std::function<bool(const XmlNode& element)>;

// Called as each element of the tree is closed, whole, with all it holds. True lets the
// element go from the tree at once: a caller that uses each part as it is completed
// then never holds the whole document. Each element is handed over once per pass, even
// when a broken text is read a second time.
using XmlElementDone = std::function<bool(XmlNode& element)>;

// No real feed element has more than a handful of attributes; the parser checks them
// for duplicates pairwise, so an element with very many would hold the program.
inline constexpr int kMaxAttributesPerElement = 64;

class XmlDocument : public XmlNode {
 public:
  XmlDocument();
  ~XmlDocument() override;

  // One parse pass over `text`, read as the content of a wrapper element whose
  // place the document takes. True exactly when LastResult is 0.
  bool Parse(QString text);
  // The same pass over `utf8`, which must be valid UTF-8 (see Utf8Text), read in place
  // of a conversion. With `keep`, the elements it turns down are left out of the tree;
  // with `done`, closed elements are handed to it and let go when it says so.
  bool ParseUtf8(QByteArray utf8, const XmlElementFilter& keep = {}, const XmlElementDone& done = {});
  // From `done`: ends the pass under way after the element handed over, with Break
  // Stopped, so that a caller asked to quit does not read the rest of a long text.
  void StopPass();
  // Back to the empty document: no name, text, attributes or children; Nodes holds only itself.
  void Reset();

  std::unique_ptr<XmlTreeBuilder> Builder;  // created by the first Parse
  int32_t LastResult = 0;                   // 0 success, 1 mismatch or node after the wrapper, else the parser's code
  std::vector<XmlNode*> Nodes;              // every node, the document first; entry i has Id i; not owning
  XmlBreak Break;                           // set by Parse
};

// Replaces every occurrence of `search` in `target`; inserted text is not searched again.
void ReplaceAll(QString& target, QStringView search, QStringView replacement);

}  // namespace korvalen
