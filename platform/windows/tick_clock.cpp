#include "platform/tick_clock.h"

#include <windows.h>

namespace korvalen {

// The 32-bit millisecond count since the system started: it wraps after 49.7 days,
// and every difference of two readings is taken modulo 2^32.
uint32_t SystemTickClock::Now() const { return GetTickCount(); }

}  // namespace korvalen
