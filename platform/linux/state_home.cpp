/*
 * Gives the XDG state folder, falling back to ~/.local/state when XDG_STATE_HOME is empty or
 * relative.
 */
#include "platform/state_home.h"

#include <QDir>

namespace korvalen {

QString UserStateHome() {
  const QString home = qEnvironmentVariable("XDG_STATE_HOME");
  if (!home.isEmpty() && QDir::isAbsolutePath(home)) return home;
  return QDir::homePath() + QStringLiteral("/.local/state");
}

}  // namespace korvalen
