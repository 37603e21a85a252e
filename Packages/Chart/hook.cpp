// The chart window's mouse and drops: clicks on elements, the legend drag with the table view's
// inverted feedback, double clicks that open the element dialogs, the popup menu and dimensions
// dropped from the table view.
#include <algorithm>

#include <wx/aui/tabmdi.h>
#include <wx/dcclient.h>

#include "Chart/chartopt.h"
#include "Chart/chartwnd.h"
#include "Chart/cview.h"
#include "Drgobj/drgobj.h"
#include "Drgobj/drgwx.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/ctxmenu.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/viewmodel.h"
#include "Wx/langmui.h"
#include "Xgraph/xgraph.h"

namespace {

// Converts a signed index to a container subscript. Every caller checks the range first: the title
// loop runs over [0, GCHART_DIMENSIONS), and category and series are bounded by categoryCount and
// seriesCount. A negative index would wrap to a huge value.
std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }

}  // namespace

// The mode word lives in the table view's ViewState, so the chart and the table view see each
// other's modes. This fails whenever State fails.
Status GChartView::GetMode(std::int32_t* mode) const {
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  *mode = vs->mouseMode;
  return STATUS_OK;
}

Status GChartView::SetMode(std::int32_t mode) {
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  vs->mouseMode = mode;
  return STATUS_OK;
}

// Feedback calls come in pairs: invert the old rectangle, change dragRect, invert the new one. An
// empty rectangle (width or height at most 0) does nothing, so a call after dragRect is reset to
// {} is harmless.
Status GChartView::InvertDragRect() {
  ChartRecord* r = Record();
  if (r == nullptr || window_ == nullptr) return STATUS_OK;
  const GCanvasRect& d = r->dragRect;
  if (d.Width() <= 0 || d.Height() <= 0) return STATUS_OK;
  wxClientDC dc(window_);
  if (!dc.IsOk()) return GLOG_TRACE(STATUS_FAILURE);
  // Inverting with white is its own inverse: drawing the same strip again removes it.
  dc.SetLogicalFunction(wxINVERT);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(d.left, d.top, d.Width(), d.Height());
  dc.SetLogicalFunction(wxCOPY);
  return STATUS_OK;
}

// Only acts in the two legend modes. The strip is inverted away before dragRect is cleared;
// clearing it first would leave the strip painted on the window. The capture, the cursor and the
// mode are then reset.
void GChartView::CancelLegendDrag() {
  std::int32_t mode = 0;
  if (GetMode(&mode) != STATUS_OK) return;
  if (mode != GCHART_MODE_LEGEND_DRAG && mode != GCHART_MODE_LEGEND_ARMED) return;
  if (ChartRecord* r = Record()) {
    (void)InvertDragRect();
    r->dragRect = {};
    r->dragZone = 0;
  }
  if (window_ != nullptr && window_->HasCapture()) window_->ReleaseMouse();
  if (window_ != nullptr) window_->SetCursor(wxNullCursor);
  (void)SetMode(0);
}

// A hit-test item of 0 means nothing was hit. Title items are checked before series, category and
// legend items. Only a hit on a title, a series or the category axis refreshes the table window.
Status GChartView::OnLeftDown(int x, int y) {
  ChartRecord* r = Record();
  if (r == nullptr || r->chartHandle == 0) return STATUS_OK;
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  int category = -1, series = -1;
  const GXgraphItem item = GXgraph_HitTestAt(r->chartHandle, x, y, &category, &series);
  if (item == 0) return STATUS_OK;
  GViewModel* vm = Model();
  bool hit = true;
  bool notFound = false;
  std::int32_t title = -1;
  // If several dimensions share the item, the last match wins.
  for (std::int32_t i = 0; i < GCHART_DIMENSIONS; ++i) {
    if (r->titleItems[At(i)] == item) title = i;
  }
  // Guards the categoryItems subscripts below.
  const bool inCategories = category >= 0 && category < r->categoryCount;
  if (title >= 0) {
    GLOG_CHECK(vm->SetCurrentDimension(title));
  } else if (r->ManySeries() &&
             (((r->kind == GCHART_GROUP_BARS || r->kind == GCHART_STACKED_LINE) && item == r->seriesItem) ||
              std::find(r->seriesItemIds.begin(), r->seriesItemIds.end(), item) != r->seriesItemIds.end())) {
    // For group bars and stacked lines, the engine's hit test supplies the series. For other
    // kinds, the series is the item's position in seriesItemIds; for example, ids {11, 12, 13} and
    // item 13 give series 2.
    if (r->kind != GCHART_GROUP_BARS && r->kind != GCHART_STACKED_LINE) {
      series = static_cast<int>(std::find(r->seriesItemIds.begin(), r->seriesItemIds.end(), item) -
                                r->seriesItemIds.begin());
    }
    GLOG_CHECK(vm->SetCurrentDimension(r->seriesDim));
    // Items are selected only when both indexes are in range. Otherwise only the current dimension
    // changes.
    if (inCategories && series >= 0 && series < r->seriesCount) {
      GLOG_CHECK(GMarvix_SelectChartItem(vs, r->categoryDim, r->categoryItems[At(category)], &notFound));
      GLOG_CHECK(GMarvix_SelectChartItem(vs, r->seriesDim, r->seriesItems[At(series)], &notFound));
    }
  } else if (!r->ManySeries() && item == r->seriesItem && inCategories) {
    GLOG_CHECK(GMarvix_SelectChartItem(vs, r->categoryDim, r->categoryItems[At(category)], &notFound));
  } else if (item == r->categoryAxisLabelsItem || item == r->axisTitleItem) {
    GLOG_CHECK(vm->SetCurrentDimension(r->categoryDim));
  } else if (item == r->legendItem) {
    GLOG_CHECK(SetMode(GCHART_MODE_LEGEND_ARMED));
    hit = false;
  } else {
    hit = false;
  }
  if (hit) {
    if (wxWindow* table = TableWindow()) {
      table->Refresh(false);
      GLOG_CHECK(GMarvix_RefreshView(table, GREFRESH_TABLE | GREFRESH_ITEMS));
      (void)GMarvix_RefreshDimensionCombo(table);
    }
  }
  return STATUS_OK;
}

// The first move after arming captures the mouse and switches to the drag mode. It shows the
// "DragLegend" cursor, or a hand if that cursor cannot be loaded.
Status GChartView::OnMouseMove(int x, int y) {
  std::int32_t mode = 0;
  GLOG_CHECK(GetMode(&mode));
  ChartRecord* r = Record();
  if (r == nullptr || window_ == nullptr) return STATUS_OK;
  if (mode == GCHART_MODE_LEGEND_ARMED) {
    if (!window_->HasCapture()) window_->CaptureMouse();
    GLOG_CHECK(SetMode(GCHART_MODE_LEGEND_DRAG));
    wxCursor cursor;
    if (GLangm_LoadCursor("DragLegend", &cursor) == STATUS_OK) {
      window_->SetCursor(cursor);
    } else {
      window_->SetCursor(wxCursor(wxCURSOR_HAND));
    }
    mode = GCHART_MODE_LEGEND_DRAG;
  }
  if (mode != GCHART_MODE_LEGEND_DRAG) return STATUS_OK;
  const wxSize size = window_->GetClientSize();
  const std::int32_t zone = GMarvix_ChartHitZone(*r, size.x, size.y, x, y);
  // The feedback is redrawn only when the pointer crosses into another zone, so moving within one
  // zone leaves the screen untouched.
  if (zone == r->dragZone) return STATUS_OK;
  GLOG_CHECK(InvertDragRect());
  r->dragRect = GMarvix_LegendDragRect(*r, zone, size.x, size.y);
  r->dragZone = zone;
  GLOG_CHECK(InvertDragRect());
  return STATUS_OK;
}

// A release while only armed was a plain click on the legend, so it just disarms. After a real
// drag, the feedback is erased before the chart is rebuilt at the next paint.
Status GChartView::OnLeftUp(int x, int y) {
  std::int32_t mode = 0;
  GLOG_CHECK(GetMode(&mode));
  ChartRecord* r = Record();
  if (mode == GCHART_MODE_LEGEND_ARMED) {
    GLOG_CHECK(SetMode(0));
    if (window_ != nullptr) window_->SetCursor(wxNullCursor);
    return STATUS_OK;
  }
  if (mode != GCHART_MODE_LEGEND_DRAG || r == nullptr || window_ == nullptr) return STATUS_OK;
  if (window_->HasCapture()) window_->ReleaseMouse();
  window_->SetCursor(wxNullCursor);
  GLOG_CHECK(SetMode(0));
  GLOG_CHECK(InvertDragRect());
  const wxSize size = window_->GetClientSize();
  const std::int32_t zone = GMarvix_ChartHitZone(*r, size.x, size.y, x, y);
  // The zone last shown as feedback wins; the zone under the pointer is used only when dragZone is
  // 0.
  GMarvix_PlaceLegend(r, r->dragZone != 0 ? r->dragZone : zone, x, y, size.x, size.y);
  MarkForRebuild();
  return STATUS_OK;
}

Status GChartView::OnRightDown(int x, int y) {
  // Nothing while the table view (which shares the mode word) drags or selects.
  std::int32_t mode = 0;
  GLOG_CHECK(GetMode(&mode));
  if (mode != 0) return STATUS_OK;
  ChartRecord* r = Record();
  if (r == nullptr || window_ == nullptr) return STATUS_OK;
  // The view's frame is activated before the menu is tracked.
  if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(GetFrame())) child->Activate();
  std::vector<GContextEntry> entries{{GCMD_CHART_OPTIONS, 246}, {GCMD_CHART_LINKS, 247}};
  // Exchanging series and categories is offered only for a chart with many series.
  if (r->ManySeries()) entries.push_back({GCMD_CHART_SWAP, 248});
  entries.push_back({0, 0});
  entries.push_back({GCMD_CHART_COPY, 243});
  entries.push_back({GCMD_CHART_PRINT, 244});
  GLOG_CHECK(GMarvix_TrackContextMenu(window_, entries, x, y));
  return STATUS_OK;
}

Status GChartView::OnDoubleClick(int x, int y) {
  std::int32_t mode = 0;
  GLOG_CHECK(GetMode(&mode));
  // The press of a double click may have armed the legend. Disarming it stops the next move from
  // starting a drag.
  if (mode == GCHART_MODE_LEGEND_ARMED) GLOG_CHECK(SetMode(0));
  ChartRecord* r = Record();
  if (r == nullptr || r->chartHandle == 0) return STATUS_OK;
  int category = -1, series = -1;
  const GXgraphItem item = GXgraph_HitTestAt(r->chartHandle, x, y, &category, &series);
  if (item == 0) return STATUS_OK;
  const int kind = GXgraph_ItemKind(r->chartHandle, item);
  return RunCommand([&] { return ShowElementDialog(kind, item, category, series); });
}

// Dispatches on the engine's kind of the item. Bars, lines and slices edit one element, whose
// index depends on the chart kind: the series for group bars and stacked lines, the category for a
// pie, the position in seriesItemIds for other many-series charts, and 0 otherwise.
Status GChartView::ShowElementDialog(int kind, std::int16_t item, int category, int series) {
  ChartRecord* r = Record();
  if (r == nullptr) return STATUS_OK;
  wxWindow* owner = GMarvix_MainFrame();
  bool changed = false;
  if (kind == GXGRAPH_KIND_LINES || kind == GXGRAPH_KIND_BARS || kind == GXGRAPH_KIND_SLICES) {
    std::int32_t index = 0;
    if (r->kind == GCHART_GROUP_BARS || r->kind == GCHART_STACKED_LINE) {
      index = series;
    } else if (r->kind == GCHART_PIE) {
      index = category;
    } else if (r->ManySeries()) {
      const auto at = std::find(r->seriesItemIds.begin(), r->seriesItemIds.end(), item);
      // An item outside seriesItemIds opens no dialog.
      if (at == r->seriesItemIds.end()) return STATUS_OK;
      index = static_cast<std::int32_t>(at - r->seriesItemIds.begin());
    }
    GChartElement element;
    // If the element cannot be read, no dialog is shown and nothing changes.
    if (GMarvix_GetChartElement(*r, index, &element) != STATUS_OK) return STATUS_OK;
    int result = 0;
    GLOG_CHECK(GMarvix_ElementDialog(owner, GMarvix_ElementDialogOfKind(r->kind), &element, &result));
    if (result == 1) {
      GLOG_CHECK(GMarvix_SetChartElement(r, index, element));
      changed = true;
    }
  } else if (kind == GXGRAPH_KIND_LEGEND) {
    changed = GMarvix_ChooseChartFont(owner, &r->legendFont) == STATUS_OK;
  } else if (kind == GXGRAPH_KIND_AXIS && item == (r->Horizontal() ? r->xAxisItem : r->yAxisItem)) {
    int result = 0;
    GLOG_CHECK(GMarvix_ScaleDialog(owner, r->Horizontal() ? &r->xAxis : &r->yAxis, &result));
    // Dialog result 1 means manual scaling and 2 means automatic; 0 (Cancel) leaves the axis and
    // autoScale alone.
    if (result == 1) r->autoScale = 0;
    if (result == 2) r->autoScale = 1;
    changed = result != 0;
  } else if (kind == GXGRAPH_KIND_AXIS_LABELS) {
    // Worked cases: on a horizontal chart, category labels give true == true, so yAxisText. On a
    // vertical chart, number labels give false == false, which is also yAxisText.
    const bool categoryLabels = item == r->categoryAxisLabelsItem;
    // The category axis is y on a horizontal chart; the numbers belong to the other axis.
    ChartAxisText& text = (categoryLabels == r->Horizontal()) ? r->yAxisText : r->xAxisText;
    changed = GMarvix_ChooseChartFont(owner, &text) == STATUS_OK;
  } else if (kind == GXGRAPH_KIND_TITLE) {
    changed = GMarvix_ChooseChartFont(owner, item == r->axisTitleItem ? &r->axisTitleFont : &r->titleFont) == STATUS_OK;
  } else {
    GLOG_CHECK(GXgraph_DefaultAction(r->chartHandle, item));
  }
  // Other views of the document are updated, and this chart is rebuilt at its next paint rather
  // than now.
  if (changed) {
    if (GetDocument() != nullptr) GetDocument()->UpdateAllViews();
    MarkForRebuild();
  }
  return STATUS_OK;
}

// --- Drops ---------------------------------------------------------------------------------------

namespace {

// Drops are accepted only from the view's own document.
bool SameDocument(const GChartView& view, GDragObject* object) {
  wxDocument* document = nullptr;
  return object != nullptr && object->GetSourceDocument(&document) == STATUS_OK && document != nullptr &&
         document == view.GetDocument();
}

// The dragged dimension: the one the drag names, else the table view's current one.
std::int32_t DraggedDimension(GViewModel* vm, GDragObject* object) {
  std::string name;
  int kind = -1;
  if (object != nullptr && object->GetKind(&kind) == STATUS_OK && kind == GDRAG_KIND_NAME &&
      object->GetName(&name) == STATUS_OK) {
    bool found = false;
    std::int32_t d = -1;
    // A name that matches no dimension falls back to the current dimension. The function returns
    // -1 when there is neither.
    if (vm->FindDimensionByName(name, &found, &d) == STATUS_OK && found) return d;
  }
  std::int32_t d = -1;
  bool has = false;
  if (vm->GetCurrentDimensionIfAny(&d, &has) != STATUS_OK || !has) return -1;
  return d;
}

}  // namespace

// An answer of 0 refuses the drop; a named dimension answers GDRAG_DIM_DROP and an empty drag
// answers GDRAG_ITEMS_DROP. The position is read from the global mouse because the message carries
// no coordinates.
Status GChartView::OnDragMouseMove(GDragObject* object, int* answer) {
  *answer = 0;
  if (!SameDocument(*this, object)) return STATUS_OK;
  int kind = -1;
  GLOG_CHECK(object->GetKind(&kind));
  if (kind == GDRAG_KIND_NAME) *answer = GDRAG_DIM_DROP;
  if (kind == GDRAG_KIND_EMPTY) *answer = GDRAG_ITEMS_DROP;
  ChartRecord* r = Record();
  if (*answer == 0 || r == nullptr || window_ == nullptr) return STATUS_OK;
  const wxPoint p = window_->ScreenToClient(wxGetMousePosition());
  const wxSize size = window_->GetClientSize();
  const std::int32_t zone = GMarvix_ChartHitZone(*r, size.x, size.y, p.x, p.y);
  if (zone == r->dragZone) return STATUS_OK;
  GLOG_CHECK(InvertDragRect());
  r->dragRect = GMarvix_DropFeedbackRect(*r, zone, DraggedDimension(Model(), object), size.x, size.y);
  r->dragZone = zone;
  GLOG_CHECK(InvertDragRect());
  return STATUS_OK;
}

// Feedback is erased before any check, since an earlier move may have drawn it even for a drop
// that is then refused.
Status GChartView::OnDragButtonUp(GDragObject* object, int* answer) {
  *answer = 0;
  ChartRecord* r = Record();
  if (r != nullptr) {
    GLOG_CHECK(InvertDragRect());
    r->dragRect = {};
    r->dragZone = 0;
  }
  if (!SameDocument(*this, object)) return STATUS_OK;
  int kind = -1;
  GLOG_CHECK(object->GetKind(&kind));
  if (kind != GDRAG_KIND_NAME && kind != GDRAG_KIND_EMPTY) return STATUS_OK;
  if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(GetFrame())) child->Activate();
  const wxPoint p = window_->ScreenToClient(wxGetMousePosition());
  // A dimension of -1 makes DropDimension do nothing.
  return DropDimension(DraggedDimension(Model(), object), p.x, p.y);
}

// The zone under (x, y) decides, through GMarvix_ApplyDimensionDrop, whether the dimension becomes
// the series or the categories. Too many series shows text GCHART_TEXT_TOO_MANY_SERIES and returns
// that box's status. A change rebuilds the chart at once, not at the next paint.
Status GChartView::DropDimension(std::int32_t dimension, int x, int y) {
  ChartRecord* r = Record();
  if (r == nullptr || window_ == nullptr || dimension < 0) return STATUS_OK;
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  const wxSize size = window_->GetClientSize();
  const std::int32_t zone = GMarvix_ChartHitZone(*r, size.x, size.y, x, y);
  bool changed = false, tooMany = false;
  GLOG_CHECK(GMarvix_ApplyDimensionDrop(vs, r, dimension, zone, &changed, &tooMany));
  if (tooMany) return GLangm_MessageBoxCancel(1, GCHART_TEXT_TOO_MANY_SERIES);
  if (changed) GLOG_CHECK(RebuildChart());
  return STATUS_OK;
}
