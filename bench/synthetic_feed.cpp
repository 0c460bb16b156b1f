/*
 * Builds a deterministic XML feed in memory from nothing but loop counters, so that runs with
 * equal arguments get identical bytes. Region ids count up from 1000 and are also listed in
 * Cities, in feed order.
 */
#include "synthetic_feed.h"

#include <cstdio>

namespace korvalen::bench {
namespace {

// A formatted piece must fit in 511 bytes: snprintf returns the untruncated length, and that many
// bytes are appended.
void AppendF(QByteArray& out, const char* format, auto... args) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  out.append(buffer, n);
}

// Indexed below with % 5 and % 3, which must follow the lengths of these arrays.
const char* const kTitles[] = {"Москва", "Санкт-Петербург", "Екатеринбург", "Новосибирск", "Казань"};
const char* const kTexts[] = {"На улицах много людей", "Большинство людей дома", "Почти все дома"};

}  // namespace

SyntheticFeed MakeSyntheticFeed(int regions, int hours, int days) {
  SyntheticFeed feed;
  // Built in place, so the feed's own bytes are all that the peak-memory baseline holds.
  QByteArray& xml = feed.Bytes;
  xml.reserve(24 << 20);
  xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<isolation-info>\n";
  for (int r = 0; r < regions; ++r) {
    const int id = 1000 + r;
    feed.Cities.append(id);
    AppendF(xml,
            "<index region-id=\"%d\" region-title=\"%s %d\" date=\"2020-05-12T14:30:00+03:00\" level=\"%d.%d\" "
            "description=\"%s\">\n<hourly-history>\n",
            id, kTitles[r % 5], r, r % 5, r % 10, kTexts[r % 3]);
    // Hours run on from 10 May: h = 47 gives 2020-05-11T23:00.
    for (int h = 0; h < hours; ++h)
      AppendF(xml, "<hourly date=\"2020-05-%02dT%02d:00:00+03:00\" level=\"%d.%d\"/>\n", 10 + h / 24, h % 24, h % 5,
              (h + r) % 10);
    xml += "</hourly-history>\n<daily-history>\n";
    // Months have 28 days, so each date exists and a year is 336 entries: d = 335 gives
    // 2019-12-28, d = 336 gives 2020-01-01.
    for (int d = 0; d < days; ++d)
      AppendF(xml,
              "<daily date=\"20%02d-%02d-%02dT00:00:00+03:00\" level=\"%d.%d\" level-before-isolation=\"1.%d\" "
              "level-diff=\"%d.%d\" description=\"%s\"/>\n",
              19 + d / 336, 1 + d / 28 % 12, 1 + d % 28, d % 5, (d + r) % 10, d % 10, d % 4, r % 10, kTexts[d % 3]);
    xml += "</daily-history>\n</index>\n";
  }
  xml += "</isolation-info>\n";
  xml.squeeze();
  return feed;
}

}  // namespace korvalen::bench
