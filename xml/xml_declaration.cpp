#include "xml/xml_declaration.h"

namespace korvalen {
namespace {

char16_t Unit(QChar c) { return c.unicode(); }
char16_t Unit(char c) { return static_cast<unsigned char>(c); }

bool IsXmlSpace(char16_t u) { return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n'; }

// One reading for UTF-16 and UTF-8 alike: `mark` is the byte-order mark in that form.
template <typename View>
qsizetype DeclarationEnd(View text, View mark, View opening, View close) {
  qsizetype pos = text.startsWith(mark) ? mark.size() : 0;
  while (pos < text.size() && IsXmlSpace(Unit(text[pos]))) ++pos;
  // "<?xml-stylesheet" and the like are processing instructions, allowed as content.
  if (!text.sliced(pos).startsWith(opening)) return 0;
  const qsizetype after = pos + opening.size();
  if (after >= text.size() || !IsXmlSpace(Unit(text[after]))) return 0;
  const qsizetype found = text.indexOf(close, after);
  return found < 0 ? 0 : found + close.size();
}

}  // namespace

qsizetype XmlDeclarationEnd(QStringView text) { return DeclarationEnd<QStringView>(text, u"\uFEFF", u"<?xml", u"?>"); }

qsizetype XmlDeclarationEnd(QByteArrayView utf8) {
  return DeclarationEnd<QByteArrayView>(utf8, "\xEF\xBB\xBF", "<?xml", "?>");
}

}  // namespace korvalen
