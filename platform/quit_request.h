#pragma once
// The one answer to "is the program on its way out". A request to end, once made, holds
// until the process has ended: the cycle, the download and the writing of city files all
// ask this flag, so no waiter can take the request away from the others by seeing it
// first, and nothing new starts after it.

#include <atomic>

namespace korvalen {

class QuitRequest {
 public:
  QuitRequest();
  ~QuitRequest();
  QuitRequest(const QuitRequest&) = delete;
  QuitRequest& operator=(const QuitRequest&) = delete;

  // Safe from a signal handler and from any thread; a second call changes nothing.
  void Make() noexcept;
  bool Pending() const noexcept { return pending_.load(std::memory_order_acquire); }
  // Readable from the request on, for as long as this object lives, and never read from:
  // a blocking wait (a download) watches it and ends at once. On Windows a socket.
  // -1 when none could be made: the request then still holds, only a wait is not cut short.
  int WakeFd() const { return readFd_; }

 private:
  std::atomic<bool> pending_{false};
  int readFd_ = -1;
  int writeFd_ = -1;
};

}  // namespace korvalen
