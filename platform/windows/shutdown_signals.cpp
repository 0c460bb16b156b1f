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

DWORD frameThreadId = 0;
DWORD uiThreadId = 0;
HANDLE requested = nullptr;  // auto-reset: set by the console's or the window's thread
HANDLE ended = nullptr;      // manual-reset: set once the program has ended the orderly way
std::atomic<int> lastRequest{0};
QuitRequest* quitRequest = nullptr;

// From any thread: the request holds at once, a download under way ends, and the event
// loop hears of it.
void Request(int code) {
  lastRequest = code;
  quitRequest->Make();
  SetEvent(requested);
}

// Runs on a thread of the console's own; hands the request over and returns at once.
BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
      Request(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      Request(SIGTERM);
      return TRUE;
    default:
      return FALSE;  // the rest (close, log-off) reach the program through its window
  }
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      Request(SIGTERM);
      return 0;  // the window goes with the program, not before
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // Returning lets Windows end the process: first let the program end its own way.
      if (wParam != FALSE) {
        Request(SIGTERM);
        // On the user-interface thread the orderly end can only follow this return.
        if (GetCurrentThreadId() != uiThreadId) WaitForSingleObject(ended, kEndSessionWaitMs);
      }
      return 0;
    case WM_DESTROY:
      if (GetCurrentThreadId() != uiThreadId) PostQuitMessage(0);  // ends the window's own thread
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND CreateFrameWindow() {
  return CreateWindowExW(0, kWindowClass, kWindowTitle, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// Creates the window and answers its messages until kEndThread is posted to the thread.
// `created` is set after the attempt, whatever its outcome.
void RunFrameWindow(HANDLE created, HWND* window) {
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue, for kEndThread
  *window = CreateFrameWindow();
  const DWORD error = GetLastError();
  frameThreadId = GetCurrentThreadId();
  SetEvent(created);
  if (*window == nullptr) {
    DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no window of its own: %1\n").arg(SystemErrorText(error)));
    return;
  }
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == nullptr && message.message == kEndThread) DestroyWindow(*window);
    DispatchMessageW(&message);
  }
}

HANDLE quitEvent = nullptr;  // auto-reset, named
HANDLE quitWait = nullptr;

VOID CALLBACK OnQuitEvent(PVOID, BOOLEAN) { Request(SIGTERM); }

void StartQuitEvent() {
  quitEvent = CreateEventW(nullptr, FALSE, FALSE, kQuitEventName);
  if (quitEvent != nullptr &&
      RegisterWaitForSingleObject(&quitWait, quitEvent, OnQuitEvent, nullptr, INFINITE, WT_EXECUTEDEFAULT))
    return;
  DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no quit event: %1\n").arg(SystemErrorText(GetLastError())));
  if (quitEvent != nullptr) CloseHandle(quitEvent);
  quitEvent = nullptr;
}

void StopQuitEvent() {
  // Waits for a callback under way, so that none runs after the events are closed.
  if (quitWait != nullptr) UnregisterWaitEx(quitWait, INVALID_HANDLE_VALUE);
  if (quitEvent != nullptr) CloseHandle(quitEvent);
  quitWait = quitEvent = nullptr;
}

std::thread frameThread;
HWND frameWindow = nullptr;
HWND uiWindow = nullptr;  // the same window on the user-interface thread, when its own thread got none

// Wine has been seen to refuse the window to the thread of its own now and then, without
// an error code; the window is then made on the user-interface thread, where it answers
// everything but a request during a download.
void StartFrameWindow() {
  uiThreadId = GetCurrentThreadId();
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = FrameProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassW(&windowClass);
  HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  frameThread = std::thread(RunFrameWindow, created, &frameWindow);
  WaitForSingleObject(created, INFINITE);
  CloseHandle(created);
  if (frameWindow != nullptr) return;
  frameThread.join();
  uiWindow = CreateFrameWindow();
  if (uiWindow == nullptr)
    DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no window: %1\n").arg(SystemErrorText(GetLastError())));
}

void StopFrameWindow() {
  if (frameThread.joinable()) {
    PostThreadMessageW(frameThreadId, kEndThread, 0, 0);
    frameThread.join();
  }
  if (uiWindow != nullptr) DestroyWindow(uiWindow);
  frameWindow = uiWindow = nullptr;
  UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
}

}  // namespace

ShutdownSignals::ShutdownSignals(QuitRequest& quit, std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
  quitRequest = &quit;
  requested = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (requested == nullptr || ended == nullptr) {
    DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no event: %1\n").arg(SystemErrorText(GetLastError())));
    return;
  }
  auto notifier = std::make_unique<QWinEventNotifier>(requested);
  connect(notifier.get(), &QWinEventNotifier::activated, this, &ShutdownSignals::Drain);
  notifier_ = std::move(notifier);
  StartFrameWindow();
  StartQuitEvent();
  // Without a console (the usual case for this program) the console handler is moot.
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  installed_ = true;
}

ShutdownSignals::~ShutdownSignals() {
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  if (ended != nullptr) SetEvent(ended);
  StopFrameWindow();
  StopQuitEvent();
  notifier_.reset();
  for (HANDLE* event : {&requested, &ended}) {
    if (*event != nullptr) CloseHandle(*event);
    *event = nullptr;
  }
  quitRequest = nullptr;
}

void ShutdownSignals::Drain() {
  const int request = lastRequest.exchange(0);
  if (request != 0 && onSignal_) onSignal_(request);
}

}  // namespace korvalen
