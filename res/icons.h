#pragma once
// The program's pictures: drawn as SVG, rendered at the sizes the desktop asks for.

#include <QIcon>
#include <QString>
#include <array>
#include <cstdint>

#include "res/resource_ids.h"

namespace korvalen {

// Pixel sizes every icon is rendered at.
inline constexpr std::array<int, 6> kIconSizes{16, 24, 32, 48, 64, 128};

// The ids that have a picture: the program's own and the four states'.
inline constexpr bool HasIcon(uint32_t id) {
  return id == IDR_MAINFRAME || id == IDI_RUNNING || id == IDI_WORKING || id == IDI_STOPPED || id == IDI_ERROR;
}

// The Qt resource path of the SVG of an icon id (":/..."), or empty when there is none.
// Only where the pictures are rendered at run time (Qt with its SVG module).
QString IconSvgPath(uint32_t id);

// The icon of that id with a pixmap for each of kIconSizes; a null QIcon when there is none.
// Needs a QGuiApplication.
QIcon LoadIconResource(uint32_t id);

}  // namespace korvalen
