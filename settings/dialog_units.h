#pragma once
// Sizes given in the dialog units of the original templates, turned into pixels
// from the widget's own font, so the dialogs keep their proportions at any font
// size or screen scale.

#include <QFontMetrics>
#include <QSize>
#include <QWidget>

namespace korvalen {

// A horizontal unit is a quarter of the average character width, a vertical
// unit an eighth of the line height.
inline QSize DialogUnits(const QWidget& widget, int width, int height) {
  const QFontMetrics metrics = widget.fontMetrics();
  return QSize(width * metrics.averageCharWidth() / 4, height * metrics.height() / 8);
}

}  // namespace korvalen
