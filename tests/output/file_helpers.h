#pragma once
// Small file chores for the output tests, all inside a temporary folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <ostream>

#include "output/city_files.h"

namespace korvalen {

inline void PrintTo(const PendingRename& entry, std::ostream* os) {
  *os << '{' << entry.TempPath.toStdString() << " -> " << entry.FinalPath.toStdString() << '}';
}

}  // namespace korvalen

namespace korvalen::test {

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
  return file.readAll();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What a city file of these lines must hold on disk, built unit by unit.
inline QByteArray CityFileBytes(const QStringList& lines) {
  QByteArray bytes("\xFF\xFE", 2);
  const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  for (QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

// The file names in `folder`, sorted.
inline QStringList FileNames(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

}  // namespace korvalen::test
