#include "tray/qt_notification_area.h"

#include <QGuiApplication>
#include <QMenu>
#include <QStyleHints>

#include "res/icons.h"
#include "tray/host_menu_requests.h"
#include "tray/tray_host_probe.h"

namespace korvalen {

QtNotificationArea::QtNotificationArea() {
  // A D-Bus host gives the menu's position only in its call, which Qt does not pass on.
  WatchHostMenuRequests();
  clock_.start();
}

QtNotificationArea::~QtNotificationArea() {
  // The D-Bus tray holds the menu's exported twin; let go of it while both exist.
  if (icon_) icon_->setContextMenu(nullptr);
}

bool QtNotificationArea::Add(const TrayIconRecord& record) {
  if (added_ || !MakeIcon() || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
  sink_ = record.Window;
  iconId_ = record.IconId;
  callbackMessage_ = (record.Flags & kTrayFlagMessage) != 0 ? record.CallbackMessage : 0;
  Apply(record);
  icon_->show();
  added_ = true;
  return true;
}

bool QtNotificationArea::Modify(const TrayIconRecord& record) {
  if (!added_ || record.IconId != iconId_) return false;
  Apply(record);
  return true;
}

bool QtNotificationArea::Delete(const TrayIconRecord& record) {
  if (!added_ || record.IconId != iconId_) return false;
  icon_->hide();
  // No activation follows the requests still waiting now that the item is gone.
  ForgetHostMenuRequests();
  added_ = false;
  sink_ = nullptr;
  return true;
}

bool QtNotificationArea::ShowMessage(const TrayIconRecord& record, const QString& title, const QString& text) {
  if (!added_ || record.IconId != iconId_ || !QSystemTrayIcon::supportsMessages()) return false;
  icon_->showMessage(title, text, QSystemTrayIcon::Information, kTrayMessageShowMs);
  return true;
}

// Qt's icon is made only once a tray is there to take it: making it (or asking Qt whether
// a tray exists) is what settles Qt on a D-Bus host or the X11 tray for the rest of the
// process. While neither is up each add asks again, so a host that comes after the
// program gets the icon at the next add. One icon, made once: it never shows twice.
bool QtNotificationArea::MakeIcon() {
  if (icon_) return true;
  if (!TrayHostUp()) return false;
  icon_ = std::make_unique<QSystemTrayIcon>();
  connect(icon_.get(), &QSystemTrayIcon::activated, this, &QtNotificationArea::OnActivated);
  if (menu_) icon_->setContextMenu(menu_);
  return true;
}

// With the menu handed to Qt, a D-Bus host reads it over D-Bus and shows it, and Qt's
// X11 tray pops it up at the click's position.
void QtNotificationArea::SetMenu(QMenu* menu) {
  menu_ = menu;
  if (icon_) icon_->setContextMenu(menu);
}

// On an X11 tray Qt pops the menu up itself before it reports the right click; a D-Bus
// host reports one (calls ContextMenu) only when it wants the program to show it.
bool QtNotificationArea::ShowsMenuItself() const { return menu_ != nullptr && !OnDBusHost(); }

bool QtNotificationArea::OnDBusHost() const { return menu_ != nullptr && menu_->platformMenu() != nullptr; }

void QtNotificationArea::Apply(const TrayIconRecord& record) {
  if ((record.Flags & kTrayFlagIcon) != 0) icon_->setIcon(LoadIconResource(record.PictureId));
  if ((record.Flags & kTrayFlagTip) != 0) icon_->setToolTip(record.Tip);
}

uint32_t QtNotificationArea::MouseCodeOf(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Context:
      return kTrayRightButtonUp;
    case QSystemTrayIcon::DoubleClick:
      return kTrayLeftDoubleClick;
    case QSystemTrayIcon::Trigger:
      return kTrayLeftButtonDown;
    case QSystemTrayIcon::MiddleClick:
      return kTrayMiddleButtonUp;
    default:
      return 0;
  }
}

void QtNotificationArea::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  // Taken for every Context activation, reported or not, so that each request stays
  // paired with its own activation.
  if (reason == QSystemTrayIcon::Context) menuPosition_ = TakeHostMenuPosition();
  uint32_t code = MouseCodeOf(reason);
  // An X11 tray reports double clicks itself; pairing its clicks too would run the
  // default command twice.
  if (reason == QSystemTrayIcon::Trigger && OnDBusHost()) {
    code = clicks_.Click(clock_.elapsed(), QGuiApplication::styleHints()->mouseDoubleClickInterval());
  }
  if (added_ && sink_ != nullptr && callbackMessage_ != 0 && code != 0) {
    sink_->WindowProc(callbackMessage_, iconId_, static_cast<intptr_t>(code));
  }
  menuPosition_.reset();
}

}  // namespace korvalen
