#pragma once
// Which of Qt's platforms the program runs on (Linux; on Windows there is always the
// desktop, and nothing here changes Qt's choice). With no display at all, or with one that
// cannot be opened (X display unreachable, Wayland plugin missing, compositor gone), it
// runs on Qt's offscreen platform (no tray icon, acquisition on schedule) instead of
// aborting at start.

#include <QByteArray>

namespace korvalen {

// Before the QApplication exists: sets QT_QPA_PLATFORM to offscreen when there is no
// display at all (and says so on the debug channel), else to the platforms Qt would try
// followed by offscreen. True when it went straight to offscreen.
bool ChoosePlatformWithoutDisplay();

// Holds back Qt's platform messages while the QApplication is made: after a fallback
// one debug line says why instead; otherwise they are passed on as they were.
class DisplayFallback {
 public:
  // Before the QApplication exists; chooses the platform as above.
  DisplayFallback();
  ~DisplayFallback();
  DisplayFallback(const DisplayFallback&) = delete;
  DisplayFallback& operator=(const DisplayFallback&) = delete;

  // After the QApplication exists. True when the display could not be opened and the
  // program runs offscreen.
  bool Settle();

 private:
  QByteArray tried_;  // the platforms before offscreen; empty when offscreen came first
  bool settled_ = false;
};

}  // namespace korvalen
