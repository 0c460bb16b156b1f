// Writes city7 in the folder given and publishes it twice, as two ticks of the program
// would, printing how many renames still wait after each. Run under strace by
// durable_publication_test.cpp, which makes the first sync fail.

#include <cstdio>

#include <QString>

#include "output/city_files.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  korvalen::CityFiles files;
  if (!files.SaveCityInfo(nullptr, 7, QStringLiteral("Seven"), QString::fromLocal8Bit(argv[1]))) return 1;
  for (int tick = 0; tick < 2; ++tick) {
    files.PublishPending();
    std::printf("%lld\n", static_cast<long long>(files.PendingRenames.size()));
  }
  return 0;
}
