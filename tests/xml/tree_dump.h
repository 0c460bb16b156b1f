#pragma once
// Compact views of a parsed tree, so a test can state the whole expected shape at once.

#include <QString>
#include <QStringList>

#include "xml/xml_tree.h"

namespace korvalen::test {

// "name[attr=value,...]{children}" for each node in document order, e.g. "a[k=1]{b,c}".
inline QString Shape(const XmlNode& node) {
  QString out = node.Name;
  if (!node.Attributes.empty()) {
    QStringList attributes;
    for (const auto& a : node.Attributes) attributes << a.Name + u'=' + a.Value;
    out += u'[' + attributes.join(u',') + u']';
  }
  if (!node.Children.empty()) {
    QStringList children;
    for (const auto& c : node.Children) children << Shape(*c);
    out += u'{' + children.join(u',') + u'}';
  }
  return out;
}

// The shapes of the document's top-level elements, joined by ",".
inline QString TopShape(const XmlDocument& document) {
  QStringList children;
  for (const auto& c : document.Children) children << Shape(*c);
  return children.join(u',');
}

// Every name, text and value in the tree, for searching for what must not be there.
inline QString AllContent(const XmlDocument& document) {
  QString out;
  for (const XmlNode* node : document.Nodes) {
    out += node->Name + u'|' + node->Text + u'|';
    for (const auto& a : node->Attributes) out += a.Name + u'=' + a.Value + u'|';
  }
  return out;
}

}  // namespace korvalen::test
