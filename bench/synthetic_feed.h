#pragma once
// A large feed built in memory for the benchmarks: 400 regions, each with 48 hourly
// and 365 daily entries, about 20 MB of UTF-8.

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace korvalen::bench {

struct SyntheticFeed {
  QByteArray Bytes;       // UTF-8, with an XML declaration
  QList<int32_t> Cities;  // every region id of the feed
};

SyntheticFeed MakeSyntheticFeed(int regions = 400, int hours = 48, int days = 365);

}  // namespace korvalen::bench
