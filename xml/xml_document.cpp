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

bool XmlDocument::Parse(QString text) {
  if (!Builder) Builder = std::make_unique<XmlTreeBuilder>();
  Reset();
  const qsizetype start = XmlDeclarationEnd(text);
  LastResult = Builder->Build(std::move(text), start, *this);
  return LastResult == 0;
}

}  // namespace korvalen
