// The user interface's side of the file-dialog seam (Langm/dlgseam.h): GTK's native file and
// folder choosers through wxFileDialog and wxDirDialog. A name the accept check refuses shows the
// dialog again at that name. Under MARVIX_TEST=1 the program installs nothing, so the seam logs
// every dialog and answers it from the script.
//
// GTK's chooser appends no extension to a typed name; the accept check completes it from the type
// selected, as the dialogs' callers expect.
#pragma once

#include "Langm/dlgseam.h"

class GWxFileDialogs : public GFileDialogs {
 public:
  Status ChooseFile(const GFileRequest& request, std::string* path, int* typeIndex) override;
  Status ChooseFolder(const GFolderRequest& request, std::string* path) override;
  // The print dialog of Wx/wxprint.h.
  Status ChoosePrinter(const GPrintRequest& request, GPrintChoice* choice) override;
};
