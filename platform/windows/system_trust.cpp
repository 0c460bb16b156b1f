#include "platform/system_trust.h"

#include <windows.h>
#include <wincrypt.h>

#include <QByteArray>

namespace korvalen {
namespace {

void AppendPem(QByteArray& pem, const CERT_CONTEXT* certificate) {
  const QByteArray der(reinterpret_cast<const char*>(certificate->pbCertEncoded),
                       static_cast<qsizetype>(certificate->cbCertEncoded));
  pem += "-----BEGIN CERTIFICATE-----\n";
  const QByteArray base64 = der.toBase64();
  for (qsizetype i = 0; i < base64.size(); i += 64) pem += base64.mid(i, 64) + '\n';
  pem += "-----END CERTIFICATE-----\n";
}

// The roots the user's trusted-root store shows, which includes the machine's.
QByteArray TrustedRootsPem() {
  QByteArray pem;
  const HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (store == nullptr) return pem;
  const CERT_CONTEXT* certificate = nullptr;
  while ((certificate = CertEnumCertificatesInStore(store, certificate)) != nullptr) AppendPem(pem, certificate);
  CertCloseStore(store, 0);
  return pem;
}

}  // namespace

// libcurl's Schannel backend then checks the server's chain and name itself against
// exactly these roots, with the system's own chain engine. Left to Schannel's automatic
// check instead, the outcome would depend on the Schannel at hand: Wine's accepts any
// certificate. Revocation is checked where the certificates name a place to check it.
CURLcode UseSystemTrust(CURL* easy) {
  const QByteArray roots = TrustedRootsPem();
  curl_blob blob{const_cast<char*>(roots.constData()), static_cast<size_t>(roots.size()), CURL_BLOB_COPY};
  const CURLcode code = curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  if (code != CURLE_OK) return code;
  return curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
}

}  // namespace korvalen
