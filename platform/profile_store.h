#pragma once
// The per-user application profile: sections of named integer and string values, kept
// where the system keeps such things (profile_settings.h).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace korvalen {

class ProfileSettings;

class ProfileStore {
 public:
  explicit ProfileStore(const QString& configHome);
  ~ProfileStore();
  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;

  // $XDG_CONFIG_HOME, or ~/.config when it is unset.
  static QString UserConfigHome();

  // Where the values live (the INI file's path, or the registry key's full name).
  QString Location() const;

  // The stored value, or `defaultValue` when it is absent. A stored value that is
  // not a 32-bit signed integer also reads as `defaultValue` (in an INI file it is
  // reported on the debug channel, so a hand-edited typo cannot become a silent zero).
  int32_t GetProfileInt(const QString& section, const QString& name, int32_t defaultValue) const;
  // The stored text (an empty stored text stays empty), or `defaultValue` when absent
  // or not stored as a text.
  QString GetProfileString(const QString& section, const QString& name, const QString& defaultValue) const;

  // The names of the values the section holds, in no particular order.
  QStringList ValueNames(const QString& section) const;

  // Each write reaches the disk before it returns, so another process sees it.
  bool WriteProfileInt(const QString& section, const QString& name, int32_t value);
  bool WriteProfileString(const QString& section, const QString& name, const QString& value);

 private:
  std::unique_ptr<ProfileSettings> settings_;
};

}  // namespace korvalen
