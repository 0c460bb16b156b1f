#include "platform/executable_path.h"

#include <windows.h>

#include <vector>

#include "platform/windows/wide_text.h"

namespace korvalen {

// The full path of this program's file, however long: the buffer grows until the
// path fits instead of being cut at MAX_PATH.
QString ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return QString();
    if (length < buffer.size()) return FromWide(buffer.data(), length);
    if (buffer.size() >= 32768) return QString();  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace korvalen
