/*
 * Grows, searches and tears down the element tree. Parents own their children, while the
 * document's Nodes index holds plain pointers that nothing here removes, so whoever drops a node
 * must trim the index too. Lookups scan in insertion order.
 */
#include "xml/xml_tree.h"

#include <algorithm>

namespace korvalen {

XmlNode::~XmlNode() { DestroyContent(); }

// Each pop destroys a whole subtree through the child's destructor, so recursion goes as deep as
// the nesting.
void XmlNode::DestroyContent() {
  while (!Children.empty()) Children.pop_back();
  Attributes.clear();
}

XmlNode* XmlNode::AddChild(const QString& name) {
  auto child = std::make_unique<XmlNode>();
  child->Name = name;
  child->Parent = this;
  child->Document = Document;
  if (Document != nullptr) {
    // Taken before the push, so the Id equals the node's index; trimming Nodes by Id relies on
    // this.
    child->Id = static_cast<uint32_t>(Document->Nodes.size());
    Document->Nodes.push_back(child.get());
  }
  Children.push_back(std::move(child));
  return Children.back().get();
}

XmlAttribute* XmlNode::AddAttribute(const QString& name, const QString& value) {
  XmlAttribute& attribute = Attributes.emplace_back(XmlAttribute{name, value});
  ReplaceAll(attribute.Value, u">", u"&gt;");
  return &attribute;
}

void XmlNode::AppendText(const QChar* chars, qsizetype count) {
  if (chars == nullptr || count <= 0) return;
  // Without a NUL this yields the end of the range, and all units are appended.
  const QChar* end = std::find(chars, chars + count, QChar(u'\0'));
  Text.append(chars, end - chars);
}

XmlNode* XmlNode::FindChild(QStringView name) const {
  for (const auto& child : Children)
    if (child->Name == name) return child.get();
  return nullptr;
}

const XmlAttribute* XmlNode::FindAttribute(QStringView name) const {
  for (const auto& attribute : Attributes)
    if (attribute.Name == name) return &attribute;
  return nullptr;
}

// One pass that copies the untouched stretches, so a value full of matches stays linear.
void ReplaceAll(QString& target, QStringView search, QStringView replacement) {
  if (target.isEmpty() || search.isEmpty()) return;
  qsizetype found = target.indexOf(search);
  if (found < 0) return;
  QString result;
  result.reserve(target.size() + replacement.size() - search.size());
  qsizetype from = 0;
  while (found >= 0) {
    result.append(QStringView(target).mid(from, found - from));
    result.append(replacement);
    // Resumes after the match: in "a>b>" matches at 1 and 3 set this to 2, then 4, leaving an
    // empty tail.
    from = found + search.size();
    found = target.indexOf(search, from);
  }
  result.append(QStringView(target).mid(from));
  target = std::move(result);
}

}  // namespace korvalen
