// Holds a file open the way a titling system reads it, until told to let go:
// hold_file PATH
// Opens PATH for reading, sharing reading and writing but not deletion (so the file can
// be neither renamed over nor deleted), writes "held" on its standard output, and closes
// the file when a line (or the end) arrives on its standard input. Exit code 0 when the
// file was held, 1 when it could not be opened.

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("cannot open: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  char line[16];
  std::fgets(line, sizeof line, stdin);
  CloseHandle(file);
  std::printf("released\n");
  std::fflush(stdout);
  return 0;
}
