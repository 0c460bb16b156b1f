#include "app/acquisition_schedule.h"

namespace korvalen {

namespace {
constexpr int32_t kLongestPeriodInMin = static_cast<int32_t>(UINT32_MAX / kMillisecondsPerMinute);
constexpr uint32_t kLongestPeriodMs = 0u - kMillisecondsPerMinute;
}  // namespace

uint32_t PeriodMilliseconds(int32_t periodInMin) {
  // Wrapping the product would turn a hand-edited huge or negative period into a
  // download every few seconds.
  if (periodInMin < 0 || periodInMin > kLongestPeriodInMin) return kLongestPeriodMs;
  return static_cast<uint32_t>(periodInMin) * kMillisecondsPerMinute;
}

bool IsAcquisitionDue(uint32_t now, uint32_t lastRequestTick, int32_t periodInMin) {
  return now - lastRequestTick > PeriodMilliseconds(periodInMin);
}

uint32_t MillisecondsUntilDue(uint32_t now, uint32_t lastRequestTick, int32_t periodInMin) {
  const uint32_t elapsed = now - lastRequestTick;
  const uint32_t period = PeriodMilliseconds(periodInMin);
  return elapsed > period ? 0 : period - elapsed + 1;  // due once strictly more than the period passed
}

uint32_t PeriodStartInThePast(uint32_t now) { return now - kStartOffsetMs; }

}  // namespace korvalen
