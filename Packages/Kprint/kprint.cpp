/*
 * Wraps the page printer so that each report page gets the report's page areas and a table
 * rectangle for the table engine. Two flags gate every call: begun_ runs from a successful Begin
 * to End, and laidOut_ from a successful LayOut to EndLayout. Each failing step undoes what it had
 * already started, so the flags and the base printer stay in step. LayOut and PrintPage both go
 * through ReportPage; LayOut runs it on page 0 without drawing, so table_ is measured before any
 * page is printed and is then recomputed for each printed page.
 */
#include "Kprint/kprint.h"

#include "Langm/langm.h"
#include "Log/log.h"

// Ends an unfinished report so the base printer's End still runs. A destructor cannot return a
// status, so a failure here is only traced.
GTableReportPrinter::~GTableReportPrinter() {
  if (begun_) {
    const Status st = End();
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  }
}

Status GTableReportPrinter::Begin() {
  if (begun_) return GLOG_TRACE(STATUS_PGFAC_BEGUN);
  begun_ = false;
  GLOG_CHECK(GPagePrinter::Begin());
  Status st = STATUS_OK;
  try {
    GTableReportOptions* made = nullptr;
    st = GKprint_CreateReportOptions(&made);
    if (st == STATUS_OK) {
      st = options_.Assign(made);
      // made stays owned here until Assign succeeds, so it is deleted only when Assign fails.
      if (st != STATUS_OK) delete made;
    }
    // The new options become the base printer's template, so its header, title and footer are
    // filled from them.
    if (st == STATUS_OK) st = SetPageTemplate(options_.Pointee());
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  // Undoes the base Begin, so a failed Begin leaves the printer fully unbegun and Begin can be
  // called again.
  if (st != STATUS_OK) {
    const Status ended = GPagePrinter::End();
    if (ended != STATUS_OK) (void)GLOG_TRACE(ended);
    return GLOG_TRACE(st);
  }
  begun_ = true;
  laidOut_ = false;
  return STATUS_OK;
}

Status GTableReportPrinter::SetReportOptions(GTableReportOptions* options) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (options == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Replaces both the printer's own reference and the template, so ReportPage and the base printer
  // read the same options.
  GLOG_CHECK(options_.Assign(options));
  GLOG_CHECK(SetPageTemplate(options));
  return STATUS_OK;
}

Status GTableReportPrinter::LayOut(PtrWgdi& dc, GJobStatusBase* status) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (laidOut_) return GLOG_TRACE(STATUS_PGFAC_LAID_OUT);
  try {
    PtrStrmap fields;
    GLOG_CHECK(options_.Pointee()->GetFieldValues(fields));
    GLOG_CHECK(LayOutPage(dc, fields.Pointee(), status));
    // If the pen cannot be made, the base layout just done is undone and laidOut_ stays false.
    if (framePen_.Create(35, 0) != STATUS_OK) {
      const Status undo = GPagePrinter::EndLayout();
      if (undo != STATUS_OK) (void)GLOG_TRACE(undo);
      return GLOG_TRACE(STATUS_FAILURE);
    }
    Status st = STATUS_OK;
    try {
      // A throwaway region list: this pass draws nothing and only fixes table_ for GetTableRect.
      PtrPrnreg scratch;
      GPrintRegionList* list = nullptr;
      st = GPrnreg_CreateRegionList(&list);
      if (st == STATUS_OK) {
        st = scratch.Assign(list);
        if (st != STATUS_OK) delete list;
      }
      if (st == STATUS_OK) st = ReportPage(dc, 0, scratch, false);
    } catch (...) {
      st = GLog_CaughtToStatus(__FILE__, __LINE__);
    }
    // Undoes in reverse order of setup: the pen first, then the base layout.
    if (st != STATUS_OK) {
      if (framePen_.Delete() != STATUS_OK) (void)GLOG_TRACE(STATUS_FAILURE);
      const Status undo = GPagePrinter::EndLayout();
      if (undo != STATUS_OK) (void)GLOG_TRACE(undo);
      return GLOG_TRACE(st);
    }
  }
  GLOG_CATCH_ALL
  laidOut_ = true;
  return STATUS_OK;
}

Status GTableReportPrinter::PrintPage(PtrWgdi& dc, std::uint32_t page, PtrPrnreg& list) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!laidOut_) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  // Draws this time, and recomputes table_ for the given page.
  GLOG_CHECK(ReportPage(dc, page, list, true));
  return STATUS_OK;
}

Status GTableReportPrinter::HasPage(PtrWgdi&, std::uint32_t, bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!laidOut_) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  *out = true;
  return STATUS_OK;
}

Status GTableReportPrinter::GetTableRect(GWgdiRect* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!laidOut_) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  *out = table_;
  return STATUS_OK;
}

Status GTableReportPrinter::EndLayout() {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!laidOut_) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  // laidOut_ is cleared first, so even a failing pen delete or base EndLayout leaves the printer
  // out of layout.
  laidOut_ = false;
  if (framePen_.Delete() != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GPagePrinter::EndLayout());
  return STATUS_OK;
}

Status GTableReportPrinter::End() {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // An open layout is closed first. begun_ is cleared only after the base End succeeds, so after a
  // failure the destructor calls End again.
  if (laidOut_) GLOG_CHECK(EndLayout());
  GLOG_CHECK(GPagePrinter::End());
  begun_ = false;
  return STATUS_OK;
}

Status GTableReportPrinter::ReportPage(PtrWgdi& dc, std::uint32_t page, PtrPrnreg& list, bool draw) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  try {
    GTableReportOptions* options = options_.Pointee();
    PtrStrmap fields;
    GLOG_CHECK(options->GetFieldValues(fields));
    GPrintTextOption title;
    GLOG_CHECK(options->GetTitle(&title));
    PtrPrintArea titleArea;
    std::string kept;
    // An own title replaces the title area's text only while the areas are placed. The area's
    // previous text is kept so it can be put back.
    if (title.useOwnText) {
      GLOG_CHECK(options->GetArea(GAREA_TITLE, titleArea));
      GLOG_CHECK(titleArea.Pointee()->GetText(&kept));
      GLOG_CHECK(titleArea.Pointee()->SetText(title.text));
    }
    Status st = PlacePageAreas(dc, page, fields.Pointee(), list, draw);
    // The old text is restored even when placing failed. A restore failure is returned only if
    // placing had succeeded, so the first error is the one reported.
    if (title.useOwnText) {
      const Status back = titleArea.Pointee()->SetText(kept);
      if (st == STATUS_OK) st = back;
    }
    // The page areas may have made their message the pending text: passed on untraced again.
    if (st != STATUS_OK) return st;
    // table_ starts as the whole body; ReportArea then takes the second title and then the source
    // out of it, in that order.
    GLOG_CHECK(GetBodyRect(&table_));
    bool notFitted = false;
    GLOG_CHECK(ReportArea(GAREA_SECOND_TITLE, list, dc, draw, &notFitted));
    // A second title that does not fit stops the page before the source is placed; the message
    // text is set and its status returned.
    if (notFitted) return GLangm_SetErrorText(GKPRINT_TEXT_SECOND_TITLE_TOO_BIG, STATUS_KPRINT_SECOND_TITLE_TOO_BIG);
    GLOG_CHECK(ReportArea(GAREA_SOURCE, list, dc, draw, &notFitted));
    if (notFitted) return GLangm_SetErrorText(GKPRINT_TEXT_SOURCE_TOO_BIG, STATUS_KPRINT_SOURCE_TOO_BIG);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GTableReportPrinter::ReportArea(std::uint32_t number, PtrPrnreg& list, PtrWgdi& dc, bool draw,
                                       bool* notFitted) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  try {
    GTableReportOptions* options = options_.Pointee();
    PtrPrintArea area;
    GLOG_CHECK(options->GetArea(number, area));
    std::string text;
    GLOG_CHECK(options->GetAreaText(number, 0, &text));
    // PlaceArea gets table_ as the rectangle the area's room is taken from, and gets the frame pen
    // made in LayOut.
    GLOG_CHECK(PlaceArea(dc, list, area, &table_, text, &framePen_, draw, notFitted));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
