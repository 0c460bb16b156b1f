// The program's notification area against the shell of the Wine prefix (explorer's own
// tray window, as no tray host is on the test's display): what the shell answers to an
// add is the add's result, an add of the icon it still holds shows that icon anew, a
// refusal is said once on the debug channel, the shell's reports reach the tray through
// the program's window, and so does the restart message; a message at the icon reaches
// the shell as a change of the balloon's fields only, its texts cut to their fields.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "debug_capture.h"
#include "event_loop_until.h"
#include "qt_printers.h"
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

// What Wine's shell32 hands the shell's window for each call: the WM_COPYDATA's kind is
// the NIM_ code, its data the record in Wine's own layout, each string cut to its field
// there.
struct ShellRecord {
  LONG window;
  UINT id;
  UINT flags;
  UINT callbackMessage;
  WCHAR tip[128];
  DWORD state;
  DWORD stateMask;
  WCHAR info[256];
  UINT timeout;
  WCHAR infoTitle[64];
  DWORD infoFlags;
  GUID guid;
  UINT width, height, planes, bpp;
};

struct ShellCall {
  DWORD message;  // NIM_*
  ShellRecord record;
};

QString Text(const WCHAR* field) { return QString::fromWCharArray(field); }

// A shell of the test's own, in front of the prefix's own: a window of the shell's tray
// class, on a thread of its own. A refusing one refuses every call, as a shell that is not
// yet up or is failing does; a recording one takes every call and keeps what it was given.
class TestShell {
 public:
  enum class Answer { Refuse, Record };

  explicit TestShell(Answer answer) : answer_(answer) {
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, made] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM first, LPARAM second) -> LRESULT {
        auto* shell = reinterpret_cast<TestShell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_COPYDATA && shell != nullptr) {
          return shell->Take(*reinterpret_cast<const COPYDATASTRUCT*>(second));
        }
        if (message == WM_DESTROY) PostQuitMessage(0);  // ends its thread's loop
        return DefWindowProcW(window, message, first, second);
      };
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = L"Shell_TrayWnd";
      RegisterClassW(&windowClass);
      window_ = CreateWindowExW(WS_EX_TOPMOST, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
      if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      SetEvent(made);
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
      UnregisterClassW(L"Shell_TrayWnd", GetModuleHandleW(nullptr));
    });
    WaitForSingleObject(made, INFINITE);
    CloseHandle(made);
  }
  ~TestShell() {
    if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);  // its thread's loop then ends
    thread_.join();
  }
  bool InFront() const { return window_ != nullptr && FindWindowW(L"Shell_TrayWnd", nullptr) == window_; }

  // The calls it took; each arrived in full before Shell_NotifyIconW returned.
  std::vector<ShellCall> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  LRESULT Take(const COPYDATASTRUCT& data) {
    if (answer_ == Answer::Refuse) return FALSE;
    if (data.cbData < sizeof(ShellRecord)) return FALSE;
    ShellCall call{static_cast<DWORD>(data.dwData), {}};
    std::memcpy(&call.record, data.lpData, sizeof call.record);
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
    return TRUE;
  }

  const Answer answer_;
  std::thread thread_;
  HWND window_ = nullptr;
  std::mutex mutex_;
  std::vector<ShellCall> calls_;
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
    TestShell refusing(TestShell::Answer::Refuse);
    ASSERT_TRUE(refusing.InFront());
    EXPECT_FALSE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
    EXPECT_FALSE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
  }
  EXPECT_EQ(debug.Lines(),
            QStringList{QStringLiteral("Korvalen::AddToTray - the notification area refused the icon\n")})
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
  EXPECT_EQ(debug.Lines(),
            (QStringList{QStringLiteral("Korvalen::AddToTray - the notification area still held the icon\n"),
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

const QString kStale = QStringLiteral("Данные в эфире устарели: city99999.txt (нет в ленте)");
const QString kFresh = QStringLiteral("Данные в эфире снова свежие");

// The prefix's own shell takes a message for the icon it holds, and refuses one for an
// icon it does not hold; so does a shell that refuses everything.
TEST_F(WindowsTrayTest, AMessageNeedsTheIconInTheShell) {
  EXPECT_FALSE(area->ShowMessage(Record(0), QStringLiteral("Korvalen"), kFresh)) << "before the first add";
  ASSERT_TRUE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
  EXPECT_TRUE(area->ShowMessage(Record(0), QStringLiteral("Korvalen"), kStale));
  {
    TestShell refusing(TestShell::Answer::Refuse);
    ASSERT_TRUE(refusing.InFront());
    EXPECT_FALSE(area->ShowMessage(Record(0), QStringLiteral("Korvalen"), kFresh)) << "the shell refused it";
  }
  ASSERT_TRUE(area->Delete(Record(0)));
  EXPECT_FALSE(area->ShowMessage(Record(0), QStringLiteral("Korvalen"), kFresh)) << "the shell holds no icon";
}

// What the shell gets: a change of the icon's balloon alone (no picture, tip or callback
// sent again), the information sign, the title and the Cyrillic text as they were given.
TEST_F(WindowsTrayTest, AMessageReachesTheShellAsTheBalloonsFieldsOnly) {
  TestShell shell(TestShell::Answer::Record);
  ASSERT_TRUE(shell.InFront());
  ASSERT_TRUE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
  ASSERT_TRUE(area->ShowMessage(Record(0), QStringLiteral("Korvalen"), kStale));

  const std::vector<ShellCall> calls = shell.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_ADD));
  const ShellCall& message = calls[1];
  EXPECT_EQ(message.message, static_cast<DWORD>(NIM_MODIFY));
  EXPECT_EQ(message.record.flags, static_cast<UINT>(NIF_INFO));
  EXPECT_EQ(message.record.id, kIconId);
  EXPECT_EQ(message.record.window, HandleToLong(AreaWindow()));
  EXPECT_EQ(message.record.infoFlags, static_cast<DWORD>(NIIF_INFO));
  EXPECT_EQ(message.record.timeout, 10000u);
  EXPECT_EQ(Text(message.record.infoTitle), QStringLiteral("Korvalen"));
  EXPECT_EQ(Text(message.record.info), kStale);
}

// Texts longer than the shell's fields (63 units of title, 255 of text) arrive cut to
// them, whole characters only, and the fields beside them intact.
TEST_F(WindowsTrayTest, AnOverlongMessageIsCutToTheShellsFields) {
  TestShell shell(TestShell::Answer::Record);
  ASSERT_TRUE(shell.InFront());
  ASSERT_TRUE(area->Add(Record(kTrayFlagMessage | kTrayFlagIcon | kTrayFlagTip)));
  const QString clef = QString::fromUtf16(u"\U0001D11E");  // two UTF-16 units
  const QString cyrillic = QStringLiteral("Ж");
  struct Case {
    QString title, text;
    QString shownTitle, shownText;
  };
  const Case cases[] = {
      {QString(63, u'T'), cyrillic.repeated(255), QString(63, u'T'), cyrillic.repeated(255)},
      {QString(64, u'T'), cyrillic.repeated(256), QString(63, u'T'), cyrillic.repeated(255)},
      {QString(200, u'T'), kStale.repeated(20), QString(63, u'T'), kStale.repeated(20).left(255)},
      // A pair that just fits stays; one that would end outside the field goes whole.
      {QString(61, u'T') + clef, cyrillic.repeated(253) + clef, QString(61, u'T') + clef,
       cyrillic.repeated(253) + clef},
      {QString(62, u'T') + clef + QStringLiteral("z"), cyrillic.repeated(254) + clef + QStringLiteral("z"),
       QString(62, u'T'), cyrillic.repeated(254)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(area->ShowMessage(Record(0), c.title, c.text));
    const ShellCall message = shell.Calls().back();
    EXPECT_EQ(message.message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(Text(message.record.infoTitle), c.shownTitle) << c.title.size() << " units of title";
    EXPECT_EQ(Text(message.record.info), c.shownText) << c.text.size() << " units of text";
    EXPECT_EQ(message.record.timeout, 10000u);
    EXPECT_EQ(message.record.infoFlags, static_cast<DWORD>(NIIF_INFO));
  }
}

}  // namespace
}  // namespace korvalen
