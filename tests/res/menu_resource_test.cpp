#include <gtest/gtest.h>

#include "qt_printers.h"
#include "res/menu_resource.h"

namespace korvalen {
namespace {

TEST(MenuResource, Menu128HoldsTheTrayPopupFirstAndHelpSecond) {
  const MenuResource* menu = FindMenu(128);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Id, 128u);
  ASSERT_EQ(menu->Popups.size(), 2u);

  const MenuPopup& file = menu->Popups[0];
  EXPECT_EQ(file.Title, QStringLiteral("&Файл"));
  struct Expected {
    const char16_t* text;
    uint32_t command;
  };
  const Expected expected[] = {{u"Старт", 32771}, {u"Стоп", 32772}, {u"", 0},
                               {u"Настройки...", 32773}, {u"В&ыход", 32774}};
  ASSERT_EQ(file.Items.size(), std::size(expected));
  for (size_t i = 0; i < file.Items.size(); ++i) {
    EXPECT_EQ(file.Items[i].Text, QString::fromUtf16(expected[i].text)) << i;
    EXPECT_EQ(file.Items[i].Command, expected[i].command) << i;
    EXPECT_EQ(file.Items[i].IsSeparator(), expected[i].command == 0) << i;
  }

  const MenuPopup& help = menu->Popups[1];
  EXPECT_EQ(help.Title, QStringLiteral("&Справка"));
  ASSERT_EQ(help.Items.size(), 1u);
  EXPECT_EQ(help.Items[0].Text, QStringLiteral("&О проекте Korvalen..."));
  EXPECT_EQ(help.Items[0].Command, 57664u);
}

TEST(MenuResource, OtherNumbersHaveNoMenu) {
  for (uint32_t id : {0u, 127u, 129u, 310u, 32771u}) EXPECT_EQ(FindMenu(id), nullptr) << id;
}

}  // namespace
}  // namespace korvalen
