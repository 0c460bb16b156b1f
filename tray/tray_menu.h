#pragma once
// The tray's context menu, built from menu 128 for one owner.

#include <QMenu>
#include <cstdint>
#include <memory>
#include <optional>

#include "tray/tray_command_target.h"

namespace korvalen {

// The default item of the menu: a position in the pop-up or a command id.
struct TrayDefaultItem {
  uint32_t Item = 0;
  bool ByPosition = true;
};

// The first pop-up of menu `menuId` as a QMenu: each action carries its command id as data,
// is enabled as the owner says at this moment, and the default item is bold.
// nullptr when the menu or its pop-up is missing.
std::unique_ptr<QMenu> BuildTrayMenu(uint32_t menuId, TrayCommandTarget& owner, TrayDefaultItem def);

// Enables each item of a built menu as the owner says at this moment.
void EnableTrayMenu(QMenu& menu, TrayCommandTarget& owner);

// Draws the default item of a built menu (and only it) bold and makes it the menu's default.
void MarkDefaultItem(QMenu& menu, uint32_t menuId, TrayDefaultItem def);

// The command of the default item, or nothing when the menu, pop-up or item is missing
// or the item is a separator.
std::optional<uint32_t> DefaultCommand(uint32_t menuId, TrayDefaultItem def);

// Whether menu `menuId` exists with at least one pop-up.
bool HasTrayMenu(uint32_t menuId);

// The command id an action of a built menu stands for (0 for none).
uint32_t CommandOf(const QAction* action);

}  // namespace korvalen
