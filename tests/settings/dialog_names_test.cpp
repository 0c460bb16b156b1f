// Both dialogs as a screen reader meets them: every control answers to the text of its
// label, and none that takes the focus is nameless.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QRegularExpression>
#include <ostream>

#include "dialog_driver.h"
#include "qt_printers.h"
#include "settings/city_dialog.h"
#include "settings/folder_choice.h"
#include "settings_dialog_fixture.h"

namespace korvalen {
namespace {

using test::Control;

QString AccessibleName(QWidget& widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
  return face == nullptr ? QStringLiteral("(no accessible)") : face->text(QAccessible::Name);
}

struct NameCase {
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.dialog << '/' << c.id; }
  const char* dialog;  // object name of the dialog
  const char* id;      // object name of the control
  const char* name;
};

const NameCase kNames[] = {
    {"314", "1001", "URL:"},
    {"314", "1011", "Использовать прокси:"},
    {"314", "1012", "Использовать прокси:"},
    {"314", "1013", ":"},
    {"314", "1015", "Период:"},
    {"314", "1014", "Период:"},
    {"314", "1002", "Папка:"},
    {"314", "1003", "..."},
    {"314", "1004", "Города:"},
    {"314", "1005", "Добавить..."},
    {"314", "1006", "Удалить"},
    {"314", "1010", "Начинать работу при запуске программы"},
    {"314", "1009", "Запускать программу при старте системы"},
    {"314", "1", "OK"},
    {"314", "2", "Отмена"},
    {"315", "1004", "Выберите город"},
    {"315", "1", "OK"},
    {"315", "2", "Cancel"},
};

const QList<Region> kRegions{{213, QStringLiteral("Omsk")}, {2, QStringLiteral("Abakan")}};

// Both dialogs shown, each with a city in its list.
class DialogNames : public testing::Test {
 protected:
  DialogNames() {
    test::DialogValues values{.Cities = {213}};
    settings_ = test::ShowSettings(values);
    settings_->Regions = kRegions;
    chooser_.show();
  }

  QWidget& Dialog(const char* objectName) {
    return settings_->objectName() == QLatin1String(objectName) ? static_cast<QWidget&>(*settings_) : chooser_;
  }

  std::unique_ptr<CSettingsDlg> settings_;
  CCityDlg chooser_{nullptr, kRegions};
};

class DialogNamesTable : public DialogNames, public testing::WithParamInterface<NameCase> {};

TEST_P(DialogNamesTable, ControlIsNamedByItsLabel) {
  QWidget& control = Control<QWidget>(Dialog(GetParam().dialog), GetParam().id);
  EXPECT_EQ(AccessibleName(control), QString::fromUtf8(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(BothDialogs, DialogNamesTable, testing::ValuesIn(kNames));

// The controls of `dialog` that the keyboard reaches, and among them those without a name.
struct Reachable {
  int count = 0;
  QStringList nameless;
};

Reachable ReachableControls(QWidget& dialog) {
  Reachable found;
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&dialog)) continue;
    ++found.count;
    if (AccessibleName(*w).trimmed().isEmpty())
      found.nameless.append(QStringLiteral("%1 %2").arg(w->metaObject()->className(), w->objectName()));
  }
  return found;
}

// A control the keyboard reaches and the table above forgot would still be caught here.
TEST_F(DialogNames, NoFocusableControlIsNameless) {
  const Reachable settings = ReachableControls(*settings_);
  EXPECT_GE(settings.count, 14);
  EXPECT_EQ(settings.nameless, QStringList());
  const Reachable chooser = ReachableControls(chooser_);
  EXPECT_GE(chooser.count, 3);
  EXPECT_EQ(chooser.nameless, QStringList());
}

// "..." opens Qt's own save dialog: its controls too are named for the reader.
TEST(DialogNamesFolderChooser, NoFocusableControlIsNameless) {
  Reachable files;
  test::ModalDriver driver(QStringLiteral("FolderFileDialog"), [&](QDialog& open) {
    files = ReachableControls(open);
    open.reject();
  });
  ChooseSaveFile(nullptr, SuggestedIndexFile(QStringLiteral("/tmp/")));
  ASSERT_TRUE(driver.Ran());
  EXPECT_GE(files.count, 5);
  EXPECT_EQ(files.nameless, QStringList());
}

}  // namespace
}  // namespace korvalen
