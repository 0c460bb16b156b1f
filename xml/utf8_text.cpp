#include "xml/utf8_text.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvalen {
namespace {

constexpr qsizetype kBlock = 16;

// Feeds are almost all ASCII markup, so whole blocks of it are passed at once.
bool IsAsciiBlock(const unsigned char* in) {
#if defined(__SSE2__)
  return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))) == 0;
#else
  uint64_t words[2];
  std::memcpy(words, in, sizeof words);
  return ((words[0] | words[1]) & 0x8080808080808080ULL) == 0;
#endif
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the character of three or four bytes at `in`, or 0 when it is invalid.
// The second byte's range rules out overlong forms, encoded surrogates (ED A0..BF)
// and values above U+10FFFF (F4 90.. and F5..FF) in one comparison.
int LongCharacter(const unsigned char* in, qsizetype left) {
  const unsigned char lead = in[0];
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  int length = 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < length || in[1] < low || in[1] > high) return 0;
  for (int i = 2; i < length; ++i)
    if (!IsContinuation(in[i])) return 0;
  return length;
}

}  // namespace

bool IsStrictUtf8(QByteArrayView bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const qsizetype size = bytes.size();
  qsizetype at = 0;
  while (at < size) {
    if (size - at >= kBlock && IsAsciiBlock(in + at)) {
      at += kBlock;
      continue;
    }
    if (in[at] < 0x80) {
      ++at;
      continue;
    }
    // Cyrillic and the other two-byte scripts; C0 and C1 would be overlong.
    if (in[at] >= 0xC2 && in[at] < 0xE0) {
      if (size - at < 2 || !IsContinuation(in[at + 1])) return false;
      at += 2;
      continue;
    }
    const int used = LongCharacter(in + at, size - at);
    if (used == 0) return false;
    at += used;
  }
  return true;
}

Utf8Text::Utf8Text(QStringView text) {
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  bytes_ = encoder.encode(text);
}

std::optional<Utf8Text> Utf8Text::FromBytes(QByteArray bytes) {
  if (!IsStrictUtf8(bytes)) return std::nullopt;
  Utf8Text text;
  text.bytes_ = std::move(bytes);
  return text;
}

// Only the rare text that starts with the mark takes the slower decoder.
QString Utf8ToString(QByteArrayView bytes) {
  if (!bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes);
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

QString Utf8Text::ToString() const { return Utf8ToString(bytes_); }

bool Utf8Text::contains(QStringView text) const { return bytes_.contains(Utf8Text(text).Bytes()); }

}  // namespace korvalen
