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

size_t FindCrowdedElement(std::string_view text, int limit) {
  size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("<!--")) {
      pos = PastTerminator(text, pos + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      pos = PastTerminator(text, pos + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      pos = PastTerminator(text, pos + 2, "?>");
    } else if (rest.starts_with("</") || rest.starts_with("<!")) {
      pos = PastTerminator(text, pos + 2, ">");
    } else {
      const size_t start = pos;
      if (CountAttributes(text, pos) > static_cast<size_t>(limit)) return start;
    }
  }
  return kNoCrowdedElement;
}

}  // namespace korvalen
