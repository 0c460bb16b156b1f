/*
 * Checks how the date text of a feed turns into three prefixed output lines, or into none. Each
 * table row goes through DateLines with an offset from UTC, and the resulting text is compared as
 * a whole. The input counts as UTC+3 whatever zone it names, so the clock moves by the row's
 * offset less three hours. A separate test calls ScanFeedDate and IsValidMoment directly, since an
 * empty result from DateLines does not tell whether reading or validation refused the date.
 */
#include "output/date_lines.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace korvalen {
namespace {

// Offsets are in seconds east of UTC, so a half-hour zone is written as 5 * kHour + 1800.
constexpr int64_t kHour = 3600;

struct DateCase {
  const char* Name;
  const char16_t* Date;
  int64_t Offset;
  const char16_t* Expected;  // empty: no lines at all

  // GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
  // instead of its raw bytes.
  friend void PrintTo(const DateCase& c, std::ostream* os) { *os << c.Name; }
};

class DateLinesTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateLinesTest, WritesLinesOrNothing) {
  const DateCase& c = GetParam();
  // Text already present shows that lines are appended, and that a refused date leaves the earlier
  // content as it was.
  QString out = QStringLiteral("before\n");
  DateLines(out, QStringView(c.Date), u"p_", c.Offset);
  // Lines end in CR LF as stored; the table writes them as "\n" for legibility.
  EXPECT_EQ(out, QStringLiteral("before\n") + QString::fromUtf16(c.Expected).replace(u'\n', QStringLiteral("\r\n")));
}

// PlusSeven: 14:30 at UTC+3 is 11:30 UTC, and seven hours on is 18:30. The calendar limits apply
// differently at each end: year 30828 is refused as input yet may come out of the shift, while a
// shift to before 1601 gives nothing. The wrapping months are 2^32 + 5 and 2^16 + 1, which would
// pass as May and January if cut to 32 or 16 bits.
const DateCase kDateCases[] = {
    {"PlusSeven", u"2020-05-12T14:30", 7 * kHour, u"p_data1:12.05.2020\np_data2:12.05\np_time:18:30\n"},
    {"Utc", u"2020-05-12T14:30", 0, u"p_data1:12.05.2020\np_data2:12.05\np_time:11:30\n"},
    {"SecondsAndZoneIgnored", u"2020-05-12T14:30:59+03:00", 7 * kHour,
     u"p_data1:12.05.2020\np_data2:12.05\np_time:18:30\n"},
    {"AnythingAfterMinuteIgnored", u"2020-05-12T14:30garbage", 3 * kHour,
     u"p_data1:12.05.2020\np_data2:12.05\np_time:14:30\n"},
    {"ShortMinuteStopsAtFirstNonDigit", u"2020-05-12T14:3x", 3 * kHour,
     u"p_data1:12.05.2020\np_data2:12.05\np_time:14:03\n"},
    {"NewYearPlusThree", u"2020-01-01T01:30", 3 * kHour, u"p_data1:01.01.2020\np_data2:01.01\np_time:01:30\n"},
    {"NewYearUtcGoesBackAYear", u"2020-01-01T01:30", 0, u"p_data1:31.12.2019\np_data2:31.12\np_time:22:30\n"},
    {"WestOfGreenwichCrossesLeapDay", u"2020-03-01T02:00", -5 * kHour,
     u"p_data1:29.02.2020\np_data2:29.02\np_time:18:00\n"},
    {"HalfHourOffset", u"2020-05-12T14:30", 5 * kHour + 1800, u"p_data1:12.05.2020\np_data2:12.05\np_time:17:00\n"},
    {"ForwardIntoNextYear", u"2020-12-31T23:59", 14 * kHour, u"p_data1:01.01.2021\np_data2:01.01\np_time:10:59\n"},
    {"BlanksBeforeEachNumber", u" 2020- 5-\t7T 9: 5", 3 * kHour, u"p_data1:07.05.2020\np_data2:07.05\np_time:09:05\n"},
    {"SignsBeforeNumbers", u"+2020-+5-07T+09:+05", 3 * kHour, u"p_data1:07.05.2020\np_data2:07.05\np_time:09:05\n"},
    {"LeapDayInLeapYear", u"2020-02-29T12:00", 3 * kHour, u"p_data1:29.02.2020\np_data2:29.02\np_time:12:00\n"},
    {"LeapDayIn2000", u"2000-02-29T12:00", 3 * kHour, u"p_data1:29.02.2000\np_data2:29.02\np_time:12:00\n"},
    {"FirstDayOfCalendar", u"1601-01-01T03:00", 0, u"p_data1:01.01.1601\np_data2:01.01\np_time:00:00\n"},
    {"LastYearOfCalendar", u"30827-12-31T23:59", 3 * kHour, u"p_data1:31.12.30827\np_data2:31.12\np_time:23:59\n"},
    {"LastYearPushedPastIt", u"30827-12-31T23:59", 4 * kHour, u"p_data1:01.01.30828\np_data2:01.01\np_time:00:59\n"},
    {"Month13", u"2020-13-12T14:30", 3 * kHour, u""},
    {"MonthZero", u"2020-00-12T14:30", 3 * kHour, u""},
    {"Hour25", u"2020-05-12T25:00", 3 * kHour, u""},
    {"Hour24", u"2020-05-12T24:00", 3 * kHour, u""},
    {"Minute60", u"2020-05-12T14:60", 3 * kHour, u""},
    {"Day31InApril", u"2020-04-31T10:00", 3 * kHour, u""},
    {"DayZero", u"2020-04-00T10:00", 3 * kHour, u""},
    {"LeapDayInCommonYear", u"2019-02-29T12:00", 3 * kHour, u""},
    {"LeapDayIn1900", u"1900-02-29T12:00", 3 * kHour, u""},
    {"Year1600", u"1600-12-31T23:59", 3 * kHour, u""},
    {"Year30828", u"30828-01-01T00:00", 3 * kHour, u""},
    {"BeforeCalendarAfterShift", u"1601-01-01T02:59", 0, u""},
    {"NegativeMonth", u"2020--5-12T14:30", 3 * kHour, u""},
    {"DayOnly", u"2020-05-12", 3 * kHour, u""},
    {"NoMinute", u"2020-05-12T14:", 3 * kHour, u""},
    {"BlankBeforeSeparator", u"2020 -05-12T14:30", 3 * kHour, u""},
    {"LowerCaseT", u"2020-05-12t14:30", 3 * kHour, u""},
    {"BlankDateSeparator", u"2020-05-12 14:30", 3 * kHour, u""},
    {"Empty", u"", 3 * kHour, u""},
    {"YearTooLargeForInt", u"99999999999-05-12T14:30", 3 * kHour, u""},
    {"MonthWrappingTo5As32Bit", u"2020-4294967301-12T14:30", 3 * kHour, u""},
    {"MonthWrappingTo1As16Bit", u"2020-65537-12T14:30", 3 * kHour, u""},
    {"MinuteJustPastIntMax", u"2020-05-12T14:2147483648", 3 * kHour, u""},
};

// GoogleTest needs these names to be unique and made of letters and digits, so a new row's Name
// must keep to that.
INSTANTIATE_TEST_SUITE_P(OutputDates, DateLinesTest, ::testing::ValuesIn(kDateCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(OutputScanFeedDate, ReadsNumbersAtTheEdgesOfInt) {
  // The first minus is the sign and the next one the separator; one-digit fields are enough.
  const auto low = ScanFeedDate(u"-2147483648-1-1T0:0");
  ASSERT_TRUE(low.has_value());
  EXPECT_EQ(low->Year, INT32_MIN);
  const auto high = ScanFeedDate(u"2147483647-1-1T0:0");
  ASSERT_TRUE(high.has_value());
  EXPECT_EQ(high->Year, INT32_MAX);
  EXPECT_FALSE(ScanFeedDate(u"-2147483649-1-1T0:0").has_value());
  // Scanning only reads numbers; the calendar range is a separate check, so a date can scan and
  // still be invalid.
  EXPECT_FALSE(IsValidMoment(*low));
}

}  // namespace
}  // namespace korvalen
