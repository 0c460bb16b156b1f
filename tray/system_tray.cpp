#include "tray/system_tray.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include "res/resource_ids.h"
#include "tray/tray_menu.h"

namespace korvalen {
namespace {

constexpr uint32_t kFlagsAdd = kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip;

// Not exec(): a modal menu loop would keep a D-Bus host's ContextMenu call unanswered.
void Popup(QMenu& menu, QPoint at) { menu.popup(at); }

// The tip field holds kTrayTipCapacity - 1 units; never cut a surrogate pair in half.
QString FitTip(const QString& text) {
  if (text.size() < kTrayTipCapacity) return text;
  QString tip = text.left(kTrayTipCapacity - 1);
  if (tip.back().isHighSurrogate()) tip.chop(1);
  return tip;
}

}  // namespace

CSystemTray::CSystemTray(std::unique_ptr<NotificationArea> area, TrayCommandTarget& owner)
    : owner_(owner), showPopup_(Popup), area_(std::move(area)) {}

CSystemTray::~CSystemTray() { CSystemTray::ReleaseTray(); }

bool CSystemTray::AddToTray() {
  // A second add of the same icon would be refused and lose track of the one shown.
  if (Added) return true;
  if (!menu_) BuildMenu();
  IconData.Window = this;
  IconData.IconId = IDR_MAINFRAME;
  IconData.Flags = kFlagsAdd;
  IconData.CallbackMessage = TrayCallbackMessage;
  IconData.PictureId = PictureIds[0];
  IconData.Tip = QStringLiteral("Korvalen");
  Added = area_->Add(IconData);
  return Added;
}

bool CSystemTray::ChooseDefaultItem(uint32_t item, bool byPosition) {
  if (item == DefaultItem && byPosition == DefaultByPosition) return true;
  DefaultItem = item;
  DefaultByPosition = byPosition;
  if (menu_) MarkDefaultItem(*menu_, IDR_MAINFRAME, {DefaultItem, DefaultByPosition});
  return DefaultCommand(IDR_MAINFRAME, {DefaultItem, DefaultByPosition}).has_value();
}

void CSystemTray::ReplaceTip(const QString& text) {
  if (!Added) return;
  IconData.Flags = kTrayFlagTip;
  IconData.Tip = FitTip(text);
  area_->Modify(IconData);
}

bool CSystemTray::ShowStatePicture(int32_t state) {
  if (state < 0 || state >= static_cast<int32_t>(PictureIds.size())) return false;
  if (!Added) return false;
  IconData.PictureId = PictureIds[static_cast<size_t>(state)];
  IconData.Flags = kTrayFlagIcon;
  // A host may read the exported menu without announcing that it opens it.
  RefreshMenu();
  return area_->Modify(IconData);
}

bool CSystemTray::ShowMessage(const QString& title, const QString& text) {
  if (!Added || Removed) return false;
  IconData.Flags = 0;
  return area_->ShowMessage(IconData, title, text);
}

void CSystemTray::RemoveFromTray() {
  if (!Added || Removed) return;
  IconData.Flags = kTrayFlagIcon;
  area_->Delete(IconData);
  Removed = true;
}

void CSystemTray::ReleaseTray() {
  if (!Added) return;
  IconData.Flags = 0;
  area_->Delete(IconData);  // refused after RemoveFromTray; nothing to do about it
  Added = false;
}

intptr_t CSystemTray::WindowProc(uint32_t message, uintptr_t first, intptr_t second) {
  if (IconData.CallbackMessage == 0 || message != IconData.CallbackMessage) return 0;
  return HandleTrayMouse(static_cast<uint32_t>(first), static_cast<uint32_t>(second));
}

void CSystemTray::AreaRecreated() {
  if (!Added || Removed) return;
  Added = false;
  owner_.OnIconLost();
}

int CSystemTray::HandleTrayMouse(uint32_t iconId, uint32_t event) {
  if (iconId != IDR_MAINFRAME) return 0;
  switch (event & 0xFFFFu) {
    case kTrayRightButtonUp:
      return OpenMenu();
    case kTrayLeftDoubleClick:
      return RunDefaultCommand();
    default:
      return 1;
  }
}

void CSystemTray::SetPopupShower(PopupShower shower) { showPopup_ = shower ? std::move(shower) : PopupShower(Popup); }

void CSystemTray::BuildMenu() {
  menu_ = BuildTrayMenu(IDR_MAINFRAME, owner_, {DefaultItem, DefaultByPosition});
  if (!menu_) return;
  // Whoever opens it (the tray, Qt's X11 tray, a D-Bus host), the items show the
  // owner's states of that moment.
  QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { RefreshMenu(); });
  for (QAction* action : menu_->actions()) {
    if (action->isSeparator()) continue;
    const uint32_t command = CommandOf(action);
    // The command may run a modal dialog or end the program: it runs from the event
    // loop once the menu has closed, and only if it is still enabled then.
    QObject::connect(action, &QAction::triggered, menu_.get(), [this, command] {
      QMetaObject::invokeMethod(
          menu_.get(), [this, command] { DeliverCommand(command); }, Qt::QueuedConnection);
    });
  }
  area_->SetMenu(menu_.get());
}

void CSystemTray::RefreshMenu() {
  if (menu_) EnableTrayMenu(*menu_, owner_);
}

int CSystemTray::OpenMenu() {
  if (!menu_) return 0;
  // Qt's X11 tray has popped the menu up already, at the click.
  if (area_->ShowsMenuItself()) return 1;
  if (!menu_->isVisible()) showPopup_(*menu_, area_->MenuPosition().value_or(QCursor::pos()));
  return 1;
}

int CSystemTray::RunDefaultCommand() {
  if (!DefaultByPosition) {
    DeliverCommand(DefaultItem);
    return 1;
  }
  if (!HasTrayMenu(IDR_MAINFRAME)) return 0;
  if (auto command = DefaultCommand(IDR_MAINFRAME, {DefaultItem, true})) DeliverCommand(*command);
  return 1;
}

// A command runs only when its owner enables it at the moment it arrives.
void CSystemTray::DeliverCommand(uint32_t id) {
  if (owner_.IsCommandEnabled(id)) owner_.OnCommand(id);
}

}  // namespace korvalen
