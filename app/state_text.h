#pragma once
// The tray's tooltip for a run state, which the status window also shows.

#include <QString>
#include <cstdint>

#include "app/run_state.h"

namespace korvalen {

// `seconds`: how long the last download took, for the states that say it.
QString StateText(RunState state, int32_t seconds);

}  // namespace korvalen
