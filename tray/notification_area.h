#pragma once
// A narrow view of the desktop's notification area: add, change and delete one icon, and
// show a message beside it.

#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>

class QMenu;

namespace korvalen {

// Which fields of a record a call is about.
inline constexpr uint32_t kTrayFlagMessage = 1;
inline constexpr uint32_t kTrayFlagIcon = 2;
inline constexpr uint32_t kTrayFlagTip = 4;

// Mouse codes the area reports for its icon.
inline constexpr uint32_t kTrayLeftButtonDown = 0x0201;
inline constexpr uint32_t kTrayLeftDoubleClick = 0x0203;
inline constexpr uint32_t kTrayRightButtonUp = 0x0205;
inline constexpr uint32_t kTrayMiddleButtonUp = 0x0208;

// Room for the tooltip, terminator included.
inline constexpr int kTrayTipCapacity = 128;

// How long a message stays up, where the desktop lets the program say so.
inline constexpr int kTrayMessageShowMs = 10000;

// Receives the area's mouse reports as (callback message, icon id, mouse code).
class TrayMessageSink {
 public:
  virtual ~TrayMessageSink() = default;
  virtual intptr_t WindowProc(uint32_t message, uintptr_t first, intptr_t second) = 0;
  // The area was made anew (the desktop's shell restarted) and holds no icon of ours.
  virtual void AreaRecreated() {}
};

// What is handed to the area on every call.
struct TrayIconRecord {
  TrayMessageSink* Window = nullptr;  // where mouse reports go
  uint32_t IconId = 0;
  uint32_t Flags = 0;  // kTrayFlag* bits
  uint32_t CallbackMessage = 0;
  uint32_t PictureId = 0;  // icon resource shown
  QString Tip;             // at most kTrayTipCapacity - 1 units
};

class NotificationArea {
 public:
  virtual ~NotificationArea() = default;
  // False when the area refuses, e.g. while no notification area exists.
  virtual bool Add(const TrayIconRecord& record) = 0;
  virtual bool Modify(const TrayIconRecord& record) = 0;
  virtual bool Delete(const TrayIconRecord& record) = 0;
  // Shows a message (a balloon or a desktop notification) from the icon of the record's id,
  // with the information sign; nothing else of the icon changes. False when the icon is
  // not there or the area refuses.
  virtual bool ShowMessage(const TrayIconRecord& record, const QString& title, const QString& text) = 0;

  // Hands over the icon's menu (or null for none), kept for desktops that show it
  // themselves; the caller keeps it alive while the area exists.
  virtual void SetMenu(QMenu* menu) = 0;
  // True when the desktop has already shown that menu for the right clicks it reports,
  // so the tray must not open a second one.
  virtual bool ShowsMenuItself() const = 0;
  // Where the desktop asked for the menu of the right click being reported now, in screen
  // coordinates; none when it gave no position (the menu then opens at the pointer).
  virtual std::optional<QPoint> MenuPosition() const { return std::nullopt; }
};

}  // namespace korvalen
