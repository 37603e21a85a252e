/*
 * Implements the public table print engine on top of the report printer. Each call checks the
 * engine state, lets the report layer do its part, and then hands the table work to
 * GTablePrintImpl. The engine moves from Begin through LayOutTable, the page queries and
 * PrintPage, then EndLayout and End, tracked by the begun and laidOut flags of the implementation.
 * Steps undo what they already did on failure, in reverse order. An engine whose implementation
 * could not be allocated answers each status-returning call except LayOut with STATUS_FAILURE.
 */
#include "Tprint/tprint.h"

#include "Log/log.h"
#include "Tprint/tprint_p.h"

// An allocation failure is only logged: impl_ stays null and the methods report failure instead of
// the constructor throwing.
GTablePrint::GTablePrint() {
  try {
    impl_ = std::make_unique<GTablePrintImpl>();
  } catch (...) {
    (void)GLOG_TRACE(STATUS_NO_MEMORY);
  }
}

// A destructor cannot return a status, so an engine that is still begun is ended here and any
// error is only logged.
GTablePrint::~GTablePrint() {
  if (impl_ && impl_->begun) {
    const Status st = End();
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  }
}

bool GTablePrint::IsTableBegun() const { return impl_ && impl_->begun; }
bool GTablePrint::IsTableLaidOut() const { return impl_ && impl_->laidOut; }
const GTablePrintMetrics* GTablePrint::Metrics() const { return impl_ ? &impl_->metrics : nullptr; }
const std::vector<GTprintAxisEntry>* GTablePrint::RowEntries() const { return impl_ ? &impl_->rowEntries : nullptr; }
const std::vector<GTprintAxisEntry>* GTablePrint::ColumnEntries() const {
  return impl_ ? &impl_->columnEntries : nullptr;
}

Status GTablePrint::Begin() {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (impl_->begun) return GLOG_TRACE(STATUS_PGFAC_BEGUN);
  impl_->begun = false;
  // The report layer is begun first; a failure while making or installing the options ends it
  // again, so a failed Begin leaves the engine not begun.
  GLOG_CHECK(GTableReportPrinter::Begin());
  Status st = STATUS_OK;
  try {
    GTablePrintOptions* made = nullptr;
    st = GTprint_CreateTablePrintOptions(&made);
    if (st == STATUS_OK) {
      st = impl_->options.Assign(made);
      // Options that the counted pointer did not take have no other owner, so they are deleted
      // here.
      if (st != STATUS_OK) delete made;
    }
    if (st == STATUS_OK) st = SetReportOptions(impl_->options.Pointee());
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (st != STATUS_OK) {
    const Status ended = GTableReportPrinter::End();
    if (ended != STATUS_OK) (void)GLOG_TRACE(ended);
    return GLOG_TRACE(st);
  }
  // begun is set only after every step succeeded, and laidOut starts false for the first job.
  impl_->begun = true;
  impl_->laidOut = false;
  return STATUS_OK;
}

Status GTablePrint::LayOut(PtrWgdi&, GJobStatusBase*) { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }

Status GTablePrint::LayOutTable(PtrWgdi& dc, GJobStatusBase* status, GViewModel* view, bool selectionOnly) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->begun) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (impl_->laidOut) return GLOG_TRACE(STATUS_PGFAC_LAID_OUT);
  if (view == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GTablePrintOptions* options = impl_->options.Pointee();
    // The options enter layout on the view before the report layer lays out the page, and the
    // table is then laid out in the rectangle the report layer leaves. Each failure undoes the
    // earlier steps in reverse, and a cancellation is passed up untraced.
    GLOG_CHECK(options->BeginLayout(view));
    Status st = GTableReportPrinter::LayOut(dc, status);
    if (st != STATUS_OK) {
      const Status undo = options->EndLayout();
      if (undo != STATUS_OK) (void)GLOG_TRACE(undo);
      return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
    }
    GWgdiRect table;
    st = GetTableRect(&table);
    if (st == STATUS_OK) st = impl_->LayOut(table, view, selectionOnly, dc, status);
    if (st != STATUS_OK) {
      Status undo = GTableReportPrinter::EndLayout();
      if (undo != STATUS_OK) (void)GLOG_TRACE(undo);
      undo = options->EndLayout();
      if (undo != STATUS_OK) (void)GLOG_TRACE(undo);
      // A layout that the user must see has made its message the pending text.
      return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GTablePrint::GetPageCount(std::uint32_t* out) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->begun) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!impl_->laidOut) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  GLOG_CHECK(impl_->GetPageCount(out));
  return STATUS_OK;
}

Status GTablePrint::HasPage(PtrWgdi&, std::uint32_t page, bool* out) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->begun) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!impl_->laidOut) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  GLOG_CHECK(impl_->HasPage(page, out));
  return STATUS_OK;
}

Status GTablePrint::PrintPage(PtrWgdi& dc, std::uint32_t page, PtrPrnreg& list) {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->begun) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!impl_->laidOut) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  // The report layer adds its regions first; its status, whatever it is, is passed up unchanged.
  Status st = GTableReportPrinter::PrintPage(dc, page, list);
  if (st != STATUS_OK) return st;
  // The implementation prints with the device context of this call, not with the one of the
  // layout.
  GLOG_CHECK(impl_->dc.Assign(dc));
  st = impl_->PrintPage(page, list);
  // A page outside the printout is returned as STATUS_TPRINT_NO_PAGE without tracing.
  if (st != STATUS_OK) return st == STATUS_TPRINT_NO_PAGE ? st : GLOG_TRACE(st);
  return STATUS_OK;
}

Status GTablePrint::EndLayout() {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->begun) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!impl_->laidOut) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  GLOG_CHECK(impl_->DropLayout());
  impl_->laidOut = false;
  // laidOut is cleared once the table layout is dropped. The report layer and the options then
  // both end their layout even if one fails, and the first error is returned.
  Status st = GTableReportPrinter::EndLayout();
  try {
    const Status ended = impl_->options.Pointee()->EndLayout();
    if (st == STATUS_OK) st = ended;
  } catch (...) {
    if (st == STATUS_OK) st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  GLOG_CHECK(st);
  return STATUS_OK;
}

Status GTablePrint::End() {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->begun) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // A job that is still laid out is ended first. begun is cleared before the report layer ends, so
  // a failing report End still leaves the engine not begun.
  if (impl_->laidOut) GLOG_CHECK(EndLayout());
  impl_->begun = false;
  GLOG_CHECK(GTableReportPrinter::End());
  return STATUS_OK;
}

Status GTablePrint::GetPrintable(PtrTablePrintOptions& out) const {
  if (!impl_) return GLOG_TRACE(STATUS_FAILURE);
  if (!impl_->begun) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // The caller shares the engine's own options object through a counted reference.
  GLOG_CHECK(out.Assign(impl_->options));
  return STATUS_OK;
}
