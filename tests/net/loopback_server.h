#pragma once
// A raw HTTP(S) server on 127.0.0.1 for the download tests. It records every request
// head byte for byte and answers with scripted pieces: it can pause between them
// (to stall a transfer) and close early (to cut a body off).

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace korvalen::test {

// Bytes sent as one write, then a pause before the next piece; all that `times` over
// (a trickle, an endless body: the server stops when the client has gone).
struct ReplyPiece {
  std::string bytes;
  int pauseAfterMs = 0;
  long times = 1;
};
using Reply = std::vector<ReplyPiece>;

// "HTTP/1.0 <status> X\r\n" + extraHeaders + Content-Length of the body + blank line.
std::string HttpHead(int status, size_t contentLength, const std::string& extraHeaders = {});
// A whole response in one piece.
Reply HttpReply(int status, const std::string& body = {}, const std::string& extraHeaders = {});
// A response whose head says `Location: location`.
Reply Redirect(const std::string& location);

// The request line and the header lines of a request head, without line ends.
struct RequestHead {
  std::string line;
  std::vector<std::string> headers;
  std::string Path() const;  // the request target
};
RequestHead ParseRequestHead(const std::string& head);

struct TlsIdentity {
  QString certFile;
  QString keyFile;
};

class LoopbackServer {
 public:
  using Handler = std::function<Reply(const RequestHead& request)>;
  explicit LoopbackServer(Handler handler, std::optional<TlsIdentity> tls = std::nullopt);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path (https for a TLS server).
  QString Url(const std::string& path) const;
  // The raw request heads received so far, in order.
  std::vector<std::string> Requests() const;

 private:
  void Run();
  void Serve(int fd);

  Handler handler_;
  SSL_CTX* tls_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A loopback port on which nothing listens (bound once, then released).
int UnusedPort();

}  // namespace korvalen::test
