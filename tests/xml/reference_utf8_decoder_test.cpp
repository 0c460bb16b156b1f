// The reference decoder: strict UTF-8 to UTF-16, against which the feed text check is measured.

#include <gtest/gtest.h>

#include "reference_utf8_decoder.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

// Checks that DecodeUtf8 turns well-formed UTF-8 into the expected UTF-16 and gives no value at
// all for anything else. Two tables try short texts alone, one valid and one invalid. A third
// places valid and broken pieces between ASCII runs of varying length, and a last test decodes a
// long mixed text. The expected strings are built from UTF-16 literals, code units or Latin-1, so
// they do not depend on another UTF-8 decoder.
struct ValidCase {
  const char* name;
  QByteArray bytes;
  QString text;
  friend void PrintTo(const ValidCase& c, std::ostream* os) { *os << c.name; }
};

class ReferenceUtf8Valid : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ReferenceUtf8Valid, DecodesToUtf16) {
  const auto decoded = DecodeUtf8(GetParam().bytes);
  // Has to end the test on failure, since the next line dereferences the optional.
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, GetParam().text);
}

// The rows sit on the edges of each sequence length: U+0080, U+0800, U+FFFF, U+10000 and U+10FFFF,
// plus U+D7FF and U+E000 on both sides of the surrogates. For E2 82 AC the payload bits are 2, 02
// and 2C, which join to 20AC. The row with a NUL passes its length of 3, because a plain C string
// would end after "a". A leading byte order mark is kept as U+FEFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceUtf8Valid,
    ::testing::Values(ValidCase{"empty", QByteArray(), QString()},
                      ValidCase{"ascii", "<feed id=\"1\"/>", QStringLiteral("<feed id=\"1\"/>")},
                      ValidCase{"nul_byte", QByteArray("a\0b", 3), QString::fromUtf16(u"a\0b", 3)},
                      ValidCase{"two_bytes", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
                                QString::fromUtf16(u"Москва")},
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

class ReferenceUtf8Invalid : public ::testing::TestWithParam<InvalidCase> {};

// One bad sequence refuses everything: in "valid_then_invalid" the good character in front does
// not lead to a partial result.
TEST_P(ReferenceUtf8Invalid, RejectsTheWholeText) { EXPECT_FALSE(DecodeUtf8(GetParam().bytes).has_value()); }

// Overlong forms spell a small value with too many bytes: C0 AF, E0 80 AF and F0 80 80 AF all
// carry 2F, which must be the single byte 2F. ED A0 80 would be D800, and "encoded_pair" holds
// D83D DE00, the UTF-16 form of U+1F600, which is still refused as UTF-8. F4 90 80 80 would be
// 110000, one above the largest code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceUtf8Invalid,
    ::testing::Values(
        InvalidCase{"lone_continuation", "ab\x80"}, InvalidCase{"byte_fe", "\xFE"}, InvalidCase{"byte_ff", "\xFF"},
        InvalidCase{"five_byte_lead", "\xF8\x88\x80\x80\x80"}, InvalidCase{"overlong_two_bytes", "\xC0\xAF"},
        InvalidCase{"overlong_nul", "\xC0\x80"}, InvalidCase{"overlong_three_bytes", "\xE0\x80\xAF"},
        InvalidCase{"overlong_four_bytes", "\xF0\x80\x80\xAF"}, InvalidCase{"high_surrogate", "\xED\xA0\x80"},
        InvalidCase{"low_surrogate", "\xED\xBF\xBF"}, InvalidCase{"encoded_pair", "\xED\xA0\xBD\xED\xB8\x80"},
        InvalidCase{"above_10ffff", "\xF4\x90\x80\x80"}, InvalidCase{"missing_continuation", "\xD0x"},
        InvalidCase{"short_three_bytes", "\xE2\x82x"}, InvalidCase{"cut_off_two_bytes", "abc\xD0"},
        InvalidCase{"cut_off_four_bytes", "\xF0\x9F\x98"}, InvalidCase{"valid_then_invalid", "\xD0\x9C ok \x80 tail"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvalen

namespace korvalen {
namespace {

// Long ASCII stretches are taken in blocks; a character of any length may sit at any
// offset from a block's start, and must be decoded (or refused) exactly as alone.
struct Piece {
  const char* name;
  QByteArray bytes;
  QString text;  // empty when `bytes` is invalid
};

// Repeats a to z, so a run of 28 ends in "ab". Changing letters let a comparison reveal bytes that
// were swapped or taken from the wrong place, which a run of one letter would hide.
QByteArray AsciiRun(int length) {
  QByteArray run;
  for (int i = 0; i < length; ++i) run += char('a' + i % 26);
  return run;
}

class ReferenceUtf8AtEveryOffset : public ::testing::TestWithParam<Piece> {};

TEST_P(ReferenceUtf8AtEveryOffset, DecodesOrRefusesWhateverSurroundsIt) {
  const Piece& piece = GetParam();
  for (int before = 0; before <= 40; ++before) {
    // The lengths after the piece lie around 16 and just past 32; 0 puts the piece at the very end
    // of the text. For "missing_continuation" that means E2 82 is cut off by the end, while with 1
    // or more the letter "a" stands where the third byte should be.
    for (int after : {0, 1, 15, 16, 17, 33}) {
      const QByteArray bytes = AsciiRun(before) + piece.bytes + AsciiRun(after);
      const auto decoded = DecodeUtf8(bytes);
      // Both lengths are part of each failure message, as one parameter runs through 41 times 6
      // texts.
      SCOPED_TRACE(testing::Message() << "before " << before << " after " << after);
      // Empty text is the mark for "must be refused", so a valid piece needs at least one
      // character. "nul_byte" meets this because its text is one QChar of value 0, not an empty
      // string.
      if (piece.text.isEmpty()) {
        EXPECT_FALSE(decoded.has_value());
      } else {
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, QString::fromLatin1(AsciiRun(before)) + piece.text + QString::fromLatin1(AsciiRun(after)));
      }
    }
  }
}

// 7F is the highest one-byte character and 80 the first byte that cannot stand alone, so these two
// rows fix where ASCII ends.
INSTANTIATE_TEST_SUITE_P(Cases, ReferenceUtf8AtEveryOffset,
                         ::testing::Values(Piece{"two_bytes", "\xD0\x9C\xD0\xBE", QString::fromUtf16(u"Мо")},
                                           Piece{"three_bytes", "\xE2\x82\xAC", QString(QChar(0x20AC))},
                                           Piece{"four_bytes", "\xF0\x9F\x98\x80", QString::fromUtf16(u"\U0001F600")},
                                           Piece{"byte_order_mark", "\xEF\xBB\xBF", QString(QChar(0xFEFF))},
                                           Piece{"nul_byte", QByteArray("\0", 1), QString(QChar(0))},
                                           Piece{"delete_char", "\x7F", QString(QChar(0x7F))},
                                           Piece{"lone_continuation", "\x80", QString()},
                                           Piece{"overlong", "\xC0\xAF", QString()},
                                           Piece{"encoded_surrogate", "\xED\xA0\x80", QString()},
                                           Piece{"missing_continuation", "\xE2\x82", QString()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReferenceUtf8Long, MixedTextOfManyBlocksDecodesWhole) {
  QByteArray bytes;
  QString text;
  // 37 and 5 share no factor, so the pairs of run lengths repeat only after 185 rounds and 500
  // rounds meet every pair. The multi-byte characters therefore drift through many positions.
  for (int i = 0; i < 500; ++i) {
    bytes += AsciiRun(i % 37) + "\xD0\x9C" + AsciiRun(i % 5) + "\xF0\x9F\x98\x80";
    text += QString::fromLatin1(AsciiRun(i % 37)) + QString::fromUtf16(u"М") + QString::fromLatin1(AsciiRun(i % 5)) +
            QString::fromUtf16(u"\U0001F600");
  }
  const auto decoded = DecodeUtf8(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, text);
  bytes.chop(1);  // the last character now breaks off
  // Only F0 9F 98 is left of the last emoji, and that alone refuses a text whose earlier part has
  // just decoded correctly.
  EXPECT_FALSE(DecodeUtf8(bytes).has_value());
}

}  // namespace
}  // namespace korvalen
