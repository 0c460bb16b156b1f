#pragma once
// The hidden main window: drives the acquisition (app/acquisition_cycle.h) once a second,
// shows its state in the tray and handles the commands of the tray menu. It is a QObject,
// never a widget: nothing about it is ever shown except the tray icon.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "app/acquisition_cycle.h"
#include "app/diagnostic_log.h"
#include "app/frame_services.h"
#include "app/run_state.h"
#include "tray/system_tray.h"
#include "tray/tray_command_target.h"

namespace korvalen {

class CStatusWnd;

// Set while RunCycle runs, for the whole process: a tick dispatched meanwhile is skipped.
extern bool InRunCycle;

class CMainFrame : public QObject, public AcquisitionCycle, public TrayCommandTarget {
  Q_OBJECT

 public:
  explicit CMainFrame(FrameServices services);
  ~CMainFrame() override;
  CMainFrame(const CMainFrame&) = delete;
  CMainFrame& operator=(const CMainFrame&) = delete;

  // Loads the settings, adds the tray icon, starts the timer, arms the first period.
  int OnCreate();
  void OnTimer(int timerId);
  void RunCycle();
  void SetRunState(RunState state);

  void OnStart();
  void OnStop();
  void OnExit();
  void OnSettings();
  // Opens the status window, or brings it to the front.
  void OnStatus();
  bool OnUpdateStart() const;
  bool OnUpdateStop() const;
  bool OnUpdateSettings() const;
  bool OnUpdateExit() const;
  bool OnUpdateStatus() const;

  // Stops the timer and takes the icon down; does its work once.
  void Shutdown();

  // Routing of menu commands: a command runs only while its state handler enables it.
  bool IsCommandEnabled(uint32_t id) override;
  void OnCommand(uint32_t id) override;
  // The shell restarted without the icon: the next tick adds it again.
  void OnIconLost() override;

  CSystemTray Tray;
  bool TrayPresent = false;
  int TimerId = 0;  // Qt's id of the running timer; 0 when none runs
  RunState ShownState = RunState::Stopped;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void AddTray();
  // The retry of a failed add on a tick; the icon then shows the current state at once.
  void AddLateTray();
  // A message at the icon when data on air went stale, or is all fresh again.
  void AlertStaleData();
  // Brings the status window up to date while it is shown; nothing is read while it is not.
  void RefreshStatusWindow();

  Prompts& prompts_;
  std::function<void(int)> quit_;
  std::function<void()> restartOnExit_;
  int trayTries_ = 1;  // adds tried since the icon was last missing: the one at creation first
  const DiagnosticLog* log_;
  std::unique_ptr<CStatusWnd> statusWindow_;  // made the first time it is asked for
  uint64_t shownLog_ = 0;                     // the log's generation the window shows
  StaleAlert staleAlert_;
};

}  // namespace korvalen
