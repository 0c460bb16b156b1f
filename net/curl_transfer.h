#pragma once
// One libcurl transfer driven step by step through a multi handle. Driving it ourselves
// is what allows a wait for data to be bounded in milliseconds: libcurl's own low-speed
// limit counts whole seconds.

#include <curl/curl.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <type_traits>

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
  // The longest wait for data once a request has been sent.
  void SetReceiveTimeout(std::chrono::milliseconds limit) { receiveLimit_ = limit; }

  enum class SendResult { HeadReceived, Failed, NoResponse };
  // Runs the transfer until the head of the final response (after redirects) has ended.
  SendResult Send();
  // The final response's status; 0 when libcurl has none.
  long Status() const;
  // Runs the transfer to its end; false on failure (see Error()).
  bool ReadBody();
  QByteArray TakeBody() { return std::move(body_); }

  // The failure that ended the transfer.
  const CurlError& Error() const { return error_; }
  // The failure of a call that returned `code`, with libcurl's most detailed text.
  CurlError ErrorOf(CURLcode code) const;

 private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static int OnRequestReady(void* self, char*, char*, int, int);
  void NoteHeaderLine(const QByteArray& line);
  void Drive(bool (CurlTransfer::*reached)() const);
  void PerformOnce();
  void CollectResult();
  void WaitForData();
  void Finish(CurlError error);
  bool HeadEnded() const { return finalHeadEnded_; }
  bool Never() const { return false; }

  using Clock = std::chrono::steady_clock;

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* headers_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  bool added_ = false;
  bool done_ = false;
  bool failed_ = false;
  CurlError error_;
  std::exception_ptr callbackFailure_;

  long headStatus_ = 0;
  bool headHasLocation_ = false;
  bool finalHeadEnded_ = false;
  QByteArray body_;

  std::chrono::milliseconds receiveLimit_{0};
  bool receiveTimerArmed_ = false;
  Clock::time_point lastData_;
};

}  // namespace korvalen
