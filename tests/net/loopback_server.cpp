/*
 * Runs a small HTTP/1.0 server on one background thread, plain or TLS, with replies chosen by the
 * test's handler. The constructor opens the listener and then starts the thread. Run accepts one
 * client at a time, and Serve reads its request head, records it, asks the handler for a Reply and
 * writes the pieces with their pauses. The test thread and the server thread share stop_, which
 * ends the loops, and requests_, which mutex_ guards.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

#include "latency_relay.h"

namespace korvalen::test {
namespace {
// One accepted connection, plain or TLS.
class Connection {
 public:
  Connection(int fd, SSL_CTX* tls) : fd_(fd) {
    if (tls == nullptr) return;
    ssl_ = SSL_new(tls);
    SSL_set_fd(ssl_, fd);
    handshakeOk_ = SSL_accept(ssl_) == 1;  // a client refusing our certificate ends here
  }
  // SSL_shutdown is allowed only after a completed handshake, hence the check on handshakeOk_.
  ~Connection() {
    if (ssl_ != nullptr) {
      if (handshakeOk_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ::shutdown(fd_, SHUT_WR);
    ::close(fd_);
  }
  bool Usable() const { return ssl_ == nullptr || handshakeOk_; }
  long Read(char* buffer, int size) {
    if (ssl_ != nullptr) return SSL_read(ssl_, buffer, size);
    return ::recv(fd_, buffer, static_cast<size_t>(size), 0);
  }
  bool Write(const std::string& bytes) {
    // An empty piece is a pause alone and counts as written, since OpenSSL leaves SSL_write with a
    // length of 0 undefined.
    if (bytes.empty()) return true;
    if (ssl_ != nullptr) return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
  bool handshakeOk_ = false;
};

// The port in address stays 0 for bind, so the kernel picks a free one, which getsockname then
// reads back into the same struct.
int ListenOnLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  port = ntohs(address.sin_port);
  return fd;
}

SSL_CTX* MakeTlsContext(const TlsIdentity& identity) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr || SSL_CTX_use_certificate_chain_file(context, identity.certFile.toUtf8().constData()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, identity.keyFile.toUtf8().constData(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(context);
    throw std::runtime_error("cannot load the test certificate");
  }
  return context;
}
}  // namespace

std::string HttpHead(int status, size_t contentLength, const std::string& extraHeaders) {
  return "HTTP/1.0 " + std::to_string(status) + " X\r\n" + extraHeaders +
         "Content-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

Reply HttpReply(int status, const std::string& body, const std::string& extraHeaders) {
  return {{HttpHead(status, body.size(), extraHeaders) + body, 0}};
}

Reply Redirect(const std::string& location) { return HttpReply(302, "moved", "Location: " + location + "\r\n"); }

std::string RequestHead::Path() const {
  // "GET /feed HTTP/1.0" has its spaces at 3 and 9, so substr(4, 5) gives "/feed". With a single
  // space the length wraps to npos and the rest of the line is returned.
  const size_t first = line.find(' ');
  const size_t last = line.rfind(' ');
  return first == std::string::npos ? std::string() : line.substr(first + 1, last - first - 1);
}

RequestHead ParseRequestHead(const std::string& head) {
  RequestHead parsed;
  size_t at = 0;
  // The first empty line ends the head, so body bytes read along with it are not parsed; a tail
  // without its line end is dropped.
  for (size_t end; (end = head.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string line = head.substr(at, end - at);
    if (line.empty()) break;
    if (parsed.line.empty()) {
      parsed.line = std::move(line);
    } else {
      parsed.headers.push_back(std::move(line));
    }
  }
  return parsed;
}

LoopbackServer::LoopbackServer(Handler handler, std::optional<TlsIdentity> tls) : handler_(std::move(handler)) {
  std::signal(SIGPIPE, SIG_IGN);  // a client that gave up must not end the test
  if (tls) tls_ = MakeTlsContext(*tls);
  // Context and listener must be ready before the thread starts, because Run uses both without a
  // lock.
  listenFd_ = ListenOnLoopback(port_);
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  stop_ = true;
  thread_.join();
  ::close(listenFd_);
  SSL_CTX_free(tls_);
}

QString LoopbackServer::Url(const std::string& path) const {
  return QStringLiteral("%1://127.0.0.1:%2%3")
      .arg(tls_ != nullptr ? "https" : "http", QString::number(port_), QString::fromStdString(path));
}

std::vector<std::string> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::Run() {
  RunLikeTheNetwork();
  while (!stop_) {
    pollfd waiting{listenFd_, POLLIN, 0};
    // The 20 ms limit lets the loop see stop_ while no client comes.
    if (::poll(&waiting, 1, 20) != 1) continue;
    const int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    // Set before Serve, so that it covers the reads of the TLS handshake as well.
    timeval limit{2, 0};  // no test client takes this long; teardown must not hang
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    Serve(fd);
  }
}

void LoopbackServer::Serve(int fd) {
  Connection connection(fd, tls_);
  if (!connection.Usable()) return;
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const long n = connection.Read(buffer, sizeof buffer);
    if (n <= 0) return;
    head.append(buffer, static_cast<size_t>(n));
  }
  {
    // Recorded before the handler runs, so a test can see the request while its reply is still
    // under way; the lock is not held during the reply.
    std::lock_guard lock(mutex_);
    requests_.push_back(head);
  }
  for (const ReplyPiece& piece : handler_(ParseRequestHead(head))) {
    for (long i = 0; i < piece.times && !stop_; ++i) {
      if (!connection.Write(piece.bytes)) return;
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(piece.pauseAfterMs);
      // Sleeps in steps of 5 ms, so that the destructor need not wait for a long pause to end.
      while (!stop_ && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
}

int UnusedPort() {
  int port = 0;
  ::close(ListenOnLoopback(port));
  return port;
}

}  // namespace korvalen::test
