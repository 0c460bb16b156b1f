#pragma once
// A loopback TCP relay that makes a server look far away: every chunk read in either
// direction is passed on only after a set delay. On cue it stalls or cuts one direction
// when a given number of bytes has passed, once per connection.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvalen::test {

// Lets the calling thread run as soon as it is woken, ahead of ordinary threads (where
// the system allows it): the test's stand-ins for far servers and networks then keep
// their timing on a busy machine, as real ones would. Their threads only ever block.
void RunLikeTheNetwork();

class LatencyRelay {
 public:
  enum class Direction { ToServer, ToClient };
  struct Cue {
    Direction direction = Direction::ToClient;
    size_t atByte = 0;  // the bytes before it pass as usual
    std::chrono::milliseconds stall{0};
    bool cut = false;  // close both sides instead of stalling
  };

  // Relays 127.0.0.1:Port() to 127.0.0.1:targetPort.
  LatencyRelay(int targetPort, std::chrono::milliseconds delay, std::optional<Cue> cue = std::nullopt);
  ~LatencyRelay();
  LatencyRelay(const LatencyRelay&) = delete;
  LatencyRelay& operator=(const LatencyRelay&) = delete;

  int Port() const { return port_; }

 private:
  void Accept();
  void Relay(int client, int server) const;

  int targetPort_;
  std::chrono::milliseconds delay_;
  std::optional<Cue> cue_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace korvalen::test
