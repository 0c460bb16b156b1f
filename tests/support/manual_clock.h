#pragma once
// A tick counter that only moves when a test moves it. A test server may move it from
// its own thread while a download is under way.

#include <atomic>

#include "platform/tick_clock.h"

namespace korvalen::test {

class ManualClock : public TickClock {
 public:
  explicit ManualClock(uint32_t start = 0) : now_(start) {}
  uint32_t Now() const override { return now_; }
  void Set(uint32_t now) { now_ = now; }
  void Advance(uint32_t ms) { now_ += ms; }  // wraps like the real counter

 private:
  std::atomic<uint32_t> now_;
};

}  // namespace korvalen::test
