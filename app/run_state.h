#pragma once
// What the tray shows about acquisition.

#include <cstdint>

namespace korvalen {

enum class RunState : int32_t {
  Stopped = 0,  // acquisition switched off
  Running = 1,  // on, nothing waiting to be published
  Working = 2,  // an acquisition is starting, or renames are pending
  Error = 3,    // the last acquisition failed
};

}  // namespace korvalen
