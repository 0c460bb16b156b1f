#pragma once
// A notification area driven by a script the test keeps: every call is logged there (so
// the log outlives the tray or window that owns the area), at most one icon is held, and
// adds are refused as told, as the desktop does while its tray host is not up yet or when
// it has none. The messages shown at the icon are kept for the tests that read them.

#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "tray/notification_area.h"

namespace korvalen::test {

struct AreaScript {
  enum class Op { Add, Modify, Delete, ShowMessage };
  struct Call {
    Op op;
    TrayIconRecord record;
  };
  struct Message {
    uint32_t iconId;
    QString title;
    QString text;
  };

  // How the area answers.
  bool available = true;               // false: every add is refused, as with no tray host
  int refuseAdds = 0;                  // adds refused before one is accepted
  bool refuseMessages = false;         // true: every message is refused, the icon shown or not
  bool showsMenuItself = false;        // true: as Qt's X11 tray, which pops the menu up itself
  std::optional<QPoint> menuPosition;  // where the desktop asked for the menu, if it did

  // What it holds and was given.
  bool shown = false;
  std::vector<Call> calls;  // every call, in order
  int adds = 0;
  int deletes = 0;
  TrayMessageSink* window = nullptr;  // where the area's reports go, from the last add
  QMenu* menu = nullptr;              // the menu handed over, as a D-Bus host would read it
  std::vector<QString> tips;          // every tip given by a change to the shown icon
  std::vector<uint32_t> pictures;     // every picture given by a change to the shown icon
  std::vector<Message> messages;      // every message accepted for the shown icon
  QString Tip() const { return tips.empty() ? QString() : tips.back(); }
  uint32_t Picture() const { return pictures.empty() ? 0 : pictures.back(); }
};

class ScriptedArea : public NotificationArea {
 public:
  explicit ScriptedArea(AreaScript& script) : script_(script) {}

  bool Add(const TrayIconRecord& record) override {
    script_.calls.push_back({AreaScript::Op::Add, record});
    ++script_.adds;
    script_.window = record.Window;
    if (!script_.available || script_.refuseAdds > 0 || script_.shown) {
      if (script_.refuseAdds > 0) --script_.refuseAdds;
      return false;
    }
    script_.shown = true;
    return true;
  }
  bool Modify(const TrayIconRecord& record) override {
    script_.calls.push_back({AreaScript::Op::Modify, record});
    if (!script_.shown) return false;
    if ((record.Flags & kTrayFlagTip) != 0) script_.tips.push_back(record.Tip);
    if ((record.Flags & kTrayFlagIcon) != 0) script_.pictures.push_back(record.PictureId);
    return true;
  }
  bool Delete(const TrayIconRecord& record) override {
    script_.calls.push_back({AreaScript::Op::Delete, record});
    ++script_.deletes;
    const bool was = script_.shown;
    script_.shown = false;
    return was;
  }
  bool ShowMessage(const TrayIconRecord& record, const QString& title, const QString& text) override {
    script_.calls.push_back({AreaScript::Op::ShowMessage, record});
    if (!script_.shown || script_.refuseMessages) return false;
    script_.messages.push_back({record.IconId, title, text});
    return true;
  }
  void SetMenu(QMenu* menu) override { script_.menu = menu; }
  bool ShowsMenuItself() const override { return script_.showsMenuItself; }
  std::optional<QPoint> MenuPosition() const override { return script_.menuPosition; }

 private:
  AreaScript& script_;
};

}  // namespace korvalen::test
