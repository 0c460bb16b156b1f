#include "test_certs.h"

#include <QFile>
#include <QProcess>
#include <stdexcept>

namespace korvalen::test {
namespace {
const QString kNames = QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost");

void OpenSsl(const QString& dir, const QStringList& arguments) {
  QProcess process;
  process.setWorkingDirectory(dir);
  process.start(QStringLiteral("openssl"), arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    throw std::runtime_error("openssl " + arguments.join(' ').toStdString() + ": " +
                             process.readAllStandardError().toStdString());
  }
}

QStringList SelfSigned(const QString& name, const QString& subject, const QStringList& extensions) {
  QStringList arguments{"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", "2", "-subj", subject,
                        "-keyout", name + ".key", "-out", name + ".pem"};
  for (const QString& extension : extensions) arguments << "-addext" << extension;
  return arguments;
}
}  // namespace

TestCerts MakeTestCerts(const QString& dir) {
  OpenSsl(dir, SelfSigned("ca", "/CN=Korvalen Test CA",
                          {"basicConstraints=critical,CA:TRUE",
                           "keyUsage=critical,keyCertSign,cRLSign"}));
  OpenSsl(dir, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr"});
  QFile extensions(dir + "/server.ext");
  if (!extensions.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write server.ext");
  extensions.write(kNames.toUtf8() + "\n");
  extensions.close();
  OpenSsl(dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.pem"});
  OpenSsl(dir, SelfSigned("stranger", "/CN=127.0.0.1", {kNames}));
  return {dir + "/ca.pem",
          {dir + "/server.pem", dir + "/server.key"},
          {dir + "/stranger.pem", dir + "/stranger.key"}};
}

}  // namespace korvalen::test
