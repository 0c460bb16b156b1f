// What a program's tray icon sees of a restarted shell, step by step. WINDOW_CLASS names
// the program's icon window; its icon has the id 128.
// shell_restart forget WINDOW_CLASS: the notification area forgets the program's icon, as
//   a shell that ended takes its icons with it. Exit code 0 when the icon was there.
// shell_restart refuse: a shell that refuses every icon, as one not yet up does: a window
//   of the shell's tray class in front of the real one answers every request with a
//   refusal. Writes "refusing" once it is there, and goes when a line (or the end)
//   arrives on its standard input. Exit code 0 when it was in front.
// shell_restart announce: every top-level window gets the "TaskbarCreated" message, as a
//   shell that came back broadcasts it (and as one still there does after a change of the
//   display's scaling).

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

LRESULT CALLBACK RefusingProc(HWND window, UINT message, WPARAM first, LPARAM second) {
  if (message == WM_COPYDATA) return FALSE;
  return DefWindowProcW(window, message, first, second);
}

int Refuse() {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = RefusingProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"Shell_TrayWnd";
  RegisterClassW(&windowClass);
  const HWND window = CreateWindowExW(WS_EX_TOPMOST, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr || FindWindowW(L"Shell_TrayWnd", nullptr) != window) return 1;
  std::printf("refusing\n");
  std::fflush(stdout);
  // The window answers on this thread while another waits for the word to go.
  const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE waiter = CreateThread(
      nullptr, 0,
      [](void* event) -> DWORD {
        char line[16];
        std::fgets(line, sizeof line, stdin);
        SetEvent(event);
        return 0;
      },
      done, 0, nullptr);
  while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  DestroyWindow(window);
  WaitForSingleObject(waiter, INFINITE);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring step = argc > 1 ? argv[1] : L"";
  if (step == L"announce" && argc == 2)
    return PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0) ? 0 : 1;
  if (step == L"refuse" && argc == 2) return Refuse();
  if (step != L"forget" || argc != 3) return 2;
  const HWND owner = FindWindowW(argv[2], nullptr);
  if (owner == nullptr) return 1;
  NOTIFYICONDATAW icon{};
  icon.cbSize = sizeof icon;
  icon.hWnd = owner;
  icon.uID = 128;
  return Shell_NotifyIconW(NIM_DELETE, &icon) ? 0 : 1;
}
