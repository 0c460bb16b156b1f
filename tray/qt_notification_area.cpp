/*
 * Shows one tray icon through Qt and passes its activations to a sink as mouse codes. Add stores
 * the sink, icon id and callback message that OnActivated reports with; Modify and Delete then
 * accept only that id, and Delete ends the reports.
 */
#include "tray/qt_notification_area.h"

#include "res/icons.h"

namespace korvalen {

QtNotificationArea::QtNotificationArea() : icon_(std::make_unique<QSystemTrayIcon>()) {
  // No context menu of Qt's own: a right click is reported and the tray opens its menu.
  connect(icon_.get(), &QSystemTrayIcon::activated, this, &QtNotificationArea::OnActivated);
}

QtNotificationArea::~QtNotificationArea() = default;

bool QtNotificationArea::Add(const TrayIconRecord& record) {
  // Refused before anything is stored, so a second Add leaves the shown icon's sink and id as they
  // were.
  if (added_ || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
  sink_ = record.Window;
  iconId_ = record.IconId;
  // Without the message flag this is 0, which keeps OnActivated silent.
  callbackMessage_ = (record.Flags & kTrayFlagMessage) != 0 ? record.CallbackMessage : 0;
  Apply(record);
  icon_->show();
  added_ = true;
  return true;
}

bool QtNotificationArea::Modify(const TrayIconRecord& record) {
  if (!added_ || record.IconId != iconId_) return false;
  // Only picture and tip can change here; a new sink or callback message in the record is ignored.
  Apply(record);
  return true;
}

bool QtNotificationArea::Delete(const TrayIconRecord& record) {
  if (!added_ || record.IconId != iconId_) return false;
  // Hidden, not destroyed: a later Add shows the same object again.
  icon_->hide();
  added_ = false;
  sink_ = nullptr;
  return true;
}

void QtNotificationArea::Apply(const TrayIconRecord& record) {
  // A field without its flag keeps what an earlier call set.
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
  const uint32_t code = MouseCodeOf(reason);
  if (!added_ || sink_ == nullptr || callbackMessage_ == 0 || code == 0) return;
  sink_->WindowProc(callbackMessage_, iconId_, static_cast<intptr_t>(code));
}

}  // namespace korvalen
