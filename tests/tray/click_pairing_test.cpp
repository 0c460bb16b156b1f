/*
 * Runs lists of click times through the pairing, with 400 ms as the interval throughout, and
 * compares the mouse code returned for each click.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tray/click_pairing.h"

namespace korvalen {
namespace {

TEST(ClickPairing, TwoClicksWithinTheIntervalAreOneDoubleClick) {
  constexpr uint32_t S = 0x0201;  // single
  constexpr uint32_t D = 0x0203;  // double
  struct Case {
    const char* what;
    std::vector<int64_t> clicksMs;
    std::vector<uint32_t> codes;
  };
  const Case cases[] = {
      {"one click", {1000}, {S}},
      {"a double click as a D-Bus host sends it, 120 ms apart", {1000, 1120}, {S, D}},
      {"exactly the interval apart", {1000, 1400}, {S, D}},
      {"too slow", {1000, 1401}, {S, S}},
      {"too slow, then quick", {1000, 1500, 1600}, {S, S, D}},
      {"a triple click is a double click and a single one", {1000, 1100, 1200}, {S, D, S}},
      {"two double clicks", {1000, 1100, 3000, 3100}, {S, D, S, D}},
      {"a clock going backwards pairs nothing", {1000, 900}, {S, S}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pairing carries state from click to click, so each case starts a new one. With 1000,
    // 1100, 1200 the second click closes a pair, and the third counts as a first click again
    // though it comes only 100 ms later.
    ClickPairing pairing;
    std::vector<uint32_t> codes;
    for (int64_t t : c.clicksMs) codes.push_back(pairing.Click(t, 400));
    EXPECT_EQ(codes, c.codes);
  }
}

}  // namespace
}  // namespace korvalen
