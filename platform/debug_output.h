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

// Also hands every line that reaches the system's channel to `tap` (the status window's
// log keeps them); an empty tap hands them to nobody. A tap may be called from any thread.
// Returns the tap that was in place.
DebugSink SetDebugTap(DebugSink tap);

}  // namespace korvalen
