/*
 * Thin wrappers over POSIX file calls that report success as a bool. For a batch of new files to
 * survive a power cut, SyncFileSystemOf has to come before the renames and SyncFolder after them.
 */
#include "file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>
#include <functional>

namespace korvalen {

bool MoveFileReplace(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool DeleteFile(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0; }

namespace {
// Runs `sync` on the folder opened for reading; false when either fails.
bool WithFolder(const QString& folder, const std::function<int(int)>& sync) {
  // O_DIRECTORY makes the open fail on a path that is not a folder.
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = sync(fd) == 0;
  ::close(fd);
  return synced;
}
}  // namespace

bool SyncFileSystemOf(const QString& folder) { return WithFolder(folder, ::syncfs); }

bool SyncFolder(const QString& folder) { return WithFolder(folder, ::fsync); }

// An empty folder gives "/name", a path in the root.
QString JoinPath(const QString& folder, const QString& name) { return folder + u'/' + name; }

}  // namespace korvalen
