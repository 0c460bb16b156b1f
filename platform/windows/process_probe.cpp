#include "platform/process_probe.h"

#include <windows.h>

#include <QFileInfo>
#include <iterator>

#include "platform/executable_path.h"
#include "platform/windows/wide_text.h"

namespace korvalen {
namespace {

QString ImageFileName(HANDLE process) {
  wchar_t path[32768];
  DWORD length = static_cast<DWORD>(std::size(path));
  if (!QueryFullProcessImageNameW(process, 0, path, &length)) return QString();
  return QFileInfo(FromWide(path, length)).fileName();
}

}  // namespace

// The process exists, has not ended, and runs a file of that name (Windows compares
// file names without regard to case).
bool ProcessRunsProgram(int64_t pid, const QString& programName) {
  if (pid <= 0 || pid > MAXDWORD) return false;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return false;
  DWORD exitCode = 0;
  const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
  const QString name = running ? ImageFileName(process) : QString();
  CloseHandle(process);
  return !name.isEmpty() && name.compare(programName, Qt::CaseInsensitive) == 0;
}

QString OwnProgramName() { return QFileInfo(ExecutablePath()).fileName(); }

}  // namespace korvalen
