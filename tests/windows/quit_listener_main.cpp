// Stands in for a Korvalen whose window the system refused: it holds the one-instance
// semaphore and listens only on the named quit event.
// quit_listener
// Writes "ready" on its standard output once both exist. Exit code 0 when the event was
// set within a minute, 1 when it was not, 2 when the objects could not be made.

#include <windows.h>

#include <cstdio>

int wmain() {
  const HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, L"Global\\Korvalen");
  const HANDLE quit = CreateEventW(nullptr, FALSE, FALSE, L"Local\\KorvalenQuit");
  if (semaphore == nullptr || quit == nullptr) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  const DWORD result = WaitForSingleObject(quit, 60000);
  std::printf(result == WAIT_OBJECT_0 ? "asked to quit\n" : "not asked\n");
  std::fflush(stdout);
  return result == WAIT_OBJECT_0 ? 0 : 1;
}
