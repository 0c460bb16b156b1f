// The program's notification area against the shell of the Wine prefix (explorer's own
// tray window, as no tray host is on the test's display): what the shell answers to an
// add is the add's result, an add of the icon it still holds shows that icon anew, a
// refusal is said once on the debug channel, the shell's reports reach the tray through
// the program's window, and so does the restart message.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "debug_capture.h"
#include "event_loop_until.h"
#include "tray/system_notification_area.h"

namespace korvalen {
namespace {

constexpr uint32_t kIconId = 128;
constexpr uint32_t kCallback = 0x0400 + 10;
// Bounds a wait for the event loop, so that a broken build fails instead of hanging.
constexpr int kHangGuardMs = 20000;

// The tray's side: what the area reports.
class Sink : public TrayMessageSink {
 public:
  struct Report {
    uint32_t message;
    uintptr_t first;
    intptr_t second;
  };
  intptr_t WindowProc(uint32_t message, uintptr_t first, intptr_t second) override {
    reports.push_back({message, first, second});
    return 1;
  }
  void AreaRecreated() override { ++recreated; }

  std::vector<Report> reports;
  int recreated = 0;
};

HWND AreaWindow() { return FindWindowW(L"KorvalenTray", nullptr); }

// A shell that refuses every icon, as one that is not yet up or is failing does: a window
// of the shell's tray class, in front of the prefix's own, on a thread of its own.
class RefusingShell {
 public:
  RefusingShell() {
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, made] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM first, LPARAM second) -> LRESULT {
        if (message == WM_COPYDATA) return FALSE;
        if (message == WM_DESTROY) PostQuitMessage(0);  // ends its thread's loop
        return DefWindowProcW(window, message, first, second);
      };
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = L"Shell_TrayWnd";
      RegisterClassW(&windowClass);
      window_ = CreateWindowExW(WS_EX_TOPMOST, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
      SetEvent(made);
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
      UnregisterClassW(L"Shell_TrayWnd", GetModuleHandleW(nullptr));
    });
    WaitForSingleObject(made, INFINITE);
    CloseHandle(made);
  }
  ~RefusingShell() {
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);  // its thread's loop then ends
    thread_.join();
  }
  bool InFront() const { return window_ != nullptr && FindWindowW(L"Shell_TrayWnd", nullptr) == window_; }

 private:
  std::thread thread_;
  HWND window_ = nullptr;
};

class WindowsTrayTest : public testing::Test {
 protected:
  TrayIconRecord Record(uint32_t flags) {
    TrayIconRecord record;
    record.Window = &sink;
    record.IconId = kIconId;
    record.Flags = flags;
    record.CallbackMessage = kCallback;
    record.PictureId = 312;
    record.Tip = QStringLiteral("Korvalen");
    return record;
  }
  void TearDown() override { area->Delete(Record(0)); }

  Sink sink;
  std::unique_ptr<NotificationArea> area = MakeSystemNotificationArea();
};

TEST_F(WindowsTrayTest, TheShellsAnswerIsTheAddsResult) {
  EXPECT_FALSE(area->Modify(Record(kTrayFlagTip))) << "nothing to change before the first add";
  ASSERT_TRUE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
  ASSERT_NE(AreaWindow(), nullptr);

  TrayIconRecord running = Record(kTrayFlagIcon | kTrayFlagTip);
  running.PictureId = 310;
  running.Tip = QStringLiteral("Korvalen\nРаботает");
  EXPECT_TRUE(area->Modify(running));

  EXPECT_TRUE(area->Delete(Record(0)));
  EXPECT_FALSE(area->Delete(Record(0))) << "the shell has no icon left to delete";
  EXPECT_FALSE(area->Modify(running));

  // A shell that refuses the icon: each add says so, once, and is tried again later.
  test::DebugCapture debug;
  {
    RefusingShell refusing;
    ASSERT_TRUE(refusing.InFront());
    EXPECT_FALSE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
    EXPECT_FALSE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
  }
  EXPECT_EQ(debug.Lines(), QStringList{QStringLiteral("Korvalen::AddToTray - the notification area refused the icon\n")})
      << "a refusal is said once, however often it is met";
  EXPECT_TRUE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
  EXPECT_EQ(debug.Lines().size(), 1);
}

// The shell announces itself anew while it still holds the icon (a change of the display's
// scaling, a remote desktop's reconnect): it refuses a second add of the same window and
// id, and the add shows the icon anew instead, with what it was given.
TEST_F(WindowsTrayTest, AnAddOfTheIconTheShellStillHoldsShowsItAnew) {
  ASSERT_TRUE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
  test::DebugCapture debug;
  TrayIconRecord error = Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip);
  error.PictureId = 313;
  error.Tip = QStringLiteral("Korvalen\nERROR state");
  EXPECT_TRUE(area->Add(error));
  EXPECT_TRUE(area->Add(error));
  EXPECT_EQ(debug.Lines(), (QStringList{QStringLiteral("Korvalen::AddToTray - the notification area still held the icon\n"),
                                        QStringLiteral("Korvalen::AddToTray - the notification area still held the icon\n")}));
  EXPECT_TRUE(area->Delete(Record(0))) << "one icon, not two";
  EXPECT_FALSE(area->Delete(Record(0)));
}

// The first version of the shell's protocol: the icon id first, the mouse message second.
TEST_F(WindowsTrayTest, TheShellsReportsReachTheTrayThroughTheEventLoop) {
  ASSERT_TRUE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
  const HWND window = AreaWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PostMessageW(window, kCallback, kIconId, WM_LBUTTONDBLCLK));
  ASSERT_TRUE(PostMessageW(window, kCallback, kIconId, WM_RBUTTONUP));
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return sink.reports.size() == 2; }, kHangGuardMs));
  EXPECT_EQ(sink.reports[0].message, kCallback);
  EXPECT_EQ(sink.reports[0].first, kIconId);
  EXPECT_EQ(sink.reports[0].second, WM_LBUTTONDBLCLK);
  EXPECT_EQ(sink.reports[1].second, WM_RBUTTONUP);
  EXPECT_EQ(sink.recreated, 0);
}

// A shell that restarts says so to every top-level window; the icons of the old one are gone.
TEST_F(WindowsTrayTest, TheShellsRestartReachesTheTray) {
  ASSERT_TRUE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0));
  ASSERT_TRUE(test::RunEventLoopUntil([&] { return sink.recreated == 1; }, kHangGuardMs));
  EXPECT_TRUE(sink.reports.empty());
}

// A quit request to the program's windows (taskkill) is its quit window's to take: the
// icon's window stays, and with it the icon.
TEST_F(WindowsTrayTest, TheIconsWindowOutlivesAQuitRequest) {
  ASSERT_TRUE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
  const HWND window = AreaWindow();
  ASSERT_NE(window, nullptr);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(area->Modify(Record(kTrayFlagTip)));
}

}  // namespace
}  // namespace korvalen
