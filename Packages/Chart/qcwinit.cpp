// The chart engine in the program: started before the window classes with the platform's
// clipboard and printer, stopped at shutdown; and the chart view's print, options and
// linked-dimension commands.
#include <wx/dcmemory.h>

#include "Chart/chartopt.h"
#include "Chart/chartwnd.h"
#include "Chart/cview.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/qxfields.h"
#include "Marvix/viewutil.h"
#include "Popdlg/askprn.h"
#include "Popdlg/popdlg.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Wx/wxcanvas.h"
#include "Wx/wxprint.h"
#include "Xgraph/xgraph.h"

namespace {

// The help context of the print dialog of charts.
constexpr int kPrintHelp = 6;

bool CopyPicture(int width, int height, const GXgraphDraw& draw) {
  return GWxCanvas_CopyToClipboard(wxSize(width, height), draw);
}

// One page with the chart fitted inside its margins, keeping its proportions.
Status PrintPicture(const std::string& title, int width, int height, const GXgraphDraw& draw) {
  GPrintRequest request;
  request.selectionAvailable = false;
  request.pageNumbersAllowed = false;
  request.copies = 1;
  GPrintChoice choice;
  const Status chosen = GPopdlg_AskPrinter(request, HelpContextId{kPrintHelp}, &choice);
  if (chosen == STATUS_CANCELLED) return chosen;
  GLOG_CHECK(chosen);
  std::unique_ptr<GPrintJobDevice> device;
  GLOG_CHECK(GPopdlg_MakeDevice(choice, false, &device));
  auto* pdf = dynamic_cast<GWxPdfDevice*>(device.get());
  // Only devices with a wx page take pictures.
  if (pdf == nullptr) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  // The picture fills the device's own paper within the margin.
  return GWx_PrintPicture(pdf, title, width, height, draw, GWX_PICTURE_MARGIN_HMM);
}

}  // namespace

Status GMarvix_ChartLibraryStart() {
  if (GXgraph_IsStarted()) return STATUS_OK;
  GXgraphPlatform platform;
  platform.copy = CopyPicture;
  platform.print = PrintPicture;
  GLOG_CHECK(GXgraph_Start(platform));
  // Axis numbers read as the table's cells do.
  GXgraph_SetNumberGrouping(GPrefs_GetProgramPreferences().groupThousands);
  return STATUS_OK;
}

void GMarvix_ChartLibraryExit() { GXgraph_Stop(); }

// --- Commands of the chart view -------------------------------------------------------------------

namespace {

// The colours of the default printer: the files this program prints to are in colour; a printer
// named in win.ini's [windows] device entry with a "Colors" count there is taken at its word.
std::int32_t DefaultPrinterColours() {
  const std::string colours = GPosix_GetProfileString("windows", "Colors", "", 16);
  const int n = std::atoi(colours.c_str());
  return n > 0 ? n : (1 << 24);
}

}  // namespace

Status GChartView::OnPrint() {
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  if (GMarvix_HasEmptyDimension(vs)) return GLOG_TRACE(STATUS_FAILURE);
  ChartRecord* r = Record();
  if (r == nullptr || r->chartHandle == 0) return STATUS_OK;
  // The print is titled as the chart reads: the table's title and the chart's title lines.
  std::string document, title;
  GLOG_CHECK(GMarvix_GetTitleAndDocumentName(vs->owner, &document, &title, 255));
  GLOG_CHECK(GXgraph_SetChartName(r->chartHandle,
                                  GMarvix_ChartPrintTitle(title.empty() ? document : title, *r).c_str()));
  if (r->kind != GCHART_LINE || DefaultPrinterColours() >= 7) {
    wxBusyCursor wait;
    const Status st = GXgraph_Print(r->chartHandle);
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
    window_->Refresh(false);
    return STATUS_OK;
  }
  bool onlySeven = false;
  if (r->seriesCount > 7) {
    int answer = 0;
    GLOG_CHECK(GLangm_Question(2, &answer, GCHART_TEXT_MONO_SERIES));
    if (answer == 1) return STATUS_CANCELLED;
    onlySeven = answer == 3;
  }
  Status st = STATUS_OK;
  {
    GChartMonoPrint mono(r, onlySeven);
    st = RebuildChart();
    if (st == STATUS_OK) {
      wxBusyCursor wait;
      st = GXgraph_Print(r->chartHandle);
    }
  }
  // The screen's chart again, with its own styles, whatever the print did.
  const Status rebuilt = RebuildChart();
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  GLOG_CHECK(rebuilt);
  return STATUS_OK;
}

Status GChartView::OnOptions() {
  ChartRecord* r = Record();
  if (r == nullptr) return STATUS_OK;
  GChartOptionsRecord options;
  GLOG_CHECK(GMarvix_InitChartOptions(*r, &options));
  int result = 0;
  GLOG_CHECK(GMarvix_ChartOptions(GetFrame(), &options, &result));
  if (result == 0) return STATUS_CANCELLED;
  bool changed = false;
  GMarvix_ApplyChartOptions(r, options, &changed);
  if (changed) GLOG_CHECK(RebuildChart());
  if (GetDocument() != nullptr) GetDocument()->UpdateAllViews();
  return STATUS_OK;
}

Status GChartView::OnLinkedDimensions() {
  ChartRecord* r = Record();
  if (r == nullptr) return STATUS_OK;
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  (void)GMarvix_FindChartSlot(vs, window_);
  int result = 0;
  GLOG_CHECK(GMarvix_LinkedDimensionsDialog(GetFrame(), vs, r, &result));
  if (result == 0) return STATUS_CANCELLED;
  if (GetDocument() != nullptr) GetDocument()->UpdateAllViews();
  return STATUS_OK;
}
