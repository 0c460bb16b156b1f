/*
 * Checks that InstanceLock lets one holder at a time have a name, and that the lock is an abstract
 * Unix socket address, which the kernel frees when its last descriptor closes. Rivals are other
 * InstanceLock objects in this process, a plain bind by ForeignBind, and forked children for
 * sudden death and for inheritance across exec. Each test draws fresh names, so runs do not
 * disturb each other.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QUuid>
#include <cstddef>
#include <cstring>

#include "debug_capture.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

// Always 49 ASCII characters: a prefix of 13 and a UUID of 36.
QString UniqueName() { return QStringLiteral("KorvalenTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A child process, killed with SIGKILL and reaped when the test lets go of it.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t Pid() const { return pid_; }
  // waitpid returns only when the process has ended and its descriptors are closed, so the lock
  // can be taken right afterwards. Resetting pid_ keeps the destructor from signalling a number
  // that may by then belong to another process.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

TEST(InstanceLockTest, OneHolderPerNameUntilReleased) {
  const QString name = UniqueName();
  InstanceLock first(name);
  EXPECT_FALSE(first.Held());
  ASSERT_TRUE(first.Acquire());
  EXPECT_TRUE(first.Held());
  EXPECT_TRUE(first.Acquire());  // already ours
  EXPECT_TRUE(first.Held());

  InstanceLock second(name);
  EXPECT_FALSE(second.Acquire());
  EXPECT_FALSE(second.Held());

  InstanceLock otherName(UniqueName());
  EXPECT_TRUE(otherName.Acquire());
  EXPECT_TRUE(otherName.Held());

  first.Release();
  EXPECT_FALSE(first.Held());
  EXPECT_TRUE(second.Acquire());
  EXPECT_TRUE(second.Held());
  // Having held the lock before gives no claim to it: second owns the name now.
  EXPECT_FALSE(first.Acquire());
}

// Another program (a monitor, the relaunched copy) finds the lock at the abstract
// address of exactly the name; returns whether that address could be bound.
bool ForeignBind(const QString& name, int* keep = nullptr) {
  const QByteArray bytes = name.toUtf8();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The first byte of sun_path stays zero from the initialisation, which makes the address
  // abstract; the name follows without a terminator.
  std::memcpy(address.sun_path + 1, bytes.constData(), static_cast<size_t>(bytes.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The length is part of an abstract address, so it must count exactly the zero byte and the
  // name. Passing sizeof address would bind a different, zero-padded name.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + bytes.size());
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  // With keep the caller owns the socket and must close it; otherwise it is closed here and the
  // address is free again at once.
  if (bound && keep != nullptr)
    *keep = fd;
  else
    ::close(fd);
  return bound;
}

TEST(InstanceLockTest, TheLockIsTheAbstractAddressOfTheWholeName) {
  const QString name = UniqueName();
  InstanceLock lock(name);
  ASSERT_TRUE(lock.Acquire());
  ASSERT_TRUE(lock.Held());
  EXPECT_FALSE(ForeignBind(name));
  // A name one character shorter is another lock, in both directions.
  EXPECT_TRUE(ForeignBind(name.chopped(1)));
  InstanceLock longer(name + u'x');
  EXPECT_TRUE(longer.Acquire());
  EXPECT_TRUE(longer.Held());
  lock.Release();

  int foreign = -1;
  ASSERT_TRUE(ForeignBind(name, &foreign));
  EXPECT_FALSE(lock.Acquire());
  ::close(foreign);
  EXPECT_TRUE(lock.Acquire());
}

TEST(InstanceLockTest, DestructorReleases) {
  const QString name = UniqueName();
  {
    InstanceLock held(name);
    ASSERT_TRUE(held.Acquire());
  }
  InstanceLock next(name);
  EXPECT_TRUE(next.Acquire());
  EXPECT_TRUE(next.Held());
}

TEST(InstanceLockTest, HolderKilledWithSigkillLeavesNothingBehind) {
  const QString name = UniqueName();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child never returns into the test framework. It reports over the pipe whether it got the
  // lock, then sleeps until killed.
  if (pid == 0) {
    ::close(ready[0]);
    InstanceLock lock(name);
    const char held = lock.Acquire() && lock.Held() ? 'y' : 'n';
    (void)!::write(ready[1], &held, 1);
    for (;;) ::pause();
  }
  Child child(pid);
  ::close(ready[1]);
  char held = 0;
  // Blocks until the child has tried the lock. As the parent has closed its own write end, a child
  // that died early gives 0 here instead of a hang.
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(held, 'y');

  InstanceLock mine(name);
  EXPECT_FALSE(mine.Acquire());
  child.Kill();
  EXPECT_TRUE(mine.Acquire());
  EXPECT_TRUE(mine.Held());
}

TEST(InstanceLockTest, ProgramsStartedByTheHolderDoNotInheritIt) {
  const QString name = UniqueName();
  InstanceLock lock(name);
  ASSERT_TRUE(lock.Acquire());
  // Forked after Acquire, so the child starts with a copy of the lock's socket. Unless exec closes
  // it, the name stays taken after Release below.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Child child(pid);
  // Wait until the child is the other program, so the inherited descriptors are settled.
  const QByteArray exe = QByteArray("/proc/") + QByteArray::number(pid) + "/exe";
  char target[256] = {};
  // Polls for about five seconds at most, a millisecond apart.
  for (int i = 0; i < 5000; ++i) {
    const ssize_t n = ::readlink(exe.constData(), target, sizeof target - 1);
    if (n > 0 && QByteArray(target, n).endsWith("sleep")) break;
    ::usleep(1000);
  }
  lock.Release();
  InstanceLock relaunched(name);
  EXPECT_TRUE(relaunched.Acquire());
  EXPECT_TRUE(relaunched.Held());
}

TEST(InstanceLockTest, UnusableNameIsReportedAndDoesNotStopTheProgram) {
  // An abstract address holds a NUL and at most 107 bytes of name.
  const struct {
    qsizetype length;
    bool held;
  } cases[] = {{0, false}, {107, true}, {108, false}, {200, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    // 249 characters before the cut, enough for each length in the table.
    const QString name = (UniqueName() + QString(200, u'k')).left(c.length);
    test::DebugCapture debug;
    InstanceLock lock(name);
    // For an unusable name Acquire still returns true, meaning the program may go on; only Held
    // tells whether the lock is really owned.
    EXPECT_TRUE(lock.Acquire());
    EXPECT_EQ(lock.Held(), c.held);
    const QStringList expected =
        c.held ? QStringList{} : QStringList{QStringLiteral("Korvalen::InstanceLock - unusable name '%1'\n").arg(name)};
    EXPECT_EQ(debug.Lines(), expected);
  }
}

}  // namespace
}  // namespace korvalen
