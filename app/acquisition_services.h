#pragma once
// What the acquisition takes from outside: the clocks, the profile, the way a quit
// request reaches it and where its status record goes. The caller keeps the pointed-to
// objects alive for the acquisition's life.

#include <QString>

#include "platform/autostart.h"
#include "platform/boot_clock.h"
#include "platform/profile_store.h"
#include "platform/quit_request.h"
#include "platform/tick_clock.h"

namespace korvalen {

struct AcquisitionServices {
  const TickClock* Clock = nullptr;
  const BootClock* Boot = nullptr;  // for monitoring; null: the machine's own
  ProfileStore* Profile = nullptr;
  AutostartList* Autostart = nullptr;
  QString ExePath;                        // for the autostart entry
  const QuitRequest* Quitting = nullptr;  // made once the program is asked to end; null: never
  QString StatusPath;                     // the status record for monitoring; empty: none
};

}  // namespace korvalen
