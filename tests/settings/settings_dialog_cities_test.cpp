// The city list of the settings dialog: what it shows, Add, Delete, and the ids OK hands back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "dialog_driver.h"
#include "qt_printers.h"
#include "settings/city_list_item.h"
#include "settings_dialog_fixture.h"

namespace korvalen {
namespace {

using test::Control;
using test::Lines;
using test::SelectedRow;
using testing::ElementsAre;

// Rows are id and title. 213 comes twice under different titles, and "none" has no digits and is
// offered in the chooser as id 0. The rows are out of alphabetical order, so a sorted list cannot
// come from feed order by chance.
const QString kFeed =
    test::IsolationFeed({{"213", "Omsk"}, {"2", "Abakan"}, {"22", "Barnaul"}, {"213", "Omsk-2"}, {"none", "Nowhere"}});

// The chooser has a list under "1004" too, so the result depends on which dialog is passed to
// Control.
QListWidget& CityList(CSettingsDlg& dialog) { return Control<QListWidget>(dialog, "1004"); }
QPushButton& DeleteButton(CSettingsDlg& dialog) { return Control<QPushButton>(dialog, "1006"); }

// ASSERT_EQ needs a function returning void, and a failure leaves only this helper: the calling
// test carries on with its next line.
void ClickOk(CSettingsDlg& dialog) {
  Control<QPushButton>(dialog, "1").click();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
}

// Lines are ordered by title and not by the order of the settings: {213, 2} shows as Abakan, Omsk.
// OK reads the ids off in that order, hence 2, 213.
TEST(DialogsSettingsCities, ListsConfiguredCitiesAlphabeticallyWithTheFirstSelected) {
  auto dialog = test::ShowSettings({.Cities = {213, 2}, .FeedText = kFeed});
  EXPECT_EQ(Lines(CityList(*dialog)), (QStringList{"Abakan (2)", "Omsk (213)"}));
  EXPECT_EQ(SelectedRow(CityList(*dialog)), 0);
  EXPECT_TRUE(DeleteButton(*dialog).isEnabled());
  ClickOk(*dialog);
  EXPECT_THAT(dialog->Confirmed().Cities, ElementsAre(2, 213));
}

// The settings {213, 22, 213} give one line per entry, so "Omsk (213)" stands there twice. The
// repeat is dropped only when OK collects the ids, which leaves 22, 213.
TEST(DialogsSettingsCities, AnIdTwiceInTheFeedOrTheSettingsIsStoredOnce) {
  // The feed names 213 twice: one line, titled from the first.
  auto dialog = test::ShowSettings({.Cities = {213, 22, 213}, .FeedText = kFeed});
  EXPECT_EQ(Lines(CityList(*dialog)), (QStringList{"Barnaul (22)", "Omsk (213)", "Omsk (213)"}));
  ClickOk(*dialog);
  EXPECT_THAT(dialog->Confirmed().Cities, ElementsAre(22, 213));
}

TEST(DialogsSettingsCities, EmptyListHasNothingToDelete) {
  auto dialog = test::ShowSettings({.FeedText = kFeed});
  EXPECT_EQ(CityList(*dialog).count(), 0);
  EXPECT_FALSE(DeleteButton(*dialog).isEnabled());
  ClickOk(*dialog);
  EXPECT_TRUE(dialog->Confirmed().Cities.isEmpty());
}

// Uses real mouse clicks because a Ctrl-click can take the selection away altogether, a state in
// which Delete has to be disabled until a line is selected again.
TEST(DialogsSettingsCities, DeleteFollowsTheSelectionTheOperatorMakes) {
  auto dialog = test::ShowSettings({.Cities = {213, 2}, .FeedText = kFeed});
  QListWidget& list = CityList(*dialog);
  const auto clickLine = [&list](int row, Qt::KeyboardModifiers modifiers) {
    // visualItemRect is in viewport coordinates, so the click has to go to the viewport and not to
    // the list widget around it.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.visualItemRect(list.item(row)).center());
  };
  ASSERT_EQ(SelectedRow(list), 0);
  clickLine(0, Qt::ControlModifier);  // takes the selection away
  EXPECT_EQ(SelectedRow(list), -1);
  EXPECT_FALSE(DeleteButton(*dialog).isEnabled());
  clickLine(1, Qt::NoModifier);
  EXPECT_EQ(SelectedRow(list), 1);
  EXPECT_TRUE(DeleteButton(*dialog).isEnabled());
}

struct DeleteCase {
  friend void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  QList<int32_t> cities;
  int selectRow;
  QStringList linesAfter;
  // Row selected after the removal, or -1 for none. The test derives the expected state of the
  // Delete button from it.
  int selectedAfter;
};

class DialogsSettingsDelete : public testing::TestWithParam<DeleteCase> {};

TEST_P(DialogsSettingsDelete, RemovesTheSelectedLineAndSelectsItsNeighbour) {
  const DeleteCase& c = GetParam();
  auto dialog = test::ShowSettings({.Cities = c.cities, .FeedText = kFeed});
  CityList(*dialog).setCurrentRow(c.selectRow);
  DeleteButton(*dialog).click();
  EXPECT_EQ(Lines(CityList(*dialog)), c.linesAfter);
  EXPECT_EQ(SelectedRow(CityList(*dialog)), c.selectedAfter);
  EXPECT_EQ(DeleteButton(*dialog).isEnabled(), c.selectedAfter >= 0);
}

// The line that moves up into the freed row is selected: removing row 1 of Abakan, Barnaul, Omsk
// puts Omsk in row 1. After the last line there is none to move up, so the selection goes from row
// 2 to row 1. With a single line nothing is left to select and Delete is disabled.
INSTANTIATE_TEST_SUITE_P(Cases, DialogsSettingsDelete,
                         testing::Values(DeleteCase{"Last", {2, 22, 213}, 2, {"Abakan (2)", "Barnaul (22)"}, 1},
                                         DeleteCase{"Middle", {2, 22, 213}, 1, {"Abakan (2)", "Omsk (213)"}, 1},
                                         DeleteCase{"First", {2, 22, 213}, 0, {"Barnaul (22)", "Omsk (213)"}, 0},
                                         DeleteCase{"Only", {213}, 0, {}, -1}),
                         [](const testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// Runs "Добавить...", picks `label` in the chooser (or none) and ends it with `button`.
void AddThroughChooser(CSettingsDlg& dialog, const QString& label, const char* button, QStringList* offered = nullptr) {
  // Set up before the click that opens the chooser, since driver.Ran() is asked directly after
  // that click. The list is read inside the lambda, while the chooser is still open.
  test::ModalDriver driver(QStringLiteral("315"), [&](QDialog& chooser) {
    auto& list = Control<QListWidget>(chooser, "1004");
    if (offered != nullptr) *offered = Lines(list);
    // With an empty label no line matches, and the chooser keeps whatever selection it opened
    // with.
    const QList<QListWidgetItem*> matches = list.findItems(label, Qt::MatchExactly);
    if (!matches.isEmpty()) list.setCurrentItem(matches.first());
    Control<QPushButton>(chooser, button).click();
  });
  Control<QPushButton>(dialog, "1005").click();
  // Without this check a chooser that never opened would go unnoticed in the cases that expect an
  // unchanged list.
  EXPECT_TRUE(driver.Ran());
}

// Both titles of 213 are offered here, although the settings list titles that id from the first
// one only. Cancelling leaves the settings list as it was.
TEST(DialogsSettingsCities, ChooserOffersEveryRegionOfTheFeed) {
  auto dialog = test::ShowSettings({.Cities = {213}, .FeedText = kFeed});
  QStringList offered;
  AddThroughChooser(*dialog, QString(), "2", &offered);
  EXPECT_EQ(offered, (QStringList{"Abakan (2)", "Barnaul (22)", "Nowhere (0)", "Omsk (213)", "Omsk-2 (213)"}));
  EXPECT_EQ(Lines(CityList(*dialog)), QStringList{"Omsk (213)"});
}

// pick is the full text of a chooser line, id in brackets included, because it is matched exactly.
// linesAfter may hold a repeated line where citiesOnOk holds the id once.
struct AddCase {
  friend void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  const char* pick;
  const char* button;
  QStringList linesAfter;
  const char* selectedText;
  QList<int32_t> citiesOnOk;
};

class DialogsSettingsAdd : public testing::TestWithParam<AddCase> {};

TEST_P(DialogsSettingsAdd, AddsTheChosenRegionSortedIn) {
  const AddCase& c = GetParam();
  auto dialog = test::ShowSettings({.Cities = {213, 2}, .FeedText = kFeed});
  // Selects Omsk instead of the initial row 0, so a case that adds nothing shows that the earlier
  // selection survives, and "NewCity" shows it moving to the added line.
  CityList(*dialog).setCurrentRow(1);
  AddThroughChooser(*dialog, QString::fromUtf8(c.pick), c.button);
  EXPECT_EQ(Lines(CityList(*dialog)), c.linesAfter);
  // Stops the test before first() is called on an empty selection, which is not allowed.
  ASSERT_GE(SelectedRow(CityList(*dialog)), 0);
  EXPECT_EQ(CityList(*dialog).selectedItems().first()->text(), QString::fromUtf8(c.selectedText));
  EXPECT_TRUE(DeleteButton(*dialog).isEnabled());
  ClickOk(*dialog);
  EXPECT_EQ(dialog->Confirmed().Cities, c.citiesOnOk);
}

// Choosing "Omsk-2 (213)" adds a line reading "Omsk (213)", as the title is found again by id and
// the first one wins. The list then has 213 twice, and OK returns {2, 213}. "Nowhere (0)" is
// confirmed with OK but adds nothing, because its id is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogsSettingsAdd,
    testing::Values(
        AddCase{
            "NewCity", "Barnaul (22)", "1", {"Abakan (2)", "Barnaul (22)", "Omsk (213)"}, "Barnaul (22)", {2, 22, 213}},
        AddCase{"AlreadyListed", "Omsk (213)", "1", {"Abakan (2)", "Omsk (213)", "Omsk (213)"}, "Omsk (213)", {2, 213}},
        AddCase{"SecondTitleOfAListedId",
                "Omsk-2 (213)",
                "1",
                {"Abakan (2)", "Omsk (213)", "Omsk (213)"},
                "Omsk (213)",
                {2, 213}},
        AddCase{"IdWithoutDigits", "Nowhere (0)", "1", {"Abakan (2)", "Omsk (213)"}, "Omsk (213)", {2, 213}},
        AddCase{"ChooserCancelled", "Barnaul (22)", "2", {"Abakan (2)", "Omsk (213)"}, "Omsk (213)", {2, 213}}),
    [](const testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

TEST(DialogsSettingsCities, NothingCanBeAddedWithoutAFeed) {
  auto dialog = test::ShowSettings({.FeedText = QString()});
  // Filled beforehand so that the empty result below proves the chooser's list was read, and not
  // that the variable was left untouched.
  QStringList offered{"not read"};
  AddThroughChooser(*dialog, QString(), "1", &offered);
  EXPECT_TRUE(offered.isEmpty());
  EXPECT_EQ(CityList(*dialog).count(), 0);
  EXPECT_FALSE(DeleteButton(*dialog).isEnabled());
}

struct MissingCase {
  friend void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  QString feed;
  QList<int32_t> cities;
  QStringList lines;   // in the list's order
  QList<int32_t> ids;  // what OK hands back, in the list's order
};

class DialogsSettingsMissing : public testing::TestWithParam<MissingCase> {};

// An id without a title in the feed must survive opening the dialog and pressing OK, or a missing
// or broken feed would wipe the configured cities.
TEST_P(DialogsSettingsMissing, IdsTheFeedDoesNotNameStayListedAndAreKept) {
  const MissingCase& c = GetParam();
  auto dialog = test::ShowSettings({.Cities = c.cities, .FeedText = c.feed});
  EXPECT_EQ(Lines(CityList(*dialog)), c.lines);
  for (int row = 0; row < CityList(*dialog).count(); ++row) {
    const QListWidgetItem* line = CityList(*dialog).item(row);
    // Only lines marked as kept are checked: they carry the bare id in brackets, such as "(77)",
    // while titled lines are passed over.
    if (line->data(kCityKeptRole).toBool()) {
      EXPECT_EQ(line->text(), QStringLiteral("(%1)").arg(line->data(kCityIdRole).toInt()));
    }
  }
  ClickOk(*dialog);
  EXPECT_EQ(dialog->Confirmed().Cities, c.ids);
}

// In "RegionGone" the settings {213, 77, 77} give two "(77)" lines, which sort before "Omsk (213)"
// because a bracket precedes letters. OK then returns 77 once, followed by 213. A negative id is
// neither shown nor handed back, so -5 is gone after OK.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogsSettingsMissing,
    testing::Values(MissingCase{"NoFeed", QString(), {213, 2}, {"(2)", "(213)"}, {2, 213}},
                    MissingCase{"BrokenFeed", QStringLiteral("<isolation-info><index>"), {213}, {"(213)"}, {213}},
                    MissingCase{"RegionGone", kFeed, {213, 77, 77}, {"(77)", "(77)", "Omsk (213)"}, {77, 213}},
                    MissingCase{"NegativeIdNotShown", QString(), {-5, 4}, {"(4)"}, {4}}),
    [](const testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// A kept line is removed like a titled one, and its id is then missing from what OK returns.
TEST(DialogsSettingsCities, AKeptIdCanBeRemoved) {
  auto dialog = test::ShowSettings({.Cities = {213, 77}, .FeedText = kFeed});
  auto& list = CityList(*dialog);
  const QList<QListWidgetItem*> kept = list.findItems(QStringLiteral("(77)"), Qt::MatchExactly);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept.first()->data(kCityIdRole).toInt(), 77);
  list.setCurrentItem(kept.first());
  DeleteButton(*dialog).click();
  EXPECT_EQ(Lines(list), QStringList{"Omsk (213)"});
  ClickOk(*dialog);
  EXPECT_THAT(dialog->Confirmed().Cities, ElementsAre(213));
}

}  // namespace
}  // namespace korvalen
