#pragma once
// The system's requests to end turned into a call on the event loop, so the program ends
// the orderly way instead of mid-write: on Linux SIGTERM and SIGINT (through a self-pipe
// read by a QSocketNotifier); on Windows WM_CLOSE to the program's hidden window (class
// "KorvalenFrame") or the named event "Local\KorvalenQuit" set, the end of the Windows
// session, and the console's Ctrl+C and Ctrl+Break.

#include <QObject>
#include <functional>
#include <memory>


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
  // Readable from the arrival of a signal until the event loop has handled it (on Windows
  // a socket); -1 when there is none. For a blocking wait that must end early when a
  // signal comes.
  int QuitRequestFd() const;

 private:
  void Drain();

  std::function<void(int)> onSignal_;
  std::unique_ptr<QObject> notifier_;  // wakes the event loop when a request came
  bool installed_ = false;
};

}  // namespace korvalen
