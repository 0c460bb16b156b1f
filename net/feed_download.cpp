#include "net/feed_download.h"

#include <exception>

#include "net/curl_transfer.h"
#include "platform/debug_output.h"

namespace korvalen {
namespace {
// Each single wait for the network: the connect, each flight of the TLS handshake, the
// head, each piece of the body.
constexpr std::chrono::milliseconds kWaitLimit{180};
// A redirect loop would otherwise hold the user-interface thread for ever.
constexpr long kMaxRedirects = 30;
const char kAgent[] = "Korvalen";
const char kSchemes[] = "http,https";

// Only the outer guard sees it: a body that is not UTF-8 is not a network failure.
struct InvalidFeedEncoding : std::exception {};

QString NetworkErrorText(const CurlError& error, int step) {
  return QStringLiteral("Network level error (%1) on step %2:\n%3")
      .arg(QString::number(error.Code), QString::number(step), error.Text);
}

QString StatusErrorText(long status) {
  if (status == 404) return QStringLiteral("URL or file not found");
  return QStringLiteral("Request to server failed with error code %1.  Read failed").arg(status);
}

// A control character would end the URL early (NUL) or split a request header (CR, LF).
bool HasControlCharacters(const QString& url) {
  for (QChar c : url) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  }
  return false;
}

CURLcode FirstFailure(std::initializer_list<CURLcode> results) {
  for (CURLcode result : results) {
    if (result != CURLE_OK) return result;
  }
  return CURLE_OK;
}

CURLcode SetSession(CurlTransfer& transfer, const ProxyConfig& proxy, const DownloadLimits& limits) {
  const QString proxyText = QStringLiteral("%1:%2").arg(proxy.IP, QString::number(proxy.Port));
  transfer.SetNameLookupTimeout(limits.NameLookup);
  transfer.SetBodyLimit(limits.BodyBytes);
  // An empty proxy and an empty bypass list shut out the environment's proxy variables.
  return FirstFailure({transfer.SetText(CURLOPT_PROXY, proxy.Use ? proxyText : QString()),
                       transfer.Set(CURLOPT_NOPROXY, ""), transfer.Set(CURLOPT_USERAGENT, kAgent),
                       transfer.Set(CURLOPT_TIMEOUT_MS, static_cast<long>(limits.Total.count()))});
}

// The scheme as libcurl reads the URL; empty when it cannot read it.
QString SchemeOf(const QString& url) {
  QString scheme;
  CURLU* parsed = curl_url();
  char* part = nullptr;
  if (parsed != nullptr &&
      curl_url_set(parsed, CURLUPART_URL, url.toUtf8().constData(), CURLU_GUESS_SCHEME) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
    scheme = QString::fromUtf8(part).toLower();
  }
  curl_free(part);
  curl_url_cleanup(parsed);
  return scheme;
}

// An https feed must not be fetched in clear text from wherever a redirect points.
const char* RedirectSchemes(const QString& url) { return SchemeOf(url) == QLatin1String("http") ? kSchemes : "https"; }

CURLcode SetServer(CurlTransfer& transfer, const QString& url) {
  if (HasControlCharacters(url)) return CURLE_URL_MALFORMAT;
  return FirstFailure({transfer.SetText(CURLOPT_URL, url), transfer.Set(CURLOPT_PROTOCOLS_STR, kSchemes),
                       transfer.Set(CURLOPT_REDIR_PROTOCOLS_STR, RedirectSchemes(url)),
                       transfer.Set(CURLOPT_FOLLOWLOCATION, 1L), transfer.Set(CURLOPT_MAXREDIRS, kMaxRedirects),
                       transfer.Set(CURLOPT_SSL_VERIFYPEER, 1L), transfer.Set(CURLOPT_SSL_VERIFYHOST, 2L),
                       // Also for http: a redirect may lead to https.
                       transfer.UseSystemTrust()});
}

CURLcode SetRequest(CurlTransfer& transfer, const QString& url) {
  return FirstFailure({transfer.Set(CURLOPT_HTTPGET, 1L),
                       transfer.Set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0)),
                       transfer.SetText(CURLOPT_REFERER, url)});
}

// The request carries no accepted types and nothing about the connection beyond
// what HTTP/1.0 implies, so libcurl's own defaults for these are switched off.
QStringList RequestHeaders() {
  return {QStringLiteral("Accept:"), QStringLiteral("Proxy-Connection:"),
          QStringLiteral("User-Agent: %1").arg(QLatin1String(kAgent))};
}

// Items 3 to 10: the download itself. Returns the error text, empty on success.
// The transfer is closed when this returns, whichever way it leaves.
QString Download(const QString& url, const ProxyConfig& proxy, const DownloadLimits& limits, int quitFd,
                 Utf8Text& feedText) {
  int step = 11;  // libcurl splits the URL itself when it is set at step 23
  step = 12;
  CurlTransfer transfer;
  if (!transfer.Valid()) return QStringLiteral("Can't create CInternetSession");
  if (CURLcode c = SetSession(transfer, proxy, limits)) {
    return NetworkErrorText(transfer.ErrorOf(c), step);
  }
  transfer.SetQuitFd(quitFd);
  step = 21;
  transfer.SetConnectTimeout(kWaitLimit);
  step = 22;
  transfer.SetReceiveTimeout(kWaitLimit);
  step = 23;
  if (CURLcode c = SetServer(transfer, url)) return NetworkErrorText(transfer.ErrorOf(c), step);
  step = 31;
  if (CURLcode c = SetRequest(transfer, url)) return NetworkErrorText(transfer.ErrorOf(c), step);
  step = 32;
  if (!transfer.SetHeaders(RequestHeaders())) return QStringLiteral("Can't create Http Request");
  step = 33;
  switch (transfer.Send()) {
    case CurlTransfer::SendResult::Failed:
      return NetworkErrorText(transfer.Error(), step);
    case CurlTransfer::SendResult::NoResponse:
      return QStringLiteral("Can't send Http Request");
    case CurlTransfer::SendResult::HeadReceived:
      break;
  }
  step = 34;
  const long status = transfer.Status();
  if (status < 200 || status > 299) return StatusErrorText(status);
  step = 41;
  if (!transfer.ReadBody()) return NetworkErrorText(transfer.Error(), step);
  step = 42;
  std::optional<Utf8Text> text = Utf8Text::FromBytes(transfer.TakeBody());
  if (!text) throw InvalidFeedEncoding();
  step = 43;
  feedText = std::move(*text);
  return {};
}

void Report(const QString& url, const QString& error, FeedState& state) {
  const QString seconds = QString::number(state.LastRequestSeconds);
  state.ErrorText = error;
  if (error.isEmpty()) {
    DebugOutput(
        QStringLiteral("Korvalen WORK - obtain XML data from Yandex site SUCCESSFULLY at %1 sec\n").arg(seconds));
    return;
  }
  state.Failed = true;
  DebugOutput(QStringLiteral("\nKorvalen ERROR - Can't obtain XML data at %1 sec from Yandex site '%2'\n%3\n\n")
                  .arg(seconds, url, error));
}
}  // namespace

// (elapsed + 990) / 1000: 9 ms and less count as 0 s, 10 ms to 1009 ms as 1 s.
int32_t DurationSeconds(uint32_t startTick, uint32_t endTick) {
  const auto elapsed = static_cast<int32_t>(endTick - startTick);
  return static_cast<int32_t>((int64_t{elapsed} + 990) / 1000);
}

bool FeedDownloader::ObtainXML(const QString& url, const ProxyConfig& proxy, FeedState& state) const {
  try {
    const uint32_t startTick = clock_.Now();
    state.FeedText.clear();
    const QString error = Download(url, proxy, limits_, quitFd_, state.FeedText);
    state.LastRequestSeconds = DurationSeconds(startTick, clock_.Now());
    Report(url, error, state);
    return !state.FeedText.isEmpty();
  } catch (...) {
    state.FeedText.clear();
    state.ErrorText = QStringLiteral("Exception in ObtainXML()");
    DebugOutput(QStringLiteral("\nKorvalen::ERROR - Exception in ObtainXML() !!!\n\n"));
    return false;
  }
}

}  // namespace korvalen
