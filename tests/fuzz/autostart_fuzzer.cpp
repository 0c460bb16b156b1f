// A damaged or hostile autostart entry, read as the program reads it to tell whether
// it starts with the session.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/autostart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir home;
  if (!home.isValid()) std::abort();
  korvalen::AutostartList list(home.path());
  const QString path = list.EntryPath(QStringLiteral("Korvalen"));
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  file.close();
  (void)list.RegisteredCommand(QStringLiteral("Korvalen"));
  return 0;
}
