#pragma once
// Menus as data: pop-ups holding items (text and command) and separators.

#include <QString>
#include <cstdint>
#include <vector>

namespace korvalen {

struct MenuItem {
  QString Text;          // "&" marks the mnemonic; empty for a separator
  uint32_t Command = 0;  // 0 for a separator
  bool IsSeparator() const { return Command == 0; }
};

struct MenuPopup {
  QString Title;
  std::vector<MenuItem> Items;
};

struct MenuResource {
  uint32_t Id = 0;
  std::vector<MenuPopup> Popups;
};

// The menu of that number, or nullptr when the program has none.
const MenuResource* FindMenu(uint32_t id);

}  // namespace korvalen
