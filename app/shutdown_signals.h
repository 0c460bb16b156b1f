#pragma once
// SIGTERM and SIGINT turned into a call on the event loop (a self-pipe read by a
// QSocketNotifier), so the program ends the orderly way instead of mid-write.

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace korvalen {

class ShutdownSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; `onSignal` runs on the event loop with the signal's number.
  // One instance at a time per process.
  explicit ShutdownSignals(std::function<void(int)> onSignal);
  // Restores the handlers that were in place.
  ~ShutdownSignals() override;
  ShutdownSignals(const ShutdownSignals&) = delete;
  ShutdownSignals& operator=(const ShutdownSignals&) = delete;

  // False when the pipe or the handlers could not be set up (the signals then kill as usual).
  bool Installed() const { return installed_; }
  // Readable from the arrival of a signal until the event loop has handled it; -1 when
  // not installed. For a blocking wait that must end early when a signal comes.
  int QuitRequestFd() const;

 private:
  void Drain();

  std::function<void(int)> onSignal_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool installed_ = false;
};

}  // namespace korvalen
