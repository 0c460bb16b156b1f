// korvalen-feed FEED_FILE OUTPUT_FOLDER REGION_ID...
// Turns a saved feed into city files exactly as one acquisition does, without
// the network or the tray: decode, write every configured region, publish once.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "net/feed_download.h"
#include "output/city_files.h"
#include "output/process_feed.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Usage() {
  std::fputs("usage: korvalen-feed FEED_FILE OUTPUT_FOLDER REGION_ID...\n", stderr);
  return kExitUsage;
}

std::optional<int32_t> ParseRegionId(const char* text) {
  int32_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value, 10);
  if (error != std::errc() || stop != end || stop == text) return std::nullopt;
  return value;
}

void Complain(const QString& message) { std::fprintf(stderr, "korvalen-feed: %s\n", message.toLocal8Bit().constData()); }

std::optional<QString> ReadFeed(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Complain(QStringLiteral("cannot read '%1': %2").arg(path, file.errorString()));
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    Complain(QStringLiteral("cannot read '%1': %2").arg(path, file.errorString()));
    return std::nullopt;
  }
  std::optional<QString> text = korvalen::DecodeUtf8(bytes);
  if (!text) {
    Complain(QStringLiteral("'%1' is not valid UTF-8").arg(path));
  } else if (text->isEmpty()) {
    // An acquisition never hands an empty body to ProcessFeed; it counts as a failure.
    Complain(QStringLiteral("'%1' is empty").arg(path));
    return std::nullopt;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  QList<int32_t> cities;
  for (int i = 3; i < argc; ++i) {
    const std::optional<int32_t> id = ParseRegionId(argv[i]);
    if (!id) return Usage();
    cities.append(*id);
  }
  const QString feedPath = QFile::decodeName(argv[1]);
  const QString folder = QFile::decodeName(argv[2]);

  std::optional<QString> text = ReadFeed(feedPath);
  if (!text) return kExitFailure;

  korvalen::CityFiles files;
  const bool written = korvalen::ProcessFeed(std::move(*text), cities, folder, files);
  files.PublishPending();
  return written && files.PendingRenames.isEmpty() ? 0 : kExitFailure;
}
