/*
 * Holds a single-instance lock by binding a Unix socket to an abstract name. The kernel gives the
 * name to one socket at a time and frees it when the descriptor closes, even after a crash, so no
 * stale lock remains. Acquire returns false only when the name is taken; if the lock cannot be
 * tried, it reports why and returns true without holding it.
 */
#include "platform/instance_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/debug_output.h"

namespace korvalen {

InstanceLock::InstanceLock(const QString& name) : name_(name) {}

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::Acquire() {
  if (Held()) return true;
  const QByteArray name = name_.toUtf8();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The leading NUL of sun_path selects the abstract namespace.
  if (name.isEmpty() || static_cast<size_t>(name.size()) >= sizeof(address.sun_path)) {
    DebugOutput(QStringLiteral("Korvalen::InstanceLock - unusable name '%1'\n").arg(name_));
    return true;
  }
  std::memcpy(address.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
  // An abstract name ends at the given length, not at a NUL: "abc" needs the offset of sun_path
  // plus 4.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

  // Close-on-exec, so a program started from here (the relaunch) cannot inherit the lock.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    DebugOutput(QStringLiteral("Korvalen::InstanceLock - socket failed: %1\n")
                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return true;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    // Saved first, because close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EADDRINUSE) return false;
    DebugOutput(
        QStringLiteral("Korvalen::InstanceLock - bind failed: %1\n").arg(QString::fromLocal8Bit(std::strerror(error))));
    return true;
  }
  native_ = fd;
  held_ = true;
  return true;
}

void InstanceLock::Release() {
  if (!held_) return;
  ::close(static_cast<int>(native_));
  held_ = false;
}

}  // namespace korvalen
