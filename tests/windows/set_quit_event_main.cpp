// Asks a running Korvalen to end the way a setup or a script does, by setting its named
// quit event. Exit code 0 when the event was there and set, 1 when there was none.

#include <windows.h>

int wmain() {
  const HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\KorvalenQuit");
  if (event == nullptr) return 1;
  const bool set = SetEvent(event) != FALSE;
  CloseHandle(event);
  return set ? 0 : 1;
}
