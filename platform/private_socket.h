#pragma once
// Sockets for libcurl that a program started from here (the relaunch) does not inherit.

#include <curl/curl.h>

namespace korvalen {

// A new socket of that family, type and protocol, or CURL_SOCKET_BAD.
curl_socket_t OpenPrivateSocket(int family, int type, int protocol);

}  // namespace korvalen
