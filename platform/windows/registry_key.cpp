/*
 * Opens or creates a user's registry key for as long as its holder lives, and writes texts as
 * string values.
 */
#include "platform/windows/registry_key.h"

#include <string>

#include "platform/windows/wide_text.h"

namespace korvalen {

RegistryKey::RegistryKey(const QString& path, REGSAM access, bool create) {
  const std::wstring name = Wide(path);
  const LSTATUS status =
      create ? RegCreateKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr)
             : RegOpenKeyExW(HKEY_CURRENT_USER, name.c_str(), 0, access, &key_);
  // Callers test get() for null, and the destructor closes only a key that was opened.
  if (status != ERROR_SUCCESS) key_ = nullptr;
}

RegistryKey::~RegistryKey() {
  if (key_ != nullptr) RegCloseKey(key_);
}

bool WriteStringValue(HKEY key, const QString& name, const QString& text) {
  const std::wstring data = Wide(text);
  // The size is in bytes and counts the NUL: "ab" gives (2 + 1) * 2 = 6.
  const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes) ==
         ERROR_SUCCESS;
}

}  // namespace korvalen
