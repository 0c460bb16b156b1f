#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include "tray/tray_host_probe.h"

namespace korvalen {
namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

bool SelectionOwned(xcb_connection_t* connection, int screen) {
  const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
  Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
  // Never interned: no tray has ever claimed it on this server.
  if (!atom || atom->atom == XCB_ATOM_NONE) return false;
  Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
  return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace

// Every screen of the display is looked at: the program's screen is not known here, and
// a display of more than one screen with a tray on another is not met in practice.
bool X11TrayPresent() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return false;
  const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
  for (int screen = 0; screen < screens; ++screen) {
    if (SelectionOwned(connection, screen)) return true;
  }
  return false;
}

}  // namespace korvalen
