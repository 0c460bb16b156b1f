#pragma once
// The owner of the tray menu: says which commands are enabled and runs the chosen one.

#include <cstdint>

namespace korvalen {

class TrayCommandTarget {
 public:
  virtual ~TrayCommandTarget() = default;
  virtual bool IsCommandEnabled(uint32_t id) = 0;
  virtual void OnCommand(uint32_t id) = 0;
};

}  // namespace korvalen
