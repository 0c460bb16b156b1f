#include "platform/shutdown_signals.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <QWinEventNotifier>
#include <atomic>
#include <csignal>
#include <thread>

#include "platform/debug_output.h"
#include "platform/quit_request.h"
#include "platform/windows/wide_text.h"

namespace korvalen {
namespace {

// The program's hidden top-level window: WM_CLOSE to it is how another program (the
// setup, a script, the task manager's "end task") asks Korvalen to end, and the end of
// the Windows session reaches it too. It lives on a thread of its own, so that it answers
// while the user-interface thread is inside a blocking download.
constexpr wchar_t kWindowClass[] = L"KorvalenFrame";
constexpr wchar_t kWindowTitle[] = L"Korvalen";
// The same request by name, for a setup or a script: kernel objects do not depend on the
// window station, and Wine has been seen to refuse the window now and then under load.
// Local to the session, as the window is.
constexpr wchar_t kQuitEventName[] = L"Local\\KorvalenQuit";
constexpr UINT kEndThread = WM_APP + 1;
// Windows gives a program a few seconds after WM_ENDSESSION before it ends it anyway.
constexpr DWORD kEndSessionWaitMs = 4000;

}  // namespace

// The window, the named event and the console, each on a thread of the system's; every
// request is handed to the user-interface thread through `requested`.
struct ShutdownSignals::Sources {
  explicit Sources(QuitRequest& request) : quit(request) {}
  ~Sources();

  bool MakeEvents();
  // From any thread: the request holds at once, a download under way ends, and the event
  // loop hears of it.
  void Request(int code);
  void StartFrameWindow();
  void StopFrameWindow();
  void RunFrameWindow(HANDLE created);
  void StartQuitEvent();
  void StopQuitEvent();

  QuitRequest& quit;
  std::atomic<int> lastRequest{0};
  HANDLE requested = nullptr;  // auto-reset: set by the console's, the window's or the pool's thread
  HANDLE ended = nullptr;      // manual-reset: set once the program has ended the orderly way
  DWORD uiThreadId = GetCurrentThreadId();
  DWORD frameThreadId = 0;
  std::thread frameThread;
  HWND frameWindow = nullptr;
  HWND uiWindow = nullptr;     // the same window on the user-interface thread, when its own thread got none
  HANDLE quitEvent = nullptr;  // auto-reset, named
  HANDLE quitWait = nullptr;
};

namespace {

// The one the console handler and the window reach; they take no argument of ours.
ShutdownSignals::Sources* active = nullptr;

// Runs on a thread of the console's own; hands the request over and returns at once.
BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
      active->Request(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      active->Request(SIGTERM);
      return TRUE;
    default:
      return FALSE;  // the rest (close, log-off) reach the program through its window
  }
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      active->Request(SIGTERM);
      return 0;  // the window goes with the program, not before
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // Returning lets Windows end the process: first let the program end its own way.
      if (wParam != FALSE) {
        active->Request(SIGTERM);
        // On the user-interface thread the orderly end can only follow this return.
        if (GetCurrentThreadId() != active->uiThreadId) WaitForSingleObject(active->ended, kEndSessionWaitMs);
      }
      return 0;
    case WM_DESTROY:
      if (GetCurrentThreadId() != active->uiThreadId) PostQuitMessage(0);  // ends the window's own thread
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND CreateFrameWindow() {
  return CreateWindowExW(0, kWindowClass, kWindowTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

VOID CALLBACK OnQuitEvent(PVOID sources, BOOLEAN) { static_cast<ShutdownSignals::Sources*>(sources)->Request(SIGTERM); }

}  // namespace

ShutdownSignals::Sources::~Sources() {
  for (HANDLE event : {requested, ended}) {
    if (event != nullptr) CloseHandle(event);
  }
}

bool ShutdownSignals::Sources::MakeEvents() {
  requested = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return requested != nullptr && ended != nullptr;
}

void ShutdownSignals::Sources::Request(int code) {
  lastRequest = code;
  quit.Make();
  SetEvent(requested);
}

// Creates the window and answers its messages until kEndThread is posted to the thread.
// `created` is set after the attempt, whatever its outcome.
void ShutdownSignals::Sources::RunFrameWindow(HANDLE created) {
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue, for kEndThread
  frameWindow = CreateFrameWindow();
  const DWORD error = GetLastError();
  frameThreadId = GetCurrentThreadId();
  SetEvent(created);
  if (frameWindow == nullptr) {
    DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no window of its own: %1\n").arg(SystemErrorText(error)));
    return;
  }
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == nullptr && message.message == kEndThread) DestroyWindow(frameWindow);
    DispatchMessageW(&message);
  }
}

// Wine has been seen to refuse the window to the thread of its own now and then, without
// an error code; the window is then made on the user-interface thread, where it answers
// everything but a request during a download.
void ShutdownSignals::Sources::StartFrameWindow() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = FrameProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassW(&windowClass);
  HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  frameThread = std::thread([this, created] { RunFrameWindow(created); });
  WaitForSingleObject(created, INFINITE);
  CloseHandle(created);
  if (frameWindow != nullptr) return;
  frameThread.join();
  uiWindow = CreateFrameWindow();
  if (uiWindow == nullptr)
    DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no window: %1\n").arg(SystemErrorText(GetLastError())));
}

void ShutdownSignals::Sources::StopFrameWindow() {
  if (frameThread.joinable()) {
    PostThreadMessageW(frameThreadId, kEndThread, 0, 0);
    frameThread.join();
  }
  if (uiWindow != nullptr) DestroyWindow(uiWindow);
  frameWindow = uiWindow = nullptr;
  UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
}

void ShutdownSignals::Sources::StartQuitEvent() {
  quitEvent = CreateEventW(nullptr, FALSE, FALSE, kQuitEventName);
  if (quitEvent != nullptr &&
      RegisterWaitForSingleObject(&quitWait, quitEvent, OnQuitEvent, this, INFINITE, WT_EXECUTEDEFAULT))
    return;
  DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no quit event: %1\n").arg(SystemErrorText(GetLastError())));
  if (quitEvent != nullptr) CloseHandle(quitEvent);
  quitEvent = nullptr;
}

void ShutdownSignals::Sources::StopQuitEvent() {
  // Waits for a callback under way, so that none runs after the events are closed.
  if (quitWait != nullptr) UnregisterWaitEx(quitWait, INVALID_HANDLE_VALUE);
  if (quitEvent != nullptr) CloseHandle(quitEvent);
  quitWait = quitEvent = nullptr;
}

ShutdownSignals::ShutdownSignals(QuitRequest& quit, std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)), sources_(std::make_unique<Sources>(quit)) {
  if (!sources_->MakeEvents()) {
    DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no event: %1\n").arg(SystemErrorText(GetLastError())));
    return;
  }
  auto notifier = std::make_unique<QWinEventNotifier>(sources_->requested);
  connect(notifier.get(), &QWinEventNotifier::activated, this, &ShutdownSignals::Drain);
  notifier_ = std::move(notifier);
  active = sources_.get();
  sources_->StartFrameWindow();
  sources_->StartQuitEvent();
  // Without a console (the usual case for this program) the console handler is moot.
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  installed_ = true;
}

ShutdownSignals::~ShutdownSignals() {
  if (installed_) {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    SetEvent(sources_->ended);
    sources_->StopFrameWindow();
    sources_->StopQuitEvent();
    active = nullptr;
  }
  notifier_.reset();
}

void ShutdownSignals::Drain() {
  const int request = sources_->lastRequest.exchange(0);
  if (request != 0 && onSignal_) onSignal_(request);
}

}  // namespace korvalen
