// Strict UTF-8 to UTF-16 decoding of the feed body.

#include <gtest/gtest.h>

#include "net/feed_download.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

// The name becomes part of the GoogleTest test name, so it may hold letters, digits and
// underscores but no spaces or hyphens. PrintTo shows that name in place of a dump of the bytes.
struct ValidCase {
  const char* name;
  QByteArray bytes;
  QString text;
  friend void PrintTo(const ValidCase& c, std::ostream* os) { *os << c.name; }
};

class NetUtf8Valid : public ::testing::TestWithParam<ValidCase> {};

TEST_P(NetUtf8Valid, DecodesToUtf16) {
  // The result is an optional, and the ASSERT below has to come before the dereference, which
  // would be undefined on an empty one.
  const auto decoded = DecodeUtf8(GetParam().bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, GetParam().text);
}

// The cases sit on the limits where the encoded length changes: U+0080 is the first to need two
// bytes, U+0800 three and U+10000 four. For example E2 82 AC gives 0x2, 0x02 and 0x2C, which join
// to 0x20AC. The NUL case passes its length of 3, since a plain literal would end at the zero
// byte. The emoji U+1F600 becomes the two units D83D DE00.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetUtf8Valid,
    ::testing::Values(
        ValidCase{"empty", QByteArray(), QString()},
        ValidCase{"ascii", "<feed id=\"1\"/>", QStringLiteral("<feed id=\"1\"/>")},
        ValidCase{"nul_byte", QByteArray("a\0b", 3), QString::fromUtf16(u"a\0b", 3)},
        ValidCase{"two_bytes", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", QString::fromUtf16(u"Москва")},
        ValidCase{"smallest_two_bytes", "\xC2\x80", QString(QChar(0x80))},
        ValidCase{"three_bytes", "\xE2\x82\xAC", QString(QChar(0x20AC))},
        ValidCase{"smallest_three_bytes", "\xE0\xA0\x80", QString(QChar(0x800))},
        ValidCase{"largest_three_bytes", "\xEF\xBF\xBF", QString(QChar(0xFFFF))},
        ValidCase{"around_surrogates", "\xED\x9F\xBF\xEE\x80\x80", QString::fromUtf16(u"\uD7FF\uE000")},
        ValidCase{"byte_order_mark_kept", "\xEF\xBB\xBFx", QChar(0xFEFF) + QStringLiteral("x")},
        ValidCase{"smallest_four_bytes", "\xF0\x90\x80\x80", QString::fromUtf16(u"\U00010000")},
        ValidCase{"emoji", "a\xF0\x9F\x98\x80", QString::fromUtf16(u"a\U0001F600")},
        ValidCase{"largest_value", "\xF4\x8F\xBF\xBF", QString::fromUtf16(u"\U0010FFFF")}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidCase {
  const char* name;
  QByteArray bytes;
  friend void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }
};

class NetUtf8Invalid : public ::testing::TestWithParam<InvalidCase> {};

// One bad sequence voids the whole input, with no partial text and no replacement characters:
// "valid_then_invalid" starts with a correct letter and still yields nothing.
TEST_P(NetUtf8Invalid, RejectsTheWholeText) {
  EXPECT_FALSE(DecodeUtf8(GetParam().bytes).has_value());
}

// Overlong forms spell a value in more bytes than it needs: C0 AF would give 0x2F, a slash that
// already has a one-byte form. ED A0 80 would give the surrogate D800, and F4 90 80 80 would give
// 0x110000, one past the last code point. The cut-off cases end inside a sequence, and
// "missing_continuation" has an ordinary x where a continuation byte belongs.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetUtf8Invalid,
    ::testing::Values(
        InvalidCase{"lone_continuation", "ab\x80"}, InvalidCase{"byte_fe", "\xFE"},
        InvalidCase{"byte_ff", "\xFF"}, InvalidCase{"five_byte_lead", "\xF8\x88\x80\x80\x80"},
        InvalidCase{"overlong_two_bytes", "\xC0\xAF"}, InvalidCase{"overlong_nul", "\xC0\x80"},
        InvalidCase{"overlong_three_bytes", "\xE0\x80\xAF"},
        InvalidCase{"overlong_four_bytes", "\xF0\x80\x80\xAF"},
        InvalidCase{"high_surrogate", "\xED\xA0\x80"}, InvalidCase{"low_surrogate", "\xED\xBF\xBF"},
        InvalidCase{"encoded_pair", "\xED\xA0\xBD\xED\xB8\x80"},
        InvalidCase{"above_10ffff", "\xF4\x90\x80\x80"},
        InvalidCase{"missing_continuation", "\xD0x"}, InvalidCase{"short_three_bytes", "\xE2\x82x"},
        InvalidCase{"cut_off_two_bytes", "abc\xD0"}, InvalidCase{"cut_off_four_bytes", "\xF0\x9F\x98"},
        InvalidCase{"valid_then_invalid", "\xD0\x9C ok \x80 tail"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvalen
