#include "tray/tray_host_probe.h"

namespace korvalen {

// No X11 here: the shell's notification area is the only tray, and Qt finds it itself.
bool X11TrayPresent() { return false; }

}  // namespace korvalen
