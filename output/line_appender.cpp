#include "output/line_appender.h"

#include <cstdint>

namespace korvalen {

void LineAppender::AddNumber(int64_t value, int digits) {
  char16_t reversed[24];
  int count = 0;
  // Through the magnitude as unsigned, so that the most negative value has one too.
  uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    reversed[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) reversed[count++] = u'-';
  MakeRoom(std::max(count, digits));
  for (int i = count; i < digits; ++i) *at_++ = u'0';
  while (count > 0) *at_++ = reversed[--count];
}

}  // namespace korvalen
