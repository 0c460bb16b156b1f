#pragma once
// The system's trusted certificate authorities for a libcurl transfer. On Linux they are
// read once and shared by every download: reading the list takes about 100 ms (several
// times that in a sanitizer build); left to libcurl it happens inside the TLS handshake,
// where it ate the time allowed for the server's answer. On Windows they are the
// certificate stores' trusted roots.

#include <curl/curl.h>

namespace korvalen {

// Makes `easy` verify servers against the system's trusted authorities, read before the
// transfer starts (on Linux only again when the list has changed).
CURLcode UseSystemTrust(CURL* easy);

}  // namespace korvalen
