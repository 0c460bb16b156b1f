// What a program's tray icon sees of a restarted shell, step by step. WINDOW_CLASS names
// the program's icon window; its icon has the id 128.
// shell_restart forget WINDOW_CLASS: the notification area forgets the program's icon, as
//   a shell that ended takes its icons with it. Exit code 0 when the icon was there.
// shell_restart hold WINDOW_CLASS: the notification area takes a stand-in icon (the
//   system's information picture) in the place of the program's, so that it refuses the
//   program's own add until the stand-in is forgotten. Exit code 0 when it took it.
// shell_restart announce: every top-level window gets the "TaskbarCreated" message, as a
//   shell that came back broadcasts it.

#include <windows.h>
#include <shellapi.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  const std::wstring step = argc > 1 ? argv[1] : L"";
  if (step == L"announce" && argc == 2)
    return PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0) ? 0 : 1;
  if ((step != L"forget" && step != L"hold") || argc != 3) return 2;
  const HWND owner = FindWindowW(argv[2], nullptr);
  if (owner == nullptr) return 1;
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = owner;
  icon.uID = 128;
  if (step == L"forget") return Shell_NotifyIconW(NIM_DELETE, &icon) ? 0 : 1;
  icon.uFlags = NIF_ICON | NIF_TIP;
  icon.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32516));  // IDI_INFORMATION
  lstrcpynW(icon.szTip, L"stand-in", 128);
  return Shell_NotifyIconW(NIM_ADD, &icon) ? 0 : 1;
}
