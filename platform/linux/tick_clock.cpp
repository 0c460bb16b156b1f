/*
 * Gives steady-clock milliseconds cut to 32 bits, so they wrap about every 49.7 days.
 */
#include "platform/tick_clock.h"

#include <chrono>

namespace korvalen {

uint32_t SystemTickClock::Now() const {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<uint32_t>(ms);
}

}  // namespace korvalen
