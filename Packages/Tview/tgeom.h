// Geometry of the table window: what lies under a point of its client area.
//
// The table window is laid out from top to bottom as (row height h, data top T, data left L):
//   page line        y 0 .. h        one box per page dimension, from x = 0
//   column level k   y (k+1)h .. (k+2)h, the last level down to T (its labels take two lines)
//   row-name line    y T-h .. T      each row level's name box in its label column
//   data             y T .. bottom   row label columns from 0 to L, cells from L on
// The paint pass computes these values (GTableLayout) and every hit test reads the values of
// the last paint; the tests only compute and change nothing. Everything here is plain data and
// plain functions, usable without a window.
#pragma once

#include <cstdint>
#include <vector>

#include "Log/status.h"

// A rectangle of client pixels (right and bottom included where a line is meant).
struct TableRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const TableRect&) const = default;
};

struct TablePoint {
  int x = 0;
  int y = 0;
};

// Areas of the table window.
inline constexpr int TAREA_ROW_LABELS = 0;
inline constexpr int TAREA_COLUMN_LABELS = 1;
inline constexpr int TAREA_PAGES = 2;
inline constexpr int TAREA_CELLS = 3;
inline constexpr int TAREA_NONE = 4;

// Hit flags: on a boundary between two levels or boxes (the position is an insertion index), on
// a level or box (the position is its index), on the item label of a page box.
inline constexpr int THIT_BOUNDARY = 1;
inline constexpr int THIT_LEVEL = 2;
inline constexpr int THIT_PAGE_LABEL = 4;

// Pixels of tolerance of a drag-and-drop hit test.
inline constexpr int TGEOM_TOLERANCE = 5;
// Width of the free slot right of the last page box.
inline constexpr int TGEOM_FREE_PAGE_SLOT = 115;

// The layout of the last paint and the axes it showed.
struct GTableLayout {
  int clientWidth = 0;
  int clientHeight = 0;
  int rowHeight = 19;
  int dataTop = 0;
  int dataLeft = 0;
  int columnWidth = 0;
  // Per row level (outermost first): its dimension, header width and visible item count.
  std::vector<std::int32_t> rowDimensions;
  std::vector<std::int32_t> rowHeaderWidths;
  std::vector<std::int32_t> rowCounts;
  // Per column level.
  std::vector<std::int32_t> columnDimensions;
  std::vector<std::int32_t> columnCounts;
  // Per page dimension: its dimension, box width, x where its item label starts, current item.
  std::vector<std::int32_t> pageDimensions;
  std::vector<std::int32_t> pageBoxWidths;
  std::vector<std::int32_t> pageLabelX;
  std::vector<std::int32_t> pageCurrentItems;
  std::int32_t firstVisibleRow = 0;
  std::int32_t firstVisibleColumn = 0;

  int RowLevels() const { return static_cast<int>(rowDimensions.size()); }
  int ColumnLevels() const { return static_cast<int>(columnDimensions.size()); }
  int PageCount() const { return static_cast<int>(pageDimensions.size()); }
  bool HasDimensions() const { return RowLevels() + ColumnLevels() + PageCount() > 0; }
  // x of the left edge of row level k (k = levels gives the sum of the widths).
  int RowLevelLeft(int level) const;
  // x of the left edge of page box k (k = boxes gives the right edge of the last).
  int PageBoxLeft(int box) const;
};

// The results of the area test.
struct TableAreaHit {
  int row = -1;
  int column = -1;
  int position = -1;
  int flags = 0;
  TableRect rect;
  int area = TAREA_NONE;
};

// The results of the combined test.
struct TableHit {
  int row = -1;
  int column = -1;
  int dimension = -1;
  int itemPosition = -1;
  int area = TAREA_NONE;
  int flags = 0;
  TableRect rect;
};

// Area, boundary or level, and the rectangle to highlight under (x, y); with tolerance, points
// within 5 pixels of a boundary are on it. 0.
Status GTableGeom_HitTestAreas(const GTableLayout& layout, int x, int y, bool tolerance, TableAreaHit* out);
// The header box and the dimension under a point: area 4 and dimension -1 outside every box. 0.
Status GTableGeom_HitTestHeaders(const GTableLayout& layout, TablePoint point, int* area, int* dimension,
                                 TableRect* rect);
// Both, plus the item position under the point (-1 on a name box, past the visible items, or on
// cells). 0.
Status GTableGeom_HitTest(const GTableLayout& layout, int x, int y, TableHit* out);
// Whether point lies in the band of a row (axis 0) or column (axis 1) level, widened by margin;
// another axis gives 5000 after testing against the whole client rectangle.
[[nodiscard]] Status GTableGeom_IsInAxisBand(const GTableLayout& layout, TablePoint point, int margin, int axis,
                                             int level, bool* inside);
// Whether point lies on the labels of a level; another axis gives 5000.
[[nodiscard]] Status GTableGeom_IsInAxisLabels(const GTableLayout& layout, TablePoint point, int axis, int level,
                                               bool* inside);

// Rectangles the painter fills, for tests and probes: the cell at (row, column) of the window
// (counted from the first visible row and column), and a row or column label box.
TableRect GTableGeom_CellRect(const GTableLayout& layout, int row, int column);
