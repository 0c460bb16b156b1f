// The acquisition schedule on the 32-bit tick counter, driven through the main window
// with a settable clock: every step moves the clock, ticks once, and says whether that
// tick must download.

#include <vector>

#include "app/acquisition_schedule.h"
#include "frame_fixture.h"

namespace korvalen::test {
namespace {

constexpr uint32_t kMinute = 60'000;
constexpr uint32_t kLongest = 0u - kMinute;  // 2^32 - 60 000 ms

struct Step {
  uint32_t advanceMs;
  bool downloads;
};

struct ScheduleCase {
  const char* name;
  uint32_t startClock;
  int32_t periodInMin;
  std::vector<Step> steps;
};
void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class ScheduleTest : public FrameTest, public testing::WithParamInterface<ScheduleCase> {};

TEST_P(ScheduleTest, DownloadsExactlyOnTheDueTicks) {
  const ScheduleCase& c = GetParam();
  ServeFeed();
  clock.Set(c.startClock);
  Create({.periodInMin = c.periodInMin});
  size_t expected = 0;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    // What the status window says of the next acquisition agrees with when it runs.
    const uint32_t untilDue =
        MillisecondsUntilDue(clock.Now() + c.steps[i].advanceMs, Frame().LastRequestTick, Frame().Settings.PeriodInMin);
    EXPECT_EQ(untilDue == 0, c.steps[i].downloads) << "step " << i << ": " << untilDue << " ms to go";
    AdvanceAndTick(c.steps[i].advanceMs);
    if (c.steps[i].downloads) ++expected;
    EXPECT_EQ(Downloads(), expected) << "after step " << i;
  }
}

const ScheduleCase kScheduleCases[] = {
    {"Period10FirstAtNextTickThenAfterTenMinutes",
     1'000'000,
     10,
     {{1000, true}, {10 * kMinute, false}, {1, true}, {10 * kMinute - 1, false}, {1, false}, {1, true}}},
    // A stored period the dialog cannot save (hand-edited, damaged) reads as the default 10:
    // downloads go on instead of stopping for weeks, or running on every tick.
    {"StoredPeriod0ActsAsTen", 1'000'000, 0, {{1000, true}, {1000, false}, {10 * kMinute - 1000, false}, {1, true}}},
    {"StoredPeriodMinus1ActsAsTen", 1'000'000, -1, {{1000, true}, {10 * kMinute, false}, {1, true}}},
    {"Period180FirstOneHourAfterStart",
     1'000'000,
     180,
     {{1000, false}, {60 * kMinute - 1000, false}, {1, true}, {1000, false}}},
    {"CounterWrapsBetweenAcquisitions", 0xFFFFFFFFu - 500, 10, {{1000, true}, {10 * kMinute, false}, {1, true}}},
    {"CounterWrapsInsideTheFirstPeriod",
     0xFFFFFFFFu - 300'000,
     10,
     {{1000, true}, {5 * kMinute, false}, {5 * kMinute, false}, {1, true}}},
    {"StartValueNearSystemStartWrapsBack", 1000, 10, {{1000, true}, {10 * kMinute, false}, {1, true}}},
    {"StartWithClockAtZero", 0, 1, {{0, true}, {kMinute, false}, {1, true}}},
    {"StoredPeriod1000ActsAsTen", 1'000'000, 1000, {{1000, true}, {10 * kMinute, false}, {1, true}}},
    {"StoredHugePeriodActsAsTen", 1'000'000, INT32_MAX, {{1000, true}, {10 * kMinute, false}, {1, true}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScheduleTest, testing::ValuesIn(kScheduleCases),
                         [](const testing::TestParamInfo<ScheduleCase>& info) { return info.param.name; });

TEST(PeriodMilliseconds, CountsMinutesAndCapsWhatTheCounterCannotHold) {
  const struct {
    int32_t minutes;
    uint32_t ms;
  } cases[] = {{0, 0},
               {1, kMinute},
               {10, 600'000},
               {71'582, 4'294'920'000u},
               {71'583, kLongest},
               {INT32_MAX, kLongest},
               {-1, kLongest},
               {INT32_MIN, kLongest}};
  for (const auto& c : cases) EXPECT_EQ(PeriodMilliseconds(c.minutes), c.ms) << c.minutes;
}

}  // namespace
}  // namespace korvalen::test
