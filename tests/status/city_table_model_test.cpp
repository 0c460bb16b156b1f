/*
 * Exercises CityTableModel the way a Qt view uses it: cells are asked for by index and role, and
 * changes are heard through the dataChanged and modelReset signals. Lists come from
 * test::ThreeCities, go in through SetCities, and in the later tests are edited and set again. The
 * same cities in the same order must give dataChanged row by row, while another order or a shorter
 * list must give a reset. Signal spies are attached after the first SetCities, so that filling the
 * table is not counted.
 */
#include "status/city_table_model.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QSignalSpy>
#include <ostream>
#include <set>

#include "qt_printers.h"
#include "status_fixture.h"

namespace korvalen {
namespace {

QVariant Cell(const CityTableModel& model, int row, int column, int role = Qt::DisplayRole) {
  return model.data(model.index(row, column), role);
}

TEST(StatusCityTable, ShowsEachCityWithItsHeaders) {
  CityTableModel model;
  model.SetCities(test::ThreeCities(QStringLiteral("/air")));
  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_EQ(model.columnCount(), 4);
  const QStringList headers{"Город", "Уровень", "Опубликован", "Состояние"};
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), headers[column]);
  // A null publication moment reads as a dash, but an empty level as an empty cell. The last
  // column is the city's StateText.
  const QList<QStringList> rows{
      {"Москва (213)", "2.5", "12.05.2020 18:30:05", "в эфире"},
      {"Абакан (2)", "3.1", "—", "устарело: не опубликован"},
      {"Екатеринбург (54)", "", "12.05.2020 17:30:00", "не обновлён: нет в ленте"},
  };
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(Cell(model, row, column).toString(), rows[row][column]) << row << ' ' << column;
  }
  // RowOf takes a city id, not a row: 54 is the third city, hence 2, and an id that is not in the
  // list gives -1.
  EXPECT_EQ(model.RowOf(54), 2);
  EXPECT_EQ(model.RowOf(7), -1);
}

// Each state that needs the operator's eye has a font, an icon and a background of its
// own, and says its state to a screen reader from every cell.
TEST(StatusCityTable, StaleAndNotUpdatedRowsStandOutBeyondColour) {
  CityTableModel model;
  QList<OnAirCity> cities = test::ThreeCities(QStringLiteral("/air"));
  // The fixture has no waiting city, so one is added as row 3. Like the on-air row 0 it must stay
  // unmarked: an invalid QVariant leaves the view to its default look.
  cities.append({5, "Омск (5)", "1", {}, CityAirState::Waiting, "ожидает публикации", "/air/city5.txt"});
  model.SetCities(cities);
  for (int row : {0, 3}) {
    for (int role : {Qt::FontRole, Qt::DecorationRole, Qt::BackgroundRole, Qt::AccessibleDescriptionRole})
      EXPECT_FALSE(Cell(model, row, 0, role).isValid()) << row << ' ' << role;
  }
  const QFont stale = Cell(model, 1, 0, Qt::FontRole).value<QFont>();
  const QFont notUpdated = Cell(model, 2, 0, Qt::FontRole).value<QFont>();
  EXPECT_TRUE(stale.bold());
  EXPECT_FALSE(stale.italic());
  EXPECT_TRUE(notUpdated.italic());
  EXPECT_FALSE(notUpdated.bold());
  const QIcon staleIcon = Cell(model, 1, 0, Qt::DecorationRole).value<QIcon>();
  const QIcon notUpdatedIcon = Cell(model, 2, 0, Qt::DecorationRole).value<QIcon>();
  // Both icons must exist before they are compared, since a null icon would also differ from a
  // real one. QIcon has no equality operator, hence the comparison of rendered 16-pixel images.
  ASSERT_FALSE(staleIcon.isNull());
  ASSERT_FALSE(notUpdatedIcon.isNull());
  EXPECT_NE(staleIcon.pixmap(16).toImage(), notUpdatedIcon.pixmap(16).toImage());
  for (int column = 0; column < 4; ++column) {
    EXPECT_TRUE(Cell(model, 1, column, Qt::FontRole).value<QFont>().bold()) << column;
    EXPECT_EQ(Cell(model, 1, column, Qt::AccessibleDescriptionRole).toString(), "устарело: не опубликован");
    EXPECT_EQ(Cell(model, 2, column, Qt::AccessibleDescriptionRole).toString(), "не обновлён: нет в ленте");
  }
  EXPECT_NE(Cell(model, 1, 0, Qt::BackgroundRole).value<QBrush>().color(),
            Cell(model, 2, 0, Qt::BackgroundRole).value<QBrush>().color());
}

struct ChangeCase {
  const char* Label;
  std::function<void(QList<OnAirCity>&)> Change;
  std::set<int> Rows;  // the rows reported changed

  // GoogleTest finds this friend by argument-dependent lookup and prints the label instead of the
  // struct's bytes.
  friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.Label; }
};

class StatusCityTableUpdate : public testing::TestWithParam<ChangeCase> {};

TEST_P(StatusCityTableUpdate, ReportsOnlyTheRowsThatChanged) {
  CityTableModel model;
  QList<OnAirCity> cities = test::ThreeCities(QStringLiteral("/air"));
  model.SetCities(cities);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  GetParam().Change(cities);
  model.SetCities(cities);

  EXPECT_EQ(reset.count(), 0);
  std::set<int> rows;
  // A spy entry holds the arguments of one signal, the top left and bottom right index first. A
  // signal must cover one row across columns 0 to 3, so FirstAndLast needs two of them: a single
  // range from row 0 to row 2 would take in the unchanged row 1 and fail here.
  for (const QList<QVariant>& signal : changed) {
    const auto first = signal[0].value<QModelIndex>();
    const auto last = signal[1].value<QModelIndex>();
    EXPECT_EQ(first.row(), last.row());
    EXPECT_EQ(first.column(), 0);
    EXPECT_EQ(last.column(), 3);
    rows.insert(first.row());
  }
  EXPECT_EQ(rows, GetParam().Rows);
  EXPECT_EQ(model.Cities(), cities);
}

// Ids and order are untouched in these cases, so none may reset. OnlyTheFilePath changes nothing
// that the four columns show, yet row 2 must be reported, so that listeners can learn of the new
// path.
INSTANTIATE_TEST_SUITE_P(Cases, StatusCityTableUpdate,
                         testing::Values(ChangeCase{"Nothing", [](QList<OnAirCity>&) {}, {}},
                                         ChangeCase{"OneLevel", [](QList<OnAirCity>& c) { c[1].Level = "4.0"; }, {1}},
                                         ChangeCase{"FirstAndLast",
                                                    [](QList<OnAirCity>& c) {
                                                      c[0].Published = c[0].Published.addSecs(60);
                                                      c[2].State = CityAirState::OnAir;
                                                    },
                                                    {0, 2}},
                                         ChangeCase{"OnlyTheFilePath",
                                                    [](QList<OnAirCity>& c) { c[2].FilePath = "/other/city54.txt"; },
                                                    {2}}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(StatusCityTable, AnotherListOfCitiesResetsTheTable) {
  CityTableModel model;
  QList<OnAirCity> cities = test::ThreeCities(QStringLiteral("/air"));
  model.SetCities(cities);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  // The ids go from 213, 2, 54 to 2, 213, 54 and then to 2, 213: one reset for the new order, one
  // for the missing city.
  std::swap(cities[0], cities[1]);
  model.SetCities(cities);
  cities.removeLast();
  model.SetCities(cities);
  EXPECT_EQ(reset.count(), 2);
  EXPECT_EQ(model.Cities(), cities);
  EXPECT_EQ(model.rowCount(), 2);
}

}  // namespace
}  // namespace korvalen
