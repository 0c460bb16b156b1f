#pragma once
// What the main window takes from outside: besides what its acquisition takes, the
// desktop, the operator's answers and the way to end the program. The caller keeps the
// pointed-to objects alive for the frame's life.

#include <QString>
#include <functional>
#include <memory>

#include "app/acquisition_services.h"
#include "app/diagnostic_log.h"
#include "app/prompts.h"
#include "tray/notification_area.h"

namespace korvalen {

struct FrameServices : AcquisitionServices {
  std::unique_ptr<NotificationArea> Area;  // handed to the tray
  Prompts* Questions = nullptr;
  std::function<void(int)> Quit;        // ends the message loop with an exit code
  std::function<void()> RestartOnExit;  // has the program started anew once it has ended
  const DiagnosticLog* Log = nullptr;   // the debug lines the status window shows; null: none
};

}  // namespace korvalen
