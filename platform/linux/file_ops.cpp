/*
 * Moves, deletes and flushes files through POSIX calls, with QFile::encodeName turning each path
 * into the bytes the system expects.
 */
#include "platform/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace korvalen {

// rename() replaces an existing target in one step, but works only within one file system; across
// two it fails and the source stays.
bool MoveFileReplace(const QString& from, const QString& to, QString* error) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (std::rename(source.constData(), target.constData()) == 0) return true;
  if (error != nullptr) *error = QString::fromLocal8Bit(std::strerror(errno));
  return false;
}

bool DeleteFile(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0; }

namespace {
// Runs `sync` on the folder opened for reading; false when either fails.
bool WithFolder(const QString& folder, const std::function<int(int)>& sync) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = sync(fd) == 0;
  ::close(fd);
  return synced;
}
}  // namespace

// Flushes the whole file system that holds the folder, not just the folder.
bool SyncFileSystemOf(const QString& folder) { return WithFolder(folder, ::syncfs); }

// Flushes the folder's own entries, such as a rename just made in it.
bool SyncFolder(const QString& folder) { return WithFolder(folder, ::fsync); }

QString JoinPath(const QString& folder, const QString& name) { return folder + u'/' + name; }

}  // namespace korvalen
