#pragma once
// Some tray hosts (those speaking the StatusNotifierItem protocol over D-Bus) report
// every left click as one activation and never a double click. Two activations close
// together in time are what the user meant as a double click.

#include <cstdint>
#include <optional>

namespace korvalen {

class ClickPairing {
 public:
  // The mouse code of a left click at `nowMs` (a monotonic time): the double click
  // when it follows a single click by at most `intervalMs`, else a single click.
  // A click that completed a double click starts no new pair.
  uint32_t Click(int64_t nowMs, int intervalMs);

 private:
  std::optional<int64_t> firstClickMs_;
};

}  // namespace korvalen
