#pragma once
// A menu owner that enables commands as the main window does for a shown run state.

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "tray/tray_command_target.h"

namespace korvalen::test {

class FakeOwner : public TrayCommandTarget {
 public:
  // Run states: 0 Stopped, 1 Running, 2 Working, 3 Error.
  void ShowState(int state) {
    const bool acquiring = state == 1 || state == 2;
    enabled = {32774, 32775};
    if (acquiring)
      enabled.insert(32772);
    else
      enabled.insert({32771, 32773});
  }

  bool IsCommandEnabled(uint32_t id) override {
    asked.push_back(id);
    return enabled.count(id) != 0;
  }
  void OnCommand(uint32_t id) override {
    if (onCommand) onCommand(id);
    commands.push_back(id);
  }
  void OnIconLost() override { ++iconsLost; }

  std::set<uint32_t> enabled;
  std::vector<uint32_t> asked;
  std::vector<uint32_t> commands;
  int iconsLost = 0;
  std::function<void(uint32_t)> onCommand;
};

}  // namespace korvalen::test
