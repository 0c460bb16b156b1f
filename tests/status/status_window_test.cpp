/*
 * Runs the real CStatusWnd against city files in a temporary folder and looks at it from outside:
 * through its child controls, their accessible interfaces, key presses and the clipboard. Views go
 * in through ShowView and log lines through ShowLog. The window gets its file reader as a
 * callback, and the fixture's callback notes the path before it reads, so the tests can tell both
 * what is shown and how often the disk was asked. Tests that count reads clear that list after the
 * first ShowView, which itself reads the file of the first row.
 */
#include "status/status_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <memory>
#include <ostream>

#include "qt_printers.h"
#include "status/level_chart.h"
#include "status_fixture.h"

namespace korvalen {
namespace {

using test::AccessibleName;
using test::Local;

class StatusWindow : public testing::Test {
 protected:
  StatusWindow() {
    // As under a screen reader: the views keep their accessible cells up to date.
    QAccessible::setActive(true);
    cities_ = test::ThreeCities(dir_.path());
    for (const OnAirCity& city : cities_) {
      if (city.Id == 54) continue;  // its file is not there
      // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
      // used in a constructor.
      EXPECT_TRUE(test::WriteCityFile(city.FilePath, test::CityLines(city.Id, 3)));
    }
    // The path is noted before the read, so a request for a file that does not exist is counted as
    // well, and repeated requests appear repeatedly and in order.
    window_ = std::make_unique<CStatusWnd>([this](const QString& path) {
      reads_.append(path);
      return ReadCityFile(path);
    });
  }

  // Finds a control by its type alone, so it suits types of which the window has one. It returns a
  // reference and cannot use ASSERT; the exception ends the test as a failure instead.
  template <typename T>
  T& Find() {
    T* found = window_->findChild<T*>();
    if (found == nullptr) throw std::runtime_error("no such control");
    return *found;
  }
  QTableView& Table() { return Find<QTableView>(); }
  // Gives -1 both when no row is selected and when several are, so a test that expects a row
  // number also proves that it is the only one.
  int SelectedRow() {
    const QModelIndexList rows = Table().selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
  }
  void Select(int row) { Table().selectRow(row); }
  // The file pane's text, which shows CR LF as line breaks.
  QString FileShown() { return Find<QPlainTextEdit>().toPlainText(); }
  // The text ends with a line break, as WriteCityFile ends the file with one, so the same list of
  // lines serves for writing and for comparing.
  static QString AsShown(const QStringList& lines) { return lines.join(u'\n') + u'\n'; }

  QTemporaryDir dir_;
  QList<OnAirCity> cities_;
  QStringList reads_;
  // Declared last and so destroyed first: its callback uses reads_ through the captured fixture,
  // and the folder with the files outlives it too.
  std::unique_ptr<CStatusWnd> window_;
};

TEST_F(StatusWindow, IsAWindowOfItsOwnThatDoesNotBlockTheProgram) {
  EXPECT_TRUE(window_->isWindow());
  EXPECT_EQ(window_->windowModality(), Qt::NonModal);
  EXPECT_EQ(window_->windowTitle(), "Состояние");
  EXPECT_FALSE(window_->isVisible());
  // Building the window must not touch the disk; reading starts with the first view that has
  // cities.
  EXPECT_TRUE(reads_.isEmpty());
  const QSize room = window_->screen()->availableGeometry().size();
  EXPECT_LE(window_->width(), room.width());
  EXPECT_LE(window_->height(), room.height());
}

TEST_F(StatusWindow, ScreenReaderReadsEveryCellAndNamesEveryControl) {
  // The view is set and the window shown before anything is asked, because the loop at the end
  // skips controls that are not visible.
  window_->ShowView(test::ViewOf(cities_));
  window_->show();
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&Table());
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->tableInterface(), nullptr);
  EXPECT_EQ(table->role(), QAccessible::Table);
  EXPECT_EQ(table->text(QAccessible::Name), "Города");
  ASSERT_EQ(table->tableInterface()->rowCount(), 3);
  ASSERT_EQ(table->tableInterface()->columnCount(), 4);
  const QList<QStringList> rows{
      {"Москва (213)", "2.5", "12.05.2020 18:30:05", "в эфире"},
      {"Абакан (2)", "3.1", "—", "устарело: не опубликован"},
      {"Екатеринбург (54)", "", "12.05.2020 17:30:00", "не обновлён: нет в ленте"},
  };
  const QStringList headers{"Город", "Уровень", "Опубликован", "Состояние"};
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(table->tableInterface()->columnDescription(column), headers[column]);
    for (int row = 0; row < 3; ++row) {
      QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->text(QAccessible::Name), rows[row][column]) << row << ' ' << column;
    }
  }
  // The state is spoken from the city's own cell too, so a listener need not move to the last
  // column to learn that the row is stale.
  EXPECT_EQ(table->tableInterface()->cellAt(1, 0)->text(QAccessible::Description), "устарело: не опубликован");

  EXPECT_EQ(AccessibleName(&Find<QPlainTextEdit>()), "Файл в эфире");
  EXPECT_EQ(AccessibleName(&Find<LevelChart>()), "График");
  EXPECT_EQ(AccessibleName(&Find<QListWidget>()), "Журнал");
  EXPECT_EQ(AccessibleName(&Find<QPushButton>()), "Копировать журнал");
  QStringList lines;
  for (QLabel* label : window_->findChildren<QLabel*>()) lines.append(AccessibleName(label));
  // Checked by containment, so further labels are allowed. The line for the next acquisition is
  // not listed, as ViewOf sets it from the real clock.
  for (const char* line :
       {"Состояние: работает, последний запрос 3 с", "Последнее получение: 12.05.2020 18:30:05, 3 с, успешно", "Города",
        "Файл в эфире", "График", "Журнал"})
    EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << " in " << lines.join(" | ").toStdString();
  // Whatever takes the keyboard has a name to be announced by.
  for (QWidget* control : window_->findChildren<QWidget*>()) {
    if (!control->isVisible() || !(control->focusPolicy() & Qt::TabFocus)) continue;
    EXPECT_FALSE(AccessibleName(control).isEmpty()) << control->metaObject()->className();
  }
}

TEST_F(StatusWindow, StaleCityStandsOutInTheTableBeyondColour) {
  window_->ShowView(test::ViewOf(cities_));
  // The model is taken from the table itself, so this checks what the window's view was really
  // given.
  const QAbstractItemModel& model = *Table().model();
  EXPECT_TRUE(model.index(1, 0).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(model.index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_FALSE(model.index(0, 0).data(Qt::FontRole).isValid());
  EXPECT_FALSE(model.index(0, 0).data(Qt::DecorationRole).isValid());
}

TEST_F(StatusWindow, ShowsTheSelectedCitysFileAsOnDiskAndItsLevels) {
  window_->ShowView(test::ViewOf(cities_));
  EXPECT_EQ(SelectedRow(), 0);
  // Showing the first view selects row 0 and reads its file once, not once for the selection and
  // again for the view.
  EXPECT_EQ(reads_, QStringList{cities_[0].FilePath});
  EXPECT_EQ(FileShown(), AsShown(test::CityLines(213, 3)));
  const LevelChart& chart = Find<LevelChart>();
  // The chart is filled from the file, not from the table: CityLines(213, 3) holds three hourly
  // entries and one daily. The first has the level 1 + 1 / 10 = 1.1, while the table's level for
  // the city is 2.5.
  EXPECT_EQ(chart.History().Hourly.size(), 3);
  EXPECT_EQ(chart.History().Daily.size(), 1);
  EXPECT_TRUE(chart.accessibleDescription().startsWith("По часам: 12.05.2020 00:30 — 1.1; "));

  Select(2);  // city54.txt is not there
  EXPECT_EQ(FileShown(), "(файла нет)");
  // The chart has to be emptied along with the pane, or the levels of the city selected before
  // would stay beside this one.
  EXPECT_EQ(chart.accessibleDescription(), "Нет истории");

  ASSERT_TRUE(test::WriteCityFile(cities_[2].FilePath, test::CityLines(54, 1)));
  // The new file alone is not noticed. The later publication moment, 19:30 after 17:30, is what
  // makes the next view read the selected city again.
  cities_[2].Published = Local(2020, 5, 12, 19, 30);
  window_->ShowView(test::ViewOf(cities_));
  EXPECT_EQ(FileShown(), AsShown(test::CityLines(54, 1)));
  EXPECT_EQ(chart.History().Hourly.size(), 1);
}

// The file of the selected city is read when the operator picked another city, or when
// the one selected was published again; never for a view that brings nothing new to it.
struct ReadCase {
  const char* Label;
  std::function<void(QList<OnAirCity>&)> ChangeView;  // on the view shown next
  int SelectRow;                                      // selected before that view; -1: none
  // Rows count in the list as it was before ChangeView, in the order of the reads and with
  // repeats: {1, 1} is one read on selecting and one on publication.
  QList<int> ReadRows;                                // the rows whose files were read
  // Counted in the list after ChangeView, unlike ReadRows.
  int SelectedAfter;

  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.Label; }
};

// StatusWindow already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class StatusWindowReads : public StatusWindow, public testing::WithParamInterface<ReadCase> {};

TEST_P(StatusWindowReads, OnlyWhenSelectionOrPublicationChanged) {
  window_->ShowView(test::ViewOf(cities_));
  window_->show();
  ASSERT_EQ(reads_.size(), 1);
  // ChangeView edits cities_ in place, so the old list is kept to turn ReadRows into paths. After
  // SelectedCityRemoved, for example, the file read belongs to row 1 here but to row 0 of the new
  // list.
  const QList<OnAirCity> before = cities_;
  reads_.clear();
  if (GetParam().SelectRow >= 0) Select(GetParam().SelectRow);
  GetParam().ChangeView(cities_);
  window_->ShowView(test::ViewOf(cities_));

  QStringList expected;
  for (int row : GetParam().ReadRows) expected.append(before[row].FilePath);
  EXPECT_EQ(reads_, expected);
  EXPECT_EQ(SelectedRow(), GetParam().SelectedAfter);
}

const auto kNoChange = [](QList<OnAirCity>&) {};

// The selection follows the city and not the row number. Moving city 213 from row 0 to row 2, or
// putting another city before it, moves the selected row without a read. Only when the selected
// city is gone does the selection pass to another, the new first row, whose file is then read.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusWindowReads,
    testing::Values(
        ReadCase{"SameViewAgain", kNoChange, -1, {}, 0}, ReadCase{"SameRowSelectedAgain", kNoChange, 0, {}, 0},
        ReadCase{"OtherCitiesChanged",
                 [](QList<OnAirCity>& c) {
                   c[1].Published = Local(2020, 5, 12, 19, 0);
                   c[2].Level = "9";
                 },
                 -1,
                 {},
                 0},
        ReadCase{"SelectedCitysStateChangedAlone",
                 [](QList<OnAirCity>& c) {
                   // The row changes but Published does not, so the file counts as the same and is
                   // not read again.
                   c[0].State = CityAirState::Stale;
                   c[0].StateText = "устарело: нет в ленте";
                 },
                 -1,
                 {},
                 0},
        ReadCase{"SelectedCityPublishedAgain",
                 [](QList<OnAirCity>& c) { c[0].Published = c[0].Published.addSecs(600); },
                 -1,
                 {0},
                 0},
        ReadCase{"AnotherCitySelected", kNoChange, 1, {1}, 1},
        ReadCase{"AnotherSelectedThenPublished",
                 [](QList<OnAirCity>& c) { c[1].Published = Local(2020, 5, 12, 19, 0); },
                 1,
                 {1, 1},
                 1},
        ReadCase{"CitiesReorderedAroundTheSelectedOne", [](QList<OnAirCity>& c) { c.move(0, 2); }, -1, {}, 2},
        ReadCase{"CityAddedBeforeTheSelectedOne",
                 [](QList<OnAirCity>& c) {
                   c.prepend({7, "Омск (7)", {}, {}, CityAirState::Waiting, "ожидает публикации", "/none/city7.txt"});
                 },
                 -1,
                 {},
                 1},
        ReadCase{"SelectedCityRemoved", [](QList<OnAirCity>& c) { c.removeFirst(); }, -1, {1}, 0}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(StatusWindow, SelectingWithTheKeyboardReadsThatCitysFile) {
  window_->ShowView(test::ViewOf(cities_));
  window_->show();
  Table().setFocus();
  // The first view has already read row 0; clearing leaves only the read caused by the key.
  reads_.clear();
  // Down moves one row on from row 0, which the view selected, and must have the same effect as
  // selecting row 1 from code.
  QTest::keyClick(&Table(), Qt::Key_Down);
  EXPECT_EQ(SelectedRow(), 1);
  EXPECT_EQ(reads_, QStringList{cities_[1].FilePath});
  EXPECT_EQ(FileShown(), AsShown(test::CityLines(2, 3)));
}

TEST_F(StatusWindow, FirstRowIsSelectedWhenNoneIs) {
  window_->ShowView(test::ViewOf({}));
  EXPECT_EQ(SelectedRow(), -1);
  EXPECT_TRUE(reads_.isEmpty());
  // With no city at all the pane is blank; the note about a missing file is kept for a city whose
  // file is not there.
  EXPECT_EQ(FileShown(), "");
  window_->ShowView(test::ViewOf(cities_));
  EXPECT_EQ(SelectedRow(), 0);
  Table().clearSelection();
  EXPECT_EQ(FileShown(), "");
  EXPECT_EQ(Find<LevelChart>().accessibleDescription(), "Нет истории");
  reads_.clear();
  // The same cities again, yet this time row 0 is read: clearing the selection emptied the pane,
  // so an unchanged publication moment is no reason to skip the read.
  window_->ShowView(test::ViewOf(cities_));
  EXPECT_EQ(SelectedRow(), 0);
  EXPECT_EQ(reads_, QStringList{cities_[0].FilePath});
  EXPECT_EQ(FileShown(), AsShown(test::CityLines(213, 3)));
}

TEST_F(StatusWindow, HeaderLinesFollowTheView) {
  OnAirView view = test::ViewOf(cities_);
  view.StateText = "ошибка";
  view.LastFailed = true;
  view.LastError = "Could not resolve host: <feed>";
  // Five seconds in the past by the real clock, which the window compares with, so the line must
  // say that the acquisition is due now.
  view.NextDue = QDateTime::currentDateTime().addSecs(-5);
  window_->ShowView(view);
  QStringList lines;
  for (QLabel* label : window_->findChildren<QLabel*>()) lines.append(label->text());
  EXPECT_TRUE(lines.contains("Состояние: ошибка"));
  EXPECT_TRUE(lines.contains("Последнее получение: 12.05.2020 18:30:05, 3 с, ошибка: Could not resolve host: <feed>"));
  EXPECT_TRUE(lines.contains("Следующее получение: сейчас"));
  // QLabel guesses the format by default and could take an error with angle brackets for markup;
  // plain text keeps <feed> readable.
  for (QLabel* label : window_->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// Escape from wherever the keyboard is, and closing, hide the window and keep it.
TEST_F(StatusWindow, EscapeHidesFromEveryControl) {
  window_->ShowView(test::ViewOf(cities_));
  QList<QWidget*> controls{
      &Table(),     &Find<QPlainTextEdit>(), &Find<LevelChart>(), &Find<QListWidget>(), &Find<QPushButton>(),
      window_.get()};
  for (QWidget* control : controls) {
    // The round before has hidden the window, so it is shown again for the next control.
    window_->show();
    ASSERT_TRUE(window_->isVisible());
    control->setFocus();
    // The key goes to the control and not to the window, so a control that kept Escape for itself
    // would fail here.
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_FALSE(window_->isVisible()) << control->metaObject()->className();
  }
}

TEST_F(StatusWindow, ClosingHidesAndKeepsIt) {
  window_->ShowView(test::ViewOf(cities_));
  window_->show();
  // QPointer turns null when its object is deleted, so it can be asked even if closing had
  // destroyed the window that window_ still owns.
  QPointer<CStatusWnd> alive(window_.get());
  EXPECT_TRUE(window_->close());
  // A deletion asked for with deleteLater waits for the event loop, which does not run here.
  // Sending those events by hand makes such a deletion happen before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(alive.isNull());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->testAttribute(Qt::WA_QuitOnClose));
  window_->show();
  EXPECT_TRUE(window_->isVisible());
  // The file's text is still there after reopening, without another ShowView.
  EXPECT_EQ(FileShown(), AsShown(test::CityLines(213, 3)));
}

TEST_F(StatusWindow, LogShowsNewestFirstAndCopiesToTheClipboard) {
  const QList<DiagnosticLine> lines{{Local(2020, 5, 12, 18, 31, 2), "Korvalen::SaveCityInfo #213"},
                                    {Local(2020, 5, 12, 18, 30, 59), "Korvalen::Request"}};
  // The lines are handed over newest first and must keep that order in the list and in the copied
  // text.
  window_->ShowLog(lines);
  const QListWidget& log = Find<QListWidget>();
  ASSERT_EQ(log.count(), 2);
  EXPECT_EQ(log.item(0)->text(), "12.05.2020 18:31:02  Korvalen::SaveCityInfo #213");
  EXPECT_EQ(log.item(1)->text(), "12.05.2020 18:30:59  Korvalen::Request");
  // The query takes a non-const object, hence the cast; the list is only read.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(const_cast<QListWidget*>(&log));
  ASSERT_EQ(list->childCount(), 2);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), "12.05.2020 18:31:02  Korvalen::SaveCityInfo #213");

  // Emptied first, so that text left from earlier cannot pass for a copy.
  QGuiApplication::clipboard()->clear();
  Find<QPushButton>().click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            "12.05.2020 18:31:02  Korvalen::SaveCityInfo #213\n12.05.2020 18:30:59  Korvalen::Request");

  // A new log replaces the old one instead of adding to it, and the button copies what is listed
  // at the time of the click.
  window_->ShowLog({lines[1]});
  EXPECT_EQ(log.count(), 1);
  Find<QPushButton>().click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "12.05.2020 18:30:59  Korvalen::Request");
}

}  // namespace
}  // namespace korvalen
