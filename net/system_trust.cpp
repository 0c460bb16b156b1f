/*
 * Caches one certificate store in a static and rebuilds it when either path or the bundle's stat
 * fields differ from those it was built from; a rebuild drops the reference held here, so a caller
 * keeping the pointer past the next call needs its own.
 */
#include "net/system_trust.h"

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
}  // namespace

X509_STORE* SystemTrustStore(const char* caFile, const char* caPath) {
  static Loaded loaded;  // one user-interface thread downloads
  const std::string file = caFile != nullptr ? caFile : "";
  const std::string path = caPath != nullptr ? caPath : "";
  struct stat stamp {};
  // Without a bundle the stamp stays all zero, so only the paths decide.
  if (!file.empty()) ::stat(file.c_str(), &stamp);
  if (loaded.store != nullptr && loaded.file == file && loaded.path == path &&
      SameFile(loaded.stamp, stamp)) {
    return loaded.store;
  }
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return loaded.store != nullptr ? loaded.store : nullptr;
  // A list that cannot be read trusts nothing: the handshake then fails as it should.
  if (!file.empty()) X509_STORE_load_file(store, file.c_str());
  if (!path.empty()) X509_STORE_load_path(store, path.c_str());
  // Released only now, so that a failed allocation above still has the old store to return.
  X509_STORE_free(loaded.store);
  loaded = {file, path, stamp, store};
  return store;
}

}  // namespace korvalen
