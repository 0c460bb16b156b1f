#include "platform/tick_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace korvalen {
namespace {

TEST(SystemTickClockTest, CountsMillisecondsOfTheSteadyClock) {
  using namespace std::chrono;
  const SystemTickClock clock;
  const auto outerStart = steady_clock::now();
  const uint32_t first = clock.Now();
  const auto innerStart = steady_clock::now();
  // At least 30 ms must pass between the two readings; how much more does not matter.
  while (steady_clock::now() - innerStart < milliseconds(30)) std::this_thread::sleep_for(milliseconds(5));
  const uint32_t second = clock.Now();
  const auto outerEnd = steady_clock::now();

  const uint32_t ticked = second - first;  // modulo 2^32, as every user takes it
  const auto outer = duration_cast<milliseconds>(outerEnd - outerStart).count();
  EXPECT_GE(ticked, 29u);  // 30 ms, less one for the truncation of each reading
  EXPECT_LE(ticked, static_cast<uint32_t>(outer) + 1);
}

}  // namespace
}  // namespace korvalen
