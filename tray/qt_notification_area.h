#pragma once
// The notification area through Qt's QSystemTrayIcon (the desktop's tray host).

#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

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

  // The mouse code reported for an activation; 0 for one that is not reported.
  static uint32_t MouseCodeOf(QSystemTrayIcon::ActivationReason reason);

 private:
  void OnActivated(QSystemTrayIcon::ActivationReason reason);
  void Apply(const TrayIconRecord& record);

  std::unique_ptr<QSystemTrayIcon> icon_;
  bool added_ = false;
  TrayMessageSink* sink_ = nullptr;
  uint32_t iconId_ = 0;
  uint32_t callbackMessage_ = 0;
};

}  // namespace korvalen
