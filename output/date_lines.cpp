/*
 * Turns one feed timestamp into three prefixed text lines. DateLines drives the chain:
 * ScanFeedDate reads five numbers without judging them, IsValidMoment rejects impossible ones,
 * FeedToLocal moves the rest from UTC+3 to the caller's offset through a count of seconds since
 * 1970, and LineAppender writes the result. The order matters, since the calendar arithmetic and
 * the month table take a checked date for granted. A date refused at any of these steps leaves the
 * output untouched.
 */
#include "output/date_lines.h"

#include <climits>

#include "output/line_appender.h"

namespace korvalen {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kFeedOffsetSeconds = 3 * 3600;

bool IsScanSpace(QChar c) {
  const char16_t u = c.unicode();
  return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// One "%d": blanks, an optional sign, then at least one digit. A value too large
// for an int fails the whole date rather than wrapping into a plausible number.
bool ScanNumber(QStringView text, qsizetype& pos, int& value) {
  while (pos < text.size() && IsScanSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
    negative = text[pos] == u'-';
    ++pos;
  }
  const qsizetype first = pos;
  int64_t magnitude = 0;
  while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
    magnitude = magnitude * 10 + (text[pos].unicode() - u'0');
    // Checked after each digit, so the sum stays far below the int64_t limit however long the
    // digit run is. The extra 1 lets -2147483648 through; +2147483648 gets past here too and is
    // refused once the sign is applied.
    if (magnitude > int64_t{INT_MAX} + 1) return false;
    ++pos;
  }
  if (pos == first) return false;
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT_MAX) return false;
  value = static_cast<int>(signedValue);
  return true;
}

bool ScanLiteral(QStringView text, qsizetype& pos, char16_t expected) {
  if (pos >= text.size() || text[pos] != expected) return false;
  ++pos;
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Years are counted from March, so a leap day comes last and one formula fits the month lengths.
  // For 1970-01-01, y is 1969, yoe 369 and doy 306, which gives 4 * 146097 + 135080 - 719468 = 0.
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, CalendarMoment& out) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a year that began in March, hence the added 1: day 0 has yoe 369 in
  // era 4, and 369 + 1600 + 1 = 1970.
  out.Year = static_cast<int>(yoe + era * 400 + (m <= 2));
  out.Month = static_cast<int>(m);
  out.Day = static_cast<int>(d);
}

}  // namespace

std::optional<CalendarMoment> ScanFeedDate(QStringView text) {
  CalendarMoment m;
  qsizetype pos = 0;
  if (!ScanNumber(text, pos, m.Year) || !ScanLiteral(text, pos, u'-') || !ScanNumber(text, pos, m.Month) ||
      !ScanLiteral(text, pos, u'-') || !ScanNumber(text, pos, m.Day) || !ScanLiteral(text, pos, u'T') ||
      !ScanNumber(text, pos, m.Hour) || !ScanLiteral(text, pos, u':') || !ScanNumber(text, pos, m.Minute)) {
    return std::nullopt;
  }
  return m;
}

bool IsValidMoment(const CalendarMoment& m) {
  if (m.Year < 1601 || m.Year > 30827) return false;
  if (m.Month < 1 || m.Month > 12) return false;
  // The month must have passed its check by now, because DaysInMonth indexes its table with month
  // - 1.
  if (m.Day < 1 || m.Day > DaysInMonth(m.Year, m.Month)) return false;
  return m.Hour >= 0 && m.Hour <= 23 && m.Minute >= 0 && m.Minute <= 59;
}

std::optional<CalendarMoment> FeedToLocal(const CalendarMoment& m, int64_t utcOffsetSeconds) {
  const int64_t seconds = DaysFromCivil(m.Year, m.Month, m.Day) * kSecondsPerDay + m.Hour * 3600 + m.Minute * 60 -
                          kFeedOffsetSeconds + utcOffsetSeconds;
  int64_t days = seconds / kSecondsPerDay;
  int64_t secondOfDay = seconds % kSecondsPerDay;
  // Division truncates toward zero, so a moment before 1970 can leave a negative remainder.
  // 1970-01-01T01:00 with offset 0 is -7200 seconds: day 0 and -7200 become day -1 and 79200,
  // which is 1969-12-31 22:00.
  if (secondOfDay < 0) {
    secondOfDay += kSecondsPerDay;
    --days;
  }
  CalendarMoment local;
  CivilFromDays(days, local);
  if (local.Year < 1601) return std::nullopt;
  local.Hour = static_cast<int>(secondOfDay / 3600);
  local.Minute = static_cast<int>(secondOfDay % 3600 / 60);
  return local;
}

void DateLines(QString& out, QStringView date, QStringView prefix, int64_t utcOffsetSeconds) {
  const std::optional<CalendarMoment> feed = ScanFeedDate(date);
  if (!feed || !IsValidMoment(*feed)) return;
  const std::optional<CalendarMoment> local = FeedToLocal(*feed, utcOffsetSeconds);
  if (!local) return;
  // Enough for all three lines without a second resize: besides the prefixes they take 43 units,
  // or 44 with a five-digit year.
  LineAppender line(out, 3 * prefix.size() + 48);
  const auto addPair = [&line](QStringView key, int first, char16_t separator, int second) {
    line.Add(key);
    line.AddNumber(first, 2);
    line.Add(separator);
    line.AddNumber(second, 2);
  };
  line.Add(prefix);
  addPair(u"data1:", local->Day, u'.', local->Month);
  line.Add(u'.');
  line.AddNumber(local->Year, 4);
  line.Add(u"\r\n");
  line.Add(prefix);
  addPair(u"data2:", local->Day, u'.', local->Month);
  line.Add(u"\r\n");
  line.Add(prefix);
  addPair(u"time:", local->Hour, u':', local->Minute);
  line.Add(u"\r\n");
}

}  // namespace korvalen
