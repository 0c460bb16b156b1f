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

namespace korvalen {
namespace {
bool IsXmlSpaceByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

qsizetype XmlDeclarationEnd(QByteArrayView utf8) {
  qsizetype pos = 0;
  if (utf8.startsWith("\xEF\xBB\xBF")) pos = 3;
  while (pos < utf8.size() && IsXmlSpaceByte(utf8[pos])) ++pos;
  const QByteArrayView opening = "<?xml";
  if (!utf8.sliced(pos).startsWith(opening)) return 0;
  const qsizetype after = pos + opening.size();
  if (after >= utf8.size() || !IsXmlSpaceByte(utf8[after])) return 0;
  const qsizetype close = utf8.indexOf("?>", after);
  return close < 0 ? 0 : close + 2;
}

}  // namespace korvalen
