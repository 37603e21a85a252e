// Views on the sample tables: opening from the stored view, labels and cells as the windows read
// them, pivoting, saving as the default view and opening again.
#include <gtest/gtest.h>

#include <algorithm>

#include "Group/group.h"
#include "Jdate/jdate.h"
#include "Kview/tests/kview_fixture.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbismerge.h"
#include "Orbis/orbistable.h"
#include "Map/mapfns.h"
#include "Samples/mapgen.h"

namespace {

using kviewtest::Current;
using kviewtest::Visible;
using V = std::vector<std::int32_t>;

class ViewModelTable : public kviewtest::EngineTest {
 protected:
  // The axes of the view: columns, rows, pages.
  static std::vector<V> Axes(const GViewModel& vm) {
    const ViewState& vs = *vm.Impl()->state;
    const std::int32_t pages = vm.Impl()->dimensionCount - vs.rowCount - vs.columnCount;
    return {V(vs.columns.begin(), vs.columns.begin() + vs.columnCount), V(vs.rows.begin(), vs.rows.begin() + vs.rowCount),
            V(vs.pages.begin(), vs.pages.begin() + pages)};
  }

  // One cell read straight from the engine.
  static void EngineCell(TableHandle h, const V& items, double* value, std::uint8_t* missing) {
    std::vector<const std::int32_t*> lists;
    for (const std::int32_t& i : items) lists.push_back(&i);
    ASSERT_EQ(GOrbis_ReadCellsAt(h, nullptr, 1, lists.data(), value, missing), STATUS_OK);
  }
};

TEST_F(ViewModelTable, OpensEachSampleFromItsStoredView) {
  struct SampleCase {
    Status (*make)(const std::string&);
    const char* file;
    std::vector<std::string> names;
    V visible;
    std::vector<V> axes;
    std::int32_t decimalsDimension;
  };
  const SampleCase cases[] = {
      {GSamples_MakePopulation, GSAMPLES_POPULATION_FILE, {"Region", "Sex", "Age", "Year"},
       {GSAMPLES_REGIONS + 1, GSAMPLES_SEXES, GSAMPLES_AGE_GROUPS, GSAMPLES_YEARS}, {{3}, {2}, {0, 1}}, -1},
      {GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE, {"Series", "Month"}, {GSAMPLES_SERIES, GSAMPLES_MONTHS},
       {{1}, {0}, {}}, 0},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.file);
    const TableHandle h = OpenSample(c.make, c.file);
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
    ViewState* vs = nullptr;
    ASSERT_EQ(vm.GetViewState(&vs), STATUS_OK);
    EXPECT_EQ(vs->owner, &vm);
    EXPECT_EQ(vs->writable, 1);
    EXPECT_EQ(vs->editing, 1);
    std::int32_t count = 0;
    ASSERT_EQ(vm.GetDimensionCount(&count), STATUS_OK);
    ASSERT_EQ(count, static_cast<std::int32_t>(c.names.size()));
    for (std::int32_t d = 0; d < count; ++d) {
      std::string name;
      ASSERT_EQ(vm.GetDimensionName(d, &name), STATUS_OK);
      EXPECT_EQ(name, c.names[static_cast<std::size_t>(d)]);
      std::int32_t visible = 0;
      ASSERT_EQ(vm.GetVisibleItemCount(d, &visible), STATUS_OK);
      EXPECT_EQ(visible, c.visible[static_cast<std::size_t>(d)]);
      EXPECT_EQ(Current(vm, d), 0);
    }
    EXPECT_EQ(Axes(vm), c.axes);
    std::int32_t width = 0;
    ASSERT_EQ(vm.GetCellWidth(&width), STATUS_OK);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(vm.Impl()->decimalsDimension, c.decimalsDimension);
    bool series = false;
    ASSERT_EQ(vm.HasTimeSeriesDimension(&series), STATUS_OK);
    EXPECT_TRUE(series);
    // Codes and labels of the first item of every dimension.
    std::string code;
    ASSERT_EQ(vm.GetVisibleItemCode(0, 0, &code), STATUS_OK);
    EXPECT_EQ(code, c.names[0] == "Region" ? "R01" : "CPI");
    std::int32_t position = -1;
    ASSERT_EQ(vm.FindListedFieldByName(0, "Name", &position), STATUS_OK);
    std::string label;
    ASSERT_EQ(vm.GetListedFieldText(0, position, 0, &label), STATUS_OK);
    EXPECT_EQ(label, c.names[0] == "Region" ? "Northern Highlands" : "Consumer price index");
  }
}

TEST_F(ViewModelTable, ReadOnlyTableAndBadDimensions) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE, ORBIS_OPEN_READ_ONLY);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  bool readOnly = false;
  ASSERT_EQ(vm.IsReadOnly(&readOnly), STATUS_OK);
  EXPECT_TRUE(readOnly);
  std::int32_t n = 0;
  EXPECT_EQ(vm.GetVisibleItemCount(4, &n), KVIEW_BAD_DIMENSION);
  EXPECT_EQ(vm.GetVisibleItemCount(-1, &n), KVIEW_BAD_DIMENSION);
  EXPECT_EQ(vm.GetAxisDimension(3, 0, &n), STATUS_FAILURE);
  EXPECT_EQ(vm.GetRowDimension(1, &n), STATUS_FAILURE);
  EXPECT_EQ(vm.ClearSelection(7), KVIEW_BAD_DIMENSION);
  std::int32_t item = 0;
  EXPECT_EQ(vm.GetVisibleItemIndex(0, 11, &item), STATUS_FAILURE);
  EXPECT_EQ(vm.GetVisibleItemIndex(0, -1, &item), STATUS_FAILURE);
  EXPECT_EQ(vm.SaveAsTableView(), ORBIS_READ_ONLY);
}

TEST_F(ViewModelTable, TableWindowCellsMatchTheEngine) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ViewState& vs = *vm.Impl()->state;
  // Page items Region 6 (founded late: missing cells) and Sex 1; rows Age, columns Year.
  ASSERT_EQ(vm.SetCurrentItem(0, 6), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentItem(1, 1), STATUS_OK);
  vs.firstVisibleRow = 2;
  vs.firstVisibleColumn = 1;
  vs.rowsPainted = 4;
  vs.columnsPainted = 5;
  double values[20];
  std::uint8_t missing[20], decimals[20];
  std::int32_t count = 0;
  ASSERT_EQ(vm.ReadCellRange(values, missing, decimals, &count), STATUS_OK);
  ASSERT_EQ(count, 20);
  bool sawMissing = false;
  for (std::int32_t r = 0; r < 4; ++r)
    for (std::int32_t c = 0; c < 5; ++c) {
      double v = 0;
      std::uint8_t m = 0;
      EngineCell(h, {6, 1, 2 + r, 1 + c}, &v, &m);
      EXPECT_EQ(values[r * 5 + c], v);
      EXPECT_EQ(missing[r * 5 + c], m);
      EXPECT_EQ(decimals[r * 5 + c], 0);
      sawMissing = sawMissing || m != 0;
    }
  EXPECT_TRUE(sawMissing);
  // Rows past the grid's end are shown empty.
  vs.firstVisibleRow = 5;
  ASSERT_EQ(vm.ReadCellRange(values, missing, decimals, &count), STATUS_OK);
  EXPECT_EQ(missing[2 * 5], 1);
  {
    double v = 0;
    std::uint8_t m = 0;
    EngineCell(h, {6, 1, 5, 1}, &v, &m);
    EXPECT_EQ(values[0], v);
  }
  // Without a row dimension (Age on the pages) the view is one row: its cells are read, not shown
  // missing.
  {
    const std::int32_t rowCount = vs.rowCount, first = vs.firstVisibleRow, painted = vs.rowsPainted;
    ASSERT_EQ(vs.pages[2], -1);
    vs.rowCount = 0;
    vs.pages[2] = 2;
    vs.firstVisibleRow = 0;
    vs.rowsPainted = 1;
    const std::int32_t age = vs.display[2].currentItem;
    ASSERT_EQ(vm.ReadCellRange(values, missing, decimals, &count), STATUS_OK);
    ASSERT_EQ(count, 5);
    double v = 0;
    std::uint8_t m = 0;
    EngineCell(h, {6, 1, age, 1}, &v, &m);
    EXPECT_EQ(values[0], v);
    EXPECT_EQ(missing[0], m);
    vs.rowCount = rowCount;
    vs.pages[2] = -1;
    vs.firstVisibleRow = first;
    vs.rowsPainted = painted;
  }
  // Nothing painted reads nothing; a dimension without visible items reads every cell missing.
  vs.rowsPainted = 0;
  ASSERT_EQ(vm.ReadCellRange(values, missing, decimals, &count), STATUS_OK);
  EXPECT_EQ(count, 0);
  vs.rowsPainted = 2;
  ASSERT_EQ(vm.HideAllItems(1), STATUS_OK);
  ASSERT_EQ(vm.ReadCellRange(values, missing, decimals, &count), STATUS_OK);
  EXPECT_EQ(count, 10);
  for (std::int32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(missing[i], 1);
    EXPECT_EQ(values[i], 0.0);
  }
}

TEST_F(ViewModelTable, CellsCarryTheDecimalsOfTheirSeries) {
  const TableHandle h = OpenSample(GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  std::vector<double> values;
  std::vector<std::uint8_t> missing, decimals;
  std::int32_t count = 0;
  ASSERT_EQ(vm.Impl()->ReadSelectionCells(2, &values, &missing, &decimals, &count), STATUS_OK);
  ASSERT_EQ(count, GSAMPLES_SERIES * GSAMPLES_MONTHS);
  for (std::int32_t s = 0; s < GSAMPLES_SERIES; ++s)
    for (std::int32_t m = 0; m < GSAMPLES_MONTHS; m += 17)
      EXPECT_EQ(decimals[static_cast<std::size_t>(s * GSAMPLES_MONTHS + m)], GSamples_SeriesDecimals(s));
  // Mode 3 produces nothing and leaves the count.
  count = -5;
  ASSERT_EQ(vm.Impl()->ReadSelectionCells(3, &values, &missing, &decimals, &count), STATUS_OK);
  EXPECT_EQ(count, -5);
  // The cross product of lists: decimals per item of the series list, repeated per month.
  const std::int32_t series[] = {2, 0};
  const std::int32_t months[] = {0, 1, 2};
  const std::int32_t* lists[] = {series, months};
  const std::int32_t counts[] = {2, 3};
  double cells[6];
  std::uint8_t flags[6], places[6];
  ASSERT_EQ(vm.ReadCells(lists, counts, cells, flags, places, 6), STATUS_OK);
  EXPECT_EQ(V(places, places + 6), (V{0, 0, 0, 1, 1, 1}));
}

TEST_F(ViewModelTable, PivotSaveAsDefaultAndOpenAgain) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  std::vector<V> axes;
  {
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
    // Without a current dimension the move is done but its place cannot be looked up.
    EXPECT_EQ(vm.MoveDimension(0, KVIEW_AXIS_PAGES, 1, true), STATUS_FAILURE);
    ASSERT_EQ(vm.SetCurrentDimension(2), STATUS_OK);
    // Region to the rows before Age, then swap Sex (a page) with Year (the columns).
    ASSERT_EQ(vm.MoveDimension(0, KVIEW_AXIS_ROWS, 0, true), STATUS_OK);
    std::int32_t axis = -1, position = -1;
    ASSERT_EQ(vm.GetCurrentDimensionPlace(&axis, &position), STATUS_OK);
    EXPECT_EQ(axis, KVIEW_AXIS_ROWS);
    EXPECT_EQ(position, 1);
    ASSERT_EQ(vm.MoveDimension(1, KVIEW_AXIS_COLUMNS, 0, false), STATUS_OK);
    axes = Axes(vm);
    EXPECT_EQ(axes, (std::vector<V>{{1}, {0, 2}, {3}}));
    ASSERT_EQ(vm.SetCurrentItem(3, 4), STATUS_OK);
    ASSERT_EQ(vm.AddSelectionRange(2, 6, 6), STATUS_OK);
    ASSERT_EQ(vm.HideSelectedItems(), STATUS_OK);
    ASSERT_EQ(vm.SetHeaderWidth(2, 133), STATUS_OK);
    ASSERT_EQ(vm.SetCellWidth(87), STATUS_OK);
    ASSERT_EQ(vm.SaveAsTableView(), STATUS_OK);
  }
  // The table is closed and opened again: the view it opens is the one saved.
  Close(h);
  const TableHandle reopened = Open(Path(GSAMPLES_POPULATION_FILE));
  GViewModel again;
  ASSERT_EQ(again.AttachTable(reopened), STATUS_OK);
  EXPECT_EQ(Axes(again), axes);
  EXPECT_EQ(Current(again, 3), 4);
  EXPECT_EQ(Visible(again, 2), (V{0, 1, 2, 3, 4, 5}));
  std::int32_t width = 0;
  ASSERT_EQ(again.GetHeaderWidth(2, &width), STATUS_OK);
  EXPECT_EQ(width, 133);
  bool fit = true;
  ASSERT_EQ(again.NeedsHeaderFit(2, &fit), STATUS_OK);
  EXPECT_FALSE(fit);
  ASSERT_EQ(again.GetCellWidth(&width), STATUS_OK);
  EXPECT_EQ(width, 87);
  // Back to the table's own view after changes.
  ASSERT_EQ(again.ShowAllItems(2), STATUS_OK);
  ASSERT_EQ(again.ResetToTableView(), STATUS_OK);
  EXPECT_EQ(Axes(again), axes);
  EXPECT_EQ(Visible(again, 2), (V{0, 1, 2, 3, 4, 5}));
}

TEST_F(ViewModelTable, NotesShowInTheViewsLanguage) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  {
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
    ASSERT_EQ(vm.SetDimensionNotes(0, "Regions as of 2004."), STATUS_OK);
    ASSERT_EQ(vm.SetItemNotes(0, 6, "Founded in 2004."), STATUS_OK);
  }
  Close(h);
  const TableHandle reopened = Open(Path(GSAMPLES_POPULATION_FILE));
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(reopened), STATUS_OK);
  std::string text;
  ASSERT_EQ(vm.GetDimensionNotes(0, &text), STATUS_OK);
  EXPECT_EQ(text, "Regions as of 2004.");
  bool has = false;
  ASSERT_EQ(vm.HasItemNotes(0, 6, &has), STATUS_OK);
  EXPECT_TRUE(has);
  ASSERT_EQ(vm.GetItemNotes(0, 6, &text), STATUS_OK);
  EXPECT_EQ(text, "Founded in 2004.");
  ASSERT_EQ(vm.HasDimensionNotes(0, &has), STATUS_OK);
  EXPECT_TRUE(has);
  ASSERT_EQ(vm.SetItemNotes(0, 6, ""), STATUS_OK);
  ASSERT_EQ(vm.HasItemNotes(0, 6, &has), STATUS_OK);
  EXPECT_FALSE(has);
  ASSERT_EQ(vm.GetItemNotes(0, 6, &text), STATUS_OK);
  EXPECT_EQ(text, "");
}

}  // namespace

namespace {

class ViewModelLanguages : public kviewtest::EngineTest {};

constexpr LanguageNumber kThird = 3;
constexpr LanguageNumber kFourth = 4;

TEST_F(ViewModelLanguages, AddingSwitchingAndWrapping) {
  const TableHandle h = MakeTable("languages.qxt", {2, 3});
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  LanguageNumber language = -1;
  ASSERT_EQ(vm.GetCurrentLanguage(&language), STATUS_OK);
  EXPECT_EQ(language, 0);
  // A view without a language takes the first one added; later ones leave it.
  ASSERT_EQ(vm.AddLanguage(GLANG_ENGLISH), STATUS_OK);
  ASSERT_EQ(vm.AddLanguage(GLANG_FRENCH), STATUS_OK);
  ASSERT_EQ(vm.AddLanguage(kThird), STATUS_OK);
  ASSERT_EQ(vm.GetCurrentLanguage(&language), STATUS_OK);
  EXPECT_EQ(language, GLANG_ENGLISH);
  bool has = false;
  ASSERT_EQ(vm.HasLanguages(&has), STATUS_OK);
  EXPECT_TRUE(has);
  std::int32_t count = 0;
  ASSERT_EQ(vm.GetLanguageCount(&count), STATUS_OK);
  EXPECT_EQ(count, 3);
  // Switching to the current language or to one the table lacks changes nothing.
  ASSERT_EQ(vm.SwitchLanguage(GLANG_ENGLISH), STATUS_OK);
  ASSERT_EQ(vm.SwitchLanguage(kFourth), STATUS_OK);
  ASSERT_EQ(vm.GetCurrentLanguage(&language), STATUS_OK);
  EXPECT_EQ(language, GLANG_ENGLISH);
  ASSERT_EQ(vm.SwitchLanguage(kThird), STATUS_OK);
  ASSERT_EQ(vm.GetCurrentLanguage(&language), STATUS_OK);
  EXPECT_EQ(language, kThird);
  LanguageNumber next = 0;
  ASSERT_EQ(vm.GetNextLanguage(&next), STATUS_OK);
  EXPECT_EQ(next, GLANG_ENGLISH);
  // Names follow the view's language.
  ASSERT_EQ(GOrbis_SetDimensionName(h, 0, kThird, "Geschlecht"), STATUS_OK);
  std::string name;
  ASSERT_EQ(vm.GetDimensionName(0, &name), STATUS_OK);
  EXPECT_EQ(name, "Geschlecht");
  ASSERT_EQ(vm.DeleteLanguage(kThird), STATUS_OK);
  ASSERT_EQ(vm.GetCurrentLanguage(&language), STATUS_OK);
  EXPECT_EQ(language, GLANG_ENGLISH);
}

}  // namespace

namespace {

class ViewModelGroups : public kviewtest::EngineTest {};

TEST_F(ViewModelGroups, GroupsOfTheSampleShowThroughTheView) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  // "Total" sums the ten regions.
  std::vector<std::int32_t> regions(GSAMPLES_REGIONS);
  for (std::int32_t r = 0; r < GSAMPLES_REGIONS; ++r) regions[static_cast<std::size_t>(r)] = r;
  bool isGroup = false;
  std::int32_t kind = 0;
  std::int32_t members = 0;
  ASSERT_EQ(GOrbis_GetGroupInfo(h, 0, GSAMPLES_REGIONS, &isGroup, &kind, &members), STATUS_OK);
  if (!isGroup) {
    ASSERT_EQ(GOrbis_DefineGroup(h, 0, GSAMPLES_REGIONS, 1, GSAMPLES_REGIONS, regions.data(), 1), STATUS_OK);
  }
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  bool flag = false;
  ASSERT_EQ(vm.IsGroupAt(0, GSAMPLES_REGIONS, &flag), STATUS_OK);
  EXPECT_TRUE(flag);
  ASSERT_EQ(vm.IsGroupAt(0, 2, &flag), STATUS_OK);
  EXPECT_FALSE(flag);
  ASSERT_EQ(vm.GetGroupFlagAt(0, 2, &flag), STATUS_OK);
  EXPECT_TRUE(flag);
  // The level above a region is the total; the total has none.
  EXPECT_EQ(vm.ShowParentGroups(0, GSAMPLES_REGIONS), ORBIS_NOT_A_GROUP);
  EXPECT_EQ(Visible(vm, 0).size(), static_cast<std::size_t>(GSAMPLES_REGIONS + 1));
  ASSERT_EQ(vm.ShowParentGroups(0, 2), STATUS_OK);
  EXPECT_EQ(Visible(vm, 0), (V{GSAMPLES_REGIONS}));
  EXPECT_EQ(Current(vm, 0), 0);
  // The members of the total, shown alone, then selected with everything shown.
  ASSERT_EQ(vm.ShowGroupMembers(0, 0), STATUS_OK);
  EXPECT_EQ(Visible(vm, 0).size(), static_cast<std::size_t>(GSAMPLES_REGIONS));
  ASSERT_EQ(vm.ShowAllItems(0), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentDimension(0), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentItem(0, GSAMPLES_REGIONS), STATUS_OK);
  ASSERT_EQ(vm.IsCurrentItemGroup(&flag), STATUS_OK);
  EXPECT_TRUE(flag);
  ASSERT_EQ(vm.SelectGroupMembers(), STATUS_OK);
  EXPECT_EQ(kviewtest::Selection(vm, 0), (V{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(Current(vm, 0), 0);
  ASSERT_EQ(vm.UngroupItemAt(0, GSAMPLES_REGIONS), STATUS_OK);
  ASSERT_EQ(vm.IsGroupAt(0, GSAMPLES_REGIONS, &flag), STATUS_OK);
  EXPECT_FALSE(flag);
}

// Expanding works on the current item alone, whatever is selected: with the whole dimension
// selected (the total and its regions), expanding a region shows the level above it, the total,
// and the selection is gone.
TEST_F(ViewModelGroups, ExpandingARegionWithEverythingSelectedLeavesTheTotalAlone) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentDimension(0), STATUS_OK);
  ASSERT_EQ(vm.SelectAllItems(0), STATUS_OK);
  ASSERT_EQ(kviewtest::Selection(vm, 0).size(), static_cast<std::size_t>(GSAMPLES_REGIONS + 1));
  bool member = false;
  ASSERT_EQ(vm.GetGroupFlagAt(0, 3, &member), STATUS_OK);
  ASSERT_TRUE(member);
  ASSERT_EQ(vm.ExpandGroup(0, 3), STATUS_OK);
  EXPECT_EQ(Visible(vm, 0), (V{GSAMPLES_REGIONS}));
  EXPECT_EQ(kviewtest::Selection(vm, 0), V{});
  // The total belongs to no group: expanding it fails and changes nothing.
  ASSERT_EQ(vm.SelectAllItems(0), STATUS_OK);
  EXPECT_EQ(vm.ExpandGroup(0, 0), ORBIS_NOT_A_GROUP);
  EXPECT_EQ(Visible(vm, 0), (V{GSAMPLES_REGIONS}));
  EXPECT_EQ(kviewtest::Selection(vm, 0), (V{0}));
}

// A list group and a formula group written through the view, read back, expanded and removed.
TEST_F(ViewModelGroups, ListAndFormulaGroupsStoredLoadedExpandedAndRemoved) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  const auto positionOf = [&](std::string_view code) {
    std::int32_t p = -1;
    EXPECT_EQ(vm.FindVisibleItemByCode(0, code, &p), STATUS_OK);
    return p;
  };
  std::int32_t north = 0;
  ASSERT_EQ(vm.AddItem(0, "North", &north), STATUS_OK);
  std::int32_t ratio = 0;
  ASSERT_EQ(vm.AddItem(0, "Ratio", &ratio), STATUS_OK);

  // Not stored: a group that names no item, a position out of range.
  GItemGroup untargeted;
  ASSERT_EQ(untargeted.SetKind(GGROUP_KIND_SUM), STATUS_OK);
  EXPECT_EQ(vm.StoreGroup(0, positionOf("North"), &untargeted), STATUS_GROUP_NO_TARGET);
  EXPECT_NE(vm.StoreGroup(0, 999, &untargeted), STATUS_OK);
  EXPECT_NE(vm.StoreGroup(0, 0, nullptr), STATUS_OK);

  GItemGroup list;
  const V members{0, 1, 2};
  ASSERT_EQ(list.SetKind(GGROUP_KIND_SUM), STATUS_OK);
  ASSERT_EQ(list.SetTarget(h, 0, north), STATUS_OK);
  ASSERT_EQ(list.SetMembers(members.data(), 3), STATUS_OK);
  ASSERT_EQ(vm.StoreGroup(0, positionOf("North"), &list), STATUS_OK);

  GItemGroup formula;
  ASSERT_EQ(formula.SetKind(GGROUP_KIND_FORMULA), STATUS_OK);
  ASSERT_EQ(formula.SetTarget(h, 0, ratio), STATUS_OK);
  ASSERT_EQ(formula.SetFormula("North / Total"), STATUS_OK);
  ASSERT_EQ(vm.StoreGroup(0, positionOf("Ratio"), &formula), STATUS_OK);

  // Loaded back through the view.
  GItemGroup back;
  std::int32_t kind = -1;
  ASSERT_EQ(vm.LoadGroupAt(0, positionOf("North"), &back), STATUS_OK);
  ASSERT_EQ(back.GetKind(&kind), STATUS_OK);
  EXPECT_EQ(kind, GGROUP_KIND_SUM);
  std::vector<std::int32_t> stored;
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetGroupMembers(h, 0, north, &stored, &count), STATUS_OK);
  EXPECT_EQ(stored, members);
  ASSERT_EQ(vm.LoadGroupAt(0, positionOf("Ratio"), &back), STATUS_OK);
  ASSERT_EQ(back.GetKind(&kind), STATUS_OK);
  EXPECT_EQ(kind, GGROUP_KIND_FORMULA);
  std::string text;
  ASSERT_EQ(back.GetFormula(&text), STATUS_OK);
  EXPECT_EQ(text, "North / Total");
  // A plain region is no group: the object keeps the formula it held.
  EXPECT_EQ(vm.LoadGroupAt(0, 5, &back), STATUS_GROUP_NOT_A_GROUP);
  ASSERT_EQ(back.GetFormula(&text), STATUS_OK);
  EXPECT_EQ(text, "North / Total");

  // Expanding the first region shows the groups that hold it: the total and the new list group.
  const std::int32_t all = static_cast<std::int32_t>(Visible(vm, 0).size());
  EXPECT_EQ(vm.ExpandGroup(0, positionOf("Ratio")), ORBIS_NOT_A_GROUP);
  EXPECT_EQ(static_cast<std::int32_t>(Visible(vm, 0).size()), all);
  ASSERT_EQ(vm.ExpandGroup(0, 0), STATUS_OK);
  std::vector<std::string> shown;
  for (std::int32_t p = 0; p < static_cast<std::int32_t>(Visible(vm, 0).size()); ++p) {
    std::string code;
    ASSERT_EQ(vm.GetVisibleItemCode(0, p, &code), STATUS_OK);
    shown.push_back(code);
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"North", "Total"}));

  // Removed: both become plain items again.
  ASSERT_EQ(vm.ShowAllItems(0), STATUS_OK);
  ASSERT_EQ(vm.UngroupItemAt(0, positionOf("Ratio")), STATUS_OK);
  ASSERT_EQ(vm.UngroupItemAt(0, positionOf("North")), STATUS_OK);
  EXPECT_EQ(vm.LoadGroupAt(0, positionOf("North"), &back), STATUS_GROUP_NOT_A_GROUP);
  EXPECT_EQ(vm.UngroupItemAt(0, positionOf("North")), ORBIS_NOT_A_GROUP);
}

TEST_F(ViewModelGroups, SortingKeepsTheCurrentItem) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  EXPECT_EQ(vm.SortItems(1, 0, 0), STATUS_FAILURE);  // no current dimension
  ASSERT_EQ(vm.SetCurrentDimension(0), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentItem(0, 4), STATUS_OK);  // "Capital Region"
  std::int32_t name = 0;
  ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "Name", &name), STATUS_OK);
  ASSERT_EQ(vm.SortItems(name, 0, 0), STATUS_OK);
  std::string previous;
  for (std::int32_t v = 0; v <= GSAMPLES_REGIONS; ++v) {
    std::string text;
    ASSERT_EQ(vm.GetVisibleItemFieldText(0, 1, v, &text, false, true, false), STATUS_OK);
    EXPECT_LE(previous, text);
    previous = text;
  }
  std::int32_t item = -1;
  ASSERT_EQ(vm.GetCurrentItemIndex(0, &item), STATUS_OK);
  EXPECT_EQ(item, 4);
  // By the cells along the current items of the other dimensions, descending.
  ASSERT_EQ(vm.SortItemsByValues(1), STATUS_OK);
  ASSERT_EQ(vm.GetCurrentItemIndex(0, &item), STATUS_OK);
  EXPECT_EQ(item, 4);
  std::int32_t first = -1;
  ASSERT_EQ(vm.GetVisibleItemIndex(0, 0, &first), STATUS_OK);
  EXPECT_EQ(first, GSAMPLES_REGIONS);  // the total is the largest
}

}  // namespace

namespace {

class ViewModelMerge : public kviewtest::EngineTest {};

TEST_F(ViewModelMerge, AnotherTableMergedIntoTheViewsTable) {
  TableHandle other = MakeTable("other.qxt", {4, 2});
  Close(other);
  TableHandle lone = MakeTable("lone.qxt", {4});
  Close(lone);
  const TableHandle h = MakeTable("view.qxt", {3, 2});
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);

  // A table of other dimensions is refused and leaves the view on its table as it was.
  EXPECT_EQ(vm.MergeTableFile(Path("lone.qxt")), ORBIS_TABLES_DIFFER);
  TableHandle now = ORBIS_NO_TABLE;
  ASSERT_EQ(vm.GetTableHandle(&now), STATUS_OK);
  EXPECT_EQ(now, h);
  std::int32_t count = 0;
  ASSERT_EQ(vm.GetItemCount(0, &count), STATUS_OK);
  EXPECT_EQ(count, 3);

  // The other table's new item shows in the view, with its cells, on the merged table.
  ASSERT_EQ(vm.MergeTableFile(Path("other.qxt")), STATUS_OK);
  ASSERT_EQ(vm.GetTableHandle(&now), STATUS_OK);
  for (TableHandle& o : open_) {
    if (o == h) o = now;
  }
  ASSERT_TRUE(GOrbis_IsHandleOpen(now));
  ASSERT_EQ(vm.GetItemCount(0, &count), STATUS_OK);
  EXPECT_EQ(count, 4);
  std::int32_t item = -1;
  bool found = false;
  ASSERT_EQ(GOrbis_FindItemByCode(now, 0, "C3", &item, &found), STATUS_OK);
  ASSERT_TRUE(found);
  const std::int32_t items[2] = {item, 1};
  const std::int32_t* lists[2] = {&items[0], &items[1]};
  double value = 0;
  std::uint8_t missing = 1;
  ASSERT_EQ(GOrbis_ReadCellsAt(now, nullptr, 1, lists, &value, &missing), STATUS_OK);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(value, 3100.0);

  ASSERT_EQ(vm.Close(), STATUS_OK);
  EXPECT_EQ(vm.MergeTableFile(Path("other.qxt")), STATUS_FAILURE);
}

// The merged table is reopened under the lowest free handle: with a table closed before it, that
// is another handle than the view's, and the view follows it (it went on with the closed handle:
// the merge failed after replacing the file and the view could not read its table).
TEST_F(ViewModelMerge, TheViewFollowsTheMergedTableToItsNewHandle) {
  TableHandle closed = MakeTable("closed.qxt", {2, 2});
  TableHandle other = MakeTable("other.qxt", {4, 2});
  Close(other);
  const TableHandle h = MakeTable("view.qxt", {3, 2});
  Close(closed);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.MergeTableFile(Path("other.qxt")), STATUS_OK);
  TableHandle now = ORBIS_NO_TABLE;
  ASSERT_EQ(vm.GetTableHandle(&now), STATUS_OK);
  for (TableHandle& o : open_) {
    if (o == h) o = now;
  }
  ASSERT_TRUE(GOrbis_IsHandleOpen(now));
  std::int32_t count = 0;
  ASSERT_EQ(vm.GetItemCount(0, &count), STATUS_OK);
  EXPECT_EQ(count, 4);
  double value = 0;
  std::uint8_t missing = 1, decimals = 0;
  std::int32_t read = 0;
  ASSERT_EQ(vm.ReadCellBlock(0, 1, 0, 1, &value, &missing, &decimals, &read, true), STATUS_OK);
  EXPECT_EQ(missing, 0);
}

}  // namespace

namespace {

class ViewModelMaps : public kviewtest::EngineTest {};

TEST_F(ViewModelMaps, TheSampleLinkedToItsMapHasAMap) {
  ASSERT_EQ(GSamples_MakePopulation(Path(GSAMPLES_POPULATION_FILE)), STATUS_OK);
  ASSERT_EQ(GSamples_MakeMonthly(Path(GSAMPLES_MONTHLY_FILE)), STATUS_OK);
  {
    // Before the map exists: a geographic dimension without a map file.
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(Open(Path(GSAMPLES_POPULATION_FILE))), STATUS_OK);
    bool has = true;
    ASSERT_EQ(vm.HasMap(&has), STATUS_OK);
    EXPECT_FALSE(has);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(vm.GetTableHandle(&h), STATUS_OK);
    Close(h);
  }
  ASSERT_EQ(GSamples_WriteMap(dir_), STATUS_OK);
  struct MapCase {
    const char* file;
    bool has;
  };
  for (const MapCase& c : {MapCase{GSAMPLES_POPULATION_FILE, true}, MapCase{GSAMPLES_MONTHLY_FILE, false}}) {
    SCOPED_TRACE(c.file);
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(Open(Path(c.file))), STATUS_OK);
    bool has = !c.has;
    ASSERT_EQ(vm.HasMap(&has), STATUS_OK);
    EXPECT_EQ(has, c.has);
    if (!c.has) continue;
    std::string path;
    ASSERT_EQ(vm.GetMapFilePath(0, &path), STATUS_OK);
    EXPECT_EQ(path, Path(GSAMPLES_MAP_FILE));
    std::int32_t field = -1;
    ASSERT_EQ(vm.GetMapField(0, &field), STATUS_OK);
    EXPECT_GE(field, 0);
    EXPECT_EQ(vm.GetMapFilePath(7, &path), KVIEW_BAD_DIMENSION);

    // A region added through the view has no place on the map yet.
    ASSERT_EQ(vm.InsertItem(0, "NEW", false), STATUS_OK);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(vm.GetTableHandle(&h), STATUS_OK);
    std::int32_t item = -1;
    bool found = false;
    ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "NEW", &item, &found), STATUS_OK);
    ASSERT_TRUE(found);
    std::int32_t index = 0;
    ASSERT_EQ(GOrbis_GetItemMapIndex(h, 0, item, &index, nullptr, 0), STATUS_OK);
    EXPECT_EQ(index, -1);
  }
}

}  // namespace

namespace {

// A table with a text field "Name" on its 600 items ("N0", "N1", ...), its handle and the field.
struct NamedItems {
  TableHandle table = ORBIS_NO_TABLE;
  std::int32_t field = 0;
};

NamedItems MakeNamed(TableHandle table, const std::string& prefix) {
  NamedItems named{table, 0};
  EXPECT_EQ(GOrbis_AddField(table, 0, "Name", ORBIS_FIELD_TEXT, &named.field), STATUS_OK);
  for (std::int32_t i = 0; i < 600; ++i)
    EXPECT_EQ(GOrbis_SetItemFieldText(table, 0, named.field, i, prefix + std::to_string(i)), STATUS_OK);
  return named;
}

}  // namespace

// Labels are read a stretch at a time and kept; whatever changes the table under the view (a text
// stored through the engine, a deleted item, another table opened under the same handle) shows in
// the next read.
TEST_F(ViewModelTable, KeptLabelsFollowChangesMadePastTheView) {
  const TableHandle h = MakeTable("named.qxt", {600, 2}, false);
  const NamedItems named = MakeNamed(h, "N");
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  const GViewModelImpl& impl = *vm.Impl();
  const auto text = [&](std::int32_t item) {
    std::string out;
    const Status st = impl.GetItemFieldText(0, named.field, item, &out);
    return st == STATUS_OK ? out : "status " + std::to_string(st);
  };
  for (const std::int32_t item : {0, 255, 256, 599}) EXPECT_EQ(text(item), "N" + std::to_string(item));
  EXPECT_EQ(text(600), "status " + std::to_string(ORBIS_BAD_ITEM));

  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, named.field, 300, "changed"), STATUS_OK);
  EXPECT_EQ(text(300), "changed");
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 301), STATUS_OK);
  EXPECT_EQ(text(301), "status " + std::to_string(ORBIS_BAD_ITEM));
  EXPECT_EQ(text(302), "N302");

  // The same handle on another table.
  ASSERT_EQ(GOrbis_CommitTable(h), STATUS_OK);
  Close(h);
  const TableHandle other = MakeTable("other.qxt", {600, 2}, false);
  ASSERT_EQ(other, h);
  ASSERT_EQ(MakeNamed(other, "M").field, named.field);
  EXPECT_EQ(text(302), "M302");
}
