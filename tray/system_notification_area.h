#pragma once
// The desktop's own notification area, as this system offers it.

#include <memory>

#include "tray/notification_area.h"

namespace korvalen {

// Needs a QApplication.
std::unique_ptr<NotificationArea> MakeSystemNotificationArea();

}  // namespace korvalen
