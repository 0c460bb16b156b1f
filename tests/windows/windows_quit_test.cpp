// The ways Windows asks the program to end: WM_CLOSE to its hidden window (a setup, a
// script), its named quit event, the end of the session, and a download under way cut
// short by a request.

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include "event_loop_until.h"
#include "net/feed_download.h"
#include "platform/quit_request.h"
#include "platform/shutdown_signals.h"
#include "platform/tick_clock.h"

namespace korvalen {
namespace {

// Bounds a wait that should end at once, so that a broken build fails instead of hanging.
constexpr int kHangGuardMs = 20000;

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "windows_quit_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

HWND FrameWindow() { return FindWindowW(L"KorvalenFrame", nullptr); }

constexpr wchar_t kQuitEvent[] = L"Local\\KorvalenQuit";

// Sets the program's named quit event as a setup does; false when there is none.
bool SetQuitEvent() {
  const HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, kQuitEvent);
  if (event == nullptr) return false;
  const bool set = SetEvent(event) != FALSE;
  CloseHandle(event);
  return set;
}

// The window is there once the constructor has returned (from a thread of its own, or
// from this one when Wine refused it there); the wait spares a later build a hang.
HWND WaitForFrameWindow() {
  HWND window = nullptr;
  for (int waited = 0; (window = FrameWindow()) == nullptr && waited < kHangGuardMs; waited += 10) Sleep(10);
  return window;
}

bool Readable(int fd) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(static_cast<SOCKET>(fd), &set);
  timeval none{0, 0};
  return select(0, &set, nullptr, nullptr, &none) == 1;
}

class WindowsQuitRequests : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
};

TEST_F(WindowsQuitRequests, CloseToTheHiddenWindowReachesTheEventLoop) {
  std::atomic<int> got{0};
  QuitRequest request;
  ShutdownSignals quit(request, [&](int code) { got = code; });
  ASSERT_TRUE(quit.Installed());
  const HWND window = WaitForFrameWindow();
  ASSERT_NE(window, nullptr);
  wchar_t title[32] = {};
  GetWindowTextW(window, title, 32);
  EXPECT_STREQ(title, L"Korvalen");
  EXPECT_FALSE(IsWindowVisible(window));
  const int fd = request.WakeFd();
  ASSERT_NE(fd, -1);
  EXPECT_FALSE(Readable(fd));
  EXPECT_FALSE(request.Pending());

  DWORD_PTR result = 1;
  ASSERT_NE(SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_BLOCK, kHangGuardMs, &result), 0);
  // Before the event loop has run: a blocking wait watching the descriptor ends now.
  EXPECT_TRUE(Readable(fd));
  EXPECT_TRUE(request.Pending());
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return got != 0; }, kHangGuardMs));
  EXPECT_EQ(got, SIGTERM);
  // And after it: whoever looked first, the request holds until the program has ended.
  EXPECT_TRUE(Readable(fd));
  EXPECT_TRUE(request.Pending());
  EXPECT_EQ(FrameWindow(), window);  // it stays until the program has ended
}

// The way a setup asks when it finds no window.
TEST_F(WindowsQuitRequests, TheNamedEventReachesTheEventLoopAndGoesWithTheProgram) {
  {
    std::atomic<int> got{0};
    QuitRequest request;
    ShutdownSignals quit(request, [&](int code) { got = code; });
    ASSERT_TRUE(quit.Installed());
    EXPECT_FALSE(Readable(request.WakeFd()));
    ASSERT_TRUE(SetQuitEvent()) << GetLastError();
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return got != 0; }, kHangGuardMs));
    EXPECT_EQ(got, SIGTERM);
    got = 0;
    // Each request counts, not only the first.
    ASSERT_TRUE(SetQuitEvent());
    ASSERT_TRUE(test::RunEventLoopUntil([&] { return got != 0; }, kHangGuardMs));
  }
  EXPECT_EQ(OpenEventW(EVENT_MODIFY_STATE, FALSE, kQuitEvent), nullptr);
}

TEST_F(WindowsQuitRequests, TheWindowGoesWithTheProgramAndComesWithTheNext) {
  {
    QuitRequest request;
    ShutdownSignals quit(request, [](int) {});
    ASSERT_NE(WaitForFrameWindow(), nullptr);
  }
  EXPECT_EQ(FrameWindow(), nullptr);
  QuitRequest request;
  ShutdownSignals again(request, [](int) {});
  EXPECT_NE(WaitForFrameWindow(), nullptr);
}

// WM_ENDSESSION returns only once the program has ended its own way: after it returns,
// Windows may end the process at any moment.
TEST_F(WindowsQuitRequests, TheSessionsEndWaitsForTheOrderlyEnd) {
  QuitRequest request;
  std::unique_ptr<ShutdownSignals> quit;
  std::atomic<bool> requested{false};
  std::atomic<bool> orderlyEnd{false};
  std::atomic<bool> endedFirst{false};
  std::atomic<bool> answered{false};
  quit = std::make_unique<ShutdownSignals>(request, [&](int) {
    requested = true;
    QTimer::singleShot(50, [&] {  // the orderly end, a moment later
      orderlyEnd = true;
      quit.reset();
    });
  });
  const HWND window = WaitForFrameWindow();
  ASSERT_NE(window, nullptr);
  DWORD_PTR query = 0;
  ASSERT_NE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, kHangGuardMs, &query), 0);
  EXPECT_EQ(query, static_cast<DWORD_PTR>(TRUE));

  std::thread session([&] {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, kHangGuardMs, &result);
    endedFirst = orderlyEnd.load();
    answered = true;
  });
  const bool done = test::RunEventLoopUntil([&] { return answered.load(); }, kHangGuardMs);
  session.join();
  ASSERT_TRUE(done);
  EXPECT_TRUE(requested);
  EXPECT_TRUE(endedFirst);
}

// A server that answers a byte at a time, never stalling long enough to time out, so
// that only a quit request ends the download before its deadline.
class TricklingServer {
 public:
  TricklingServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    listen(listener_, 1);
    port_ = ntohs(address.sin_port);
    server_ = std::thread([this] { Serve(); });
  }
  ~TricklingServer() {
    stop_ = true;
    closesocket(listener_);
    server_.join();
    WSACleanup();
  }
  int Port() const { return port_; }
  bool Answering() const { return answering_; }

 private:
  void Serve() {
    const SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    const char head[] = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 100000000\r\n\r\n<a>";
    bool open = send(client, head, sizeof head - 1, 0) > 0;
    answering_ = true;
    while (open && !stop_) {
      Sleep(20);
      open = send(client, " ", 1, 0) == 1;
    }
    closesocket(client);
  }

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> answering_{false};
  std::atomic<bool> stop_{false};
  std::thread server_;
};

// Starts a download from a trickling server, calls `ask` well into its body, and expects
// the download to end at once, failed.
void ExpectARequestCutsADownloadShort(const QuitRequest& request, const std::function<void()>& ask) {
  TricklingServer server;
  const SystemTickClock clock;
  FeedDownloader downloader(clock);  // the program's own deadline: a minute
  downloader.WatchQuitRequests(request.WakeFd());
  std::thread asker([&] {
    for (int waited = 0; !server.Answering() && waited < kHangGuardMs; waited += 5) Sleep(5);
    Sleep(500);  // well into the body
    ask();
  });
  FeedState state;
  const auto start = std::chrono::steady_clock::now();
  const bool got = downloader.ObtainXML(QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(server.Port()), {}, state);
  const auto took = std::chrono::steady_clock::now() - start;
  asker.join();
  EXPECT_TRUE(server.Answering());
  EXPECT_FALSE(got);
  EXPECT_FALSE(state.ErrorText.isEmpty());
  EXPECT_LT(took, std::chrono::milliseconds(kHangGuardMs)) << "the download ran on to its deadline";
}

TEST_F(WindowsQuitRequests, CloseCutsADownloadUnderWayShort) {
  QuitRequest request;
  ShutdownSignals quit(request, [](int) {});
  const HWND window = WaitForFrameWindow();
  ASSERT_NE(window, nullptr);
  ExpectARequestCutsADownloadShort(request, [&] { PostMessageW(window, WM_CLOSE, 0, 0); });
}

TEST_F(WindowsQuitRequests, TheNamedEventCutsADownloadUnderWayShort) {
  QuitRequest request;
  ShutdownSignals quit(request, [](int) {});
  ExpectARequestCutsADownloadShort(request, [] { EXPECT_TRUE(SetQuitEvent()); });
}

}  // namespace
}  // namespace korvalen
