#pragma once
// The program's icon in the notification area: its picture and tooltip show the run state,
// its right click opens the menu and its double click runs the menu's default command.
// The menu is built once and also handed to the area, so that desktops which show a
// tray menu themselves (D-Bus tray hosts) show this one.

#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "tray/notification_area.h"
#include "tray/tray_command_target.h"

class QMenu;
class QAction;

namespace korvalen {

inline constexpr uint32_t TrayCallbackMessage = 0x0400 + 10;

class CSystemTray : public TrayMessageSink {
 public:
  // Shows the menu at a screen position without waiting for a choice; a chosen item is
  // delivered from the event loop afterwards.
  using PopupShower = std::function<void(QMenu&, QPoint)>;

  CSystemTray(std::unique_ptr<NotificationArea> area, TrayCommandTarget& owner);
  ~CSystemTray() override;
  CSystemTray(const CSystemTray&) = delete;
  CSystemTray& operator=(const CSystemTray&) = delete;

  // Adds the icon with the Stopped picture and the tip "Korvalen"; the result is kept in Added.
  bool AddToTray();
  // Makes an item (a position, or a command id) the menu's default; false when it is not there.
  bool ChooseDefaultItem(uint32_t item, bool byPosition);
  // Changes the tooltip of the added icon; nothing while it is not added.
  void ReplaceTip(const QString& text);
  // Shows the picture of a run state (0..3); false for another state or while not added.
  bool ShowStatePicture(int32_t state);
  // Shows a message at the added icon; false, and nothing sent, while it is not added or
  // after it was removed; false too when the area refuses.
  bool ShowMessage(const QString& title, const QString& text);
  // Deletes the icon once, at exit.
  void RemoveFromTray();

  intptr_t WindowProc(uint32_t message, uintptr_t first, intptr_t second) override;
  // The icon went with the old notification area: no longer Added, and the owner is told,
  // so that it adds the icon again.
  void AreaRecreated() override;
  // 0 for a foreign icon id or a missing menu, 1 otherwise.
  virtual int HandleTrayMouse(uint32_t iconId, uint32_t event);
  // Ends the tray: deletes the icon if it was added. Also run by the destructor.
  virtual void ReleaseTray();

  // Replaces how the menu is shown when the tray opens it itself (QMenu::popup by
  // default). It opens where the desktop asked for it, else at the mouse pointer.
  void SetPopupShower(PopupShower shower);

  // The tray menu (built at the first add); null before that or without menu 128.
  QMenu* Menu() const { return menu_.get(); }

  bool Added = false;
  bool Removed = false;
  TrayIconRecord IconData;
  uint32_t DefaultItem = 0;
  bool DefaultByPosition = true;
  // Picture resources of Stopped, Running, Working, Error.
  static constexpr std::array<uint32_t, 4> PictureIds{312, 310, 311, 313};

 private:
  int OpenMenu();
  int RunDefaultCommand();
  void DeliverCommand(uint32_t id);
  void BuildMenu();
  void RefreshMenu();

  TrayCommandTarget& owner_;
  PopupShower showPopup_;
  // Before the area, so the area (which may hold the menu's D-Bus twin) goes first.
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<NotificationArea> area_;
};

}  // namespace korvalen
