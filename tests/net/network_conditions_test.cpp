// Downloads over networks as they are, not as loopback is: a server 140 ms away, stalls
// at each step, a connect or a name lookup that never answers, a trickle, an endless
// body, a quit request. 180 ms bounds each single wait, not the sum of them.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "debug_capture.h"
#include "download_expectations.h"
#include "latency_relay.h"
#include "loopback_server.h"
#include "manual_clock.h"
#include "net/feed_download.h"
#include "private_etc.h"
#include "qt_printers.h"
#include "test_certs.h"
#include "tiny_proxy.h"

namespace korvalen::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
const int kTimedOut = 28;
// Time beyond a bound that a busy machine may add: reading the trusted authorities
// before the transfer alone takes up to a second in a sanitizer build.
const milliseconds kSlack{3000};

// What one call of Download saw. failure is set only if exactly one line was logged and an error
// text was found in it, so an empty failure may also mean several lines.
struct Outcome {
  bool result = false;
  FeedState state;
  QStringList lines;
  std::optional<NetworkError> failure;
  milliseconds elapsed{0};
};

// Runs ObtainXML once and gathers its effects. FeedText starts with old text so that a failure
// that leaves it in place shows up in ExpectNetworkError, and the capture begins before the call
// so that its lines are caught from the start.
Outcome Download(const FeedDownloader& downloader, const QString& url, const ProxyConfig& proxy = {}) {
  Outcome outcome;
  outcome.state.FeedText = QStringLiteral("previous feed");
  DebugCapture capture;
  const Clock::time_point start = Clock::now();
  outcome.result = downloader.ObtainXML(url, proxy, outcome.state);
  outcome.elapsed = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  outcome.lines = capture.Lines();
  if (outcome.lines.size() == 1) {
    if (const auto error = ErrorTextOf(outcome.lines[0])) outcome.failure = ParseNetworkError(*error);
  }
  return outcome;
}

// Expects a failure reported as a network-level error with `code` at `step`, nothing kept.
void ExpectNetworkError(const Outcome& outcome, int code, int step) {
  EXPECT_FALSE(outcome.result);
  EXPECT_TRUE(outcome.state.FeedText.isEmpty());
  EXPECT_TRUE(outcome.state.Failed);
  // Guards the dereferences below. A failed ASSERT returns only from this helper, so the calling
  // test goes on to its own checks.
  ASSERT_TRUE(outcome.failure) << outcome.lines.join("|").toStdString();
  EXPECT_EQ(outcome.failure->code, code) << outcome.failure->text.toStdString();
  EXPECT_EQ(outcome.failure->step, step) << outcome.failure->text.toStdString();
  EXPECT_FALSE(outcome.failure->text.trimmed().isEmpty());
}

// Without a Content-Length the body lasts until the server closes, so the client cannot tell how
// much is still to come; the trickle and the endless body need that.
std::string Head(const char* extra = "") { return std::string("HTTP/1.0 200 OK\r\n") + extra + "\r\n"; }

// Ten pieces of 9 characters, "<piece0/>" to "<piece9/>", 90 in all. TenPiecesApart announces this
// size and must send the same text, or the body would not fit its Content-Length.
std::string TenPieces() {
  std::string all;
  for (int i = 0; i < 10; ++i) all += "<piece" + std::to_string(i) + "/>";
  return all;
}

// Each gap of 100 ms is below the 180 ms bound while the ten together take about a second, so a
// bound on the sum would fail this reply.
Reply TenPiecesApart() {
  Reply reply{{HttpHead(200, TenPieces().size()), 0}};
  for (int i = 0; i < 10; ++i) reply.push_back({"<piece" + std::to_string(i) + "/>", 100});
  return reply;
}

// --- the table: a server as far away as a provider in another region ---------------------

struct ConditionCase {
  const char* name;
  bool tls;
  bool viaProxy;
  milliseconds delay;  // added by the relay in each direction
  Reply reply;
  std::optional<LatencyRelay::Cue> cue;
  std::optional<std::pair<int, int>> failure;  // code and step; none: the feed arrives
  // GoogleTest finds this function by argument-dependent lookup and prints the name; otherwise it
  // would dump the bytes of the struct.
  friend void PrintTo(const ConditionCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kFeed = "<feed>far away</feed>";
// 70 ms each way make a round trip of 140 ms, which still fits into the 180 ms bound.
const milliseconds kFar{70};
// 300 ms of silence is well over the bound of 180 ms, so the client must give up first.
const LatencyRelay::Cue kServerSilent{LatencyRelay::Direction::ToClient, 0, milliseconds(300)};

class NetConditions : public ::testing::TestWithParam<ConditionCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QTemporaryDir dir_;
};

// The far end is built first, because the relay needs the port of what it forwards to. The locals
// are destroyed in reverse order, so the relay goes before the proxy and the server, and the
// changed trust is undone after them.
TEST_P(NetConditions, EachWaitIsBoundedNotTheirSum) {
  const ConditionCase& c = GetParam();
  std::optional<TestCerts> certs;
  std::optional<SystemTrust> trust;
  if (c.tls) {
    certs = MakeTestCerts(dir_.path());
    trust.emplace(certs->caFile, dir_.path());
  }
  LoopbackServer server([&c](const RequestHead&) { return c.reply; },
                        c.tls ? std::optional(certs->trusted) : std::nullopt);
  std::optional<TinyProxy> tinyproxy;
  if (c.viaProxy) tinyproxy.emplace(dir_.path());
  // The relay stands in front of whatever the program talks to: the proxy or the server.
  LatencyRelay relay(c.viaProxy ? tinyproxy->Port() : server.Port(), c.delay, c.cue);
  QString url = server.Url("/feed");
  ProxyConfig proxy;
  if (c.viaProxy) {
    proxy = {true, QStringLiteral("127.0.0.1"), relay.Port()};
  } else {
    // Only the port changes, as in ":40001/" to ":40002/"; the colon and the slash keep other
    // digits of the URL from matching. Through the proxy the URL keeps the server's own port,
    // because the relay then delays only the way to the proxy.
    url.replace(QStringLiteral(":%1/").arg(server.Port()), QStringLiteral(":%1/").arg(relay.Port()));
  }
  ManualClock clock;
  FeedDownloader downloader(clock);

  const Outcome outcome = Download(downloader, url, proxy);

  if (c.failure) {
    ExpectNetworkError(outcome, c.failure->first, c.failure->second);
  } else {
    EXPECT_TRUE(outcome.result) << outcome.lines.join("|").toStdString();
    EXPECT_EQ(outcome.lines, QStringList{WorkLine(0)});
    EXPECT_FALSE(outcome.state.Failed);
  }
  std::printf("%s: %lld ms\n", c.name, static_cast<long long>(outcome.elapsed.count()));
}

// The first five cases must succeed. The stalls last 300 ms against a bound of 180 and differ in
// where they fall: stall_before_head starts with an empty piece, which writes nothing and only
// waits, and stall_in_body first sends 6 of the 21 bytes of kFeed. cut_in_body lets the head and 5
// bytes, "<feed", through and then cuts, so 16 announced bytes are missing; it expects another
// code than the stalls because no wait runs out.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetConditions,
    ::testing::Values(ConditionCase{"https", true, false, kFar, HttpReply(200, kFeed), {}, {}},
                      ConditionCase{"http", false, false, kFar, HttpReply(200, kFeed), {}, {}},
                      ConditionCase{"https_via_tinyproxy", true, true, kFar, HttpReply(200, kFeed), {}, {}},
                      ConditionCase{"http_via_tinyproxy", false, true, kFar, HttpReply(200, kFeed), {}, {}},
                      ConditionCase{"body_in_ten_pieces_100ms_apart", true, false, kFar, TenPiecesApart(), {}, {}},
                      ConditionCase{"stall_in_tls_handshake", true, false, kFar, HttpReply(200, kFeed), kServerSilent,
                                    std::pair{kTimedOut, 33}},
                      ConditionCase{"stall_in_proxy_connect", true, true, kFar, HttpReply(200, kFeed), kServerSilent,
                                    std::pair{kTimedOut, 33}},
                      ConditionCase{"stall_before_head",
                                    true,
                                    false,
                                    kFar,
                                    {{"", 300}, {HttpHead(200, kFeed.size()) + kFeed, 0}},
                                    {},
                                    std::pair{kTimedOut, 33}},
                      ConditionCase{"stall_in_body",
                                    true,
                                    false,
                                    kFar,
                                    {{HttpHead(200, kFeed.size()) + "<feed>", 300}, {kFeed.substr(6), 0}},
                                    {},
                                    std::pair{kTimedOut, 41}},
                      ConditionCase{
                          "cut_in_body", false, false, kFar, HttpReply(200, kFeed),
                          LatencyRelay::Cue{
                              LatencyRelay::Direction::ToClient, HttpHead(200, kFeed.size()).size() + 5, {}, true},
                          std::pair{18, 41}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- waits that never end, and downloads that never end ----------------------------------

// A loopback port whose backlog is full: the kernel drops new connection requests, so
// a connect to it neither succeeds nor fails, as with a host that drops packets.
class HangingConnectPort {
 public:
  // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed step is only recorded
  // and the code runs on. Backlog 0 keeps the queue as short as the kernel allows, and nothing
  // here calls accept, so finished connections stay in it.
  HangingConnectPort() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(listen_, 0), 0);
    EXPECT_EQ(::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
    // Fill the queue until a connect hangs; the kernel then drops every later request.
    for (int i = 0; i < 8; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      fillers_.push_back(fd);
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      pollfd done{fd, POLLOUT, 0};
      // No answer within 300 ms on loopback means that the queue is full. A connect that completes
      // makes poll return 1, and the loop adds another filler, which stays open to hold its place.
      if (::poll(&done, 1, 300) == 0) return;
    }
    ADD_FAILURE() << "the listen queue never filled";
  }
  ~HangingConnectPort() {
    for (int fd : fillers_) ::close(fd);
    ::close(listen_);
  }
  int Port() const { return port_; }

 private:
  int listen_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

TEST(NetStalls, ConnectThatHangsFailsOnItsOwnWait) {
  HangingConnectPort port;
  ManualClock clock;
  FeedDownloader downloader(clock);

  const Outcome outcome = Download(downloader, QStringLiteral("http://127.0.0.1:%1/feed").arg(port.Port()));

  ExpectNetworkError(outcome, kTimedOut, 33);
  EXPECT_LT(outcome.elapsed, kSlack);  // not the total deadline, nor the kernel's retries
  std::printf("hanging connect failed after %lld ms\n", static_cast<long long>(outcome.elapsed.count()));
}

// A name server on 127.0.0.1 that takes every question and answers none.
class SilentNameServer {
 public:
  // Binding is enough: the kernel takes the packets and queues them unread. With no socket on the
  // port the resolver would be refused at once, and there would be no wait to test.
  SilentNameServer() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // resolv.conf has no place for a port, so the server must sit on the standard one.
    address.sin_port = htons(53);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ADD_FAILURE() << "cannot take port 53: run through tests/support/private_namespaces";
    }
  }
  ~SilentNameServer() { ::close(fd_); }
  // The socket does not block, so with no question queued recv fails at once and the result is
  // false. Each call takes one packet off the queue, so a second call may give another answer.
  bool WasAsked() const {
    char packet[512];
    return ::recv(fd_, packet, sizeof packet, 0) > 0;
  }

 private:
  int fd_ = -1;
};

TEST(NetStalls, NameLookupHasABoundOfItsOwn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SilentNameServer nameServer;
  // Mounted before the download, so that the lookup goes to nameServer; the destructor uncovers
  // the old file when the test ends.
  PrivateEtcFile resolver("/etc/resolv.conf", "nameserver 127.0.0.1\n", dir.path());
  ManualClock clock;
  DownloadLimits limits;
  // Far above the 180 ms of a network wait, so the elapsed time shows which of the two limits
  // ended the lookup.
  limits.NameLookup = milliseconds(1000);
  FeedDownloader downloader(clock, limits);

  const Outcome outcome = Download(downloader, QStringLiteral("http://feed.korvalen.example/feed"));

  ExpectNetworkError(outcome, kTimedOut, 33);
  EXPECT_TRUE(nameServer.WasAsked());
  // Longer than any single wait for the network, bounded by its own limit.
  EXPECT_GE(outcome.elapsed, limits.NameLookup);
  EXPECT_LT(outcome.elapsed, limits.NameLookup + kSlack);
  std::printf("silent name server: failed after %lld ms\n", static_cast<long long>(outcome.elapsed.count()));
}

TEST(NetStalls, TrickleEndsAtTheTotalDeadline) {
  // A byte every 100 ms: every single wait is short, the download never ends.
  LoopbackServer server([](const RequestHead&) { return Reply{{Head(), 0}, {"x", 100, 100000}}; });
  ManualClock clock;
  DownloadLimits limits;
  // Ends the download after about 15 bytes; the reply itself would run for 100000 times 100 ms,
  // almost three hours.
  limits.Total = milliseconds(1500);
  FeedDownloader downloader(clock, limits);

  const Outcome outcome = Download(downloader, server.Url("/feed"));

  ExpectNetworkError(outcome, kTimedOut, 41);
  // libcurl's clock starts a moment after ours; the milliseconds are truncated.
  EXPECT_GE(outcome.elapsed, limits.Total - milliseconds(5));
  EXPECT_LT(outcome.elapsed, limits.Total + kSlack);
  std::printf("trickle: failed after %lld ms: %s\n", static_cast<long long>(outcome.elapsed.count()),
              outcome.failure ? outcome.failure->text.toUtf8().constData() : "");
}

// The second number in statm is the resident size in pages: 1000 pages of 4096 bytes give 1000 * 4
// = 4000 KiB. If it cannot be read the result is 0, which makes the growth computed from it
// larger, not smaller.
long ResidentKiB() {
  long pages = 0;
  long resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  if (statm != nullptr) std::fclose(statm);
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Linux gives ru_maxrss in KiB. It is the highest value in the life of the process and never
// falls, so memory used by earlier tests in the same run counts too.
long PeakResidentKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(NetStalls, EndlessBodyEndsAtTheSizeLimitWithBoundedMemory) {
  LoopbackServer server([](const RequestHead&) {
    // One piece of 64 KiB is repeated 2^40 times from a single copy, so the server, which runs in
    // the measured process, adds little to the memory itself.
    return Reply{{Head(), 0}, {std::string(64 * 1024, 'x'), 0, 1L << 40}};
  });
  ManualClock clock;
  DownloadLimits limits;
  // 48 MiB, or 768 pieces; the growth allowed below is twice that, 98304 KiB.
  limits.BodyBytes = qsizetype{48} << 20;
  FeedDownloader downloader(clock, limits);
  const long before = ResidentKiB();

  const Outcome outcome = Download(downloader, server.Url("/feed"));

  ExpectNetworkError(outcome, 63, 41);
  const long grownKiB = PeakResidentKiB() - before;
  EXPECT_LT(grownKiB, 2 * limits.BodyBytes / 1024);
  std::printf("endless body: failed after %lld ms, peak memory grew by %ld KiB (limit %lld KiB)\n",
              static_cast<long long>(outcome.elapsed.count()), grownKiB,
              static_cast<long long>(limits.BodyBytes / 1024));
}

// The main thread downloads while a second one plays the signal handler and writes to the pipe.
// requested needs no lock because it is read only after the join; ended is atomic because the
// helper polls it while the main thread sets it.
TEST(NetStalls, QuitRequestEndsTheDownloadAtOnce) {
  LoopbackServer server([](const RequestHead&) { return Reply{{Head(), 0}, {"x", 100, 100000}}; });
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
  ManualClock clock;
  FeedDownloader downloader(clock);
  downloader.WatchQuitRequests(pipeFds[0]);
  Clock::time_point requested;
  std::atomic<bool> ended = false;
  std::thread signal([&] {
    // As the signal handler does, once the download is under way. One that ended before
    // it reached the server fails below instead of keeping this thread waiting.
    while (server.Requests().empty() && !ended) std::this_thread::sleep_for(milliseconds(5));
    std::this_thread::sleep_for(milliseconds(300));
    requested = Clock::now();
    const char byte = 15;
    EXPECT_EQ(::write(pipeFds[1], &byte, 1), 1);
  });

  const Outcome outcome = Download(downloader, server.Url("/feed"));
  const Clock::time_point end = Clock::now();
  // Must be set before the join: if no request reached the server, the helper would otherwise loop
  // forever.
  ended = true;
  signal.join();
  const auto reaction = std::chrono::duration_cast<milliseconds>(end - requested);

  ExpectNetworkError(outcome, 42, 41);
  EXPECT_LT(reaction, milliseconds(1000));
  // The byte stays for the event loop, which ends the program.
  pollfd pending{pipeFds[0], POLLIN, 0};
  // A timeout of 0 makes poll only ask; 1 means that the byte is still unread in the pipe.
  EXPECT_EQ(::poll(&pending, 1, 0), 1);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  std::printf("quit request: download ended %lld ms after it\n", static_cast<long long>(reaction.count()));
}

// --- redirects between schemes --------------------------------------------------------

struct SchemeCase {
  const char* name;
  bool fromTls;
  bool toTls;
  std::optional<int> refusedCode;
  friend void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.name; }
};

class NetRedirectSchemes : public ::testing::TestWithParam<SchemeCase> {};

// target is built first because the redirect needs its port. TLS servers on both sides use the
// same trusted identity, so a refusal cannot be put down to an unknown certificate. The empty
// request list then shows that the refusal came before a request head was sent on.
TEST_P(NetRedirectSchemes, NeverFromHttpsToHttp) {
  const SchemeCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TestCerts certs = MakeTestCerts(dir.path());
  SystemTrust trust(certs.caFile, dir.path());
  const auto identity = [&](bool tls) { return tls ? std::optional(certs.trusted) : std::nullopt; };
  LoopbackServer target([](const RequestHead&) { return HttpReply(200, "<moved/>"); }, identity(c.toTls));
  const std::string location = target.Url("/final").toStdString();
  LoopbackServer first([location](const RequestHead&) { return Redirect(location); }, identity(c.fromTls));
  ManualClock clock;
  FeedDownloader downloader(clock);

  const Outcome outcome = Download(downloader, first.Url("/feed"));

  if (c.refusedCode) {
    ExpectNetworkError(outcome, *c.refusedCode, 33);
    EXPECT_TRUE(target.Requests().empty());
  } else {
    EXPECT_TRUE(outcome.result) << outcome.lines.join("|").toStdString();
    EXPECT_EQ(outcome.state.FeedText, QStringLiteral("<moved/>"));
    EXPECT_EQ(target.Requests().size(), 1u);
  }
}

// Only the step from https down to http is refused; the other three must be followed.
INSTANTIATE_TEST_SUITE_P(Cases, NetRedirectSchemes,
                         ::testing::Values(SchemeCase{"https_to_http", true, false, 1},
                                           SchemeCase{"https_to_https", true, true, {}},
                                           SchemeCase{"http_to_https", false, true, {}},
                                           SchemeCase{"http_to_http", false, false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvalen::test
