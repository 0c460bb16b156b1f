// korvalen-feed FEED_FILE OUTPUT_FOLDER REGION_ID...   (or --help, --version)
// Turns a saved feed into city files exactly as one acquisition does, without
// the network or the tray: check the UTF-8, write every configured region, publish once.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QString>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "output/city_files.h"
#include "output/process_feed.h"
#include "platform/file_content.h"
#include "platform/heap_tuning.h"
#include "platform/program_arguments.h"
#include "xml/utf8_text.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] = "usage: korvalen-feed FEED_FILE OUTPUT_FOLDER REGION_ID...\n";
constexpr char kHelp[] =
    "       korvalen-feed --help | --version\n\n"
    "Writes city<N>.txt into OUTPUT_FOLDER for each REGION_ID from the saved feed FEED_FILE,\n"
    "as one acquisition of korvalen would, and prints the diagnostics on stderr.\n"
    "Exit status: 0 every file was written and published; 1 the feed could not be read or\n"
    "processed, or a file stayed unpublished; 2 usage error.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// --help and --version alone: asked for, so they go to stdout with success.
std::optional<int> Answer(int argc, char** argv) {
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("korvalen-feed %s\n", KORVALEN_VERSION);
    return 0;
  }
  return std::nullopt;
}

std::optional<int32_t> ParseRegionId(const char* text) {
  int32_t value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value, 10);
  if (error != std::errc() || stop != end || stop == text) return std::nullopt;
  return value;
}

void Complain(const QString& message) {
  std::fprintf(stderr, "korvalen-feed: %s\n", message.toLocal8Bit().constData());
}

std::optional<korvalen::Utf8Text> ReadFeed(const QString& path, korvalen::FileContent& content) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Complain(QStringLiteral("cannot read '%1': %2").arg(path, file.errorString()));
    return std::nullopt;
  }
  if (!content.ReadAll(file.handle())) {
    Complain(QStringLiteral("cannot read '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return std::nullopt;
  }
  std::optional<korvalen::Utf8Text> text = korvalen::Utf8Text::FromBytes(content.Bytes());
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
  korvalen::KeepFreedHeapForReuse();
  if (std::optional<int> code = Answer(argc, argv)) return *code;
  if (argc < 4) return Usage();
  QList<int32_t> cities;
  for (int i = 3; i < argc; ++i) {
    const std::optional<int32_t> id = ParseRegionId(argv[i]);
    if (!id) return Usage();
    cities.append(*id);
  }
  const QStringList arguments = korvalen::ProgramArguments(argc, argv);
  const QString feedPath = arguments.at(1);
  const QString folder = arguments.at(2);

  korvalen::FileContent content;  // the text below reads these bytes in place
  const std::optional<korvalen::Utf8Text> text = ReadFeed(feedPath, content);
  if (!text) return kExitFailure;

  korvalen::CityFiles files;
  const bool written = korvalen::ProcessFeed(*text, cities, folder, files);
  files.PublishPending();
  return written && files.PendingRenames.isEmpty() ? 0 : kExitFailure;
}
