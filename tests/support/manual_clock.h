#pragma once
// A tick counter and a boot clock that only move when a test moves them. A test server
// may move them from its own thread while a download is under way.

#include <QString>
#include <atomic>
#include <cstdint>

#include "platform/boot_clock.h"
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

// A boot clock that moves with the test's tick counter, on a boot of its own.
class ManualBootClock : public BootClock {
 public:
  BootTime Now() const override { return {BootId, now_}; }
  void Advance(int64_t ms) { now_ += ms; }

  QString BootId = QStringLiteral("test-boot");

 private:
  std::atomic<int64_t> now_{5'000'000};
};

}  // namespace korvalen::test
