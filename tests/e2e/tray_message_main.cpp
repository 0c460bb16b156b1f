// The tray icon on the desktop's real tray host, through the program's own notification
// area, with messages shown at it as the program shows its alerts. Says "added" on stdout
// once the host took the icon; then each line read on stdin, a title and a text split by a
// tab, is shown as a message and answered "shown 1" (or "shown 0" when refused); the line
// "remove" takes the icon down as the program does at exit ("removed"). Ends at the end
// of its input.

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

#include "tray/system_notification_area.h"
#include "tray/system_tray.h"

namespace {

class NoCommands : public korvalen::TrayCommandTarget {
 public:
  bool IsCommandEnabled(uint32_t) override { return false; }
  void OnCommand(uint32_t) override {}
};

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// One line of input: false at its end.
bool Answer(korvalen::CSystemTray& tray) {
  std::string line;
  if (!std::getline(std::cin, line)) return false;
  const QString text = QString::fromStdString(line);
  if (text == QLatin1String("remove")) {
    tray.RemoveFromTray();
    Say("removed");
    return true;
  }
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  Say(tray.ShowMessage(text.left(tab), text.mid(tab + 1)) ? "shown 1" : "shown 0");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  NoCommands owner;
  korvalen::CSystemTray tray(korvalen::MakeSystemNotificationArea(), owner);
  QSocketNotifier input(0, QSocketNotifier::Read);
  input.setEnabled(false);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    // A line read ahead into the input's buffer gives no new notice.
    do {
      if (!Answer(tray)) QApplication::quit();
    } while (std::cin.rdbuf()->in_avail() > 0);
  });
  // As the program does, the add is asked for again until the host takes it.
  QTimer adding;
  QObject::connect(&adding, &QTimer::timeout, &app, [&] {
    if (!tray.AddToTray()) return;
    adding.stop();
    Say("added");
    input.setEnabled(true);
  });
  adding.start(100);
  return QApplication::exec();
}
