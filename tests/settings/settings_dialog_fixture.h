#pragma once
// Opens a settings dialog on given values, the way the main window does.

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

#include "settings/settings_dialog.h"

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

// Constructed and shown (which initialises the controls); not yet confirmed.
inline std::unique_ptr<CSettingsDlg> ShowSettings(const DialogValues& v) {
  auto dialog = std::make_unique<CSettingsDlg>(nullptr, v.StartWithSystem, v.Request, v.PeriodInMin,
                                               v.ProxyUse, v.ProxyIP, v.ProxyPort, v.Cities,
                                               v.Folder, v.Run, v.FeedText);
  dialog->show();
  return dialog;
}

}  // namespace korvalen::test
