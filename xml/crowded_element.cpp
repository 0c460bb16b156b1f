#include "xml/crowded_element.h"

namespace korvalen {
namespace {

// Position just past `terminator` at or after `from`, or the end of the text.
size_t PastTerminator(std::string_view text, size_t from, std::string_view terminator) {
  const size_t at = text.find(terminator, from);
  return at == std::string_view::npos ? text.size() : at + terminator.size();
}

// From the "<" of a start tag: counts the "=" outside quoted values up to its ">".
// Every attribute has exactly one such "=", so the count is the number of attributes.
size_t CountAttributes(std::string_view text, size_t& pos) {
  size_t count = 0;
  for (++pos; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '>') {
      ++pos;
      return count;
    }
    if (c == '=') {
      ++count;
    } else if (c == '"' || c == '\'') {
      const size_t close = text.find(c, pos + 1);
      if (close == std::string_view::npos) break;
      pos = close;
    } else if (c == '<') {
      return count;  // not well-formed; the parser stops here anyway
    }
  }
  pos = text.size();
  return count;
}

}  // namespace

// A "<" cannot stand inside a quoted value of well-formed text, so a start tag ends
// before the next "<". Each attribute takes at least five bytes there (blank, name, "=",
// two quotes), so a tag whose next "<" is nearer than that cannot hold more than
// `limit` of them and is stepped over without being counted: most of the feed's bytes
// are then passed over by memchr alone.
size_t FindCrowdedElement(std::string_view text, int limit) {
  const size_t roomForMore = 2 + 5 * (static_cast<size_t>(limit) + 1);
  size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    const char kind = pos + 1 < text.size() ? text[pos + 1] : '\0';
    const std::string_view rest = text.substr(pos);
    if (kind == '!' && rest.starts_with("<!--")) {
      pos = PastTerminator(text, pos + 4, "-->");
    } else if (kind == '!' && rest.starts_with("<![CDATA[")) {
      pos = PastTerminator(text, pos + 9, "]]>");
    } else if (kind == '?') {
      pos = PastTerminator(text, pos + 2, "?>");
    } else if (kind == '/' || kind == '!') {
      pos = PastTerminator(text, pos + 2, ">");
    } else {
      const size_t next = text.find('<', pos + 1);
      if (next != std::string_view::npos && next - pos < roomForMore) {
        pos = next;
        continue;
      }
      const size_t start = pos;
      if (CountAttributes(text, pos) > static_cast<size_t>(limit)) return start;
    }
  }
  return kNoCrowdedElement;
}

}  // namespace korvalen
