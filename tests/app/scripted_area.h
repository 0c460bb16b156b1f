#pragma once
// A notification area that records every call into a log the test keeps (the log
// outlives the frame that owns the area) and refuses as many adds as it is told to,
// as the desktop does while its tray host is not up yet.

#include <QString>
#include <vector>

#include "tray/notification_area.h"

namespace korvalen::test {

struct AreaScript {
  int refuseAdds = 0;  // adds refused before one is accepted
  int adds = 0;
  int deletes = 0;
  bool shown = false;
  TrayMessageSink* window = nullptr;   // where the area's reports go, from the last add
  std::vector<QString> tips;           // every tip given by a change
  std::vector<uint32_t> pictures;      // every picture given by a change
  QString Tip() const { return tips.empty() ? QString() : tips.back(); }
  uint32_t Picture() const { return pictures.empty() ? 0 : pictures.back(); }
};

class ScriptedArea : public NotificationArea {
 public:
  explicit ScriptedArea(AreaScript& script) : script_(script) {}

  bool Add(const TrayIconRecord& record) override {
    ++script_.adds;
    script_.window = record.Window;
    if (script_.refuseAdds > 0 || script_.shown) {
      if (script_.refuseAdds > 0) --script_.refuseAdds;
      return false;
    }
    script_.shown = true;
    return true;
  }
  bool Modify(const TrayIconRecord& record) override {
    if (!script_.shown) return false;
    if ((record.Flags & kTrayFlagTip) != 0) script_.tips.push_back(record.Tip);
    if ((record.Flags & kTrayFlagIcon) != 0) script_.pictures.push_back(record.PictureId);
    return true;
  }
  bool Delete(const TrayIconRecord&) override {
    ++script_.deletes;
    const bool was = script_.shown;
    script_.shown = false;
    return was;
  }
  void SetMenu(QMenu*) override {}
  bool ShowsMenuItself() const override { return false; }

 private:
  AreaScript& script_;
};

}  // namespace korvalen::test
