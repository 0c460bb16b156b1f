/*
 * Looks up the system's message for an error code and falls back to the bare number when there is
 * none.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace korvalen {

QString SystemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  QString text = length > 0 ? FromWide(buffer, length).trimmed() : QStringLiteral("error %1").arg(code);
  // FormatMessageW allocated the buffer, so it is released here, after the text has been copied
  // out.
  LocalFree(buffer);
  return text;
}

}  // namespace korvalen
