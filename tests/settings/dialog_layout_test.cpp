// Both dialogs: their texts, tab order and an arrangement in which every control can be seen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>

#include "dialog_driver.h"
#include "qt_printers.h"
#include "settings/city_dialog.h"
#include "settings_dialog_fixture.h"

namespace korvalen {
namespace {

using test::Control;

// Controls named by a resource id, without those that sit inside another such control.
QList<QWidget*> IdControls(const QWidget& dialog) {
  // The pattern is anchored at both ends, so a name that merely contains digits does not count as
  // an id.
  static const QRegularExpression kId(QStringLiteral("^[0-9]+$"));
  QList<QWidget*> controls;
  for (QWidget* w : dialog.findChildren<QWidget*>(kId)) {
    bool nested = false;
    // The walk must stop before the dialog: its own name is a number too, such as 314, and would
    // make every control look nested. The text box 1014 inside its spin box is a case that is left
    // out, since it would overlap its parent.
    for (QWidget* p = w->parentWidget(); p != &dialog && p != nullptr; p = p->parentWidget())
      nested = nested || kId.match(p->objectName()).hasMatch();
    if (!nested) controls.append(w);
  }
  return controls;
}

void ExpectEveryControlVisibleAndApart(QWidget& dialog) {
  const QList<QWidget*> controls = IdControls(dialog);
  for (QWidget* w : controls) {
    // A control's own position is relative to its parent, which may be a group box; mapping to the
    // dialog gives all rectangles one common origin.
    const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_TRUE(dialog.rect().contains(r)) << w->objectName().toStdString();
    // Below its minimum size hint a control would cut off its text or frame, even though it still
    // lies inside the dialog.
    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString();
    for (QWidget* other : controls) {
      if (other == w) continue;
      const QRect o(other->mapTo(&dialog, QPoint(0, 0)), other->size());
      // QRect edges are inclusive pixels, so controls that merely touch pass: one ending at x 99
      // does not intersect one starting at x 100.
      EXPECT_FALSE(r.intersects(o)) << w->objectName().toStdString() << " overlaps "
                                    << other->objectName().toStdString();
    }
  }
  // Checks nothing: with the variable set, it also saves a picture named after the dialog and its
  // font size, for example dialog314-9pt.png for the settings dialog at 9 points.
  if (const QByteArray dir = qgetenv("KORVALEN_SCREENSHOT_DIR"); !dir.isEmpty())
    dialog.grab().save(QStringLiteral("%1/dialog%2-%3pt.png")
                           .arg(QString::fromLocal8Bit(dir), dialog.objectName())
                           .arg(dialog.font().pointSizeF()));
}

// Names the tab stops in order, beginning with `first`. The focus chain is a ring that also holds
// labels, unnamed and hidden widgets, which are passed over; the walk ends on returning to the
// start, or once 40 names are collected.
QStringList TabOrder(QWidget& first) {
  QStringList order;
  QWidget* w = &first;
  do {
    // TabFocus is one bit of the policy, also set in StrongFocus and WheelFocus, so it is tested
    // with a mask rather than by equality.
    if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() && w->isVisible())
      order.append(w->objectName());
    w = w->nextInFocusChain();
  } while (w != &first && w != nullptr && order.size() < 40);
  return order;
}

TEST(DialogsLayout, SettingsDialogTextsAndTabOrder) {
  auto dialog = test::ShowSettings({.Cities = {2}, .FeedText = test::IsolationFeed({{"2", "Abakan"}})});
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройки"));
  EXPECT_EQ(dialog->objectName(), QStringLiteral("314"));
  const std::pair<const char*, const char*> texts[] = {{"1011", "Использовать прокси:"},
                                                       {"1003", "..."},
                                                       {"1005", "Добавить..."},
                                                       {"1006", "Удалить"},
                                                       {"1010", "Начинать работу при запуске программы"},
                                                       {"1009", "Запускать программу при старте системы"},
                                                       {"1", "OK"},
                                                       {"2", "Отмена"}};
  for (const auto& [id, text] : texts)
    EXPECT_EQ(Control<QAbstractButton>(*dialog, id).text(), QString::fromUtf8(text)) << id;
  QStringList groups;
  for (QGroupBox* g : dialog->findChildren<QGroupBox*>()) groups.append(g->title());
  EXPECT_EQ(groups, (QStringList{"Запрос", "Города:"}));
  // A set, because neither the order of the labels nor a repeated text matters; an additional or
  // changed text still fails.
  QSet<QString> labels;
  for (QLabel* l : dialog->findChildren<QLabel*>()) labels.insert(l->text());
  EXPECT_EQ(labels, (QSet<QString>{"URL:", ":", "Период:", "минут", "Папка:"}));
  // Read as a Qt property, since QAbstractButton has no isDefault(); that belongs to QPushButton.
  EXPECT_TRUE(Control<QAbstractButton>(*dialog, "1").property("default").toBool());

  QStringList order = TabOrder(Control<QWidget>(*dialog, "1001"));
  order.removeAll(QStringLiteral("1014"));  // the spin's own text box, reached through the spin
  EXPECT_EQ(order, (QStringList{"1001", "1011", "1012", "1013", "1015", "1002", "1003", "1004", "1005", "1006", "1010",
                                "1009", "1", "2"}));
  ExpectEveryControlVisibleAndApart(*dialog);
}

TEST(DialogsLayout, ChooserTextsAndTabOrder) {
  const QList<Region> regions{{213, QStringLiteral("Омск")}, {2, QStringLiteral("Абакан")}};
  CCityDlg dialog(nullptr, regions);
  dialog.show();
  // The ring is entered at OK, so the list comes last here; from the list, Tab leads on to OK.
  EXPECT_EQ(TabOrder(Control<QWidget>(dialog, "1")), (QStringList{"1", "2", "1004"}));
  ExpectEveryControlVisibleAndApart(dialog);
}

TEST(DialogsLayout, LargerFontGrowsTheDialogInsteadOfClipping) {
  auto normal = test::ShowSettings({});
  const QFont original = QApplication::font();
  QFont larger = original;
  larger.setPointSizeF(original.pointSizeF() * 2);
  QApplication::setFont(larger);
  auto large = test::ShowSettings({});
  // The application font is shared by the whole test program. It is put back before the checks, so
  // that dialogs in later tests are not built with the doubled size.
  QApplication::setFont(original);
  // The font doubles but margins and spacing need not, so growth by more than half is enough: a
  // dialog 400 wide must become wider than 600.
  EXPECT_GT(large->width(), normal->width() * 3 / 2);
  EXPECT_GT(large->height(), normal->height() * 3 / 2);
  ExpectEveryControlVisibleAndApart(*large);
}

}  // namespace
}  // namespace korvalen
