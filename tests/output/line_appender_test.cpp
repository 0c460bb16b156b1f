// Lines appended straight into a text, with room given too small on purpose.

#include <gtest/gtest.h>

#include <QString>
#include <climits>
#include <cstdint>

#include "output/line_appender.h"
#include "qt_printers.h"

using namespace Qt::StringLiterals;

namespace korvalen {
namespace {

// The inner scopes matter: the text is compared only after the appender is destroyed, when unused
// room has been given back.
TEST(LineAppenderTest, GrowsBeyondTheRoomItWasGivenAndHandsBackTheRest) {
  QString out = u"ab"_s;
  {
    LineAppender line(out, 0);
    line.Add(u"Москва");
    line.Add(u':');
    // AddValue stores each "\n" as CR LF, so these four characters become six in the sum below.
    line.AddValue(u"x\ny\n");
    for (int i = 0; i < 100; ++i) line.Add(u"0123456789");
  }
  EXPECT_EQ(out, u"abМосква:x\r\ny\r\n"_s + u"0123456789"_s.repeated(100));
  { LineAppender unused(out, 1000); }
  EXPECT_EQ(out.size(), 2 + 6 + 1 + 6 + 1000);
}

struct NumberCase {
  int64_t Value;
  int Digits;
  const char16_t* Expected;
};

// The room of 1 given in the test is too small for most rows, so growth is covered here too.
class LineAppenderNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LineAppenderNumberTest, WritesDecimalWithLeadingZeros) {
  QString out;
  {
    LineAppender line(out, 1);
    line.AddNumber(GetParam().Value, GetParam().Digits);
  }
  EXPECT_EQ(out, QStringView(GetParam().Expected).toString());
}

// Digits is a minimum width: 123 at width 2 is not cut. The sign counts towards it and the zeros
// go in front, hence "00-5". INT64_MIN has no positive counterpart in 64 bits, so plain negation
// would overflow.
INSTANTIATE_TEST_SUITE_P(Output, LineAppenderNumberTest,
                         ::testing::Values(NumberCase{0, 1, u"0"}, NumberCase{7, 2, u"07"}, NumberCase{59, 2, u"59"},
                                           NumberCase{123, 2, u"123"}, NumberCase{1601, 4, u"1601"},
                                           NumberCase{30827, 4, u"30827"}, NumberCase{-5, 4, u"00-5"},
                                           NumberCase{INT64_MAX, 1, u"9223372036854775807"},
                                           NumberCase{INT64_MIN, 1, u"-9223372036854775808"}));

}  // namespace
}  // namespace korvalen
