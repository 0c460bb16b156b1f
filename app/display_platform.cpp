/*
 * Selects Qt's offscreen platform when neither DISPLAY nor WAYLAND_DISPLAY has a value, unless
 * QT_QPA_PLATFORM already names one; a variable set but empty counts as missing.
 */
#include "app/display_platform.h"

#include <QtGlobal>

#include "platform/debug_output.h"

namespace korvalen {

bool ChoosePlatformWithoutDisplay() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return false;
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    return false;
  }
  DebugOutput(QStringLiteral("Korvalen - no display, running without a tray icon\n"));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  return true;
}

}  // namespace korvalen
