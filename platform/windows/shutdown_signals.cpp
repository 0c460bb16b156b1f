#include "platform/shutdown_signals.h"

#include <windows.h>

#include <QWinEventNotifier>
#include <atomic>
#include <csignal>

#include "platform/debug_output.h"
#include "platform/windows/wide_text.h"

namespace korvalen {
namespace {

HANDLE requested = nullptr;  // auto-reset: set by the console's thread, taken by the notifier
std::atomic<int> lastRequest{0};

// Runs on a thread of the console's own; hands the request over and returns at once.
BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
      lastRequest = SIGINT;
      break;
    case CTRL_BREAK_EVENT:
      lastRequest = SIGTERM;
      break;
    default:
      return FALSE;  // the rest (close, log-off) reach the program through its window
  }
  SetEvent(requested);
  return TRUE;
}

}  // namespace

ShutdownSignals::ShutdownSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  requested = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (requested == nullptr) {
    DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no event: %1\n").arg(SystemErrorText(GetLastError())));
    return;
  }
  auto notifier = std::make_unique<QWinEventNotifier>(requested);
  connect(notifier.get(), &QWinEventNotifier::activated, this, &ShutdownSignals::Drain);
  notifier_ = std::move(notifier);
  installed_ = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
}

ShutdownSignals::~ShutdownSignals() {
  if (installed_) SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  notifier_.reset();
  if (requested != nullptr) CloseHandle(requested);
  requested = nullptr;
}

int ShutdownSignals::QuitRequestFd() const { return -1; }

void ShutdownSignals::Drain() {
  const int request = lastRequest.exchange(0);
  if (request != 0 && onSignal_) onSignal_(request);
}

}  // namespace korvalen
