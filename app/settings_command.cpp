// The settings command: the settings dialog over copies of the frame's values, with the
// acquisition timer stopped meanwhile, and the restart that a new URL or proxy needs.

#include <QApplication>
#include <memory>

#include "app/main_frame.h"
#include "app/settings_command.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "settings/settings_dialog.h"
#include "xml/feed_rules.h"

namespace korvalen {

CSettingsDlg* OpenSettingsDialog = nullptr;

namespace {

// The same heartbeat OnCreate starts.
constexpr int kSettingsTickIntervalMs = 1000;

// A new address or proxy is taken into use by a fresh start of the program.
bool NeedsRestart(const Settings& current, const Settings& confirmed) {
  return current.Request != confirmed.Request || current.ProxyUse != confirmed.ProxyUse ||
         current.ProxyIP != confirmed.ProxyIP || current.ProxyPort != confirmed.ProxyPort;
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
    if (QuitRequested()) return;
  }
  // An unreadable feed offers no regions; the configured cities are then listed by id.
  const QList<Region> regions = RegionsOfFeed(Feed.FeedText).value_or(QList<Region>());
  // The frame is no widget, so the dialog has no owner window.
  auto dialog = std::make_unique<CSettingsDlg>(nullptr, Settings, regions);
  OpenSettingsDialog = dialog.get();
  // No tick may download or write files while the values are being changed.
  if (TimerId != 0) killTimer(TimerId);

  bool restart = false;
  // A quit request (Exit, a signal) ends this loop too; the dialog then counts as cancelled.
  if (dialog->exec() == QDialog::Accepted) {
    const auto confirmed = dialog->Confirmed();
    restart = NeedsRestart(Settings, confirmed);
    Settings = confirmed;
    SaveSettings();
    ArmPeriod();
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
