#pragma once
// One HTTP(S) GET of the feed, directly or through a proxy, checked to be UTF-8 text.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/tick_clock.h"
#include "xml/utf8_text.h"

namespace korvalen {

// What downloads leave behind; the main window keeps one.
struct FeedState {
  Utf8Text FeedText;               // emptied by every attempt; set only by a whole, valid body
  int32_t LastRequestSeconds = 0;  // duration of the last attempt, in whole seconds
  bool Failed = false;             // set when an attempt ends with an error text; never cleared here
  QString ErrorText;               // the error text of the last attempt; empty when it succeeded
};

struct ProxyConfig {
  bool Use = false;
  QString IP;
  int32_t Port = 8080;
};

// The download runs on the user-interface thread: whatever the server does, it must end.
// The whole download: the feed is a few megabytes, which takes seconds on a poor line.
inline constexpr std::chrono::milliseconds kTotalDeadline{60'000};
// The body kept in memory: many times any real feed, yet bounded against an endless one.
inline constexpr qsizetype kBodyLimit = qsizetype{256} << 20;
// A name lookup: a system resolver waits 5 s for a server before it asks again.
inline constexpr std::chrono::milliseconds kNameLookupLimit{10'000};

// The bounds of one download; the program keeps the defaults, tests shorten them.
struct DownloadLimits {
  std::chrono::milliseconds Total = kTotalDeadline;
  qsizetype BodyBytes = kBodyLimit;
  std::chrono::milliseconds NameLookup = kNameLookupLimit;
};

// The whole seconds a download took between two readings of the tick counter, as the
// tooltip shows them: 9 ms and less count as 0 s, 10 ms to 1009 ms as 1 s. The
// difference is taken modulo 2^32 and read as signed.
int32_t DurationSeconds(uint32_t startTick, uint32_t endTick);

class FeedDownloader {
 public:
  explicit FeedDownloader(const TickClock& clock, DownloadLimits limits = {}) : clock_(clock), limits_(limits) {}

  // A descriptor that becomes readable when the program is asked to end and stays so
  // (on Windows a socket): a download under way then stops at once, and one started
  // after it ends at its first wait. It is only watched, never read. -1: none.
  void WatchQuitRequests(int fd) { quitFd_ = fd; }

  // Downloads `url` into state.FeedText. Never throws; true when FeedText is non-empty.
  bool ObtainXML(const QString& url, const ProxyConfig& proxy, FeedState& state) const;

 private:
  const TickClock& clock_;
  DownloadLimits limits_;
  int quitFd_ = -1;
};

}  // namespace korvalen
