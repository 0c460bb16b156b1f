// The feed body is kept as UTF-8 once it has been checked: the check must accept
// exactly the bodies the strict decoder accepts, and the kept text must read back as
// what the decoder gives.

#include <gtest/gtest.h>

#include "reference_utf8_decoder.h"
#include "qt_printers.h"
#include "xml/utf8_text.h"

namespace korvalen {
namespace {

void ExpectSameVerdict(const QByteArray& bytes) {
  const std::optional<QString> decoded = DecodeUtf8(bytes);
  const std::optional<Utf8Text> checked = Utf8Text::FromBytes(bytes);
  ASSERT_EQ(checked.has_value(), decoded.has_value()) << bytes.toHex(' ').toStdString();
  if (!checked) return;
  EXPECT_EQ(checked->Bytes(), bytes);
  EXPECT_EQ(checked->ToString(), *decoded) << bytes.toHex(' ').toStdString();
}

// Every byte from 80 on as a lead with every second byte, and the third and fourth
// bytes at the edges of the continuation range where the lead asks for them; placed
// where the ASCII blocks end and where they do not, and cut off after each byte.
TEST(Utf8TextCheck, AcceptsExactlyWhatTheDecoderAccepts) {
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xFF};
  const QByteArray leads[] = {QByteArray(), QByteArray(15, 'a'), QByteArray(16, 'a'), QByteArray(17, 'a')};
  for (int first = 0x80; first <= 0xFF; ++first) {
    const int length = first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    for (int second = 0; second <= 0xFF; ++second) {
      for (const unsigned char third : edges) {
        for (const unsigned char fourth : {0x80, 0xBF, 0x41}) {
          const char sequence[] = {char(first), char(second), char(third), char(fourth)};
          for (int cut = 1; cut <= length; ++cut) {
            const QByteArray& lead = leads[(second + third + fourth + cut) % 4];
            ExpectSameVerdict(lead + QByteArray(sequence, cut));
            if (HasFatalFailure()) return;
          }
          if (length < 4) break;
        }
        if (length < 3) break;
      }
    }
  }
}

TEST(Utf8TextCheck, TextAroundTheBlocks) {
  // A bad byte at each place of a block and of the bytes after it.
  for (int at = 0; at < 40; ++at) {
    QByteArray bytes(40, 'x');
    bytes[at] = '\x80';
    ExpectSameVerdict(bytes);
    bytes[at] = '\xD0';
    ExpectSameVerdict(bytes);
    bytes.replace(at, 2, "\xD0\x9C");
    ExpectSameVerdict(bytes.left(40));
  }
  ExpectSameVerdict("\xEF\xBB\xBF<?xml version=\"1.0\"?><a>\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0</a>");
  ExpectSameVerdict(QByteArray("a\0b", 3));
  ExpectSameVerdict(QByteArray());
}

// A body cut off inside a character is invalid even when the bytes that would complete
// it lie just past its end in memory.
TEST(Utf8TextCheck, LooksNoFurtherThanTheEnd) {
  const char whole[] =
      "abc\xE2\x82\xAC"
      "d\xF0\x9F\x98\x80";
  for (const qsizetype cut : {4, 5, 8, 9, 10}) {
    const QByteArray view = QByteArray::fromRawData(whole, cut);
    EXPECT_FALSE(IsStrictUtf8(view)) << cut;
    EXPECT_FALSE(Utf8Text::FromBytes(view).has_value()) << cut;
  }
  EXPECT_TRUE(IsStrictUtf8(QByteArray::fromRawData(whole, 6)));
  EXPECT_TRUE(IsStrictUtf8(QByteArray::fromRawData(whole, 11)));
}

TEST(Utf8TextCheck, KeepsTheBytesAsTheyCame) {
  QByteArray body("\xEF\xBB\xBFx\xF0\x9F\x98\x80");
  const std::optional<Utf8Text> text = Utf8Text::FromBytes(body);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->Bytes(), body);
  EXPECT_EQ(text->ToString(), QChar(0xFEFF) + QString::fromUtf16(u"x\U0001F600"));
  EXPECT_EQ(text->size(), body.size());
}

TEST(Utf8TextCheck, FromUtf16) {
  EXPECT_EQ(Utf8Text(QStringLiteral("Москва")).Bytes(), QByteArray("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"));
  EXPECT_EQ(Utf8Text(QChar(0xFEFF) + QStringLiteral("a")).Bytes(), QByteArray("\xEF\xBB\xBF"
                                                                              "a"));
  const QChar lone[] = {QChar(u'a'), QChar(0xD800), QChar(u'b')};
  EXPECT_EQ(Utf8Text(QString(lone, 3)).Bytes(), QByteArray("a\xEF\xBF\xBD"
                                                           "b"));
  EXPECT_TRUE(Utf8Text(QString()).isEmpty());
  EXPECT_TRUE(Utf8Text(QStringLiteral("<a>Омск</a>")).contains(u"Омск"));
  EXPECT_FALSE(Utf8Text(QStringLiteral("<a>Омск</a>")).contains(u"Томск"));
}

}  // namespace
}  // namespace korvalen
