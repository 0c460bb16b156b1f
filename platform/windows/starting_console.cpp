#include "platform/starting_console.h"

#include <windows.h>

#include <cstdio>

#include "platform/windows/wide_text.h"

namespace korvalen {
namespace {

bool Connected(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Wine leaves a GUI program attached to its parent's console (without handles to it),
// which makes the attachment refuse with ERROR_ACCESS_DENIED: the console is there all
// the same.
bool ParentConsole() { return AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED; }

}  // namespace

// A stream redirected to a file or a pipe stays where the caller sent it. The console
// gets the UTF-16 text itself, whatever its code page.
void PrintToStartingConsole(bool error, const QString& text) {
  std::FILE* stream = error ? stderr : stdout;
  if (Connected(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE)) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
    return;
  }
  if (!ParentConsole()) return;
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  const std::wstring wide = Wide(text);
  DWORD written = 0;
  WriteConsoleW(console, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
  CloseHandle(console);
}

}  // namespace korvalen
