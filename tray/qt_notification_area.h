#pragma once
// The notification area through Qt's QSystemTrayIcon (the desktop's tray host): an X11
// tray (XEmbed) or a StatusNotifierItem host on D-Bus, whichever is there when the icon is
// first added; Qt's choice between them holds for the rest of the process.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>

#include "tray/click_pairing.h"
#include "tray/notification_area.h"

namespace korvalen {

class QtNotificationArea : public QObject, public NotificationArea {
  Q_OBJECT
 public:
  // Needs a QApplication.
  QtNotificationArea();
  ~QtNotificationArea() override;

  // Refused while the desktop has no tray host, or while the icon is already added.
  bool Add(const TrayIconRecord& record) override;
  bool Modify(const TrayIconRecord& record) override;
  bool Delete(const TrayIconRecord& record) override;
  // A D-Bus host's desktop gets it as a notification (org.freedesktop.Notifications), and
  // Qt marks the item as needing attention, with the information sign, while it is up; on
  // an X11 tray Qt shows a balloon of its own at the icon.
  bool ShowMessage(const TrayIconRecord& record, const QString& title, const QString& text) override;
  void SetMenu(QMenu* menu) override;
  bool ShowsMenuItself() const override;
  std::optional<QPoint> MenuPosition() const override { return menuPosition_; }

  // The mouse code reported for an activation; 0 for one that is not reported.
  static uint32_t MouseCodeOf(QSystemTrayIcon::ActivationReason reason);

 private:
  void OnActivated(QSystemTrayIcon::ActivationReason reason);
  void Apply(const TrayIconRecord& record);
  // Makes Qt's icon once a tray is there; false while none is.
  bool MakeIcon();
  // Qt exports the menu over D-Bus only for a StatusNotifierItem host.
  bool OnDBusHost() const;

  std::unique_ptr<QSystemTrayIcon> icon_;  // null until a tray is there
  QPointer<QMenu> menu_;
  bool added_ = false;
  TrayMessageSink* sink_ = nullptr;
  uint32_t iconId_ = 0;
  uint32_t callbackMessage_ = 0;
  // The host's position for the Context activation being reported, while it is.
  std::optional<QPoint> menuPosition_;
  ClickPairing clicks_;
  QElapsedTimer clock_;
};

}  // namespace korvalen
