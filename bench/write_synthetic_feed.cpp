// Writes the benchmark's synthetic feed to a file, for whole-process comparisons:
//   korvalen_write_feed PATH
// Prints the region ids of the feed, one per line, on stdout.

#include <QFile>
#include <cstdio>

#include "synthetic_feed.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: korvalen_write_feed PATH\n", stderr);
    return 2;
  }
  const korvalen::bench::SyntheticFeed feed = korvalen::bench::MakeSyntheticFeed();
  QFile file(QFile::decodeName(argv[1]));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(feed.Bytes) != feed.Bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  for (const int32_t id : feed.Cities) std::printf("%d\n", id);
  return 0;
}
