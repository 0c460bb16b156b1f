#include "xml/utf8_text.h"
#include "xml/xml_declaration.h"
#include "xml/xml_tree.h"
#include "xml/xml_tree_builder.h"

#include <utility>

namespace korvalen {

XmlDocument::XmlDocument() {
  Document = this;
  Nodes.push_back(this);
}

// The reader goes first: it may still point into the builder's buffer.
XmlDocument::~XmlDocument() {
  Builder.reset();
  Nodes.clear();
}

// A new pass starts from an empty tree; the index must not keep nodes that are about to die.
void XmlDocument::Reset() {
  Name.clear();
  Text.clear();
  DestroyContent();
  Nodes.assign(1, this);
  Closed = false;
  Break = {};
}

// The reader never meets UTF-16 (and its error paths for lone surrogates): a lone
// surrogate becomes U+FFFD here.
bool XmlDocument::Parse(QString text) {
  QByteArray utf8 = Utf8Text(text).Bytes();
  text = QString();
  return ParseUtf8(std::move(utf8));
}

bool XmlDocument::ParseUtf8(QByteArray utf8, const XmlElementFilter& keep, const XmlElementDone& done) {
  if (!Builder) Builder = std::make_unique<XmlTreeBuilder>();
  Reset();
  const qsizetype start = XmlDeclarationEnd(QByteArrayView(utf8));
  LastResult = Builder->Build(std::move(utf8), start, keep, done, *this);
  return LastResult == 0;
}

void XmlDocument::StopPass() {
  if (Builder) Builder->StopPass();
}

}  // namespace korvalen
