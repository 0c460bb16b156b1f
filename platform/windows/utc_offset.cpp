#include "platform/utc_offset.h"

#include <windows.h>

namespace korvalen {
namespace {
int64_t Ticks(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}
constexpr int64_t kTicksPerSecond = 10'000'000;  // file times count 100 ns units
}  // namespace

// The offset Windows itself applies to a file time now: the zone's bias and, when it is
// in force now, daylight saving time.
int64_t CurrentUtcOffsetSeconds() {
  FILETIME utc{};
  GetSystemTimeAsFileTime(&utc);
  FILETIME local{};
  if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
  return (Ticks(local) - Ticks(utc)) / kTicksPerSecond;
}

}  // namespace korvalen
