// The stored view: defaults, the round trip through save and reopen, malformed views, and the
// hidden items through deletes and purges.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "Jdate/jdate.h"
#include "Orbis/orbiscell.h"
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

using Ints32 = std::vector<std::int32_t>;

// Checks the view settings stored with a table. MakeOpen builds the same three-dimension table
// each time (Region, Sex and a 24-month series), and the view is changed through the setters.
// Results are read directly, or after Reopen closes and so saves the table, then opens it again.
// The malformed-view test rewrites view subfile 2 by hand: component 0 is the header, and
// component 1 has one 14-byte row per dimension. The failed open must leave the bytes unchanged
// and hold no table slot. Other tests follow hidden items through deletes, purges and reused item
// slots.
class OrbisViewTest : public OrbisTest {
 protected:
  // Region (codes A, B, C), Sex (M, F) and a monthly Year series of 24 months.
  TableHandle MakeOpen(const std::string& name, std::int32_t format = ORBIS_FORMAT_LONG) {
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTable(Path(name), &h, format), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(h, "Region", 0), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(h, "Sex", 1), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(h, "Month", 2), STATUS_OK);
    // Periodicity 12 here is what the default view's periodicity reads back as.
    EXPECT_EQ(GOrbis_SetDimensionType(h, 2, ORBIS_DIM_TIME_SERIES, 12), STATUS_OK);
    std::int32_t item = -1;
    for (const char* code : {"A", "B", "C"}) EXPECT_EQ(GOrbis_AddItem(h, 0, code, &item), STATUS_OK);
    for (const char* code : {"M", "F"}) EXPECT_EQ(GOrbis_AddItem(h, 1, code, &item), STATUS_OK);
    // m runs over 24 months from January 2020: m = 13 gives year 2020 + 13 / 12 = 2021 and month
    // 13 % 12 + 1 = 2, and every item falls on day 1.
    for (std::int32_t m = 0; m < 24; ++m) {
      JulianDay day = 0;
      EXPECT_EQ(GJdate_ToDayNumber(&day, 2020 + m / 12, m % 12 + 1, 1), STATUS_OK);
      EXPECT_EQ(GOrbis_AddDateItem(h, 2, day, &item), STATUS_OK);
    }
    return h;
  }

  // Closing saves the table. The handle is reassigned on open, so callers must use the returned
  // one.
  TableHandle Reopen(TableHandle h, const std::string& name) {
    EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    EXPECT_EQ(GOrbis_OpenTable(Path(name), 0, &h), STATUS_OK);
    return h;
  }

  // The ASSERT returns from this helper only; the calling test goes on.
  static void ExpectAxes(TableHandle h, const Ints32& columns, const Ints32& rows, const Ints32& others) {
    Ints32 c;
    Ints32 r;
    Ints32 o;
    ASSERT_EQ(GOrbis_GetViewAxes(h, &c, &r, &o), STATUS_OK);
    EXPECT_EQ(c, columns);
    EXPECT_EQ(r, rows);
    EXPECT_EQ(o, others);
  }

  static bool Shown(TableHandle h, std::int32_t d, std::int32_t item) {
    bool shown = false;
    EXPECT_EQ(GOrbis_IsViewItemShown(h, d, item, &shown), STATUS_OK);
    return shown;
  }

  // The whole file as a string, so a failed open can be shown to have written nothing.
  static std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(OrbisViewTest, ANewTableHasTheDefaultView) {
  TableHandle h = MakeOpen("default.qxt");
  // By default the last dimension is on the columns, the second on the rows and the first on the
  // others.
  ExpectAxes(h, {2}, {1}, {0});
  for (std::int32_t d = 0; d < 3; ++d) {
    std::int32_t width = 0;
    bool fit = false;
    ASSERT_EQ(GOrbis_GetViewDimSetting(h, d, ORBIS_VIEW_HEADER_WIDTH, &width, &fit), STATUS_OK);
    EXPECT_EQ(width, 115);
    EXPECT_TRUE(fit);
    ASSERT_EQ(GOrbis_GetViewDimSetting(h, d, ORBIS_VIEW_PAGE_BOX_WIDTH, &width, &fit), STATUS_OK);
    EXPECT_EQ(width, 90);
  }
  std::int32_t value = 0;
  ASSERT_EQ(GOrbis_GetViewCellWidth(h, &value), STATUS_OK);
  EXPECT_EQ(value, 100);
  ASSERT_EQ(GOrbis_GetViewTsPeriodicity(h, &value), STATUS_OK);
  EXPECT_EQ(value, 12);
  ASSERT_EQ(GOrbis_GetViewTsStartMonth(h, &value), STATUS_OK);
  EXPECT_EQ(value, 1);
}

TEST_F(OrbisViewTest, EverySettingSurvivesSaveAndReopen) {
  TableHandle h = MakeOpen("trip.qxt");
  ASSERT_EQ(GOrbis_AddLanguage(h, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(h, 2), STATUS_OK);
  // Moves away from the default on every axis so the reopen shows the axes were stored.
  ASSERT_EQ(GOrbis_SetViewAxes(h, {0}, {2}, {1}), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewCurrentItem(h, 1, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewDimSetting(h, 0, ORBIS_VIEW_HEADER_WIDTH, 140), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewDimSetting(h, 1, ORBIS_VIEW_PAGE_BOX_WIDTH, 77), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewCellWidth(h, 64), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewItemShown(h, 0, 1, false), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewItemShown(h, 2, 23, false), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewLanguage(h, 2), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewTsKind(h, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewTsBase(h, 3), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewTsSpan(h, 6), STATUS_OK);
  // The call succeeds, but span stays 6, as the loop below reads back.
  ASSERT_EQ(GOrbis_SetViewTsSpan(h, 17), STATUS_OK);  // ignored
  ASSERT_EQ(GOrbis_SetViewTsStartMonth(h, 4), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewTsPeriodicity(h, 4), STATUS_OK);
  // The rejected periodicity leaves the value 4 set before it.
  EXPECT_EQ(GOrbis_SetViewTsPeriodicity(h, 52), ORBIS_VIEW_BAD_PERIODICITY);

  h = Reopen(h, "trip.qxt");
  ExpectAxes(h, {0}, {2}, {1});
  std::int32_t value = 0;
  bool fit = true;
  ASSERT_EQ(GOrbis_GetViewCurrentItem(h, 1, &value), STATUS_OK);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(GOrbis_GetViewDimSetting(h, 0, ORBIS_VIEW_HEADER_WIDTH, &value, &fit), STATUS_OK);
  EXPECT_EQ(value, 140);
  // Setting a width explicitly clears fit; dimension 1's header width was never set and keeps fit.
  EXPECT_FALSE(fit);
  ASSERT_EQ(GOrbis_GetViewDimSetting(h, 1, ORBIS_VIEW_PAGE_BOX_WIDTH, &value, &fit), STATUS_OK);
  EXPECT_EQ(value, 77);
  ASSERT_EQ(GOrbis_GetViewDimSetting(h, 1, ORBIS_VIEW_HEADER_WIDTH, &value, &fit), STATUS_OK);
  EXPECT_TRUE(fit);
  ASSERT_EQ(GOrbis_GetViewCellWidth(h, &value), STATUS_OK);
  EXPECT_EQ(value, 64);
  EXPECT_FALSE(Shown(h, 0, 1));
  EXPECT_TRUE(Shown(h, 0, 0));
  // Showing another periodicity showed the series again.
  EXPECT_TRUE(Shown(h, 2, 23));
  LanguageNumber language = 0;
  ASSERT_EQ(GOrbis_GetViewLanguage(h, &language), STATUS_OK);
  EXPECT_EQ(language, 2);
  // Pairs each time-series getter with the value set before the save.
  const std::pair<Status (*)(TableHandle, std::int32_t*), std::int32_t> ts[] = {
      {GOrbis_GetViewTsKind, 1},      {GOrbis_GetViewTsBase, 3},        {GOrbis_GetViewTsSpan, 6},
      {GOrbis_GetViewTsStartMonth, 4}, {GOrbis_GetViewTsPeriodicity, 4},
  };
  for (const auto& [get, expected] : ts) {
    ASSERT_EQ(get(h, &value), STATUS_OK);
    EXPECT_EQ(value, expected);
  }
}

TEST_F(OrbisViewTest, SetterChecks) {
  TableHandle h = MakeOpen("checks.qxt");
  // Without data a view may leave the rows or the columns empty.
  ASSERT_EQ(GOrbis_SetViewAxes(h, {2}, {}, {0, 1}), STATUS_OK);
  std::array<std::int32_t, 3> cell{0, 0, 0};
  // After the flush the table holds data, so every layout below is refused and the earlier one
  // stays.
  ASSERT_EQ(GOrbis_PutCell(h, cell.data(), 1.0, 0, 2), STATUS_OK);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  const struct {
    Ints32 columns, rows, others;
    Status expected;
  } axes[] = {
      {{2}, {}, {0, 1}, ORBIS_VIEW_NO_ROWS},
      {{}, {2}, {0, 1}, ORBIS_VIEW_NO_COLUMNS},
      {{2}, {1}, {1, 0}, ORBIS_VIEW_DIMENSION_TWICE},
      {{2}, {1}, {}, ORBIS_VIEW_DIMENSION_MISSING},
      {{3}, {1}, {0}, ORBIS_BAD_DIMENSION},
  };
  for (const auto& c : axes) EXPECT_EQ(GOrbis_SetViewAxes(h, c.columns, c.rows, c.others), c.expected);
  ExpectAxes(h, {2}, {}, {0, 1});
  // Region has items 0 to 2, so 3 is out of range.
  EXPECT_EQ(GOrbis_SetViewCurrentItem(h, 0, 3), ORBIS_VIEW_BAD_CURRENT_ITEM);
  EXPECT_EQ(GOrbis_SetViewDimSetting(h, 0, 1, 50), ORBIS_VIEW_BAD_WIDTH_KIND);
  // This table has no language 1.
  EXPECT_EQ(GOrbis_SetViewLanguage(h, 1), ORBIS_NO_SUCH_LANGUAGE);
  // Hiding every item leaves the free slots shown, so a new item starts shown.
  ASSERT_EQ(GOrbis_SetViewAllItemsShown(h, 0, false), STATUS_OK);
  // Item 2, C, is an existing item and is hidden.
  EXPECT_FALSE(Shown(h, 0, 2));
  std::int32_t item = -1;
  ASSERT_EQ(GOrbis_AddItem(h, 0, "D", &item), STATUS_OK);
  EXPECT_TRUE(Shown(h, 0, item));
  // A table without a time series has no time-series settings.
  TableHandle plain = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(Path("plain.qxt"), &plain, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(plain, "Only", 0), STATUS_OK);
  std::int32_t value = 0;
  EXPECT_EQ(GOrbis_GetViewTsKind(plain, &value), ORBIS_DATE_NOT_TIME_SERIES);
  // A table with one dimension puts it on the columns and leaves the other axes empty.
  ExpectAxes(plain, {0}, {}, {});
}

TEST_F(OrbisViewTest, AShortIdTableKeepsOnlyItsHiddenItems) {
  TableHandle h = MakeOpen("short.qxt", ORBIS_FORMAT_SHORT);
  ASSERT_EQ(GOrbis_SetViewAxes(h, {0}, {2}, {1}), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewCellWidth(h, 64), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewItemShown(h, 1, 0, false), STATUS_OK);
  h = Reopen(h, "short.qxt");
  // The axes fall back to the default after the reopen, so the short format kept only the hidden
  // item.
  ExpectAxes(h, {2}, {1}, {0});
  EXPECT_FALSE(Shown(h, 1, 0));
  EXPECT_TRUE(Shown(h, 1, 1));
  // Showing every item removes the field again.
  ASSERT_EQ(GOrbis_SetViewAllItemsShown(h, 1, true), STATUS_OK);
  h = Reopen(h, "short.qxt");
  bool has = true;
  // The hidden items of a short-format table are held in the field "_Hidden" of the dimension.
  ASSERT_EQ(GOrbis_HasField(h, 1, "_Hidden", &has), STATUS_OK);
  EXPECT_FALSE(has);
}

TEST_F(OrbisViewTest, MalformedViewsFailTheOpenAndLeaveTheFileAlone) {
  TableHandle h = MakeOpen("good.qxt");
  ASSERT_EQ(GOrbis_SetViewCellWidth(h, 64), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);

  // Rows are in dimension order. Axis 0 is the rows and axis 1 the columns, as the axis-7 case
  // shows: dimension 1 on axis 0 and dimension 2 on axis 1 read back as rows {1} and columns {2}.
  auto rows = [](std::initializer_list<std::pair<int, int>> placement) {
    std::vector<std::uint8_t> bytes;
    for (auto [axis, position] : placement) {
      std::vector<std::uint8_t> row(14, 0);
      row[6] = row[9] = 1;
      OrbisPut16(row.data() + 10, axis);
      OrbisPut16(row.data() + 12, position);
      bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return Matrix(static_cast<std::int32_t>(placement.size()), 14, bytes);
  };
  const struct {
    const char* what;
    std::function<void(NodexHandle)> edit;
  } cases[] = {
      {"header only", [](NodexHandle f) {
         // Rebuilds subfile 2 with its header alone, dropping the rows component.
         NodexComponent header = Read(f, 2, 0);
         ASSERT_EQ(GNodex_DeleteSubfile(f, 2), STATUS_OK);
         Write(f, 2, 0, header);
       }},
      {"short header", [](NodexHandle f) { Write(f, 2, 0, Bytes(std::vector<std::uint8_t>(17, 0))); }},
      {"two at row position 0", [&](NodexHandle f) { Write(f, 2, 1, rows({{0, 0}, {0, 0}, {1, 0}})); }},
      {"a gap in the columns", [&](NodexHandle f) { Write(f, 2, 1, rows({{0, 0}, {1, 1}, {2, 0}})); }},
      {"a row short", [&](NodexHandle f) { Write(f, 2, 1, rows({{0, 0}, {1, 0}})); }},
      {"periodicity above the table's", [](NodexHandle f) {
         // Periodicity 365 in the header is above the table's 12.
         NodexComponent header = Read(f, 2, 0);
         OrbisPut16(header.elements + 10, 365);
         Write(f, 2, 0, header);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's position in the array gives a distinct copy per case, from bad0.qxt to bad5.qxt.
    const std::string path = Path(std::string("bad") + std::to_string(&c - cases) + ".qxt");
    std::filesystem::copy_file(Path("good.qxt"), path);
    EditFile(path, c.edit);
    const std::string before = FileBytes(path);
    TableHandle bad = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, 0, &bad), ORBIS_NOT_A_TABLE);
    // The failed open holds no table slot.
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_EQ(FileBytes(path), before);
  }
  // A row on axis 7 lies on the other axis.
  const std::string odd = Path("odd.qxt");
  std::filesystem::copy_file(Path("good.qxt"), odd);
  // Rows for dimensions 1 and 2 are valid, so only the unknown axis of dimension 0 is in question.
  EditFile(odd, [&](NodexHandle f) { Write(f, 2, 1, rows({{7, 0}, {0, 0}, {1, 0}})); });
  ASSERT_EQ(GOrbis_OpenTable(odd, 0, &h), STATUS_OK);
  ExpectAxes(h, {2}, {1}, {0});
}

TEST_F(OrbisViewTest, LabelFieldsPerLanguageAndDefaultDecimals) {
  TableHandle h = MakeOpen("labels.qxt");
  ASSERT_EQ(GOrbis_AddLanguage(h, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(h, 2), STATUS_OK);
  std::int32_t english = -1;
  std::int32_t french = -1;
  ASSERT_EQ(GOrbis_AddField(h, 0, "Name", ORBIS_FIELD_TEXT, &english), STATUS_OK);
  ASSERT_EQ(GOrbis_AddField(h, 0, "Nom", ORBIS_FIELD_TEXT, &french), STATUS_OK);
  // The French field belongs to language 2.
  ASSERT_EQ(GOrbis_SetFieldLanguage(h, 0, french, 2), STATUS_OK);
  EXPECT_EQ(GOrbis_SetLabelField(h, 0, 1, french), ORBIS_SYSTEM_FIELD);
  // The compat setter sets language 1's label field to the English field.
  ASSERT_EQ(GOrbis_SetLabelFieldCompat(h, 0, 1, english), STATUS_OK);
  ASSERT_EQ(GOrbis_SetLabelField(h, 0, 2, french), STATUS_OK);
  EXPECT_EQ(GOrbis_GetLabelField(h, 0, 3, &english), ORBIS_NO_SUCH_LANGUAGE);
  EXPECT_EQ(GOrbis_GetLabelFieldCompat(h, 0, 1, nullptr), STATUS_NULL_POINTER);
  ASSERT_EQ(GOrbis_SetDefaultDecimals(h, 3), STATUS_OK);
  h = Reopen(h, "labels.qxt");
  std::int32_t field = -1;
  ASSERT_EQ(GOrbis_GetLabelField(h, 0, 1, &field), STATUS_OK);
  EXPECT_EQ(field, english);
  ASSERT_EQ(GOrbis_GetLabelField(h, 0, 2, &field), STATUS_OK);
  EXPECT_EQ(field, french);
  ASSERT_EQ(GOrbis_GetLabelField(h, 1, 2, &field), STATUS_OK);
  // Dimension 1 has no label field set and reads back 0.
  EXPECT_EQ(field, 0);
  std::int32_t decimals = 0;
  // The compat getter reads the value set by SetDefaultDecimals.
  ASSERT_EQ(GOrbis_GetDecimalsCompat(h, &decimals), STATUS_OK);
  EXPECT_EQ(decimals, 3);
}

TEST_F(OrbisViewTest, APurgedItemsSlotComesBackShown) {
  TableHandle h = MakeOpen("purge.qxt");
  // Cells make the table one that keeps deleted items until the purge.
  std::array<std::int32_t, 3> cell{0, 0, 0};
  // The written cell puts data in the table, which makes deleted items wait for a purge.
  ASSERT_EQ(GOrbis_PutCell(h, cell.data(), 1.0, 0, 2), STATUS_OK);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewItemShown(h, 0, 1, false), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewItemShown(h, 0, 2, false), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 1), STATUS_OK);
  // Deleting B leaves C's hidden state on its own slot.
  EXPECT_FALSE(Shown(h, 0, 2));
  h = Reopen(h, "purge.qxt");  // the save purges
  EXPECT_FALSE(Shown(h, 0, 2));
  std::int32_t item = -1;
  ASSERT_EQ(GOrbis_AddItem(h, 0, "New", &item), STATUS_OK);
  // The new item takes the slot freed by the purge and does not take on B's hidden state.
  EXPECT_EQ(item, 1);
  EXPECT_TRUE(Shown(h, 0, item));
  h = Reopen(h, "purge.qxt");
  EXPECT_TRUE(Shown(h, 0, 1));
  EXPECT_FALSE(Shown(h, 0, 2));
}

TEST_F(OrbisViewTest, ItemsAddedIntoSlotsAPurgeFreedComeShown) {
  TableHandle h = MakeOpen("regrow.qxt");
  std::array<std::int32_t, 3> cell{0, 0, 0};
  ASSERT_EQ(GOrbis_PutCell(h, cell.data(), 1.0, 0, 2), STATUS_OK);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  // B and C hidden, then deleted: their slots wait for the purge that the growth of the
  // allocation makes while items are added, with no reopen in between.
  ASSERT_EQ(GOrbis_SetViewItemShown(h, 0, 1, false), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewItemShown(h, 0, 2, false), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 2), STATUS_OK);
  std::vector<std::int32_t> added;
  // Eight additions outgrow the allocation, which purges slots 1 and 2 so they can be taken again.
  for (int i = 0; i < 8; ++i) {
    std::int32_t item = -1;
    ASSERT_EQ(GOrbis_AddItem(h, 0, "N" + std::to_string(i), &item), STATUS_OK);
    EXPECT_TRUE(Shown(h, 0, item)) << item;
    added.push_back(item);
  }
  // The purged slots are taken again, lowest first, before any slot above them.
  ASSERT_NE(std::find(added.begin(), added.end(), 1), added.end());
  ASSERT_NE(std::find(added.begin(), added.end(), 2), added.end());
  EXPECT_LT(std::find(added.begin(), added.end(), 1), std::find(added.begin(), added.end(), 2));
  h = Reopen(h, "regrow.qxt");
  // Every added item, and A, is still shown after the save.
  for (const std::int32_t item : added) EXPECT_TRUE(Shown(h, 0, item)) << item;
  EXPECT_TRUE(Shown(h, 0, 0));
  EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

}  // namespace
