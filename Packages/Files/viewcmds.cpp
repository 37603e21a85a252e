/*
 * Registers the save-view and save-extract commands with the base view, and the save offered
 * before a temporary table closes. Both commands reach the view model through ModelOf. Save view
 * exports a dimension view, or a model of file type 1, and sends every other model down the
 * save-as path. Both export and save-as receive an opener that opens a path in a new window of the
 * main frame.
 */
#include "Files/viewcmds.h"

#include "Files/saveas.h"
#include "Files/saveextcmd.h"
#include "Fnutil/fnkind.h"
#include "Kview/kview.h"
#include "Log/log.h"
#include "Marvix/closecheck.h"
#include "Marvix/cmdtable.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/viewmodel.h"

namespace {

// Null when the view has no view model; otherwise whatever Model() returns, which may itself be
// null.
GViewModel* ModelOf(GMarvixView& view) {
  return view.ViewModel() != nullptr ? view.ViewModel()->Model() : nullptr;
}

Status SaveView(GMarvixView& view, int) {
  GViewModel* vm = ModelOf(view);
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  int kind = -1;
  // If GetViewKind fails, the view does not count as a dimension view, so it takes the save-as
  // path unless the file type is 1.
  const bool dimensionView = view.GetViewKind(&kind) == STATUS_OK && kind == GVIEW_DIMENSION;
  std::int32_t fileType = 0;
  GLOG_CHECK(vm->GetFileType(&fileType));
  // A dimension view, and a table without cells, give their current dimension's items.
  const GSavedTableOpener open = [](const std::string& path) {
    wxWindow* opened = nullptr;
    return GMarvix_OpenFileInNewWindow(GMarvix_MainFrame(), path, &opened);
  };
  if (dimensionView || fileType == 1) return GMarvix_ExportView(vm, open);
  FileKind chosen = 0;
  return GMarvix_SaveViewAs(vm, std::string(), &chosen, open, &GMarvix_App().JobStatus());
}

// The model may be null here; it is passed as it is to GMarvix_SaveExtract, together with the
// application's job status.
Status SaveExtract(GMarvixView& view, int) { return GMarvix_SaveExtract(ModelOf(view), &GMarvix_App().JobStatus()); }

}  // namespace

void GFiles_RegisterViewCommands() {
  GMarvix_RegisterViewCommand(31107, SaveView);
  GMarvix_RegisterViewCommand(GCMD_SAVE_EXTRACT, SaveExtract);
  // The save offered before a temporary table closes.
  GMarvix_SetCloseSaver(GMarvix_SaveBeforeClose);
}
