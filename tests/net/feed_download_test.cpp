// ObtainXML against real loopback servers: statuses, bodies, failures, the debug
// lines, the duration and the effects on the feed state.

#include "net/feed_download.h"

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <functional>
#include <set>

#include "debug_capture.h"
#include "download_expectations.h"
#include "loopback_server.h"
#include "manual_clock.h"
#include "qt_printers.h"

namespace korvalen::test {
namespace {

// Appends whole units until the text is long enough, then cuts it to the exact size, so the last
// unit may be partial: 4096 bytes of the 7-byte "<feed/>" take 586 units, 4102 bytes, cut back by
// 6. The unit must not be empty, or the loop would never end.
std::string Repeated(const std::string& unit, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += unit;
  text.resize(bytes);
  return text;
}

// Answers `finalPath` with `final` and redirects every other request there.
LoopbackServer::Handler RedirectTo(const std::string& finalPath, Reply final) {
  // Captured by value, because the handler is called after this function's parameters are gone.
  // The final path is compared first: if it were redirected too, a client following it would go
  // round in a loop.
  return [=](const RequestHead& request) { return request.Path() == finalPath ? final : Redirect(finalPath); };
}

// The path is ignored, so a redirect given here is repeated for its own target as well; the
// redirect_loop case relies on that. An empty reply makes a server that takes the request and
// closes without a byte.
LoopbackServer::Handler Always(Reply reply) {
  return [=](const RequestHead&) { return reply; };
}

struct ResponseCase {
  // Also becomes the test's name through the lambda given to each suite, so it must be unique
  // within its suite and made of letters, digits and underscores, as GoogleTest requires.
  const char* name;
  LoopbackServer::Handler handler;
  // What ObtainXML returns, kept apart from the error: an empty answer returns false although no
  // error is expected.
  bool result;
  QString feedText;
  QString error;  // empty: the attempt succeeds and writes the WORK line
  // GoogleTest finds this friend by argument-dependent lookup and prints the name in a failure,
  // where it would otherwise dump the struct's raw bytes.
  friend void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }
};

class NetFeedResponses : public ::testing::TestWithParam<ResponseCase> {};

// Every field the attempt must overwrite starts with a stale value, so one left untouched shows up
// as a mismatch. The clock is not moved during the test, hence 0 seconds in place of 77 and in the
// expected debug line.
TEST_P(NetFeedResponses, LeaveFeedTextResultAndDebugLine) {
  const ResponseCase& c = GetParam();
  LoopbackServer server(c.handler);
  ManualClock clock(5000);
  FeedDownloader downloader(clock);
  FeedState state;
  state.FeedText = QStringLiteral("previous feed");
  state.LastRequestSeconds = 77;
  state.ErrorText = QStringLiteral("the previous attempt's error");
  DebugCapture capture;

  const QString url = server.Url("/export/tv/covid");
  EXPECT_EQ(downloader.ObtainXML(url, {}, state), c.result);

  EXPECT_EQ(state.FeedText, c.feedText);
  EXPECT_EQ(state.LastRequestSeconds, 0);
  // Success does not clear this flag, as the last test in this file shows; false here means that
  // this attempt did not set it.
  EXPECT_EQ(state.Failed, !c.error.isEmpty());
  // What monitoring is told: this attempt's error, none once an attempt succeeds.
  EXPECT_EQ(state.ErrorText, c.error);
  const QString expected = c.error.isEmpty() ? WorkLine(0) : ErrorLine(0, url, c.error);
  // Comparing the whole list also catches a second line, such as an ERROR line followed by a WORK
  // line.
  EXPECT_EQ(capture.Lines(), QStringList{expected});
}

// Written as bytes so that the served body does not depend on the encoding the compiler assumes
// for this source.
const std::string kCyrillic = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";  // Москва
const std::string k4096 = Repeated("<feed/>", 4096);
// The unit is 24 bytes, so 20000 ends inside the 834th one. The several-chunks case sends it as
// 7000, 9000 and 4000 bytes, and a lost or swapped piece changes the text.
const std::string kLong = Repeated("<index region-id=\"213\"/>", 20000);

// 204 and an empty 200 return false, yet they expect the WORK line and no error: the request
// worked but brought no feed. A 302 is followed only when its Location names a target; without one
// it is reported like any other failing status. 404 alone has its own wording, also when a
// redirect leads to it.
INSTANTIATE_TEST_SUITE_P(
    Statuses, NetFeedResponses,
    ::testing::Values(
        ResponseCase{"ok", Always(HttpReply(200, "<feed/>")), true, "<feed/>", {}},
        ResponseCase{"status_299", Always(HttpReply(299, "x")), true, "x", {}},
        ResponseCase{"no_content", Always(HttpReply(204)), false, "", {}},
        ResponseCase{"empty_200", Always(HttpReply(200)), false, "", {}},
        ResponseCase{"not_found", Always(HttpReply(404, "<html/>")), false, "", "URL or file not found"},
        ResponseCase{"server_error", Always(HttpReply(500, "oops")), false, "",
                     "Request to server failed with error code 500.  Read failed"},
        ResponseCase{"forbidden", Always(HttpReply(403, "x")), false, "",
                     "Request to server failed with error code 403.  Read failed"},
        ResponseCase{"redirect_without_location", Always(HttpReply(302, "x")), false, "",
                     "Request to server failed with error code 302.  Read failed"},
        ResponseCase{"redirect_with_empty_location", Always(HttpReply(302, "x", "Location: \r\n")), false, "",
                     "Request to server failed with error code 302.  Read failed"},
        ResponseCase{"redirect", RedirectTo("/final", HttpReply(200, "moved here")), true, "moved here", {}},
        ResponseCase{"redirect_to_404", RedirectTo("/final", HttpReply(404)), false, "", "URL or file not found"},
        ResponseCase{"redirect_to_redirect_without_location", RedirectTo("/final", HttpReply(302, "x")), false, "",
                     "Request to server failed with error code 302.  Read failed"},
        // An interim head is not the answer: the one after it is, even when it comes later.
        ResponseCase{"interim_head_first",
                     Always({{"HTTP/1.1 100 Continue\r\n\r\n", 100}, {HttpHead(200, 7) + "<feed/>", 0}}),
                     true,
                     "<feed/>",
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A byte order mark is kept as U+FEFF, so a body of just those three bytes counts as text and
// returns true, unlike an empty 200. The four bytes F0 9F 98 80 are U+1F600, which QString holds
// as two units: 0x1F600 - 0x10000 = 0xF600, giving D800 + 3D and DC00 + 200. The body without a
// length ends when the server closes the connection.
INSTANTIATE_TEST_SUITE_P(
    Bodies, NetFeedResponses,
    ::testing::Values(
        ResponseCase{"exactly_4096_bytes", Always(HttpReply(200, k4096)), true, QString::fromStdString(k4096), {}},
        ResponseCase{"several_chunks_without_length",
                     Always({{"HTTP/1.0 200 OK\r\n\r\n" + kLong.substr(0, 7000), 30},
                             {kLong.substr(7000, 9000), 30},
                             {kLong.substr(16000), 0}}),
                     true,
                     QString::fromStdString(kLong),
                     {}},
        ResponseCase{"chunked_encoding",
                     Always({{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
                              0}}),
                     true,
                     "hello world",
                     {}},
        ResponseCase{"byte_order_mark_kept",
                     Always(HttpReply(200, "\xEF\xBB\xBF<x/>")),
                     true,
                     QChar(0xFEFF) + QStringLiteral("<x/>"),
                     {}},
        ResponseCase{
            "only_a_byte_order_mark", Always(HttpReply(200, "\xEF\xBB\xBF")), true, QString(QChar(0xFEFF)), {}},
        ResponseCase{"above_u_ffff_as_surrogate_pair",
                     Always(HttpReply(200, "a\xF0\x9F\x98\x80z")),
                     true,
                     QStringLiteral("a") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("z"),
                     {}},
        ResponseCase{"utf8_whatever_the_declared_charset",
                     Always(HttpReply(200, kCyrillic, "Content-Type: text/xml; charset=windows-1251\r\n")),
                     true,
                     QString::fromUtf8(kCyrillic),
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  LoopbackServer::Handler handler;
  // The URL to fetch, given the running server.
  std::function<QString(const LoopbackServer&)> url;
  // A set, because the same failure can surface under different codes depending on the system the
  // test runs on.
  std::set<int> codes;  // libcurl codes that describe the failure
  // In these cases 33 goes with failures before the answer's head is complete and 41 with failures
  // while the body is being read.
  int step;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

// Serves as the url function of the cases that talk to the running server, whose address is not
// known when the case list is built.
QString Feed(const LoopbackServer& server) { return server.Url("/feed"); }

class NetFeedNetworkFailures : public ::testing::TestWithParam<FailureCase> {};

// The server is started before the URL is made, since the URL may need its port.
TEST_P(NetFeedNetworkFailures, ReportCodeStepAndDropTheBody) {
  const FailureCase& c = GetParam();
  LoopbackServer server(c.handler);
  ManualClock clock;
  FeedDownloader downloader(clock);
  FeedState state;
  state.FeedText = QStringLiteral("previous feed");
  DebugCapture capture;

  const QString url = c.url(server);
  EXPECT_FALSE(downloader.ObtainXML(url, {}, state));

  EXPECT_TRUE(state.FeedText.isEmpty());
  EXPECT_TRUE(state.Failed);
  // An ASSERT, since the lines below index the first entry and would read past an empty list.
  ASSERT_EQ(capture.Lines().size(), 1);
  const auto error = ErrorTextOf(capture.Lines()[0]);
  ASSERT_TRUE(error) << capture.All().toStdString();
  // The pattern in ErrorTextOf takes any seconds and any address, so the line is rebuilt from the
  // extracted text to check those two parts exactly.
  EXPECT_EQ(capture.Lines()[0], ErrorLine(0, url, *error));
  const auto network = ParseNetworkError(*error);
  ASSERT_TRUE(network) << error->toStdString();
  EXPECT_EQ(network->step, c.step);
  EXPECT_TRUE(c.codes.count(network->code)) << network->code << " " << network->text.toStdString();
  EXPECT_FALSE(network->text.trimmed().isEmpty());
}

// libcurl's code for an operation that timed out. The unresolvable name accepts it too, because a
// slow resolver can use up the time before it says that the host does not exist.
const int kTimedOut = 28;

// The stalled replies are complete in the end, so only the wait can fail them: stall_mid_body
// promises 10 bytes and sends 6, then 4. body_cut_off promises 100 and closes after 50, which
// libcurl reports as 18, a partial file. The redirect to a file must end as 1, an unsupported
// protocol, not as a body read from disk.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetFeedNetworkFailures,
    ::testing::Values(
        FailureCase{"refused_port",
                    Always({}),
                    [](const LoopbackServer&) { return QStringLiteral("http://127.0.0.1:%1/feed").arg(UnusedPort()); },
                    {7},
                    33},
        FailureCase{"unresolvable_name",
                    Always({}),
                    [](const LoopbackServer&) { return QStringLiteral("http://no-such-host.invalid/feed"); },
                    {6, kTimedOut},
                    33},
        FailureCase{"closed_without_answer", Always({}), Feed, {52}, 33},
        FailureCase{"not_http", Always({{"SSH-2.0-OpenSSH\r\n\r\n", 0}}), Feed, {1, 8}, 33},
        FailureCase{"stall_before_head", Always({{"", 600}, {HttpHead(200, 2) + "ok", 0}}), Feed, {kTimedOut}, 33},
        FailureCase{"stall_mid_head", Always({{"HTTP/1.0 200 OK\r\n", 600}, {"\r\nok", 0}}), Feed, {kTimedOut}, 33},
        FailureCase{
            "stall_mid_body", Always({{HttpHead(200, 10) + "<feed>", 600}, {"</x>", 0}}), Feed, {kTimedOut}, 41},
        FailureCase{"body_cut_off", Always({{HttpHead(200, 100) + Repeated("x", 50), 0}}), Feed, {18}, 41},
        FailureCase{"redirect_to_refused_port",
                    [port = UnusedPort()](const RequestHead&) {
                      // An absolute address, as a bare path would lead back to this server. The
                      // port is picked once, when the case is built, and captured.
                      return Redirect("http://127.0.0.1:" + std::to_string(port) + "/feed");
                    },
                    Feed,
                    {7},
                    33},
        FailureCase{"redirect_to_file", Always(Redirect("file:///etc/hostname")), Feed, {1}, 33},
        FailureCase{"redirect_loop", Always(Redirect("/again")), Feed, {47}, 33}),
    [](const auto& info) { return std::string(info.param.name); });

// URLs that must fail without reaching anything, least of all a local file.
class NetFeedRefusedUrls : public ::testing::TestWithParam<QString> {};

// The server would answer 200 with a body, so a URL that slipped through would return true and
// also appear in its request list.
TEST_P(NetFeedRefusedUrls, FailWithAnErrorText) {
  LoopbackServer server(Always(HttpReply(200, "served")));
  // The cases are built before a server exists, so they carry the word PORT. It is replaced in a
  // copy because the parameter is const; URLs without the word stay as they are.
  const QString url = QString(GetParam()).replace("PORT", QString::number(server.Port()));
  ManualClock clock;
  FeedDownloader downloader(clock);
  FeedState state;
  DebugCapture capture;

  EXPECT_FALSE(downloader.ObtainXML(url, {}, state));

  EXPECT_TRUE(state.FeedText.isEmpty());
  EXPECT_TRUE(state.Failed);
  ASSERT_EQ(capture.Lines().size(), 1);
  const auto error = ErrorTextOf(capture.Lines()[0]);
  ASSERT_TRUE(error) << capture.All().toStdString();
  // Only some text is asked for, not the network error form, since a URL may be refused before any
  // transfer begins.
  EXPECT_FALSE(error->trimmed().isEmpty());
  EXPECT_TRUE(server.Requests().empty());
}

// The URL with a NUL would become a valid one if it were cut there as a C string, and the server
// would then answer it. The one with a line break would add a header of its own to the request if
// it were sent as it is.
INSTANTIATE_TEST_SUITE_P(Cases, NetFeedRefusedUrls,
                         ::testing::Values(QStringLiteral("file:///etc/hostname"),
                                           QStringLiteral("ftp://127.0.0.1:PORT/feed"),
                                           QStringLiteral("http://127.0.0.1:PORT/feed\r\nX-Injected: 1"),
                                           QStringLiteral("http://127.0.0.1:PORT/feed") + QChar(0) +
                                               QStringLiteral("tail"),
                                           QStringLiteral(""), QStringLiteral("http://")));

// A body that is not UTF-8 takes the outer guard's path.
class NetFeedInvalidEncoding : public ::testing::TestWithParam<std::string> {};

TEST_P(NetFeedInvalidEncoding, TakesTheGuardPath) {
  LoopbackServer server(Always(HttpReply(200, GetParam())));
  // The ticks are 5 seconds apart, so a duration stored on this path would turn the 77 below into
  // 5.
  SteppingClock clock(1000, 6000);
  FeedDownloader downloader(clock);
  FeedState state{QStringLiteral("previous feed"), 77, false, QStringLiteral("the previous attempt's error")};
  DebugCapture capture;

  EXPECT_FALSE(downloader.ObtainXML(server.Url("/feed"), {}, state));

  EXPECT_TRUE(state.FeedText.isEmpty());
  EXPECT_EQ(state.LastRequestSeconds, 77);
  // The guard path replaces the error text but leaves this flag alone, unlike a network or status
  // failure; a caller cannot rely on the flag to notice a bad encoding.
  EXPECT_FALSE(state.Failed);
  EXPECT_EQ(state.ErrorText, QStringLiteral("Exception in ObtainXML()"));
  EXPECT_EQ(capture.Lines(), QStringList{kGuardLine});
}

// Each body breaks a different UTF-8 rule; the first is a continuation byte with no lead byte
// before it.
INSTANTIATE_TEST_SUITE_P(Bodies, NetFeedInvalidEncoding,
                         ::testing::Values(std::string("<feed>\x80</feed>"),
                                           std::string("<feed>\xC0\xAF</feed>"),  // overlong '/'
                                           std::string("\xED\xA0\x80"),           // encoded surrogate
                                           std::string("\xF4\x90\x80\x80"),       // above U+10FFFF
                                           std::string("<feed>\xD0"),             // cut off at the end
                                           std::string("\xD0<")));                // missing continuation

struct DurationCase {
  uint32_t startTick;
  uint32_t elapsedMs;
  int status;
  int32_t seconds;
  friend void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << "start " << c.startTick << " + " << c.elapsedMs << " ms, status " << c.status;
  }
};

class NetFeedDuration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(NetFeedDuration, RoundsUpFromTenMilliseconds) {
  const DurationCase& c = GetParam();
  LoopbackServer server(Always(HttpReply(c.status, "<feed/>")));
  // Unsigned addition wraps as the tick counter does: 0xFFFFFF00 + 0x300 gives 0x200, and the
  // difference is still 768 ms, which counts as 1 second.
  SteppingClock clock(c.startTick, c.startTick + c.elapsedMs);
  FeedDownloader downloader(clock);
  FeedState state;
  DebugCapture capture;
  const QString url = server.Url("/feed");

  downloader.ObtainXML(url, {}, state);

  // SteppingClock repeats its last tick, so an extra read would not change the seconds; counting
  // the reads is what reveals one.
  EXPECT_EQ(clock.Reads(), 2);
  EXPECT_EQ(state.LastRequestSeconds, c.seconds);
  // Knows only the statuses 200 and 404; a case with another status needs its own error text here.
  const QString expected = c.status == 200 ? WorkLine(c.seconds) : ErrorLine(c.seconds, url, "URL or file not found");
  EXPECT_EQ(capture.Lines(), QStringList{expected});
}

// The expected values follow (elapsed + 990) / 1000 rounded down: 9 gives 0, 10 gives 1, 1009
// gives 1, 1010 gives 2 and 2500 gives 3. The 404 case shows that a failed attempt is timed in the
// same way.
INSTANTIATE_TEST_SUITE_P(Cases, NetFeedDuration,
                         ::testing::Values(DurationCase{100, 0, 200, 0}, DurationCase{100, 9, 200, 0},
                                           DurationCase{100, 10, 200, 1}, DurationCase{100, 1009, 200, 1},
                                           DurationCase{100, 1010, 200, 2}, DurationCase{0, 61000, 200, 61},
                                           DurationCase{0xFFFFFF00u, 0x300, 200, 1},  // tick wraps
                                           DurationCase{7, 2500, 404, 3}));

// The body limit keeps a body of exactly its size; one byte more ends the download.
TEST(NetFeedBodyLimit, KeepsABodyOfExactlyTheLimitAndRefusesOneByteMore) {
  const std::string body = Repeated("<feed/>", 100'000);
  LoopbackServer server(Always(HttpReply(200, body)));
  const struct {
    qsizetype limit;
    bool kept;
  } cases[] = {{static_cast<qsizetype>(body.size()), true}, {static_cast<qsizetype>(body.size()) - 1, false}};
  // Each case gets its own state and capture, so the single expected debug line belongs to that
  // case alone.
  for (const auto& c : cases) {
    ManualClock clock;
    DownloadLimits limits;
    limits.BodyBytes = c.limit;
    FeedDownloader downloader(clock, limits);
    FeedState state;
    DebugCapture capture;

    EXPECT_EQ(downloader.ObtainXML(server.Url("/feed"), {}, state), c.kept) << c.limit;

    // A refused body leaves nothing behind, not the first 99,999 bytes that were within the limit.
    EXPECT_EQ(state.FeedText, c.kept ? QString::fromStdString(body) : QString()) << c.limit;
    ASSERT_EQ(capture.Lines().size(), 1);
    if (c.kept) continue;
    const auto error = ErrorTextOf(capture.Lines()[0]);
    ASSERT_TRUE(error) << capture.All().toStdString();
    const auto network = ParseNetworkError(*error);
    ASSERT_TRUE(network) << error->toStdString();
    // libcurl's code for exceeding the maximum file size, reported at the same step as other
    // failures during the body.
    EXPECT_EQ(network->code, 63);
    EXPECT_EQ(network->step, 41);
  }
}

TEST(NetFeedState, FailedIsNeverClearedAndFeedTextNeverKeptAcrossAttempts) {
  // Declared before the server, so it outlives the handler that holds a reference to it; atomic,
  // so it can be flipped while the server is running.
  std::atomic<bool> notFound = false;
  LoopbackServer server(
      [&notFound](const RequestHead&) { return notFound ? HttpReply(404) : HttpReply(200, "<fresh/>"); });
  ManualClock clock;
  FeedDownloader downloader(clock);
  // Failed starts as true, so the successful attempt below can show that it leaves the flag set.
  FeedState state{QStringLiteral("<old/>"), 5, true, {}};
  DebugCapture capture;

  EXPECT_TRUE(downloader.ObtainXML(server.Url("/feed"), {}, state));
  EXPECT_EQ(state.FeedText, QStringLiteral("<fresh/>"));
  EXPECT_TRUE(state.Failed);

  notFound = true;
  // Cleared by hand, as no attempt does it; otherwise the last check would pass on the old value
  // instead of showing that the 404 sets it.
  state.Failed = false;
  EXPECT_FALSE(downloader.ObtainXML(server.Url("/feed"), {}, state));
  EXPECT_TRUE(state.FeedText.isEmpty());
  EXPECT_TRUE(state.Failed);
}

}  // namespace
}  // namespace korvalen::test
