#pragma once
// When the next acquisition is due, on the 32-bit millisecond tick counter.

#include <cstdint>

namespace korvalen {

inline constexpr uint32_t kMillisecondsPerMinute = 60'000;
// Start, window creation and confirmed settings put the period's start this far back,
// so that any period below two hours downloads at the next tick.
inline constexpr uint32_t kStartOffsetMs = 7'200'000;

// The period in milliseconds. A period the counter cannot measure (negative, or longer
// than 71 582 minutes) is the longest it can: 2^32 - 60 000 ms, about 49.7 days.
uint32_t PeriodMilliseconds(int32_t periodInMin);

// Due when strictly more than the period has passed since `lastRequestTick`,
// the difference taken modulo 2^32 so that the counter's wrap does not matter.
bool IsAcquisitionDue(uint32_t now, uint32_t lastRequestTick, int32_t periodInMin);

// How long until the acquisition is due (0 when it is due now): the tick on which it
// runs comes at most a second later.
uint32_t MillisecondsUntilDue(uint32_t now, uint32_t lastRequestTick, int32_t periodInMin);

// The start value of a period that should be due at once: `now` two hours back.
uint32_t PeriodStartInThePast(uint32_t now);

}  // namespace korvalen
