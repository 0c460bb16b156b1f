#include <gtest/gtest.h>

#include <array>
#include <set>

#include "qt_printers.h"
#include "res/string_table.h"

namespace korvalen {
namespace {

struct TextCase {
  uint32_t id;
  const char16_t* text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << "text " << c.id; }

class ProgramTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ProgramTextTest, LoadTextGivesTheExactText) {
  EXPECT_EQ(LoadText(GetParam().id), QString::fromUtf16(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    EveryNumberedText, ProgramTextTest,
    testing::Values(
        TextCase{100,
                 u"Не удалось выполнить инициализацию OLE.  Убедитесь в том, что используются "
                 u"правильные версии библиотек OLE."},
        TextCase{128, u"Korvalen"}, TextCase{57344, u"Korvalen"},
        TextCase{501, u"Korvalen\nUnknown state"}, TextCase{502, u"Korvalen\nERROR state"},
        TextCase{503, u"Korvalen\nStopped"},
        TextCase{504, u"Korvalen\nRunning\nLast request %d sec"},
        TextCase{505, u"Korvalen\nWorking\nLast request %d sec"},
        TextCase{506, u"Нужно перезапустить приложение, чтобы применились новые настройки"},
        TextCase{507, u"Вы действительно хотите закрыть приложение?"},
        TextCase{32771, u"Начать получение данных"}, TextCase{32772, u"Прекратить получение данных"},
        TextCase{32773, u"Показать настройки программы"},
        TextCase{32774, u"Завершить работу программы"},
        TextCase{57664, u"Вывод сведений о программе, ее версии и авторских правах\nО программе"}));

TEST(LoadText, NumbersWithoutEntryReadUntranslated) {
  for (uint32_t id : {0u, 1u, 127u, 129u, 500u, 508u, 32770u, 32775u, 57345u, 0xFFFFFFFFu}) {
    EXPECT_EQ(LoadText(id), QStringLiteral("UNTRANSLATED")) << id;
  }
}

TEST(LoadText, TheProgramTableHasOneNonEmptyEntryPerNumber) {
  std::set<uint32_t> seen;
  for (const StringEntry& entry : ProgramStringTable()) {
    EXPECT_TRUE(seen.insert(entry.Id).second) << "twice: " << entry.Id;
    ASSERT_NE(entry.Text, nullptr);
    EXPECT_NE(entry.Text[0], u'\0') << entry.Id;
  }
  EXPECT_EQ(seen, (std::set<uint32_t>{100, 128, 501, 502, 503, 504, 505, 506, 507, 32771, 32772,
                                      32773, 32774, 57344, 57664}));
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
