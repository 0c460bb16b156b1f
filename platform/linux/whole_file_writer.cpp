#include "platform/whole_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace korvalen {
namespace {

int WriteAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress and no reason: do not spin
    p += n;
    left -= n;
  }
  return 0;
}

}  // namespace

// Whatever stands under the name (an old file, a link, a FIFO, a device node) is
// removed, and the new file is created fresh: nothing is ever written through a link
// or into something that is not a new regular file, and opening never blocks. If
// something takes the name again in between, the exclusive create fails instead.
int WriteWholeFile(const QString& path, const QByteArray& bytes) {
  const QByteArray native = QFile::encodeName(path);
  if (::unlink(native.constData()) != 0 && errno != ENOENT) return errno;
  const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int error = WriteAll(fd, bytes);
  // close() reports delayed write errors (NFS, quotas); its EINTR still closes the file.
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) ::unlink(native.constData());
  return error;
}

}  // namespace korvalen
