#include "app/korvalen_app.h"

#include <QApplication>
#include <QProcess>
#include <cstdio>

#include "app/message_box_prompts.h"
#include "app/qt_translation.h"
#include "platform/shutdown_signals.h"
#include "platform/executable_path.h"
#include "tray/system_notification_area.h"

namespace korvalen {

CKorvalenApp::CKorvalenApp(AppEnvironment environment)
    : environment_(std::move(environment)),
      previousTap_(SetDebugTap([this](const QString& text) { log_.Add(text, QDateTime::currentDateTime()); })) {}

CKorvalenApp::~CKorvalenApp() {
  // The frame goes first: its last lines still reach the log.
  frame_.reset();
  SetDebugTap(std::move(previousTap_));
}

bool CKorvalenApp::InitInstance() {
  // A closed message box is the last window closed; that must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  InstallQtRussian(qtRussian_);

  InstanceSemaphore = std::make_unique<InstanceLock>(environment_.LockName);
  if (!InstanceSemaphore->Acquire()) {
    InstanceSemaphore.reset();
    // No window and no message box, but a person at a terminal learns why nothing happened.
    std::fputs("Korvalen is already running.\n", stderr);
    std::fflush(stderr);
    return false;
  }

  profile_ = std::make_unique<ProfileStore>(environment_.ConfigHome);
  autostart_ = std::make_unique<AutostartList>(environment_.ConfigHome);
  if (environment_.Questions == nullptr) ownPrompts_ = std::make_unique<MessageBoxPrompts>();
  ModulePath = environment_.ExePath.isEmpty() ? ExecutablePath() : environment_.ExePath;

  FrameServices services;
  services.Clock = environment_.Clock != nullptr ? environment_.Clock : &systemClock_;
  services.Area = environment_.MakeArea ? environment_.MakeArea() : MakeSystemNotificationArea();
  services.Profile = profile_.get();
  services.Autostart = autostart_.get();
  services.ExePath = ModulePath;
  services.Questions = environment_.Questions != nullptr ? environment_.Questions : ownPrompts_.get();
  services.Quit = [this](int code) { RequestQuit(code); };
  services.RestartOnExit = [this] { RestartOnExit = true; };
  services.Quitting = &quitRequest_;
  WatchForTheEnd();
  services.StatusPath = StatusFilePath(environment_.StateHome);
  services.Log = &log_;
  frame_ = std::make_unique<CMainFrame>(std::move(services));
  frame_->OnCreate();
  return true;
}

// SIGTERM and SIGINT take the same way out as Exit. The session manager's commit-data
// request is not the end: it also comes for checkpoints and for log-outs the user then
// cancels. The session's real end reaches Qt as a quit of the event loop, after which
// ExitInstance runs as usual.
void CKorvalenApp::WatchForTheEnd() {
  signals_ = std::make_unique<ShutdownSignals>(quitRequest_, [this](int) { RequestQuit(0); });
}

void CKorvalenApp::RequestQuit(int code) {
  quitRequest_.Make();
  quitCode_ = code;
  QCoreApplication::exit(code);
}

int CKorvalenApp::ExitInstance() {
  signals_.reset();
  if (frame_) frame_->Shutdown();
  // Before the restart, so that the new instance is not refused as a second one.
  InstanceSemaphore.reset();
  if (RestartOnExit) QProcess::startDetached(ModulePath, {});
  return quitCode_;
}

int CKorvalenApp::Run() {
  if (InitInstance()) QCoreApplication::exec();
  return ExitInstance();
}

}  // namespace korvalen
