/*
 * Sends debug text to a replaceable sink or, when none is set, to stderr and then to an optional
 * tap.
 */
#include "platform/debug_output.h"

#include <unistd.h>

#include <QByteArray>
#include <utility>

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

// write() may take only part of the bytes, so the loop carries on from where it stopped.
void WriteAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n <= 0) return;  // nowhere to report a broken stderr
    p += n;
    left -= n;
  }
}
}  // namespace

void DebugOutput(const QString& text) {
  if (Sink()) {
    Sink()(text);
    return;
  }
  WriteAll(STDERR_FILENO, text.toUtf8());
  if (Tap()) Tap()(text);
}

// Hands back the sink it replaces, so a caller can restore it later.
DebugSink SetDebugSink(DebugSink sink) { return std::exchange(Sink(), std::move(sink)); }

DebugSink SetDebugTap(DebugSink tap) { return std::exchange(Tap(), std::move(tap)); }

}  // namespace korvalen
