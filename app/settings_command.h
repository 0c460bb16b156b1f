#pragma once
// The settings dialog that CMainFrame::OnSettings is showing, if any.

namespace korvalen {

class CSettingsDlg;

// Set while OnSettings runs the dialog, null otherwise; a second Settings command
// brings this one back instead of opening another.
extern CSettingsDlg* OpenSettingsDialog;

}  // namespace korvalen
