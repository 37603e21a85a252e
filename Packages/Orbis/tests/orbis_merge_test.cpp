// Merging a table file into an open table: items added, cells replaced, fields and texts carried
// over; a merge that fails or is cancelled leaves the table as it was and no work copy.
#include <sys/stat.h>

#include <algorithm>

#include "Orbis/orbismerge.h"
#include "Orbis/nulljob.h"
#include "Orbis/orbisval.h"
#include "Orbis/tests/orbis_cellfixture.h"

namespace {

using namespace orbistest;

// Fixture for merge tests; tables are built through CellTest's MakeCells and read back cell by
// cell.
class OrbisMergeTest : public CellTest {
 protected:
  // Builds a table of the given codes by three months starting at month first of 2001, both
  // dimensions with allocation shift 2, so four slots each.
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
        // E.g. first = 2, i = 1, j = 2 gives 200 + 10 + 2 = 212, the value the first merge test
        // expects for (C, April).
        values.push_back(i == 0 && j == 0 ? 0 : 100.0 * first + 10 * i + j);
        // Flag 1 marks the missing cell, stored with value 0.
        flags.push_back(i == 0 && j == 0 ? 1 : 0);
      }
    }
    const std::int32_t* items[] = {a.data(), b.data()};
    EXPECT_EQ(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(a.size()), items, values.data(), flags.data()),
              STATUS_OK);
    return h;
  }
  // Reads the single cell (i, j) and hands back its flag when asked; a missing cell shows as 0
  // with flag 1.
  double Cell(TableHandle h, std::int32_t i, std::int32_t j, std::uint8_t* flag = nullptr) {
    std::vector<std::uint8_t> flags;
    const auto v = ReadAt(h, {{i}, {j}}, &flags);
    if (flag != nullptr) *flag = flags[0];
    return v[0];
  }
  // lstat does not follow symbolic links, so a link named like the work copy also counts as
  // present.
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
  // The open table's own field holds the band mark first, so the test can see the mark move to the
  // merged field.
  ASSERT_EQ(GOrbis_SetBandField(h, 0, own, true), STATUS_OK);
  ASSERT_EQ(GOrbis_MergeTable(&h, Path("other.qxt"), 1), STATUS_OK);
  // A successful merge leaves no work copy beside the table either.
  EXPECT_FALSE(Exists(Path("open.QX$")));
  std::int32_t c = -1;
  // C exists only in the other table, so the merge must have added it; April likewise extends the
  // series.
  ASSERT_EQ(GOrbis_GetItemByCode(h, 0, "C", &c), STATUS_OK);
  std::int32_t april = -1;
  ASSERT_EQ(GOrbis_GetItemByDate(h, 1, Day(2001, 4, 1), &april), STATUS_OK);
  std::int32_t feb = -1;
  ASSERT_EQ(GOrbis_GetItemByDate(h, 1, Day(2001, 2, 1), &feb), STATUS_OK);
  // A's cells stay; B's February comes from the other table's (B, Feb) = 200 + 0 + 0, missing there.
  EXPECT_EQ(Cell(h, 0, 1), 101);
  std::uint8_t flag = 0;
  // (B, Feb) is the other table's missing cell: it replaces the open table's 111 with value 0 and
  // flag 1.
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
  // The band mark now sits on the merged Label field, not on Own.
  ASSERT_EQ(GOrbis_GetBandField(h, 0, &band, &found), STATUS_OK);
  EXPECT_EQ(width, 123);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(alignment, 2);
  EXPECT_TRUE(found);
  EXPECT_EQ(band, label);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  bool valid = false;
  // The file written at close must pass a full validation.
  ASSERT_EQ(GOrbis_ValidateTableFile(Path("open.qxt"), &valid, ""), STATUS_OK);
  EXPECT_TRUE(valid);
}

TEST_F(OrbisMergeTest, AFailedOrCancelledMergeLeavesTheTableAsItWas) {
  // A status object whose every progress report asks to cancel, so the merge stops at its first
  // report.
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
  // Different dimension names make the tables incompatible, and the merge is refused.
  EXPECT_EQ(GOrbis_MergeTable(&h, Path("renamed.qxt"), 1), ORBIS_TABLES_DIFFER);
  ASSERT_EQ(GOrbis_SetStatusObject(&cancel), STATUS_OK);
  EXPECT_EQ(GOrbis_MergeTable(&h, Path("other.qxt"), 0), STATUS_CANCELLED);
  ASSERT_EQ(GOrbis_SetStatusObject(nullptr), STATUS_OK);
  // A missing source file fails as well.
  EXPECT_EQ(GOrbis_MergeTable(&h, Path("absent.qxt"), 1), 6242);
  // After all three failures: no work copy, C not added, and (B, Feb) still the open table's 111.
  EXPECT_FALSE(Exists(Path("open.QX$")));
  bool found = true;
  std::int32_t item = 0;
  ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "C", &item, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(Cell(h, 1, 1), 111);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // Reopening from disk shows none of the failed merges was saved.
  TableHandle again = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(Path("open.qxt"), 0, &again), STATUS_OK);
  ASSERT_EQ(GOrbis_FindItemByCode(again, 0, "C", &item, &found), STATUS_OK);
  EXPECT_FALSE(found);
}

// The open table's cells come over to the merged table block by block while the merge leaves its
// cell addresses as they were, and cell by cell when an added item grows a dimension; the other
// table's cells may land in the open table's blocks in any order.
TEST_F(OrbisMergeTest, EveryCellComesFromTheOtherTableOrTheOpenOne) {
  // firstShift and secondShift size the open table's dimensions; otherFirst and otherSecond are
  // the other table's codes.
  struct Case {
    const char* name;
    std::int32_t firstShift;
    std::vector<std::string> otherFirst;
    std::int32_t secondShift;
    std::vector<std::string> otherSecond;
  };
  // The open table has A, B on the first dimension and X, Y, Z on the second; with a second shift
  // of 11 each item of the first dimension has a data block of its own.
  const Case cases[] = {
      {"blocks in reverse order", 1, {"B", "A"}, 11, {"X", "Y", "Z"}},
      {"an item added in a free slot", 2, {"C", "A"}, 11, {"Z", "X"}},
      {"the first dimension grown", 1, {"C", "A"}, 11, {"X", "Y", "Z"}},
      {"the last dimension grown", 1, {"B"}, 2, {"V", "W", "X"}},
  };
  // Value of (a, b) in a table: e.g. seed 2 with C and X gives 20000 + 200 + 23 = 20223.
  auto value = [](std::int32_t seed, const std::string& a, const std::string& b) {
    return 10000.0 * seed + 100 * (a[0] - 'A') + (b[0] - 'A');
  };
  // Writes every cell of the table, leaving the one at (missingA, missingB) missing with flag 1.
  auto make = [&](const std::string& name, std::int32_t firstShift, const std::vector<std::string>& first,
                  std::int32_t secondShift, const std::vector<std::string>& second, std::int32_t seed,
                  const std::string& missingA, const std::string& missingB) {
    TableHandle h =
        MakeCells(name, {{ORBIS_DIM_CODE, firstShift, first, {}}, {ORBIS_DIM_CODE, secondShift, second, {}}}, 0, 1);
    std::vector<std::int32_t> a, b;
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
    for (std::size_t i = 0; i < first.size(); ++i) {
      for (std::size_t j = 0; j < second.size(); ++j) {
        const bool missing = first[i] == missingA && second[j] == missingB;
        a.push_back(static_cast<std::int32_t>(i));
        b.push_back(static_cast<std::int32_t>(j));
        values.push_back(missing ? 0 : value(seed, first[i], second[j]));
        flags.push_back(missing ? 1 : 0);
      }
    }
    const std::int32_t* items[] = {a.data(), b.data()};
    EXPECT_EQ(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(a.size()), items, values.data(), flags.data()),
              STATUS_OK);
    return h;
  };
  auto has = [](const std::vector<std::string>& codes, const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  const std::vector<std::string> openFirst = {"A", "B"};
  const std::vector<std::string> openSecond = {"X", "Y", "Z"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string otherName = std::string("other ") + c.name + ".qxt";
    const std::string openName = std::string("open ") + c.name + ".qxt";
    // The other table always uses shift 3 on both dimensions, seed 2, and lacks (A, X).
    TableHandle other = make(otherName, 3, c.otherFirst, 3, c.otherSecond, 2, "A", "X");
    ASSERT_EQ(GOrbis_CloseTable(&other), STATUS_OK);
    // The open table uses the case's shifts, seed 1, and lacks (B, Y); with first shift 1 it has
    // two slots for A and B, so adding C grows the dimension, while shift 2 leaves a free slot.
    TableHandle h = make(openName, c.firstShift, openFirst, c.secondShift, openSecond, 1, "B", "Y");
    ASSERT_EQ(GOrbis_MergeTable(&h, Path(otherName), 1), STATUS_OK);
    for (const std::string first : {"A", "B", "C"}) {
      for (const std::string second : {"V", "W", "X", "Y", "Z"}) {
        // A cell both tables hold takes the other table's value.
        const bool fromOther = has(c.otherFirst, first) && has(c.otherSecond, second);
        const bool fromOpen = has(openFirst, first) && has(openSecond, second);
        // A code neither table has on its dimension has no item to look up, so that pair is
        // skipped.
        if (!(has(openFirst, first) || has(c.otherFirst, first)) ||
            !(has(openSecond, second) || has(c.otherSecond, second)))
          continue;
        SCOPED_TRACE(first + second);
        std::int32_t i = -1, j = -1;
        ASSERT_EQ(GOrbis_GetItemByCode(h, 0, first, &i), STATUS_OK);
        ASSERT_EQ(GOrbis_GetItemByCode(h, 1, second, &j), STATUS_OK);
        std::uint8_t flag = 9;
        const double got = Cell(h, i, j, &flag);
        const bool missing = fromOther ? first == "A" && second == "X" : fromOpen && first == "B" && second == "Y";
        // A cell whose codes exist but that neither table held, e.g. (C, Y) in the free-slot case,
        // reads 0 with flag 0.
        const double expected = missing || !(fromOther || fromOpen) ? 0 : value(fromOther ? 2 : 1, first, second);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(flag, missing ? 1 : 0);
      }
    }
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    bool valid = false;
    ASSERT_EQ(GOrbis_ValidateTableFile(Path(openName), &valid, ""), STATUS_OK);
    EXPECT_TRUE(valid);
  }
}

}  // namespace
