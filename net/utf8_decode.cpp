#include "net/feed_download.h"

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

bool IsScalarValue(char32_t value) {
  return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}
}  // namespace

std::optional<QString> DecodeUtf8(const QByteArray& bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype size = bytes.size();
  QString text;
  text.reserve(size);
  for (qsizetype at = 0; at < size;) {
    const Lead lead = ReadLead(data[at]);
    if (lead.extra < 0 || size - at - 1 < lead.extra) return std::nullopt;
    char32_t value = lead.bits;
    for (int i = 1; i <= lead.extra; ++i) {
      const unsigned char next = data[at + i];
      if ((next & 0xC0) != 0x80) return std::nullopt;
      value = (value << 6) | (next & 0x3F);
    }
    if (value < lead.minimum || !IsScalarValue(value)) return std::nullopt;
    if (QChar::requiresSurrogates(value)) {
      text.append(QChar(QChar::highSurrogate(value)));
      text.append(QChar(QChar::lowSurrogate(value)));
    } else {
      text.append(QChar(char16_t(value)));
    }
    at += 1 + lead.extra;
  }
  return text;
}

}  // namespace korvalen
