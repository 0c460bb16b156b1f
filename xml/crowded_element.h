#pragma once
// Finds an element with too many attributes before the parser sees the text.

#include <cstddef>
#include <string_view>

namespace korvalen {

inline constexpr size_t kNoCrowdedElement = std::string_view::npos;

// Offset of the "<" of the first start tag that carries more than `limit` attributes,
// or kNoCrowdedElement. One linear pass over UTF-8 markup: comments, CDATA sections,
// processing instructions and quoted values are stepped over, so that only real
// attributes count. Exact for well-formed text; on other text it may miss, never
// finds an element that a conforming parser would accept with at most `limit`.
size_t FindCrowdedElement(std::string_view text, int limit);

}  // namespace korvalen
