#include "platform/display_platform.h"

namespace korvalen {

// A Windows session always has its desktop, and Qt's windows platform needs no display
// to be named: nothing to choose, nothing to fall back from.
bool ChoosePlatformWithoutDisplay() { return false; }

DisplayFallback::DisplayFallback() { settled_ = true; }

DisplayFallback::~DisplayFallback() = default;

bool DisplayFallback::Settle() { return false; }

}  // namespace korvalen
