// The table view's mouse: selection of cells, rows, columns and page items, resizing of label
// columns, data columns and page boxes, hover cursors and double-clicks. The arithmetic is plain
// functions (tvdrag.h); the handlers apply it to the view.
#include "Tview/tvdrag.h"

#include <algorithm>
#include <memory>

#include <wx/dcclient.h>
#include <wx/graphics.h>

#include "Drgobj/drgwx.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/ctxmenu.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Tview/tview.h"

#include "Derived/notecmd.h"
#include "Marvix/viewutil.h"
#include "Tips/tips.h"
#include "Wx/langmui.h"
#include "Wx/wxboxes.h"

// Taking the max keeps the range valid for std::clamp when upper lies below lower, so the result
// collapses to lower: x 50, lower 100, upper 80 gives 100.
int GTableView_ClampResize(int x, int lower, int upper) { return std::clamp(x, lower, std::max(lower, upper)); }

// An x inside [lower, 32000] is kept at least lower and at most 10 pixels short of the client's
// right edge; any other x gives lower. With lower 60 and clientRight 500, x 600 gives 490, x 40
// gives 60.
int GTableView_ClampCellWidthX(int x, int lower, int clientRight) {
  if (x >= lower && x <= 32000) return std::max(lower, std::min(x, clientRight - 10));
  return lower;
}

void GTableView_BeginItemDrag(GItemDragSelect* drag, int line, int step, int visible) {
  drag->step = std::max(1, step);
  visible = std::max(1, visible);
  drag->start = line / drag->step;
  drag->current = drag->start;
  drag->blockFirst = visible * (drag->start / visible);
  drag->blockLast = drag->blockFirst + visible - 1;
  drag->backwards = false;
  drag->started = true;
  drag->inside = true;
}

bool GTableView_MoveItemDrag(GItemDragSelect* drag, int line) {
  const int ordinal = std::clamp(line / std::max(1, drag->step), drag->blockFirst, drag->blockLast);
  if (ordinal == drag->current) return false;
  drag->backwards = ordinal < drag->current;
  drag->current = ordinal;
  return true;
}

// Anchor and end are positions inside the block (ordinal modulo visible), ordered. Start 5 and
// current 7 with visible 4 give 1 to 3. With shift and a first selected item 0, the range widens
// to 0 to 3.
void GTableView_SelectionRange(const GItemDragSelect& drag, int visible, bool shift, int firstSelected, int* anchor,
                               int* end) {
  visible = std::max(1, visible);
  *anchor = std::min(drag.start, drag.current) % visible;
  *end = std::max(drag.start, drag.current) % visible;
  if (shift && firstSelected >= 0) {
    *anchor = std::min(firstSelected, drag.start % visible);
    *end = std::max(*end, firstSelected);
  }
}

int GTableView_ItemLine(int pressedLine, int firstShown, int currentLine, int span) {
  const int f = std::max(1, span);
  return f * ((pressedLine + firstShown) / f) + currentLine % f;
}

// ---------------------------------------------------------------------------------------------
// The handlers.

namespace {

// The product of the visible counts of the levels after level (the grid lines one item spans).
int Span(const std::vector<std::int32_t>& counts, int level) {
  int span = 1;
  // Zero counts are taken as 1. Counts {2, 3, 4} at level 0 give 12.
  for (std::size_t k = static_cast<std::size_t>(level) + 1; k < counts.size(); ++k) span *= std::max(1, counts[k]);
  return span;
}

// The edge counts as reached within GTV_RESIZE_TOLERANCE pixels on either side, both ends
// included.
bool Near(int x, int edge) { return x >= edge - GTV_RESIZE_TOLERANCE && x <= edge + GTV_RESIZE_TOLERANCE; }

void ReportMouse(Status st) {
  // A cancelled operation is not an error and is not reported.
  if (st == STATUS_OK || st == STATUS_CANCELLED) return;
  const Status shown = GMarvix_ReportError(nullptr, st, false);
  if (shown != STATUS_OK) GLOG_TRACE(shown);
}

}  // namespace

void GTableView::BindMouseEvents() {
  // Without a window nothing is bound.
  if (window_ == nullptr) return;
  GDrag_AcceptDrops(window_);
  window_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
    if (BeginCommand()) return;
    // Press, release, right press and double-click all go through BeginCommand, and a true return
    // drops the event.
    const Status st = HandleLButtonDown(e.ShiftDown(), e.ControlDown(), e.GetX(), e.GetY());
    (void)EndCommand(st);
    window_->SetFocus();
  });
  window_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    if (BeginCommand()) return;
    const Status st = HandleLButtonUp(e.ShiftDown(), e.GetX(), e.GetY());
    (void)EndCommand(st);
  });
  window_->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
    if (BeginCommand()) return;
    const Status st = OnRButtonDown(e.ShiftDown(), e.ControlDown(), e.GetX(), e.GetY());
    (void)EndCommand(st);
  });
  window_->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    // Moves are not wrapped in a command, and Skip lets other handlers see them too.
    ReportMouse(HandleMouseMove(e.GetX(), e.GetY()));
    e.Skip();
  });
  window_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
    if (BeginCommand()) return;
    (void)EndCommand(OnLButtonDblClk(e.GetX(), e.GetY()));
  });
  // Losing the capture or the focus ends whatever mouse mode is running.
  window_->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { CancelMouseMode(); });
  window_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    CancelMouseMode();
    e.Skip();
  });
  window_->Bind(GEVT_DRAG_MOUSE_MOVE, [this](GDragEvent& e) {
    // The answer sent back to the drag manager stays 0 unless the handler sets it.
    int answer = 0;
    ReportMouse(OnDragMouseMove(e.Object(), &answer));
    e.SetAnswer(answer);
  });
  window_->Bind(GEVT_DRAG_BUTTON_UP, [this](GDragEvent& e) {
    int answer = 0;
    ReportMouse(OnDragButtonUp(e.Object(), &answer));
    e.SetAnswer(answer);
  });
  window_->Bind(GEVT_DRAG_NON_CLIENT, [this](GDragEvent& e) { e.SetAnswer(OnDragNonClient(e.Object())); });
}

void GTableView::CancelMouseMode() {
  // The drag this view started ends with its capture or focus.
  GMainFrame* frame = GMarvix_MainFrame();
  // Only a drag this view started is cancelled with the drag manager.
  if (draggingSource && frame != nullptr && frame->DragManager() != nullptr) {
    const Status st = frame->DragManager()->CancelDrag(GDrag_Window(window_));
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
  draggingSource = false;
  (void)EraseDropFeedback();
  ViewState* vs = State();
  if (vs != nullptr && vs->mouseMode != GTV_MODE_NONE) {
    // The resize lines are inverted once more to take them off; this must run before mouseMode is
    // reset, since DrawResizeLines picks the lines by the mode.
    if (vs->mouseMode == GTV_MODE_ROW_HEADER || vs->mouseMode == GTV_MODE_CELL_WIDTH ||
        vs->mouseMode == GTV_MODE_PAGE_BOX) {
      (void)DrawXor([this](wxDC& dc) { DrawResizeLines(dc); });
    }
    vs->mouseMode = GTV_MODE_NONE;
  }
  (void)StopAutoScroll();
  // The item-selection record is owned here; deleting a null pointer does nothing.
  delete itemDragSelect;
  itemDragSelect = nullptr;
}

// --- Resizing ------------------------------------------------------------------------------------

void GTableView::DrawResizeLines(wxDC& dc) {
  ViewState* vs = State();
  if (vs == nullptr || window_ == nullptr) return;
  // The lines are drawn inverted and without antialiasing, so drawing the same lines twice
  // restores the pixels; every caller erases them that way.
  if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
  dc.SetLogicalFunction(wxINVERT);
  dc.SetPen(wxPen(*wxWHITE, 1));
  const GTableLayout& l = Layout();
  const wxSize client = window_->GetClientSize();
  if (vs->mouseMode == GTV_MODE_ROW_HEADER) {
    dc.DrawLine(resizeX, l.dataTop, resizeX, client.y);
  } else if (vs->mouseMode == GTV_MODE_PAGE_BOX) {
    dc.DrawLine(resizeX, 0, resizeX, l.rowHeight);
  } else if (vs->mouseMode == GTV_MODE_CELL_WIDTH) {
    // Cell-width mode previews every column: dataLeft 100 and resizeX 160 give width 60 and lines
    // at 160, 220, 280 across the client; the width check stops the loop when the width is 0 or
    // less.
    const int width = resizeX - l.dataLeft;
    for (int x = resizeX; width > 0 && x < client.x; x += width) dc.DrawLine(x, 0, x, client.y);
  }
  // Later drawing on this context is back to plain copying.
  dc.SetLogicalFunction(wxCOPY);
}

Status GTableView::StartResize(std::int32_t mode, int x, int y, int lower, int upper) {
  ViewState* vs = State();
  if (vs == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  resizeX = x;
  resizePressY = y;
  resizeLower = lower;
  resizeUpper = upper;
  // The mode is set before the first draw because DrawResizeLines chooses the lines by it.
  vs->mouseMode = mode;
  GLOG_CHECK(DrawXor([this](wxDC& dc) { DrawResizeLines(dc); }));
  if (!window_->HasCapture()) window_->CaptureMouse();
  return STATUS_OK;
}

Status GTableView::StartEdgeResize(std::int32_t mode, int x, int y, int count, const std::function<int(int)>& leftOf,
                                   int reserved, bool* started) {
  // The first right edge within reach of x; the line stays 10 pixels inside the box on its left
  // and leaves room for the boxes on its right (and the reserved width).
  for (int k = 0; k < count; ++k) {
    // Edges are tried from the left, and the first one within reach wins.
    if (!Near(x, leftOf(k + 1))) continue;
    const int rightOf = leftOf(count) - leftOf(k + 1);
    // The upper limit never falls below the press point. With left edges 0, 80, 160, 240, x 158
    // picks k 1: rightOf 80, and with a client 600 wide and nothing reserved the upper limit is
    // 510 and the lower limit 90.
    const int upper = std::max(x, window_->GetClientSize().x - reserved - rightOf - 10);
    // Which box is being resized; HandleLButtonUp reads it back to find the dimension whose width
    // changes.
    feedbackPosition = k;
    GLOG_CHECK(StartResize(mode, x, y, leftOf(k) + 10, upper));
    *started = true;
    return STATUS_OK;
  }
  // No edge in reach leaves started as the caller set it.
  return STATUS_OK;
}

Status GTableView::BeginRowHeaderResize(int x, int y, bool* started) {
  *started = false;
  const GTableLayout& l = Layout();
  // Row-level edges are taken only at or below dataTop, and only when the table has dimensions;
  // the column width is kept free to the right.
  if (!l.HasDimensions() || y < l.dataTop) return STATUS_OK;
  GLOG_CHECK(StartEdgeResize(GTV_MODE_ROW_HEADER, x, y, l.RowLevels(), [&l](int k) { return l.RowLevelLeft(k); },
                             l.columnWidth, started));
  return STATUS_OK;
}

Status GTableView::BeginPageBoxResize(int x, int y, bool* started) {
  *started = false;
  const GTableLayout& l = Layout();
  // Page-box edges are taken only in the first row.
  if (y >= l.rowHeight) return STATUS_OK;
  GLOG_CHECK(StartEdgeResize(GTV_MODE_PAGE_BOX, x, y, l.PageCount(), [&l](int k) { return l.PageBoxLeft(k); }, 0,
                             started));
  return STATUS_OK;
}

Status GTableView::BeginCellWidthResize(int x, int y, bool* started) {
  *started = false;
  const GTableLayout& l = Layout();
  // Only the right edge of the first data column, within the two rows just above dataTop.
  if (!Near(x, l.dataLeft + l.columnWidth) || y <= l.dataTop - 2 * l.rowHeight || y >= l.dataTop) return STATUS_OK;
  GLOG_CHECK(StartResize(GTV_MODE_CELL_WIDTH, x, y, l.dataLeft + GTV_MIN_CELL_WIDTH, 32000));
  *started = true;
  return STATUS_OK;
}

Status GTableView::TrackResize(int x) {
  ViewState* vs = State();
  GViewModel* vm = Model();
  if (vs == nullptr || vm == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  int next = resizeX;
  if (vs->mouseMode == GTV_MODE_CELL_WIDTH) {
    // Cell-width mode uses its own clamp and writes the width to the model on each move, so the
    // cells follow the drag; the other modes keep to the limits fixed at the start.
    next = GTableView_ClampCellWidthX(x, resizeLower, window_->GetClientSize().x);
  } else {
    next = GTableView_ClampResize(x, resizeLower, resizeUpper);
  }
  if (vs->mouseMode == GTV_MODE_PAGE_BOX) SetCursorNamed("MoveVertical");
  // An unchanged position leaves the lines as they are.
  if (next == resizeX) return STATUS_OK;
  GLOG_CHECK(DrawXor([this](wxDC& dc) { DrawResizeLines(dc); }));  // off at the old place
  resizeX = next;
  if (vs->mouseMode == GTV_MODE_CELL_WIDTH) GLOG_CHECK(vm->SetCellWidth(resizeX - Layout().dataLeft));
  GLOG_CHECK(DrawXor([this](wxDC& dc) { DrawResizeLines(dc); }));
  return STATUS_OK;
}

// --- Buttons -------------------------------------------------------------------------------------

Status GTableView::HandleLButtonDown(bool shift, bool control, int x, int y) {
  if (window_ == nullptr || Model() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // Any tip is hidden first.
  GLOG_CHECK(GTips_ShowTip(window_, "", false, 0, 0));
  bool started = false;
  // Resizes are tried in order, row header, page box, cell width, and the first that starts takes
  // the press.
  GLOG_CHECK(BeginRowHeaderResize(x, y, &started));
  if (!started) GLOG_CHECK(BeginPageBoxResize(x, y, &started));
  if (!started) GLOG_CHECK(BeginCellWidthResize(x, y, &started));
  if (started) return STATUS_OK;
  if (!Layout().HasDimensions()) {
    GWx_Beep(GBeepKind::Warning);
    return STATUS_OK;
  }
  GLOG_CHECK(ClickAt(shift, control, x, y));
  GLOG_CHECK(GMarvix_RefreshView(window_, GREFRESH_ITEMS));
  // Update paints at once instead of waiting for the next idle paint.
  window_->Update();
  return STATUS_OK;
}

Status GTableView::ClickAt(bool shift, bool control, int x, int y) {
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  TableHit hit;
  GLOG_CHECK(GTableGeom_HitTest(Layout(), x, y, &hit));
  TableAreaHit area;
  GLOG_CHECK(GTableGeom_HitTestAreas(Layout(), x, y, false, &area));
  std::int32_t count = 0;
  GLOG_CHECK(vm->GetDimensionCount(&count));
  // A plain click clears every dimension's selection and repaints only if something was actually
  // cleared.
  if (!shift && !control) {
    bool cleared = false;
    for (std::int32_t d = 0; d < count; ++d) {
      std::int32_t selected = 0;
      GLOG_CHECK(vm->GetSelectionCount(d, &selected));
      if (selected == 0) continue;
      GLOG_CHECK(vm->ClearSelection(d));
      cleared = true;
    }
    if (cleared) window_->Refresh(false);
  }
  bool empty = false;
  GLOG_CHECK(vm->HasEmptyDimension(&empty));
  const GTableLayout& l = Layout();
  const bool axisArea = hit.area == TAREA_ROW_LABELS || hit.area == TAREA_COLUMN_LABELS || hit.area == TAREA_PAGES;
  // A label area with a dimension makes that dimension current. On an item of the row or column
  // labels, and with no empty dimension, the current cell moves to that item's line, keeping its
  // place in the inner levels.
  if (axisArea && hit.dimension >= 0) {
    GLOG_CHECK(vm->SetCurrentDimension(hit.dimension));
    const bool rows = hit.area == TAREA_ROW_LABELS;
    const bool onItem = hit.itemPosition >= 0 && hit.area != TAREA_PAGES;
    if (onItem && !empty) {
      const auto& counts = rows ? l.rowCounts : l.columnCounts;
      const int span = Span(counts, area.position);
      if (rows) {
        GLOG_CHECK(MoveCurrentCell(GTableView_ItemLine(hit.row, vs->firstVisibleRow, vs->currentRow, span),
                                   vs->currentColumn));
      } else {
        GLOG_CHECK(MoveCurrentCell(vs->currentRow,
                                   GTableView_ItemLine(hit.column, vs->firstVisibleColumn, vs->currentColumn, span)));
      }
    }
    window_->Refresh(false);
    if (GMarvix_MainFrame() != nullptr) GMarvix_MainFrame()->UpdatePanes();
    const int line = rows ? hit.row + vs->firstVisibleRow : hit.column + vs->firstVisibleColumn;
    const int total = rows ? vs->totalRows : vs->totalColumns;
    // An item inside the table starts an item selection at that level; anything else, such as a
    // dimension name or a page box, starts dragging the dimension.
    if (onItem && !empty && line >= 0 && line < total) {
      GLOG_CHECK(BeginItemSelection(shift, rows ? 0 : 1, area.position));
    } else {
      GLOG_CHECK(BeginDimensionDrag(hit.dimension));
    }
    return STATUS_OK;
  }
  if (hit.area == TAREA_CELLS && !empty) {
    const int row = hit.row + vs->firstVisibleRow;
    const int column = hit.column + vs->firstVisibleColumn;
    // Cells past the last row or column are ignored.
    if (row < vs->totalRows && column < vs->totalColumns) {
      GLOG_CHECK(MoveCurrentCell(row, column));
      GLOG_CHECK(ClearAllSelections());
    }
  }
  return STATUS_OK;
}

Status GTableView::BeginDimensionDrag(std::int32_t dimension) {
  GViewModel* vm = Model();
  ViewState* vs = State();
  GMainFrame* frame = GMarvix_MainFrame();
  if (vm == nullptr || vs == nullptr || frame == nullptr || frame->DragManager() == nullptr) {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  std::string name;
  GLOG_CHECK(vm->GetDimensionName(dimension, &name));
  GLOG_CHECK(dimensionDragObject.SetName(name));
  GLOG_CHECK(dimensionDragObject.SetSourceDocument(GetDocument()));
  GLOG_CHECK(frame->DragManager()->BeginDrag(GDrag_Window(window_), &dimensionDragObject));
  // Marks this view as the drag's source, so CancelMouseMode cancels the drag with the manager.
  draggingSource = true;
  vs->mouseMode = GTV_MODE_DIMENSION_DRAG;
  if (!window_->HasCapture()) window_->CaptureMouse();
  return STATUS_OK;
}

// Relies on the click having already moved the current cell to the pressed item, since the drag
// starts from currentRow or currentColumn.
Status GTableView::BeginItemSelection(bool shift, int axis, int level) {
  GViewModel* vm = Model();
  ViewState* vs = State();
  GMainFrame* frame = GMarvix_MainFrame();
  if (vm == nullptr || vs == nullptr || frame == nullptr || frame->DragManager() == nullptr) {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  const GTableLayout& l = Layout();
  const bool rows = axis == 0;
  const auto& counts = rows ? l.rowCounts : l.columnCounts;
  if (level < 0 || level >= static_cast<int>(counts.size())) return GLOG_TRACE(STATUS_FAILURE);
  // The record is held in a unique_ptr until the drag has begun, so an early return frees it.
  auto record = std::make_unique<GItemDragSelect>();
  const int visible = std::max(1, counts[static_cast<std::size_t>(level)]);
  GTableView_BeginItemDrag(record.get(), rows ? vs->currentRow : vs->currentColumn, Span(counts, level), visible);
  if (rows) {
    record->bandUpper = l.RowLevelLeft(level + 1);
    record->bandLower = l.RowLevelLeft(level);
  } else {
    // Columns have a horizontal band one row high at (level + 1) rows, with an extra row for the
    // last level: row height 20 and level 1 of 2 give 40 to 80.
    record->bandLower = (level + 1) * l.rowHeight;
    record->bandUpper = record->bandLower + l.rowHeight + (level == l.ColumnLevels() - 1 ? l.rowHeight : 0);
  }
  std::int32_t dimension = 0;
  GLOG_CHECK(vm->GetCurrentDimension(&dimension));
  const auto& selected = vs->selections[static_cast<std::size_t>(dimension)];
  const int pressed = record->start % visible;
  selectionAnchor = pressed;
  selectionEnd = pressed;
  if (shift && !selected.empty()) {
    const int first = selected.front();
    // With shift and a selection, the anchor starts one step from the first selected item toward
    // the pressed one: first 2 and pressed 5 give 3.
    selectionAnchor = first + (pressed > first ? 1 : pressed < first ? -1 : 0);
  }
  bool isSelected = false;
  GLOG_CHECK(vm->IsSelected(dimension, selectionAnchor, &isSelected));
  // Shift or an unselected anchor makes the drag add items; otherwise the drag removes them.
  record->add = shift || !isSelected;
  GLOG_CHECK(selectionDragObject.SetEmpty());
  GLOG_CHECK(selectionDragObject.SetSourceDocument(GetDocument()));
  GLOG_CHECK(frame->DragManager()->BeginDrag(GDrag_Window(window_), &selectionDragObject));
  draggingSource = true;
  delete itemDragSelect;
  itemDragSelect = record.release();
  vs->mouseMode = GTV_MODE_ITEM_SELECT;
  dragAnswer = GDRAG_SELECT;
  window_->Refresh(false);
  if (!window_->HasCapture()) window_->CaptureMouse();
  return STATUS_OK;
}

Status GTableView::TrackItemSelection(int x, int y) {
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr || itemDragSelect == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(StopAutoScroll());
  GItemDragSelect& r = *itemDragSelect;
  // The answer follows inside as it was at the previous move; inside is updated just below.
  dragAnswer = r.inside ? GDRAG_SELECT : GDRAG_ITEMS_INFO;
  std::int32_t axis = 0, level = 0;
  GLOG_CHECK(vm->GetCurrentDimensionPlace(&axis, &level));
  const GTableLayout& l = Layout();
  TableAreaHit hit;
  GLOG_CHECK(GTableGeom_HitTestAreas(l, x, y, false, &hit));
  bool band = false, labels = false;
  GLOG_CHECK(GTableGeom_IsInAxisBand(l, {x, y}, 0, axis, level, &band));
  GLOG_CHECK(GTableGeom_IsInAxisLabels(l, {x, y}, axis, level, &labels));
  // Inside means over the current dimension's band or labels on its axis and level.
  r.inside = band || labels;
  const bool rows = axis == 0;
  const bool ownLabels = hit.area == axis &&
                         (hit.position == level || ((hit.flags & THIT_BOUNDARY) != 0 && hit.position == level + 1));
  const int gridLine = rows ? hit.row : hit.column;
  if (ownLabels && gridLine >= 0) {
    const int line = gridLine + (rows ? vs->firstVisibleRow : vs->firstVisibleColumn);
    // Over its own labels the drag follows the pointer within the block and repaints at once only
    // when the item changed.
    if (GTableView_MoveItemDrag(&r, line)) {
      const int visible = r.blockLast - r.blockFirst + 1;
      selectionAnchor = r.current % visible;
      window_->Refresh(false);
      window_->Update();
    }
    return STATUS_OK;
  }
  if (r.inside) {
    const int along = rows ? y : x;
    const int across = rows ? x : y;
    if (across > r.bandLower && across < r.bandUpper) {
      // Within the band but off the labels, the view auto-scrolls, backwards when the pointer is
      // at or before the start of the data.
      r.backwards = along <= (rows ? l.dataTop : l.dataLeft);
      GLOG_CHECK(StartAutoScroll());
    }
  }
  GLOG_CHECK(ShowDimensionTarget(x, y));
  return STATUS_OK;
}

Status GTableView::StopAutoScroll() { return StopTimer(GTIMER_AUTOSCROLL); }

Status GTableView::ApplyItemSelectionRange(bool shift) {
  GViewModel* vm = Model();
  ViewState* vs = State();
  // Without a drag record there is nothing to apply.
  if (itemDragSelect == nullptr) return STATUS_OK;
  if (vm == nullptr || vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const GItemDragSelect& r = *itemDragSelect;
  std::int32_t dimension = 0;
  GLOG_CHECK(vm->GetCurrentDimension(&dimension));
  const auto& selected = vs->selections[static_cast<std::size_t>(dimension)];
  GTableView_SelectionRange(r, r.blockLast - r.blockFirst + 1, shift, selected.empty() ? -1 : selected.front(),
                            &selectionAnchor, &selectionEnd);
  // Shift always adds; otherwise the mode fixed at the press decides between adding and removing.
  if (r.add || shift) {
    GLOG_CHECK(vm->AddSelectionRange(dimension, selectionAnchor, selectionEnd));
  } else {
    GLOG_CHECK(vm->RemoveSelectionRange(dimension, selectionAnchor, selectionEnd));
  }
  return STATUS_OK;
}

Status GTableView::EndItemSelection(int x, int y) {
  if (itemDragSelect == nullptr) return STATUS_OK;
  GLOG_CHECK(StopAutoScroll());
  GLOG_CHECK(ApplyItemSelectionRange(false));
  // The drop is tried with an empty name, and the record is freed whatever the drop returns; a
  // cancelled drop counts as success.
  const Status st = DropDimension(std::string(), x, y);
  delete itemDragSelect;
  itemDragSelect = nullptr;
  return st == STATUS_OK || st == STATUS_CANCELLED ? STATUS_OK : GLOG_TRACE(st);
}

Status GTableView::HandleLButtonUp(bool shift, int x, int y) {
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The mode is read before it is reset, and the resize lines come off while vs->mouseMode still
  // names the resize mode.
  const std::int32_t mode = vs->mouseMode;
  if (window_->HasCapture()) window_->ReleaseMouse();
  if (mode == GTV_MODE_ROW_HEADER || mode == GTV_MODE_CELL_WIDTH || mode == GTV_MODE_PAGE_BOX) {
    GLOG_CHECK(DrawXor([this](wxDC& dc) { DrawResizeLines(dc); }));  // the last line off
  }
  vs->mouseMode = GTV_MODE_NONE;
  const GTableLayout& l = Layout();
  GMainFrame* frame = GMarvix_MainFrame();
  GDragManager* manager = frame != nullptr ? frame->DragManager() : nullptr;
  switch (mode) {
    case GTV_MODE_ROW_HEADER: {
      const int level = feedbackPosition;
      if (level < 0 || level >= l.RowLevels()) break;
      // The new width is the line's distance from the level's left edge: left edge 80 and resizeX
      // 200 give 120, set for the dimension at that level.
      GLOG_CHECK(vm->SetHeaderWidth(l.rowDimensions[static_cast<std::size_t>(level)], resizeX - l.RowLevelLeft(level)));
      if (l.RowLevels() == 0 || l.ColumnLevels() == 0) window_->RefreshRect(wxRect(0, 0, l.clientWidth, 2 * l.rowHeight));
      window_->Refresh(false);
      break;
    }
    case GTV_MODE_DIMENSION_DRAG: {
      if (manager == nullptr) return GLOG_TRACE(STATUS_FAILURE);
      int answer = 0;
      // The source flag is cleared before the manager sees the release.
      draggingSource = false;
      GLOG_CHECK(manager->OnButtonUp(GDrag_Window(window_), &answer));
      window_->Refresh(true);
      // The manager's answer decides whether the dimension is removed; after a removal the layout
      // is recomputed.
      if (answer == GDRAG_DIM_DELETE) {
        // Taken away from a table without data; a table with data keeps its dimensions.
        GLOG_CHECK(GMarvix_RemoveDraggedDimension(this));
        GLOG_CHECK(ComputeLayout());
      }
      break;
    }
    case GTV_MODE_CELL_WIDTH: {
      // The final width comes from the release point, clamped as during the drag.
      resizeX = GTableView_ClampCellWidthX(x, resizeLower, window_->GetClientSize().x);
      GLOG_CHECK(vm->SetCellWidth(resizeX - l.dataLeft));
      if (l.RowLevels() == 0 || l.ColumnLevels() == 0) {
        window_->RefreshRect(wxRect(0, 0, l.clientWidth, l.RowLevels() == 0 ? l.clientHeight : 2 * l.rowHeight));
      }
      window_->Refresh(false);
      break;
    }
    case GTV_MODE_PAGE_BOX: {
      const int box = feedbackPosition;
      // A box index out of range changes nothing.
      if (box < 0 || box >= l.PageCount()) break;
      GLOG_CHECK(vm->SetPageBoxWidth(l.pageDimensions[static_cast<std::size_t>(box)], resizeX - l.PageBoxLeft(box)));
      window_->Refresh(false);
      break;
    }
    case GTV_MODE_ITEM_SELECT: {
      GLOG_CHECK(StopAutoScroll());
      GLOG_CHECK(ApplyItemSelectionRange(shift));
      int answer = 0;
      draggingSource = false;
      if (manager != nullptr) GLOG_CHECK(manager->OnButtonUp(GDrag_Window(window_), &answer));
      GLOG_CHECK(EndItemSelection(x, y));
      window_->Refresh(false);
      GLOG_CHECK(GMarvix_RefreshView(window_, GREFRESH_TABLE | GREFRESH_ITEMS));
      break;
    }
    default:
      break;
  }
  window_->Update();
  return STATUS_OK;
}

// --- Moves, hover and double-clicks --------------------------------------------------------------

void GTableView::SetCursorNamed(const std::string& name) {
  if (window_ == nullptr) return;
  // An empty name restores the default cursor.
  if (name.empty()) {
    window_->SetCursor(wxNullCursor);
    return;
  }
  auto found = cursors.find(name);
  // Loaded cursors are cached by name; a failed load caches nothing, so it is tried again next
  // time.
  if (found == cursors.end()) {
    wxCursor cursor;
    if (GLangm_LoadCursor(name, &cursor) != STATUS_OK) return;  // traced; the cursor stays
    found = cursors.emplace(name, cursor).first;
  }
  window_->SetCursor(found->second);
}

Status GTableView::HandleMouseMove(int x, int y) {
  ViewState* vs = State();
  // Moves are ignored while a command state other than 0 is set.
  if (vs == nullptr || window_ == nullptr || CommandState() != 0) return STATUS_OK;
  switch (vs->mouseMode) {
    case GTV_MODE_ROW_HEADER:
    case GTV_MODE_CELL_WIDTH:
    case GTV_MODE_PAGE_BOX:
      return TrackResize(x);
    case GTV_MODE_DIMENSION_DRAG:
    case GTV_MODE_ITEM_SELECT: {
      GLOG_CHECK(GTips_ShowTip(window_, "", false, 0, 0));
      GMainFrame* frame = GMarvix_MainFrame();
      if (frame == nullptr || frame->DragManager() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
      int code = 0;
      // During drags the move goes to the drag manager, and its code is not used here.
      GLOG_CHECK(frame->DragManager()->OnMouseMove(GDrag_Window(window_), &code));
      return STATUS_OK;
    }
    default:
      return UpdateHoverCursor(x, y);
  }
}

// Runs the move handling again with -1, -1 as the point.
Status GTableView::RefreshHover() { return HandleMouseMove(-1, -1); }

Status GTableView::HasNotesAt(int x, int y, bool* notes) {
  *notes = false;
  GViewModel* vm = Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  TableHit hit;
  GLOG_CHECK(GTableGeom_HitTest(Layout(), x, y, &hit));
  if (hit.dimension < 0) return STATUS_OK;
  // An item's notes are checked first, and the dimension's notes only when no item was hit or the
  // hit is a page box.
  if (hit.itemPosition >= 0) GLOG_CHECK(vm->HasItemNotes(hit.dimension, hit.itemPosition, notes));
  if (!*notes && (hit.itemPosition < 0 || hit.area == TAREA_PAGES)) GLOG_CHECK(vm->HasDimensionNotes(hit.dimension, notes));
  return STATUS_OK;
}

Status GTableView::UpdateHoverCursor(int x, int y) {
  const GTableLayout& l = Layout();
  bool resize = false;
  // Row-level edges are looked for from one row above dataTop down and left of the data; page-box
  // edges only in the first row; the cell-width edge only in the two rows above the data.
  if (y > l.dataTop - l.rowHeight && x < l.dataLeft + GTV_RESIZE_TOLERANCE) {
    for (int k = 1; k <= l.RowLevels() && !resize; ++k) resize = Near(x, l.RowLevelLeft(k));
  }
  if (y >= 0 && y < l.rowHeight) {
    for (int k = 1; k <= l.PageCount() && !resize; ++k) resize = Near(x, l.PageBoxLeft(k));
  }
  if (y > l.dataTop - 2 * l.rowHeight && y < l.dataTop && Near(x, l.dataLeft + l.columnWidth)) resize = true;
  if (resize) {
    SetCursorNamed("MoveVertical");
    return STATUS_OK;
  }
  bool notes = false;
  GLOG_CHECK(HasNotesAt(x, y, &notes));
  TableAreaHit hit;
  GLOG_CHECK(GTableGeom_HitTestAreas(l, x, y, false, &hit));
  if (hit.area == TAREA_ROW_LABELS || hit.area == TAREA_COLUMN_LABELS) {
    // Labels start the hover timer only when no command state is set; the cursor shows whether the
    // label has notes.
    if (CommandState() == 0) GLOG_CHECK(StartHoverTimer());
    SetCursorNamed(notes ? "RMARVIX_CURSOR_FINGER" : "GIDS_CURSOR_SELECT");
    return STATUS_OK;
  }
  if (notes) {
    SetCursorNamed("RMARVIX_CURSOR_FINGER");
    return STATUS_OK;
  }
  // Away from labels and notes, a running hover timer shows its tip.
  if (hoverTimer != 0) GLOG_CHECK(ShowHoverTip());
  SetCursorNamed("");
  return STATUS_OK;
}

Status GTableView::OnLButtonDblClk(int x, int y) {
  const GTableLayout& l = Layout();
  if (!l.HasDimensions()) return STATUS_OK;
  TableAreaHit hit;
  GLOG_CHECK(GTableGeom_HitTestAreas(l, x, y, false, &hit));
  // A double-click on a page-box edge starts a resize, as a press would.
  if (hit.area == TAREA_PAGES && y < l.rowHeight) {
    bool started = false;
    GLOG_CHECK(BeginPageBoxResize(x, y, &started));
    if (started) return STATUS_OK;
  }
  if (hit.area == TAREA_NONE) return STATUS_OK;
  // A non-cell area without a position beeps, but the notes check below still runs.
  if (hit.area != TAREA_CELLS && hit.position < 0) GWx_Beep(GBeepKind::Warning);
  // A label with notes shows its notes page; the first click made the dimension and item current.
  // Without notes nothing happens (the note editor stays under Edit).
  TableHit label;
  GLOG_CHECK(GTableGeom_HitTest(l, x, y, &label));
  if (label.dimension < 0 || hit.area == TAREA_CELLS) return STATUS_OK;
  GViewModel* vm = Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // An item's notes first; a page box without item notes shows its dimension's.
  bool item = false;
  bool notes = false;
  if (label.itemPosition >= 0) GLOG_CHECK(vm->HasItemNotes(label.dimension, label.itemPosition, &item));
  if (!item && (label.itemPosition < 0 || hit.area == TAREA_PAGES)) {
    GLOG_CHECK(vm->HasDimensionNotes(label.dimension, &notes));
  }
  if (!item && !notes) return STATUS_OK;
  // The page follows the label, whatever the first click left current.
  GLOG_CHECK(vm->SetCurrentDimension(label.dimension));
  if (label.itemPosition >= 0) GLOG_CHECK(vm->SetCurrentItem(label.dimension, label.itemPosition));
  // The page opens once the mouse event is done with, as a command of its own.
  if (GMainFrame* frame = GMarvix_MainFrame()) wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, item ? 31501 : 31401));
  return STATUS_OK;
}

// --- The context menu ----------------------------------------------------------------------------

Status GTableView::IsCellInSelection(std::int32_t row, std::int32_t column, bool* out) const {
  *out = false;
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // Columns are checked first, then rows. Each index is split into one item position per level of
  // that axis, and the cell counts as selected as soon as any of those items is selected; a
  // negative index is taken as 0.
  for (const bool rows : {false, true}) {
    std::int32_t counts[KVIEW_DIMENSIONS] = {};
    std::int32_t parts[KVIEW_DIMENSIONS] = {};
    int n = 0;
    GMarvix_AxisCounts(*vs, rows, false, counts, &n);
    const auto& dims = rows ? vs->rows : vs->columns;
    GLOG_CHECK(GMarvix_SplitCellIndex(parts, n, counts, static_cast<std::uint32_t>(std::max(0, rows ? row : column))));
    for (int k = 0; k < n; ++k) {
      bool selected = false;
      GLOG_CHECK(vm->IsSelected(dims[static_cast<std::size_t>(k)], parts[k], &selected));
      if (selected) {
        *out = true;
        return STATUS_OK;
      }
    }
  }
  return STATUS_OK;
}

Status GTableView::PrepareContextClick(bool shift, bool control, int x, int y) {
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  TableHit hit;
  GLOG_CHECK(GTableGeom_HitTest(Layout(), x, y, &hit));
  if (hit.area == TAREA_NONE) return STATUS_OK;
  bool keep = false;
  // A right click keeps the selection when it lands on a selected item, on the label of the
  // current dimension while it has selections, or on a cell covered by a selection.
  if ((hit.area == TAREA_ROW_LABELS || hit.area == TAREA_COLUMN_LABELS) && hit.dimension >= 0) {
    if (hit.itemPosition >= 0) {
      GLOG_CHECK(vm->IsSelected(hit.dimension, hit.itemPosition, &keep));
    } else {
      std::int32_t selected = 0, current = -1;
      bool has = false;
      GLOG_CHECK(vm->GetSelectionCount(hit.dimension, &selected));
      GLOG_CHECK(vm->GetCurrentDimensionIfAny(&current, &has));
      keep = selected > 0 && has && current == hit.dimension;
    }
  } else if (hit.area == TAREA_CELLS) {
    const std::int32_t row = hit.row + vs->firstVisibleRow;
    const std::int32_t column = hit.column + vs->firstVisibleColumn;
    if (row < vs->totalRows && column < vs->totalColumns) GLOG_CHECK(IsCellInSelection(row, column, &keep));
  }
  if (keep) return STATUS_OK;
  // Otherwise a left press and release are played, so the menu acts on what was clicked.
  GLOG_CHECK(HandleLButtonDown(shift, control, x, y));
  GLOG_CHECK(HandleLButtonUp(shift, x, y));
  return STATUS_OK;
}

Status GTableView::OnRButtonDown(bool shift, bool control, int x, int y) {
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // No menu opens while any mouse mode is running.
  if (vs->mouseMode != GTV_MODE_NONE) return STATUS_OK;
  std::int32_t count = 0;
  GLOG_CHECK(vm->GetDimensionCount(&count));
  if (count == 0) {
    GWx_Beep(GBeepKind::Warning);
    return STATUS_OK;
  }
  GLOG_CHECK(PrepareContextClick(shift, control, x, y));
  std::int32_t d = -1;
  bool has = false;
  GLOG_CHECK(vm->GetCurrentDimensionIfAny(&d, &has));
  GTableContextFacts facts;
  if (has) {
    std::int32_t items = 0, visible = 0, selected = 0;
    GLOG_CHECK(vm->GetItemCount(d, &items));
    GLOG_CHECK(vm->GetVisibleItemCount(d, &visible));
    GLOG_CHECK(vm->GetSelectionCount(d, &selected));
    facts.selected = selected > 0;
    facts.hiddenItems = visible != items;
    GLOG_CHECK(vm->HasDimensionNotes(d, &facts.dimensionNotes));
    std::int32_t current = -1;
    bool hasItem = false;
    GLOG_CHECK(vm->GetCurrentItem(d, &current, &hasItem));
    // Item notes are checked only when the dimension has visible items, fewer than two are
    // selected and a current item exists.
    if (visible > 0 && selected < 2 && hasItem) GLOG_CHECK(vm->HasItemNotes(d, current, &facts.itemNotes));
  }
  bool empty = false;
  GLOG_CHECK(vm->HasEmptyDimension(&empty));
  facts.noEmptyDimension = !empty;
  // Commands that DisablesCommand rejects are disabled in the menu.
  return GMarvix_TrackContextMenu(window_, GMarvix_TableContextEntries(facts), x, y,
                                  [this](int command) { return DisablesCommand(command); });
}
