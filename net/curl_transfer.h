#pragma once
// One libcurl transfer driven step by step through a multi handle. Driving it ourselves
// is what allows each wait for the network to be bounded in milliseconds: libcurl's own
// connect time-out is one budget for name lookup, connect and the whole TLS handshake,
// and its low-speed limit counts whole seconds.

#include <curl/curl.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace korvalen {

// A failure as libcurl reports it: its numeric code and its text.
struct CurlError {
  int Code = 0;
  QString Text;
};

class CurlTransfer {
 public:
  CurlTransfer();
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // False when libcurl could not create its handles; nothing else may be called then.
  bool Valid() const { return easy_ != nullptr && multi_ != nullptr; }

  template <typename T>
  CURLcode Set(CURLoption option, T value) {
    // libcurl reads integer options as long; anything narrower is read as garbage.
    static_assert(!std::is_integral_v<T> || std::is_same_v<T, long>);
    return curl_easy_setopt(easy_, option, value);
  }
  CURLcode SetText(CURLoption option, const QString& text);
  // Replaces the request's header lines; false when the list could not be built.
  bool SetHeaders(const QStringList& lines);

  // The longest single wait for the network until a request is ready to go: the TCP
  // connect, each flight of the TLS handshake (and of a proxy's CONNECT).
  void SetConnectTimeout(std::chrono::milliseconds limit) { connectLimit_ = limit; }
  // The longest single wait once the request is ready: for the head, for each piece of the body.
  void SetReceiveTimeout(std::chrono::milliseconds limit) { receiveLimit_ = limit; }
  // The longest name lookup; a system resolver may wait seconds before it asks again.
  void SetNameLookupTimeout(std::chrono::milliseconds limit) { lookupLimit_ = limit; }
  // The most body bytes kept; more ends the transfer.
  void SetBodyLimit(qsizetype bytes) { bodyLimit_ = bytes; }
  // Verifies servers against the system's trusted authorities, read before the transfer
  // starts (and only once while the list stays the same) instead of during the handshake.
  CURLcode UseSystemTrust();
  // A descriptor that becomes readable when the program is asked to end; the transfer
  // then stops at once. It is only watched, never read. -1: none.
  void SetQuitFd(int fd) { quitFd_ = fd; }

  enum class SendResult { HeadReceived, Failed, NoResponse };
  // Runs the transfer until the head of the final response (after redirects) has ended.
  SendResult Send();
  // The final response's status; 0 when libcurl has none.
  long Status() const;
  // Runs the transfer to its end; false on failure (see Error()).
  bool ReadBody();
  // The body in one piece; the transfer's own copy is given up block by block on the way.
  QByteArray TakeBody();

  // The failure that ended the transfer.
  const CurlError& Error() const { return error_; }
  // The failure of a call that returned `code`, with libcurl's most detailed text.
  CurlError ErrorOf(CURLcode code) const;

 private:
  using Clock = std::chrono::steady_clock;
  // What the transfer waits for: the limit of a wait depends on it.
  enum class Phase { Connecting, Resolving, Requested };

  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static int OnResolverStart(void*, void*, void* self);
  static curl_socket_t OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address);
  static int OnRequestReady(void* self, char*, char*, int, int);
  void NoteHeaderLine(const QByteArray& line);
  void AppendBody(const char* data, qsizetype size);
  void Drive(bool (CurlTransfer::*reached)() const);
  void PerformOnce();
  void CollectResult();
  void WaitForNetwork();
  Clock::duration TimeLeftForThisWait() const;
  void Finish(CurlError error);
  bool HeadEnded() const { return finalHeadEnded_; }
  bool Never() const { return false; }

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* headers_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  bool added_ = false;
  bool done_ = false;
  bool failed_ = false;
  CurlError error_;
  std::exception_ptr callbackFailure_;
  std::optional<CurlError> refusedBody_;  // why the body callback stopped the transfer

  long headStatus_ = 0;
  bool headHasLocation_ = false;
  bool finalHeadEnded_ = false;
  std::vector<QByteArray> bodyBlocks_;  // filled in turn, so that growing never copies
  qsizetype bodySize_ = 0;
  qsizetype bodyLimit_ = std::numeric_limits<qsizetype>::max();

  std::chrono::milliseconds connectLimit_{0};
  std::chrono::milliseconds receiveLimit_{0};
  std::chrono::milliseconds lookupLimit_{0};
  int quitFd_ = -1;
  Phase phase_ = Phase::Connecting;
  Clock::time_point lookupStart_;
  // Time spent waiting for the network since it last answered. Only time inside the
  // wait counts: work between waits (such as loading the trusted certificates for the
  // TLS handshake, slow in a sanitizer build) is not the network's delay.
  Clock::duration idle_{};
};

}  // namespace korvalen
