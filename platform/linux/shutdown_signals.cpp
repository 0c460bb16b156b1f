#include "platform/shutdown_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>

#include "platform/debug_output.h"
#include "platform/quit_request.h"

namespace korvalen {

namespace {

constexpr std::array<int, 2> kSignals{SIGTERM, SIGINT};
int pipeFds[2] = {-1, -1};
struct sigaction previous[kSignals.size()];
QuitRequest* quitRequest = nullptr;

// Only async-signal-safe work here: the request made, and one byte naming the signal.
void OnSignal(int number) {
  quitRequest->Make();
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
  errno = savedErrno;
}

bool OpenPipe() {
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) return true;
  pipeFds[0] = pipeFds[1] = -1;
  return false;
}

void ClosePipe() {
  for (int& fd : pipeFds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace

ShutdownSignals::ShutdownSignals(QuitRequest& quit, std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)) {
  quitRequest = &quit;
  if (!OpenPipe()) {
    DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no pipe, signals end the program at once\n"));
    return;
  }
  auto notifier = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
  connect(notifier.get(), &QSocketNotifier::activated, this, &ShutdownSignals::Drain);
  notifier_ = std::move(notifier);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous[i]);
  installed_ = true;
}

ShutdownSignals::~ShutdownSignals() {
  if (installed_) {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous[i], nullptr);
  }
  notifier_.reset();
  ClosePipe();
  quitRequest = nullptr;
}

void ShutdownSignals::Drain() {
  unsigned char byte = 0;
  while (::read(pipeFds[0], &byte, 1) == 1) {
    if (onSignal_) onSignal_(byte);
  }
}

}  // namespace korvalen
