#include "platform/debug_output.h"

#include <windows.h>

#include <QByteArray>
#include <utility>

#include "platform/windows/wide_text.h"

namespace korvalen {
namespace {
DebugSink& Sink() {
  static DebugSink sink;
  return sink;
}

DebugSink& Tap() {
  static DebugSink tap;
  return tap;
}

// A console program, or one started with its error output redirected, shows the lines
// there too: under a debugger-less console nobody would see the debugger channel.
void WriteToStandardError(const QString& text) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  const QByteArray bytes = text.toUtf8();
  const char* p = bytes.constData();
  DWORD left = static_cast<DWORD>(bytes.size());
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(error, p, left, &written, nullptr) || written == 0) return;
    p += written;
    left -= written;
  }
}
}  // namespace

void DebugOutput(const QString& text) {
  if (Sink()) {
    Sink()(text);
    return;
  }
  OutputDebugStringW(Wide(text).c_str());
  WriteToStandardError(text);
  if (Tap()) Tap()(text);
}

DebugSink SetDebugSink(DebugSink sink) { return std::exchange(Sink(), std::move(sink)); }

DebugSink SetDebugTap(DebugSink tap) { return std::exchange(Tap(), std::move(tap)); }

}  // namespace korvalen
