/*
 * Answers what lies under a point of the table window, using only the GTableLayout numbers from
 * the last paint. RowLevelLeft and PageBoxLeft turn per-level widths into x edges. HitTestAreas
 * sorts a point into pages, row labels, column labels or cells, then finds the level or boundary
 * under it, with an optional tolerance for drag targets. HitTestHeaders finds the header box and
 * its dimension. HitTest runs both, lets the area test's area, row, column and flags win, and
 * turns the row or column under the point into an item position of the hit level.
 */
#include "Tview/tgeom.h"

#include <algorithm>

#include "Log/log.h"
#include "Marvix/viewutil.h"

// Sums the header widths of the levels left of level, stopping at the level count. Any level past
// the last therefore gives the total width, and a negative level gives 0. With widths {80, 60}:
// level 0 is 0, level 1 is 80, and levels 2 and 5 are both 140.
int GTableLayout::RowLevelLeft(int level) const {
  int x = 0;
  for (int k = 0; k < level && k < RowLevels(); ++k) x += rowHeaderWidths[static_cast<std::size_t>(k)];
  return x;
}

// Same sum over the page box widths: box k starts where the k boxes before it end, and any box at
// or past the count gives the right edge of the last box.
int GTableLayout::PageBoxLeft(int box) const {
  int x = 0;
  for (int k = 0; k < box && k < PageCount(); ++k) x += pageBoxWidths[static_cast<std::size_t>(k)];
  return x;
}

namespace {

// Edges count as inside: x = clientWidth or y = clientHeight is not outside, while any negative
// coordinate is.
bool Outside(const GTableLayout& l, int x, int y) { return x < 0 || x > l.clientWidth || y < 0 || y > l.clientHeight; }

// Walks the row level boundaries from left to right and stops at the first one not more than c
// pixels left of x. Within c of it, the point is on that boundary (position i, an insertion
// index); further left, it lies in the level ending there (position i - 1). Widths {80, 60}, c =
// 5: x = 40 skips 0 and stops at 80 as level 0, and x = 78 is boundary 1. Since x is never
// negative, level -1 is never reported.
void RowLabelHit(const GTableLayout& l, int x, int y, int c, TableAreaHit* out) {
  const int T = l.dataTop;
  // The row is counted from the data top only below T; in the row-name line it stays -1, which
  // HitTest reads as a name box.
  if (y > T) out->row = (y - T) / l.rowHeight;
  // With no row levels, the whole column of width columnWidth is one level 0.
  if (l.RowLevels() == 0) {
    out->flags = THIT_LEVEL;
    out->position = 0;
    out->rect = {0, T, l.columnWidth, l.clientHeight};
    return;
  }
  // A point more than c right of the last boundary ends the loop with flags 0 and position -1.
  for (int i = 0; i <= l.RowLevels(); ++i) {
    const int b = l.RowLevelLeft(i);
    if (x > b + c) continue;
    if (x < b - c) {
      out->flags = THIT_LEVEL;
      out->position = i - 1;
      out->rect = {l.RowLevelLeft(i - 1), T, b, l.clientHeight};
    } else {
      out->flags = THIT_BOUNDARY;
      out->position = i;
      out->rect = {b, T, b, l.clientHeight};
    }
    return;
  }
}

// Finds the column level from y: the line index y / h minus the page line, capped at the last
// level, whose labels take two lines. With h = 19 and two levels, y = 50 gives 50 / 19 - 1 = 1,
// the last level, with top 38. Within c of the top the point is on boundary level, within c of the
// bottom on boundary level + 1, and otherwise on the level itself.
void ColumnLabelHit(const GTableLayout& l, int x, int y, int c, TableAreaHit* out) {
  const int h = l.rowHeight;
  const int L = l.dataLeft;
  // The column is counted only at or right of the data's left edge; in the name boxes left of it,
  // it stays -1.
  if (x >= L && l.columnWidth > 0) out->column = (x - L) / l.columnWidth;
  const int levels = l.ColumnLevels();
  if (levels == 0) {
    out->flags = THIT_LEVEL;
    out->position = 0;
    // When the data starts at x 0, the rectangle starts at columnWidth instead.
    out->rect = {L == 0 ? l.columnWidth : L, h, l.clientWidth, 2 * h};
    return;
  }
  const int level = std::min(y / h - 1, levels - 1);
  const bool last = level == levels - 1;
  const int top = (level + 1) * h;
  // Right of the data's left edge, the last level is two lines high. In its name box at or left of
  // L it counts one line for the test, while the lower boundary line is still placed two lines
  // down.
  const int height = last && x > L ? 2 * h : h;
  if (y - top < c) {
    out->flags = THIT_BOUNDARY;
    out->position = level;
    out->rect = {L, top, l.clientWidth, top};
  } else if (top + height - y < c) {
    out->flags = THIT_BOUNDARY;
    out->position = level + 1;
    const int line = last && x <= L ? top + 2 * h : top + height;
    out->rect = {L, line, l.clientWidth, line};
  } else {
    out->flags = THIT_LEVEL;
    out->position = level;
    out->rect = {L == 0 ? l.columnWidth : L, std::max(top, h), l.clientWidth, top + (last ? 2 * h : h)};
  }
}

// Same boundary walk as the row labels, over the page boxes, except that a boundary is passed once
// x reaches p + c. With c = 0, a point exactly on an edge therefore belongs to the box on its
// right, and no boundary is reported. A hit in a box right of its item label's start adds
// THIT_PAGE_LABEL.
void PageHit(const GTableLayout& l, int x, int c, TableAreaHit* out) {
  const int h = l.rowHeight;
  for (int i = 0; i <= l.PageCount(); ++i) {
    const int p = l.PageBoxLeft(i);
    if (x >= p + c) continue;
    if (x < p - c) {
      out->flags = THIT_LEVEL;
      out->position = i - 1;
      out->rect = {l.PageBoxLeft(i - 1), 0, p, h};
      if (x > l.pageLabelX[static_cast<std::size_t>(i - 1)]) out->flags |= THIT_PAGE_LABEL;
    } else {
      out->flags = THIT_BOUNDARY;
      out->position = i;
      out->rect = {p, 0, p, h};
    }
    return;
  }
  // Right of the last box plus c lies the free slot: position -1 and a TGEOM_FREE_PAGE_SLOT wide
  // rectangle after the last box. The drop rules treat it as an insertion after the last page.
  const int end = l.PageBoxLeft(l.PageCount());
  out->flags = THIT_LEVEL;
  out->position = -1;
  out->rect = {end, 0, end + TGEOM_FREE_PAGE_SLOT, h};
}

// The row level whose label column holds x, or -1.
int RowLevelAt(const GTableLayout& l, int x) {
  // Edges are inclusive, so an x on a shared edge goes to the left level. An x beyond the total
  // width, or a layout with no row levels, gives -1.
  for (int k = 0; k < l.RowLevels(); ++k) {
    if (x >= l.RowLevelLeft(k) && x <= l.RowLevelLeft(k + 1)) return k;
  }
  return -1;
}

}  // namespace

// Resets out first, so a point outside the client area, or a layout with no row height, returns
// STATUS_OK with area TAREA_NONE. The area tests run in order and the first match wins. A point
// matching none stays TAREA_NONE; one example is x = L exactly below the data top with no
// tolerance.
Status GTableGeom_HitTestAreas(const GTableLayout& l, int x, int y, bool tolerance, TableAreaHit* out) {
  *out = TableAreaHit{};
  if (Outside(l, x, y) || l.rowHeight <= 0) return STATUS_OK;
  const int c = tolerance ? TGEOM_TOLERANCE : 0;
  const int h = l.rowHeight;
  const int T = l.dataTop;
  const int L = l.dataLeft;
  if (y <= h) {
    out->area = TAREA_PAGES;
  } else if (x < L + c && y > T - h) {
    out->area = TAREA_ROW_LABELS;
  } else if (l.ColumnLevels() > 0 ? y <= T + c : y < T) {
    out->area = TAREA_COLUMN_LABELS;
  } else if (x > L && y > T) {
    out->area = TAREA_CELLS;
  }
  switch (out->area) {
    case TAREA_ROW_LABELS:
      RowLabelHit(l, x, y, c, out);
      break;
    case TAREA_COLUMN_LABELS:
      ColumnLabelHit(l, x, y, c, out);
      break;
    case TAREA_PAGES:
      PageHit(l, x, c, out);
      break;
    case TAREA_CELLS:
      // Row and column are counted from the window's first visible ones; the rectangle is the
      // whole data area.
      out->row = (y - T) / h;
      out->column = l.columnWidth > 0 ? (x - L) / l.columnWidth : 0;
      out->position = 0;
      out->flags = THIT_LEVEL;
      out->rect = {L == 0 ? l.columnWidth : L, T, l.clientWidth, l.clientHeight};
      break;
    default:
      break;
  }
  return STATUS_OK;
}

// Finds the header box under a point by fixed bands, with no tolerance. The candidates are a page
// box, a column level's name box left of the data, a row level's name box in the line after the
// column levels, a row label, or a column label. A point that lands in no box leaves area
// TAREA_NONE, dimension -1 and an empty rectangle.
Status GTableGeom_HitTestHeaders(const GTableLayout& l, TablePoint p, int* area, int* dimension, TableRect* rect) {
  *area = TAREA_NONE;
  *dimension = -1;
  *rect = TableRect{};
  if (Outside(l, p.x, p.y) || l.rowHeight <= 0) return STATUS_OK;
  const int h = l.rowHeight;
  const int T = l.dataTop;
  const int L = l.dataLeft;
  if (p.y <= h) {
    for (int k = 0; k < l.PageCount(); ++k) {
      const int left = l.PageBoxLeft(k);
      const int right = l.PageBoxLeft(k + 1);
      if (p.x >= left && p.x <= right) {
        *area = TAREA_PAGES;
        *dimension = l.pageDimensions[static_cast<std::size_t>(k)];
        *rect = {left, 0, right, h};
        return STATUS_OK;
      }
    }
    return STATUS_OK;
  }
  // Left of and above the data, band j runs from (j + 1)h to (j + 2)h, edges included. The first
  // band holding y wins, so a y on a shared edge goes to the upper band. Bands below the column
  // level count are those levels' name boxes; the one after them is the row-name line.
  if (p.x < L && p.y <= T) {
    for (int j = 0; j <= l.ColumnLevels(); ++j) {
      const int top = h * (j + 1);
      const int bottom = h * (j + 2);
      if (p.y < top || p.y > bottom) continue;
      if (j < l.ColumnLevels()) {
        *area = TAREA_COLUMN_LABELS;
        *dimension = l.columnDimensions[static_cast<std::size_t>(j)];
        *rect = {0, top, L, bottom};
      } else {
        const int k = RowLevelAt(l, p.x);
        if (k >= 0) {
          *area = TAREA_ROW_LABELS;
          *dimension = l.rowDimensions[static_cast<std::size_t>(k)];
          *rect = {l.RowLevelLeft(k), top, l.RowLevelLeft(k + 1), bottom};
        }
      }
      return STATUS_OK;
    }
    return STATUS_OK;
  }
  // Below the data top in the row label columns, the rectangle is the label of row m counted from
  // T. For example, h = 19, T = 57 and y = 100 give m = 2 and the box from 95 to 114.
  if (p.x < L) {
    const int k = RowLevelAt(l, p.x);
    if (k >= 0) {
      const int m = (p.y - T) / h;
      *area = TAREA_ROW_LABELS;
      *dimension = l.rowDimensions[static_cast<std::size_t>(k)];
      *rect = {l.RowLevelLeft(k), T + m * h, l.RowLevelLeft(k + 1), T + (m + 1) * h};
    }
    return STATUS_OK;
  }
  // Over the column labels, level k spans (k + 1)h to (k + 2)h, the last level reaching down to T.
  // The box is the one column of width columnWidth that holds x.
  if (p.y < T && l.columnWidth > 0) {
    for (int k = 0; k < l.ColumnLevels(); ++k) {
      const int top = (k + 1) * h;
      const int bottom = k == l.ColumnLevels() - 1 ? T : (k + 2) * h;
      if (p.y < top || p.y > bottom) continue;
      const int j = (p.x - L) / l.columnWidth;
      *area = TAREA_COLUMN_LABELS;
      *dimension = l.columnDimensions[static_cast<std::size_t>(k)];
      *rect = {L + j * l.columnWidth, top, L + (j + 1) * l.columnWidth, bottom};
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

namespace {

// The item position of level on an axis for the absolute row or column index.
int LevelPosition(const std::vector<std::int32_t>& counts, int level, std::int64_t absolute) {
  const auto n = static_cast<int>(counts.size());
  // Past the table's last row or column the labels would wrap round: no item lies there.
  std::int64_t total = 1;
  // An empty level counts as 1 in the product: counts {3, 4} give a total of 12, so absolute 14
  // returns -1.
  for (std::int32_t c : counts) total *= std::max<std::int32_t>(1, c);
  if (absolute >= total) return -1;
  std::int64_t position = absolute;
  // With one level, the absolute index is the position itself. With two or more levels and none
  // empty, GMarvix_SplitCellIndex fills one part per level and the hit level's part is used. If
  // that call fails, or a level is empty, the absolute index is kept.
  if (n >= 2) {
    const bool anyEmpty = std::any_of(counts.begin(), counts.end(), [](std::int32_t c) { return c <= 0; });
    if (!anyEmpty) {
      std::vector<std::int32_t> parts(counts.size(), 0);
      if (GMarvix_SplitCellIndex(parts.data(), n, counts.data(), static_cast<std::uint32_t>(absolute)) == STATUS_OK)
        position = parts[static_cast<std::size_t>(level)];
    }
  }
  // A position at or past the level's visible count gives -1; counts {5} with absolute 4 give 4.
  const std::int32_t visible = counts[static_cast<std::size_t>(level)];
  return position >= visible ? -1 : static_cast<int>(position);
}

}  // namespace

// Runs the header test for dimension and rectangle, then the area test without tolerance. The area
// test's area, row, column and flags replace the header results, while the header rectangle stays.
// A layout with no dimensions at all returns the empty hit.
Status GTableGeom_HitTest(const GTableLayout& l, int x, int y, TableHit* out) {
  *out = TableHit{};
  if (!l.HasDimensions()) return STATUS_OK;
  GLOG_CHECK(GTableGeom_HitTestHeaders(l, {x, y}, &out->area, &out->dimension, &out->rect));
  TableAreaHit a;
  GLOG_CHECK(GTableGeom_HitTestAreas(l, x, y, false, &a));
  out->area = a.area;
  out->row = a.row;
  out->column = a.column;
  out->flags = a.flags;
  const int level = a.position;
  // A negative position (the free page slot, or no level found) keeps the header test's dimension
  // and gives no item position.
  if (level < 0) return STATUS_OK;
  switch (a.area) {
    case TAREA_PAGES:
      if (level < l.PageCount()) {
        out->dimension = l.pageDimensions[static_cast<std::size_t>(level)];
        // A page gets an item position only when the point is on its item label; it is the page's
        // current item.
        if ((a.flags & THIT_PAGE_LABEL) != 0) out->itemPosition = l.pageCurrentItems[static_cast<std::size_t>(level)];
      }
      break;
    case TAREA_ROW_LABELS:
    case TAREA_COLUMN_LABELS: {
      const bool rows = a.area == TAREA_ROW_LABELS;
      const auto& dims = rows ? l.rowDimensions : l.columnDimensions;
      const auto& counts = rows ? l.rowCounts : l.columnCounts;
      // A level beyond the dimension list, such as level 0 of an axis with no levels, keeps the
      // header dimension.
      if (level >= static_cast<int>(dims.size())) break;
      out->dimension = dims[static_cast<std::size_t>(level)];
      if (a.row == -1 && a.column == -1) break;  // a name box
      const int inWindow = rows ? a.row : a.column;
      if (inWindow < 0) break;
      // Widened to 64 bits before the scroll offset is added, then mapped by LevelPosition. For
      // example, firstVisibleRow 10 and window row 3 give absolute row 13.
      const std::int64_t absolute = static_cast<std::int64_t>(rows ? l.firstVisibleRow : l.firstVisibleColumn) + inWindow;
      out->itemPosition = LevelPosition(counts, level, absolute);
      break;
    }
    // Cells and no area clear both dimension and item position, whatever the header test found.
    default:
      out->dimension = -1;
      out->itemPosition = -1;
      break;
  }
  return STATUS_OK;
}

// For axis 0, the band is the label column of row level level (width columnWidth with no row
// levels), widened by margin on each side. It runs from the data top to the client bottom, with no
// margin there. For axis 1, it is the lines of column level level widened by margin above and
// below, plus one line for the last level, from the data's left edge to the client's right.
// Example: h = 19, level 0 not last, margin 5 gives y 14 to 43.
Status GTableGeom_IsInAxisBand(const GTableLayout& l, TablePoint p, int margin, int axis, int level, bool* inside) {
  const int h = l.rowHeight;
  if (axis == 0) {
    int left = -margin;
    int right = l.columnWidth + margin;
    if (l.RowLevels() > 0) {
      left = l.RowLevelLeft(level) - margin;
      right = l.RowLevelLeft(level + 1) + margin;
    }
    *inside = p.x >= left && p.x <= right && p.y >= l.dataTop && p.y <= l.clientHeight;
    return STATUS_OK;
  }
  if (axis == 1) {
    const int extra = level == l.ColumnLevels() - 1 ? h : 0;
    *inside = p.y >= (level + 1) * h - margin && p.y <= (level + 2) * h + extra + margin && p.x >= l.dataLeft &&
              p.x <= l.clientWidth;
    return STATUS_OK;
  }
  *inside = !Outside(l, p.x, p.y);
  return GLOG_TRACE(STATUS_FAILURE);
}

// The page line is never inside. Axis 0 takes the level's label column from the row-name line
// down. Axis 1 keeps the column level's lines without margin, then tests x against the client's
// right edge and y against one line above the data top.
Status GTableGeom_IsInAxisLabels(const GTableLayout& l, TablePoint p, int axis, int level, bool* inside) {
  *inside = false;
  if (axis != 0 && axis != 1) return GLOG_TRACE(STATUS_FAILURE);
  const int h = l.rowHeight;
  if (p.y <= h) return STATUS_OK;
  if (axis == 1) {
    const int extra = level == l.ColumnLevels() - 1 ? h : 0;
    if (p.y < (level + 1) * h || p.y > (level + 2) * h + extra) return STATUS_OK;
    *inside = p.x >= l.clientWidth || p.y <= l.dataTop - h;
    return STATUS_OK;
  }
  int left = 0;
  int right = l.columnWidth;
  if (l.RowLevels() > 0) {
    left = l.RowLevelLeft(level);
    right = l.RowLevelLeft(level + 1);
  }
  *inside = p.x >= left && p.x <= right && p.y > l.dataTop - h;
  return STATUS_OK;
}

// Gives the inner rectangle of a cell: left and top sit one pixel inside the grid lines, while
// right and bottom lie on the next lines. Example: L 100, T 57, width 80, h 19, row 0, column 1
// give left 181, top 58, right 260, bottom 76.
TableRect GTableGeom_CellRect(const GTableLayout& l, int row, int column) {
  const int left = l.dataLeft + column * l.columnWidth + 1;
  const int top = l.dataTop + row * l.rowHeight + 1;
  return {left, top, l.dataLeft + (column + 1) * l.columnWidth, top + l.rowHeight - 1};
}
