/*
 * Tests the table view's drag, drop and mouse rules as plain functions, with no window. They
 * answer how a dragged dimension or builder field may drop on a hit area, and decide what a
 * dimension drop does to the pivot axes. They also pair each feedback shape drawn with its
 * erasing, clamp resizes, and keep an item selection drag within the block of the pressed item.
 * The hit values (area, position, flags) are those that the geometry hit tests produce.
 */
#include "Tview/tvdrag.h"

#include <vector>

#include <gtest/gtest.h>

#include "Drgobj/drgobj.h"
#include "Tview/tview.h"

namespace {

// Region alone on the rows of a table with data; two column dimensions, one page dimension.
const GPivotAxes kAloneOnRows{1, 2, 1, 0, 0, true};
// Two row dimensions (the current one first), one column dimension, no page dimension.
const GPivotAxes kTwoRows{2, 1, 0, 0, 0, true};
// A table definition (no data): two row dimensions, no column or page dimension.
const GPivotAxes kDefinition{2, 0, 0, 0, 1, false};

// A dimension dragged onto its own label, beside itself or over the cells answers GDRAG_DIM_INFO.
// So does the only row dimension leaving its axis by insertion, or an insertion line on an empty
// axis. Swap targets and an empty axis's label line answer GDRAG_DIM_DROP, and other insertion
// lines answer GDRAG_DIM_ADD. Only a point outside every area answers GDRAG_DIM_PROHIBIT.
TEST(PivotRulesTest, DragAnswersFollowThePivotRules) {
  const struct {
    const char* name;
    GPivotAxes axes;
    int area, position, flags;
    int answer;
  } cases[] = {
      {"own place", kAloneOnRows, TAREA_ROW_LABELS, 0, THIT_LEVEL, GDRAG_DIM_INFO},
      {"the only row dimension cannot leave by insertion", kAloneOnRows, TAREA_COLUMN_LABELS, 1, THIT_BOUNDARY,
       GDRAG_DIM_INFO},
      {"nor beside itself", kAloneOnRows, TAREA_ROW_LABELS, 1, THIT_BOUNDARY, GDRAG_DIM_INFO},
      {"but swaps with a column dimension", kAloneOnRows, TAREA_COLUMN_LABELS, 1, THIT_LEVEL, GDRAG_DIM_DROP},
      {"and with a page box", kAloneOnRows, TAREA_PAGES, 0, THIT_LEVEL, GDRAG_DIM_DROP},
      {"not right of the last page box", kAloneOnRows, TAREA_PAGES, -1, THIT_LEVEL, GDRAG_DIM_INFO},
      {"over the cells", kAloneOnRows, TAREA_CELLS, 0, 0, GDRAG_DIM_INFO},
      {"outside", kAloneOnRows, TAREA_NONE, -1, 0, GDRAG_PROHIBIT},
      {"the line just before itself", kTwoRows, TAREA_ROW_LABELS, 0, THIT_BOUNDARY, GDRAG_DIM_INFO},
      {"the line just after itself", kTwoRows, TAREA_ROW_LABELS, 1, THIT_BOUNDARY, GDRAG_DIM_INFO},
      {"after its neighbour", kTwoRows, TAREA_ROW_LABELS, 2, THIT_BOUNDARY, GDRAG_DIM_ADD},
      {"into the columns", kTwoRows, TAREA_COLUMN_LABELS, 0, THIT_BOUNDARY, GDRAG_DIM_ADD},
      {"onto the empty page line", kTwoRows, TAREA_PAGES, 0, THIT_LEVEL, GDRAG_DIM_DROP},
      {"no insertion line on an empty axis", kTwoRows, TAREA_PAGES, 0, THIT_BOUNDARY, GDRAG_DIM_INFO},
      {"a definition's empty column axis", kDefinition, TAREA_COLUMN_LABELS, 0, THIT_LEVEL, GDRAG_DIM_DROP},
  };
  for (const auto& c : cases) {
    // Filled by the call but not checked here; only the answer is compared.
    GPivotAllowed allowed;
    EXPECT_EQ(GTableView_DimensionDragAnswer(c.area, c.position, c.flags, c.axes, &allowed), c.answer) << c.name;
  }
}

// A decision names the kind of change, the target axis and position, and whether the dimension is
// inserted rather than swapped. It also says whether the background must be erased and the
// selection cleared. Dropping on the line just after itself or on its own label is kInPlace, as is
// a selection drag that stays inside its labels. The only row dimension dropped right of the page
// boxes is kRefused.
TEST(PivotRulesTest, DropsMoveInsertSwapOrLeaveTheAxesAlone) {
  using K = GPivotDrop;
  const struct {
    const char* name;
    GPivotAxes axes;
    int area, position, flags;
    bool inside;
    GPivotDrop want;
  } cases[] = {
      {"swap with a column dimension", kAloneOnRows, TAREA_COLUMN_LABELS, 1, THIT_LEVEL, false,
       {K::kMove, 1, 1, false, false, false}},
      {"the only row dimension refused by the page line", kAloneOnRows, TAREA_PAGES, -1, THIT_LEVEL, false,
       {K::kRefused, 2, 1, true, false, true}},
      {"the line after itself", kTwoRows, TAREA_ROW_LABELS, 1, THIT_BOUNDARY, false, {K::kInPlace, 0, 1, true, false, false}},
      {"its own label", kTwoRows, TAREA_ROW_LABELS, 0, THIT_LEVEL, false, {K::kInPlace, 0, 0, false, false, false}},
      {"after its neighbour", kTwoRows, TAREA_ROW_LABELS, 2, THIT_BOUNDARY, false, {K::kMove, 0, 2, true, false, false}},
      {"the empty page line: appended, selection cleared", kTwoRows, TAREA_PAGES, -1, THIT_LEVEL, false,
       {K::kMove, 2, 0, true, true, true}},
      {"a definition's empty column axis", kDefinition, TAREA_COLUMN_LABELS, 0, THIT_LEVEL, false,
       {K::kMove, 1, 0, true, true, false}},
      {"a selection drag inside its labels", kTwoRows, TAREA_COLUMN_LABELS, 0, THIT_LEVEL, true,
       {K::kInPlace, 0, 0, false, false, false}},
      {"the cells", kTwoRows, TAREA_CELLS, 3, 0, false, {K::kNothing, 0, 0, false, false, false}},
  };
  for (const auto& c : cases) {
    const GPivotDrop d = GTableView_DecideDrop(c.area, c.position, c.flags, c.axes, c.inside);
    EXPECT_EQ(d.kind, c.want.kind) << c.name;
    // A kNothing decision carries no target, so its other fields are not compared.
    if (d.kind == K::kNothing) continue;
    EXPECT_EQ(d.axis, c.want.axis) << c.name;
    EXPECT_EQ(d.position, c.want.position) << c.name;
    EXPECT_EQ(d.insert, c.want.insert) << c.name;
    EXPECT_EQ(d.eraseBackground, c.want.eraseBackground) << c.name;
    EXPECT_EQ(d.clearSelection, c.want.clearSelection) << c.name;
  }
  // A page dimension appended right of the boxes goes after the last one.
  const GPivotAxes pages{2, 1, 2, 0, 0, true};
  // Position -1 right of the boxes becomes the page count, 2, as an insertion after the last box.
  const GPivotDrop d = GTableView_DecideDrop(TAREA_PAGES, -1, THIT_LEVEL, pages, false);
  EXPECT_EQ(d.kind, K::kMove);
  EXPECT_EQ(d.position, 2);
  EXPECT_TRUE(d.insert);
}

// The facts describe the dragged field and the table. They cover whether it was found, whether it
// is numeric or a series, whether the table has data, and the dimension and axis counts. The
// answer and the target index depend on these facts and on the hit. Insertion lines are refused on
// a table with data and on one of ten dimensions, but a dimension label still answers
// GDRAG_FIELD_DROP there. Only a numeric field may go on the cells, as a new series.
TEST(FieldDropTest, AnswersForABuilderFieldFollowTheTargetAndTheTable) {
  GFieldDropFacts field;
  field.found = true;
  field.dimensions = 2;
  field.axisCount = 1;
  GFieldDropFacts numeric = field;
  numeric.numeric = true;
  GFieldDropFacts withData = field;
  withData.hasData = true;
  GFieldDropFacts ten = field;
  ten.dimensions = 10;
  GFieldDropFacts series = field;
  series.series = true;
  series.seriesInUse = true;
  GFieldDropFacts onSeries = series;
  onSeries.targetIsSeries = true;
  GFieldDropFacts emptyAxis = field;
  emptyAxis.axisCount = 0;
  GFieldDropFacts unknown;
  struct Case {
    const char* what;
    int area, position, flags;
    GFieldDropFacts facts;
    int answer, target;
  };
  const std::vector<Case> cases = {
      {"outside", TAREA_NONE, -1, 0, field, GDRAG_FIELD_INFO, 0},
      {"unknown field", TAREA_ROW_LABELS, 0, THIT_BOUNDARY, unknown, GDRAG_FIELD_INFO, 0},
      {"insertion line", TAREA_ROW_LABELS, 1, THIT_BOUNDARY, field, GDRAG_FIELD_ADD, 1},
      {"line of an empty axis", TAREA_COLUMN_LABELS, 3, THIT_BOUNDARY, emptyAxis, GDRAG_FIELD_ADD, 0},
      {"line of a table with data", TAREA_ROW_LABELS, 1, THIT_BOUNDARY, withData, GDRAG_FIELD_INFO, 0},
      {"line with ten dimensions", TAREA_ROW_LABELS, 1, THIT_BOUNDARY, ten, GDRAG_FIELD_INFO, 0},
      {"right of the last page box", TAREA_PAGES, -1, THIT_LEVEL, field, GDRAG_FIELD_ADD, 1},
      {"a dimension", TAREA_ROW_LABELS, 0, THIT_LEVEL, field, GDRAG_FIELD_DROP, 0},
      {"a dimension of a table with data", TAREA_ROW_LABELS, 0, THIT_LEVEL, withData, GDRAG_FIELD_DROP, 0},
      {"an empty axis", TAREA_COLUMN_LABELS, 0, THIT_LEVEL, emptyAxis, GDRAG_FIELD_ADD, 0},
      {"a second series", TAREA_ROW_LABELS, 0, THIT_LEVEL, series, GDRAG_FIELD_INFO, 0},
      {"a series on the series dimension", TAREA_ROW_LABELS, 0, THIT_LEVEL, onSeries, GDRAG_FIELD_DROP, 0},
      {"coded field on the cells", TAREA_CELLS, 0, THIT_LEVEL, field, GDRAG_FIELD_INFO, 0},
      {"numeric field on the cells", TAREA_CELLS, 0, THIT_LEVEL, numeric, GDRAG_SERIES_ADD, 0},
  };
  for (const Case& c : cases) {
    // Starts at -7 so that a call leaving the target unwritten fails, because every case expects 0
    // or 1.
    int target = -7;
    EXPECT_EQ(GTableView_FieldDropAnswer(c.area, c.position, c.flags, c.facts, &target), c.answer) << c.what;
    EXPECT_EQ(target, c.target) << c.what;
  }
}

// Drawing the target already drawn draws nothing more. Erase draws the recorded shape once more
// and resets the record to TAREA_NONE and -1. So after each erase every shape has been drawn an
// even number of times. A refused insertion line is neither drawn nor erased. A refused page box
// is still drawn, as a box rather than a line.
TEST(DropFeedbackTest, EveryShapeIsDrawnAnEvenNumberOfTimesOnceErased) {
  std::vector<std::pair<TableRect, bool>> drawn;
  auto draw = [&](const TableRect& r, bool line) { drawn.push_back({r, line}); };
  int area = TAREA_NONE, position = -1, flags = 0;
  TableRect rect;
  GDropFeedback feedback{area, position, flags, rect};
  const TableRect lineRect{100, 20, 100, 60}, boxRect{10, 0, 90, 20};
  feedback.Draw(TAREA_COLUMN_LABELS, 1, THIT_BOUNDARY, lineRect, {true, true}, draw);
  feedback.Draw(TAREA_COLUMN_LABELS, 1, THIT_BOUNDARY, lineRect, {true, true}, draw);  // the same target
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_TRUE(drawn[0].second);
  feedback.Erase(draw);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1], drawn[0]);
  EXPECT_EQ(feedback.feedbackArea, TAREA_NONE);
  EXPECT_EQ(feedback.feedbackPosition, -1);

  // A refused target draws nothing and erasing it draws nothing.
  feedback.Draw(TAREA_ROW_LABELS, 0, THIT_BOUNDARY, lineRect, {false, true}, draw);
  // The refused line leaves TAREA_CELLS as the recorded area, and the Erase that follows draws
  // nothing.
  EXPECT_EQ(feedback.feedbackArea, TAREA_CELLS);
  feedback.Erase(draw);
  EXPECT_EQ(drawn.size(), 2u);

  feedback.Draw(TAREA_PAGES, 0, THIT_LEVEL, boxRect, {false, true}, draw);
  EXPECT_FALSE(drawn.back().second);
  feedback.Erase(draw);
  // After the first Erase nothing is recorded, so the second adds no drawing: the box drawn once
  // and erased once gives 4 in all.
  feedback.Erase(draw);  // nothing recorded any more
  EXPECT_EQ(drawn.size(), 4u);
}

TEST(MouseRulesTest, ResizeBounds) {
  // The value is held between the bounds, and the lower bound wins when the upper one is smaller.
  EXPECT_EQ(GTableView_ClampResize(5, 20, 100), 20);
  EXPECT_EQ(GTableView_ClampResize(150, 20, 100), 100);
  EXPECT_EQ(GTableView_ClampResize(60, 20, 10), 20);  // an upper bound below the lower one
  const struct {
    int x, want;
  } widths[] = {{30, 150}, {150, 150}, {400, 400}, {900, 790}, {32000, 790}, {32001, 150}};
  for (const auto& c : widths) EXPECT_EQ(GTableView_ClampCellWidthX(c.x, 150, 800), c.want) << c.x;
}

TEST(MouseRulesTest, ASelectionDragStaysInTheBlockOfThePressedItem) {
  GItemDragSelect drag;
  GTableView_BeginItemDrag(&drag, 7, 2, 3);  // lines of 2, items of 3: line 7 is ordinal 3, the block 3..5
  EXPECT_EQ(drag.start, 3);
  EXPECT_EQ(drag.blockFirst, 3);
  EXPECT_EQ(drag.blockLast, 5);
  EXPECT_TRUE(drag.inside);
  EXPECT_TRUE(GTableView_MoveItemDrag(&drag, 40));
  EXPECT_EQ(drag.current, 5);  // past the block's end: its last item
  EXPECT_FALSE(drag.backwards);
  EXPECT_FALSE(GTableView_MoveItemDrag(&drag, 11));
  EXPECT_TRUE(GTableView_MoveItemDrag(&drag, 0));
  EXPECT_EQ(drag.current, 3);
  EXPECT_TRUE(drag.backwards);
  (void)GTableView_MoveItemDrag(&drag, 10);
  int anchor = -1, end = -1;
  // After the last move the drag covers the block 3..5, and the expected range 0..2 is that block
  // counted from its first item.
  GTableView_SelectionRange(drag, 3, false, -1, &anchor, &end);
  EXPECT_EQ(anchor, 0);
  EXPECT_EQ(end, 2);
  // Shift extends from the first selected position.
  GTableView_SelectionRange(drag, 3, true, 1, &anchor, &end);
  EXPECT_EQ(anchor, 0);
  EXPECT_EQ(end, 2);
  GTableView_BeginItemDrag(&drag, 0, 1, 4);
  GTableView_SelectionRange(drag, 4, true, 3, &anchor, &end);
  EXPECT_EQ(anchor, 0);
  EXPECT_EQ(end, 3);
}

TEST(MouseRulesTest, APressedItemBecomesCurrentAndTheInnerItemsStay) {
  // The expected results for 0 and 1 inner items are the same.
  EXPECT_EQ(GTableView_ItemLine(5, 8, 14, 4), 14);
  EXPECT_EQ(GTableView_ItemLine(1, 0, 6, 4), 2);
  EXPECT_EQ(GTableView_ItemLine(3, 0, 0, 1), 3);
  EXPECT_EQ(GTableView_ItemLine(3, 0, 0, 0), 3);  // no inner dimensions
}

}  // namespace
