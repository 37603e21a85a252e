// The keyboard pivot's targets and the toolbar dimension box, without a window.
#include "Tview/kbmove.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Kview/tests/kview_fixture.h"
#include "Marvix/dimcombo.h"

namespace {

GPivotAxes Axes(int rows, int columns, int pages, int axis, int position) {
  GPivotAxes a;
  a.rows = rows;
  a.columns = columns;
  a.pages = pages;
  a.currentAxis = axis;
  a.currentPosition = position;
  return a;
}

// The targets met from the start by stepping forward until the first one comes back.
std::vector<std::pair<int, int>> Cycle(const GPivotAxes& axes) {
  std::vector<std::pair<int, int>> out;
  int axis = 0, slot = 0;
  if (!GMarvix_FirstKeyboardTarget(axes, &axis, &slot)) return out;
  const std::pair<int, int> first{axis, slot};
  do {
    out.emplace_back(axis, slot);
    EXPECT_TRUE(GMarvix_NextKeyboardTarget(axes, &axis, &slot, true));
  } while (std::pair<int, int>{axis, slot} != first && out.size() < 100);
  return out;
}

TEST(KeyboardMove, TargetsOfTwoRowsAndOneColumn) {
  // On the first row dimension: the swap with the second comes first, then the line after it,
  // then every place on the columns and the pages.
  const GPivotAxes axes = Axes(2, 1, 0, 0, 0);
  EXPECT_EQ(Cycle(axes), (std::vector<std::pair<int, int>>{{0, 3}, {0, 4}, {1, 0}, {1, 1}, {1, 2}, {2, 0}}));
}

TEST(KeyboardMove, TheOnlyColumnDimensionOnlySwaps) {
  const GPivotAxes axes = Axes(2, 1, 1, 1, 0);
  EXPECT_EQ(Cycle(axes), (std::vector<std::pair<int, int>>{{2, 1}, {0, 1}, {0, 3}}));
}

TEST(KeyboardMove, StepsWrapBetweenPagesAndRows) {
  const GPivotAxes axes = Axes(1, 2, 1, 1, 0);
  int axis = 2, slot = 2;  // the line after the last page dimension
  ASSERT_TRUE(GMarvix_NextKeyboardTarget(axes, &axis, &slot, true));
  EXPECT_EQ(std::make_pair(axis, slot), std::make_pair(0, 0));
  ASSERT_TRUE(GMarvix_NextKeyboardTarget(axes, &axis, &slot, false));
  EXPECT_EQ(std::make_pair(axis, slot), std::make_pair(2, 2));
}

TEST(KeyboardMove, AFullPassWithoutATargetEnds) {
  // One dimension, alone on the rows: no swap partner, no line allowed.
  const GPivotAxes axes = Axes(1, 0, 0, 0, 0);
  int axis = 0, slot = 0;
  EXPECT_FALSE(GMarvix_FirstKeyboardTarget(axes, &axis, &slot));
  EXPECT_FALSE(GMarvix_NextKeyboardTarget(axes, &axis, &slot, false));
  EXPECT_EQ(std::make_pair(axis, slot), std::make_pair(0, 0));
}

TEST(KeyboardMove, MarksFollowTheLayout) {
  GTableLayout l;
  l.clientWidth = 800;
  l.clientHeight = 600;
  l.rowHeight = 19;
  l.dataTop = 76;
  l.dataLeft = 150;
  l.rowHeaderWidths = {100, 50};
  l.pageBoxWidths = {90, 80};
  l.columnDimensions = {3, 4};
  bool line = false;
  struct Case {
    int axis, slot;
    TableRect rect;
    bool line;
  } cases[] = {
      {2, 2, {90, 0, 90, 19}, true},     {2, 3, {90, 0, 170, 19}, false},
      {0, 4, {150, 76, 150, 600}, true}, {0, 1, {0, 76, 100, 600}, false},
      {1, 0, {150, 19, 800, 19}, true},  {1, 4, {150, 76, 800, 76}, true},  // after the last: below its two rows
      {1, 1, {150, 19, 800, 38}, false}, {1, 3, {150, 38, 800, 76}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.axis) + "," + std::to_string(c.slot));
    EXPECT_EQ(GMarvix_KeyboardTargetShape(l, c.axis, c.slot, &line), c.rect);
    EXPECT_EQ(line, c.line);
  }
}

class DimensionComboTest : public kviewtest::EngineTest {};

TEST_F(DimensionComboTest, EntriesAreDimensionsByNumber) {
  TableHandle h = MakeTable("t.qxt", {2, 2, 2}, false);
  ASSERT_EQ(GOrbis_SetDimensionName(h, 0, 0, "Age group"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionName(h, 1, 0, "Age"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionName(h, 2, 0, "Sex"), STATUS_OK);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentDimension(1), STATUS_OK);
  GDimensionComboState state;
  ASSERT_EQ(GMarvix_FillDimensionCombo(vm, &state), STATUS_OK);
  EXPECT_EQ(state.entries, (std::vector<std::string>{"Age group", "Age", "Sex"}));
  EXPECT_EQ(state.selection, 1);
  ASSERT_EQ(GMarvix_ChooseDimensionComboEntry(vm, 2), STATUS_OK);
  ASSERT_EQ(GMarvix_FillDimensionCombo(vm, &state), STATUS_OK);
  EXPECT_EQ(state.selection, 2);
  EXPECT_NE(GMarvix_ChooseDimensionComboEntry(vm, 3), STATUS_OK);
  EXPECT_FALSE(GMarvix_DimensionComboEnabledFor(1));
  EXPECT_TRUE(GMarvix_DimensionComboEnabledFor(0));
}

}  // namespace
