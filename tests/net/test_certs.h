#pragma once
// Certificates made at test time with the openssl tool.

#include <QString>

#include "loopback_server.h"

namespace korvalen::test {

struct TestCerts {
  QString caFile;        // the authority a test adds to the system's trusted ones
  TlsIdentity trusted;   // issued by that authority for 127.0.0.1 and localhost
  TlsIdentity stranger;  // self-signed for the same names: trusted by nobody
};

// Writes fresh keys and certificates into `dir`; throws when openssl fails.
TestCerts MakeTestCerts(const QString& dir);

// A certificate from the authority of MakeTestCerts(dir) for `names` only (an openssl
// subjectAltName value, such as "DNS:feed.example.org").
TlsIdentity IssueForNames(const QString& dir, const QString& names);

}  // namespace korvalen::test
