// SIGTERM and SIGINT reach the event loop as calls, the program's quit request holds from
// the signal on, and the handlers in place before are back once the watcher is gone.

#include <gtest/gtest.h>
#include <poll.h>

#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <vector>

#include "platform/quit_request.h"
#include "platform/shutdown_signals.h"

namespace korvalen::test {
namespace {

volatile std::sig_atomic_t earlierHandlerRan = 0;
void EarlierHandler(int) { earlierHandlerRan = 1; }

bool Readable(int fd) {
  pollfd watched{fd, POLLIN, 0};
  return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

std::vector<int> RaiseAndCollect(QuitRequest& quit, std::initializer_list<int> numbers) {
  std::vector<int> seen;
  QEventLoop loop;
  ShutdownSignals watcher(quit, [&](int number) {
    seen.push_back(number);
    if (seen.size() == numbers.size()) loop.quit();
  });
  EXPECT_TRUE(watcher.Installed());
  for (int number : numbers) std::raise(number);
  EXPECT_TRUE(seen.empty()) << "the handler itself calls nothing";
  EXPECT_TRUE(quit.Pending()) << "the request holds before the event loop has run";
  QTimer::singleShot(10'000, &loop, &QEventLoop::quit);  // a safety net, not a measure
  loop.exec();
  return seen;
}

TEST(ShutdownSignals, DeliversEachSignalOnTheEventLoop) {
  QuitRequest first;
  EXPECT_EQ(RaiseAndCollect(first, {SIGTERM}), std::vector<int>{SIGTERM});
  QuitRequest second;
  EXPECT_EQ(RaiseAndCollect(second, {SIGINT, SIGTERM}), (std::vector<int>{SIGINT, SIGTERM}));
}

// Whoever looks first, the request is still there for the next one: a download that
// starts after the event loop has handled the signal ends at its first wait.
TEST(ShutdownSignals, TheRequestHoldsAfterTheEventLoopHandledIt) {
  QuitRequest quit;
  ASSERT_NE(quit.WakeFd(), -1);
  EXPECT_FALSE(quit.Pending());
  EXPECT_FALSE(Readable(quit.WakeFd()));
  EXPECT_EQ(RaiseAndCollect(quit, {SIGTERM}), std::vector<int>{SIGTERM});
  EXPECT_TRUE(quit.Pending());
  EXPECT_TRUE(Readable(quit.WakeFd()));
  quit.Make();
  EXPECT_TRUE(quit.Pending());
  EXPECT_TRUE(Readable(quit.WakeFd()));
}

TEST(ShutdownSignals, RestoresTheEarlierHandlers) {
  struct sigaction mine {
  }, saved{};
  mine.sa_handler = EarlierHandler;
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &mine, &saved), 0);
  QuitRequest quit;
  {
    ShutdownSignals watcher(quit, [](int) {});
  }
  earlierHandlerRan = 0;
  std::raise(SIGTERM);
  EXPECT_EQ(earlierHandlerRan, 1);
  EXPECT_FALSE(quit.Pending());
  sigaction(SIGTERM, &saved, nullptr);
}

}  // namespace
}  // namespace korvalen::test
