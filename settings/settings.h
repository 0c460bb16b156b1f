#pragma once
// The configuration record, with the defaults of a first start.

#include <QList>
#include <QString>
#include <cstdint>

namespace korvalen {

// The feed URL of a build; set by CMake (KORVALEN_DEFAULT_REQUEST).
QString DefaultRequest();

// The periods the settings dialog offers, in minutes.
inline constexpr int32_t kMinPeriodInMin = 1;
inline constexpr int32_t kMaxPeriodInMin = 999;

struct Settings {
  QString Request = DefaultRequest();
  int32_t PeriodInMin = 10;
  bool ProxyUse = false;
  QString ProxyIP = QStringLiteral("localhost");
  int32_t ProxyPort = 8080;
  QList<int32_t> Cities;
  QString Folder;
  bool StartWithSystem = false;
  bool Run = false;

  bool operator==(const Settings&) const = default;
};

}  // namespace korvalen
