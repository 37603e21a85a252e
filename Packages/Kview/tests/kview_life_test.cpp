// The facade's life, the view state's defaults and the row-major helpers.
#include <gtest/gtest.h>

#include "Kview/tests/kview_fixture.h"

namespace {

using kviewtest::Lists;

TEST(ViewModelLife, DefaultsAfterConstruction) {
  GViewModel vm;
  ViewState* vs = nullptr;
  ASSERT_EQ(vm.GetViewState(&vs), STATUS_OK);
  std::int32_t value = 0;
  ASSERT_EQ(vm.GetCurrentDimension(&value), STATUS_OK);
  EXPECT_EQ(value, -1);
  // Set to values the getters must overwrite, so a call that writes nothing is caught.
  LanguageNumber language = 7;
  ASSERT_EQ(vm.GetCurrentLanguage(&language), STATUS_OK);
  EXPECT_EQ(language, 0);
  ASSERT_EQ(vm.GetCellWidth(&value), STATUS_OK);
  EXPECT_EQ(value, 100);
  ASSERT_EQ(vm.GetDefaultDecimals(&value), STATUS_OK);
  EXPECT_EQ(value, 0);
  bool has = true;
  std::vector<std::uint8_t> decimals;
  ASSERT_EQ(vm.GetItemDecimals(&has, &value, &decimals), STATUS_OK);
  EXPECT_FALSE(has);
  TableHandle table = 0;
  ASSERT_EQ(vm.GetTableHandle(&table), STATUS_OK);
  EXPECT_EQ(table, ORBIS_NO_TABLE);
  EXPECT_EQ(vs->gridColour, 0xC0C0C0u);
  EXPECT_EQ(vs->itemLineHeight, 16);
  EXPECT_EQ(vs->owner, nullptr);
  // Every dimension slot gets the same defaults, not only those in use.
  for (std::size_t d = 0; d < KVIEW_DIMENSIONS; ++d) {
    EXPECT_EQ(vs->itemWindows[d].linesPerPage, 1);
    EXPECT_EQ(vs->shownItems[d], -1);
    EXPECT_EQ(vs->selectionCounts[d], 0);
    EXPECT_EQ(vs->itemCounts[d], 0);
  }
  // Operations that need the table fail with the engine's handle error.
  std::string path;
  EXPECT_NE(vm.GetTablePath(&path), STATUS_OK);
}

// Close releases the state block, so every getter that reads it fails afterward.
TEST(ViewModelLife, ViewStateStaysTheSameBlockUntilClose) {
  GViewModel vm;
  ViewState* before = nullptr;
  ViewStateHandle handle;
  ASSERT_EQ(vm.GetViewState(&before), STATUS_OK);
  ASSERT_EQ(vm.GetViewStateHandle(&handle), STATUS_OK);
  // The handle wraps the same block that GetViewState returns.
  EXPECT_EQ(handle.block, before);
  ASSERT_EQ(vm.Close(), STATUS_OK);
  ViewState* after = nullptr;
  EXPECT_EQ(vm.GetViewState(&after), STATUS_FAILURE);
  EXPECT_EQ(vm.GetViewStateHandle(&handle), STATUS_FAILURE);
  std::int32_t width = 0;
  EXPECT_EQ(vm.GetHeaderWidth(0, &width), STATUS_FAILURE);
}

// Positions per dimension, their sizes, and the row-major index they make, with the last dimension
// varying fastest.
struct LinearCase {
  std::vector<std::int32_t> positions;
  std::vector<std::int32_t> sizes;
  std::int64_t index;
};

// {2, 1} over sizes {3, 4} gives 2 * 4 + 1 = 9. No dimensions gives 0. Splitting each index must
// give back the same positions.
TEST(ViewModelLife, LinearIndexAndItsInverse) {
  const LinearCase cases[] = {
      {{2, 1}, {3, 4}, 9},
      {{0, 3}, {3, 4}, 3},
      {{}, {}, 0},
      {{1, 2, 3}, {2, 3, 4}, 1 * 12 + 2 * 4 + 3},
  };
  for (const LinearCase& c : cases) {
    const auto n = static_cast<std::int32_t>(c.sizes.size());
    EXPECT_EQ(GKview_ComputeLinearIndex(c.positions.data(), c.sizes.data(), n), c.index);
    // Starts at -1 so any position the split leaves unwritten shows.
    std::vector<std::int32_t> split(c.sizes.size(), -1);
    EXPECT_EQ(GKview_SplitLinearIndex(c.index, c.sizes.data(), n, split.data()), STATUS_OK);
    EXPECT_EQ(split, c.positions);
  }
  // A size of 0 leaves its position unset and fails; the others are still computed.
  const std::int32_t sizes[] = {3, 0, 4};
  std::int32_t split[] = {-1, -1, -1};
  EXPECT_EQ(GKview_SplitLinearIndex(9, sizes, 3, split), STATUS_FAILURE);
  EXPECT_EQ(split[1], -1);
  // Index 9 over the last size 4 gives 9 % 4 = 1 before the zero size is reached.
  EXPECT_EQ(split[2], 1);
}

// Current items 2 and 1 over 3 and 4 visible items give row 2 * 4 + 1 = 9, and 0 and 3 give 3. A
// dimension with current item -1 adds nothing, which leaves 3. With no row dimensions the row is
// 0.
TEST(ViewModelLife, CurrentRowLeavesOutDimensionsWithoutCurrentItem) {
  GViewModel vm;
  kviewtest::SetLists(vm, {{{0, 1, 2}, 2, {}}, {{0, 1, 2, 3}, 1, {}}});
  ViewState& vs = *vm.Impl()->state;
  // Two row dimensions of 3 and 4 visible items.
  vs.rowCount = 2;
  vs.rows[0] = 0;
  vs.rows[1] = 1;
  vs.columnCount = 0;
  GKview_ComputeCurrentRow(&vs);
  EXPECT_EQ(vs.currentRow, 9);
  vs.display[0].currentItem = 0;
  vs.display[1].currentItem = 3;
  GKview_ComputeCurrentRow(&vs);
  EXPECT_EQ(vs.currentRow, 3);
  vs.display[0].currentItem = -1;
  GKview_ComputeCurrentRow(&vs);
  EXPECT_EQ(vs.currentRow, 3);
  vs.rowCount = 0;
  GKview_ComputeCurrentRow(&vs);
  EXPECT_EQ(vs.currentRow, 0);
}

// Setting a width fixes it by hand, so only the fit flag of that width is cleared.
TEST(ViewModelLife, SettingAWidthClearsOnlyItsFitFlag) {
  GViewModel vm;
  kviewtest::SetLists(vm, {{{0, 1}, 0, {}}});
  KviewDisplay& r = vm.Impl()->state->display[0];
  r.headerFit = 1;
  r.pageBoxFit = 1;
  ASSERT_EQ(vm.SetHeaderWidth(0, 140), STATUS_OK);
  EXPECT_EQ(r.headerWidth, 140);
  EXPECT_EQ(r.headerFit, 0);
  EXPECT_EQ(r.pageBoxFit, 1);
  ASSERT_EQ(vm.SetPageBoxWidth(0, 70), STATUS_OK);
  EXPECT_EQ(r.pageBoxFit, 0);
  bool fit = true;
  ASSERT_EQ(vm.NeedsHeaderFit(0, &fit), STATUS_OK);
  EXPECT_FALSE(fit);
  // Dimensions from callers are checked.
  EXPECT_EQ(vm.SetHeaderWidth(1, 10), KVIEW_BAD_DIMENSION);
  EXPECT_EQ(vm.SetPageBoxWidth(-1, 10), KVIEW_BAD_DIMENSION);
}

}  // namespace
