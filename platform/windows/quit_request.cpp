/*
 * Backs the quit flag with a connected socket pair, so that a wait on sockets wakes when the
 * request is made. The constructor starts Winsock and keeps both ends until the destructor closes
 * them and ends Winsock's use. If either step fails, both descriptors stay -1 and the flag works
 * alone.
 */
#include "platform/quit_request.h"

#include <QString>

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include "platform/debug_output.h"

namespace korvalen {
namespace {

// A connected pair of loopback sockets: a download waits on sockets only. False leaves
// both invalid.
bool MakeWakePair(SOCKET& readEnd, SOCKET& writeEnd) {
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // The port stays 0, so bind picks a free one; getsockname then writes it into `address` for the
  // connect below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  const bool listening =
      listener != INVALID_SOCKET && bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 && listen(listener, 1) == 0;
  if (listening) {
    writeEnd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The listener's backlog completes the connection before accept is called, so one thread can
    // do both in turn.
    if (writeEnd != INVALID_SOCKET && connect(writeEnd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      readEnd = accept(listener, nullptr, nullptr);
  }
  if (listener != INVALID_SOCKET) closesocket(listener);
  u_long nonBlocking = 1;
  if (readEnd != INVALID_SOCKET && ioctlsocket(readEnd, FIONBIO, &nonBlocking) == 0) return true;
  if (readEnd != INVALID_SOCKET) closesocket(readEnd);
  if (writeEnd != INVALID_SOCKET) closesocket(writeEnd);
  readEnd = writeEnd = INVALID_SOCKET;
  return false;
}

}  // namespace

QuitRequest::QuitRequest() {
  WSADATA data;
  const bool started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  SOCKET readEnd = INVALID_SOCKET;
  SOCKET writeEnd = INVALID_SOCKET;
  if (!started || !MakeWakePair(readEnd, writeEnd)) {
    if (started) WSACleanup();
    DebugOutput(QStringLiteral("Korvalen::ShutdownSignals - no loopback pair: a download is not cut short\n"));
    return;
  }
  // A SOCKET is a kernel handle, whose value fits an int.
  readFd_ = static_cast<int>(readEnd);
  writeFd_ = static_cast<int>(writeEnd);
}

QuitRequest::~QuitRequest() {
  if (readFd_ == -1) return;
  closesocket(static_cast<SOCKET>(readFd_));
  closesocket(static_cast<SOCKET>(writeFd_));
  WSACleanup();
}

void QuitRequest::Make() noexcept {
  // The exchange returns the previous value, so only the first call sends a byte. The flag is set
  // before the byte goes out, so a waiter woken by it already finds Pending() true.
  if (pending_.exchange(true, std::memory_order_acq_rel) || writeFd_ == -1) return;
  const char byte = 1;
  send(static_cast<SOCKET>(writeFd_), &byte, 1, 0);
}

}  // namespace korvalen
