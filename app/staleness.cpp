#include "app/staleness.h"

#include <algorithm>

#include "app/acquisition_schedule.h"

namespace korvalen {

namespace {

// A period of 0 downloads every second; a success is still not expected more often
// than once a minute, or a slow download alone would look stale.
constexpr int64_t kShortestCheckedPeriodMs = 60'000;
// A wall-clock time further ahead than this was written before the clock stepped back:
// it says nothing about how fresh anything is.
constexpr int64_t kFutureSlackMs = 5 * 60'000;

}  // namespace

StatusNow StatusNowFor(const StatusRecord& record, const QDateTime& wall, const BootTime& boot) {
  return StatusNow{wall, boot.SinceBootMs, !boot.BootId.isEmpty() && boot.BootId == record.BootId};
}

int64_t AllowedAgeMs(int32_t periodInMin) {
  return 2 * std::max<int64_t>(PeriodMilliseconds(periodInMin), kShortestCheckedPeriodMs);
}

std::optional<int64_t> AgeMs(const QDateTime& wall, int64_t bootMs, const StatusNow& now) {
  if (now.SameBoot && bootMs >= 0) return now.BootMs - bootMs;
  if (!wall.isValid()) return std::nullopt;
  const int64_t age = wall.msecsTo(now.Wall);
  if (age < -kFutureSlackMs) return std::nullopt;
  return std::max<int64_t>(age, 0);
}

std::optional<int64_t> Younger(std::optional<int64_t> a, std::optional<int64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

bool IsStale(std::optional<int64_t> age, int64_t allowedMs) { return !age || *age > allowedMs; }

bool IsCityStale(const StatusRecord& record, const CityPublication& city, const StatusNow& now) {
  const std::optional<int64_t> onFor = AgeMs(record.ActiveSince, record.ActiveSinceBootMs, now);
  return IsStale(Younger(AgeMs(city.Published, city.PublishedBootMs, now), onFor), AllowedAgeMs(record.PeriodInMin));
}

QList<CityPublication> StaleCities(const StatusRecord& record, const StatusNow& now) {
  QList<CityPublication> stale;
  for (const CityPublication& city : record.Cities) {
    if (IsCityStale(record, city, now)) stale.append(city);
  }
  return stale;
}

}  // namespace korvalen
