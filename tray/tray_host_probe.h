#pragma once
// Whether the desktop offers a tray right now, asked without Qt. Qt settles once per
// process, at the first tray icon it makes or the first time it is asked whether a tray
// exists, between a D-Bus tray host (StatusNotifierItem) and the X11 tray (XEmbed), and
// never asks again. Asked while neither is up, as at a log-in where the program starts
// before the panel, it settles on the X11 tray for good, and a D-Bus host that comes
// later never sees the icon. So Qt is asked only once one of them is there.

namespace korvalen {

// The StatusNotifierWatcher is on the session bus and says a host is registered with it.
bool DBusTrayHostRegistered();

// Some screen's X11 system tray selection has an owner; false off X11.
bool X11TrayPresent();

// Whether Qt may be asked now: a D-Bus host is registered, or on X11 a tray is there.
// On other platforms Qt's own answer holds, so this says yes.
bool TrayHostUp();

}  // namespace korvalen
