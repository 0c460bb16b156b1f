// A hand-edited or damaged profile file, read as the program reads it at start-up.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/autostart.h"
#include "platform/debug_output.h"
#include "platform/profile_store.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (korvalen::SetDebugSink([](const QString&) {}), true);
  (void)quiet;
  // A fresh folder each time: the settings library caches what it read per path.
  QTemporaryDir home;
  if (!home.isValid()) std::abort();
  const QString location = korvalen::ProfileStore(home.path()).Location();
  QFile file(location);
  if (!QDir().mkpath(QFileInfo(file).path()) || !file.open(QIODevice::WriteOnly)) std::abort();
  file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  file.close();

  korvalen::ProfileStore reader(home.path());
  korvalen::AutostartList autostart(home.path());
  korvalen::Settings settings;
  korvalen::LoadSettings(settings, reader, autostart, QStringLiteral("/usr/bin/korvalen"));
  return 0;
}
