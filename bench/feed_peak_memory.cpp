// Peak resident memory of one stage of the feed path, one stage per process run:
//   korvalen_feed_peak reader|decode|tree|files|files3
// ("files" configures every region of the feed, "files3" three spread over it)
// Prints the feed size, the peak after building the feed alone, and the stage's peak.

#include <libxml/xmlreader.h>
#include <sys/resource.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "net/feed_download.h"
#include "output/city_files.h"
#include "output/process_feed.h"
#include "platform/debug_output.h"
#include "platform/heap_tuning.h"
#include "synthetic_feed.h"
#include "xml/utf8_text.h"
#include "xml/xml_tree.h"

namespace {

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB here
}

bool RunStage(const char* stage, const korvalen::bench::SyntheticFeed& feed) {
  using namespace korvalen;
  if (std::strcmp(stage, "reader") == 0) {
    xmlTextReaderPtr reader =
        xmlReaderForMemory(feed.Bytes.constData(), static_cast<int>(feed.Bytes.size()), nullptr, "UTF-8", 0);
    while (xmlTextReaderRead(reader) == 1) {
    }
    xmlFreeTextReader(reader);
    return true;
  }
  if (std::strcmp(stage, "decode") == 0) return Utf8Text::FromBytes(feed.Bytes).has_value();
  if (std::strcmp(stage, "tree") == 0) {
    XmlDocument document;
    return document.ParseUtf8(Utf8Text::FromBytes(feed.Bytes)->Bytes());
  }
  const bool three = std::strcmp(stage, "files3") == 0;
  if (std::strcmp(stage, "files") == 0 || three) {
    const QList<int32_t> few{feed.Cities.front(), feed.Cities.at(feed.Cities.size() / 2), feed.Cities.back()};
    QTemporaryDir dir;
    CityFiles files;
    const bool ok = ProcessFeed(*Utf8Text::FromBytes(feed.Bytes), three ? few : feed.Cities, dir.path(), files);
    files.PublishPending();
    return ok && files.PendingRenames.isEmpty();
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: korvalen_feed_peak reader|decode|tree|files|files3\n", stderr);
    return 2;
  }
  korvalen::KeepFreedHeapForReuse();  // as the programs do
  korvalen::SetDebugSink([](const QString&) {});
  const korvalen::bench::SyntheticFeed feed = korvalen::bench::MakeSyntheticFeed();
  const double feedMb = static_cast<double>(feed.Bytes.size()) / (1024.0 * 1024.0);
  const double baseMb = PeakMegabytes();
  if (!RunStage(argv[1], feed)) {
    std::fprintf(stderr, "stage %s failed\n", argv[1]);
    return 1;
  }
  const double peakMb = PeakMegabytes();
  std::printf("%-6s feed %.1f MiB  base %.1f MiB  peak %.1f MiB  peak/feed %.2f  (peak-base)/feed %.2f\n", argv[1],
              feedMb, baseMb, peakMb, peakMb / feedMb, (peakMb - baseMb) / feedMb);
  return 0;
}
