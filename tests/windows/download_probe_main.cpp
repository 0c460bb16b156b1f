// download_probe URL: one feed download the way the program makes it, for the TLS tests
// under Wine. Prints "OK <bytes>" or the download's error text; exit 0 on success.

#include <QString>
#include <cstdio>

#include "net/feed_download.h"
#include "platform/tick_clock.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: download_probe URL\n", stderr);
    return 2;
  }
  const korvalen::SystemTickClock clock;
  const korvalen::FeedDownloader downloader(clock);
  korvalen::FeedState state;
  if (downloader.ObtainXML(QString::fromLocal8Bit(argv[1]), {}, state)) {
    std::printf("OK %lld\n", static_cast<long long>(state.FeedText.size()));
    return 0;
  }
  std::printf("FAILED %s\n", state.ErrorText.toUtf8().constData());
  return 1;
}
