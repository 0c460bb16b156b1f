#include "platform/profile_settings.h"

namespace korvalen {

QString UserProfileHome() { return QStringLiteral("Software"); }

std::unique_ptr<QSettings> OpenProfileSettings(const QString& home) {
  return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + home + QStringLiteral("\\Tarnwick\\Korvalen"),
                                     QSettings::NativeFormat);
}

}  // namespace korvalen
