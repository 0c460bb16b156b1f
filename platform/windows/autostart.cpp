/*
 * Keeps the user's autostart entries as values of the Run key under HKEY_CURRENT_USER: the value's
 * name is the entry, its text the command. Reading, registering and removing each check the name
 * first, then open the key for that one call. A key that cannot be opened reads as no command, or
 * makes the change return false.
 */
#include "platform/autostart.h"

#include <windows.h>

#include <vector>

#include "platform/windows/registry_key.h"
#include "platform/windows/wide_text.h"

namespace korvalen {
namespace {

// The registry calls take NUL-terminated names, so a name with a NUL inside would be cut there and
// address another value; an empty name would address the key's default value.
bool UsableName(const QString& name) { return !name.isEmpty() && !name.contains(QChar(0)); }

}  // namespace

AutostartList::AutostartList(const QString&)
    : folder_(QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run")) {}

QString AutostartList::EntryPath(const QString& name) const {
  if (!UsableName(name)) return QString();
  return QStringLiteral("HKEY_CURRENT_USER\\") + folder_ + u'\\' + name;
}

// Only a string value counts, with whole UTF-16 units ending in a NUL; an expandable
// string is taken as stored, its variables unexpanded.
std::optional<QString> AutostartList::RegisteredCommand(const QString& name) const {
  if (!UsableName(name)) return std::nullopt;
  const RegistryKey key(folder_, KEY_READ);
  if (key.get() == nullptr) return std::nullopt;
  const std::wstring value = Wide(name);
  DWORD type = 0;
  DWORD bytes = 0;
  // Asks for the type and size only, to size the buffer for the second call.
  if (RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  if (bytes == 0) return QString();
  if (bytes % sizeof(wchar_t) != 0) return std::nullopt;
  std::vector<wchar_t> data(bytes / sizeof(wchar_t));
  // The value may change between the two calls, so type and size are checked again: a longer one
  // fails the call, a shorter one the size comparison.
  if (RegQueryValueExW(key.get(), value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || bytes != data.size() * sizeof(wchar_t) || data.back() != L'\0')
    return std::nullopt;
  return FromWide(data.data(), static_cast<qsizetype>(data.size()) - 1);
}

bool AutostartList::Register(const QString& name, const QString& exePath) {
  if (!UsableName(name) || exePath.isEmpty()) return false;
  const RegistryKey key(folder_, KEY_WRITE);
  if (key.get() == nullptr) return false;
  return WriteStringValue(key.get(), name, exePath);
}

bool AutostartList::Remove(const QString& name) {
  if (!UsableName(name)) return false;
  const RegistryKey key(folder_, KEY_WRITE);
  if (key.get() == nullptr) return false;
  const LSTATUS status = RegDeleteValueW(key.get(), Wide(name).c_str());
  // A value that is already gone counts as removed.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace korvalen
