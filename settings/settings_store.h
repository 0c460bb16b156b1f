#pragma once
// Moves the settings record between memory and the user's profile and autostart list.

#include <QString>

#include "platform/autostart.h"
#include "platform/profile_store.h"
#include "settings/settings.h"

namespace korvalen {

// Overwrites each field the profile holds a value for; the others keep what they
// had. StartWithSystem tells whether the autostart entry starts `exePath`.
void LoadSettings(Settings& settings, const ProfileStore& profile, const AutostartList& autostart,
                  const QString& exePath);

// Writes the whole record and registers `exePath` for autostart, or removes the
// entry, as StartWithSystem says. Failures are not reported.
void SaveSettings(const Settings& settings, ProfileStore& profile, AutostartList& autostart, const QString& exePath);

// Equal paths for the autostart test: A-Z without regard to case, the rest exactly.
bool SameExecutablePath(const QString& a, const QString& b);

}  // namespace korvalen
