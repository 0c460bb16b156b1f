// What a program's tray icon sees of a restarted shell, in two steps:
// shell_restart forget WINDOW_TITLE: the notification area forgets the icon of the window
//   titled WINDOW_TITLE (icon id 0, the one Qt gives its icon), as a shell that ended
//   takes its icons with it. Exit code 0 when the icon was there to forget.
// shell_restart announce: every top-level window gets the "TaskbarCreated" message, as a
//   shell that came back broadcasts it.

#include <windows.h>
#include <shellapi.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  const std::wstring step = argc > 1 ? argv[1] : L"";
  if (step == L"announce" && argc == 2)
    return PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0) ? 0 : 1;
  if (step != L"forget" || argc != 3) return 2;
  const HWND owner = FindWindowW(nullptr, argv[2]);
  if (owner == nullptr) return 1;
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = owner;
  icon.uID = 0;
  return Shell_NotifyIconW(NIM_DELETE, &icon) ? 0 : 1;
}
