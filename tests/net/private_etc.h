#pragma once
// Gives one file under /etc other content for this test process only: the trusted
// certificates, the resolver's configuration. Works only inside a mount namespace of
// the test's own (see tests/support/private_namespaces), never on the machine's /etc.

#include <QByteArray>
#include <QString>

namespace korvalen::test {

class PrivateEtcFile {
 public:
  // Writes `content` into `dir` and mounts it over `path`; throws when the process
  // shares its mount namespace with the machine, or the mount fails.
  PrivateEtcFile(const QString& path, const QByteArray& content, const QString& dir);
  ~PrivateEtcFile();
  PrivateEtcFile(const PrivateEtcFile&) = delete;
  PrivateEtcFile& operator=(const PrivateEtcFile&) = delete;

 private:
  QByteArray path_;
};

// The system's trusted certificates with `caFile` added, for the life of the object.
class SystemTrust {
 public:
  SystemTrust(const QString& caFile, const QString& dir);

 private:
  PrivateEtcFile bundle_;
};

}  // namespace korvalen::test
