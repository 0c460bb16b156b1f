/*
 * Feeds hand-built D-Bus messages to the request watch and reads back the menu positions it has
 * queued. The queue is shared by the whole process, so the fixture empties it around each test.
 * The tests cover the order in which positions come out, which messages are let in, the thread
 * they are noted on, and what is left after a reset or a flood.
 */
#include "tray/host_menu_requests.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QThread>

#include "qt_printers.h"

namespace korvalen {
namespace {

const QString kPath = QStringLiteral("/StatusNotifierItem");
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");

// The service name only serves to build the message; nothing here is sent over a bus.
QDBusMessage Call(const QString& path, const QString& interface, const QString& member, QList<QVariant> args) {
  QDBusMessage message =
      QDBusMessage::createMethodCall(QStringLiteral("org.kde.StatusNotifierItem-1-1"), path, interface, member);
  message.setArguments(args);
  return message;
}

// The coordinates are two signed ints; the case below that passes 1u and 2u differs from this in
// type alone.
QDBusMessage MenuRequest(int x, int y) { return Call(kPath, kItem, QStringLiteral("ContextMenu"), {x, y}); }

class HostMenuRequestsTest : public testing::Test {
 protected:
  void SetUp() override { ForgetHostMenuRequests(); }
  void TearDown() override { ForgetHostMenuRequests(); }
};

TEST_F(HostMenuRequestsTest, EachActivationTakesTheOldestRequestOnce) {
  EXPECT_EQ(TakeHostMenuPosition(), std::nullopt);
  NoteHostMenuRequest(MenuRequest(150, 300));
  NoteHostMenuRequest(MenuRequest(-20, 7));  // a screen left of the primary one
  EXPECT_EQ(TakeHostMenuPosition(), QPoint(150, 300));
  NoteHostMenuRequest(MenuRequest(0, 0));
  EXPECT_EQ(TakeHostMenuPosition(), QPoint(-20, 7));
  EXPECT_EQ(TakeHostMenuPosition(), QPoint(0, 0));
  EXPECT_EQ(TakeHostMenuPosition(), std::nullopt);
}

// Calls that never reach the item's handler as a menu request must not be paired with a
// later activation.
TEST_F(HostMenuRequestsTest, OtherCallsAreNotRequests) {
  const QString menu = QStringLiteral("ContextMenu");
  struct Case {
    const char* what;
    QDBusMessage message;
  };
  const Case cases[] = {
      {"Activate", Call(kPath, kItem, QStringLiteral("Activate"), {1, 2})},
      {"SecondaryActivate", Call(kPath, kItem, QStringLiteral("SecondaryActivate"), {1, 2})},
      {"another path", Call(QStringLiteral("/MenuBar"), kItem, menu, {1, 2})},
      {"another interface", Call(kPath, QStringLiteral("org.freedesktop.StatusNotifierItem"), menu, {1, 2})},
      {"no interface", Call(kPath, QString(), menu, {1, 2})},
      {"unsigned coordinates", Call(kPath, kItem, menu, {1u, 2u})},
      {"one coordinate", Call(kPath, kItem, menu, {1})},
      {"three coordinates", Call(kPath, kItem, menu, {1, 2, 3})},
      {"a signal of that name", QDBusMessage::createSignal(kPath, kItem, menu) << 1 << 2},
      {"a reply", MenuRequest(1, 2).createReply()},
  };
  // Taking right after each note also empties the queue, so a message let in by mistake fails
  // under its own case and not under a later one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoteHostMenuRequest(c.message);
    EXPECT_EQ(TakeHostMenuPosition(), std::nullopt);
  }
}

// Qt runs the watch on the sending thread for calls made inside the process.
TEST_F(HostMenuRequestsTest, CallsSeenOffTheMainThreadAreIgnored) {
  std::unique_ptr<QThread> thread(QThread::create([] { NoteHostMenuRequest(MenuRequest(5, 6)); }));
  thread->start();
  // The wait also orders the two threads: the note has returned before the main thread looks for a
  // position.
  ASSERT_TRUE(thread->wait(10000));
  EXPECT_EQ(TakeHostMenuPosition(), std::nullopt);
}

TEST_F(HostMenuRequestsTest, ForgottenOrOverflowingRequestsAreDropped) {
  NoteHostMenuRequest(MenuRequest(1, 1));
  ForgetHostMenuRequests();
  EXPECT_EQ(TakeHostMenuPosition(), std::nullopt);

  // Far more requests than activations: only the newest few are kept.
  for (int i = 0; i < 100; ++i) NoteHostMenuRequest(MenuRequest(i, i));
  std::vector<int> kept;
  while (auto at = TakeHostMenuPosition()) kept.push_back(at->x());
  ASSERT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), 100u);
  // Ending at 99 and rising by one means that the oldest were dropped and no gap was left. The
  // exact limit is not fixed here, only that between 1 and 99 requests survive.
  EXPECT_EQ(kept.back(), 99);
  for (size_t i = 1; i < kept.size(); ++i) EXPECT_EQ(kept[i], kept[i - 1] + 1);
}

}  // namespace
}  // namespace korvalen
