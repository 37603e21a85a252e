#include "Marvix/closecheck.h"

#include "Log/log.h"

Status GMarvix_DecideClose(const GCloseFacts& f, const GCloseSteps& steps, bool* mayClose, bool* unsaved) {
  *mayClose = false;
  *unsaved = f.docUnsaved;
  if (f.commandRunning) {
    if (steps.refuseBusy) {
      const Status st = steps.refuseBusy();
      if (st != STATUS_OK && st != STATUS_CANCELLED) GLOG_TRACE(st);
    }
    return STATUS_OK;
  }
  const bool alwaysUnsaved = f.docState == 1 || f.docState == 2 || f.docState == 4;
  *unsaved = alwaysUnsaved || f.docUnsaved;
  // A worksheet or a percent distribution (states 1 and 2) holds the user's work only in its
  // temporary table: it is asked about like any other. A table being built (state 4) never is.
  const bool mayAsk = f.docState != 4;
  if (!f.temporary || !mayAsk || (f.fileType == 0 && f.dimensionCount < 2)) {
    *mayClose = true;
    return STATUS_OK;
  }
  GBoxResult answer = GBoxResult::Cancel;
  GLOG_CHECK(steps.ask(&answer));
  if (answer == GBoxResult::Cancel) return STATUS_OK;
  if (answer == GBoxResult::No) {
    *mayClose = true;
    return STATUS_OK;
  }
  if (f.fileType != 0 && f.fileType != 1) {
    *mayClose = true;
    return STATUS_OK;
  }
  const Status saved = steps.save(f.fileType == 0 ? GCloseSave::SaveAs : GCloseSave::Export);
  if (saved == STATUS_CANCELLED) return STATUS_OK;
  if (saved != STATUS_OK) {
    // The work lives only in the temporary table: it stays open.
    GLOG_TRACE(saved);
    if (steps.report) steps.report(saved);
    return STATUS_OK;
  }
  *unsaved = false;
  *mayClose = true;
  return STATUS_OK;
}

namespace {
GCloseSaver g_closeSaver = nullptr;
}  // namespace

void GMarvix_SetCloseSaver(GCloseSaver saver) { g_closeSaver = saver; }

Status GMarvix_SaveBeforeCloseStep(GViewModel* vm, bool exportDimension, GJobStatus* job) {
  if (g_closeSaver == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return g_closeSaver(vm, exportDimension, job);
}
