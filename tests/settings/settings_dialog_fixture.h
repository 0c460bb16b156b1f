#pragma once
// Opens a settings dialog on given values, the way the main window does.

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

#include "settings/settings.h"
#include "settings/settings_dialog.h"
#include "xml/feed_rules.h"

namespace korvalen::test {

struct DialogValues {
  bool StartWithSystem = false;
  QString Request = QStringLiteral("https://feed.example/export/tv/covid");
  int32_t PeriodInMin = 10;
  bool ProxyUse = false;
  QString ProxyIP = QStringLiteral("localhost");
  int32_t ProxyPort = 8080;
  QList<int32_t> Cities;
  QString Folder = QStringLiteral("/data/");
  bool Run = false;
  QString FeedText;
};

// The record the dialog is given and hands back; every field set, none left to a default.
inline Settings AsSettings(const DialogValues& v) {
  Settings s;
  s.Request = v.Request;
  s.PeriodInMin = v.PeriodInMin;
  s.ProxyUse = v.ProxyUse;
  s.ProxyIP = v.ProxyIP;
  s.ProxyPort = v.ProxyPort;
  s.Cities = v.Cities;
  s.Folder = v.Folder;
  s.StartWithSystem = v.StartWithSystem;
  s.Run = v.Run;
  return s;
}

// Constructed and shown (which initialises the controls); not yet confirmed. The feed's
// regions are read as the settings command reads them.
inline std::unique_ptr<CSettingsDlg> ShowSettings(const DialogValues& v) {
  auto dialog =
      std::make_unique<CSettingsDlg>(nullptr, AsSettings(v), RegionsOfFeed(v.FeedText).value_or(QList<Region>()));
  dialog->show();
  return dialog;
}

}  // namespace korvalen::test
