// What the operator sees of the data on air beyond the icon: the status window
// ("Состояние...") and the message at the icon when data on air goes stale.

#include "app/main_frame.h"
#include "platform/debug_output.h"
#include "res/resource_ids.h"
#include "res/string_table.h"
#include "status/status_window.h"

namespace korvalen {

void CMainFrame::OnStatus() {
  if (!statusWindow_) {
    statusWindow_ = std::make_unique<CStatusWnd>();
    shownLog_ = 0;
  }
  statusWindow_->show();
  RefreshStatusWindow();
  statusWindow_->raise();
  statusWindow_->activateWindow();
}

bool CMainFrame::OnUpdateStatus() const { return true; }

void CMainFrame::RefreshStatusWindow() {
  if (!statusWindow_ || !statusWindow_->isVisible()) return;
  statusWindow_->ShowView(OnAir());
  if (log_ != nullptr && log_->Generation() != shownLog_) {
    shownLog_ = log_->Generation();
    statusWindow_->ShowLog(log_->Lines());
  }
}

void CMainFrame::AlertStaleData() {
  // Stopped by the operator: nothing is expected on air, and nothing is asked of the list.
  const std::optional<QString> text =
      Active ? staleAlert_.Update(true, StaleCitiesNow()) : staleAlert_.Update(false, {});
  if (!text) return;
  DebugOutput(QStringLiteral("Korvalen::Alert - %1\n").arg(*text));
  Tray.ShowMessage(LoadText(IDR_MAINFRAME), *text);
}

}  // namespace korvalen
