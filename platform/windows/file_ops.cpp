#include "platform/file_ops.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

// windows.h names DeleteFileW DeleteFile; ours is the function of file_ops.h.
#undef DeleteFile

namespace korvalen {

// A reader that holds `to` open without delete sharing (as a titling system does) makes
// the move fail; the caller tries again later.
bool MoveFileReplace(const QString& from, const QString& to, QString* error) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  if (error != nullptr) *error = SystemErrorText(GetLastError());
  return false;
}

bool DeleteFile(const QString& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

// Every file is flushed to the disk when it is written (FlushFileBuffers), and NTFS
// journals the folder's entries itself: there is nothing left to sync as a batch.
bool SyncFileSystemOf(const QString&) { return true; }

bool SyncFolder(const QString&) { return true; }

QString JoinPath(const QString& folder, const QString& name) { return folder + u'\\' + name; }

}  // namespace korvalen
