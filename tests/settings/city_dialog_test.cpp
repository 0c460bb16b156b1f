/*
 * Drives the city chooser through its real widgets, found by object name, and reads the outcome
 * from the dialog result and SelectedId. The tests share one region list, and the rows they select
 * refer to its sorted order, not to the order in which it is written. SelectedId starts at -1 and
 * is expected to change only when a selected line is confirmed, be it by the OK button, by Enter
 * or during a modal run.
 */
#include "settings/city_dialog.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "dialog_driver.h"
#include "qt_printers.h"

namespace korvalen {
namespace {

using test::Control;
using test::Lines;
using test::SelectedRow;

// Unsorted on purpose of the checks below: a repeated region, an id of 0 and a lower-case title.
// Adding or renaming an entry shifts the row numbers used in the tests.
const QList<Region> kFeedRegions{
    {213, QStringLiteral("Omsk")},  {2, QStringLiteral("Abakan")},   {213, QStringLiteral("Omsk")},
    {0, QStringLiteral("Nowhere")}, {22, QStringLiteral("barnaul")},
};

TEST(DialogsCityChooser, OffersEveryRegionSortedWithFirstLineSelected) {
  CCityDlg dialog(nullptr, kFeedRegions);
  dialog.show();
  const auto& list = Control<QListWidget>(dialog, "1004");
  // Case does not decide the order: "barnaul" sits between "Abakan" and "Nowhere".
  EXPECT_EQ(Lines(list), (QStringList{"Abakan (2)", "barnaul (22)", "Nowhere (0)", "Omsk (213)", "Omsk (213)"}));
  EXPECT_EQ(SelectedRow(list), 0);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выберите город"));
  EXPECT_EQ(dialog.objectName(), QStringLiteral("315"));
  EXPECT_EQ(Control<QPushButton>(dialog, "1").text(), QStringLiteral("OK"));
  EXPECT_TRUE(Control<QPushButton>(dialog, "1").isDefault());
  EXPECT_EQ(Control<QPushButton>(dialog, "2").text(), QStringLiteral("Cancel"));
  // Row 0 is already selected, yet nothing counts as chosen until the dialog is accepted.
  EXPECT_EQ(dialog.SelectedId, -1);
}

struct ChoiceCase {
  friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << '"' << c.label << '"'; }
  const char* label;
  // 0 is a genuine id here, so only -1 can stand for no choice.
  int32_t expected;
};

class DialogsCityChooserChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DialogsCityChooserChoice, OkReturnsTheIdOfTheSelectedLine) {
  CCityDlg dialog(nullptr, kFeedRegions);
  dialog.show();
  auto& list = Control<QListWidget>(dialog, "1004");
  const QList<QListWidgetItem*> matches = list.findItems(GetParam().label, Qt::MatchExactly);
  ASSERT_FALSE(matches.isEmpty());
  // "Omsk (213)" matches two lines; taking the last one shows that the repeated line gives the
  // same id as the first.
  list.setCurrentItem(matches.last());
  Control<QPushButton>(dialog, "1").click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.SelectedId, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, DialogsCityChooserChoice,
                         testing::Values(ChoiceCase{"Abakan (2)", 2}, ChoiceCase{"Omsk (213)", 213},
                                         ChoiceCase{"barnaul (22)", 22}, ChoiceCase{"Nowhere (0)", 0}));

TEST(DialogsCityChooser, EnterConfirmsTheSelectedLine) {
  CCityDlg dialog(nullptr, kFeedRegions);
  dialog.show();
  Control<QListWidget>(dialog, "1004").setCurrentRow(1);
  // The key goes to the dialog itself, not to the list; QDialog answers Return by clicking its
  // default button. Row 1 is "barnaul (22)" after sorting, hence 22.
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.SelectedId, 22);
}

TEST(DialogsCityChooser, NothingIsChosenByCancelOrFromAnEmptyList) {
  {
    CCityDlg dialog(nullptr, kFeedRegions);
    dialog.show();
    // Moves the selection to "Nowhere (0)", so an id stored on selection instead of on OK would
    // show up as 0.
    Control<QListWidget>(dialog, "1004").setCurrentRow(2);
    Control<QPushButton>(dialog, "2").click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.SelectedId, -1);
  }
  {
    const QList<Region> none;
    CCityDlg dialog(nullptr, none);
    dialog.show();
    EXPECT_EQ(Control<QListWidget>(dialog, "1004").count(), 0);
    EXPECT_EQ(SelectedRow(Control<QListWidget>(dialog, "1004")), -1);
    // OK on an empty list still accepts, so a caller has to look at SelectedId as well as at the
    // result.
    Control<QPushButton>(dialog, "1").click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedId, -1);
  }
}

TEST(DialogsCityChooser, RunsModallyUntilItsButtonIsClicked) {
  CCityDlg dialog(nullptr, kFeedRegions);
  // Set up before exec(), which does not return until the dialog is closed. Row 3 is the first
  // "Omsk (213)" line.
  test::ModalDriver driver(QStringLiteral("315"), [](QDialog& open) {
    Control<QListWidget>(open, "1004").setCurrentRow(3);
    Control<QPushButton>(open, "1").click();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_TRUE(driver.Ran());
  EXPECT_EQ(dialog.SelectedId, 213);
}

}  // namespace
}  // namespace korvalen
