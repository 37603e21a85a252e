// The print dialog asked with the help context of the window that prints: the context is on top
// of the help stack while the dialog runs and taken off again whatever the answer.
#pragma once

#include "Langm/dlgseam.h"
#include "Log/status.h"
#include "Resid/resid.h"

// 0 with the user's choice in *choice; 2 when the dialog is cancelled; otherwise the failure of
// the dialog, or of putting the help context on or taking it off.
[[nodiscard]] Status GPopdlg_AskPrinter(const GPrintRequest& request, HelpContextId help, GPrintChoice* choice);
