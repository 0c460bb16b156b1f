#pragma once
// The settings profile's values as this system keeps them, for ProfileStore: the INI file
// <home>/Tarnwick/Korvalen.conf on Linux; on Windows the registry key
// HKEY_CURRENT_USER\<home>\Tarnwick\Korvalen, one subkey per section, integers as
// REG_DWORD and texts as REG_SZ.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace korvalen {

// The user's own folder (or registry key) that profiles live under by default.
QString UserProfileHome();

class ProfileSettings {
 public:
  explicit ProfileSettings(const QString& home);
  ~ProfileSettings();
  ProfileSettings(const ProfileSettings&) = delete;
  ProfileSettings& operator=(const ProfileSettings&) = delete;

  // The INI file's path, or the registry key's full name.
  QString Location() const;

  // Nothing when the value is absent or not stored as a 32-bit integer.
  std::optional<int32_t> Int(const QString& section, const QString& name) const;
  // Nothing when the value is absent or not stored as a text.
  std::optional<QString> Text(const QString& section, const QString& name) const;
  QStringList ValueNames(const QString& section) const;

  // Each write is in the store before it returns, so another process sees it.
  bool WriteInt(const QString& section, const QString& name, int32_t value);
  bool WriteText(const QString& section, const QString& name, const QString& value);

 private:
  struct Store;
  std::unique_ptr<Store> store_;
};

}  // namespace korvalen
