// Item order, hidden items, selection and current items: the worked lists, as tables of cases.
#include <gtest/gtest.h>

#include <functional>

#include "Kview/tests/kview_fixture.h"

namespace {

using kviewtest::Current;
using kviewtest::Lists;
using kviewtest::Order;
using kviewtest::Selection;
using kviewtest::Visible;

using V = std::vector<std::int32_t>;

// One worked case: the starting lists of dimension 0, the operation run on them, the status it
// must return and the order, visible list, current position and selection it must leave.
struct ListCase {
  const char* name;
  Lists before;
  std::function<Status(GViewModel&)> operation;
  Status status;
  V order;
  V visible;
  std::int32_t current;
  V selection;
};

// Current and selection hold visible positions, not item numbers. In "show all renumbers the
// selection", positions 1 and 2 of visible items 0, 2, 4 name items 2 and 4; with every item shown
// they become positions 2 and 4, and current 1 (item 2) becomes 2. Every hide, swap and show-only
// case ends with an empty selection.
TEST(ViewModelItems, WorkedLists) {
  const ListCase cases[] = {
      {"hide selected", {{0, 1, 2, 3, 4}, 3, {1, 3}}, [](GViewModel& vm) { return vm.HideSelectedItems(); },
       STATUS_OK, {0, ~1, 2, ~3, 4}, {0, 2, 4}, 2, {}},
      {"hide the selected last items", {{0, 1, 2, 3, 4}, 4, {3, 4}},
       [](GViewModel& vm) { return vm.HideSelectedItems(); }, STATUS_OK, {0, 1, 2, ~3, ~4}, {0, 1, 2}, 2, {}},
      {"hide every item", {{0, 1}, 1, {0, 1}}, [](GViewModel& vm) { return vm.HideSelectedItems(); }, STATUS_OK,
       {~0, ~1}, {}, -1, {}},
      {"show selected only", {{0, 1, 2, 3, 4}, 3, {1, 3}}, [](GViewModel& vm) { return vm.ShowSelectedOnly(); },
       STATUS_OK, {~0, 1, ~2, 3, ~4}, {1, 3}, 1, {}},
      {"show all renumbers the selection", {{0, ~1, 2, ~3, 4}, 1, {1, 2}},
       [](GViewModel& vm) { return vm.ShowAllItems(0); }, STATUS_OK, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, 2, {2, 4}},
      {"swap with nothing hidden", {{0, 1, 2}, 1, {}}, [](GViewModel& vm) { return vm.SwapHiddenItems(0); },
       STATUS_CANCELLED, {0, 1, 2}, {0, 1, 2}, 1, {}},
      {"swap", {{0, ~1, 2}, 1, {0}}, [](GViewModel& vm) { return vm.SwapHiddenItems(0); }, STATUS_OK, {~0, 1, ~2},
       {1}, 0, {}},
      {"hide all", {{0, 1, 2}, 1, {}}, [](GViewModel& vm) { return vm.HideAllItems(0); }, STATUS_OK, {~0, ~1, ~2},
       {}, -1, {}},
      {"next wraps", {{0, 1, 2, 3, 4}, 4, {}}, [](GViewModel& vm) { return vm.NextItem(0); }, STATUS_OK,
       {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, 0, {}},
      {"previous wraps", {{0, 1, 2, 3, 4}, 0, {}}, [](GViewModel& vm) { return vm.PreviousItem(0); }, STATUS_OK,
       {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, 4, {}},
      {"next with nothing visible", {{~0, ~1}, -1, {}}, [](GViewModel& vm) { return vm.NextItem(0); }, STATUS_OK,
       {~0, ~1}, {}, -1, {}},
      {"select all", {{0, ~1, 2, 3}, 0, {1}}, [](GViewModel& vm) { return vm.SelectAllItems(0); }, STATUS_OK,
       {0, ~1, 2, 3}, {0, 2, 3}, 0, {0, 1, 2}},
      {"next on a bad dimension", {{0, 1}, 0, {}}, [](GViewModel& vm) { return vm.NextItem(1); },
       KVIEW_BAD_DIMENSION, {0, 1}, {0, 1}, 0, {}},
  };
  // Each case gets a fresh view, so no case sees the lists another left behind.
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    GViewModel vm;
    kviewtest::SetLists(vm, {c.before});
    // Only one dimension is set up, so dimension 1 in the last case is out of range.
    EXPECT_EQ(c.operation(vm), c.status);
    EXPECT_EQ(Order(vm, 0), c.order);
    EXPECT_EQ(Visible(vm, 0), c.visible);
    EXPECT_EQ(Current(vm, 0), c.current);
    EXPECT_EQ(Selection(vm, 0), c.selection);
    // Starts at -1 so a call that writes nothing cannot match an expected count of 0.
    std::int32_t count = -1;
    EXPECT_EQ(vm.GetSelectionCount(0, &count), STATUS_OK);
    EXPECT_EQ(count, static_cast<std::int32_t>(c.selection.size()));
  }
}

// A grid scrolled to row 3 with room for 10 rows goes back to row 0 once hiding leaves three rows.
TEST(ViewModelItems, HidingScrollsTheGridToTheTop) {
  GViewModel vm;
  kviewtest::SetLists(vm, {{{0, 1, 2, 3, 4}, 3, {1, 3}}});
  // With no window, the scroll state is set by hand.
  vm.Impl()->state->firstVisibleRow = 3;
  vm.Impl()->state->rowsThatFit = 10;
  ASSERT_EQ(vm.HideSelectedItems(), STATUS_OK);
  EXPECT_EQ(vm.Impl()->state->firstVisibleRow, 0);
}

// SetLists puts back the given current 7 after its own rebuild, so the rebuilds here do the
// clamping. Dimension 1 has three visible items, so 7 becomes 2, the last visible position.
TEST(ViewModelItems, RebuildKeepsTheCurrentItemOnAVisibleItem) {
  GViewModel vm;
  kviewtest::SetLists(vm, {{{~0, ~1, ~2}, -1, {}}, {{0, 1, ~2, 3}, 7, {}}});
  GViewModelImpl& impl = *vm.Impl();
  impl.RebuildVisibleList(0);
  impl.RebuildVisibleList(1);
  // Nothing visible means no current item, never a stale one.
  EXPECT_EQ(Current(vm, 0), -1);
  EXPECT_EQ(Current(vm, 1), 2);
  std::int32_t position = 0;
  // A dimension with no current item fails the checked getter instead of returning -1.
  EXPECT_EQ(vm.GetCurrentItemChecked(0, &position), STATUS_FAILURE);
  bool empty = false;
  // Dimension 0 has no visible item, which makes the view count as having an empty dimension.
  ASSERT_EQ(vm.HasEmptyDimension(&empty), STATUS_OK);
  EXPECT_TRUE(empty);
}

TEST(ViewModelItems, SelectItemKeepsTheSelectionAscending) {
  GViewModel vm;
  kviewtest::SetLists(vm, {{{10, 11, ~12, 13, 14, 15}, 0, {}}});
  GViewModelImpl& impl = *vm.Impl();
  // Items at visible positions 4, 1, 3 (visible list 0, 1, 3, 4, 5).
  for (const std::int32_t item : {15, 11, 14}) EXPECT_EQ(impl.SelectItem(0, item), STATUS_OK);
  EXPECT_EQ(Selection(vm, 0), (V{1, 3, 4}));
  // Selecting an item that is already selected adds no duplicate.
  EXPECT_EQ(impl.SelectItem(0, 11), STATUS_OK);
  EXPECT_EQ(Selection(vm, 0), (V{1, 3, 4}));
  // A hidden item on a dimension without selection: 7003 and no selection list.
  ASSERT_EQ(vm.ClearSelection(0), STATUS_OK);
  EXPECT_EQ(impl.SelectItem(0, 12), KVIEW_ITEM_NOT_VISIBLE);
  EXPECT_TRUE(Selection(vm, 0).empty());
}

// Items 0 and 3 are picked while only two items are visible. Showing all items moves them to
// positions 0 and 3, and two more picks leave four entries.
TEST(ViewModelItems, SelectionGrowsPastItsFirstSize) {
  GViewModel vm;
  kviewtest::SetLists(vm, {{{0, ~1, ~2, 3}, 0, {}}});
  GViewModelImpl& impl = *vm.Impl();
  ASSERT_EQ(impl.SelectItem(0, 0), STATUS_OK);
  ASSERT_EQ(impl.SelectItem(0, 3), STATUS_OK);
  ASSERT_EQ(vm.ShowAllItems(0), STATUS_OK);
  EXPECT_EQ(Selection(vm, 0), (V{0, 3}));
  for (const std::int32_t item : {1, 2}) EXPECT_EQ(impl.SelectItem(0, item), STATUS_OK);
  EXPECT_EQ(Selection(vm, 0), (V{0, 1, 2, 3}));
}

// A range case: the selection before, the two range ends, whether the range is added or removed,
// the expected status and the selection after.
struct RangeCase {
  V before;
  std::int32_t a;
  std::int32_t b;
  bool add;
  Status status;
  V after;
};

// Added ranges merge in ascending order without duplicates ({1, 4} plus 3..5 gives {1, 3, 4, 5}).
// Adding with the ends reversed fails and changes nothing, while removing with reversed ends
// (5..2) works and takes out 3, 4 and 5.
TEST(ViewModelItems, SelectionRanges) {
  const RangeCase cases[] = {
      {{10}, 2, 3, true, STATUS_OK, {2, 3, 10}},
      {{1, 4}, 3, 5, true, STATUS_OK, {1, 3, 4, 5}},
      {{}, 0, 0, true, STATUS_OK, {0}},
      {{1}, 3, 2, true, STATUS_FAILURE, {1}},
      {{1, 3, 4, 5, 6}, 5, 2, false, STATUS_OK, {1, 6}},
      {{1, 3}, 0, 9, false, STATUS_OK, {}},
  };
  for (const RangeCase& c : cases) {
    GViewModel vm;
    // Twelve shown items, so every range end in the cases is a valid position.
    V order(12);
    for (std::int32_t i = 0; i < 12; ++i) order[static_cast<std::size_t>(i)] = i;
    kviewtest::SetLists(vm, {{order, 0, c.before}});
    EXPECT_EQ(c.add ? vm.AddSelectionRange(0, c.a, c.b) : vm.RemoveSelectionRange(0, c.a, c.b), c.status);
    EXPECT_EQ(Selection(vm, 0), c.after);
  }
}

// The selected row count is 2 selected items of dimension 2 times all 4 items of dimension 1,
// which has no selection: 8. The columns hold dimension 0 with nothing selected, so all 13 count.
TEST(ViewModelItems, SelectedCountsAndScrolling) {
  GViewModel vm;
  kviewtest::SetLists(vm, {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0, {}}, {{0, 1, 2, 3}, 0, {}},
                           {{0, 1, 2}, 0, {0, 2}}});
  ViewState& vs = *vm.Impl()->state;
  // Rows: dimension 2 with 2 selected; dimension 1 with 4 visible and nothing selected.
  vs.rowCount = 2;
  vs.rows[0] = 2;
  vs.rows[1] = 1;
  vs.columnCount = 1;
  vs.columns[0] = 0;
  vs.pages.fill(-1);
  std::int64_t n = 0;
  ASSERT_EQ(vm.GetSelectedRowCount(&n), STATUS_OK);
  EXPECT_EQ(n, 8);
  ASSERT_EQ(vm.GetSelectedColumnCount(&n), STATUS_OK);
  EXPECT_EQ(n, 13);
  // Rows that fit 10, first visible row 0: a current row of 12 scrolls the grid to row 3.
  vs.rowsThatFit = 10;
  vs.columnsThatFit = 100;
  vs.rowCount = 1;
  vs.rows[0] = 0;
  vs.columns[0] = 1;
  // Row 12 with 10 rows fitting scrolls to 12 - 10 + 1 = 3, making it the last row shown. Moving
  // to row 1, which is above row 3, scrolls up to 1.
  ASSERT_EQ(vm.SetCurrentItem(0, 12), STATUS_OK);
  EXPECT_EQ(vs.currentRow, 12);
  EXPECT_EQ(vs.firstVisibleRow, 3);
  ASSERT_EQ(vm.SetCurrentItem(0, 1), STATUS_OK);
  EXPECT_EQ(vs.firstVisibleRow, 1);
  // Only positions 0 to 12 exist.
  EXPECT_EQ(vm.SetCurrentItem(0, 13), STATUS_FAILURE);
}

// With nothing selected, the callback gets every visible item, as item numbers 5, 7 and 8, not as
// positions. After positions 1 and 2 are selected, only 7 and 8 are passed.
TEST(ViewModelItems, ForEachSelectedItemGivesItemsInViewOrder) {
  GViewModel vm;
  kviewtest::SetLists(vm, {{{5, ~6, 7, 8}, 0, {}}});
  V seen;
  // The context pointer carries the output vector; the stop flag is left untouched.
  auto collect = [](std::int32_t item, void* context, bool*) {
    static_cast<V*>(context)->push_back(item);
    return STATUS_OK;
  };
  bool stop = false;
  ASSERT_EQ(vm.ForEachSelectedItem(0, collect, &seen, &stop), STATUS_OK);
  EXPECT_EQ(seen, (V{5, 7, 8}));
  ASSERT_EQ(vm.AddSelectionRange(0, 1, 2), STATUS_OK);
  seen.clear();
  ASSERT_EQ(vm.ForEachSelectedItem(0, collect, &seen, &stop), STATUS_OK);
  EXPECT_EQ(seen, (V{7, 8}));
}

}  // namespace
