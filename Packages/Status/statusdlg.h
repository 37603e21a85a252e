// The status window of a job: a small modeless dialog (template 5850 of the language bundle) with
// the message line (5852), the gauge (5851), the ticker line (5853) and Cancel. While it is shown
// the main window is disabled; Cancel asks for confirmation (text 5877, Yes/No) and then marks
// the job cancelled, which its next report or tick answers with 2.
#pragma once

#include "Status/jobstat.h"

// The factory the program installs with GJobStatus_SetWindowFactory.
GStatusWindowFactory GStatusDialog_Factory();
// The status window of the running job, or null (the test channel presses its buttons).
class wxDialog;
wxDialog* GStatusDialog_Current();
