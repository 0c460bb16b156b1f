/*
 * Checks LevelChart by its two outputs, the description that a screen reader gets and the pixels
 * it paints. Both are driven through SetHistory, which takes an hourly and a daily series, either
 * of which may be empty.
 */
#include "status/level_chart.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>

#include "qt_printers.h"
#include "status_fixture.h"

namespace korvalen {
namespace {

using test::Local;

// A point is a moment, a number and the same level as text. The description must repeat the text,
// so 3.0 is read as "3.0" and not as "3".
const CityHistory kHistory{
    {{Local(2020, 5, 12, 18, 30), 2.5, "2.5"}, {Local(2020, 5, 12, 19, 30), 2.6, "2.6"}},
    {{Local(2020, 5, 11, 0, 30), 3.0, "3.0"}},
};

TEST(StatusLevelChart, SaysItsNameAndEveryValue) {
  LevelChart chart;
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&chart);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->text(QAccessible::Name), "График");
  EXPECT_EQ(face->text(QAccessible::Description), "Нет истории");
  chart.SetHistory(kHistory);
  EXPECT_EQ(face->text(QAccessible::Description),
            "По часам: 12.05.2020 18:30 — 2.5; 12.05.2020 19:30 — 2.6. По дням: 11.05.2020 00:30 — 3.0.");
  // A series without points drops out of the description together with its heading.
  chart.SetHistory({{}, kHistory.Daily});
  EXPECT_EQ(face->text(QAccessible::Description), "По дням: 11.05.2020 00:30 — 3.0.");
  chart.SetHistory({kHistory.Hourly.mid(1), {}});
  EXPECT_EQ(face->text(QAccessible::Description), "По часам: 12.05.2020 19:30 — 2.6.");
  chart.SetHistory({});
  EXPECT_EQ(face->text(QAccessible::Description), "Нет истории");
}

// The two series are drawn, and differently: one without the other leaves other pixels.
TEST(StatusLevelChart, DrawsEachSeries) {
  LevelChart chart;
  // One fixed size for the pictures, because images of different sizes compare unequal whatever is
  // drawn in them.
  chart.resize(320, 180);
  const QImage empty = chart.grab().toImage();
  chart.SetHistory(kHistory);
  const QImage both = chart.grab().toImage();
  chart.SetHistory({kHistory.Hourly, {}});
  const QImage hourly = chart.grab().toImage();
  chart.SetHistory({{}, kHistory.Daily});
  const QImage daily = chart.grab().toImage();
  EXPECT_NE(empty, both);
  EXPECT_NE(both, hourly);
  EXPECT_NE(both, daily);
  EXPECT_NE(hourly, daily);
  // One point, or a flat level, still draws without dividing by nothing.
  chart.SetHistory({{{Local(2020, 5, 12, 18, 30), 2.5, "2.5"}}, {}});
  // Both spans are 0 here, 18:30 to 18:30 and 2.5 to 2.5, and the lone point must still leave a
  // mark.
  EXPECT_NE(chart.grab().toImage(), empty);
}

}  // namespace
}  // namespace korvalen
