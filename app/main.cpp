// korvalen: the resident program. Its only face is the tray icon.

#include <QApplication>

#include "app/display_platform.h"
#include "app/korvalen_app.h"

int main(int argc, char* argv[]) {
  korvalen::DisplayFallback display;
  QApplication application(argc, argv);
  display.Settle();
  QApplication::setApplicationName(QStringLiteral("korvalen"));
  korvalen::CKorvalenApp app;
  return app.Run();
}
