// Both dialogs as a screen reader meets them: every control answers to the text of its
// label, and none that takes the focus is nameless.

#include <gtest/gtest.h>

#include <ostream>

#include "accessible_names.h"
#include "dialog_driver.h"
#include "qt_printers.h"
#include "settings/city_dialog.h"
#include "settings_dialog_fixture.h"

namespace korvalen {
namespace {

using test::AccessibleName;
using test::Control;
using test::Reachable;
using test::ReachableControls;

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
    {"314", "1013", "Порт прокси:"},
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

// One test over the whole table: each showing of the dialogs costs seconds under Wine.
TEST_F(DialogNames, EveryControlIsNamedByItsLabel) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(testing::PrintToString(c));
    QWidget& control = Control<QWidget>(Dialog(c.dialog), c.id);
    EXPECT_EQ(AccessibleName(control), QString::fromUtf8(c.name));
  }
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

}  // namespace
}  // namespace korvalen
