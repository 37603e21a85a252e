// Dimensions and axes, item edits, fields, decimals and the time-series view, on tables made
// through the engine.
#include <gtest/gtest.h>

#include <functional>

#include "Blddef/blddef.h"
#include "Kview/tests/kview_fixture.h"
#include "Jdate/jdate.h"
#include "Orbis/orbiscell.h"
#include "Tscalc/tscalc.h"

namespace {

using kviewtest::Current;
using kviewtest::Order;
using kviewtest::Selection;
using kviewtest::Visible;
using V = std::vector<std::int32_t>;

class ViewModelEdit : public kviewtest::EngineTest {
 protected:
  // Returns the axes as {columns, rows, pages}, columns first. The page count is what is left of
  // dimensionCount after the rows and columns.
  static std::vector<V> Axes(const GViewModel& vm) {
    const ViewState& vs = *vm.Impl()->state;
    const std::int32_t pages = vm.Impl()->dimensionCount - vs.rowCount - vs.columnCount;
    return {V(vs.columns.begin(), vs.columns.begin() + vs.columnCount),
            V(vs.rows.begin(), vs.rows.begin() + vs.rowCount), V(vs.pages.begin(), vs.pages.begin() + pages)};
  }
};

TEST_F(ViewModelEdit, AddingADimensionPlacesItByItsAxis) {
  // Three dimensions of 2, 3 and 4 items. The view starts with dimension 2 on the columns, 1 on
  // the rows and 0 on the pages.
  const TableHandle h = MakeTable("add.qxt", {2, 3, 4}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  EXPECT_EQ(Axes(vm), (std::vector<V>{{2}, {1}, {0}}));
  // The new dimension takes index 1, at the front of the rows, and the later dimensions shift up
  // by one: the columns now hold 3 and the rows hold 1 and 2.
  ASSERT_EQ(vm.AddDimension(KVIEW_AXIS_ROWS, 0, "X", "new", ORBIS_DIM_CODE, 0, 0), STATUS_OK);
  EXPECT_EQ(Axes(vm), (std::vector<V>{{3}, {1, 2}, {0}}));
  std::string name;
  for (const auto& [d, expected] : std::vector<std::pair<std::int32_t, std::string>>{{0, "D0"}, {1, "X"}, {2, "D1"}, {3, "D2"}}) {
    ASSERT_EQ(vm.GetDimensionName(d, &name), STATUS_OK);
    EXPECT_EQ(name, expected);
  }
  std::int32_t visible = -1;
  // Former dimension 1, now index 2, keeps its 3 visible items through the shift.
  ASSERT_EQ(vm.GetVisibleItemCount(2, &visible), STATUS_OK);
  EXPECT_EQ(visible, 3);
  // An axis value of 3 is refused.
  EXPECT_EQ(vm.AddDimension(3, 0, "Y", "", ORBIS_DIM_CODE, 0, 0), STATUS_FAILURE);
  // Deleting a dimension before the current one.
  ASSERT_EQ(vm.SetCurrentDimension(3), STATUS_OK);
  // Deleting dimension 0 shifts every later index down. The current dimension 3 becomes 2, the
  // rows become {0, 1} and no page dimension is left.
  ASSERT_EQ(vm.DeleteDimension(0), STATUS_OK);
  std::int32_t current = -1;
  ASSERT_EQ(vm.GetCurrentDimension(&current), STATUS_OK);
  EXPECT_EQ(current, 2);
  EXPECT_EQ(Axes(vm), (std::vector<V>{{2}, {0, 1}, {}}));
  ASSERT_EQ(vm.GetVisibleItemCount(1, &visible), STATUS_OK);
  EXPECT_EQ(visible, 3);
}

// One move: the axes before, the call's arguments, and the rows, columns and pages expected after
// it.
struct MoveCase {
  const char* name;
  V rows;
  V columns;
  std::int32_t dimension;
  std::int32_t axis;
  std::int32_t position;
  bool insert;
  V rowsAfter;
  V columnsAfter;
  V pagesAfter;
};

TEST(ViewModelAxes, MovingDimensions) {
  // Position counts slots on the target axis before the moved dimension leaves it, and an insert
  // goes before the dimension at that slot. For example, moving 1 to position 3 of rows {0, 1, 2,
  // 3} gives {0, 2, 1, 3}. With insert false, the two dimensions swap places.
  const MoveCase cases[] = {
      {"within the rows", {0, 1, 2, 3}, {4}, 0, KVIEW_AXIS_ROWS, 2, true, {1, 0, 2, 3}, {4}, {5}},
      {"to the end of the rows", {0, 1, 2, 3}, {4}, 1, KVIEW_AXIS_ROWS, 3, true, {0, 2, 1, 3}, {4}, {5}},
      {"after the last row", {0, 1, 2, 3}, {4}, 1, KVIEW_AXIS_ROWS, 4, true, {0, 2, 3, 1}, {4}, {5}},
      {"swap row and column", {0, 1}, {2, 3}, 1, KVIEW_AXIS_COLUMNS, 0, false, {0, 2}, {1, 3}, {4, 5}},
      {"page to the columns", {0}, {1}, 3, KVIEW_AXIS_COLUMNS, 1, true, {0}, {1, 3}, {2, 4, 5}},
      {"row to the pages", {0, 1}, {2}, 0, KVIEW_AXIS_PAGES, 0, true, {1}, {2}, {0, 3, 4, 5}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    GViewModel vm;
    // Builds the view state by hand, giving all six dimensions identical lists, so no table is
    // needed.
    kviewtest::SetLists(vm, std::vector<kviewtest::Lists>(6, {{0, 1, 2}, 0, {}}));
    ViewState& vs = *vm.Impl()->state;
    vs.rowCount = static_cast<std::int32_t>(c.rows.size());
    std::copy(c.rows.begin(), c.rows.end(), vs.rows.begin());
    vs.columnCount = static_cast<std::int32_t>(c.columns.size());
    std::copy(c.columns.begin(), c.columns.end(), vs.columns.begin());
    // Fills every page slot with -1 first, so slots past the page count name no dimension. The
    // remaining dimensions then fill the pages in index order.
    vs.pages.fill(-1);
    std::int32_t p = 0;
    for (std::int32_t d = 0; d < 6; ++d)
      if (std::find(c.rows.begin(), c.rows.end(), d) == c.rows.end() &&
          std::find(c.columns.begin(), c.columns.end(), d) == c.columns.end())
        vs.pages[static_cast<std::size_t>(p++)] = d;
    // Gives the moved dimension a one-item selection, to see whether the move clears it.
    vs.selections[static_cast<std::size_t>(c.dimension)] = {1};
    vs.selectionCounts[static_cast<std::size_t>(c.dimension)] = 1;
    // True when the moved dimension starts on the pages, the only case where its selection is
    // expected to be cleared.
    const bool fromPages = std::find(c.rows.begin(), c.rows.end(), c.dimension) == c.rows.end() &&
                           std::find(c.columns.begin(), c.columns.end(), c.dimension) == c.columns.end();
    ASSERT_EQ(vm.Impl()->MoveDimension(c.dimension, c.axis, c.position, c.insert), STATUS_OK);
    EXPECT_EQ(V(vs.rows.begin(), vs.rows.begin() + vs.rowCount), c.rowsAfter);
    EXPECT_EQ(V(vs.columns.begin(), vs.columns.begin() + vs.columnCount), c.columnsAfter);
    EXPECT_EQ(V(vs.pages.begin(), vs.pages.begin() + (6 - vs.rowCount - vs.columnCount)), c.pagesAfter);
    // Only a dimension leaving the pages loses its selection.
    EXPECT_EQ(Selection(vm, c.dimension).empty(), fromPages);
  }
}

// One insertion: the item count, whether the item goes before the current one, and the order,
// visible list and current position expected after it.
struct InsertCase {
  const char* name;
  std::int32_t items;
  bool before;
  V order;
  V visible;
  std::int32_t current;
};

TEST_F(ViewModelEdit, InsertingItems) {
  // With current item 1 of items {0, 1, 2}, the new item takes index 3. Inserted after the current
  // item it gives order {0, 1, 3, 2} and current 2; inserted before, {0, 3, 1, 2} and current 1.
  const InsertCase cases[] = {
      {"after the current item", 3, false, {0, 1, 3, 2}, {0, 1, 2, 3}, 2},
      {"before the current item", 3, true, {0, 3, 1, 2}, {0, 1, 2, 3}, 1},
      {"into an empty dimension", 0, false, {0}, {0}, 0},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The file name includes both case values, so each case gets its own table.
    const TableHandle h = MakeTable(std::string("insert") + std::to_string(c.before) + std::to_string(c.items) + ".qxt",
                                    {c.items}, false);
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
    if (c.items > 0) {
      ASSERT_EQ(vm.SetCurrentItem(0, 1), STATUS_OK);
    }
    ASSERT_EQ(vm.InsertItem(0, "X", c.before), STATUS_OK);
    EXPECT_EQ(Order(vm, 0), c.order);
    EXPECT_EQ(Visible(vm, 0), c.visible);
    EXPECT_EQ(Current(vm, 0), c.current);
    // A second item with the same code "X" is refused.
    EXPECT_EQ(vm.InsertItem(0, "X", false), STATUS_FAILURE);
    std::string code;
    ASSERT_EQ(vm.GetVisibleItemCode(0, c.current, &code), STATUS_OK);
    EXPECT_EQ(code, "X");
  }
}

// A new item or period holds no value yet: its cells read missing, not 0, whether it was inserted
// or added for a new group or an imported code.
TEST_F(ViewModelEdit, InsertedItemsAndPeriodsStartMissing) {
  const TableHandle h = OpenSample(GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE);
  std::int32_t enabled = 0, zeroIsMissing = 0;
  ASSERT_EQ(GOrbis_GetMissingMode(h, &enabled, &zeroIsMissing), STATUS_OK);
  // With missing values on and zero not counted as missing, a set flag can only mean a missing
  // cell, not a zero value.
  ASSERT_EQ(enabled, 1);
  ASSERT_EQ(zeroIsMissing, 0);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.InsertItem(0, "NEW", false), STATUS_OK);
  std::int32_t added = 0;
  ASSERT_EQ(vm.AddItem(0, "ADDED", &added), STATUS_OK);
  std::int32_t last = 0, end = 0, periodicity = 0;
  ASSERT_EQ(vm.GetLastDate(&last), STATUS_OK);
  ASSERT_EQ(GOrbis_GetTimeSeriesPeriodicity(h, &periodicity), STATUS_OK);
  // end + 1 is the day after end, the one-day range given to AddPeriods to add the next period.
  ASSERT_EQ(GJdate_PeriodEnd(last, periodicity, 1, &end), STATUS_OK);
  ASSERT_EQ(vm.AddPeriods(end + 1, end + 1), STATUS_OK);
  std::int32_t item = 0, period = 0;
  bool found = false;
  ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "NEW", &item, &found), STATUS_OK);
  ASSERT_TRUE(found);
  ASSERT_EQ(GOrbis_FindItemByDate(h, 1, end + 1, &period, &found), STATUS_OK);
  ASSERT_TRUE(found);
  // Looks ADDED up by its code, so the index used below is the table's own, whatever AddItem wrote
  // into added.
  ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "ADDED", &added, &found), STATUS_OK);
  ASSERT_TRUE(found);
  // The new items in the first and in the new period, an old item in the new period.
  const std::int32_t first[] = {item, item, 0, added, added}, second[] = {0, period, period, 0, period};
  const std::int32_t* lists[] = {first, second};
  double values[5] = {};
  std::uint8_t flags[5] = {};
  ASSERT_EQ(GOrbis_ReadCellsAt(h, nullptr, 5, lists, values, flags), STATUS_OK);
  EXPECT_EQ(std::vector<std::uint8_t>(flags, flags + 5), std::vector<std::uint8_t>({1, 1, 1, 1, 1}));
}

// Periods added under a data-file definition mark it changed; an extract's definition is not.
TEST_F(ViewModelEdit, AddedPeriodsMarkADataFileDefinitionChanged) {
  for (const DefinitionKind kind : {GBLDDEF_DATA_SOURCE, GBLDDEF_EXTRACT}) {
    SCOPED_TRACE(kind);
    const TableHandle h = OpenSample(GSamples_MakeMonthly, kind == GBLDDEF_EXTRACT ? "extract.qxt" : "datafile.qxt");
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
    // The view takes ownership of the definition, and the raw pointer kept here is used only while
    // vm lives.
    std::unique_ptr<GBuildDefinition, KvDefinitionDelete> made(new GBuildDefinition);
    made->SetKind(kind);
    GBuildDefinition* definition = made.get();
    vm.Impl()->SetDefinition(std::move(made));
    std::int32_t last = 0, end = 0, periodicity = 0;
    ASSERT_EQ(vm.GetLastDate(&last), STATUS_OK);
    ASSERT_EQ(GOrbis_GetTimeSeriesPeriodicity(h, &periodicity), STATUS_OK);
    ASSERT_EQ(GJdate_PeriodEnd(last, periodicity, 1, &end), STATUS_OK);
    ASSERT_FALSE(definition->IsModified());
    ASSERT_EQ(vm.AddPeriods(end + 1, end + 1), STATUS_OK);
    // Only a data-source definition is marked changed by the added period.
    EXPECT_EQ(definition->IsModified(), kind == GBLDDEF_DATA_SOURCE);
  }
}

// A range of periods that runs past the engine's window around the series fails with the
// window's status and leaves the dimension as it was, in the table and in the view.
TEST_F(ViewModelEdit, PeriodsPastTheWindowAddNothing) {
  const TableHandle h = OpenSample(GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  std::int32_t before = 0, visible = 0, last = 0, end = 0, periodicity = 0;
  ASSERT_EQ(GOrbis_GetItemCount(h, 1, &before), STATUS_OK);
  ASSERT_EQ(vm.GetLastDate(&last), STATUS_OK);
  ASSERT_EQ(GOrbis_GetTimeSeriesPeriodicity(h, &periodicity), STATUS_OK);
  ASSERT_EQ(GJdate_PeriodEnd(last, periodicity, 1, &end), STATUS_OK);
  // 4000 months on: the first 2000 or so fit the window, the rest do not.
  EXPECT_EQ(vm.AddPeriods(end + 1, end + 1 + 4000 * 31), ORBIS_DATE_OUTSIDE_WINDOW);
  std::int32_t after = 0;
  ASSERT_EQ(GOrbis_GetItemCount(h, 1, &after), STATUS_OK);
  // Nothing is added in part: the table's item count, the view's visible count and the last date
  // are all as before.
  EXPECT_EQ(after, before);
  ASSERT_EQ(vm.GetVisibleItemCount(1, &visible), STATUS_OK);
  EXPECT_EQ(visible, before);
  std::int32_t lastAfter = 0;
  ASSERT_EQ(vm.GetLastDate(&lastAfter), STATUS_OK);
  EXPECT_EQ(lastAfter, last);
  // The next month still goes in.
  ASSERT_EQ(vm.AddPeriods(end + 1, end + 1), STATUS_OK);
  ASSERT_EQ(vm.GetVisibleItemCount(1, &visible), STATUS_OK);
  EXPECT_EQ(visible, before + 1);
}

TEST_F(ViewModelEdit, DeletingSelectedItems) {
  const TableHandle h = MakeTable("delete.qxt", {9}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  // The view shows items 5, 6, 7, 8 only, in that order.
  ViewState& vs = *vm.Impl()->state;
  // Only the first itemCounts entries of the order are shown, so the trailing 0 is not visible.
  // RebuildVisibleList is needed after editing the state directly.
  vs.itemOrders[0] = {5, 6, 7, 8, 0};
  vs.itemCounts[0] = 4;
  vm.Impl()->RebuildVisibleList(0);
  // Selects visible positions 0 and 2, which are items 5 and 7.
  ASSERT_EQ(vm.AddSelectionRange(0, 0, 0), STATUS_OK);
  ASSERT_EQ(vm.AddSelectionRange(0, 2, 2), STATUS_OK);
  ASSERT_EQ(vm.DeleteSelectedItems(0), STATUS_OK);
  // Items 6 and 8 are left, and the deleted items' selection is dropped.
  EXPECT_EQ(Order(vm, 0), (V{6, 8}));
  EXPECT_TRUE(Selection(vm, 0).empty());
  for (const auto& [item, used] : std::vector<std::pair<std::int32_t, std::uint8_t>>{{5, 0}, {6, 0x40}, {7, 0}, {8, 0x40}}) {
    std::uint8_t flag = 0;
    ASSERT_EQ(GOrbis_IsItemInUse(h, 0, item, &flag), STATUS_OK);
    // Bit 0x40 stays set only for the two items kept, 6 and 8.
    EXPECT_EQ(flag & 0x40, used);
  }
}

TEST_F(ViewModelEdit, EditingFieldValuesOfTheChosenItems) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  std::int32_t field = -1;
  ASSERT_EQ(vm.FindListedFieldByName(2, "Name", &field), STATUS_OK);
  struct Seen {
    std::vector<std::pair<std::int32_t, std::string>> calls;
  } seen;
  // The callback records each place and text it is given, and appends " (edited)" only at place 0.
  // What it leaves in text is what the view stores.
  auto edit = [](std::int32_t place, std::string* text, void* context, bool*) {
    static_cast<Seen*>(context)->calls.emplace_back(place, *text);
    if (place == 0) *text += " (edited)";
    return STATUS_OK;
  };
  ASSERT_EQ(vm.AddSelectionRange(2, 1, 1), STATUS_OK);
  bool stop = false;
  ASSERT_EQ(vm.EditFieldValues(2, field, edit, &seen, &stop), STATUS_OK);
  ASSERT_EQ(seen.calls.size(), 1u);
  // Selected visible item 1 gives one call, at place 0, with its current text.
  EXPECT_EQ(seen.calls[0], (std::pair<std::int32_t, std::string>{0, "15 to 24 years"}));
  std::string text;
  ASSERT_EQ(vm.GetListedFieldText(2, field, 1, &text), STATUS_OK);
  EXPECT_EQ(text, "15 to 24 years (edited)");
  // No selection: every visible item, none hidden.
  ASSERT_EQ(vm.ClearSelection(2), STATUS_OK);
  ASSERT_EQ(vm.AddSelectionRange(2, 6, 6), STATUS_OK);
  // Hides visible item 6 and selects nothing more, so the next edit reaches the visible items
  // only: one fewer than the age groups.
  ASSERT_EQ(vm.HideSelectedItems(), STATUS_OK);
  seen.calls.clear();
  ASSERT_EQ(vm.EditFieldValues(2, field, edit, &seen, &stop), STATUS_OK);
  EXPECT_EQ(seen.calls.size(), static_cast<std::size_t>(GSAMPLES_AGE_GROUPS - 1));
  // The period labels of a time series cannot be edited.
  seen.calls.clear();
  // Field 0 of dimension 3, the time-series periods, is refused with STATUS_NOT_SUPPORTED, but
  // only after the callback has run once.
  ASSERT_EQ(vm.EditFieldValues(3, 0, edit, &seen, &stop), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(seen.calls.size(), 1u);
}

TEST_F(ViewModelEdit, TimeSeriesAtACoarserPeriodicity) {
  const TableHandle h = OpenSample(GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  bool converted = true;
  ASSERT_EQ(vm.IsPeriodicityConverted(&converted), STATUS_OK);
  EXPECT_FALSE(converted);
  // 52 periods a year is finer than the monthly series and is refused. 12, the series' own
  // periodicity, is accepted.
  EXPECT_EQ(vm.SetTimeSeriesPeriodicity(52), STATUS_FAILURE);
  std::int32_t periodicity = 0;
  ASSERT_EQ(vm.GetTimeSeriesPeriodicity(&periodicity), STATUS_OK);
  EXPECT_EQ(periodicity, 12);
  ASSERT_EQ(vm.SetTimeSeriesPeriodicity(12), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentItem(1, 5), STATUS_OK);
  // Going quarterly turns every three months into one period, and the current position resets to
  // 0.
  ASSERT_EQ(vm.SetTimeSeriesPeriodicity(4), STATUS_OK);
  std::int32_t visible = 0;
  ASSERT_EQ(vm.GetVisibleItemCount(1, &visible), STATUS_OK);
  EXPECT_EQ(visible, GSAMPLES_MONTHS / 3);
  EXPECT_EQ(Current(vm, 1), 0);
  std::int32_t previous = 0;
  // The quarter dates must strictly increase.
  for (std::int32_t v = 0; v < visible; ++v) {
    std::int32_t day = 0;
    ASSERT_EQ(vm.GetVisibleItemDate(1, v, &day), STATUS_OK);
    EXPECT_GT(day, previous);
    previous = day;
  }
  ASSERT_EQ(vm.IsPeriodicityConverted(&converted), STATUS_OK);
  EXPECT_TRUE(converted);
  // After the change to quarters, IsSeriesConverted reports true only for kind 0, and false for
  // kinds 1 and 2.
  for (const auto& [kind, series] : std::vector<std::pair<std::int32_t, bool>>{{1, false}, {2, false}, {0, true}}) {
    ASSERT_EQ(vm.SetTimeSeriesKind(kind), STATUS_OK);
    ASSERT_EQ(vm.Impl()->IsSeriesConverted(&converted), STATUS_OK);
    EXPECT_EQ(converted, series);
  }
  // Quarters read as the sums of their months (the base method 0).
  double quarter[1];
  std::uint8_t missing[1];
  std::int32_t count = 0;
  // Reads one cell. The test asks only that one value comes back.
  ASSERT_EQ(vm.ReadCellBlock(0, 1, 0, 1, quarter, missing, nullptr, &count, true), STATUS_OK);
  EXPECT_EQ(count, 1);
  // A kind-2 view copies kind, periodicity and start month only.
  ASSERT_EQ(vm.SetTimeSeriesKind(2), STATUS_OK);
  // From a kind-2 view at quarterly periodicity, the copy carries kind 2 and periodicity 4.
  GTsCalc copy;
  ASSERT_EQ(vm.CopyTimeSeriesSettingsTo(&copy), STATUS_OK);
  std::int32_t kind = 0;
  ASSERT_EQ(copy.GetKind(&kind), STATUS_OK);
  EXPECT_EQ(kind, 2);
  ASSERT_EQ(copy.GetPeriodicity(&periodicity), STATUS_OK);
  EXPECT_EQ(periodicity, 4);
}

// Sorting by cell values sorts by the values the view shows: the sums of a quarterly view, the
// percent changes of a change view (their months keep the table's item indexes). Missing values
// come first.
TEST_F(ViewModelEdit, SortingByValuesFollowsTheTimeSeriesView) {
  const TableHandle h = OpenSample(GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE);
  // Kind 0 runs at quarterly periodicity, and kind 2 keeps the months.
  for (const std::int32_t kind : {0, 2}) {
    SCOPED_TRACE(kind);
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
    if (kind == 0) {
      ASSERT_EQ(vm.SetTimeSeriesPeriodicity(4), STATUS_OK);
    } else {
      ASSERT_EQ(vm.SetTimeSeriesKind(kind), STATUS_OK);
    }
    ASSERT_EQ(vm.Impl()->state->rows[0], 0);  // the series run down the rows, the months across
    std::int32_t periods = 0;
    ASSERT_EQ(vm.GetVisibleItemCount(1, &periods), STATUS_OK);
    ASSERT_EQ(periods, kind == 0 ? GSAMPLES_MONTHS / 3 : GSAMPLES_MONTHS);
    for (const std::int32_t row : {1, 2}) {
      // Makes the row being sorted current, with the periods as the current dimension, before
      // sorting.
      ASSERT_EQ(vm.SetCurrentItem(0, row), STATUS_OK);
      ASSERT_EQ(vm.SetCurrentDimension(1), STATUS_OK);
      ASSERT_EQ(vm.SortItemsByValues(0), STATUS_OK);
      std::vector<double> values(static_cast<std::size_t>(periods));
      std::vector<std::uint8_t> missing(values.size());
      std::int32_t count = 0;
      ASSERT_EQ(vm.ReadCellBlock(row, 1, 0, periods, values.data(), missing.data(), nullptr, &count, true), STATUS_OK);
      ASSERT_EQ(count, periods);
      // Missing values may appear only at the front. Once a value is present, every later one must
      // be present and no smaller than the one before.
      for (std::int32_t v = 1; v < periods; ++v) {
        const auto at = static_cast<std::size_t>(v);
        if (missing[at - 1] != 0) continue;
        EXPECT_EQ(missing[at], 0) << row << " " << v;
        EXPECT_LE(values[at - 1], values[at]) << row << " " << v;
      }
    }
  }
}

// Percent changes are shown with a decimal even where the cells have none; the other kinds keep
// the cells' decimals.
TEST_F(ViewModelEdit, PercentChangesShowAtLeastOneDecimal) {
  const TableHandle h = OpenSample(GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  // Sets the default decimals to 0, so the cells themselves show none.
  ASSERT_EQ(vm.SetDecimals(0, 0, false), STATUS_OK);
  for (const auto& [kind, wanted] : std::vector<std::pair<std::int32_t, std::uint8_t>>{{0, 0}, {1, 0}, {2, 1}}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(vm.SetTimeSeriesKind(kind), STATUS_OK);
    double values[2];
    // Filled with 9, so a value that ReadCellBlock failed to write would show up.
    std::uint8_t missing[2], decimals[2] = {9, 9};
    std::int32_t count = 0;
    ASSERT_EQ(vm.ReadCellBlock(0, 1, 0, 2, values, missing, decimals, &count, true), STATUS_OK);
    // Kinds 0 and 1 keep the cells' 0 decimals, while kind 2 shows 1.
    EXPECT_EQ(decimals[0], wanted);
    EXPECT_EQ(decimals[1], wanted);
  }
}

TEST_F(ViewModelEdit, TimeSeriesSettingsNeedATimeSeries) {
  const TableHandle h = MakeTable("plain.qxt", {2, 2});
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  std::int32_t base = 0;
  // A table with no time series refuses both the base and the periodicity, yet reports no
  // conversion.
  EXPECT_EQ(vm.GetTimeSeriesBase(&base), STATUS_FAILURE);
  EXPECT_EQ(vm.SetTimeSeriesPeriodicity(4), STATUS_FAILURE);
  bool converted = true;
  ASSERT_EQ(vm.IsPeriodicityConverted(&converted), STATUS_OK);
  EXPECT_FALSE(converted);
}

TEST_F(ViewModelEdit, ListedFields) {
  const TableHandle h = OpenSample(GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  // "_Decimals" lies on the series dimension but is never listed nor counted.
  std::int32_t all = 0;
  // The count with all three options on equals the table's own field count.
  ASSERT_EQ(vm.CountItemFields(0, &all, true, true, true), STATUS_OK);
  std::int32_t fields = 0;
  ASSERT_EQ(GOrbis_GetFieldCount(h, 0, &fields), STATUS_OK);
  EXPECT_EQ(all, fields);
  GDimField found;
  ASSERT_EQ(vm.FindItemFieldByName(0, "_Decimals", &found), STATUS_OK);
  std::string name = "unchanged";
  // Finding "_Decimals" succeeds but gives a field with no name, so GetName fails.
  EXPECT_NE(found.GetName(&name), STATUS_OK);
  // Hiding every field still lists field 0, shown again.
  auto hide = [](GDimField* field, void*, bool*) { return field->SetHidden(true, false); };
  bool stop = false;
  // The callback hides every field, but field 0 is shown again, so exactly one field stays listed.
  ASSERT_EQ(vm.EditItemFields(0, hide, nullptr, &stop, false, true, false), STATUS_OK);
  std::int32_t listed = 0;
  ASSERT_EQ(vm.GetListedFieldCount(0, &listed), STATUS_OK);
  EXPECT_EQ(listed, 1);
  std::int32_t number = -1;
  ASSERT_EQ(vm.GetListedFieldIndex(0, 0, &number), STATUS_OK);
  EXPECT_EQ(number, 0);
  // Listed position 1 no longer exists, and the hidden "Name" field cannot be found among the
  // listed ones.
  EXPECT_EQ(vm.GetListedFieldIndex(0, 1, &number), STATUS_FAILURE);
  GDimField listedField;
  EXPECT_EQ(vm.GetListedField(0, 1, &listedField), KVIEW_BAD_LISTED_FIELD);
  EXPECT_EQ(vm.FindListedFieldByName(0, "Name", &number), KVIEW_BAD_LISTED_FIELD);
}

TEST_F(ViewModelEdit, DecimalsFollowTheirDimension) {
  const TableHandle h = MakeTable("decimals.qxt", {2, 3});
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  // 10 decimals is refused.
  EXPECT_EQ(vm.SetDecimals(0, 10, false), STATUS_FAILURE);
  ASSERT_EQ(vm.AddSelectionRange(0, 1, 1), STATUS_OK);
  // true applies the decimals per item, to the selection: item 1 of dimension 0 gets 2, and item 0
  // keeps 0.
  ASSERT_EQ(vm.SetDecimals(0, 2, true), STATUS_OK);
  bool has = false;
  std::int32_t d = -1;
  std::vector<std::uint8_t> decimals;
  ASSERT_EQ(vm.GetItemDecimals(&has, &d, &decimals), STATUS_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(decimals[0], 0);
  EXPECT_EQ(decimals[1], 2);
  // Cells of item 1 of dimension 0 carry 2 decimals, whatever their column.
  double values[6];
  // The block is 2 rows by 3 columns, read row by row. Item 0's three cells show 0 decimals and
  // item 1's show 2.
  std::uint8_t missing[6], places[6];
  std::int32_t count = 0;
  ASSERT_EQ(vm.ReadCellBlock(0, 2, 0, 3, values, missing, places, &count, true), STATUS_OK);
  EXPECT_EQ(V(places, places + 6), (V{0, 0, 0, 2, 2, 2}));
  // Decimals for dimension 1 drop those of dimension 0.
  ASSERT_EQ(vm.SetDecimals(1, 3, true), STATUS_OK);
  // Per-item decimals on dimension 1, with no selection there, cover all its items and replace
  // those of dimension 0.
  ASSERT_EQ(vm.GetItemDecimals(&has, &d, &decimals), STATUS_OK);
  EXPECT_EQ(d, 1);
  // Every item of dimension 1 (the free slot keeps the default).
  EXPECT_EQ(decimals, (std::vector<std::uint8_t>{3, 3, 3, 0}));
  // The default decimals drop every per-item number.
  ASSERT_EQ(vm.SetDecimals(1, 4, false), STATUS_OK);
  // Default decimals, with false, drop every per-item number, so all six cells show 4.
  ASSERT_EQ(vm.GetItemDecimals(&has, &d, &decimals), STATUS_OK);
  EXPECT_FALSE(has);
  ASSERT_EQ(vm.ReadCellBlock(0, 2, 0, 3, values, missing, places, &count, true), STATUS_OK);
  EXPECT_EQ(V(places, places + 6), (V{4, 4, 4, 4, 4, 4}));
}

}  // namespace
