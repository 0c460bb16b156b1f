// The numbers the program computes on the 32-bit millisecond tick counter, at their
// boundaries: the same on every system, whatever its counter's width.

#include <gtest/gtest.h>

#include <cstdint>

#include "app/acquisition_schedule.h"
#include "net/feed_download.h"

namespace korvalen::test {
namespace {

constexpr uint32_t kWrap = 0xFFFF'FFFFu;  // the counter's last value before it wraps to 0

TEST(TickNumbers, PeriodStartIsTwoHoursBackAcrossTheWrap) {
  const struct {
    uint32_t now;
    uint32_t start;
  } cases[] = {{7'200'000, 0}, {7'200'001, 1}, {0, 4'287'767'296u}, {1'000, 4'287'768'296u}, {kWrap, 4'287'767'295u}};
  for (const auto& c : cases) EXPECT_EQ(PeriodStartInThePast(c.now), c.start) << c.now;
}

TEST(TickNumbers, DueOnlyWhenStrictlyMoreThanThePeriodPassedAcrossTheWrap) {
  const struct {
    uint32_t now;
    uint32_t last;
    int32_t minutes;
    bool due;
  } cases[] = {
      {600'000, 0, 10, false},
      {600'001, 0, 10, true},
      {599'999, kWrap, 10, false},
      {600'000, kWrap, 10, true},  // 600 001 ms across the wrap
      {0, 7'200'000, 10, true},    // a start set two hours back at a small counter
      {PeriodStartInThePast(5) + 7'200'000, PeriodStartInThePast(5), 119, true},
      {PeriodStartInThePast(5) + 7'200'000, PeriodStartInThePast(5), 120, false},
      {kWrap, 0, 71'582, true},
      {kWrap - 60'000, 0, 71'583, false},
      {0, 0, 0, false},
      {1, 0, 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAcquisitionDue(c.now, c.last, c.minutes), c.due) << c.now << " " << c.last << " " << c.minutes;
  }
}

TEST(TickNumbers, DownloadSecondsRoundFromTenMillisecondsUp) {
  const struct {
    uint32_t start;
    uint32_t end;
    int32_t seconds;
  } cases[] = {
      {1000, 1000, 0}, {1000, 1009, 0},
      {1000, 1010, 1}, {1000, 2009, 1},
      {1000, 2010, 2}, {kWrap - 3, 5, 0},  // 9 ms across the wrap: 0 s, not 4.3 million
      {kWrap, 9, 1},                       // 10 ms across the wrap
      {0, 60'000, 60}, {0, 0x7FFF'FFFFu, 2'147'484},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationSeconds(c.start, c.end), c.seconds) << c.start << " " << c.end;
}

}  // namespace
}  // namespace korvalen::test
