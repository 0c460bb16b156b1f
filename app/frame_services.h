#pragma once
// What the main window takes from outside: the clock, the desktop, the profile, the
// operator's answers and the way to end the program. The caller keeps the pointed-to
// objects alive for the frame's life.

#include <QString>
#include <functional>
#include <memory>

#include "platform/autostart.h"
#include "platform/boot_clock.h"
#include "platform/profile_store.h"
#include "platform/quit_request.h"
#include "platform/tick_clock.h"
#include "tray/notification_area.h"
#include "app/prompts.h"

namespace korvalen {

struct FrameServices {
  const TickClock* Clock = nullptr;
  const BootClock* Boot = nullptr;  // for monitoring; null: the machine's own
  std::unique_ptr<NotificationArea> Area;  // handed to the tray
  ProfileStore* Profile = nullptr;
  AutostartList* Autostart = nullptr;
  QString ExePath;                   // for the autostart entry
  Prompts* Questions = nullptr;
  std::function<void(int)> Quit;     // ends the message loop with an exit code
  std::function<void()> RestartOnExit;  // has the program started anew once it has ended
  const QuitRequest* Quitting = nullptr;  // made once the program is asked to end; null: never
  QString StatusPath;                // the status record for monitoring; empty: none
};

}  // namespace korvalen
