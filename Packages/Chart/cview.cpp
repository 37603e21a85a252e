/*
 * Shows a chart record in a document view. GChartWindow passes its paint, size, mouse, key and
 * drag events on to its GChartView, which finds its ChartRecord by matching the record's
 * viewWindow to the window. A resize or update only marks the record (sizePending 1) and
 * refreshes; the next paint rebuilds the engine chart at the client size through
 * GMarvix_OpenChartControl, then paints it. Opening runs GChartView_Open, AttachToDocument and
 * CreateChart in that order, and a failure after the view exists queues the frame's close. Free
 * functions walk the chart slots of a ViewState to update, close, reload or drop onto each open
 * chart view, and Describe writes a text account of a built chart with the pixel positions of its
 * points.
 */
#include "Chart/cview.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <wx/aui/tabmdi.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/docview.h>
#include <wx/utils.h>

#include "Chart/chartopt.h"
#include "Chart/chartwnd.h"
#include "Drgobj/drgwx.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/cmdtable.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/viewkind.h"
#include "Marvix/viewmodel.h"
#include "Marvix/viewutil.h"
#include "Prefs/prefs.h"
#include "Wx/wxcanvas.h"
#include "Xgraph/xgraph.h"

namespace {

std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }

// The resolution the chart is measured and painted at: the screen's.
constexpr double kScreenPpi = 96.0;

}  // namespace

// --- The window ----------------------------------------------------------------------------------

GChartWindow::GChartWindow(wxWindow* parent, GChartView* view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE), view_(view) {
  // The paint handler clears and draws the whole window, so the toolkit's own background erase is
  // turned off.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(*wxWHITE);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    // view_ is set to null when the view closes or is destroyed, so events that arrive later reach
    // nothing.
    if (view_ != nullptr) view_->OnDraw(&dc);
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    // A size change only marks the record; the rebuild at the new size happens in the next OnDraw.
    if (view_ != nullptr) view_->MarkForRebuild();
    event.Skip();
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    SetFocus();
    // The window takes the focus on a click, so that the key handler below gets the keys.
    if (view_ != nullptr) GMarvix_ReportOnce(view_->OnLeftDown(e.GetX(), e.GetY()));
  });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
    if (view_ != nullptr) GMarvix_ReportOnce(view_->OnDoubleClick(e.GetX(), e.GetY()));
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    if (view_ != nullptr) GMarvix_ReportOnce(view_->OnMouseMove(e.GetX(), e.GetY()));
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    if (view_ != nullptr) GMarvix_ReportOnce(view_->OnLeftUp(e.GetX(), e.GetY()));
  });
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
    if (view_ != nullptr) GMarvix_ReportOnce(view_->OnRightDown(e.GetX(), e.GetY()));
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    // A lost capture ends any legend drag, so its inverted strip does not stay on screen.
    if (view_ != nullptr) view_->CancelLegendDrag();
  });
  // Shift+Enter opens the dimension window, Ctrl+C and Ctrl+Insert copy the chart; the keys that
  // would move the keyboard to another control stay here. Every other key goes on, so that the
  // menus' keys (Alt and a letter) and the accelerators work with the chart in front.
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    GMainFrame* frame = GMarvix_MainFrame();
    if (frame == nullptr || view_ == nullptr) return;
    int command = 0;
    if ((e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) && e.ShiftDown()) command = 31311;
    if ((e.GetKeyCode() == 'C' || e.GetKeyCode() == WXK_INSERT) && e.ControlDown()) command = GCMD_CHART_COPY;
    if (command != 0) {
      wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, command));
      return;
    }
    switch (e.GetKeyCode()) {
      case WXK_UP: case WXK_DOWN: case WXK_LEFT: case WXK_RIGHT: case WXK_HOME: case WXK_END:
      case WXK_PAGEUP: case WXK_PAGEDOWN: case WXK_TAB:
        // With Ctrl held, these keys go on like any other key.
        if (!e.ControlDown()) return;
        break;
      default:
        break;
    }
    e.Skip();
  });
  GDrag_AcceptDrops(this);
  Bind(GEVT_DRAG_MOUSE_MOVE, [this](GDragEvent& e) {
    int answer = 0;
    if (view_ != nullptr) GMarvix_ReportOnce(view_->OnDragMouseMove(e.Object(), &answer));
    // The answer stays 0 when there is no view or the view's handler fails before setting it.
    e.SetAnswer(answer);
  });
  Bind(GEVT_DRAG_BUTTON_UP, [this](GDragEvent& e) {
    int answer = 0;
    if (view_ != nullptr) GMarvix_ReportOnce(view_->OnDragButtonUp(e.Object(), &answer));
    e.SetAnswer(answer);
  });
}

// --- Life ----------------------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(GChartView, GMarvixView);

GChartView::GChartView() {
  // Each command runs through RunCommand, and its status is not used here.
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnOptions(); }); }, GCMD_CHART_OPTIONS);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnLinkedDimensions(); }); },
       GCMD_CHART_LINKS);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnSwapAxes(); }); }, GCMD_CHART_SWAP);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnCopy(); }); }, GCMD_CHART_COPY);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return OnPrint(); }); }, GCMD_CHART_PRINT);
  for (int id : {GCMD_CHART_OPTIONS, GCMD_CHART_LINKS, GCMD_CHART_COPY, GCMD_CHART_PRINT}) {
    // These commands are enabled only while the window has a record in one of the chart slots.
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(Record() != nullptr); }, id);
  }
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) {
    const ChartRecord* r = Record();
    // Swapping the axes needs a second dimension to swap with, so it is enabled only for
    // many-series charts.
    e.Enable(r != nullptr && r->ManySeries());
  }, GCMD_CHART_SWAP);
}

GChartView::~GChartView() {
  // The window can outlive its view, so it is told there is no view to call.
  if (window_ != nullptr) window_->view_ = nullptr;
}

bool GChartView::OnCreate(wxDocument* doc, long flags) {
  if (!GMarvixView::OnCreate(doc, flags)) return false;
  window_ = new GChartWindow(GetFrame(), this);
  GetFrame()->Show(true);
  return true;
}

bool GChartView::OnClose(bool deleteWindow) {
  // closing_ is set first, so that a CloseLater during the close does not queue another close.
  closing_ = true;
  CancelLegendDrag();
  ViewState* vs = nullptr;
  if (window_ != nullptr && State(&vs) == STATUS_OK) {
    const std::int32_t slot = GMarvix_FindChartSlot(vs, window_);
    // The record's slot is freed by searching for the slot whose record shows this window.
    if (slot >= 0) GMarvix_FreeChartSlot(vs, slot);
  }
  if (window_ != nullptr) window_->view_ = nullptr;
  window_ = nullptr;
  return GMarvix_ReleaseViewFrame(this, deleteWindow);
}

wxWindow* GChartView::ViewWindow() const { return window_; }

std::string GChartView::KindName() const {
  std::string name;
  return GLangm_GetText(TextId{10600}, &name) == STATUS_OK ? name : std::string();
}

bool GChartView::DisablesCommand(int commandId) const {
  // Save view is the table's; a chart has no view of its own to save, nor items to edit, nor the
  // table window's own commands. The commands on the current dimension's items (select all, hide,
  // sort, groups, ...) would change the table behind the chart, whose series and categories were
  // fixed when it was made: nothing the chart shows would change. Its value axis scales its own
  // numbers, which the table's decimals do not reach. Moving to the previous or next item stays:
  // the chart follows the current items.
  return commandId == 31107 || GMarvix_IsItemListCommand(commandId) || GMarvix_IsDecimalsCommand(commandId) ||
         GMarvix_IsTableWindowCommand(commandId);
}

GViewModel* GChartView::Model() const { return model_ != nullptr ? model_->Model() : nullptr; }

Status GChartView::State(ViewState** out) const { return GMarvix_ViewStateOf(Model(), out); }

wxWindow* GChartView::TableWindow() const { return model_ != nullptr ? model_->GetViewWindow() : nullptr; }

// The chart slots are searched for the record whose viewWindow is this view's window. The result
// is null before CreateChart has opened a chart and after the slot has been freed.
ChartRecord* GChartView::Record() const {
  ViewState* vs = nullptr;
  if (window_ == nullptr || Model() == nullptr || Model()->GetViewState(&vs) != STATUS_OK || vs == nullptr) {
    return nullptr;
  }
  for (std::int32_t i = 0; i < GCHART_SLOTS; ++i) {
    auto* r = static_cast<ChartRecord*>(vs->chartData[At(i)]);
    if (r != nullptr && r->viewWindow == window_) return r;
  }
  return nullptr;
}

Status GChartView::AttachToDocument() {
  auto* doc = dynamic_cast<GMarvixDoc*>(GetDocument());
  if (doc == nullptr || doc->ViewModel() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  model_ = doc->ViewModel();
  initialised_ = true;
  // The chart counts as attached only after CreateChart succeeds. Until then, OnDraw does not
  // rebuild.
  chartAttached_ = false;
  viewAttached_ = true;
  return STATUS_OK;
}

void GChartView::CloseLater() {
  // CloseLater can be reached from several failures in one open, so only the first queues a close.
  if (closing_) return;
  closing_ = true;
  wxWindow* frame = GetFrame();
  if (frame == nullptr) return;
  // The frame's own queue: a frame destroyed first drops the call with its other events.
  frame->CallAfter([frame] { frame->Close(true); });
}

Status GChartView::CreateChart() {
  if (!viewAttached_) return GLOG_TRACE(STATUS_FAILURE);
  wxBusyCursor wait;
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  std::int32_t fileType = 0;
  GLOG_CHECK(Model()->GetFileType(&fileType));
  // A new chart record and engine chart are made only when the file type is 0. Otherwise the view
  // must already find a record for its window.
  if (fileType == 0) {
    std::int32_t category = 0, series = 0;
    std::int32_t slot = -1;
    Status st = GMarvix_ChooseChartDimensions(Model(), &category, &series);
    if (st == STATUS_OK) st = GMarvix_CreateChartRecord(Model(), category, series, &slot);
    if (st != STATUS_OK) {
      // A slot of -2 from GMarvix_CreateChartRecord gets the no-free-slot text; every other
      // failure gets the open-failed text, or a message already pending.
      if (slot == -2) (void)GLangm_SetErrorText(GCHART_TEXT_NO_SLOT, st, st);
      else (void)GMarvix_ChartOpenFailed(st);
      CloseLater();
      return st;
    }
    vs->currentChart = slot;
    const wxSize size = window_->GetClientSize();
    // A 1x1 memory bitmap gives a device context at screen resolution for measuring text, before
    // the window has been painted.
    wxBitmap measure(1, 1);
    wxMemoryDC dc(measure);
    GWxCanvas device(dc, kScreenPpi);
    st = GMarvix_OpenChartControl(window_, vs, std::max(size.x, 1), std::max(size.y, 1), device);
    if (st != STATUS_OK) {
      CloseLater();
      return st;
    }
    GLOG_CHECK(AutoTileIfNotMaximized());
  }
  if (Record() == nullptr) {
    CloseLater();
    return GLOG_TRACE(STATUS_FAILURE);
  }
  chartAttached_ = true;
  return STATUS_OK;
}

Status GChartView::RebuildChart() {
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  // The slot is looked up only to check that the window still has a record.
  // GMarvix_OpenChartControl reopens the record of vs->currentChart.
  const std::int32_t slot = GMarvix_FindChartSlot(vs, window_);
  if (slot < 0) return GLOG_TRACE(STATUS_FAILURE);
  ChartRecord* r = GMarvix_ChartOfSlot(vs, slot);
  if (r == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The mark is cleared before the rebuild, so a failed rebuild is not tried again on every paint.
  r->sizePending = 0;
  const wxSize size = window_->GetClientSize();
  wxBitmap measure(1, 1);
  wxMemoryDC dc(measure);
  GWxCanvas device(dc, kScreenPpi);
  const Status st = GMarvix_OpenChartControl(window_, vs, std::max(size.x, 1), std::max(size.y, 1), device);
  if (st != STATUS_OK) {
    CloseLater();
    return st;
  }
  // The window is refreshed without erasing its background, and the paint handler clears it
  // anyway.
  window_->Refresh(false);
  return STATUS_OK;
}

void GChartView::MarkForRebuild() {
  ChartRecord* r = Record();
  if (r == nullptr) return;
  // Only a 0 mark becomes 1, so any other nonzero value already set is kept.
  if (r->sizePending == 0) r->sizePending = 1;
  if (window_ != nullptr) window_->Refresh(false);
}

void GChartView::OnUpdate(wxView* sender, wxObject* hint) {
  GMarvixView::OnUpdate(sender, hint);
  MarkForRebuild();
}

void GChartView::OnDraw(wxDC* dc) {
  if (dc == nullptr || window_ == nullptr) return;
  if (Model() != nullptr && chartAttached_) {
    ChartRecord* r = Record();
    // A chart marked by a resize or update is rebuilt at the current client size just before it is
    // painted.
    if (r != nullptr && r->sizePending == 1) GMarvix_ReportOnce(RebuildChart());
  }
  Paint(*dc);
}

void GChartView::Paint(wxDC& dc) {
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  ChartRecord* r = Record();
  // Without an engine chart, or after a failed build, the window stays white.
  if (r == nullptr || r->chartHandle == 0 || r->buildStatus != STATUS_OK) return;
  Status st = STATUS_OK;
  // Window device contexts (paint and client DCs) get an anti-aliasing wrapper. Memory and printer
  // DCs are painted as they are.
  if (auto* windowDc = dynamic_cast<wxWindowDC*>(&dc)) {
    // Anti-aliased on the screen, as in the pictures.
    wxGCDC gdc(*windowDc);
    GWxCanvas canvas(gdc, kScreenPpi);
    st = GXgraph_Paint(r->chartHandle, canvas);
  } else {
    GWxCanvas canvas(dc, kScreenPpi);
    st = GXgraph_Paint(r->chartHandle, canvas);
  }
  if (st != STATUS_OK) GMarvix_ReportOnce(st);
  // A legend drag's inverted strip is put back over the new picture.
  if (r->dragRect.Width() > 0 && r->dragRect.Height() > 0) {
    // Inverting twice restores the pixels, so drawing the same strip again removes it.
    dc.SetLogicalFunction(wxINVERT);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(r->dragRect.left, r->dragRect.top, r->dragRect.Width(), r->dragRect.Height());
    dc.SetLogicalFunction(wxCOPY);
  }
}

wxImage GChartView::Picture() const {
  const ChartRecord* r = Record();
  const wxSize size = window_ != nullptr ? window_->GetClientSize() : wxSize(1, 1);
  // The picture is rendered at the window's client size (at least 1x1). A view without a record or
  // chart gives a blank image.
  return GWxCanvas_RenderImage(wxSize(std::max(size.x, 1), std::max(size.y, 1)), [r](GCanvas& canvas) {
    if (r != nullptr && r->chartHandle != 0) (void)GXgraph_Paint(r->chartHandle, canvas);
  });
}

// --- Commands ------------------------------------------------------------------------------------

Status GChartView::OnSwapAxes() {
  ChartRecord* r = Record();
  if (r == nullptr) return STATUS_OK;
  bool changed = false, tooMany = false;
  GLOG_CHECK(GMarvix_SwapChartAxes(r, &changed, &tooMany));
  // A swap that would give too many series shows a message and leaves the chart as it is.
  if (tooMany) return GLangm_MessageBoxCancel(1, GCHART_TEXT_TOO_MANY_SERIES);
  // The chart is rebuilt only when the swap changed the record.
  if (changed) GLOG_CHECK(RebuildChart());
  return STATUS_OK;
}

Status GChartView::OnCopy() {
  ChartRecord* r = Record();
  if (r == nullptr || r->chartHandle == 0) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GXgraph_Copy(r->chartHandle));
  return STATUS_OK;
}

// --- Describe ------------------------------------------------------------------------------------

namespace {

// Maps data coordinates to pixels within the plot rectangle, with y growing upward from
// plot.bottom. With xmin 0, xmax 5, plot.left 10 and a width of 500, x = 2 maps to 10 + 200 = 210.
struct Mapping {
  GCanvasRect plot;
  double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
  int X(double x) const {
    return plot.left + static_cast<int>(std::lround((x - xmin) / (xmax - xmin) * plot.Width()));
  }
  int Y(double y) const {
    return plot.bottom - static_cast<int>(std::lround((y - ymin) / (ymax - ymin) * plot.Height()));
  }
};

std::string Rgb(std::uint32_t c) {
  char text[16];
  // The colour is written as three decimal channel values separated by spaces.
  std::snprintf(text, sizeof text, "%u %u %u", GCanvas_Red(c), GCanvas_Green(c), GCanvas_Blue(c));
  return text;
}

// The colour a series is drawn in, and whether its points are probed: lines and markers at their
// points, flat bars at half their height, slices half way out.
std::uint32_t SeriesColour(const ChartRecord& r, std::int32_t s) {
  // A record without attributes gives colour 0. The per-series vectors are indexed by s as they
  // stand, so s must be within them.
  const ChartAttributes* a = r.attributes.get();
  if (a == nullptr) return 0;
  switch (r.kind) {
    case GCHART_LINE: return GXgraph_PaletteRgb(a->line[At(s)].colour);
    case GCHART_BAR: return a->bar.fill;
    case GCHART_SCATTER: return GXgraph_PaletteRgb(a->scatter[At(s)].colour);
    case GCHART_LINE_MARKER: return GXgraph_PaletteRgb(a->lineMarker[At(s)].markerColour);
    case GCHART_GROUP_BARS: return a->fills[At(s)];
    case GCHART_STACKED_LINE: return GXgraph_PaletteRgb(a->colours[At(s)]);
    case GCHART_PIE: return a->fills[At(s)];
    default: return 0;
  }
}

}  // namespace

Status GChartView::Describe(std::string* out) const {
  const ChartRecord* r = Record();
  if (r == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::ostringstream o;
  // A kind and style with no row in the chart type table print as "?".
  const std::int32_t row = GMarvix_FindChartType(r->kind, r->style);
  const wxSize size = window_->GetClientSize();
  o << "type " << (row >= 0 ? GMarvix_ChartTypes()[At(row)].name : "?") << " kind " << r->kind << " style "
    << r->style << "\n";
  o << "size " << size.x << " " << size.y << "\n";
  o << "build " << r->buildStatus << "\n";
  o << "dimensions category " << r->categoryDim << " series " << r->seriesDim << "\n";
  o << "counts categories " << r->categoryCount << " series " << r->seriesCount << "\n";
  GCanvasRect plot;
  // The plot rectangle stays empty (all zero) without a data handle or when the engine cannot give
  // it.
  if (r->dataHandle != 0 && GXgraph_GetPlotRect(r->dataHandle, &plot) != STATUS_OK) plot = {};
  o << "plot " << plot.left << " " << plot.top << " " << plot.right << " " << plot.bottom << "\n";
  const ChartAxis& value = r->Horizontal() ? r->xAxis : r->yAxis;
  const ChartAxisText& valueText = r->Horizontal() ? r->xAxisText : r->yAxisText;
  if (!r->Pie()) {
    o << "xaxis " << r->xAxis.minimum << " " << r->xAxis.maximum << " " << r->xAxis.step << "\n";
    o << "yaxis " << r->yAxis.minimum << " " << r->yAxis.maximum << " " << r->yAxis.step << "\n";
    o << "valueaxis decimals " << valueText.decimals << " autoscale " << r->autoScale << "\n";
  }
  (void)value;
  o << "legend place " << r->legendPlace << " rows " << r->legendRows << " area " << r->legendArea[0] << " "
    << r->legendArea[1] << " " << r->legendArea[2] << " " << r->legendArea[3] << "\n";
  if (r->HasLegend()) {
    const std::vector<std::string>& texts = r->Pie() ? r->categoryLabels : r->seriesLabels;
    const std::int32_t count = r->Pie() ? r->categoryCount : r->seriesCount;
    for (std::int32_t i = 0; i < count && At(i) < texts.size(); ++i) o << "entry " << i << " " << texts[At(i)] << "\n";
  }
  for (std::size_t i = 0; i < r->titleTexts.size(); ++i) {
    if (r->titleItems[i] != 0) o << "title " << i << " " << r->titleTexts[i] << "\n";
  }
  o << "footnote " << (r->footnoteItem != 0 ? 1 : 0) << "\n";

  // The points and bars with the pixel where their colour shows.
  const std::int32_t a = r->SeriesPerCategory();
  Mapping m{plot, r->xAxis.minimum, r->xAxis.maximum, r->yAxis.minimum, r->yAxis.maximum};
  // An empty or reversed axis range would divide by zero in Mapping, so the account then ends
  // after the header lines.
  if (m.xmax <= m.xmin || m.ymax <= m.ymin) return *out = o.str(), STATUS_OK;
  const bool threeD = (r->kind == GCHART_BAR && (r->style & GCHART_3D_BARS) != 0) ||
                      (r->kind == GCHART_GROUP_BARS && (r->style & GCHART_DEEP) != 0) ||
                      (r->Pie() && (r->style & GCHART_3D_PIE) != 0);
  if (r->Pie()) {
    double total = 0;
    for (std::int32_t c = 0; c < r->categoryCount; ++c) {
      // Only present, positive values take a share of the pie.
      if (r->missing[At(c)] == 0 && r->values[At(c)] > 0) total += r->values[At(c)];
    }
    const double h = r->plotArea[3] - r->plotArea[1];
    const double w = r->plotArea[2] - r->plotArea[0];
    const double sizeFraction = (r->style & GCHART_3D_PIE) != 0 ? 0.9 * std::min(1.333 * h, w / 1.4) : 0.9 * std::min(h, w);
    // The slice points use the same size rule as GMarvix_DrawChartSeries, taken here as a fraction
    // of the smaller client side.
    const double radius = sizeFraction * std::min(size.x, size.y) / 2.0;
    const double cx = plot.left + 0.5 * plot.Width();
    const double cy = plot.top + ((r->style & GCHART_3D_PIE) != 0 ? 0.4 : 0.5) * plot.Height();
    double start = 0;
    for (std::int32_t c = 0; c < r->categoryCount && total > 0; ++c) {
      const double v = r->missing[At(c)] == 0 && r->values[At(c)] > 0 ? r->values[At(c)] : 0.0;
      // Each slice is probed at its middle angle, half way out from the centre. With values 1 and
      // 3 (total 4), slice 0 is at π/4 and slice 1 at (1 + 1.5)/4·2π = 5π/4.
      const double mid = (start + v / 2) / total * 2 * M_PI;
      start += v;
      if (v <= 0) continue;
      const int x = static_cast<int>(std::lround(cx + radius / 2 * std::cos(mid)));
      const int y = static_cast<int>(std::lround(cy - radius / 2 * std::sin(mid)));
      o << "slice " << c << " " << x << " " << y << " " << Rgb(SeriesColour(*r, c)) << (threeD ? " 3d" : "") << "\n";
    }
  } else if (r->values.size() >= At(a * r->categoryCount)) {
    const bool bars = r->kind == GCHART_BAR || r->kind == GCHART_GROUP_BARS;
    const bool stacked = r->Stacked() && r->ManySeries();
    const double width = r->attributes ? (r->kind == GCHART_BAR ? r->attributes->bar.width : r->attributes->barWidth) : 0;
    for (std::int32_t c = 0; c < r->categoryCount; ++c) {
      double below = 0;
      for (std::int32_t s = 0; s < a; ++s) {
        // The values are stored category by category with a entries each, so with 2 series per
        // category, series 1 of category 3 is at k = 7.
        const std::size_t k = At(c) * At(a) + At(s);
        if (r->missing[k] != 0) {
          o << "gap " << s << " " << c << "\n";
          continue;
        }
        const double v = r->values[k];
        double position = c + 1;
        double at = v;
        if (bars && !stacked) {
          // Flat bars are probed at half their height.
          at = v / 2;
          if (r->kind == GCHART_GROUP_BARS && (r->style & GCHART_DEEP) == 0) {
            const double each = width / r->seriesCount;
            // Grouped bars sit side by side about the category centre. With width 0.8 and 4
            // series, each is 0.2 wide, and series 0 sits at c + 1 − 1.5·0.2 = c + 0.7.
            position += (s - (r->seriesCount - 1) / 2.0) * each;
          }
        }
        if (stacked) {
          // Stacked series start where the ones below them ended. Bars are probed at the middle of
          // their segment, and lines at the segment's top.
          at = bars ? below + v / 2 : below + v;
          below += v;
        }
        const int x = r->Horizontal() ? m.X(at) : m.X(position);
        const int y = r->Horizontal() ? m.Y(position) : m.Y(at);
        // Of three-dimensional bars only the front face of the front series shows for sure.
        o << (bars ? "bar " : "point ") << s << " " << c << " " << x << " " << y << " " << Rgb(SeriesColour(*r, s))
          << (threeD && s > 0 ? " 3d" : "") << "\n";
      }
    }
  }
  *out = o.str();
  return STATUS_OK;
}

// --- Opening, template, updates ------------------------------------------------------------------

GChartView* GChartView_OfWindow(wxWindow* window) {
  // A chart window answers directly. Any other window is looked up among the views.
  if (auto* w = dynamic_cast<GChartWindow*>(window)) return w->View();
  return dynamic_cast<GChartView*>(GMarvix_FindViewOfWindow(window));
}

namespace {
wxDocTemplate* g_chartTemplate = nullptr;
}  // namespace

wxDocTemplate* GChartView_RegisterTemplate(wxDocManager* manager) {
  // The template is made once and kept for every later chart view, and it is invisible, so it does
  // not show among the document types offered to the user.
  if (g_chartTemplate == nullptr && manager != nullptr) {
    g_chartTemplate = new wxDocTemplate(manager, "Chart", "*.qxt", "", "qxt", "GMarvixDoc", "GChartView",
                                        CLASSINFO(GMarvixDoc), CLASSINFO(GChartView), wxTEMPLATE_INVISIBLE);
  }
  return g_chartTemplate;
}

Status GChartView_Open(wxDocument* doc, GChartView** out) {
  *out = nullptr;
  auto* marvixDoc = dynamic_cast<GMarvixDoc*>(doc);
  if (marvixDoc == nullptr || marvixDoc->ViewModel() == nullptr || marvixDoc->ViewModel()->Model() == nullptr) {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  GViewModel* vm = marvixDoc->ViewModel()->Model();
  std::int32_t category = 0, series = 0;
  GLOG_CHECK(GMarvix_ChooseChartDimensions(vm, &category, &series));
  bool seriesSelected = false;
  std::int32_t seriesCount = 0, categoryCount = 0;
  GLOG_CHECK(GMarvix_GetChartAxisCounts(vm, category, series, &seriesSelected, &seriesCount, &categoryCount));
  // The series limit applies only when the series dimension has a selection. The category limit
  // always applies, and both are checked before a view is made.
  if (seriesSelected && seriesCount > GCHART_MAX_SERIES) return GLangm_MessageBoxCancel(1, GCHART_TEXT_TOO_MANY_SERIES);
  if (categoryCount > GCHART_MAX_CATEGORIES) return GLangm_MessageBoxCancel(1, GCHART_TEXT_TOO_MANY_CATEGORIES);
  auto* view = GMarvix_CreateView<GChartView>(GChartView_RegisterTemplate(GMarvix_App().DocManager()), doc);
  if (view == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  Status st = view->AttachToDocument();
  if (st == STATUS_OK) st = view->CreateChart();
  if (st != STATUS_OK) {
    // A view whose attach or chart creation failed is discarded, so no empty chart window stays
    // open.
    GMarvix_DiscardView(view);
    return st;
  }
  // The new chart's frame is brought to the front before the view is activated.
  if (auto* frame = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame())) frame->Activate();
  view->Activate(true);
  *out = view;
  return STATUS_OK;
}

GChartView* GChartView_FindActive() { return GMarvix_FindActiveView<GChartView>(); }

namespace {

// Runs act(slot, record, view) for every chart slot whose record has a chart view open, in slot
// order; the first failure stops the walk and is returned.
template <class Act>
Status ForEachChartView(ViewState* vs, Act act) {
  if (vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  for (std::int32_t i = 0; i < GCHART_SLOTS; ++i) {
    ChartRecord* r = GMarvix_ChartOfSlot(vs, i);
    // Slots with no record or no window are passed over, and so are windows that no longer have a
    // chart view.
    if (r == nullptr || r->viewWindow == nullptr) continue;
    GChartView* view = GChartView_OfWindow(static_cast<wxWindow*>(r->viewWindow));
    if (view == nullptr) continue;
    const Status st = act(i, r, view);
    if (st != STATUS_OK) return st;
  }
  return STATUS_OK;
}

}  // namespace

Status GMarvix_UpdateChartWindows(ViewState* vs, bool force) {
  return ForEachChartView(vs, [vs, force](std::int32_t i, ChartRecord* r, GChartView* view) -> Status {
    GChartUpdate update = GChartUpdate::None;
    GLOG_CHECK(GMarvix_CheckChartForUpdate(vs, r, force, &update));
    // For a rebuild the slot becomes current, because GMarvix_OpenChartControl opens the record of
    // currentChart. The rebuild itself waits for the window's next paint.
    if (update == GChartUpdate::Rebuild) {
      vs->currentChart = i;
      r->sizePending = 1;
      view->ViewWindow()->Refresh(false);
    } else if (update == GChartUpdate::Redraw) {
      // A redraw replaces the title texts in place, then marks the view for a rebuild at its next
      // paint.
      GLOG_CHECK(GMarvix_UpdateChartTitleItems(r));
      view->MarkForRebuild();
    }
    return STATUS_OK;
  });
}

Status GMarvix_CloseChartWindows(ViewState* vs) {
  return ForEachChartView(vs, [](std::int32_t, ChartRecord*, GChartView* view) -> Status {
    // Each frame is closed with force, so a view cannot refuse it.
    if (view->GetFrame() != nullptr) view->GetFrame()->Close(true);
    return STATUS_OK;
  });
}

Status GMarvix_DropItemsOnChart(ViewState* vs, std::int32_t dimension, int x, int y, bool* dropped) {
  if (dropped == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *dropped = false;
  // The chart whose shown window holds the point (the toolkit's own search by point can answer
  // another window under GTK).
  return ForEachChartView(vs, [&](std::int32_t, ChartRecord*, GChartView* view) -> Status {
    wxWindow* chart = view->ViewWindow();
    // Once a view has taken the drop, the other views are passed over, so only the first chart in
    // slot order whose window contains the point gets it.
    if (*dropped || chart == nullptr || !chart->IsShownOnScreen() || !chart->GetScreenRect().Contains(x, y))
      return STATUS_OK;
    *dropped = true;
    if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame())) child->Activate();
    // The drop point comes in screen coordinates and goes to the view in its window's client
    // coordinates.
    const wxPoint p = chart->ScreenToClient(wxPoint(x, y));
    return view->DropDimension(dimension, p.x, p.y);
  });
}

Status GMarvix_ReloadChartItems(ViewState* vs) {
  return ForEachChartView(vs, [vs](std::int32_t i, ChartRecord* r, GChartView* view) -> Status {
    const Status st = GMarvix_ReloadChartItemLists(vs, r);
    // A record whose item lists cannot be reloaded shows a message and keeps its chart unchanged.
    // The walk then goes on to the other charts.
    if (st != STATUS_OK) {
      (void)GLangm_MessageBox(0, GCHART_TEXT_RELOAD_FAILED);
      return STATUS_OK;
    }
    // The slot is made current before the rebuild, because the rebuild opens the record of
    // currentChart.
    vs->currentChart = i;
    GLOG_CHECK(view->RebuildChart());
    return STATUS_OK;
  });
}
