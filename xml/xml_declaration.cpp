#include "xml/xml_declaration.h"

namespace korvalen {
namespace {
bool IsXmlSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
}  // namespace

qsizetype XmlDeclarationEnd(QStringView text) {
  qsizetype pos = 0;
  if (pos < text.size() && text[pos] == QChar(0xFEFF)) ++pos;
  while (pos < text.size() && IsXmlSpace(text[pos])) ++pos;
  const QStringView opening = u"<?xml";
  // "<?xml-stylesheet" and the like are processing instructions, allowed as content.
  if (!text.mid(pos).startsWith(opening)) return 0;
  const qsizetype after = pos + opening.size();
  if (after >= text.size() || !IsXmlSpace(text[after])) return 0;
  const qsizetype close = text.indexOf(u"?>", after);
  return close < 0 ? 0 : close + 2;
}

}  // namespace korvalen
