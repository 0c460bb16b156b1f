// Feed bytes as a download delivers them: checked as UTF-8, parsed into the tree and
// written as city files into a temporary folder, then published. The check must
// accept exactly what the decoder accepts.

#include <QList>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/feed_download.h"
#include "reference_utf8_decoder.h"
#include "output/city_files.h"
#include "output/process_feed.h"
#include "platform/debug_output.h"

namespace {

// Ids of the sample feed and of the test fixtures, and the odd ones the rules allow.
const QList<int32_t> kCities = {0, 1, 2, 3, 7, 213, -5, 2147483647};

const QString& Folder() {
  static QTemporaryDir dir;
  static const QString path = dir.isValid() ? dir.path() : (std::abort(), QString());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (korvalen::SetDebugSink([](const QString&) {}), true);
  (void)quiet;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<korvalen::Utf8Text> text = korvalen::Utf8Text::FromBytes(bytes);
  if (text.has_value() != korvalen::DecodeUtf8(bytes).has_value()) std::abort();
  if (!text || text->isEmpty()) return 0;
  korvalen::CityFiles files;
  files.RemoveFile();
  korvalen::ProcessFeed(*text, kCities, Folder(), files);
  files.PublishPending();
  files.RemoveFile();
  return 0;
}
