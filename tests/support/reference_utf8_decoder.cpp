#include <cstdint>
#include <cstring>

#include "reference_utf8_decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvalen {
namespace {
// How a lead byte starts a character: continuation bytes that follow it,
// the bits it carries, and the smallest value that needs this many bytes.
struct Lead {
  int extra = -1;  // -1: the byte cannot start a character
  char32_t bits = 0;
  char32_t minimum = 0;
};

Lead ReadLead(unsigned char byte) {
  if (byte < 0x80) return {0, byte, 0};
  if ((byte & 0xE0) == 0xC0) return {1, char32_t(byte & 0x1F), 0x80};
  if ((byte & 0xF0) == 0xE0) return {2, char32_t(byte & 0x0F), 0x800};
  if ((byte & 0xF8) == 0xF0) return {3, char32_t(byte & 0x07), 0x10000};
  return {};
}

bool IsScalarValue(char32_t value) { return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF); }

constexpr qsizetype kBlock = 16;

// Feeds are almost all ASCII markup, so whole blocks of it are widened at once.
// False, with nothing written, when the block holds a byte of 0x80 or above.
bool WidenAsciiBlock(const unsigned char* in, char16_t* out) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  if (_mm_movemask_epi8(bytes) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
#else
  uint64_t words[2];
  std::memcpy(words, in, sizeof words);
  if (((words[0] | words[1]) & 0x8080808080808080ULL) != 0) return false;
  for (qsizetype i = 0; i < kBlock; ++i) out[i] = in[i];
#endif
  return true;
}

// One character starting at in[at]; the number of bytes it took, or 0 when invalid.
int DecodeOne(const unsigned char* in, qsizetype left, char16_t*& out) {
  const Lead lead = ReadLead(in[0]);
  if (lead.extra < 0 || left - 1 < lead.extra) return 0;
  char32_t value = lead.bits;
  for (int i = 1; i <= lead.extra; ++i) {
    if ((in[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (in[i] & 0x3F);
  }
  if (value < lead.minimum || !IsScalarValue(value)) return 0;
  if (QChar::requiresSurrogates(value)) {
    *out++ = QChar::highSurrogate(value);
    *out++ = QChar::lowSurrogate(value);
  } else {
    *out++ = char16_t(value);
  }
  return 1 + lead.extra;
}
}  // namespace

std::optional<QString> DecodeUtf8(const QByteArray& bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype size = bytes.size();
  if (size == 0) return QString();
  // Every byte gives at most one unit (four bytes give two), so this never grows.
  QString text(size, Qt::Uninitialized);
  char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
  char16_t* out = begin;
  qsizetype at = 0;
  while (at < size) {
    if (size - at >= kBlock && WidenAsciiBlock(in + at, out)) {
      at += kBlock;
      out += kBlock;
      continue;
    }
    if (in[at] < 0x80) {
      *out++ = in[at++];
      continue;
    }
    // Cyrillic and the other two-byte scripts, without the general checks.
    if (in[at] >= 0xC2 && in[at] < 0xE0 && size - at >= 2 && (in[at + 1] & 0xC0) == 0x80) {
      *out++ = char16_t((in[at] & 0x1F) << 6 | (in[at + 1] & 0x3F));
      at += 2;
      continue;
    }
    const int used = DecodeOne(in + at, size - at, out);
    if (used == 0) return std::nullopt;
    at += used;
  }
  text.truncate(out - begin);
  return text;
}

}  // namespace korvalen
