#pragma once
// QString and the NUL-terminated UTF-16 strings of the Windows API.

#include <QString>
#include <string>

namespace korvalen {

inline std::wstring Wide(const QString& text) { return text.toStdWString(); }

inline QString FromWide(const wchar_t* text, qsizetype length) { return QString::fromWCharArray(text, length); }

// The system's text of an error code, without the line break it ends with.
QString SystemErrorText(unsigned long code);

}  // namespace korvalen
