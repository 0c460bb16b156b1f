#include "platform/system_trust.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <string>

namespace korvalen {
namespace {
struct Loaded {
  std::string file;
  std::string path;
  struct stat stamp {};
  X509_STORE* store = nullptr;
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The authorities of `caFile` (a bundle) and `caPath` (a hashed folder, consulted as
// needed); either may be null. Read again when the bundle has changed since the last
// call. The store stays owned here; null only when memory ran out.
X509_STORE* SystemTrustStore(const char* caFile, const char* caPath) {
  static Loaded loaded;  // one user-interface thread downloads
  const std::string file = caFile != nullptr ? caFile : "";
  const std::string path = caPath != nullptr ? caPath : "";
  struct stat stamp {};
  if (!file.empty()) ::stat(file.c_str(), &stamp);
  if (loaded.store != nullptr && loaded.file == file && loaded.path == path && SameFile(loaded.stamp, stamp)) {
    return loaded.store;
  }
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return loaded.store != nullptr ? loaded.store : nullptr;
  // A list that cannot be read trusts nothing: the handshake then fails as it should.
  if (!file.empty()) X509_STORE_load_file(store, file.c_str());
  if (!path.empty()) X509_STORE_load_path(store, path.c_str());
  X509_STORE_free(loaded.store);
  loaded = {file, path, stamp, store};
  return store;
}

CURLcode OnSslContext(CURL*, void* context, void* store) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

}  // namespace

CURLcode UseSystemTrust(CURL* easy) {
  // libcurl's own defaults name the system's list.
  char* caFile = nullptr;
  char* caPath = nullptr;
  curl_easy_getinfo(easy, CURLINFO_CAINFO, &caFile);
  curl_easy_getinfo(easy, CURLINFO_CAPATH, &caPath);
  X509_STORE* store = SystemTrustStore(caFile, caPath);
  if (store == nullptr) return CURLE_OUT_OF_MEMORY;
  const char* none = nullptr;  // libcurl reads nothing itself; the store has it all
  for (CURLcode code : {curl_easy_setopt(easy, CURLOPT_CAINFO, none), curl_easy_setopt(easy, CURLOPT_CAPATH, none),
                        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext),
                        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store)}) {
    if (code != CURLE_OK) return code;
  }
  return CURLE_OK;
}

}  // namespace korvalen
