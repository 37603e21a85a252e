// The plain rules of the table layout: pagination across, first indexes, split group headings,
// kept label lines, leader dots, value width estimates and cell blocks.
#include <gtest/gtest.h>

#include "Kprint/options.h"
#include "Tprint/tprint.h"
#include "Tprint/tprint_p.h"

namespace {

std::vector<GTprintAxisEntry> Entries(const std::vector<std::uint32_t>& counts) {
  std::vector<GTprintAxisEntry> out;
  for (std::uint32_t c : counts) out.push_back({c, 0, 0});
  return out;
}

TEST(TprintRules, ColumnStripsAndTheirFirstItems) {
  // 7 columns, 3 a page: 3, 3 and 1 columns, the third starting at column 6.
  EXPECT_EQ(GTprint_PaginateColumns(Entries({7}), 7, 3),
            (std::vector<GTprintStrip>{{{0}, 3}, {{3}, 3}, {{6}, 1}}));
  // 4 x 3 columns, 5 a page: strip 2 starts at index 5 = items (1, 2).
  const auto strips = GTprint_PaginateColumns(Entries({4, 3}), 12, 5);
  ASSERT_EQ(strips.size(), 3u);
  EXPECT_EQ(strips[1].firstItems, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(strips[2].firstItems, (std::vector<std::uint32_t>{3, 1}));
  EXPECT_EQ(strips[2].count, 2u);
  // Nothing fits: no strips (and no division by zero).
  EXPECT_TRUE(GTprint_PaginateColumns(Entries({4}), 4, 0).empty());
  for (const GTprintStrip& s : strips) EXPECT_EQ(GTprint_ComputeFirstIndex(s.firstItems, Entries({4, 3})) % 5, 0u);
  EXPECT_EQ(GTprint_ComputeFirstIndex({1, 0}, Entries({2, 3})), 3u);
  EXPECT_EQ(GTprint_ComputeFirstIndex({1, 0, 1, 0}, Entries({2, 3, 2, 2})), 14u);
}

TEST(TprintRules, NarrowestPieceOfASplitGroupHeading) {
  // Levels of 2, 3 and 4 items, 5 columns a page: a level-0 heading spans 12 columns and is cut
  // 5, 5, 2; a level-1 heading spans 4.
  EXPECT_EQ(GTprint_NarrowestPiece(12, 1, 2, 0, 5), 2u);
  EXPECT_EQ(GTprint_NarrowestPiece(12, 1, 2, 1, 5), 3u);  // columns 12-23: 3, 5, 4 -> min(3, 4)
  EXPECT_EQ(GTprint_NarrowestPiece(4, 2, 3, 0, 5), 1u);   // repeats at 0 (whole) and 12 (3 + 1)
  EXPECT_EQ(GTprint_NarrowestPiece(4, 2, 3, 1, 5), 1u);   // columns 4-7: 1 + 3
  EXPECT_EQ(GTprint_NarrowestPiece(6, 1, 1, 0, 100), 6u);
}

TEST(TprintRules, LabelsTallerThanTheRowKeepTheLinesThatFit) {
  struct Case {
    std::uint32_t height, lines, maximum, kept;
  };
  // Lines of 100: a maximum of 250 holds two of them, whatever the label's length.
  const Case cases[] = {{1000, 10, 250, 2}, {400, 4, 250, 2}, {600, 6, 250, 2}, {200, 2, 250, 2},
                        {300, 3, 300, 3},   {500, 5, 120, 1}, {100, 1, 50, 1}};
  for (const Case& c : cases) EXPECT_EQ(GTprint_KeptLines(c.height, c.lines, c.maximum), c.kept) << c.height;
  EXPECT_EQ(GTprint_KeepLines(2, "a\nb\nc\nd"), "a\nb");
  EXPECT_EQ(GTprint_KeepLines(5, "a\nb"), "a\nb");
  std::string first;
  std::string rest;
  GTprint_SplitFirstLine("a\nb\nc\n\r\n", &first, &rest);
  EXPECT_EQ(first, "a");
  EXPECT_EQ(rest, "b\nc");
  GTprint_SplitFirstLine("one", &first, &rest);
  EXPECT_EQ(first, "one");
  EXPECT_EQ(rest, "");
  std::string two = "top\nbottom";
  GTprint_CutAtLineFeed(&two);
  EXPECT_EQ(two, "top");
}

TEST(TprintRules, LeaderDotsFillTheirRectangle) {
  EXPECT_EQ(GTprint_MakeDots(99, '.', 100, 0), "");
  EXPECT_EQ(GTprint_MakeDots(100, '.', 100, 0), ".");
  EXPECT_EQ(GTprint_MakeDots(1000, '.', 100, 0), "..........");
  EXPECT_EQ(GTprint_MakeDots(1000, '.', 100, -20), "............");  // kerned pairs: 80 a dot
  EXPECT_EQ(GTprint_MakeDots(1000, '.', 0, 0), "");
}

TEST(TprintRules, WidthOfAValueFromItsDigits) {
  GTprintGlyphWidths g;
  g.digit = 10;
  g.thousands = 3;
  g.point = 4;
  g.minus = 6;
  g.missing = 7;
  g.exponent = 55;
  EXPECT_EQ(GTprint_EstimateWidth(g, 1234.5, false, false, 2), 4 * 10 + 3 + 2 * 10 + 4u);
  EXPECT_EQ(GTprint_EstimateWidth(g, -100, false, false, 0), 3 * 10 + 3 + 6u);
  EXPECT_EQ(GTprint_EstimateWidth(g, 0, false, false, 0), 10u);
  EXPECT_EQ(GTprint_EstimateWidth(g, 5, true, false, 3), 7u);
  EXPECT_EQ(GTprint_EstimateWidth(g, 1e30, false, true, 0), 55u);
}

TEST(TprintRules, CellsAreReadInBlocksOfAtMost8000) {
  std::uint32_t c = 0;
  std::uint32_t r = 0;
  GTprint_BlockSize(10000, 3, &c, &r);
  EXPECT_EQ(c, 8000u);
  EXPECT_EQ(r, 1u);
  GTprint_BlockSize(100, 500, &c, &r);
  EXPECT_EQ(c, 100u);
  EXPECT_EQ(r, 80u);
  GTprint_BlockSize(7, 2, &c, &r);
  EXPECT_EQ(c, 7u);
  EXPECT_EQ(r, 2u);
}

TEST(TprintRules, JustificationAndSecondTitleLines) {
  std::uint32_t a = 99;
  EXPECT_EQ(GTprint_JustificationToAlignment(3, &a), STATUS_FAILURE);
  EXPECT_EQ(a, 99u);
  EXPECT_EQ(GTprint_JustificationToAlignment(2, &a), STATUS_OK);
  EXPECT_EQ(a, 2u);
  struct Case {
    std::string text;
    bool other, rows, columns;
    std::string out;
  };
  const Case cases[] = {
      {"O\nR\nC", true, false, false, "O"},
      {"O\nR\nC", true, true, true, "O\nR\nC"},
      {"O\nR\nC", false, true, false, "R"},
      {"\nR\nC", true, true, false, "R"},    // nothing before the rows line: no line feed
      {"{OtherDims}\nR\nC", true, true, false, "{OtherDims}\nR"},  // chosen before substitution
      {"all", true, false, true, "all"},      // no line feed: all of it is the columns line
      {"O\nC", true, true, true, "O\n\nC"},   // one line feed: no rows line
  };
  for (const Case& c : cases)
    EXPECT_EQ(GKprint_ChooseSecondTitleLines(c.text, c.other, c.rows, c.columns), c.out) << c.text;
}

TEST(TprintRules, PageRecordsCloneTheirItems) {
  GTablePageInfo* page = nullptr;
  ASSERT_EQ(GTprint_CreatePageInfo(&page), STATUS_OK);
  EXPECT_TRUE(page->firstItems.empty());
  EXPECT_EQ(page->count, 0u);
  page->firstItems = {1, 2, 3};
  page->count = 7;
  GTablePageInfo* copy = nullptr;
  ASSERT_EQ(page->Clone(&copy), STATUS_OK);
  EXPECT_EQ(copy->firstItems, page->firstItems);
  EXPECT_EQ(copy->count, 7u);
  delete copy;
  delete page;
}

}  // namespace
