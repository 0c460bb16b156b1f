#include "platform/private_socket.h"

#include <winsock2.h>

namespace korvalen {

curl_socket_t OpenPrivateSocket(int family, int type, int protocol) {
  // Overlapped, as socket() makes them, for libcurl's own waits.
  return WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

}  // namespace korvalen
