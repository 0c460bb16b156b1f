#pragma once
// What a screen reader reads for the controls of a dialog: their accessible names, as
// Qt's accessibility layer gives them to the platform's bridge.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace korvalen::test {

inline QString AccessibleName(QWidget& widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
  return face == nullptr ? QStringLiteral("(no accessible)") : face->text(QAccessible::Name);
}

// The controls of `dialog` that the keyboard reaches, and among them those without a name.
struct Reachable {
  int count = 0;
  QStringList nameless;
};

inline Reachable ReachableControls(QWidget& dialog) {
  Reachable found;
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&dialog)) continue;
    ++found.count;
    if (AccessibleName(*w).trimmed().isEmpty())
      found.nameless.append(QStringLiteral("%1 %2").arg(w->metaObject()->className(), w->objectName()));
  }
  return found;
}

}  // namespace korvalen::test
