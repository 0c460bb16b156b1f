/*
 * Opens a socket with close-on-exec set in the same call, leaving no gap.
 */
#include "platform/private_socket.h"

#include <sys/socket.h>

namespace korvalen {

curl_socket_t OpenPrivateSocket(int family, int type, int protocol) {
  return ::socket(family, type | SOCK_CLOEXEC, protocol);
}

}  // namespace korvalen
