/*
 * Gives the local zone's current offset from UTC in seconds, summer time included.
 */
#include "platform/utc_offset.h"

#include <ctime>

namespace korvalen {

int64_t CurrentUtcOffsetSeconds() {
  // localtime_r need not read the zone settings itself.
  tzset();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace korvalen
