/*
 * Records a quit request in an atomic flag and wakes a reader through a non-blocking pipe.
 */
#include "platform/quit_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korvalen {

static_assert(std::atomic<bool>::is_always_lock_free, "Make runs in signal handlers");

QuitRequest::QuitRequest() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readFd_ = fds[0];
  writeFd_ = fds[1];
}

QuitRequest::~QuitRequest() {
  if (readFd_ >= 0) ::close(readFd_);
  if (writeFd_ >= 0) ::close(writeFd_);
}

void QuitRequest::Make() noexcept {
  // Only the first request writes a byte; without a pipe, the flag alone carries it.
  if (pending_.exchange(true, std::memory_order_acq_rel) || writeFd_ < 0) return;
  // A signal handler must leave errno as the interrupted code had it.
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(writeFd_, &byte, 1);
  errno = savedErrno;
}

}  // namespace korvalen
