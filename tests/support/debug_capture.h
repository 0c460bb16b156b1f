#pragma once
// Collects what the program writes to the debug channel while it is alive.

#include <QString>
#include <QStringList>

#include "platform/debug_output.h"

namespace korvalen::test {

class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // Every call to the channel, in order, exactly as written.
  const QStringList& Lines() const { return lines_; }
  // Everything joined, for searching.
  QString All() const { return lines_.join(QString()); }
  void Clear() { lines_.clear(); }

 private:
  QStringList lines_;
  DebugSink previous_;
};

}  // namespace korvalen::test
