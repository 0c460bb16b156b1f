#include "net/curl_transfer.h"

#include <utility>

namespace korvalen {
namespace {
CurlError MultiError(CURLMcode code) {
  return {static_cast<int>(code), QString::fromUtf8(curl_multi_strerror(code))};
}

bool IsRedirect(long status, bool hasLocation) {
  return hasLocation && status >= 300 && status <= 399;
}
}  // namespace

CurlTransfer::CurlTransfer() {
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return;
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!Valid()) return;
  Set(CURLOPT_NOSIGNAL, 1L);
  Set(CURLOPT_ERRORBUFFER, errorBuffer_);
  Set(CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
  Set(CURLOPT_HEADERDATA, this);
  Set(CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
  Set(CURLOPT_WRITEDATA, this);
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

CurlError CurlTransfer::ErrorOf(CURLcode code) const {
  const QString detail = QString::fromUtf8(errorBuffer_);
  return {static_cast<int>(code),
          detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail};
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
    WaitForData();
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
    if (result != CURLE_OK) return Finish(ErrorOf(result));
  }
  done_ = true;
}

void CurlTransfer::WaitForData() {
  using std::chrono::milliseconds;
  int waitMs = 1000;  // libcurl shortens this to its own next deadline
  if (receiveTimerArmed_) {
    const auto idle = std::chrono::duration_cast<milliseconds>(Clock::now() - lastData_);
    if (idle > receiveLimit_) {
      return Finish({CURLE_OPERATION_TIMEDOUT,
                     QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT))});
    }
    waitMs = static_cast<int>((receiveLimit_ - idle).count()) + 1;
  }
  const CURLMcode code = curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
  if (code != CURLM_OK) Finish(MultiError(code));
}

void CurlTransfer::Finish(CurlError error) {
  done_ = true;
  failed_ = true;
  error_ = std::move(error);
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  try {
    transfer->lastData_ = Clock::now();
    transfer->NoteHeaderLine(QByteArray(data, static_cast<qsizetype>(size * count)));
    return size * count;
  } catch (...) {
    transfer->callbackFailure_ = std::current_exception();
    return 0;
  }
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  try {
    transfer->lastData_ = Clock::now();
    transfer->body_.append(data, static_cast<qsizetype>(size * count));
    return size * count;
  } catch (...) {
    transfer->callbackFailure_ = std::current_exception();
    return 0;
  }
}

int CurlTransfer::OnRequestReady(void* self, char*, char*, int, int) {
  // Connecting has its own time-out; the receive time-out starts with the request.
  auto* transfer = static_cast<CurlTransfer*>(self);
  transfer->lastData_ = Clock::now();
  transfer->receiveTimerArmed_ = true;
  return CURL_PREREQFUNC_OK;
}

void CurlTransfer::NoteHeaderLine(const QByteArray& line) {
  if (line.startsWith("HTTP/")) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    headStatus_ = parts.size() > 1 ? parts[1].toLong() : 0;
    headHasLocation_ = false;
    body_.clear();
  } else if (line.toLower().startsWith("location:")) {
    headHasLocation_ = true;
  } else if (line.trimmed().isEmpty()) {
    // libcurl follows a redirect itself, so only a head that is not one is final.
    finalHeadEnded_ = headStatus_ >= 200 && !IsRedirect(headStatus_, headHasLocation_);
  }
}

}  // namespace korvalen
