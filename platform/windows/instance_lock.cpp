#include "platform/instance_lock.h"

#include <windows.h>

#include "platform/debug_output.h"
#include "platform/windows/wide_text.h"

namespace korvalen {

InstanceLock::InstanceLock(const QString& name) : name_(name) {}

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::Acquire() {
  if (Held()) return true;
  // Global: one instance per machine, whichever session started it.
  const std::wstring name = Wide(QStringLiteral("Global\\") + name_);
  const HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, name.c_str());
  const DWORD error = GetLastError();
  if (semaphore == nullptr) {
    // Another holder's object of another type, or no access to it: this is not the
    // only instance either way.
    if (error == ERROR_INVALID_HANDLE || error == ERROR_ACCESS_DENIED) return false;
    DebugOutput(QStringLiteral("Korvalen::InstanceLock - CreateSemaphore failed: %1\n").arg(SystemErrorText(error)));
    return true;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(semaphore);
    return false;
  }
  native_ = reinterpret_cast<std::intptr_t>(semaphore);
  held_ = true;
  return true;
}

void InstanceLock::Release() {
  if (!held_) return;
  CloseHandle(reinterpret_cast<HANDLE>(native_));
  held_ = false;
}

}  // namespace korvalen
