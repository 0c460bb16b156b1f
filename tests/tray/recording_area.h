#pragma once
// A notification area that logs every call into a log the test keeps (so the log outlives
// the tray that owns the area), answers as told, and holds at most one icon.

#include <optional>
#include <vector>

#include "tray/notification_area.h"

namespace korvalen::test {

struct AreaLog {
  enum class Op { Add, Modify, Delete };
  struct Call {
    Op op;
    TrayIconRecord record;
  };
  bool available = true;  // false: every add is refused, as with no tray host
  bool shown = false;
  QMenu* menu = nullptr;         // the menu handed over, as a D-Bus host would read it
  bool showsMenuItself = false;  // true: as Qt's X11 tray, which pops the menu up itself
  std::optional<QPoint> menuPosition;  // where the desktop asked for the menu, if it did
  std::vector<Call> calls;
};

class RecordingArea : public NotificationArea {
 public:
  explicit RecordingArea(AreaLog& log) : log_(log) {}

  bool Add(const TrayIconRecord& record) override {
    log_.calls.push_back({AreaLog::Op::Add, record});
    if (!log_.available || log_.shown) return false;
    log_.shown = true;
    return true;
  }
  bool Modify(const TrayIconRecord& record) override {
    log_.calls.push_back({AreaLog::Op::Modify, record});
    return log_.shown;
  }
  bool Delete(const TrayIconRecord& record) override {
    log_.calls.push_back({AreaLog::Op::Delete, record});
    const bool was = log_.shown;
    log_.shown = false;
    return was;
  }
  void SetMenu(QMenu* menu) override { log_.menu = menu; }
  bool ShowsMenuItself() const override { return log_.showsMenuItself; }
  std::optional<QPoint> MenuPosition() const override { return log_.menuPosition; }

 private:
  AreaLog& log_;
};

}  // namespace korvalen::test
