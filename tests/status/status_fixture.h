/*
 * Builds the data that the status tests share, so that rows, files and expected texts agree.
 * ThreeCities gives the cities with their file paths, ViewOf wraps them into a view for the
 * window, and CityLines with WriteCityFile puts matching files on disk. ThreeCities only names the
 * paths: the files have to be written separately. The accessibility helpers read back what Qt
 * offers to a screen reader.
 */
#pragma once
// Cities, views and city files for the status window's tests, and a reader of what the
// window offers to a screen reader.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "app/on_air_view.h"
#include "output/city_file_text.h"

namespace korvalen::test {

// The moment is in the machine's own time zone, so that texts printed in local time come out the
// same on machines in different zones.
inline QDateTime Local(int year, int month, int day, int hour, int minute, int second = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Three cities, one of each state that is shown apart.
inline QList<OnAirCity> ThreeCities(const QString& folder) {
  // Tests address these cities by row, so their order matters. Row 1 has no publication moment and
  // row 2 no level, which covers the empty cells. The folder comes without a trailing slash:
  // "/air" gives "/air/city213.txt".
  return {
      {213, QStringLiteral("Москва (213)"), QStringLiteral("2.5"), Local(2020, 5, 12, 18, 30, 5), CityAirState::OnAir,
       QStringLiteral("в эфире"), folder + QStringLiteral("/city213.txt")},
      {2, QStringLiteral("Абакан (2)"), QStringLiteral("3.1"), QDateTime(), CityAirState::Stale,
       QStringLiteral("устарело: не опубликован"), folder + QStringLiteral("/city2.txt")},
      {54, QStringLiteral("Екатеринбург (54)"), QString(), Local(2020, 5, 12, 17, 30), CityAirState::NotUpdated,
       QStringLiteral("не обновлён: нет в ленте"), folder + QStringLiteral("/city54.txt")},
  };
}

inline OnAirView ViewOf(const QList<OnAirCity>& cities) {
  OnAirView view;
  view.State = RunState::Running;
  view.StateText = QStringLiteral("работает, последний запрос 3 с");
  view.LastAcquisition = Local(2020, 5, 12, 18, 30, 5);
  view.LastSeconds = 3;
  // An hour ahead of the real clock, so that the window does not take the next acquisition for
  // already due.
  view.NextDue = QDateTime::currentDateTime().addSecs(3600);
  view.Cities = cities;
  return view;
}

// A city file as the writer lays it out, with `entries` hourly entries an hour apart
// from 12.05.2020 00:30 and one daily entry.
inline QStringList CityLines(int32_t id, int entries) {
  QStringList lines{QStringLiteral("id:%1").arg(id), QStringLiteral("name:Город %1").arg(id),
                    QStringLiteral("main_level:2.5")};
  for (int k = 1; k <= entries; ++k) {
    // The number is padded to two digits: k = 1 gives hourly_01_ with time 00:30 and level 1.1, k
    // = 3 gives hourly_03_ with 02:30 and 1.3. The date stays the same, so the times repeat after
    // 24 entries.
    const QString prefix = QStringLiteral("hourly_%1_").arg(k, 2, 10, QLatin1Char('0'));
    lines << prefix + QStringLiteral("data1:12.05.2020") << prefix + QStringLiteral("data2:12.05")
          << prefix + QStringLiteral("time:%1:30").arg((k - 1) % 24, 2, 10, QLatin1Char('0'))
          << prefix + QStringLiteral("level:%1").arg(1 + k / 10.0)
          << prefix + QStringLiteral("icon:hourly_level_x.png");
  }
  // The daily number follows on from the hourly ones and is not padded: 3 hourly entries give
  // daily_4_.
  lines << QStringLiteral("daily_%1_data1:11.05.2020").arg(entries + 1)
        << QStringLiteral("daily_%1_time:00:30").arg(entries + 1)
        << QStringLiteral("daily_%1_level:3.0").arg(entries + 1);
  return lines;
}

inline bool WriteCityFile(const QString& path, const QStringList& lines) {
  QFile file(path);
  const QByteArray bytes = EncodeCityFile(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
  // The file is not opened in text mode, so the encoded bytes reach the disk unchanged. A failed
  // open or a short write gives false; the folder must already exist.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every interface below `root`, depth first.
inline QList<QAccessibleInterface*> AccessibleTree(QAccessibleInterface* root) {
  QList<QAccessibleInterface*> all;
  for (int i = 0; i < root->childCount(); ++i) {
    QAccessibleInterface* child = root->child(i);
    if (child == nullptr) continue;
    all.append(child);
    all.append(AccessibleTree(child));
  }
  return all;
}

inline QString AccessibleName(QObject* object) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  // A marker instead of a null dereference, so that a missing interface shows up as text in a
  // failed comparison.
  return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

}  // namespace korvalen::test
