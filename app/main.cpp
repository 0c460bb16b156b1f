// korvalen: the resident program. Its only face is the tray icon.

#include <QApplication>

#include "app/command_line.h"
#include "platform/display_platform.h"
#include "app/korvalen_app.h"
#include "app/program_version.h"
#include "platform/heap_tuning.h"

int main(int argc, char* argv[]) {
  korvalen::KeepFreedHeapForReuse();
  // --help, --version and --status need no display and must not take the lock.
  if (std::optional<int> code = korvalen::AnswerCommandLine(korvalen::ArgumentList(argc, argv), false)) {
    return *code;
  }
  korvalen::DisplayFallback display;
  QApplication application(argc, argv);
  display.Settle();
  QApplication::setApplicationName(QStringLiteral("korvalen"));
  QApplication::setApplicationVersion(QLatin1String(korvalen::kProgramVersion));
  QGuiApplication::setDesktopFileName(QLatin1String(korvalen::kDesktopFileName));
  // What is left once Qt has taken its own arguments (the session manager's among them).
  if (std::optional<int> code = korvalen::AnswerCommandLine(QCoreApplication::arguments(), true)) {
    return *code;
  }
  korvalen::CKorvalenApp app;
  return app.Run();
}
