#pragma once
// The feed's "date" values turned into the three date and time lines of a city file.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace korvalen {

struct CalendarMoment {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
};

// Reads "%d-%d-%dT%d:%d": blanks and a sign may precede each number, each separator
// must follow its number directly, anything after the minute is ignored.
// Empty when fewer than five numbers are read or a number does not fit an int.
std::optional<CalendarMoment> ScanFeedDate(QStringView text);

// Year 1601 to 30827, month 1 to 12, the day within its month, hour 0 to 23, minute 0 to 59.
bool IsValidMoment(const CalendarMoment& moment);

// A valid feed moment (UTC+3) shifted to local time by `utcOffsetSeconds`.
// Empty when the result falls before 1601, where the calendar stops.
std::optional<CalendarMoment> FeedToLocal(const CalendarMoment& moment, int64_t utcOffsetSeconds);

// Appends the data1, data2 and time lines (each ending in CR LF) for `date`,
// or nothing when it does not read as a valid moment.
void DateLines(QString& out, QStringView date, QStringView prefix, int64_t utcOffsetSeconds);

}  // namespace korvalen
