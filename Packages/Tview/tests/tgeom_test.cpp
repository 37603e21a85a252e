/*
 * Tests the table's hit-testing and geometry functions against one fixed layout built by Layout(),
 * which needs no window. Hit tests sort a point into an area (pages, column labels, row labels,
 * cells). With tolerance, a point near a label edge counts as a boundary rather than a level. The
 * combined hit also finds which dimension and item lie under the point, and it takes account of
 * the first visible row. Header boxes and the band and label tests are checked against the same
 * numbers.
 */
#include "Tview/tgeom.h"

#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

// Row height 20; two column levels (dimensions 1 and 2, 3 and 4 items), so the data top is 80;
// two row levels (dimensions 0 and 3, 100 and 80 wide, 5 and 2 items), so the data left is 180;
// one page dimension (4) in a box 150 wide whose item label starts at x 60, current item 2;
// data columns 70 wide; an 800 x 600 client area.
GTableLayout Layout() {
  // From these values the cell under a point follows by plain division. At y 125 the row is (125 -
  // 80) / 20 = 2. At x 300 the column is (300 - 180) / 70 = 1. The 5 x 2 row items give 10 rows in
  // all. The inner column dimension's 4 items mean column 1 is item 1 of dimension 2 and item 0 of
  // dimension 1.
  GTableLayout l;
  l.clientWidth = 800;
  l.clientHeight = 600;
  l.rowHeight = 20;
  l.dataTop = 80;
  l.dataLeft = 180;
  l.columnWidth = 70;
  l.rowDimensions = {0, 3};
  l.rowHeaderWidths = {100, 80};
  l.rowCounts = {5, 2};
  l.columnDimensions = {1, 2};
  l.columnCounts = {3, 4};
  l.pageDimensions = {4};
  l.pageBoxWidths = {150};
  l.pageLabelX = {60};
  l.pageCurrentItems = {2};
  return l;
}

struct AreaCase {
  const char* name;
  int x, y;
  bool tolerance;
  int area, flags, position;
  TableRect rect;
};

// With tolerance, a point up to 5 pixels left of the edge at x 100 is the boundary: x 95 is, x 94
// is not. The same holds 2 pixels past the page box edge (152) and 2 or 3 pixels from a column
// level edge (42 near 40, 77 near 80). A boundary's position is the index of the level that starts
// there, and its rect is the zero-width line.
TEST(TableGeometryTest, AreasBoundariesAndLevels) {
  const AreaCase cases[] = {
      {"on the border of two row label columns", 100, 200, true, TAREA_ROW_LABELS, THIT_BOUNDARY, 1, {100, 80, 100, 600}},
      {"5 pixels inside a row label column", 95, 200, true, TAREA_ROW_LABELS, THIT_BOUNDARY, 1, {100, 80, 100, 600}},
      {"6 pixels inside a row label column", 94, 200, true, TAREA_ROW_LABELS, THIT_LEVEL, 0, {0, 80, 100, 600}},
      {"inner row label column", 106, 200, true, TAREA_ROW_LABELS, THIT_LEVEL, 1, {100, 80, 180, 600}},
      {"row name line", 50, 70, false, TAREA_ROW_LABELS, THIT_LEVEL, 0, {0, 80, 100, 600}},
      {"page box item label", 100, 10, false, TAREA_PAGES, THIT_LEVEL | THIT_PAGE_LABEL, 0, {0, 0, 150, 20}},
      {"page box name", 30, 10, false, TAREA_PAGES, THIT_LEVEL, 0, {0, 0, 150, 20}},
      {"page box edge", 152, 10, true, TAREA_PAGES, THIT_BOUNDARY, 1, {150, 0, 150, 20}},
      {"right of the last page box", 300, 10, false, TAREA_PAGES, THIT_LEVEL, -1, {150, 0, 265, 20}},
      {"outer column level", 300, 30, false, TAREA_COLUMN_LABELS, THIT_LEVEL, 0, {180, 20, 800, 40}},
      {"top edge of the inner level", 300, 42, true, TAREA_COLUMN_LABELS, THIT_BOUNDARY, 1, {180, 40, 800, 40}},
      {"inner level, two rows tall", 300, 70, false, TAREA_COLUMN_LABELS, THIT_LEVEL, 1, {180, 40, 800, 80}},
      {"bottom edge of the inner level", 300, 77, true, TAREA_COLUMN_LABELS, THIT_BOUNDARY, 2, {180, 80, 800, 80}},
      {"cells", 300, 125, false, TAREA_CELLS, THIT_LEVEL, 0, {180, 80, 800, 600}},
      {"outside", 900, 125, false, TAREA_NONE, 0, -1, {}},
  };
  const GTableLayout l = Layout();
  for (const AreaCase& c : cases) {
    TableAreaHit hit;
    ASSERT_EQ(GTableGeom_HitTestAreas(l, c.x, c.y, c.tolerance, &hit), STATUS_OK);
    EXPECT_EQ(hit.area, c.area) << c.name;
    EXPECT_EQ(hit.flags, c.flags) << c.name;
    EXPECT_EQ(hit.position, c.position) << c.name;
    EXPECT_EQ(hit.rect, c.rect) << c.name;
  }
  // The cell hit also reports the data row and column: (125 - 80) / 20 = 2 and (300 - 180) / 70 =
  // 1.
  TableAreaHit hit;
  ASSERT_EQ(GTableGeom_HitTestAreas(l, 300, 125, false, &hit), STATUS_OK);
  EXPECT_EQ(hit.row, 2);
  EXPECT_EQ(hit.column, 1);
}

struct HitCase {
  const char* name;
  int x, y;
  int firstRow;
  int area, dimension, item;
};

// A name box gives the dimension with item -1. A row label gives the item of its level from the
// data row. Row 2 is outer item 2 / 2 = 1 and inner item 2 % 2 = 0. After scrolling by 3 it is row
// 5, outer item 2. At y 385 the row is 15, past the 10 rows, so the item is -1.
TEST(TableGeometryTest, CombinedHitFindsTheDimensionAndItem) {
  const HitCase cases[] = {
      {"a column dimension's name box", 50, 30, 0, TAREA_COLUMN_LABELS, 1, -1},
      {"a row dimension's name box", 50, 70, 0, TAREA_ROW_LABELS, 0, -1},
      {"outer row label of row 2 (items 1, 0)", 50, 125, 0, TAREA_ROW_LABELS, 0, 1},
      {"inner row label of row 2", 150, 125, 0, TAREA_ROW_LABELS, 3, 0},
      {"outer row label of row 5 after scrolling by 3", 50, 125, 3, TAREA_ROW_LABELS, 0, 2},
      {"past the last row", 50, 385, 0, TAREA_ROW_LABELS, 0, -1},
      {"page item label", 100, 10, 0, TAREA_PAGES, 4, 2},
      {"page name", 30, 10, 0, TAREA_PAGES, 4, -1},
      {"last column level in the row-name line", 300, 70, 0, TAREA_COLUMN_LABELS, 2, 1},
      {"outer column level", 300, 30, 0, TAREA_COLUMN_LABELS, 1, 0},
      {"cell", 300, 125, 0, TAREA_CELLS, -1, -1},
  };
  for (const HitCase& c : cases) {
    // A fresh layout for each case, so the scroll of one case does not reach the next.
    GTableLayout l = Layout();
    l.firstVisibleRow = c.firstRow;
    TableHit hit;
    ASSERT_EQ(GTableGeom_HitTest(l, c.x, c.y, &hit), STATUS_OK);
    EXPECT_EQ(hit.area, c.area) << c.name;
    EXPECT_EQ(hit.dimension, c.dimension) << c.name;
    EXPECT_EQ(hit.itemPosition, c.item) << c.name;
  }
}

// A header box spans one item of one level. The inner row label at y 125 is row 2, from 80 + 2 *
// 20 = 120 to 140. Column 1 runs from 180 + 70 = 250 to 320, and the last column level is two rows
// tall (40 to 80). A point in the cells yields TAREA_NONE and dimension -1.
TEST(TableGeometryTest, HeaderBoxes) {
  const GTableLayout l = Layout();
  int area = 0, dimension = 0;
  TableRect rect;
  ASSERT_EQ(GTableGeom_HitTestHeaders(l, {50, 30}, &area, &dimension, &rect), STATUS_OK);
  EXPECT_EQ(area, TAREA_COLUMN_LABELS);
  EXPECT_EQ(rect, (TableRect{0, 20, 180, 40}));
  ASSERT_EQ(GTableGeom_HitTestHeaders(l, {150, 125}, &area, &dimension, &rect), STATUS_OK);
  EXPECT_EQ(dimension, 3);
  EXPECT_EQ(rect, (TableRect{100, 120, 180, 140}));
  ASSERT_EQ(GTableGeom_HitTestHeaders(l, {300, 70}, &area, &dimension, &rect), STATUS_OK);
  EXPECT_EQ(dimension, 2);
  EXPECT_EQ(rect, (TableRect{250, 40, 320, 80}));
  ASSERT_EQ(GTableGeom_HitTestHeaders(l, {300, 125}, &area, &dimension, &rect), STATUS_OK);
  EXPECT_EQ(area, TAREA_NONE);
  EXPECT_EQ(dimension, -1);
}

TEST(TableGeometryTest, BandsAndLabelsOfALevel) {
  testenv::LogScope log;
  const GTableLayout l = Layout();
  bool inside = false;
  ASSERT_EQ(GTableGeom_IsInAxisBand(l, {103, 300}, 5, 0, 0, &inside), STATUS_OK);
  EXPECT_TRUE(inside);  // within the margin right of the outer row column
  ASSERT_EQ(GTableGeom_IsInAxisBand(l, {106, 300}, 5, 0, 0, &inside), STATUS_OK);
  EXPECT_FALSE(inside);
  ASSERT_EQ(GTableGeom_IsInAxisBand(l, {300, 78}, 0, 1, 1, &inside), STATUS_OK);
  EXPECT_TRUE(inside);  // the last column level is two rows tall
  // This axis and level combination gives status 5000 rather than STATUS_OK, while inside is still
  // set.
  EXPECT_EQ(GTableGeom_IsInAxisBand(l, {300, 78}, 0, 2, 0, &inside), 5000);
  EXPECT_TRUE(inside);  // tested against the whole client area
  ASSERT_EQ(GTableGeom_IsInAxisLabels(l, {150, 200}, 0, 1, &inside), STATUS_OK);
  EXPECT_TRUE(inside);
  ASSERT_EQ(GTableGeom_IsInAxisLabels(l, {150, 10}, 0, 1, &inside), STATUS_OK);
  EXPECT_FALSE(inside);  // never in the page line
  EXPECT_EQ(GTableGeom_IsInAxisLabels(l, {150, 200}, 3, 1, &inside), 5000);
}

}  // namespace
