#pragma once
// Where the user's programs keep state that is neither settings nor documents.

#include <QString>

namespace korvalen {

// Linux: $XDG_STATE_HOME when it is an absolute path, ~/.local/state otherwise.
// Windows: the user's local application data folder (%LOCALAPPDATA%).
QString UserStateHome();

}  // namespace korvalen
