// Merging a table file into an open table: items added, cells replaced, fields and texts carried
// over; a merge that fails or is cancelled leaves the table as it was and no work copy.
#include <sys/stat.h>

#include "Orbis/orbismerge.h"
#include "Orbis/nulljob.h"
#include "Orbis/orbisval.h"
#include "Orbis/tests/orbis_cellfixture.h"

namespace {

using namespace orbistest;

class OrbisMergeTest : public CellTest {
 protected:
  TableHandle Make(const std::string& name, std::vector<std::string> codes, std::int32_t first) {
    TableHandle h = MakeCells(name, {{ORBIS_DIM_CODE, 2, codes, {}},
                                     {ORBIS_DIM_TIME_SERIES, 2, {}, Months(2001, first, 3)}},
                              12, 1);
    // Cell (i, j) = 100 * (first) + 10 * i + j, the cell (0, 0) missing.
    std::vector<std::int32_t> a, b;
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(codes.size()); ++i) {
      for (std::int32_t j = 0; j < 3; ++j) {
        a.push_back(i);
        b.push_back(j);
        values.push_back(i == 0 && j == 0 ? 0 : 100.0 * first + 10 * i + j);
        flags.push_back(i == 0 && j == 0 ? 1 : 0);
      }
    }
    const std::int32_t* items[] = {a.data(), b.data()};
    EXPECT_EQ(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(a.size()), items, values.data(), flags.data()),
              STATUS_OK);
    return h;
  }
  double Cell(TableHandle h, std::int32_t i, std::int32_t j, std::uint8_t* flag = nullptr) {
    std::vector<std::uint8_t> flags;
    const auto v = ReadAt(h, {{i}, {j}}, &flags);
    if (flag != nullptr) *flag = flags[0];
    return v[0];
  }
  bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
  }
};

TEST_F(OrbisMergeTest, ItemsAreAddedAndCellsReplaced) {
  TableHandle other = Make("other.qxt", {"B", "C"}, 2);  // months Feb..Apr 2001
  std::int32_t field = 0;
  ASSERT_EQ(GOrbis_AddField(other, 0, "Label", ORBIS_FIELD_TEXT, &field), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(other, 0, field, 1, "Sea"), STATUS_OK);
  // The field's look comes over with it; the band mark moves from the open table's own field.
  ASSERT_EQ(GOrbis_SetFieldWidth(other, 0, field, 123), STATUS_OK);
  ASSERT_EQ(GOrbis_SetFieldHidden(other, 0, field, true), STATUS_OK);
  ASSERT_EQ(GOrbis_SetFieldAlignment(other, 0, field, 2), STATUS_OK);
  ASSERT_EQ(GOrbis_SetBandField(other, 0, field, true), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&other), STATUS_OK);
  TableHandle h = Make("open.qxt", {"A", "B"}, 1);  // months Jan..Mar 2001
  std::int32_t own = -1;
  ASSERT_EQ(GOrbis_AddField(h, 0, "Own", ORBIS_FIELD_TEXT, &own), STATUS_OK);
  ASSERT_EQ(GOrbis_SetBandField(h, 0, own, true), STATUS_OK);
  ASSERT_EQ(GOrbis_MergeTable(&h, Path("other.qxt"), 1), STATUS_OK);
  EXPECT_FALSE(Exists(Path("open.QX$")));
  std::int32_t c = -1;
  ASSERT_EQ(GOrbis_GetItemByCode(h, 0, "C", &c), STATUS_OK);
  std::int32_t april = -1;
  ASSERT_EQ(GOrbis_GetItemByDate(h, 1, Day(2001, 4, 1), &april), STATUS_OK);
  std::int32_t feb = -1;
  ASSERT_EQ(GOrbis_GetItemByDate(h, 1, Day(2001, 2, 1), &feb), STATUS_OK);
  // A's cells stay; B's February comes from the other table's (B, Feb) = 200 + 0 + 0, missing there.
  EXPECT_EQ(Cell(h, 0, 1), 101);
  std::uint8_t flag = 0;
  EXPECT_EQ(Cell(h, 1, feb, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Cell(h, 1, 0), 110);  // (B, Jan) only in the open table
  EXPECT_EQ(Cell(h, c, april), 212);
  std::int32_t label = -1;
  ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "Label", &label), STATUS_OK);
  std::string text;
  ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(h, 0, label, c, &text, 100), STATUS_OK);
  EXPECT_EQ(text, "Sea");
  std::int32_t width = 0, alignment = 0, band = -1;
  bool hidden = false, found = false;
  ASSERT_EQ(GOrbis_GetFieldWidth(h, 0, label, &width), STATUS_OK);
  ASSERT_EQ(GOrbis_IsFieldHidden(h, 0, label, &hidden), STATUS_OK);
  ASSERT_EQ(GOrbis_GetFieldAlignment(h, 0, label, &alignment), STATUS_OK);
  ASSERT_EQ(GOrbis_GetBandField(h, 0, &band, &found), STATUS_OK);
  EXPECT_EQ(width, 123);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(alignment, 2);
  EXPECT_TRUE(found);
  EXPECT_EQ(band, label);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  bool valid = false;
  ASSERT_EQ(GOrbis_ValidateTableFile(Path("open.qxt"), &valid, ""), STATUS_OK);
  EXPECT_TRUE(valid);
}

TEST_F(OrbisMergeTest, AFailedOrCancelledMergeLeavesTheTableAsItWas) {
  struct Cancel : GNullJobStatus {
    Status ReportCount(std::int32_t, std::int32_t, std::uint32_t) override { return STATUS_CANCELLED; }
  } cancel;
  TableHandle other = Make("other.qxt", {"B", "C"}, 2);
  ASSERT_EQ(GOrbis_CloseTable(&other), STATUS_OK);
  // Another name of the series dimension.
  TableHandle renamed = Make("renamed.qxt", {"B"}, 2);
  ASSERT_EQ(GOrbis_SetDimensionName(renamed, 1, 0, "Months"), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&renamed), STATUS_OK);
  TableHandle h = Make("open.qxt", {"A", "B"}, 1);
  EXPECT_EQ(GOrbis_MergeTable(&h, Path("renamed.qxt"), 1), ORBIS_TABLES_DIFFER);
  ASSERT_EQ(GOrbis_SetStatusObject(&cancel), STATUS_OK);
  EXPECT_EQ(GOrbis_MergeTable(&h, Path("other.qxt"), 0), STATUS_CANCELLED);
  ASSERT_EQ(GOrbis_SetStatusObject(nullptr), STATUS_OK);
  EXPECT_EQ(GOrbis_MergeTable(&h, Path("absent.qxt"), 1), 6242);
  EXPECT_FALSE(Exists(Path("open.QX$")));
  bool found = true;
  std::int32_t item = 0;
  ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "C", &item, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(Cell(h, 1, 1), 111);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  TableHandle again = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(Path("open.qxt"), 0, &again), STATUS_OK);
  ASSERT_EQ(GOrbis_FindItemByCode(again, 0, "C", &item, &found), STATUS_OK);
  EXPECT_FALSE(found);
}

}  // namespace
