/*
 * Passes each profile read and write to one settings backend that the store owns. A read gets an
 * empty optional back for a value that is absent or of the wrong type, and the caller's default is
 * put in its place here.
 */
#include "platform/profile_store.h"

#include "platform/profile_settings.h"

namespace korvalen {

ProfileStore::ProfileStore(const QString& configHome) : settings_(std::make_unique<ProfileSettings>(configHome)) {}

// Defaulted here because the header only forward-declares ProfileSettings, and unique_ptr needs
// the complete type to delete it.
ProfileStore::~ProfileStore() = default;

QString ProfileStore::UserConfigHome() { return UserProfileHome(); }

QString ProfileStore::Location() const { return settings_->Location(); }

int32_t ProfileStore::GetProfileInt(const QString& section, const QString& name, int32_t defaultValue) const {
  return settings_->Int(section, name).value_or(defaultValue);
}

QString ProfileStore::GetProfileString(const QString& section, const QString& name, const QString& defaultValue) const {
  return settings_->Text(section, name).value_or(defaultValue);
}

QStringList ProfileStore::ValueNames(const QString& section) const { return settings_->ValueNames(section); }

bool ProfileStore::WriteProfileInt(const QString& section, const QString& name, int32_t value) {
  return settings_->WriteInt(section, name, value);
}

bool ProfileStore::WriteProfileString(const QString& section, const QString& name, const QString& value) {
  return settings_->WriteText(section, name, value);
}

}  // namespace korvalen
