#include "tray/host_menu_requests.h"

// Qt without D-Bus (the Windows build) has no D-Bus tray host to ask for the menu: the
// menu always opens at the pointer, as the system's own tray asks.
namespace korvalen {

void WatchHostMenuRequests() {}

std::optional<QPoint> TakeHostMenuPosition() { return std::nullopt; }

void ForgetHostMenuRequests() {}

}  // namespace korvalen
