#pragma once
// The system's trusted certificate authorities, read once and shared by every download.
// Reading the list takes about 100 ms (several times that in a sanitizer build); left to
// libcurl it happens inside the TLS handshake, where it ate the time allowed for the
// server's answer.

typedef struct x509_store_st X509_STORE;

namespace korvalen {

// The authorities of `caFile` (a bundle) and `caPath` (a hashed folder, consulted as
// needed); either may be null. Read again when the bundle has changed since the last
// call. The store stays owned here; null only when memory ran out.
X509_STORE* SystemTrustStore(const char* caFile, const char* caPath);

}  // namespace korvalen
