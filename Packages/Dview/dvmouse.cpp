// The dimension view's mouse: the current cell, resizing a field column, selecting a range of
// items over the line-number margin (scrolling on while the pointer stays outside the list),
// moving one item (Shift and drag), and the context menu.
#include <algorithm>

#include <wx/menu.h>

#include "Dimf/dimf.h"
#include "Dview/dview.h"
#include "Langm/langm.h"
#include "Log/log.h"

#include "Items/fieldlogic.h"
#include "Marvix/ctxmenu.h"
#include "Marvix/viewlinks.h"
#include "Orbis/orbis.h"
#include "Wx/langmui.h"
#include "Wx/wxtext.h"

namespace {

// A null name, or a cursor that fails to load, resets the window to its default cursor.
void SetNamedCursor(wxWindow* window, const char* name) {
  wxCursor cursor;
  if (name != nullptr && GLangm_LoadCursor(name, &cursor) == STATUS_OK && cursor.IsOk()) {
    window->SetCursor(cursor);
  } else {
    window->SetCursor(wxNullCursor);
  }
}

}  // namespace

Status GDimview::OnLeftDown(int x, int y, bool shift, bool control) {
  if (!initialised_ || window_ == nullptr) return STATUS_OK;
  GViewModel* vm = Model();
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  // A new press while a drag is still running is ignored.
  if (vs->mouseMode != GDV_MODE_NONE) return STATUS_OK;
  GDimLayout layout;
  GLOG_CHECK(MakeLayout(&layout));
  GDimCursor c;
  GLOG_CHECK(Cursor(&c));
  const std::int32_t line = GDimview_LineAt(layout, y);
  bool dragging = false;
  // Shift with Control skips all the click handling; the current item is then only written back
  // unchanged.
  if (!(shift && control)) {
    std::int32_t type = 0;
    GLOG_CHECK(vm->GetDimensionType(dimension, &type));
    if (shift && type != ORBIS_DIM_TIME_SERIES && line >= 0 && line < c.count - c.top) {
      // An item move.
      GLOG_CHECK(vm->ClearSelection(dimension));
      c.current = c.top + line;
      moveFrom_ = c.current;
      gap_ = c.current;
      fullColumns = -1;
      vs->mouseMode = GDV_MODE_MOVE;
      SetNamedCursor(window_, "DragRow");
      window_->CaptureMouse();
      dragging = true;
    } else if (!shift && line < 0) {
      // A press in the header row looks for a column border; with fullColumns still unknown (-1),
      // 0 is passed.
      const std::int32_t border = GDimview_BorderAt(layout, fullColumns < 0 ? 0 : fullColumns, x);
      if (border >= 0) {
        // The border's x minus the column's width gives the column's left edge. For example, a
        // border at 230 with width 80 leaves 150, so the border can be dragged no closer than 150
        // + GDIMVIEW_MIN_WIDTH.
        const int columnLeft = GDimview_BorderX(layout, border) - layout.widths[static_cast<std::size_t>(border)];
        resizeSmallest_ = columnLeft + GDIMVIEW_MIN_WIDTH;
        resizeX_ = x;
        resizeField_ = border;
        vs->mouseMode = GDV_MODE_RESIZE;
        GLOG_CHECK(vm->SetCurrentField(dimension, border));
        window_->CaptureMouse();
        dragging = true;
      }
    } else if (!shift && line >= 0) {
      // With no visible items, a click in the list only picks the column under the pointer.
      if (c.count == 0) {
        const std::int32_t column = GDimview_ColumnAt(layout, x);
        if (column >= 0) GLOG_CHECK(vm->SetCurrentField(dimension, column));
      } else if (line < c.count - c.top) {
        const std::int32_t p = c.top + line;
        // A press inside the line-number margin (x from 2 to marginWidth - 1) starts a selection
        // drag rather than choosing a cell.
        if (x > 1 && x < marginWidth) {
          // A selection drag over the margin.
          c.current = p;
          // The pressed line is kept on the page. For example, with page 10 and top 0, pressing
          // position 12 sets top to 3.
          if (c.page > 0 && p > c.top + c.page - 1) c.top = p - c.page + 1;
          if (!control) GLOG_CHECK(vm->ClearSelection(dimension));
          bool selected = false;
          GLOG_CHECK(vm->IsSelected(dimension, p, &selected));
          anchor_ = end_ = p;
          vs->itemWindows[static_cast<std::size_t>(dimension)].rangeStart = p;
          vs->itemWindows[static_cast<std::size_t>(dimension)].rangeEnd = p;
          // Whether the pressed item is already selected decides the drag: starting on a selected
          // item removes the range on release, otherwise the range is added.
          vs->mouseMode = selected ? GDV_MODE_REMOVE : GDV_MODE_ADD;
          window_->CaptureMouse();
          dragging = true;
        } else {
          const std::int32_t column = GDimview_ColumnAt(layout, x);
          if (column >= 0) {
            GLOG_CHECK(vm->SetCurrentField(dimension, column));
            c.field = column;
            c.current = p;
            if (c.page > 0 && p > c.top + c.page - 1) c.top = p - c.page + 1;
            GLOG_CHECK(vm->ClearSelection(dimension));
          }
        }
      }
    }
    // The current field is read again, since the branches above may have set it, so ApplyCursor
    // does not write an older field back.
    GLOG_CHECK(vm->GetCurrentField(dimension, &c.field));
    GLOG_CHECK(ApplyCursor(c));
  }
  if (c.current >= 0) GLOG_CHECK(vm->SetCurrentItem(dimension, c.current));
  // During a drag, the other windows are refreshed only when EndDrag applies the drag.
  if (!dragging) RefreshOthers(GREFRESH_TABLE | GREFRESH_ITEMS);
  window_->Refresh(false);
  // Update paints at once, so the new current cell shows before any drag motion arrives.
  window_->Update();
  return STATUS_OK;
}

// Scrolls one line when the pointer is above the header or below the last shown line, at most once
// per 50 ms timer tick. For example, with lineHeight_ 16 and page 10, the list spans y from 20 to
// 210.
Status GDimview::AutoScroll(int y) {
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  GDimCursor c;
  GLOG_CHECK(Cursor(&c));
  const int headerBottom = lineHeight_ + 4;
  const int bottom = headerBottom + std::max(c.page, 1) * (lineHeight_ + 3);
  const bool above = y < headerBottom && c.top > 0;
  const bool below = y > bottom && c.top + c.page < c.count;
  if ((!above && !below) || timer_.IsRunning()) return STATUS_OK;
  timer_.StartOnce(50);
  c.top += above ? -1 : 1;
  GLOG_CHECK(ApplyCursor(c));
  return STATUS_OK;
}

Status GDimview::OnMouseMove(int x, int y) {
  if (!initialised_ || window_ == nullptr) return STATUS_OK;
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  lastMouseY_ = y;
  GDimLayout layout;
  GLOG_CHECK(MakeLayout(&layout));
  const wxSize client = window_->GetClientSize();
  switch (vs->mouseMode) {
    case GDV_MODE_NONE: {
      // Over a header border the cursor changes to show that the column can be resized; elsewhere
      // the default cursor comes back.
      const bool border = GDimview_LineAt(layout, y) < 0 &&
                          GDimview_BorderAt(layout, fullColumns < 0 ? 0 : fullColumns, x) >= 0;
      SetNamedCursor(window_, border ? "MoveVertical" : nullptr);
      return STATUS_OK;
    }
    case GDV_MODE_RESIZE:
      // Only the pointer's x is stored during a resize; the paint pass draws the moving border
      // from it, and EndDrag applies the width.
      resizeX_ = GDimview_BoundResizeX(x, resizeSmallest_, client.x);
      window_->Refresh(false);
      return STATUS_OK;
    case GDV_MODE_OUTSIDE:
      // Coming back inside restores the saved add or remove mode and falls through to update the
      // range. Staying outside shows the drag cursor and stops the scrolling.
      if (x >= 0 && x < client.x && y >= 0 && y < client.y) {
        vs->mouseMode = savedMode_;
      } else {
        SetNamedCursor(window_, "DragDimension");
        timer_.Stop();
        return STATUS_OK;
      }
      [[fallthrough]];
    case GDV_MODE_ADD:
    case GDV_MODE_REMOVE: {
      // Leaving sideways switches to OUTSIDE, but not while the auto-scroll timer runs. Leaving
      // above or below instead scrolls the list through AutoScroll.
      if ((x < 0 || x >= client.x) && !timer_.IsRunning()) {
        savedMode_ = vs->mouseMode;
        vs->mouseMode = GDV_MODE_OUTSIDE;
        return STATUS_OK;
      }
      SetNamedCursor(window_, nullptr);
      GDimCursor c;
      GLOG_CHECK(Cursor(&c));
      GLOG_CHECK(AutoScroll(y));
      GLOG_CHECK(Cursor(&c));
      layout.firstLine = c.top;
      // A y above the list is raised to the first line's top, so a pointer over the header selects
      // up to the first shown line.
      std::int32_t line = GDimview_LineAt(layout, std::max(y, lineHeight_ + 5));
      // The line is kept within the shown lines and the end within the items, so an empty list
      // gives end 0.
      line = std::clamp(line, 0, std::max(std::min(c.page, c.count - c.top) - 1, 0));
      end_ = std::clamp(c.top + line, 0, std::max(c.count - 1, 0));
      vs->itemWindows[static_cast<std::size_t>(dimension)].rangeEnd = end_;
      window_->Refresh(false);
      return STATUS_OK;
    }
    case GDV_MODE_MOVE: {
      GDimCursor c;
      GLOG_CHECK(Cursor(&c));
      GLOG_CHECK(AutoScroll(y));
      GLOG_CHECK(Cursor(&c));
      layout.firstLine = c.top;
      std::int32_t g = GDimview_DropGap(layout, y);
      // The gap just below the item's own line counts as its own line.
      if (c.top + g == moveFrom_ + 1) g = moveFrom_ - c.top;
      // The last gap is the one after the last shown item. For example, with top 5, page 10 and 12
      // items it is 7; a page can offer one gap more than it has lines.
      const std::int32_t lastGap = std::min(c.page + 1, c.count - c.top);
      gap_ = c.top + std::clamp(g, 0, std::max(lastGap, 0));
      window_->Refresh(false);
      return STATUS_OK;
    }
    default:
      return STATUS_OK;
  }
}

Status GDimview::OnTimer() {
  if (window_ == nullptr) return STATUS_OK;
  // The tick replays the pointer's present position, which moves the range or gap and may start
  // the next scroll step.
  const wxPoint p = window_->ScreenToClient(wxGetMousePosition());
  GLOG_CHECK(OnMouseMove(p.x, p.y));
  return STATUS_OK;
}

Status GDimview::OnLeftUp(int x, int y) {
  if (!initialised_) return STATUS_OK;
  GLOG_CHECK(EndDrag(true, x, y));
  return STATUS_OK;
}

void GDimview::CancelDrag() {
  const Status st = EndDrag(false, 0, 0);
  if (st != STATUS_OK) GLOG_TRACE(st);
}

Status GDimview::EndDrag(bool apply, int x, int y) {
  ViewState* vs = nullptr;
  // Both a release and a cancel come here; with no drag running there is nothing to end.
  if (!initialised_ || window_ == nullptr || State(&vs) != STATUS_OK) return STATUS_OK;
  const std::int32_t mode = vs->mouseMode;
  if (mode == GDV_MODE_NONE) return STATUS_OK;
  // The mode, timer, capture and cursor are reset before anything is applied, so even a cancelled
  // drag leaves no capture or running timer behind.
  vs->mouseMode = GDV_MODE_NONE;
  timer_.Stop();
  if (window_->HasCapture()) window_->ReleaseMouse();
  SetNamedCursor(window_, nullptr);
  GViewModel* vm = Model();
  // A drag released outside is applied as the add or remove it was before it left the window.
  const std::int32_t effective = mode == GDV_MODE_OUTSIDE ? savedMode_ : mode;
  if (apply) {
    if (effective == GDV_MODE_ADD || effective == GDV_MODE_REMOVE) {
      // The range is ordered, so dragging upwards or downwards covers the same items.
      const std::int32_t first = std::min(anchor_, end_), last = std::max(anchor_, end_);
      if (effective == GDV_MODE_ADD) {
        GLOG_CHECK(vm->AddSelectionRange(dimension, first, last));
      } else {
        GLOG_CHECK(vm->RemoveSelectionRange(dimension, first, last));
      }
      fullColumns = -1;
      RefreshOthers(GREFRESH_TABLE | GREFRESH_ITEMS);
      // The selection is applied first. Only a release outside the window also offers the items to
      // a chart under the pointer.
      if (mode == GDV_MODE_OUTSIDE) {
        // Released over another window: a chart window of this table takes the dimension.
        const wxPoint screen = window_->ClientToScreen(wxPoint(x, y));
        bool dropped = false;
        GLOG_CHECK(GMarvix_DropItemsOnChart(vs, dimension, screen.x, screen.y, &dropped));
      }
    } else if (effective == GDV_MODE_RESIZE) {
      const int bounded = GDimview_BoundResizeX(x, resizeSmallest_, window_->GetClientSize().x);
      // resizeSmallest_ minus GDIMVIEW_MIN_WIDTH is the column's left edge. For example, with the
      // left edge at 150 and a bounded release at 260, the width is 110.
      const int width = std::max(bounded - (resizeSmallest_ - GDIMVIEW_MIN_WIDTH), GDIMVIEW_MIN_WIDTH);
      bool readOnly = false;
      GLOG_CHECK(vm->IsReadOnly(&readOnly));
      const GFieldFilter filter{filterHidden, filterNotLabel, filterOtherLanguages};
      GLOG_CHECK(GMarvix_EditNthField(*vm, dimension, resizeField_, filter, [&](GDimField& field) {
        return field.SetWidth(static_cast<std::uint32_t>(width), !readOnly);
      }));
    } else if (effective == GDV_MODE_MOVE) {
      std::int32_t from = moveFrom_;
      // The current item is written only when the move took place; it is then read from the view
      // state's display after the move.
      if (GDimview_MoveItem(*vs, dimension, from, gap_)) {
        const std::int32_t current = vs->display[static_cast<std::size_t>(dimension)].currentItem;
        GLOG_CHECK(vm->SetCurrentItem(dimension, current));
      }
      fullColumns = -1;
      RefreshOthers(GREFRESH_TABLE | GREFRESH_ITEMS);
    }
  }
  // The move state is cleared after every drag, so the next paint draws no drop gap.
  moveFrom_ = gap_ = -1;
  window_->Refresh(false);
  return STATUS_OK;
}

Status GDimview::OnRightDown(int x, int y) {
  if (!initialised_ || window_ == nullptr) return STATUS_OK;
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  // No menu opens while a drag is running.
  if (vs->mouseMode != GDV_MODE_NONE) return STATUS_OK;
  GViewModel* vm = Model();
  std::vector<GContextEntry> entries;
  bool notes = false;
  GLOG_CHECK(vm->HasDimensionNotes(dimension, &notes));
  // Each entry pairs a command with a text id; entries are added only where they apply to this
  // dimension.
  if (notes) entries.push_back({31401, 253});
  std::int32_t visible = 0, selected = 0;
  GLOG_CHECK(vm->GetVisibleItemCount(dimension, &visible));
  if (visible > 0) {
    std::int32_t current = -1;
    bool has = false;
    GLOG_CHECK(vm->GetCurrentItem(dimension, &current, &has));
    bool itemNotes = false;
    if (has) GLOG_CHECK(vm->HasItemNotes(dimension, current, &itemNotes));
    if (itemNotes) entries.push_back({31501, 254});
  }
  GLOG_CHECK(vm->GetSelectionCount(dimension, &selected));
  if (selected > 0) {
    entries.push_back({31502, 255});
    entries.push_back({31503, 256});
  }
  // Show all items is offered where it shows something: with items hidden.
  std::int32_t items = 0;
  GLOG_CHECK(vm->GetItemCount(dimension, &items));
  if (visible < items) entries.push_back({31407, 257});
  bool empty = false;
  GLOG_CHECK(vm->HasEmptyDimension(&empty));
  if (!empty) {
    entries.push_back({});
    // With no selection, the copy entry carries GCTX_COPY_ALL_ITEMS, the value the copy handler in
    // dview.cpp tests to copy all items.
    entries.push_back({31201, selected > 0 ? 243 : GCTX_COPY_ALL_ITEMS});
    entries.push_back({GCMD_DIM_PRINT, 244});
  }
  // Entries for commands that DisablesCommand rejects are shown disabled or left out by the menu
  // helper, which receives that check as a callback.
  return GMarvix_TrackContextMenu(window_, entries, x, y,
                                  [this](int command) { return DisablesCommand(command); });
}
