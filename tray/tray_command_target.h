#pragma once
// The owner of the tray menu: says which commands are enabled and runs the chosen one,
// and hears when the icon has to be added again.

#include <cstdint>

namespace korvalen {

class TrayCommandTarget {
 public:
  virtual ~TrayCommandTarget() = default;
  virtual bool IsCommandEnabled(uint32_t id) = 0;
  virtual void OnCommand(uint32_t id) = 0;
  // The icon that was added is gone from the notification area and must be added anew.
  virtual void OnIconLost() {}
};

}  // namespace korvalen
