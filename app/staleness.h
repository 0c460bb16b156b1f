#pragma once
// When data on air counts as stale: one rule for `korvalen --status`, the status window
// and the tray's alert. A configured city is stale once its file has not been published
// for two periods while acquisition is on; the count starts anew when acquisition is
// switched on. Ages are taken on the boot clock when the record is of the running boot,
// since the wall clock may have stepped.

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "app/status_record.h"
#include "platform/boot_clock.h"

namespace korvalen {

// Now on both clocks; the boot clock counts only for a record of this same boot.
struct StatusNow {
  QDateTime Wall;
  int64_t BootMs = 0;
  bool SameBoot = false;
};

StatusNow StatusNowFor(const StatusRecord& record, const QDateTime& wall, const BootTime& boot);

// Two periods, a period counting as at least one minute: a slow download alone must not
// look stale.
int64_t AllowedAgeMs(int32_t periodInMin);

// How long ago a moment recorded on both clocks was; nullopt when never, or when only a
// wall-clock time well in the future is known.
std::optional<int64_t> AgeMs(const QDateTime& wall, int64_t bootMs, const StatusNow& now);

// The younger of two ages, either of which may be unknown.
std::optional<int64_t> Younger(std::optional<int64_t> a, std::optional<int64_t> b);

bool IsStale(std::optional<int64_t> age, int64_t allowedMs);

// Whether this configured city's data on air is stale by the rule above. Meaningful only
// while acquisition is on.
bool IsCityStale(const StatusRecord& record, const CityPublication& city, const StatusNow& now);

// The configured cities that are stale, in the configured order.
QList<CityPublication> StaleCities(const StatusRecord& record, const StatusNow& now);

}  // namespace korvalen
