// The settings command: the settings dialog over copies of the frame's values, with the
// acquisition timer stopped meanwhile, and the restart that a new URL or proxy needs.

#include <QApplication>
#include <memory>

#include "app/acquisition_schedule.h"
#include "app/main_frame.h"
#include "app/settings_command.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "settings/settings_dialog.h"

namespace korvalen {

CSettingsDlg* OpenSettingsDialog = nullptr;

namespace {

// The same heartbeat OnCreate starts.
constexpr int kSettingsTickIntervalMs = 1000;

// A new address or proxy is taken into use by a fresh start of the program.
bool NeedsRestart(const Settings& current, const CSettingsDlg& dialog) {
  return current.Request != dialog.GetRequest() || current.ProxyUse != dialog.ProxyUse ||
         current.ProxyIP != dialog.GetProxyIP() || current.ProxyPort != dialog.ProxyPort;
}

void TakeConfirmed(const CSettingsDlg& dialog, Settings& settings) {
  settings.Run = dialog.Run;
  settings.StartWithSystem = dialog.StartWithSystem;
  settings.Request = dialog.GetRequest();
  settings.PeriodInMin = dialog.PeriodInMin;
  settings.ProxyUse = dialog.ProxyUse;
  settings.ProxyIP = dialog.GetProxyIP();
  settings.ProxyPort = dialog.ProxyPort;
  settings.Folder = dialog.GetFolder();
  settings.Cities.clear();
  settings.Cities.append(dialog.Cities);
}

void Restore(QWidget& dialog) {
  dialog.showNormal();
  dialog.raise();
  dialog.activateWindow();
}

// The download blocks the thread; the cursor tells the operator why nothing moves.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void CMainFrame::OnSettings() {
  if (OpenSettingsDialog != nullptr) {
    Restore(*OpenSettingsDialog);
    return;
  }
  if (Feed.FeedText.isEmpty()) {
    // Without a feed the dialog could offer no regions to choose from.
    const WaitCursor wait;
    ObtainXML(Settings.Request);
  }
  // The frame is no widget, so the dialog has no owner window.
  auto dialog = std::make_unique<CSettingsDlg>(
      nullptr, Settings.StartWithSystem, Settings.Request, Settings.PeriodInMin, Settings.ProxyUse,
      Settings.ProxyIP, Settings.ProxyPort, Settings.Cities, Settings.Folder, Settings.Run,
      Feed.FeedText);
  OpenSettingsDialog = dialog.get();
  // No tick may download or write files while the values are being changed.
  if (TimerId != 0) killTimer(TimerId);

  bool restart = false;
  // A quit request (Exit, a signal) ends this loop too; the dialog then counts as cancelled.
  if (dialog->exec() == QDialog::Accepted) {
    restart = NeedsRestart(Settings, *dialog);
    TakeConfirmed(*dialog, Settings);
    SaveSettings();
    LastRequestTick = PeriodStartInThePast(clock_.Now());
  }

  OpenSettingsDialog = nullptr;
  if (TimerId != 0) TimerId = startTimer(kSettingsTickIntervalMs);
  if (restart) {
    prompts_.Warn(LoadText(IDS_RESTART_NEEDED));
    if (restartOnExit_) restartOnExit_();
    quit_(1);
  }
}

}  // namespace korvalen
