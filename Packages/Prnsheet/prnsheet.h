// The print setup sheet of table views: spacing, fonts and texts of the printed page.
//
// GPrndlg_RunPrintSetup shows the sheet over the print options of the table print engine and
// edits them in place: OK applies the pages to the options for the rest of the run; the save
// button applies them and also stores them through the print settings store (Prefs/prefs.h);
// Cancel applies nothing. The pages' rules live in Prndlg/prndlg.h; here are their windows.
//
// Answers 0 after OK or the save button, 2 after Cancel, another status on failure (the options
// keep what the pages applied before it; the settings file is written only by the save button).
#pragma once

#include <string>

#include "Dialog/dialog.h"
#include "Log/status.h"

class GViewModel;
class GPrintOptions;
class GPrintPrefsBase;
class GTablePrintOptions;

[[nodiscard]] Status GPrndlg_RunPrintSetup(GViewModel* view, GPrintOptions* printOptions, GPrintPrefsBase* store,
                                           GTablePrintOptions* options);

// The sheet shown, for the test control: null when none is.
GPropertySheet* GPrndlg_CurrentSheet();
// What the sheet shows: its pages, the page shown, the OK button's state, and the controls of the
// page shown.
std::string GPrndlg_DumpSheet();
