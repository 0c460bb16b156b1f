// SIGTERM and SIGINT reach the event loop as calls, and the handlers in place before
// are back once the watcher is gone.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <vector>

#include "platform/shutdown_signals.h"

namespace korvalen::test {
namespace {

volatile std::sig_atomic_t earlierHandlerRan = 0;
void EarlierHandler(int) { earlierHandlerRan = 1; }

std::vector<int> RaiseAndCollect(std::initializer_list<int> numbers) {
  std::vector<int> seen;
  QEventLoop loop;
  ShutdownSignals watcher([&](int number) {
    seen.push_back(number);
    if (seen.size() == numbers.size()) loop.quit();
  });
  EXPECT_TRUE(watcher.Installed());
  for (int number : numbers) std::raise(number);
  EXPECT_TRUE(seen.empty()) << "the handler itself calls nothing";
  QTimer::singleShot(10'000, &loop, &QEventLoop::quit);  // a safety net, not a measure
  loop.exec();
  return seen;
}

TEST(ShutdownSignals, DeliversEachSignalOnTheEventLoop) {
  EXPECT_EQ(RaiseAndCollect({SIGTERM}), std::vector<int>{SIGTERM});
  EXPECT_EQ(RaiseAndCollect({SIGINT, SIGTERM}), (std::vector<int>{SIGINT, SIGTERM}));
}

TEST(ShutdownSignals, RestoresTheEarlierHandlers) {
  struct sigaction mine {}, saved {};
  mine.sa_handler = EarlierHandler;
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &mine, &saved), 0);
  { ShutdownSignals watcher([](int) {}); }
  earlierHandlerRan = 0;
  std::raise(SIGTERM);
  EXPECT_EQ(earlierHandlerRan, 1);
  sigaction(SIGTERM, &saved, nullptr);
}

}  // namespace
}  // namespace korvalen::test
