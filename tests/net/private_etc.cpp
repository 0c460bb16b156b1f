/*
 * Covers one file under /etc with other content by a bind mount and uncovers it again in the
 * destructor. PrivateEtcFile first compares mount namespaces and throws if it shares its parent's,
 * then writes a copy into the given directory and mounts that. SystemTrust uses this to add an
 * authority to the certificate bundle.
 */
#include "private_etc.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace korvalen::test {
namespace {
const char kSystemBundle[] = "/etc/ssl/certs/ca-certificates.crt";

// The inode number of this entry identifies the namespace, so equal numbers mean a shared one.
ino_t MountNamespace(const std::string& process) {
  const std::string link = "/proc/" + process + "/ns/mnt";
  struct stat info {};
  if (::stat(link.c_str(), &info) != 0) throw std::runtime_error("cannot read " + link);
  return info.st_ino;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}
}  // namespace

PrivateEtcFile::PrivateEtcFile(const QString& path, const QByteArray& content, const QString& dir)
    : path_(path.toUtf8()) {
  // Mounting in the machine's namespace would change /etc for every program on it. The
  // launcher (ctest, a shell) runs outside the test's namespace.
  if (MountNamespace("self") == MountNamespace(std::to_string(::getppid()))) {
    throw std::runtime_error("not in a private mount namespace: run through tests/support/private_namespaces");
  }
  const QString copy = dir + "/" + QFileInfo(path).fileName();
  QFile file(copy);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
    throw std::runtime_error("cannot write " + copy.toStdString());
  }
  file.close();
  if (::mount(copy.toUtf8().constData(), path_.constData(), nullptr, MS_BIND, nullptr) != 0) {
    throw std::runtime_error("cannot mount over " + path.toStdString());
  }
}

PrivateEtcFile::~PrivateEtcFile() { ::umount2(path_.constData(), MNT_DETACH); }

// The system bundle is read as an argument, before the mount hides it; the line feed keeps the two
// texts apart.
SystemTrust::SystemTrust(const QString& caFile, const QString& dir)
    : bundle_(kSystemBundle, ReadAll(kSystemBundle) + "\n" + ReadAll(caFile), dir) {}

}  // namespace korvalen::test
