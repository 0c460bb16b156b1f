#pragma once
// The reference region used by several tests: id 7, "Sampletown", a main date,
// level and description, one hourly entry first in its history and one daily
// entry second in its history, every date 2020-05-12T14:30 (UTC+3).

#include <QString>
#include <QStringList>

#include "xml/xml_tree.h"

namespace korvalen::test {

inline XmlNode* AddExampleRegion(XmlNode& parent) {
  XmlNode* index = parent.AddChild(QStringLiteral("index"));
  index->AddAttribute(QStringLiteral("region-id"), QStringLiteral("7"));
  index->AddAttribute(QStringLiteral("region-title"), QStringLiteral("Sampletown"));
  index->AddAttribute(QStringLiteral("date"), QStringLiteral("2020-05-12T14:30"));
  index->AddAttribute(QStringLiteral("level"), QStringLiteral("3.1"));
  index->AddAttribute(QStringLiteral("description"), QStringLiteral("(the description)"));
  XmlNode* hourly = index->AddChild(QStringLiteral("hourly-history"))->AddChild(QStringLiteral("hourly"));
  hourly->AddAttribute(QStringLiteral("date"), QStringLiteral("2020-05-12T14:30"));
  hourly->AddAttribute(QStringLiteral("level"), QStringLiteral("2.5"));
  XmlNode* dailyHistory = index->AddChild(QStringLiteral("daily-history"));
  dailyHistory->AddChild(QStringLiteral("note"));
  XmlNode* daily = dailyHistory->AddChild(QStringLiteral("daily"));
  daily->AddAttribute(QStringLiteral("date"), QStringLiteral("2020-05-12T14:30"));
  daily->AddAttribute(QStringLiteral("level"), QStringLiteral("3.0"));
  daily->AddAttribute(QStringLiteral("level-before-isolation"), QStringLiteral("1.2"));
  daily->AddAttribute(QStringLiteral("level-diff"), QStringLiteral("1.8"));
  return index;
}

// The file's lines, with the local time of day the dates show.
inline QStringList ExampleLines(const QString& time) {
  return {
      "id:7",
      "name:Sampletown",
      "main_data1:12.05.2020",
      "main_data2:12.05",
      "main_time:" + time,
      "main_level:3.1",
      "main_icon:level_3.1.png",
      "main_descr:(the description)",
      "hourly_01_data1:12.05.2020",
      "hourly_01_data2:12.05",
      "hourly_01_time:" + time,
      "hourly_01_level:2.5",
      "hourly_01_icon:hourly_level_2.5.png",
      "daily_02_data1:12.05.2020",
      "daily_02_data2:12.05",
      "daily_02_time:" + time,
      "daily_02_level:3.0",
      "daily_02_icon:daily_level_3.0.png",
      "daily_02_level_before_isolation:1.2",
      "daily_02_icon_before_isolation:level_1.2.png",
      "daily_02_level_diff:1.8",
  };
}

}  // namespace korvalen::test
