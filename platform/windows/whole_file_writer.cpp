#include "platform/whole_file_writer.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/wide_text.h"

namespace korvalen {
namespace {

DWORD WriteAll(HANDLE file, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 30));
    DWORD written = 0;
    if (!WriteFile(file, p, chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;  // no progress and no reason: do not spin
    p += written;
    left -= written;
  }
  // The data is on the disk before the file can be renamed over the published one.
  return FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace

// What stands under the name is deleted (a link itself, never its target), and the file
// is created new: CREATE_NEW refuses any name that exists again meanwhile, a symbolic
// link or junction included, so nothing is ever written through one.
int WriteWholeFile(const QString& path, const QByteArray& bytes) {
  const std::wstring name = Wide(path);
  if (!DeleteFileW(name.c_str())) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return static_cast<int>(error);
  }
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  DWORD error = WriteAll(file, bytes);
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
  if (error != ERROR_SUCCESS) DeleteFileW(name.c_str());
  return static_cast<int>(error);
}

}  // namespace korvalen
