#pragma once
// The feed is parsed as the content of a wrapper element, where an XML declaration
// is not allowed. A standard document carries one, so reading starts after it.

#include <QByteArrayView>
#include <QStringView>

namespace korvalen {

// Where the content starts: just past a leading XML declaration (which may follow
// a U+FEFF and white space), or 0 when the text has none or it is never closed.
qsizetype XmlDeclarationEnd(QStringView text);
// The same, in bytes, for UTF-8 (the mark is EF BB BF).
qsizetype XmlDeclarationEnd(QByteArrayView utf8);

}  // namespace korvalen
