#pragma once
// The millisecond tick counter: milliseconds since an arbitrary start,
// truncated to 32 bits, so it wraps at 2^32. Differences are taken modulo 2^32.

#include <cstdint>

namespace korvalen {

class TickClock {
 public:
  virtual ~TickClock() = default;
  virtual uint32_t Now() const = 0;
};

// The machine's steady clock.
class SystemTickClock : public TickClock {
 public:
  uint32_t Now() const override;
};

}  // namespace korvalen
