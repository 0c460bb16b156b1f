/*
 * Makes short-lived keys and certificates for TLS tests by running the openssl tool inside a
 * directory the caller supplies. MakeTestCerts creates a self-signed authority, has it sign a
 * server certificate, and adds a second self-signed certificate for the same names. IssueForNames
 * signs with the ca.pem and ca.key found in that directory, so MakeTestCerts must have run there
 * first. A failing openssl run surfaces as a std::runtime_error carrying the arguments and the
 * tool's error output.
 */
#include "test_certs.h"

#include <QFile>
#include <QProcess>
#include <stdexcept>

namespace korvalen::test {
namespace {
const QString kNames = QStringLiteral("IP:127.0.0.1,DNS:localhost");

void OpenSsl(const QString& dir, const QStringList& arguments) {
  QProcess process;
  process.setWorkingDirectory(dir);
  process.start(QStringLiteral("openssl"), arguments);
  // A tool that is not installed also ends here, because waitForFinished returns false for a
  // process that never started.
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw std::runtime_error("openssl " + arguments.join(' ').toStdString() + ": " +
                             process.readAllStandardError().toStdString());
  }
}

QStringList SelfSigned(const QString& name, const QString& subject, const QStringList& extensions) {
  QStringList arguments{"req",         "-x509", "-newkey",    "ec",    "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes",      "-days", "2",          "-subj", subject,    "-keyout",
                        name + ".key", "-out",  name + ".pem"};
  for (const QString& extension : extensions) arguments << "-addext" << extension;
  return arguments;
}

// A key and a certificate `name`.key and `name`.pem, issued by ca.pem for `names`.
TlsIdentity Issue(const QString& dir, const QString& name, const QString& subject, const QString& names) {
  OpenSsl(dir, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-subj", subject,
                "-keyout", name + ".key", "-out", name + ".csr"});
  // openssl x509 -req does not carry extensions over from the request by default, so the names are
  // handed to it in a file of their own.
  QFile extensions(dir + "/" + name + ".ext");
  if (!extensions.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + name.toStdString() + ".ext");
  extensions.write("subjectAltName=" + names.toUtf8() + "\n");
  // Closing flushes the text to disk; otherwise the separate openssl process could read an empty
  // file.
  extensions.close();
  OpenSsl(dir, {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days",
                "2", "-extfile", name + ".ext", "-out", name + ".pem"});
  return {dir + "/" + name + ".pem", dir + "/" + name + ".key"};
}
}  // namespace

TestCerts MakeTestCerts(const QString& dir) {
  OpenSsl(dir, SelfSigned("ca", "/CN=Korvalen Test CA",
                          {"basicConstraints=critical,CA:TRUE", "keyUsage=critical,keyCertSign,cRLSign"}));
  const TlsIdentity trusted = Issue(dir, "server", "/CN=127.0.0.1", kNames);
  OpenSsl(dir, SelfSigned("stranger", "/CN=127.0.0.1", {"subjectAltName=" + kNames}));
  return {dir + "/ca.pem", trusted, {dir + "/stranger.pem", dir + "/stranger.key"}};
}

TlsIdentity IssueForNames(const QString& dir, const QString& names) {
  // The file name is fixed, so a second call for the same directory overwrites the first pair.
  return Issue(dir, QStringLiteral("named"), QStringLiteral("/CN=Korvalen Test Server"), names);
}

}  // namespace korvalen::test
