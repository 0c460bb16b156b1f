// HTTPS: the certificate is verified against the system's trusted authorities, never skipped.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "debug_capture.h"
#include "download_expectations.h"
#include "loopback_server.h"
#include "manual_clock.h"
#include "net/feed_download.h"
#include "private_etc.h"
#include "qt_printers.h"
#include "test_certs.h"
#include "tiny_proxy.h"

namespace korvalen::test {
namespace {

class NetTlsDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    certs_ = MakeTestCerts(dir_.path());
  }

  // Runs one download and returns the network error it reported, if any.
  static std::optional<NetworkError> FailureOf(const QString& url) {
    ManualClock clock;
    FeedDownloader downloader(clock);
    FeedState state;
    DebugCapture capture;
    EXPECT_FALSE(downloader.ObtainXML(url, {}, state));
    EXPECT_TRUE(state.FeedText.isEmpty());
    EXPECT_TRUE(state.Failed);
    if (capture.Lines().size() != 1) return std::nullopt;
    const auto error = ErrorTextOf(capture.Lines()[0]);
    return error ? ParseNetworkError(*error) : std::nullopt;
  }

  static Reply Feed(const RequestHead&) { return HttpReply(200, "<secure/>"); }

  QTemporaryDir dir_;
  TestCerts certs_;
};

// The program trusts what the system trusts: the test authority is added to the
// system's list, as an administrator would add a company's own authority.
TEST_F(NetTlsDownload, TrustedBySystemDownloadsFirstTimeByAddressAndByName) {
  SystemTrust trust(certs_.caFile, dir_.path());
  LoopbackServer server(Feed, certs_.trusted);
  for (const QString& url : {server.Url("/feed"), QStringLiteral("https://localhost:%1/feed").arg(server.Port())}) {
    ManualClock clock;
    FeedDownloader downloader(clock);
    FeedState state;
    DebugCapture capture;

    EXPECT_TRUE(downloader.ObtainXML(url, {}, state)) << capture.All().toStdString();
    EXPECT_EQ(state.FeedText, QStringLiteral("<secure/>"));
    EXPECT_EQ(capture.Lines(), QStringList{WorkLine(0)});
  }
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(ParseRequestHead(server.Requests()[0]).line, "GET /feed HTTP/1.0");
}

// The program stays resident: an authority added while it runs counts from the next download.
TEST_F(NetTlsDownload, AuthorityAddedWhileRunningIsTrustedAtTheNextDownload) {
  LoopbackServer server(Feed, certs_.trusted);
  ManualClock clock;
  FeedDownloader downloader(clock);
  FeedState state;
  DebugCapture capture;
  EXPECT_FALSE(downloader.ObtainXML(server.Url("/feed"), {}, state)) << "not trusted yet";

  SystemTrust trust(certs_.caFile, dir_.path());
  EXPECT_TRUE(downloader.ObtainXML(server.Url("/feed"), {}, state)) << capture.All().toStdString();
  EXPECT_EQ(state.FeedText, QStringLiteral("<secure/>"));
}

TEST_F(NetTlsDownload, UntrustedCertificateFailsOnSendStep) {
  LoopbackServer stranger(Feed, certs_.stranger);
  LoopbackServer unknownToSystem(Feed, certs_.trusted);
  // The stranger is trusted by nobody, the test authority only once added to the system.
  const QString unknownUrl = unknownToSystem.Url("/feed");
  const auto unknown = FailureOf(unknownUrl);
  SystemTrust trust(certs_.caFile, dir_.path());
  const auto strange = FailureOf(stranger.Url("/feed"));
  for (const auto& failure : {unknown, strange}) {
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, 60) << failure->text.toStdString();
    EXPECT_EQ(failure->step, 33);
  }
  EXPECT_TRUE(stranger.Requests().empty());
  EXPECT_TRUE(unknownToSystem.Requests().empty());
}

// A certificate from a trusted authority proves nothing for a name it does not carry:
// anyone can buy one for their own name.
TEST_F(NetTlsDownload, CertificateForAnotherNameFailsOnSendStep) {
  SystemTrust trust(certs_.caFile, dir_.path());
  LoopbackServer elsewhere(Feed, IssueForNames(dir_.path(), QStringLiteral("DNS:feed.example.org")));
  for (const QString& url :
       {elsewhere.Url("/feed"), QStringLiteral("https://localhost:%1/feed").arg(elsewhere.Port())}) {
    const auto failure = FailureOf(url);
    ASSERT_TRUE(failure) << url.toStdString();
    EXPECT_EQ(failure->code, 60) << failure->text.toStdString();
    EXPECT_EQ(failure->step, 33);
  }
  EXPECT_TRUE(elsewhere.Requests().empty());
}

TEST_F(NetTlsDownload, TunnelsThroughTinyproxy) {
  SystemTrust trust(certs_.caFile, dir_.path());
  TinyProxy tinyproxy(dir_.path());
  LoopbackServer server(Feed, certs_.trusted);
  ManualClock clock;
  FeedDownloader downloader(clock);
  FeedState state;
  DebugCapture capture;

  EXPECT_TRUE(downloader.ObtainXML(server.Url("/feed"), {true, QStringLiteral("127.0.0.1"), tinyproxy.Port()}, state))
      << capture.All().toStdString();
  EXPECT_EQ(state.FeedText, QStringLiteral("<secure/>"));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(ParseRequestHead(server.Requests()[0]).line, "GET /feed HTTP/1.0");
}

}  // namespace
}  // namespace korvalen::test
