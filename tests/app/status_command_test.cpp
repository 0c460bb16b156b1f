// Состояние... on the real main window (loopback feed, real files, scripted tray): one
// window, brought up to date only while shown; and the message at the icon when data on
// air goes stale and when it is fresh again.

#include <QAbstractItemModel>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTableView>

#include "frame_fixture.h"
#include "res/resource_ids.h"
#include "status/status_window.h"

namespace korvalen::test {
namespace {

// Times here are in milliseconds. Steps of kMinute + kSecond go one second past a one-minute
// period, so that the next acquisition is due.
constexpr uint32_t kSecond = 1000;
constexpr uint32_t kMinute = 60'000;

// topLevelWidgets also lists hidden windows, so one that was closed but not destroyed is still
// found. That lets the tests tell a reused window from a second one.
QList<CStatusWnd*> StatusWindows() {
  QList<CStatusWnd*> windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<CStatusWnd*>(widget)) windows.append(window);
  }
  return windows;
}

// The table is found by its accessible name, wherever it sits in the window's layout. The result
// is null when there is none, so callers assert on it before using it.
QTableView* Cities(CStatusWnd& window) {
  for (QTableView* table : window.findChildren<QTableView*>()) {
    if (table->accessibleName() == QStringLiteral("Города")) return table;
  }
  return nullptr;
}

// data() without a role asks for the display text, which is what the operator sees in the cell.
QString Cell(QTableView& table, int row, int column) { return table.model()->index(row, column).data().toString(); }

// Returns all messages shown since the start of the test, not just the new ones, so comparing the
// whole list also catches a repeated message. A wrong title is reported without stopping the
// collection.
QStringList Messages(const AreaScript& area) {
  QStringList texts;
  for (const AreaScript::Message& message : area.messages) {
    EXPECT_EQ(message.title, QStringLiteral("Korvalen"));
    texts.append(message.text);
  }
  return texts;
}

// Adds nothing to FrameTest; it gives these tests a suite name of their own.
class StatusCommandTest : public FrameTest {};

TEST_F(StatusCommandTest, OpensOneWindowShowingTheCitiesOnAir) {
  ServeFeed();
  Create({.cities = {213, 2}});
  AdvanceAndTick(kSecond);
  // Makes sure the first acquisition has written its file before the window is opened, since the
  // rows below are expected to show cities already on air.
  ASSERT_TRUE(QFile::exists(CityFile(213)));
  for (int state = 0; state < 4; ++state) EXPECT_TRUE(Frame().IsCommandEnabled(ID_STATUS)) << state;

  Frame().OnCommand(ID_STATUS);
  ASSERT_EQ(StatusWindows().size(), 1);
  CStatusWnd& window = *StatusWindows().first();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Состояние"));
  QTableView* table = Cities(window);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->model()->rowCount(), 2);
  // Rows follow the order of the configured cities, 213 and then 2. Column 0 holds the title with
  // the id, column 3 the state.
  EXPECT_EQ(Cell(*table, 0, 0), QStringLiteral("Москва (213)"));
  EXPECT_EQ(Cell(*table, 1, 0), QStringLiteral("Санкт-Петербург (2)"));
  EXPECT_EQ(Cell(*table, 0, 3), QStringLiteral("в эфире"));

  // Closing must only hide the window: the reference is used again below and would dangle if
  // closing destroyed it. The comparison of pointers then shows that the command brought back the
  // same object.
  window.close();
  EXPECT_FALSE(window.isVisible());
  Frame().OnCommand(ID_STATUS);
  EXPECT_EQ(StatusWindows(), QList<CStatusWnd*>{&window});
  EXPECT_TRUE(window.isVisible());
}

TEST_F(StatusCommandTest, AHiddenWindowIsBroughtUpToDateWhenShownAgain) {
  ServeFeed();
  // City 77 is configured but absent from the feed served first, so its row begins as not updated.
  Create({.periodInMin = 1, .cities = {213, 77}});
  AdvanceAndTick(kSecond);
  Frame().OnCommand(ID_STATUS);
  CStatusWnd& window = *StatusWindows().first();
  QTableView* table = Cities(window);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Cell(*table, 1, 3), QStringLiteral("не обновлён: нет в ленте"));
  window.hide();

  // 77 comes with the next feed: the hidden window is left as it was.
  ServeFeed(ReadTestData(QStringLiteral("two_cities.xml"))
                .replace("</isolation-info>",
                         "<index region-id=\"77\" region-title=\"Брянск\" level=\"1.5\"/></isolation-info>")
                .toStdString());
  AdvanceAndTick(kMinute + kSecond);
  // Proves that the second acquisition did publish city 77. Without it, the unchanged cell below
  // could simply mean that there was nothing new to show.
  ASSERT_TRUE(QFile::exists(CityFile(77)));
  EXPECT_EQ(Cell(*table, 1, 3), QStringLiteral("не обновлён: нет в ленте"));

  // Showing the window again is what refreshes it: no time passes and no tick runs between the old
  // text and the new. The title now comes with the feed entry, as does the level 1.5.
  Frame().OnCommand(ID_STATUS);
  EXPECT_EQ(Cell(*table, 1, 0), QStringLiteral("Брянск (77)"));
  EXPECT_EQ(Cell(*table, 1, 1), QStringLiteral("1.5"));
  EXPECT_EQ(Cell(*table, 1, 3), QStringLiteral("в эфире"));
}

TEST_F(StatusCommandTest, TheLogShowsTheDebugLinesNewestFirst) {
  ServeFeed();
  Create();
  // The lines are added with a line break at the end, yet the rows below must end in the bare
  // text, so the break must not reach the view.
  log.Add(QStringLiteral("Korvalen::SaveCityInfo #213\n"), QDateTime::currentDateTime());
  log.Add(QStringLiteral("Korvalen::SaveCityInfo #2\n"), QDateTime::currentDateTime());
  Frame().OnCommand(ID_STATUS);
  CStatusWnd& window = *StatusWindows().first();
  QAbstractItemView* journal = nullptr;
  // Searched by the common base class and the accessible name, so the test does not depend on
  // which kind of view shows the log.
  for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
    if (view->accessibleName() == QStringLiteral("Журнал")) journal = view;
  }
  ASSERT_NE(journal, nullptr);
  ASSERT_EQ(journal->model()->rowCount(), 2);
  // Row 0 is the line added last. Only its end is compared, which leaves open what the view puts
  // before the text.
  EXPECT_TRUE(journal->model()->index(0, 0).data().toString().endsWith(QStringLiteral("Korvalen::SaveCityInfo #2")));

  log.Add(QStringLiteral("Korvalen::SaveCityInfo #54\n"), QDateTime::currentDateTime());
  // While the window is shown, a tick is enough to bring in the new line; the command is not given
  // again.
  Tick();
  ASSERT_EQ(journal->model()->rowCount(), 3);
  EXPECT_TRUE(journal->model()->index(0, 0).data().toString().endsWith(QStringLiteral("#54")));
}

// Two periods of one minute without 99999 in the feed: stale, said once; back in the
// feed: fresh again, said once.
TEST_F(StatusCommandTest, AMessageWhenDataOnAirGoesStaleAndWhenItIsFreshAgain) {
  ServeFeed();
  Create({.periodInMin = 1, .cities = {213, 99999}});
  AdvanceAndTick(kSecond);
  // Three more periods after the first acquisition take the missing city past the limit of two.
  // Exactly one message is expected, and the fourth period that follows must not add another.
  for (int i = 0; i < 3; ++i) AdvanceAndTick(kMinute + kSecond);
  EXPECT_EQ(Messages(area), QStringList{"Данные в эфире устарели: city99999.txt (нет в ленте)"});
  AdvanceAndTick(kMinute + kSecond);
  EXPECT_EQ(area.messages.size(), 1u);

  // The new entry has an id and a title but no level; being in the feed is enough for the city to
  // count as fresh again.
  ServeFeed(ReadTestData(QStringLiteral("two_cities.xml"))
                .replace("</isolation-info>", "<index region-id=\"99999\" region-title=\"Тест\"/></isolation-info>")
                .toStdString());
  AdvanceAndTick(kMinute + kSecond);
  // A further tick after the acquisition, before the full list of messages is compared.
  AdvanceAndTick(kSecond);
  EXPECT_EQ(Messages(area),
            (QStringList{"Данные в эфире устарели: city99999.txt (нет в ленте)", "Данные в эфире снова свежие"}));
}

TEST_F(StatusCommandTest, NoMessageWhileStoppedByTheOperator) {
  ServeFeed();
  Create({.periodInMin = 1, .cities = {213, 99999}});
  AdvanceAndTick(kSecond);
  Frame().OnCommand(ID_STOP);
  // Four periods are twice what brings the message while running, so silence here is due to the
  // stop and not to too little time.
  for (int i = 0; i < 4; ++i) AdvanceAndTick(kMinute + kSecond);
  EXPECT_TRUE(area.messages.empty());
  // Started again, the two periods count anew.
  Frame().OnCommand(ID_START);
  AdvanceAndTick(kSecond);
  // One period after the restart is still within the limit, so nothing is said. If the time before
  // or during the stop counted, the message would already be here; it comes only with the second
  // period below.
  AdvanceAndTick(kMinute + kSecond);
  EXPECT_TRUE(area.messages.empty());
  AdvanceAndTick(kMinute + kSecond);
  EXPECT_EQ(Messages(area), QStringList{"Данные в эфире устарели: city99999.txt (нет в ленте)"});
}

}  // namespace
}  // namespace korvalen::test
