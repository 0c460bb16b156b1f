// The request as servers and proxies receive it: HTTP/1.0, Referer, User-Agent, no
// accepted types, no cache headers; the configured proxy, never the environment's.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

#include "debug_capture.h"
#include "download_expectations.h"
#include "loopback_server.h"
#include "manual_clock.h"
#include "net/feed_download.h"
#include "qt_printers.h"
#include "tiny_proxy.h"

namespace korvalen::test {
namespace {

// Points every proxy variable libcurl knows at `proxyUrl` and bypasses nothing, or
// everything, for the life of the object.
class ProxyEnvironment {
 public:
  // Changes the environment of the whole process, so the object has to be alive while the download
  // runs. The empty string and "*" are the two noProxy values used here: the first exempts no host
  // from the proxies, the second exempts every host.
  ProxyEnvironment(const std::string& proxyUrl, const std::string& noProxy) {
    // libcurl reads the proxy for plain HTTP from the lowercase name alone, which is why
    // HTTP_PROXY is not listed.
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"}) {
      Set(name, proxyUrl);
    }
    Set("no_proxy", noProxy);
    Set("NO_PROXY", noProxy);
  }
  // Puts the saved values back even when an ASSERT ends the test early, so later tests in the same
  // process see the environment they started with.
  ~ProxyEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // the change. nullopt records "was not set", which the destructor must tell apart from "was
    // set to an empty string".
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Header order is not part of what these tests check, so both sides are sorted before they are
// compared.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lambda keeps its own copy of the body, since the argument is usually a temporary that is
// gone before the first request arrives.
LoopbackServer::Handler Serving(const std::string& body) {
  return [body](const RequestHead&) { return HttpReply(200, body); };
}

std::string Port(const LoopbackServer& server) { return std::to_string(server.Port()); }

TEST(NetRequestProfile, DirectRequestIsMinimalAndIgnoresProxyVariables) {
  LoopbackServer server(Serving("<feed/>"));
  LoopbackServer trap(Serving("<wrong/>"));
  // With nothing exempted, a downloader that obeyed the variables would send its request to the
  // trap and get <wrong/>.
  ProxyEnvironment environment("http://127.0.0.1:" + Port(trap), "");
  ManualClock clock;
  FeedDownloader downloader(clock);
  FeedState state;
  DebugCapture capture;
  const QString url = server.Url("/export/tv/covid?lang=ru");
  // A configured but unused proxy must not be used either.
  const ProxyConfig unused{false, QStringLiteral("127.0.0.1"), trap.Port()};

  EXPECT_TRUE(downloader.ObtainXML(url, unused, state));

  EXPECT_EQ(state.FeedText, QStringLiteral("<feed/>"));
  ASSERT_EQ(server.Requests().size(), 1u);
  // The ASSERT on the count above protects this index: without a request the test stops there
  // instead of reading past the end.
  const RequestHead head = ParseRequestHead(server.Requests()[0]);
  EXPECT_EQ(head.line, "GET /export/tv/covid?lang=ru HTTP/1.0");
  // The complete list is compared, so one extra header, such as an Accept or a Cache-Control,
  // fails the test as surely as a missing one.
  EXPECT_EQ(Sorted(head.headers),
            Sorted({"Host: 127.0.0.1:" + Port(server), "Referer: " + url.toStdString(), "User-Agent: Korvalen"}));
  EXPECT_TRUE(trap.Requests().empty());
}

TEST(NetRequestProfile, ProxyReceivesAbsoluteFormDespiteNoProxyVariables) {
  LoopbackServer proxy(Serving("<via proxy/>"));
  LoopbackServer trap(Serving("<wrong/>"));
  // A "*" in no_proxy tells libcurl to use no proxy for any host. The configured proxy must win
  // over that too, while the trap shows whether the proxy variables were followed.
  ProxyEnvironment environment("http://127.0.0.1:" + Port(trap), "*");
  ManualClock clock;
  FeedDownloader downloader(clock);
  FeedState state;
  DebugCapture capture;
  // The .invalid domain is reserved and never resolves, so the text can only arrive if the proxy
  // is given the name unresolved.
  const QString url = QStringLiteral("http://feed.example.invalid:8081/export/tv/covid");

  EXPECT_TRUE(downloader.ObtainXML(url, {true, QStringLiteral("127.0.0.1"), proxy.Port()}, state));

  EXPECT_EQ(state.FeedText, QStringLiteral("<via proxy/>"));
  ASSERT_EQ(proxy.Requests().size(), 1u);
  const RequestHead head = ParseRequestHead(proxy.Requests()[0]);
  EXPECT_EQ(head.line, "GET http://feed.example.invalid:8081/export/tv/covid HTTP/1.0");
  EXPECT_EQ(Sorted(head.headers),
            Sorted({"Host: feed.example.invalid:8081", "Referer: " + url.toStdString(), "User-Agent: Korvalen"}));
  EXPECT_TRUE(trap.Requests().empty());
  EXPECT_EQ(capture.Lines(), QStringList{WorkLine(0)});
}

TEST(NetRequestProfile, DownloadsThroughTinyproxy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Declared after dir, so it is destroyed first: the proxy has stopped before the directory with
  // its configuration and log is removed.
  TinyProxy tinyproxy(dir.path());
  LoopbackServer server(Serving("<feed>through</feed>"));
  ManualClock clock;
  FeedDownloader downloader(clock);
  FeedState state;
  DebugCapture capture;
  const QString url = server.Url("/export/tv/covid");

  EXPECT_TRUE(downloader.ObtainXML(url, {true, QStringLiteral("127.0.0.1"), tinyproxy.Port()}, state));

  EXPECT_EQ(state.FeedText, QStringLiteral("<feed>through</feed>"));
  EXPECT_FALSE(state.Failed);
  ASSERT_EQ(server.Requests().size(), 1u);
  const RequestHead head = ParseRequestHead(server.Requests()[0]);
  EXPECT_EQ(head.Path(), "/export/tv/covid");
  // A real proxy may add or rewrite headers on the way, so the test looks for these two lines
  // instead of comparing the whole list.
  for (const std::string& expected : {"Referer: " + url.toStdString(), std::string("User-Agent: Korvalen")}) {
    EXPECT_NE(std::find(head.headers.begin(), head.headers.end(), expected), head.headers.end()) << expected;
  }
}

TEST(NetRequestProfile, UnreachableProxyFailsInsteadOfGoingDirect) {
  // This server is running and would answer, so a silent fallback to a direct connection would
  // show up as a recorded request and a successful download.
  LoopbackServer server(Serving("<feed/>"));
  ManualClock clock;
  FeedDownloader downloader(clock);
  FeedState state;
  DebugCapture capture;
  const QString url = server.Url("/feed");

  EXPECT_FALSE(downloader.ObtainXML(url, {true, QStringLiteral("127.0.0.1"), UnusedPort()}, state));

  EXPECT_TRUE(state.Failed);
  EXPECT_TRUE(server.Requests().empty());
  ASSERT_EQ(capture.Lines().size(), 1);
  const auto error = ErrorTextOf(capture.Lines()[0]);
  ASSERT_TRUE(error);
  const auto network = ParseNetworkError(*error);
  ASSERT_TRUE(network) << error->toStdString();
  EXPECT_EQ(network->code, 7);
  EXPECT_EQ(network->step, 33);
}

}  // namespace
}  // namespace korvalen::test
