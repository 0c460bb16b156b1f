// Starts a program the way a person does from a console window, and shows what it
// printed there: console_parent PROGRAM [ARG...]
// The parent gets a console of its own and starts the program with no standard handles,
// which is what Windows gives a program of the GUI subsystem started from a console (Wine
// would hand on the console's handles), so whatever reaches that console got there
// through the program's own console attachment. Writes the console's lines (trailing blanks dropped) to the parent's
// original standard output as UTF-8, then "exit=<code>".

#include <windows.h>

#include <string>
#include <vector>

namespace {

void WriteUtf8(HANDLE out, const std::wstring& text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Wide enough that no line of the answers wraps.
void WidenConsole() {
  const HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
  SetConsoleScreenBufferSize(screen, COORD{200, 400});
}

std::wstring ConsoleText() {
  const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) return L"<no console>\n";
  std::wstring text;
  std::vector<wchar_t> row(info.dwSize.X);
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, row.data(), info.dwSize.X, COORD{0, y}, &read);
    std::wstring line(row.data(), read);
    line.erase(line.find_last_not_of(L' ') + 1);
    text += line + L"\n";
  }
  CloseHandle(screen);
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const HANDLE report = GetStdHandle(STD_OUTPUT_HANDLE);
  if (argc < 2) return 2;
  FreeConsole();
  if (!AllocConsole()) return 2;
  WidenConsole();
  for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) SetStdHandle(stream, nullptr);
  std::wstring command;
  for (int i = 1; i < argc; ++i) command += (i > 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    WriteUtf8(report, L"<could not start>\n");
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  WriteUtf8(report, ConsoleText() + L"exit=" + std::to_wstring(code) + L"\n");
  return 0;
}
