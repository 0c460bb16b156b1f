#pragma once
// Where the settings profile lives on this system, for ProfileStore.

#include <QSettings>
#include <QString>
#include <memory>

namespace korvalen {

// The user's own folder (or registry key) that profiles live under by default.
QString UserProfileHome();

// The profile of the program under `home`: the INI file Tarnwick/Korvalen.conf on Linux,
// the registry key HKEY_CURRENT_USER\Software\Tarnwick\Korvalen on Windows (where
// `home` names the key under HKEY_CURRENT_USER that holds Tarnwick).
std::unique_ptr<QSettings> OpenProfileSettings(const QString& home);

}  // namespace korvalen
