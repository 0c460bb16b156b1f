#pragma once
// The system's requests to end turned into a call on the event loop, so the program ends
// the orderly way instead of mid-write: on Linux SIGTERM and SIGINT (through a self-pipe
// read by a QSocketNotifier); on Windows WM_CLOSE to the program's hidden window (class
// "KorvalenFrame") or the named event "Local\KorvalenQuit" set, the end of the Windows
// session, and the console's Ctrl+C and Ctrl+Break. Each request is also made on the
// program's QuitRequest at once, before the event loop has seen it, so that a download
// or a long write under way ends now.

#include <QObject>
#include <functional>
#include <memory>

namespace korvalen {

class QuitRequest;

class ShutdownSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; each request makes `quit` and then `onSignal` runs on the
  // event loop with the signal's number. One instance at a time per process; `quit`
  // outlives it.
  ShutdownSignals(QuitRequest& quit, std::function<void(int)> onSignal);
  // Restores the handlers that were in place.
  ~ShutdownSignals() override;
  ShutdownSignals(const ShutdownSignals&) = delete;
  ShutdownSignals& operator=(const ShutdownSignals&) = delete;

  // False when the pipe or the handlers could not be set up (the signals then kill as usual).
  bool Installed() const { return installed_; }

  // What the system's requests arrive through, one kind per system; its handlers, which
  // take no argument of ours, reach it through the one instance.
  struct Sources;

 private:
  void Drain();

  std::function<void(int)> onSignal_;
  std::unique_ptr<Sources> sources_;
  std::unique_ptr<QObject> notifier_;  // wakes the event loop when a request came
  bool installed_ = false;
};

}  // namespace korvalen
