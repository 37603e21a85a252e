// Whether a table's window may close, decided without a window: a view whose command runs never
// closes; a temporary table that holds work offers to save it (Yes, No, Cancel). A save that
// fails keeps the window open, so the temporary table (deleted when it closes) is not lost;
// the failure is reported. The view supplies the question, the saves and the report.
#pragma once

#include <functional>

#include "Langm/msgbox.h"
#include "Log/status.h"

class GJobStatus;
class GViewModel;

struct GCloseFacts {
  bool commandRunning = false;
  int docState = 0;          // document states 1, 2 and 4 always hold unsaved work
  bool docUnsaved = false;
  bool temporary = false;    // the table is deleted when it closes
  int fileType = 0;          // 0 table file, 1 structure only
  int dimensionCount = 0;
};

enum class GCloseSave { SaveAs, Export };

struct GCloseSteps {
  std::function<Status()> refuseBusy;                    // the message that a command runs
  std::function<Status(GBoxResult*)> ask;                // the Yes/No/Cancel question
  std::function<Status(GCloseSave)> save;                // 2: the user cancelled the save
  std::function<void(Status)> report;                    // a failed save
};

// The save a base view offers before its temporary table closes: the save-as dialog, or the export
// of the current dimension's items (exportDimension). The file commands give it at start-up
// (Files/viewcmds.h); without it the save fails.
using GCloseSaver = Status (*)(GViewModel* vm, bool exportDimension, GJobStatus* job);
void GMarvix_SetCloseSaver(GCloseSaver saver);
[[nodiscard]] Status GMarvix_SaveBeforeCloseStep(GViewModel* vm, bool exportDimension, GJobStatus* job);

// *mayClose tells whether the window may close, *unsaved what the document's unsaved flag
// becomes. A failing step is traced and keeps the window open.
[[nodiscard]] Status GMarvix_DecideClose(const GCloseFacts& facts, const GCloseSteps& steps, bool* mayClose,
                                         bool* unsaved);
