// The once-a-second heartbeat: run state, publication of pending files, and the
// acquisition (app/acquisition_cycle.cpp) when its period is over; Start, Stop and the
// command states.

#include "app/main_frame.h"
#include "app/state_text.h"
#include "platform/debug_output.h"

namespace korvalen {

bool InRunCycle = false;

void CMainFrame::OnTimer(int timerId) {
  if (timerId == 0 || timerId != TimerId) return;
  // Asked to end: the event loop may still hand out a tick that was due, and a cycle
  // now could start a whole new download.
  if (QuitRequested()) return;
  if (!InRunCycle) {
    InRunCycle = true;
    RunCycle();
    InRunCycle = false;
    if (QuitRequested()) return;
    AlertStaleData();
    RefreshStatusWindow();
  }
  // Also on skipped ticks: the desktop's tray host may come up late, e.g. at logon.
  if (!TrayPresent) AddLateTray();
}

void CMainFrame::AddLateTray() {
  ++trayTries_;
  AddTray();
  if (!TrayPresent) return;
  DebugOutput(QStringLiteral("Korvalen::AddToTray - the icon is in the tray at try %1: the tray host came late\n")
                  .arg(trayTries_));
  // A fresh icon shows Stopped; acquisition may have been running for a while, and the
  // operator should not read a stopped program for the next second. A cycle under way
  // shows its own state when it ends.
  const RunState state = DerivedState();
  if (!InRunCycle && state != ShownState) SetRunState(state);
}

// A new icon shows Stopped until the state is shown again; the retry on the next ticks
// adds it, as after a late tray host.
void CMainFrame::OnIconLost() {
  TrayPresent = false;
  ShownState = RunState::Stopped;
  trayTries_ = 0;
  DebugOutput(QStringLiteral("Korvalen::AddToTray - the notification area was made anew without the icon\n"));
}

void CMainFrame::RunCycle() {
  const RunState state = DerivedState();
  if (state != ShownState) SetRunState(state);
  // Also what Start, Stop and the settings changed since the last tick.
  RecordStatus(state);
  if (!Active) return;
  PublishPending();
  if (QuitRequested()) return;
  SaveStatus();
  if (!AcquisitionDue()) return;
  SetRunState(RunState::Working);
  RecordStatus(RunState::Working);
  RunAcquisition();
}

void CMainFrame::SetRunState(RunState state) {
  // Not shown yet: ShownState stays, so the next tick tries again.
  if (!TrayPresent) return;
  ShownState = state;
  Tray.ReplaceTip(StateText(state, Feed.LastRequestSeconds));
  Tray.ShowStatePicture(static_cast<int32_t>(state));
}

void CMainFrame::OnStart() { Start(); }

void CMainFrame::OnStop() { Stop(); }

bool CMainFrame::OnUpdateStart() const { return ShownState == RunState::Stopped || ShownState == RunState::Error; }

bool CMainFrame::OnUpdateStop() const { return ShownState == RunState::Running || ShownState == RunState::Working; }

bool CMainFrame::OnUpdateSettings() const { return !OnUpdateStop(); }

bool CMainFrame::OnUpdateExit() const { return true; }

}  // namespace korvalen
