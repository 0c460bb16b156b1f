#include "tray/system_notification_area.h"

#include "tray/qt_notification_area.h"

namespace korvalen {

// Linux desktops have several kinds of tray host; Qt speaks to whichever is there.
std::unique_ptr<NotificationArea> MakeSystemNotificationArea() { return std::make_unique<QtNotificationArea>(); }

}  // namespace korvalen
