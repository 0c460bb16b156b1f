#pragma once
// The debug channel: one formatted line at a time, nothing added or removed.
// On this platform the lines go to stderr as UTF-8, unbuffered.

#include <QString>
#include <functional>

namespace korvalen {

void DebugOutput(const QString& text);

// Where the lines go instead of stderr; an empty sink restores stderr.
// Returns the sink that was in place. Used by tests to read the channel.
using DebugSink = std::function<void(const QString&)>;
DebugSink SetDebugSink(DebugSink sink);

}  // namespace korvalen
