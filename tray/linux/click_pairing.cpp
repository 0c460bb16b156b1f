/*
 * Remembers the time of the last unpaired click.
 */
#include "tray/click_pairing.h"

#include "tray/notification_area.h"

namespace korvalen {

uint32_t ClickPairing::Click(int64_t nowMs, int intervalMs) {
  // With an interval of 400, clicks at 0, 300 and 500 give single, double, single.
  if (firstClickMs_ && nowMs - *firstClickMs_ >= 0 && nowMs - *firstClickMs_ <= intervalMs) {
    firstClickMs_.reset();
    return kTrayLeftDoubleClick;
  }
  firstClickMs_ = nowMs;
  return kTrayLeftButtonDown;
}

}  // namespace korvalen
