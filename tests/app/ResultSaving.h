#pragma once
// Save result as the user gives it: the path answered in the save dialog, the command, and
// the wait until the save that runs beside the window has ended and been reported.

#include <QString>

class CMainFrame;

namespace fw {
class ScriptedDialogProvider;
}

// False when the command could not run or the save did not end within ten seconds.
bool SaveResultThroughWindow(CMainFrame& frame, fw::ScriptedDialogProvider& dialogs, const QString& path);
// Runs the event loop until no result save runs; false after ten seconds.
bool WaitForResultSave(CMainFrame& frame);
