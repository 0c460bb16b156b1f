/*
 * Turns the first pop-up of a menu resource into a QMenu and keeps its enabled states and default
 * item current. Building adds one action for each resource item, separators included, so an
 * action's index equals its item's position; marking the default later relies on that. Enabling
 * instead goes by the command id stored in each action.
 */
#include "tray/tray_menu.h"

#include <QAction>
#include <QFont>

#include "res/menu_resource.h"

namespace korvalen {
namespace {

const MenuPopup* FirstPopup(uint32_t menuId) {
  const MenuResource* menu = FindMenu(menuId);
  if (menu == nullptr || menu->Popups.empty()) return nullptr;
  return &menu->Popups.front();
}

// Index of the default item in the pop-up, or -1 when it names no item there.
int DefaultIndex(const MenuPopup& popup, TrayDefaultItem def) {
  const auto& items = popup.Items;
  // Positions count separators: with Open, separator, Exit, position 2 is Exit and 3 gives -1.
  if (def.ByPosition) return def.Item < items.size() ? static_cast<int>(def.Item) : -1;
  for (size_t i = 0; i < items.size(); ++i) {
    // With duplicate commands the first item wins.
    if (!items[i].IsSeparator() && items[i].Command == def.Item) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::unique_ptr<QMenu> BuildTrayMenu(uint32_t menuId, TrayCommandTarget& owner, TrayDefaultItem def) {
  const MenuPopup* popup = FirstPopup(menuId);
  if (popup == nullptr) return nullptr;
  auto menu = std::make_unique<QMenu>();
  for (const MenuItem& item : popup->Items) {
    if (item.IsSeparator()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(item.Text);
    action->setData(item.Command);
  }
  EnableTrayMenu(*menu, owner);
  MarkDefaultItem(*menu, menuId, def);
  return menu;
}

void EnableTrayMenu(QMenu& menu, TrayCommandTarget& owner) {
  for (QAction* action : menu.actions()) {
    if (!action->isSeparator()) action->setEnabled(owner.IsCommandEnabled(CommandOf(action)));
  }
}

void MarkDefaultItem(QMenu& menu, uint32_t menuId, TrayDefaultItem def) {
  const MenuPopup* popup = FirstPopup(menuId);
  const int defaultIndex = popup != nullptr ? DefaultIndex(*popup, def) : -1;
  const QList<QAction*> actions = menu.actions();
  // Cleared first, so that a default that matches no item leaves the menu without one.
  menu.setDefaultAction(nullptr);
  for (int i = 0; i < actions.size(); ++i) {
    QAction* action = actions[i];
    const bool isDefault = i == defaultIndex && !action->isSeparator();
    QFont font = action->font();
    // Set on every action, not just the default, so that marking again takes the bold off the
    // previous one.
    font.setBold(isDefault);
    action->setFont(font);
    if (isDefault) menu.setDefaultAction(action);
  }
}

std::optional<uint32_t> DefaultCommand(uint32_t menuId, TrayDefaultItem def) {
  const MenuPopup* popup = FirstPopup(menuId);
  if (popup == nullptr) return std::nullopt;
  const int index = DefaultIndex(*popup, def);
  // A default given by position can land on a separator, which has no command to run.
  if (index < 0 || popup->Items[index].IsSeparator()) return std::nullopt;
  return popup->Items[index].Command;
}

bool HasTrayMenu(uint32_t menuId) { return FirstPopup(menuId) != nullptr; }

// A separator carries no data, so it also reads as 0.
uint32_t CommandOf(const QAction* action) { return action == nullptr ? 0 : action->data().toUInt(); }

}  // namespace korvalen
