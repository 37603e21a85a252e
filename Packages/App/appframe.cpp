/*
 * Wires the main frame's menu commands to the functions that open each window kind, and registers
 * view commands for several command groups. Each window command asks the frame for its active
 * view, opens a window on that view's document, and gives any failure, including one from
 * GetActiveView, to ReportOpened. The catalogue and profile commands instead call
 * GMarvix_ReportError directly with true as its third argument and trace its result.
 * GApp_AddFrameCommands also makes the builder bar hidden and hands it to the frame.
 */
#include "App/appframe.h"

#include "Bbar/bbar.h"
#include "Chart/cview.h"
#include "Derived/viewcmds.h"
#include "Dview/dview.h"
#include "Files/catdlg.h"
#include "Files/prefsdlg.h"
#include "Files/profiledlg.h"
#include "Files/viewcmds.h"
#include "Find/viewcmds.h"
#include "Items/viewcmds.h"
#include "Log/log.h"
#include "Mapview/mapview.h"
#include "Marvix/mainfrm.h"
#include "Marvix/mainfrmcmd.h"
#include "Marvix/marvixview.h"
#include "Marvix/report.h"
#include "Qview/qview.h"
#include "Qview/viewcmds.h"

void GApp_RegisterViewCommands() {
  GItems_RegisterViewCommands();
  GFind_RegisterViewCommands();
  GDerived_RegisterViewCommands();
  GFiles_RegisterViewCommands();
  GQview_RegisterViewCommands();
}

namespace {

// A failure of a frame command goes to the error report as a failed command.
void ReportOpened(GMainFrame* frame, Status st) {
  // Only report outcomes other than STATUS_OK and STATUS_CANCELLED are traced, so a cancelled
  // report leaves no trail entry.
  const Status shown = GMarvix_ReportError(frame, st, false);
  if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
}

}  // namespace

Status GApp_AddFrameCommands(GMainFrame* frame) {
  // A null frame is refused before anything is bound.
  if (frame == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The handlers run after this function returns, so they capture frame by value and nothing else.
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) {
    const Status st = GMarvix_ReportError(frame, GMarvix_RunTableCatalogue(frame), true);
    // Unlike the profile command, this traces STATUS_CANCELLED too.
    if (st != STATUS_OK) GLOG_TRACE(st);
  }, GCMD_CATALOGUE);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) {
    GMarvixView* view = nullptr;
    Status st = frame->GetActiveView(&view);
    GDimview* opened = nullptr;
    // The document is read only when GetActiveView succeeded; otherwise its failure goes straight
    // to the report.
    if (st == STATUS_OK) st = GDimview_OpenCurrent(view->GetDocument(), &opened);
    ReportOpened(frame, st);
  }, GCMD_DIMENSION_WINDOW);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) {
    GMarvixView* view = nullptr;
    Status st = frame->GetActiveView(&view);
    GChartView* opened = nullptr;
    if (st == STATUS_OK) st = GChartView_Open(view->GetDocument(), &opened);
    ReportOpened(frame, st);
  }, GCMD_CHART_OPEN);
  // The query view of the active table document (a second one is not made).
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) {
    GMarvixView* view = nullptr;
    Status st = frame->GetActiveView(&view);
    GQview* opened = nullptr;
    if (st == STATUS_OK) st = GQview_Open(view->GetDocument(), &opened);
    ReportOpened(frame, st);
  }, GCMD_QUERY_VIEW);
  // A map window of the active table.
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) {
    GMarvixView* view = nullptr;
    Status st = frame->GetActiveView(&view);
    CMapView* opened = nullptr;
    if (st == STATUS_OK) st = GMapView_Open(view->GetDocument(), &opened);
    ReportOpened(frame, st);
  }, GCMD_MAP_WINDOW);
  frame->Bind(wxEVT_UPDATE_UI, [frame](wxUpdateUIEvent& event) {
    GMarvixView* view = nullptr;
    // The && order keeps the view from being dereferenced when there is none, so the map command
    // is enabled only for an active view whose document GMapView_CanOpen accepts.
    event.Enable(frame->GetActiveView(&view) == STATUS_OK && view != nullptr &&
                 GMapView_CanOpen(view->GetDocument()));
  }, GCMD_MAP_WINDOW);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) {
    const Status st = GMarvix_ReportError(frame, GMarvix_RunProfileFromCodeList(frame), true);
    if (st != STATUS_OK && st != STATUS_CANCELLED) GLOG_TRACE(st);
  }, GCMD_PROFILE_FROM_CODES);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { ReportOpened(frame, GMarvix_RunPreferences(frame)); },
              GCMD_PREFERENCES);

  // The builder bar at the right of the tabs, shown while the active table has a definition.
  auto* bar = new GBuilderBar(frame);
  bar->Hide();
  // The same bar fills SetBuilderBar's three pointer arguments, together with
  // GBuilderBar::GetBarWidth as a member pointer.
  frame->SetBuilderBar(bar, bar, bar, &GBuilderBar::GetBarWidth);
  return STATUS_OK;
}
