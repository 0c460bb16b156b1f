#include "tray/tray_host_probe.h"

// Qt without D-Bus (the Windows build) knows only the system's own notification area,
// which it finds itself: neither a D-Bus host nor an X11 tray to wait for.
namespace korvalen {

bool DBusTrayHostRegistered() { return false; }

bool X11TrayPresent() { return false; }

bool TrayHostUp() { return true; }

}  // namespace korvalen
