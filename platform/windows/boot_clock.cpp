#include "platform/boot_clock.h"

#include <windows.h>

namespace korvalen {
namespace {

// Windows counts its boots in the prefetcher's parameters; a system without the value
// gives no identity, and monitoring then falls back to the wall clock.
QString ReadBootId() {
  DWORD bootId = 0;
  DWORD bytes = sizeof(bootId);
  if (RegGetValueW(HKEY_LOCAL_MACHINE,
                   L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters",
                   L"BootId", RRF_RT_REG_DWORD, nullptr, &bootId, &bytes) != ERROR_SUCCESS)
    return {};
  return QString::number(bootId);
}

}  // namespace

// The tick count since boot, 64 bits wide: it neither steps with the wall clock nor
// stops counting while the machine sleeps.
BootTime SystemBootClock::Now() const {
  static const QString bootId = ReadBootId();
  return {bootId, static_cast<int64_t>(GetTickCount64())};
}

}  // namespace korvalen
