#include "Shellutil/paintcalc.h"

#include <gtest/gtest.h>

#include "Env/env.h"
#include "support/testenv.h"

namespace {

TEST(TablePaintTest, NumbersAreFormattedAsTheGridShowsThem) {
  testenv::LogScope log;
  ASSERT_EQ(GEnv_Init(), STATUS_OK);  // the user's number symbols are read from the settings
  struct Case {
    double value;
    int decimals;
    bool group;
    const char* text;
  } const cases[] = {
      {1234567.891, 2, true, "1,234,567.89"},
      {12345678, 9, false, "1.234567800e+007"},
      {1e16, 0, true, "1e+016"},
      {-1234.5, 1, true, "-1,234.5"},
      {123, 0, true, "123"},
      {0.5, 12, false, "0.500000000"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_EQ(GMarvix_FormatNumber(&out, c.value, c.decimals, c.group, false), STATUS_OK);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

TEST(TablePaintTest, CellTextsOfZeroMissingAndEmptyViews) {
  testenv::LogScope log;
  ASSERT_EQ(GEnv_Init(), STATUS_OK);
  struct Case {
    double value;
    bool missing, empty, zeroBlank;
    const char* text;
  } const cases[] = {
      {0, true, false, false, " - "},
      {0, true, false, true, " - "},
      {0, false, false, true, " "},
      {0, false, false, false, "0.00"},
      {12.5, false, false, true, "12.50"},
      {12.5, false, true, false, ""},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    ASSERT_EQ(GTablePaint_CellText(c.value, c.missing, 2, c.empty, true, false, c.zeroBlank, &out), STATUS_OK);
    EXPECT_EQ(out, c.text);
  }
}

TEST(TablePaintTest, WindowCountsClampTheFirstRowAndColumn) {
  // 10 x 4 rows, 3 columns; data area 500 - 100 = 400 wide (5 whole columns of 70, and a part),
  // 300 - 80 = 220 high (11 whole rows of 20, none partial).
  GTableCounts c = GTablePaint_ComputeCounts(500, 300, 100, 80, 70, 20, {10, 4}, {3}, 38, 0);
  EXPECT_EQ(c.totalRows, 40);
  EXPECT_EQ(c.totalColumns, 3);
  EXPECT_EQ(c.firstRow, 38);
  EXPECT_EQ(c.fullColumns, 5);
  EXPECT_TRUE(c.partialColumn);
  EXPECT_EQ(c.shownColumns, 3);
  EXPECT_EQ(c.drawnColumns, 3);
  EXPECT_EQ(c.fullRows, 11);
  EXPECT_FALSE(c.partialRow);
  EXPECT_EQ(c.shownRows, 2);
  EXPECT_EQ(c.drawnRows, 2);
  // A first row past the table comes back to its last row; an empty dimension counts as one item.
  c = GTablePaint_ComputeCounts(500, 300, 100, 80, 70, 20, {10, 0}, {}, 99, 5);
  EXPECT_EQ(c.totalRows, 10);
  EXPECT_EQ(c.firstRow, 9);
  EXPECT_EQ(c.totalColumns, 1);
  EXPECT_EQ(c.firstColumn, 0);
  // A data area left of nothing shows no column.
  c = GTablePaint_ComputeCounts(100, 300, 120, 80, 70, 20, {10}, {3}, 0, 0);
  EXPECT_EQ(c.fullColumns, 0);
  EXPECT_EQ(c.drawnColumns, 0);
}

TEST(TablePaintTest, GroupSeparatorCounts) {
  struct Case {
    int first, drawn, span, groups;
  } const cases[] = {
      {0, 10, 5, 2},   // two whole groups
      {0, 12, 5, 3},   // and the start of a third
      {3, 10, 5, 3},   // starting inside a group: 3..12 touch groups 0, 1 and 2
      {3, 12, 5, 3},   // and ending on a group's last position
      {4, 2, 5, 2},    // the last position of one group and the first of the next
      {3, 1, 5, 1},    // inside one group
      {0, 0, 5, 1},    // never fewer than one
      {7, 20, 1, 20},  // the innermost level: one group per column
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GTablePaint_GroupCount(c.first, c.drawn, c.span), c.groups) << c.first << " " << c.drawn;
  }
  EXPECT_EQ(GTablePaint_Span({3, 0, 4}, 1), 4);
  EXPECT_EQ(GTablePaint_Span({3, 2, 4}, 0), 24);
}

TEST(TablePaintTest, CellShadeFollowsTheSelectedDimensions) {
  EXPECT_EQ(GTablePaint_CellShade(0, 0), GCellShade::Plain);
  EXPECT_EQ(GTablePaint_CellShade(2, 2), GCellShade::Full);
  EXPECT_EQ(GTablePaint_CellShade(1, 2), GCellShade::Partial);
  EXPECT_EQ(GTablePaint_CellShade(0, 2), GCellShade::Plain);
}

TEST(TablePaintTest, TwoLineLabelsBreakAtTheLastBlankThatFits) {
  const auto measure = [](std::string_view s) { return static_cast<int>(s.size()) * 7; };
  struct Case {
    const char* text;
    int width;
    bool twoLines;
    const char* first;
    const char* second;
  } const cases[] = {
      {"Western Isles", 60, true, "Western", "Isles"},
      {"Western Isles", 60, false, "Western Isles", ""},
      {"Total", 60, true, "Total", ""},
      {"North-East", 50, true, "North", "-East"},
      {"Metropolitan", 50, true, "Metropol", "itan"},  // no break: the first line takes n characters
      {"abcdef", 38, true, "abc", "def"},               // every shorter prefix fits: cut in half
  };
  for (const Case& c : cases) {
    std::string first, second;
    GTablePaint_WrapHeader(c.text, c.width, c.twoLines, measure, &first, &second);
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(second, c.second) << c.text;
  }
}

TEST(TablePaintTest, PageBoxesShrinkToTheirTextsThenProportionally) {
  std::vector<std::int32_t> stored = {0, 200};
  // Fits: the measured width + 10, or the stored width when larger.
  EXPECT_EQ(GTablePaint_PageBoxWidths({100, 50}, &stored, 800), (std::vector<std::int32_t>{110, 200}));
  EXPECT_EQ(stored, (std::vector<std::int32_t>{110, 200}));
  // Too wide with the stored widths: every box takes its measured width.
  EXPECT_EQ(GTablePaint_PageBoxWidths({100, 50}, &stored, 300), (std::vector<std::int32_t>{110, 60}));
  // Still too wide: a proportional share of the client width.
  EXPECT_EQ(GTablePaint_PageBoxWidths({100, 50}, &stored, 85), (std::vector<std::int32_t>{55, 30}));
}

TEST(TablePaintTest, BinarySearchOfSelectionLists) {
  const std::int32_t list[] = {1, 4, 9, 12, 30};
  struct Case {
    int count, value;
    bool found;
    int index;
  } const cases[] = {{5, 1, true, 0}, {5, 30, true, 4}, {5, 9, true, 2}, {5, 10, false, -1},
                     {5, 0, false, -1}, {5, 31, false, -1}, {0, 1, false, -1}, {1, 1, true, 0}};
  for (const Case& c : cases) {
    int index = -1;
    bool found = true;
    ASSERT_EQ(FindSortedIndex(list, c.count, c.value, &index, &found), STATUS_OK);
    EXPECT_EQ(found, c.found) << c.value;
    if (c.found) {
      EXPECT_EQ(index, c.index) << c.value;
    }
  }
}

TEST(TablePaintTest, SixteenNamedColoursEndedByAnEmptyName) {
  GMarvix_FillNamedColours();
  EXPECT_STREQ(NamedColours[0].name, "Light Gray");
  EXPECT_EQ(NamedColours[4].colour, 0x0000FFu);  // red in 0x00BBGGRR
  EXPECT_TRUE(NamedColours[12].dark);
  EXPECT_EQ(NamedColours[15].nearest, NamedColours[15].colour);
  EXPECT_STREQ(NamedColours[16].name, "");
}

}  // namespace
