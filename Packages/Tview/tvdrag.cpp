// Dimension drag and drop on the table view: the rules (plain functions) and the view's side of
// the drag messages.
#include "Tview/tvdrag.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/graphics.h>

#include "Drgobj/drgobj.h"
#include "Drgobj/drgwx.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/viewutil.h"
#include "Tview/tview.h"

// Starts with both insert and swap allowed for the three header areas and clears each by the rules
// below; cells and no area allow nothing.
GPivotAllowed GTableView_CheckDimensionTarget(int area, int position, const GPivotAxes& axes) {
  GPivotAllowed allowed;
  if (area < TAREA_ROW_LABELS || area > TAREA_PAGES) return allowed;
  allowed.insert = true;
  allowed.swap = true;
  const int count = axes.Count(area);
  // Taking the only dimension off the rows or columns of a table with data would empty the axis.
  if (axes.CurrentAlone()) allowed.insert = false;
  // An empty axis is reached through the swap case, never by an insertion line.
  if (area != axes.currentAxis && count == 0) allowed.insert = false;
  // On its own axis a dimension needs a neighbour, and the line just after it is its own place.
  if (area == axes.currentAxis && (count < 2 || position == axes.currentPosition + 1)) allowed.insert = false;
  // When the current dimension is alone, swapping needs an existing position. The unsigned cast
  // makes -1 (the free page slot) fail, and on an empty axis position 0 fails against count 0.
  // With count 3, positions 0 to 2 pass, while 3 and -1 fail.
  if (axes.CurrentAlone() && static_cast<unsigned>(position) >= static_cast<unsigned>(count)) allowed.swap = false;
  return allowed;
}

// Over the dimension's own place, the answer is info with nothing allowed. Otherwise allowed is
// filled before the area checks, so the caller gets the rules for every other target. A boundary
// then needs insertion and a level needs swapping; other header hits and the cells give info, and
// no area prohibits.
int GTableView_DimensionDragAnswer(int area, int position, int flags, const GPivotAxes& axes, GPivotAllowed* allowed) {
  *allowed = GPivotAllowed{};
  if (area == axes.currentAxis && position == axes.currentPosition) return GDRAG_DIM_INFO;
  *allowed = GTableView_CheckDimensionTarget(area, position, axes);
  if (area == TAREA_NONE) return GDRAG_PROHIBIT;
  if (area > TAREA_PAGES) return GDRAG_DIM_INFO;
  const bool line = (flags & THIT_BOUNDARY) != 0;
  if (line && allowed->insert) return GDRAG_DIM_ADD;
  if (!line && allowed->swap) return GDRAG_DIM_DROP;
  return GDRAG_DIM_INFO;
}

// *target starts at 0 and is set only on the add and drop paths that name a position. Unknown
// elements and points outside the four areas give info; the cells take only numeric elements, as a
// series.
int GTableView_FieldDropAnswer(int area, int position, int flags, const GFieldDropFacts& facts, int* target) {
  *target = 0;
  if (!facts.found || area < TAREA_ROW_LABELS || area > TAREA_CELLS) return GDRAG_FIELD_INFO;
  if (area == TAREA_CELLS) return facts.numeric ? GDRAG_SERIES_ADD : GDRAG_FIELD_INFO;
  // Right of the last page box: an insertion after it.
  if (area == TAREA_PAGES && position < 0) {
    // For example, three page boxes and a point in the free slot become boundary 3, an insertion
    // after the last box.
    flags = THIT_BOUNDARY;
    position = facts.axisCount;
  }
  if ((flags & THIT_BOUNDARY) != 0) {
    // A new dimension of a table definition, ten at most; one series feeds a dimension at most.
    if (facts.dimensions > 9 || facts.hasData || (facts.series && facts.seriesInUse)) return GDRAG_FIELD_INFO;
    *target = position < 0 || facts.axisCount == 0 ? 0 : position;
    return GDRAG_FIELD_ADD;
  }
  if (facts.series && facts.seriesInUse) {
    // A series only takes the place of the series dimension.
    if (!facts.targetIsSeries || facts.axisCount == 0) return GDRAG_FIELD_INFO;
    *target = position;
    return GDRAG_FIELD_DROP;
  }
  // A level hit on an empty axis, such as level 0 of an axis with no levels, adds a dimension with
  // target 0.
  if (facts.axisCount == 0) return GDRAG_FIELD_ADD;
  *target = position;
  return GDRAG_FIELD_DROP;
}

// Turns the final hit into a move of the current dimension. An item-selection drag that ends
// inside its labels is mapped onto the current dimension's own place, so it comes out in place.
// Otherwise, targets outside the header areas give kNothing.
GPivotDrop GTableView_DecideDrop(int area, int position, int flags, const GPivotAxes& axes, bool selectionInside) {
  GPivotDrop drop;
  bool insert = (flags & THIT_BOUNDARY) != 0;
  if (selectionInside) {
    area = axes.currentAxis;
    position = axes.currentPosition;
    insert = false;
  } else if (area < TAREA_ROW_LABELS || area > TAREA_PAGES) {
    return drop;
  }
  drop.axis = area;
  // An empty target axis is always an insertion at 0, and the view's refresh will erase the
  // background.
  if (axes.Count(area) == 0) {
    insert = true;
    position = 0;
    drop.eraseBackground = true;
  }
  // Drops in the page line clear the current dimension's selection, and the free slot becomes an
  // insertion after the last page.
  if (area == TAREA_PAGES && !selectionInside) {
    drop.clearSelection = true;
    if (position == -1) {
      position = axes.pages;
      insert = true;
    }
  }
  drop.position = position;
  drop.insert = insert;
  // Inserting the current dimension while it is alone would take it off its axis, so it is
  // refused; swapping stays possible. Inserting at its own position, or at the line just after it,
  // leaves the order unchanged: current at rows 1 with a boundary at rows 2 is in place.
  if (axes.CurrentAlone() && insert) {
    drop.kind = GPivotDrop::kRefused;
  } else if (area == axes.currentAxis &&
             (position == axes.currentPosition || (insert && position == axes.currentPosition + 1))) {
    drop.kind = GPivotDrop::kInPlace;
  } else {
    drop.kind = GPivotDrop::kMove;
  }
  return drop;
}

// Does nothing for the target already recorded, so a pointer moving within one target leaves the
// XOR shape alone. A target without a shape is still recorded, as TAREA_CELLS with flags 0 and an
// empty rectangle. Differs then sees it as the current target, and Erase knows nothing is on
// screen. The position is recorded in both cases.
void GDropFeedback::Draw(int area, int position, int flags, const TableRect& rect, const GPivotAllowed& allowed,
                         const std::function<void(const TableRect&, bool)>& draw) {
  if (!Differs(area, position, flags)) return;
  const bool line = (flags & THIT_BOUNDARY) != 0;
  const bool shape = area >= TAREA_ROW_LABELS && area <= TAREA_PAGES && (line ? allowed.insert : allowed.swap);
  if (shape) {
    draw(rect, line);
    feedbackArea = area;
    feedbackFlags = flags;
    feedbackRect = rect;
  } else {
    // Nothing drawn: a target without a shape.
    feedbackArea = TAREA_CELLS;
    feedbackFlags = 0;
    feedbackRect = TableRect{};
  }
  feedbackPosition = position;
}

// TAREA_NONE means nothing is recorded, and the TAREA_CELLS marker means a target without a shape,
// which is just forgotten. A real shape is drawn once more to invert it back.
void GDropFeedback::Erase(const std::function<void(const TableRect&, bool)>& draw) {
  if (feedbackArea == TAREA_NONE) return;
  if (feedbackArea != TAREA_CELLS) draw(feedbackRect, (feedbackFlags & THIT_BOUNDARY) != 0);
  feedbackArea = TAREA_NONE;
  feedbackPosition = -1;
  feedbackFlags = 0;
  feedbackRect = TableRect{};
}

// ---------------------------------------------------------------------------------------------
// The view's side of the drag messages.

namespace {

// A view's drag object belongs to its document.
bool FromOwnDocument(const GTableView& view, GDragObject* object) {
  // A null object, a failed lookup or a missing document all count as foreign, so the drag
  // handlers ignore the drag.
  wxDocument* document = nullptr;
  return object != nullptr && object->GetSourceDocument(&document) == STATUS_OK && document != nullptr &&
         document == view.GetDocument();
}

}  // namespace

wxPoint GTableView::PointerInWindow() const {
  // Without a window, (-1, -1) lies outside the client area, so the hit tests give TAREA_NONE.
  return window_ != nullptr ? window_->ScreenToClient(wxGetMousePosition()) : wxPoint(-1, -1);
}

// Pages are what remains of the model's dimension count after the view state's row and column
// counts. Fails without a model or view state.
Status GTableView::CollectPivotAxes(GPivotAxes* axes) const {
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t count = 0, axis = 0, position = 0;
  bool noData = false;
  GLOG_CHECK(vm->GetDimensionCount(&count));
  GLOG_CHECK(vm->GetCurrentDimensionPlace(&axis, &position));
  GLOG_CHECK(vm->HasNoData(&noData));
  axes->rows = vs->rowCount;
  axes->columns = vs->columnCount;
  axes->pages = count - vs->rowCount - vs->columnCount;
  axes->currentAxis = axis;
  axes->currentPosition = position;
  axes->hasData = !noData;
  return STATUS_OK;
}

// Draws one shape in wxINVERT: either a line with a 10 pixel pen and butt ends, so it stops at its
// end points, or a filled rectangle without an outline. The logical function is set back to wxCOPY
// so later drawing on the same dc paints normally.
Status GTableView::DrawFeedbackShape(wxDC& dc, const TableRect& r, bool line) {
  if (!dc.IsOk()) return GLOG_TRACE(STATUS_FAILURE);
  // Inverting with white is its own inverse as long as no pixel is blended.
  if (wxGraphicsContext* gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
  dc.SetLogicalFunction(wxINVERT);
  if (line) {
    wxPen pen(*wxWHITE, 10);
    pen.SetCap(wxCAP_BUTT);
    dc.SetPen(pen);
    dc.DrawLine(r.left, r.top, r.right, r.bottom);
  } else {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  dc.SetLogicalFunction(wxCOPY);
  return STATUS_OK;
}

// Opens a client DC on the window so feedback can be drawn outside a paint event, and hands it to
// draw.
Status GTableView::DrawXor(const std::function<void(wxDC&)>& draw) {
  if (window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  wxClientDC dc(window_);
  if (!dc.IsOk()) return GLOG_TRACE(STATUS_FAILURE);
  draw(dc);
  return STATUS_OK;
}

// Wraps the view's own feedback members in a GDropFeedback, so Draw updates them in place. Draw
// makes at most one draw call, so st is that DrawXor result, or STATUS_OK if nothing was drawn;
// the shape's own status is dropped.
Status GTableView::DrawDropFeedback(int area, int position, int flags, const TableRect& rect, bool insert, bool swap) {
  Status st = STATUS_OK;
  GDropFeedback{feedbackArea, feedbackPosition, feedbackFlags, feedbackRect}.Draw(
      area, position, flags, rect, GPivotAllowed{insert, swap}, [&](const TableRect& r, bool line) {
        st = DrawXor([&](wxDC& dc) { (void)DrawFeedbackShape(dc, r, line); });
      });
  return st == STATUS_OK ? st : GLOG_TRACE(st);
}

// Same wrapping for Erase, which resets the members to no feedback even when drawing failed.
Status GTableView::EraseDropFeedback() {
  Status st = STATUS_OK;
  GDropFeedback{feedbackArea, feedbackPosition, feedbackFlags, feedbackRect}.Erase([&](const TableRect& r, bool line) {
    st = DrawXor([&](wxDC& dc) { (void)DrawFeedbackShape(dc, r, line); });
  });
  return st == STATUS_OK ? st : GLOG_TRACE(st);
}

Status GTableView::CheckDimensionTarget(int area, int position, bool* insert, bool* swap) {
  GPivotAxes axes;
  GLOG_CHECK(CollectPivotAxes(&axes));
  const GPivotAllowed allowed = GTableView_CheckDimensionTarget(area, position, axes);
  *insert = allowed.insert;
  *swap = allowed.swap;
  return STATUS_OK;
}

// Tests with tolerance, so boundaries within five pixels are found. The old shape is erased first
// whenever the target changes, because Draw skips only an identical target and never removes the
// previous shape. With keepAnswer, dragAnswer changes only to a pivot answer, or to info over the
// cells.
Status GTableView::TrackDimensionDrag(int x, int y, bool keepAnswer) {
  TableAreaHit hit;
  GLOG_CHECK(GTableGeom_HitTestAreas(Layout(), x, y, true, &hit));
  if (GDropFeedback{feedbackArea, feedbackPosition, feedbackFlags, feedbackRect}.Differs(hit.area, hit.position,
                                                                                       hit.flags)) {
    GLOG_CHECK(EraseDropFeedback());
  }
  GPivotAxes axes;
  GLOG_CHECK(CollectPivotAxes(&axes));
  GPivotAllowed allowed;
  const int answer = GTableView_DimensionDragAnswer(hit.area, hit.position, hit.flags, axes, &allowed);
  // Over the dimension's own place, no shape is drawn and lastDragAnswer is not updated.
  if (hit.area == axes.currentAxis && hit.position == axes.currentPosition) {
    if (!keepAnswer) dragAnswer = answer;
    return STATUS_OK;
  }
  // An item-selection drag keeps its own answer where no pivot is possible.
  if (!keepAnswer || answer == GDRAG_DIM_ADD || answer == GDRAG_DIM_DROP ||
      (answer == GDRAG_DIM_INFO && hit.area == TAREA_CELLS)) {
    dragAnswer = answer;
  }
  GLOG_CHECK(DrawDropFeedback(hit.area, hit.position, hit.flags, hit.rect, allowed.insert, allowed.swap));
  lastDragAnswer = dragAnswer;
  return STATUS_OK;
}

// During an item-selection drag inside its labels, only the feedback is removed; otherwise the
// dimension target is tracked, keeping the selection's answer.
Status GTableView::ShowDimensionTarget(int x, int y) {
  if (itemDragSelect != nullptr && itemDragSelect->inside) {
    GLOG_CHECK(EraseDropFeedback());
    return STATUS_OK;
  }
  GLOG_CHECK(TrackDimensionDrag(x, y, true));
  return STATUS_OK;
}

// Erases the feedback first: once the dimension moves and the layout is recomputed, the recorded
// rectangle no longer matches, so a later XOR would not cancel it. The name argument is not read.
Status GTableView::DropDimension(const std::string&, int x, int y) {
  GLOG_CHECK(EraseDropFeedback());
  GViewModel* vm = Model();
  ViewState* vs = State();
  if (vm == nullptr || vs == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  TableAreaHit hit;
  GLOG_CHECK(GTableGeom_HitTestAreas(Layout(), x, y, true, &hit));
  GPivotAxes axes;
  GLOG_CHECK(CollectPivotAxes(&axes));
  const GPivotDrop drop = GTableView_DecideDrop(hit.area, hit.position, hit.flags, axes,
                                                itemDragSelect != nullptr && itemDragSelect->inside);
  if (drop.kind == GPivotDrop::kNothing) return STATUS_OK;
  std::int32_t current = 0;
  GLOG_CHECK(vm->GetCurrentDimension(&current));
  // The page-line selection is cleared before the refusal check, so a refused drop there still
  // clears it.
  if (drop.clearSelection) GLOG_CHECK(vm->ClearSelection(current));
  // OnDragButtonUp does not report STATUS_CANCELLED as an error.
  if (drop.kind == GPivotDrop::kRefused) return STATUS_CANCELLED;
  if (drop.kind == GPivotDrop::kInPlace) {
    GLOG_CHECK(RefreshHover());
    return STATUS_OK;
  }
  // A move recomputes the layout, then the current cell from the view state. It clears
  // feedbackRect before repainting, erasing the background when the target axis was empty.
  GLOG_CHECK(vm->MoveCurrentDimension(drop.axis, drop.position, drop.insert));
  GLOG_CHECK(ComputeLayout());
  const std::int32_t row = GMarvix_ComputeCurrentRow(vs);
  const std::int32_t column = GMarvix_ComputeCurrentColumn(vs);
  GLOG_CHECK(MoveCurrentCell(row, column));
  feedbackRect = TableRect{};
  window_->Refresh(drop.eraseBackground);
  GLOG_CHECK(GMarvix_RefreshView(window_, GREFRESH_TABLE));
  if (GMarvix_MainFrame() != nullptr) GMarvix_MainFrame()->UpdatePanes();
  return STATUS_OK;
}

// Answers GDRAG_PROHIBIT unless a tracker sets dragAnswer; foreign objects, and an empty-kind drag
// without an item selection, keep it. The position is read from the mouse, not from the message.
Status GTableView::OnDragMouseMove(GDragObject* object, int* answer) {
  *answer = GDRAG_PROHIBIT;
  dragAnswer = GDRAG_PROHIBIT;
  if (!FromOwnDocument(*this, object)) return STATUS_OK;
  int kind = 0;
  GLOG_CHECK(object->GetKind(&kind));
  const wxPoint p = PointerInWindow();
  if (kind == GDRAG_KIND_NAME) {
    GLOG_CHECK(TrackDimensionDrag(p.x, p.y, false));
  } else if (kind == GDRAG_KIND_EMPTY && itemDragSelect != nullptr) {
    GLOG_CHECK(TrackItemSelection(p.x, p.y));
  } else if (kind == GDRAG_KIND_TEXT) {
    std::string field;
    GLOG_CHECK(object->GetText(&field));
    GLOG_CHECK(TrackFieldDrag(field, p.x, p.y, false));
  }
  *answer = dragAnswer;
  return STATUS_OK;
}

// Answers 0 for foreign objects and failures. Any error other than STATUS_CANCELLED is traced and
// passed to GMarvix_ReportError, and the handler still returns STATUS_OK with answer 0. On success
// or cancel, it answers dragAnswer.
Status GTableView::OnDragButtonUp(GDragObject* object, int* answer) {
  *answer = 0;
  lastDragAnswer = 0;
  if (!FromOwnDocument(*this, object)) return STATUS_OK;
  int kind = 0;
  GLOG_CHECK(object->GetKind(&kind));
  const wxPoint p = PointerInWindow();
  Status st = STATUS_OK;
  if (kind == GDRAG_KIND_NAME) {
    std::string name;
    st = object->GetName(&name);
    if (st == STATUS_OK) st = DropDimension(name, p.x, p.y);
  } else if (kind == GDRAG_KIND_EMPTY && itemDragSelect != nullptr) {
    st = EndItemSelection(p.x, p.y);
  } else if (kind == GDRAG_KIND_TEXT) {
    std::string field;
    st = object->GetText(&field);
    if (st == STATUS_OK) st = ApplyFieldDrop(field, p.x, p.y);
  }
  if (st != STATUS_OK && st != STATUS_CANCELLED) {
    GLOG_TRACE(st);
    const Status shown = GMarvix_ReportError(window_, st, false);
    if (shown != STATUS_OK) GLOG_TRACE(shown);
    return STATUS_OK;
  }
  *answer = dragAnswer;
  return STATUS_OK;
}

// When the pointer leaves the client area, a field drag is told through TrackFieldDrag's last
// argument. A dimension or empty drag loses its feedback, and an item selection still inside its
// labels starts auto-scrolling. Other kinds are ignored.
Status GTableView::OnDragNonClient(GDragObject* object) {
  if (!FromOwnDocument(*this, object)) return STATUS_OK;
  int kind = 0;
  GLOG_CHECK(object->GetKind(&kind));
  if (kind == GDRAG_KIND_TEXT) {
    std::string field;
    GLOG_CHECK(object->GetText(&field));
    GLOG_CHECK(TrackFieldDrag(field, 0, 0, true));
    return STATUS_OK;
  }
  if (kind != GDRAG_KIND_NAME && kind != GDRAG_KIND_EMPTY) return STATUS_OK;
  GLOG_CHECK(EraseDropFeedback());
  if (kind == GDRAG_KIND_EMPTY && itemDragSelect != nullptr && itemDragSelect->inside) GLOG_CHECK(StartAutoScroll());
  return STATUS_OK;
}

void GTableView::DrawFeedbackAfterPaint(wxDC& dc) {
  // A paint during a drag or resize covers the XOR shapes: they are put back, so that erasing
  // them later leaves no trace.
  if (feedbackArea >= TAREA_ROW_LABELS && feedbackArea <= TAREA_PAGES) {
    (void)DrawFeedbackShape(dc, feedbackRect, (feedbackFlags & THIT_BOUNDARY) != 0);
  }
  // Resize lines are put back only in the row header, cell width and page box modes.
  ViewState* vs = State();
  if (vs != nullptr && (vs->mouseMode == GTV_MODE_ROW_HEADER || vs->mouseMode == GTV_MODE_CELL_WIDTH ||
                        vs->mouseMode == GTV_MODE_PAGE_BOX)) {
    DrawResizeLines(dc);
  }
}
