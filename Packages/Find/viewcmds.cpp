/*
 * Adapts the find, find-next, sort, time-series and fiscal-year commands to the handler form that
 * GMarvix_RegisterViewCommand takes. Each handler ignores its int argument and forwards the view
 * to the command's own function. GFind_RegisterViewCommands binds the five handlers to their
 * command IDs.
 */
#include "Find/viewcmds.h"

#include "Find/finddlg.h"
#include "Find/sortcmd.h"
#include "Find/tsdlg.h"
#include "Log/log.h"
#include "Marvix/cmdtable.h"
#include "Marvix/marvixview.h"

namespace {

// The cell values can be searched except in a dimension view.
Status Find(GMarvixView& view, int) {
  int kind = GVIEW_TABLE;
  // If the view kind cannot be read, the failure is returned and no search starts.
  GLOG_CHECK(view.GetViewKind(&kind));
  return GMarvix_FindItems(&view, kind != GVIEW_DIMENSION);
}

Status FindNext(GMarvixView& view, int) { return GMarvix_FindNext(&view); }
Status SortItems(GMarvixView& view, int) { return GMarvix_SortItems(&view); }
Status TimeSeries(GMarvixView& view, int) { return GMarvix_TimeSeriesSettings(&view); }
Status FiscalYear(GMarvixView& view, int) { return GMarvix_FiscalYear(&view); }

}  // namespace

void GFind_RegisterViewCommands() {
  GMarvix_RegisterViewCommand(GCMD_FIND, Find);
  GMarvix_RegisterViewCommand(GCMD_FIND_NEXT, FindNext);
  GMarvix_RegisterViewCommand(GCMD_SORT_ITEMS, SortItems);
  GMarvix_RegisterViewCommand(GCMD_TIME_SERIES, TimeSeries);
  GMarvix_RegisterViewCommand(GCMD_FISCAL_YEAR, FiscalYear);
}
