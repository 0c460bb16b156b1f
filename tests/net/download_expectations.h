#pragma once
// What the download must write and report, spelled out independently of the product code.

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <optional>

#include "platform/tick_clock.h"

namespace korvalen::test {

inline QString WorkLine(int seconds) {
  return QStringLiteral("Korvalen WORK - obtain XML data from Yandex site SUCCESSFULLY at ") +
         QString::number(seconds) + QStringLiteral(" sec\n");
}

inline QString ErrorLine(int seconds, const QString& url, const QString& error) {
  return QStringLiteral("\nKorvalen ERROR - Can't obtain XML data at ") + QString::number(seconds) +
         QStringLiteral(" sec from Yandex site '") + url + QStringLiteral("'\n") + error + QStringLiteral("\n\n");
}

inline const QString kGuardLine = QStringLiteral("\nKorvalen::ERROR - Exception in ObtainXML() !!!\n\n");

// The error text carried by an ERROR line, or nullopt when `line` is not one.
inline std::optional<QString> ErrorTextOf(const QString& line) {
  static const QRegularExpression pattern(
      QStringLiteral("^\nKorvalen ERROR - Can't obtain XML data at -?\\d+ sec from Yandex site '.*'\n(.+)\n\n$"),
      QRegularExpression::DotMatchesEverythingOption);
  const auto match = pattern.match(line);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1);
}

struct NetworkError {
  int code = 0;
  int step = 0;
  QString text;
};

// Splits "Network level error (%d) on step %d:\n%s"; nullopt for any other text.
inline std::optional<NetworkError> ParseNetworkError(const QString& error) {
  static const QRegularExpression pattern(QStringLiteral("^Network level error \\((\\d+)\\) on step (\\d+):\n(.+)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
  const auto match = pattern.match(error);
  if (!match.hasMatch()) return std::nullopt;
  return NetworkError{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3)};
}

// Gives the listed ticks one per read, then repeats the last: a clock that moves
// by a chosen amount between the start and the end of one download.
class SteppingClock : public TickClock {
 public:
  SteppingClock(uint32_t first, uint32_t second) : ticks_{first, second} {}
  uint32_t Now() const override { return ticks_[std::min(reads_++, 1)]; }
  int Reads() const { return reads_; }

 private:
  uint32_t ticks_[2];
  mutable int reads_ = 0;
};

}  // namespace korvalen::test
