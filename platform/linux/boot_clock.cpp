#include "platform/boot_clock.h"

#include <time.h>

#include <QFile>

namespace korvalen {

namespace {

// The kernel makes a new random id at every boot.
QString ReadBootId() {
  QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(file.readAll()).trimmed();
}

}  // namespace

BootTime SystemBootClock::Now() const {
  static const QString bootId = ReadBootId();
  timespec now{};
  if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return {};
  return {bootId, static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000};
}

}  // namespace korvalen
