#include "platform/profile_settings.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/windows/registry_key.h"
#include "platform/windows/wide_text.h"

namespace korvalen {
namespace {

// The value's bytes when it is stored with `wanted` as its type; nothing otherwise.
std::optional<std::vector<BYTE>> ReadTyped(const QString& keyPath, const QString& name, DWORD wanted) {
  const RegistryKey key(keyPath, KEY_READ);
  if (key.get() == nullptr) return std::nullopt;
  const std::wstring value = Wide(name);
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != wanted)
      return std::nullopt;
    std::vector<BYTE> data(bytes);
    const LSTATUS status = RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, data.data(), &bytes);
    // Another process may change the value between the two reads.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS || type != wanted) return std::nullopt;
    data.resize(bytes);
    return data;
  }
  return std::nullopt;
}

}  // namespace

struct ProfileSettings::Store {
  QString Root;  // under HKEY_CURRENT_USER
  QString Section(const QString& section) const { return Root + u'\\' + section; }
};

QString UserProfileHome() { return QStringLiteral("Software"); }

ProfileSettings::ProfileSettings(const QString& home)
    : store_(std::make_unique<Store>(Store{home + QStringLiteral("\\Tarnwick\\Korvalen")})) {}

ProfileSettings::~ProfileSettings() = default;

QString ProfileSettings::Location() const { return QStringLiteral("HKEY_CURRENT_USER\\") + store_->Root; }

// Only a REG_DWORD of its four bytes is a number; any other type counts as absent.
std::optional<int32_t> ProfileSettings::Int(const QString& section, const QString& name) const {
  const std::optional<std::vector<BYTE>> data = ReadTyped(store_->Section(section), name, REG_DWORD);
  if (!data || data->size() != sizeof(DWORD)) return std::nullopt;
  DWORD number = 0;
  memcpy(&number, data->data(), sizeof number);
  return static_cast<int32_t>(number);
}

// Only a REG_SZ is a text: whole UTF-16 units up to the first NUL, whether or not the
// writer stored the terminator.
std::optional<QString> ProfileSettings::Text(const QString& section, const QString& name) const {
  const std::optional<std::vector<BYTE>> data = ReadTyped(store_->Section(section), name, REG_SZ);
  if (!data) return std::nullopt;
  std::vector<wchar_t> units(data->size() / sizeof(wchar_t));
  memcpy(units.data(), data->data(), units.size() * sizeof(wchar_t));
  qsizetype length = 0;
  while (length < static_cast<qsizetype>(units.size()) && units[length] != L'\0') ++length;
  return FromWide(units.data(), length);
}

QStringList ProfileSettings::ValueNames(const QString& section) const {
  QStringList names;
  const RegistryKey key(store_->Section(section), KEY_READ);
  if (key.get() == nullptr) return names;
  // A value name holds at most 16383 characters.
  std::vector<wchar_t> name(16384);
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    const LSTATUS status = RegEnumValueW(key.get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    names.append(FromWide(name.data(), length));
  }
  return names;
}

bool ProfileSettings::WriteInt(const QString& section, const QString& name, int32_t value) {
  const RegistryKey key(store_->Section(section), KEY_READ | KEY_WRITE, true);
  if (key.get() == nullptr) return false;
  const DWORD number = static_cast<DWORD>(value);
  return RegSetValueExW(key.get(), Wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                        sizeof number) == ERROR_SUCCESS;
}

bool ProfileSettings::WriteText(const QString& section, const QString& name, const QString& value) {
  const RegistryKey key(store_->Section(section), KEY_READ | KEY_WRITE, true);
  if (key.get() == nullptr) return false;
  return WriteStringValue(key.get(), name, value);
}

}  // namespace korvalen
