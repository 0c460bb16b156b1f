/*
 * Accepts connections on a loopback port, opens one to the target for each, and gives the pair its
 * own thread in Relay. There two Streams, one per direction, queue what they read with the time it
 * may go on, and the loop alternates between sending what is due and polling for more. A cue
 * splits the queue at a byte count: what follows is held longer or replaced by a cut. Waits in
 * poll last about kStopCheck at most, which is how the destructor's stop_ gets noticed.
 */
#include "latency_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

namespace korvalen::test {
namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kStopCheck = std::chrono::milliseconds(20);

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// What is held back for one direction, and when each piece may go.
struct Pending {
  Clock::time_point due;
  std::string bytes;
  bool end = false;  // the sender closed its side
  bool cut = false;
};

class Stream {
 public:
  Stream(int from, int to, std::chrono::milliseconds delay, std::optional<LatencyRelay::Cue> cue)
      : from(from), to(to), delay_(delay), cue_(cue) {}

  // Reads what is there; false once the sender has closed its side.
  void Read() {
    char buffer[65536];
    const ssize_t n = Receive(buffer, sizeof buffer);
    if (n <= 0) {
      open = false;
      // The end is queued like data, so the close reaches the other side after the bytes read
      // before it. A failed read is treated the same way.
      Hold({Due(), {}, true, false});
      return;
    }
    std::string bytes(buffer, static_cast<size_t>(n));
    // atByte is never below passed_ here, since an earlier chunk reaching past it would have used
    // up the cue, so the subtraction cannot wrap. With passed_ at 1000, a chunk of 500 and atByte
    // 1200, 200 bytes go on as usual and the cue applies to the other 300.
    if (cue_ && cue_->atByte < passed_ + bytes.size()) {
      const size_t before = cue_->atByte - passed_;
      if (before > 0) Hold({Due(), bytes.substr(0, before), false, false});
      bytes.erase(0, before);
      passed_ += before;
      if (cue_->cut) {
        Hold({Due(), {}, false, true});
        open = false;
        cue_.reset();
        return;
      }
      // Due() never returns less than last_, so raising it holds back the rest of this chunk and
      // later ones too. With a delay of 50 ms and a stall of 300, a chunk arriving at 0 is due at
      // 350, and one arriving at 100 also at 350 instead of 150.
      last_ = Due() + cue_->stall;
      cue_.reset();
    }
    passed_ += bytes.size();
    Hold({Due(), std::move(bytes), false, false});
  }

  // Sends what is due; false when the connection is to end (cut, or a side gone).
  bool SendDue(Clock::time_point now) {
    while (!held_.empty() && held_.front().due <= now) {
      Pending piece = std::move(held_.front());
      held_.pop_front();
      if (piece.cut) return false;
      // Only the write side is shut, so the opposite direction can still finish.
      if (piece.end) {
        ::shutdown(to, SHUT_WR);
        finished = true;
        continue;
      }
      // The sockets block, so a short count means that the send limit set in Relay ran out or the
      // send failed; either ends the connection.
      if (::send(to, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL) !=
          static_cast<ssize_t>(piece.bytes.size())) {
        return false;
      }
    }
    return true;
  }

  std::optional<Clock::time_point> NextDue() const {
    if (held_.empty()) return std::nullopt;
    return held_.front().due;
  }

  const int from;
  const int to;
  bool open = true;
  bool finished = false;

 private:
  // Like recv; also notes when the kernel received the bytes, so that a relay thread
  // woken late on a busy machine does not add its own delay to the one it was set.
  ssize_t Receive(char* buffer, size_t size) {
    iovec data{buffer, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(from, &message, 0);
    arrived_ = Clock::now();
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); n > 0 && c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
      timespec stamp{};
      std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
      const auto wall =
          std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
      const auto age = std::chrono::system_clock::now() - wall;
      // Turns the wall-clock stamp into steady time by its age: read 3 ms after arrival, the chunk
      // counts as having arrived 3 ms ago. A negative age, as after the system clock is set back,
      // is ignored.
      if (age > Clock::duration::zero()) arrived_ -= std::chrono::duration_cast<Clock::duration>(age);
    }
    return n;
  }
  // Due times never decrease, which keeps the bytes in order and the front of held_ the earliest
  // piece.
  Clock::time_point Due() const { return std::max(arrived_ + delay_, last_); }
  void Hold(Pending piece) {
    last_ = piece.due;
    held_.push_back(std::move(piece));
  }

  std::chrono::milliseconds delay_;
  std::optional<LatencyRelay::Cue> cue_;
  size_t passed_ = 0;
  Clock::time_point last_;
  Clock::time_point arrived_;
  std::deque<Pending> held_;
};
}  // namespace

void RunLikeTheNetwork() {
  const sched_param priority{1};
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);  // refused without privilege: no matter
}

LatencyRelay::LatencyRelay(int targetPort, std::chrono::milliseconds delay, std::optional<Cue> cue)
    : targetPort_(targetPort), delay_(delay), cue_(cue) {
  std::signal(SIGPIPE, SIG_IGN);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the system choose a free port, which getsockname then reads back.
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the relay cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

LatencyRelay::~LatencyRelay() {
  stop_ = true;
  // With the acceptor joined first, connections_ can no longer grow while it is walked.
  acceptor_.join();
  for (std::thread& connection : connections_) connection.join();
  ::close(listenFd_);
}

void LatencyRelay::Accept() {
  RunLikeTheNetwork();
  while (!stop_) {
    pollfd waiting{listenFd_, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(kStopCheck.count())) != 1) continue;
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = Loopback(targetPort_);
    if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
      ::close(client);
      if (server >= 0) ::close(server);
      continue;
    }
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, client, server] { Relay(client, server); });
  }
}

void LatencyRelay::Relay(int client, int server) const {
  RunLikeTheNetwork();
  const timeval sendLimit{2, 0};  // a peer that stops reading must not hold the teardown
  const int on = 1;
  for (int fd : {client, server}) {
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  }
  const auto cueFor = [this](LatencyRelay::Direction d) { return cue_ && cue_->direction == d ? cue_ : std::nullopt; };
  Stream up(client, server, delay_, cueFor(Direction::ToServer));
  Stream down(server, client, delay_, cueFor(Direction::ToClient));
  while (!stop_ && !(up.finished && down.finished)) {
    const Clock::time_point now = Clock::now();
    if (!up.SendDue(now) || !down.SendDue(now)) break;
    auto wait = kStopCheck;
    for (const auto& due : {up.NextDue(), down.NextDue()}) {
      if (due) {
        // Rounded up: 0.4 ms left becomes 1, where rounding down would poll with 0 and spin until
        // the piece is due.
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*due - now));
      }
    }
    pollfd fds[2];
    Stream* readers[2];
    nfds_t count = 0;
    for (Stream* d : {&up, &down}) {
      if (!d->open) continue;
      fds[count] = {d->from, POLLIN, 0};
      readers[count++] = d;
    }
    // count is 0 when both senders have closed but pieces are still held; poll is then just a
    // sleep until the next one is due or stop_ must be checked.
    if (::poll(fds, count, static_cast<int>(std::max(wait.count(), 0L))) <= 0) continue;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents != 0) readers[i]->Read();
    }
  }
  ::close(client);
  ::close(server);
}

}  // namespace korvalen::test
