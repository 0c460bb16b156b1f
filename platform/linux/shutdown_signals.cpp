/*
 * Turns SIGTERM and SIGINT into calls made from the event loop. OnSignal makes the quit request
 * and writes the signal's number to the pipe; the notifier then runs Drain, which passes the
 * number to onSignal_. The handler finds its data through the process-wide `active`, so two
 * installed objects must not overlap, and the QuitRequest has to outlive this one.
 */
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
}  // namespace

// A self-pipe: the handler may only do async-signal-safe work, so it makes the request
// and writes one byte naming the signal, which the event loop reads.
struct ShutdownSignals::Sources {
  explicit Sources(QuitRequest& request) : quit(request) {}
  ~Sources() {
    for (int fd : pipe) {
      if (fd >= 0) ::close(fd);
    }
  }
  bool OpenPipe() { return ::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) == 0; }

  QuitRequest& quit;
  int pipe[2] = {-1, -1};
  struct sigaction previous[kSignals.size()] = {};
};

namespace {

// The one the handler reaches; a handler takes no argument of ours.
ShutdownSignals::Sources* active = nullptr;

void OnSignal(int number) {
  active->quit.Make();
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = ::write(active->pipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

ShutdownSignals::ShutdownSignals(QuitRequest& quit, std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)), sources_(std::make_unique<Sources>(quit)) {
  if (!sources_->OpenPipe()) {
    DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no pipe, signals end the program at once\n"));
    return;
  }
  auto notifier = std::make_unique<QSocketNotifier>(sources_->pipe[0], QSocketNotifier::Read);
  connect(notifier.get(), &QSocketNotifier::activated, this, &ShutdownSignals::Drain);
  notifier_ = std::move(notifier);
  // Set before the handlers are installed, because OnSignal uses it without a null check.
  active = sources_.get();
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &sources_->previous[i]);
  installed_ = true;
}

ShutdownSignals::~ShutdownSignals() {
  if (installed_) {
    // The earlier handlers return before `active` is cleared, so a late signal cannot meet a null
    // pointer.
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &sources_->previous[i], nullptr);
    active = nullptr;
  }
  // The notifier goes while its pipe is still open; sources_ closes the pipe afterwards.
  notifier_.reset();
}

void ShutdownSignals::Drain() {
  unsigned char byte = 0;
  // The read end does not block, so the loop stops once the pipe is empty.
  while (::read(sources_->pipe[0], &byte, 1) == 1) {
    if (onSignal_) onSignal_(byte);
  }
}

}  // namespace korvalen
