/*
 * Diverts the debug sink into a list while the object lives, then restores the previous one.
 */
#include "debug_capture.h"

namespace korvalen::test {

DebugCapture::DebugCapture() {
  previous_ = SetDebugSink([this](const QString& text) { lines_.append(text); });
}

DebugCapture::~DebugCapture() { SetDebugSink(previous_); }

}  // namespace korvalen::test
