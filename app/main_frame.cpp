/*
 * Ties the frame's life to Qt: OnCreate loads the settings, tries the tray icon, starts the timer
 * and arms the first period, and Shutdown takes timer, icon and status window down again. Between
 * the two, timer events go to OnTimer, and menu commands go through OnCommand, which asks
 * IsCommandEnabled before it calls a handler.
 */
#include "app/main_frame.h"

#include <QTimerEvent>

#include "status/status_window.h"

#include "res/resource_ids.h"
#include "res/string_table.h"

namespace korvalen {

namespace {
constexpr int kTickIntervalMs = 1000;
}

CMainFrame::CMainFrame(FrameServices services)
    : AcquisitionCycle(services),
      Tray(std::move(services.Area), *this),
      prompts_(*services.Questions),
      quit_(std::move(services.Quit)),
      restartOnExit_(std::move(services.RestartOnExit)),
      log_(services.Log) {}

CMainFrame::~CMainFrame() { Shutdown(); }

int CMainFrame::OnCreate() {
  LoadSettings();
  AddTray();
  // OnTimer drops a tick whose id is not this one, and Shutdown does nothing while it is 0.
  TimerId = startTimer(kTickIntervalMs);
  Begin();
  return 0;
}

void CMainFrame::AddTray() {
  // A failed add is not an error: TrayPresent stays false and OnTimer tries again on later ticks.
  TrayPresent = Tray.AddToTray();
  if (!TrayPresent) return;
  Tray.ChooseDefaultItem(0, true);
  TrayPresent = true;
}

void CMainFrame::timerEvent(QTimerEvent* event) {
  OnTimer(event->timerId());
  QObject::timerEvent(event);
}

void CMainFrame::OnExit() {
  if (prompts_.AskYesNo(LoadText(IDS_CONFIRM_EXIT))) quit_(1);
}

void CMainFrame::Shutdown() {
  // The destructor calls this too, so after an earlier call the zero id makes the second one do
  // nothing.
  if (TimerId == 0) return;
  killTimer(TimerId);
  TimerId = 0;
  Tray.RemoveFromTray();
  Tray.ReleaseTray();
  statusWindow_.reset();
}

bool CMainFrame::IsCommandEnabled(uint32_t id) {
  switch (id) {
    case ID_START:
      return OnUpdateStart();
    case ID_STOP:
      return OnUpdateStop();
    case ID_SETTINGS:
      return OnUpdateSettings();
    case ID_EXIT:
      return OnUpdateExit();
    case ID_STATUS:
      return OnUpdateStatus();
    default:
      return false;
  }
}

void CMainFrame::OnCommand(uint32_t id) {
  // A click that was on its way when the program was asked to end opens no dialog.
  if (QuitRequested() || !IsCommandEnabled(id)) return;
  switch (id) {
    case ID_START:
      OnStart();
      break;
    case ID_STOP:
      OnStop();
      break;
    case ID_EXIT:
      OnExit();
      break;
    case ID_SETTINGS:
      OnSettings();
      break;
    case ID_STATUS:
      OnStatus();
      break;
    default:
      break;
  }
}

}  // namespace korvalen
