#pragma once
// The clock that monitoring trusts when the wall clock steps: time since the machine
// booted, which neither steps nor stops counting in suspend, together with the boot's
// identity, since such times compare only within one boot.

#include <QString>
#include <cstdint>

namespace korvalen {

struct BootTime {
  QString BootId;           // empty: the system does not tell, and the time compares with nothing
  int64_t SinceBootMs = 0;  // milliseconds since the boot

  bool operator==(const BootTime&) const = default;
};

class BootClock {
 public:
  virtual ~BootClock() = default;
  virtual BootTime Now() const = 0;
};

// The machine's own boot clock.
class SystemBootClock : public BootClock {
 public:
  BootTime Now() const override;
};

}  // namespace korvalen
