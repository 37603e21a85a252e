/*
 * Runs a table view's print command. GMarvix_PrintTable builds a GTablePrintJob over the
 * application's table print engine, print options and job status. The job's overrides carry out
 * the dialog, the layout, each page and the end of the print, and each one records its latest
 * failing status through Keep. The file-level lastPrintStatus holds the outcome of the last print
 * for GMarvix_DumpTablePrint. The view's menu bindings enable the print item only when
 * GMarvix_CanPrintTable answers true.
 */
#include "Tview/tvprint.h"

#include <sstream>

#include <wx/app.h>
#include <wx/window.h>

#include "Kview/kview.h"
#include "Log/log.h"
#include "Marvix/marvix.h"
#include "Marvix/viewutil.h"
#include "Prefs/prefs.h"
#include "Prnsheet/prnsheet.h"
#include "Status/jobstat.h"
#include "Tview/tview.h"

namespace {

// Written only by GMarvix_PrintTable, cancelled results included, and read only by
// GMarvix_DumpTablePrint; it outlives each job.
Status lastPrintStatus = STATUS_OK;

}  // namespace

Status GTablePrintJob::PreparePrinting(GPrintInfo& info) {
  bool selection = false;
  // Selection-only is offered just when the view has some selection, and copies is reset to 1
  // before every dialog.
  GLOG_CHECK(Keep(GMarvix_HasAnySelection(view_, &selection)));
  GLOG_CHECK(Keep(options_.SetSelectionOnly(selection)));
  GLOG_CHECK(Keep(options_.SetCopies(1)));
  const Status st = options_.RunPrintDialog(&info.device, false);
  // Cancel goes back untouched, without Keep or a trace, so a cancelled dialog is not recorded as
  // a failure.
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(Keep(st));
  return STATUS_OK;
}

Status GTablePrintJob::BeginPrinting(PtrWgdi& dc, GPrintInfo&) {
  bool selectionOnly = false;
  GLOG_CHECK(Keep(options_.GetSelectionOnly(&selectionOnly)));
  // This is checked before the engine is touched, so a job without a job status fails with the
  // engine's state unchanged.
  if (jobStatus_ == nullptr) return GLOG_TRACE(Keep(STATUS_NULL_POINTER));
  // A layout left behind by a job that never ended is dropped: every print starts clean.
  if (engine_.IsTableLaidOut()) GLOG_CHECK(Keep(engine_.EndLayout()));
  GLOG_CHECK(Keep(jobStatus_->Begin(false)));
  // jobBegun_ marks that End is owed; every path that calls End clears it first, so End runs at
  // most once per Begin.
  jobBegun_ = true;
  Status st = engine_.LayOutTable(dc, jobStatus_, view_, selectionOnly);
  // On a failed or cancelled layout the job status is ended and the status kept; a cancellation
  // goes back untraced, and other failures are traced.
  if (st != STATUS_OK) {
    if (jobBegun_) {
      jobBegun_ = false;
      const Status ended = jobStatus_->End();
      if (ended != STATUS_OK) (void)GLOG_TRACE(ended);
    }
    Keep(st);
    return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  // The page source must know the job's pages; a failure here drops the layout again (the job
  // does not end a print whose begin step failed).
  std::uint32_t pages = 0;
  st = engine_.GetPageCount(&pages);
  // A layout of zero pages is turned into STATUS_FAILURE and handled like an error from the count
  // itself.
  if (st == STATUS_OK && pages == 0) st = STATUS_FAILURE;
  if (st != STATUS_OK) {
    const Status dropped = engine_.EndLayout();
    if (dropped != STATUS_OK) (void)GLOG_TRACE(dropped);
    if (jobBegun_) {
      jobBegun_ = false;
      const Status ended = jobStatus_->End();
      if (ended != STATUS_OK) (void)GLOG_TRACE(ended);
    }
    Keep(st);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GTablePrintJob::PreparePage(PtrWgdi&, GPrintInfo&) { return STATUS_OK; }

Status GTablePrintJob::PrintPage(PtrWgdi& dc, GPrintInfo& info) {
  try {
    GPrintRegionList* made = nullptr;
    GLOG_CHECK(Keep(GPrnreg_CreateRegionList(&made)));
    PtrPrnreg list;
    const Status held = list.Assign(made);
    // If the holder does not take the list, the raw pointer is still owned here, so it is deleted
    // directly.
    if (held != STATUS_OK) {
      delete made;
      return GLOG_TRACE(Keep(held));
    }
    // Each page gets a fresh region list: the engine fills it for info.currentPage, and the list
    // then draws itself on dc.
    const Status st = engine_.PrintPage(dc, info.currentPage, list);
    if (st != STATUS_OK) return GLOG_TRACE(Keep(st));
    GLOG_CHECK(Keep(list.Pointee()->Draw(dc)));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GTablePrintJob::EndPrinting(PtrWgdi&, GPrintInfo&) {
  // The layout is ended only when one exists, and the job status only when Begin ran; a layout
  // error wins over an End error as the reported status.
  Status st = engine_.IsTableLaidOut() ? engine_.EndLayout() : STATUS_OK;
  if (jobBegun_) {
    jobBegun_ = false;
    const Status ended = jobStatus_->End();
    if (st == STATUS_OK) st = ended;
  }
  GLOG_CHECK(Keep(st));
  // The failure, if any, has been recorded through Keep, and the step still returns OK.
  return STATUS_OK;
}

void GTablePrintJob::EnableMainWindow(bool enable) {
  // Nothing is done when there is no application object or no top window.
  if (wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr) top->Enable(enable);
}

Status GMarvix_CanPrintTable(GViewModel* view, bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = false;
  // A null view is not an error: it answers false with STATUS_OK.
  if (view == nullptr) return STATUS_OK;
  std::int32_t count = 0;
  GLOG_CHECK(view->GetDimensionCount(&count));
  if (count < 1) return STATUS_OK;
  // Without a row dimension the view is one row of cells, and prints as one.
  bool columns = false;
  for (std::int32_t d = 0; d < count; ++d) {
    std::int32_t items = 0;
    GLOG_CHECK(view->GetItemCount(d, &items));
    // Any dimension without items makes the whole view unprintable.
    if (items < 1) return STATUS_OK;
    std::int32_t axis = 0;
    std::int32_t position = 0;
    GLOG_CHECK(view->FindDimensionPlace(d, &axis, &position));
    // For example, dimensions on rows and columns give true, while dimensions that are all on rows
    // give false, since none is on the columns.
    columns = columns || axis == KVIEW_AXIS_COLUMNS;
  }
  *out = columns;
  return STATUS_OK;
}

Status GMarvix_PrintSetup(GViewModel* view) {
  if (view == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GShellApp& app = GMarvix_App();
  try {
    GPrintPrefs prefs;
    PtrTablePrintOptions options;
    // The engine's printable options are fetched on each call and handed, with the application's
    // print options and a fresh prefs object, to the setup sheet.
    GLOG_CHECK(app.TablePrint().GetPrintable(options));
    const Status st = GPrndlg_RunPrintSetup(view, &app.PrintOptions(), &prefs, options.Pointee());
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GMarvix_PrintTable(GViewModel* view) {
  if (view == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GShellApp& app = GMarvix_App();
  GTablePrintJob job(view, app.TablePrint(), app.PrintOptions(), &app.JobStatus());
  GPrintInfo info;
  info.direct = true;
  const Status st = job.Print(app.TablePrint(), info, app.PrintOptions());
  // Stored before the cancel check, so a cancelled print also shows up as the last status.
  lastPrintStatus = st;
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  return STATUS_OK;
}

std::string GMarvix_DumpTablePrint() {
  GTablePrint& engine = GMarvix_App().TablePrint();
  std::ostringstream out;
  out << "begun=" << (engine.IsTableBegun() ? 1 : 0) << " laidout=" << (engine.IsTableLaidOut() ? 1 : 0);
  if (const GTablePrintMetrics* m = engine.Metrics()) {
    // Printed only when the engine has metrics; pages is strips times blocks, so 2 column pages
    // and 3 row pages give pages=6.
    out << " strips=" << m->columnPages.size() << " blocks=" << m->rowPages.size()
        << " pages=" << m->columnPages.size() * m->rowPages.size() << " perpage=" << m->columnsPerPage;
  }
  out << " last=" << lastPrintStatus;
  return out.str();
}

// --- The table view's print command ------------------------------------------------------------

bool GTableView::DisablesCommand(int commandId) const {
  if (commandId != GCMD_TABLE_PRINT) return false;
  bool can = false;
  // An error from the check disables the command, just as a false answer does.
  return GMarvix_CanPrintTable(Model(), &can) != STATUS_OK || !can;
}

void GTableView::OnPrintSetup() { (void)RunCommand([this] { return GMarvix_PrintSetup(Model()); }); }

void GTableView::BindPrintCommands() {
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnPrintSetup(); }, GCMD_TABLE_PRINT_SETUP);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return GMarvix_PrintTable(Model()); }); },
       GCMD_TABLE_PRINT);
  // The menu is shared by every window: a view that can print says so, or the item keeps the grey
  // that a window without dimensions gave it.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!DisablesCommand(GCMD_TABLE_PRINT)); },
       GCMD_TABLE_PRINT);
}
