/*
 * Names the default home for profiles and opens the INI file below a given home; the caller owns
 * the result.
 */
#include "platform/profile_settings.h"

#include <QStandardPaths>

namespace korvalen {

QString UserProfileHome() { return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); }

std::unique_ptr<QSettings> OpenProfileSettings(const QString& home) {
  return std::make_unique<QSettings>(home + QStringLiteral("/Tarnwick/Korvalen.conf"), QSettings::IniFormat);
}

}  // namespace korvalen
