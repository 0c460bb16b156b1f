#pragma once
// Where a D-Bus tray host (StatusNotifierItem) asked for the item's menu. The host calls
// ContextMenu(x, y) with the screen position to open it at; Qt's own handler of that call
// drops the position and reports only a Context activation, after the call has waited its
// turn in the event loop. Every such call that reaches Qt becomes exactly one Context
// activation, in the order the calls came, so the positions are kept in that order and
// each activation takes the oldest.

#include <QPoint>
#include <optional>

class QDBusMessage;

namespace korvalen {

// Starts watching the calls that arrive from D-Bus; once per process, later calls do
// nothing. Needs the application object.
void WatchHostMenuRequests();

// The position of the oldest request not taken yet, if any. Call it for each Context
// activation and nowhere else.
std::optional<QPoint> TakeHostMenuPosition();

// Forgets every position kept, e.g. when the icon leaves the tray and no activation can
// follow the requests seen.
void ForgetHostMenuRequests();

// What the watch does with each call that arrives (with D-Bus only): keeps the position of a menu request to
// the tray item, ignores everything else.
void NoteHostMenuRequest(const QDBusMessage& message);

}  // namespace korvalen
