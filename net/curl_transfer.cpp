#include "net/curl_transfer.h"

#include <algorithm>
#include <utility>

#include "platform/private_socket.h"
#include "platform/system_trust.h"

namespace korvalen {
namespace {
CurlError MultiError(CURLMcode code) { return {static_cast<int>(code), QString::fromUtf8(curl_multi_strerror(code))}; }

CurlError EasyError(CURLcode code) { return {static_cast<int>(code), QString::fromUtf8(curl_easy_strerror(code))}; }

bool IsRedirect(long status, bool hasLocation) { return hasLocation && status >= 300 && status <= 399; }

// The body grows by whole blocks, so that a block is never moved once written.
constexpr qsizetype kBodyBlockBytes = qsizetype{1} << 20;
}  // namespace

CurlTransfer::CurlTransfer() {
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return;
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!Valid()) return;
  Set(CURLOPT_NOSIGNAL, 1L);
  // A name lookup given up on is left to finish on its own: waiting for it here would
  // hold the user-interface thread as long as the resolver likes.
  Set(CURLOPT_QUICK_EXIT, 1L);
  Set(CURLOPT_ERRORBUFFER, errorBuffer_);
  Set(CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
  Set(CURLOPT_HEADERDATA, this);
  Set(CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
  Set(CURLOPT_WRITEDATA, this);
  Set(CURLOPT_RESOLVER_START_FUNCTION, &CurlTransfer::OnResolverStart);
  Set(CURLOPT_RESOLVER_START_DATA, this);
  Set(CURLOPT_OPENSOCKETFUNCTION, &CurlTransfer::OnOpenSocket);
  Set(CURLOPT_OPENSOCKETDATA, this);
  Set(CURLOPT_PREREQFUNCTION, &CurlTransfer::OnRequestReady);
  Set(CURLOPT_PREREQDATA, this);
  // A proxy's answer to CONNECT would otherwise look like the server's final head.
  Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

CurlTransfer::~CurlTransfer() {
  if (added_) curl_multi_remove_handle(multi_, easy_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  curl_slist_free_all(headers_);
}

CURLcode CurlTransfer::SetText(CURLoption option, const QString& text) {
  return Set(option, text.toUtf8().constData());  // libcurl keeps its own copy
}

bool CurlTransfer::SetHeaders(const QStringList& lines) {
  curl_slist* list = nullptr;
  for (const QString& line : lines) {
    curl_slist* longer = curl_slist_append(list, line.toUtf8().constData());
    if (longer == nullptr) {
      curl_slist_free_all(list);
      return false;
    }
    list = longer;
  }
  if (Set(CURLOPT_HTTPHEADER, list) != CURLE_OK) {
    curl_slist_free_all(list);
    return false;
  }
  curl_slist_free_all(std::exchange(headers_, list));
  return true;
}

CURLcode CurlTransfer::UseSystemTrust() { return korvalen::UseSystemTrust(easy_); }

CurlTransfer::SendResult CurlTransfer::Send() {
  Drive(&CurlTransfer::HeadEnded);
  if (finalHeadEnded_) return SendResult::HeadReceived;
  return failed_ ? SendResult::Failed : SendResult::NoResponse;
}

long CurlTransfer::Status() const {
  long status = 0;
  if (curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
  return status;
}

bool CurlTransfer::ReadBody() {
  Drive(&CurlTransfer::Never);
  return !failed_;
}

QByteArray CurlTransfer::TakeBody() {
  QByteArray body;
  body.reserve(bodySize_);
  for (QByteArray& block : bodyBlocks_) body.append(std::exchange(block, QByteArray()));
  bodyBlocks_.clear();
  bodySize_ = 0;
  return body;
}

CurlError CurlTransfer::ErrorOf(CURLcode code) const {
  const QString detail = QString::fromUtf8(errorBuffer_);
  return detail.isEmpty() ? EasyError(code) : CurlError{static_cast<int>(code), detail};
}

void CurlTransfer::Drive(bool (CurlTransfer::*reached)() const) {
  if (!added_) {
    const CURLMcode added = curl_multi_add_handle(multi_, easy_);
    if (added != CURLM_OK) return Finish(MultiError(added));
    added_ = true;
  }
  while (!done_ && !(this->*reached)()) {
    PerformOnce();
    if (done_ || (this->*reached)()) break;
    WaitForNetwork();
  }
}

void CurlTransfer::PerformOnce() {
  int running = 0;
  const CURLMcode code = curl_multi_perform(multi_, &running);
  // An exception cannot cross libcurl's C frames; a callback parks it for us.
  if (callbackFailure_) std::rethrow_exception(std::exchange(callbackFailure_, nullptr));
  if (code != CURLM_OK) return Finish(MultiError(code));
  if (running == 0) CollectResult();
}

void CurlTransfer::CollectResult() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    const CURLcode result = message->data.result;
    if (result == CURLE_OK) continue;
    // libcurl only knows that the body callback refused the data, not why.
    return Finish(refusedBody_ ? *refusedBody_ : ErrorOf(result));
  }
  done_ = true;
}

void CurlTransfer::WaitForNetwork() {
  const Clock::duration left = TimeLeftForThisWait();
  if (left <= Clock::duration::zero()) return Finish(EasyError(CURLE_OPERATION_TIMEDOUT));
  // Rounded up: a wait cut a fraction short would only be followed by another.
  const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  curl_waitfd quit{static_cast<curl_socket_t>(quitFd_), CURL_WAIT_POLLIN, 0};
  const unsigned quitCount = quitFd_ >= 0 ? 1 : 0;
  int ready = 0;
  const Clock::time_point start = Clock::now();
  // libcurl shortens the wait to its own next deadline (the whole transfer's among them).
  const CURLMcode code = curl_multi_poll(multi_, &quit, quitCount, static_cast<int>(waitMs), &ready);
  if (code != CURLM_OK) return Finish(MultiError(code));
  if (quitCount != 0 && quit.revents != 0) return Finish(EasyError(CURLE_ABORTED_BY_CALLBACK));
  // `ready` counts the descriptors with news; with the quit request ruled out, they
  // are libcurl's own: the network answered.
  if (ready > 0) {
    idle_ = Clock::duration::zero();
  } else {
    idle_ += Clock::now() - start;
  }
}

CurlTransfer::Clock::duration CurlTransfer::TimeLeftForThisWait() const {
  switch (phase_) {
    case Phase::Resolving:
      return lookupStart_ + lookupLimit_ - Clock::now();
    case Phase::Connecting:
      return connectLimit_ - idle_;
    case Phase::Requested:
      return receiveLimit_ - idle_;
  }
  return Clock::duration::zero();
}

void CurlTransfer::Finish(CurlError error) {
  done_ = true;
  failed_ = true;
  error_ = std::move(error);
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  try {
    transfer->NoteHeaderLine(QByteArray(data, static_cast<qsizetype>(size * count)));
    return size * count;
  } catch (...) {
    transfer->callbackFailure_ = std::current_exception();
    return 0;
  }
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  const auto bytes = static_cast<qsizetype>(size * count);
  if (bytes > transfer->bodyLimit_ - transfer->bodySize_) {
    transfer->refusedBody_ = EasyError(CURLE_FILESIZE_EXCEEDED);
    return 0;
  }
  try {
    transfer->AppendBody(data, bytes);
    return size * count;
  } catch (...) {
    transfer->callbackFailure_ = std::current_exception();
    return 0;
  }
}

void CurlTransfer::AppendBody(const char* data, qsizetype size) {
  while (size > 0) {
    if (bodyBlocks_.empty() || bodyBlocks_.back().size() == kBodyBlockBytes) {
      bodyBlocks_.emplace_back();
      bodyBlocks_.back().reserve(kBodyBlockBytes);
    }
    QByteArray& block = bodyBlocks_.back();
    const qsizetype part = std::min(size, kBodyBlockBytes - block.size());
    block.append(data, part);
    bodySize_ += part;
    data += part;
    size -= part;
  }
}

int CurlTransfer::OnResolverStart(void*, void*, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  transfer->phase_ = Phase::Resolving;
  transfer->lookupStart_ = Clock::now();
  return 0;
}

curl_socket_t CurlTransfer::OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
  // The address is known: from here on each wait has the connect limit.
  auto* transfer = static_cast<CurlTransfer*>(self);
  transfer->phase_ = Phase::Connecting;
  transfer->idle_ = Clock::duration::zero();
  return OpenPrivateSocket(address->family, address->socktype, address->protocol);
}

int CurlTransfer::OnRequestReady(void* self, char*, char*, int, int) {
  // Connected (and through TLS): the receive limit takes over.
  auto* transfer = static_cast<CurlTransfer*>(self);
  transfer->phase_ = Phase::Requested;
  transfer->idle_ = Clock::duration::zero();
  return CURL_PREREQFUNC_OK;
}

void CurlTransfer::NoteHeaderLine(const QByteArray& line) {
  if (line.startsWith("HTTP/")) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    headStatus_ = parts.size() > 1 ? parts[1].toLong() : 0;
    headHasLocation_ = false;
    bodyBlocks_.clear();
    bodySize_ = 0;
  } else if (line.toLower().startsWith("location:")) {
    // libcurl follows no empty Location: that answer is the final one.
    headHasLocation_ = !line.mid(9).trimmed().isEmpty();
  } else if (line.trimmed().isEmpty()) {
    // libcurl follows a redirect itself, so only a head that is not one is final.
    finalHeadEnded_ = headStatus_ >= 200 && !IsRedirect(headStatus_, headHasLocation_);
  }
}

}  // namespace korvalen
