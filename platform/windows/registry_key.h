#pragma once
// A key under HKEY_CURRENT_USER, held open for one read or write and closed with the
// holder, and the one way texts are written there.

#include <windows.h>

#include <QString>

namespace korvalen {

class RegistryKey {
 public:
  // Opens `path` with `access`; with `create`, makes it first when it is missing. A key
  // that cannot be had leaves get() null.
  RegistryKey(const QString& path, REGSAM access, bool create = false);
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Stores `text` as a REG_SZ with its terminating NUL.
bool WriteStringValue(HKEY key, const QString& name, const QString& text);

}  // namespace korvalen
