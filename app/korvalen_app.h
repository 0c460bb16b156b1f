#pragma once
// The application object: one instance per machine, the hidden main window, and the
// orderly way out (timer stopped, icon removed, lock released, restart when asked).

#include <QString>
#include <QTranslator>
#include <functional>
#include <memory>

#include "app/diagnostic_log.h"
#include "app/main_frame.h"
#include "app/prompts.h"
#include "app/status_record.h"
#include "platform/autostart.h"
#include "platform/debug_output.h"
#include "platform/instance_lock.h"
#include "platform/profile_store.h"
#include "platform/quit_request.h"
#include "platform/tick_clock.h"
#include "tray/notification_area.h"

namespace korvalen {

class ShutdownSignals;

// Where the application object gets its surroundings; the defaults are the real ones.
struct AppEnvironment {
  QString LockName = QStringLiteral("Korvalen");
  QString ConfigHome = ProfileStore::UserConfigHome();
  QString StateHome = UserStateHome();  // where the status record for monitoring goes
  QString ExePath;                      // empty: the running executable
  // The clock and prompts must outlive the application object; null: the real ones.
  const TickClock* Clock = nullptr;
  Prompts* Questions = nullptr;
  // Null: Qt's tray icon.
  std::function<std::unique_ptr<NotificationArea>()> MakeArea;
};

class CKorvalenApp {
 public:
  explicit CKorvalenApp(AppEnvironment environment = {});
  ~CKorvalenApp();
  CKorvalenApp(const CKorvalenApp&) = delete;
  CKorvalenApp& operator=(const CKorvalenApp&) = delete;

  // Needs a QApplication. False when the program must end at once (another instance runs).
  bool InitInstance();
  // The exit code: that of the quit request, 0 when there was none.
  int ExitInstance();
  // InitInstance, the event loop until a quit request, ExitInstance.
  int Run();

  // Ends the event loop with `code`; what Exit, a restart and the signals use. The
  // request holds from here on: nothing new starts before the program has ended.
  void RequestQuit(int code);

  CMainFrame* MainFrame() const { return frame_.get(); }

  bool RestartOnExit = false;
  QString ModulePath;  // the executable a restart starts

 private:
  void WatchForTheEnd();

  AppEnvironment environment_;
  // Before the frame, which shows it, and kept until the program has ended.
  DiagnosticLog log_;
  DebugSink previousTap_;
  std::unique_ptr<InstanceLock> InstanceSemaphore;
  SystemTickClock systemClock_;
  std::unique_ptr<Prompts> ownPrompts_;
  std::unique_ptr<ProfileStore> profile_;
  std::unique_ptr<AutostartList> autostart_;
  std::unique_ptr<CMainFrame> frame_;
  QuitRequest quitRequest_;
  std::unique_ptr<ShutdownSignals> signals_;
  QTranslator qtRussian_;
  int quitCode_ = 0;
};

}  // namespace korvalen
