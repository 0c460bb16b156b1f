/*
 * Holds the main menu as data, two pop-ups with their items and command numbers, built on the
 * first lookup and shared by later ones.
 */
#include "res/menu_resource.h"

#include "res/resource_ids.h"

namespace korvalen {
namespace {

MenuResource MakeMainMenu() {
  MenuResource menu;
  menu.Id = IDR_MAINFRAME;
  menu.Popups = {
      {QStringLiteral("&Файл"),
       {{QStringLiteral("Старт"), ID_START},
        {QStringLiteral("Стоп"), ID_STOP},
        {QString(), 0},
        {QStringLiteral("Настройки..."), ID_SETTINGS},
        {QStringLiteral("Состояние..."), ID_STATUS},
        {QStringLiteral("В&ыход"), ID_EXIT}}},
      {QStringLiteral("&Справка"), {{QStringLiteral("&О проекте Korvalen..."), ID_APP_ABOUT}}},
  };
  return menu;
}

}  // namespace

// The pointer refers to a static object: callers must not free it, and it stays valid until the
// program ends.
const MenuResource* FindMenu(uint32_t id) {
  static const MenuResource kMainMenu = MakeMainMenu();
  return id == kMainMenu.Id ? &kMainMenu : nullptr;
}

}  // namespace korvalen
