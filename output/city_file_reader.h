#pragma once
// A city file read back as it is on disk, for the operator to see what is on air, and the
// levels of its history for a chart.

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace korvalen {

enum class CityFileStatus {
  Read,        // Text holds the file
  Missing,     // no file at that path
  Unreadable,  // it is there but could not be read; Error says why
  NotUtf16,    // its bytes are not UTF-16 little-endian behind the byte-order mark FF FE
};

struct CityFileRead {
  CityFileStatus Status = CityFileStatus::Missing;
  QString Text;   // the whole text, CR LF and all, without the byte-order mark; empty unless Read
  QString Error;  // the system's reason when Unreadable

  bool operator==(const CityFileRead&) const = default;
};

CityFileRead ReadCityFile(const QString& path);

// The text of a city file's bytes: FF FE, then whole UTF-16 little-endian units with
// every surrogate paired. Empty when the bytes are anything else.
std::optional<QString> DecodeCityFile(QByteArrayView bytes);

struct LevelPoint {
  QDateTime Time;  // local, from the entry's data1 and time lines
  double Level = 0;
  QString LevelText;  // as the file writes it

  bool operator==(const LevelPoint&) const = default;
};

struct CityHistory {
  QList<LevelPoint> Hourly;  // the "hourly_NN_" entries, in file order
  QList<LevelPoint> Daily;   // the "daily_NN_" entries, in file order

  bool IsEmpty() const { return Hourly.isEmpty() && Daily.isEmpty(); }
  bool operator==(const CityHistory&) const = default;
};

// The entries of a city file's text that have a number for a level and a readable date
// and time; the others are left out.
CityHistory ParseCityHistory(QStringView text);

}  // namespace korvalen
