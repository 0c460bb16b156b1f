#pragma once
// Before the QApplication exists: with no display at all, run on Qt's offscreen
// platform (no tray icon, acquisition on schedule) instead of aborting at start.

namespace korvalen {

// True when it chose the offscreen platform (and said so on the debug channel).
bool ChoosePlatformWithoutDisplay();

}  // namespace korvalen
