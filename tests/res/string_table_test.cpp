#include <gtest/gtest.h>

#include <array>

#include "qt_printers.h"
#include "res/string_table.h"

namespace korvalen {
namespace {

// The texts themselves are checked where the program shows them (tooltips, message
// boxes, the tray menu); here only how a number is looked up.
TEST(LoadText, NumbersWithoutEntryReadUntranslated) {
  for (uint32_t id : {0u, 1u, 127u, 129u, 500u, 544u, 32770u, 32776u, 57345u, 0xFFFFFFFFu}) {
    EXPECT_EQ(LoadText(id), QStringLiteral("UNTRANSLATED")) << id;
  }
}

TEST(LookupText, EmptyAndAbsentEntriesReadUntranslated) {
  const std::array<StringEntry, 3> table{{{1, u"one"}, {2, u""}, {3, u"три"}}};
  EXPECT_EQ(LookupText(table, 1), QStringLiteral("one"));
  EXPECT_EQ(LookupText(table, 3), QStringLiteral("три"));
  EXPECT_EQ(LookupText(table, 2), QStringLiteral("UNTRANSLATED"));
  EXPECT_EQ(LookupText(table, 4), QStringLiteral("UNTRANSLATED"));
  EXPECT_EQ(LookupText({}, 1), QStringLiteral("UNTRANSLATED"));
}

}  // namespace
}  // namespace korvalen
