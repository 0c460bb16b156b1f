#pragma once

#include <cstdint>

namespace korvalen {

// The machine's offset from UTC in force now, daylight saving included, in seconds
// (east of Greenwich positive). Follows TZ as the C library reads it.
int64_t CurrentUtcOffsetSeconds();

}  // namespace korvalen
