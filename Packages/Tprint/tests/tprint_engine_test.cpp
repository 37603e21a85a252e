// The table print engine's states and the layouts that cannot fit.
#include "Tprint/tprint_p.h"
#include "tprint_fixture.h"

namespace {

using tprinttest::TablePrintTest;

TEST_F(TablePrintTest, StatesOfTheEngine) {
  SetAxes({2}, {3});
  MakeDevice(20000, 28000);
  PtrPrnreg list;
  EXPECT_EQ(LayOut(), STATUS_OK);
  std::uint32_t pages = 0;
  ASSERT_EQ(engine_.GetPageCount(&pages), STATUS_OK);
  EXPECT_EQ(engine_.LayOutTable(dc_, &job_, &vm_, false), STATUS_PGFAC_LAID_OUT);
  EXPECT_TRUE(engine_.IsTableLaidOut());
  EXPECT_EQ(engine_.LayOut(dc_, &job_), STATUS_NOT_SUPPORTED);
  bool has = true;
  EXPECT_EQ(engine_.HasPage(dc_, 0, &has), STATUS_OK);
  EXPECT_FALSE(has);
  EXPECT_EQ(engine_.HasPage(dc_, pages + 1, &has), STATUS_OK);
  EXPECT_FALSE(has);
  EXPECT_EQ(engine_.HasPage(dc_, pages, &has), STATUS_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(PrintPage(pages + 1, list), STATUS_TPRINT_NO_PAGE);
  EXPECT_EQ(PrintPage(0, list), STATUS_TPRINT_NO_PAGE);

  ASSERT_EQ(engine_.EndLayout(), STATUS_OK);
  EXPECT_EQ(PrintPage(1, list), STATUS_PGFAC_NOT_LAID_OUT);
  EXPECT_EQ(list.Pointee()->Count(), 0u);
  EXPECT_EQ(engine_.GetPageCount(&pages), STATUS_PGFAC_NOT_LAID_OUT);
  EXPECT_EQ(engine_.LayOutTable(dc_, &job_, nullptr, false), STATUS_NULL_POINTER);
  EXPECT_EQ(engine_.Begin(), STATUS_PGFAC_BEGUN);

  // End on a laid-out engine drops the layout first; it can begin again after.
  ASSERT_EQ(LayOut(), STATUS_OK);
  ASSERT_EQ(engine_.End(), STATUS_OK);
  EXPECT_FALSE(engine_.IsTableLaidOut());
  EXPECT_FALSE(engine_.IsTableBegun());
  EXPECT_EQ(engine_.LayOutTable(dc_, &job_, &vm_, false), STATUS_NOT_INITIALISED);
  ASSERT_EQ(LayOut(), STATUS_OK);
}

TEST_F(TablePrintTest, LayoutsThatCannotFitSayWhyAndLeaveNoLayout) {
  struct Case {
    const char* name;
    std::uint32_t area;
    bool height;
    std::uint32_t lower, upper;
    Status status;
    const char* text;
  };
  const Case cases[] = {
      // Data columns at most 1% of the page: the widest value needs more.
      {"values too wide", GAREA_DATA, false, 0, 1, STATUS_TPRINT_TOO_WIDE, "of the page width"},
      // Rows at most 1% of the page high: one line of values is higher.
      {"rows too low", GAREA_ROW_BLOCK, true, 0, 1, STATUS_TPRINT_LINE_TOO_HIGH, "greatest row height"},
      // Row titles at least as wide as the page: no data column is left.
      {"row titles fill the page", GAREA_ROW_BLOCK, false, 100, 100, STATUS_TPRINT_NO_COLUMN, "Not one data column"},
      // Column headings may not be higher than 0% of the page.
      {"no room for headings", GAREA_HEADING_BLOCK, true, 0, 0, STATUS_TPRINT_TOO_HIGH, "column headings"},
  };
  SetAxes({2}, {3});
  MakeDevice(20000, 28000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBand(c.area, c.height, c.lower, c.upper);
    EXPECT_EQ(LayOut(), c.status);
    EXPECT_NE(PendingText().find(c.text), std::string::npos) << PendingText();
    EXPECT_FALSE(engine_.IsTableLaidOut());
    // Put back, the next layout works.
    SetBand(c.area, c.height, c.area == GAREA_ROW_BLOCK && !c.height ? 0 : 0,
            c.area == GAREA_ROW_BLOCK && !c.height ? 25 : c.area == GAREA_DATA ? 25 : 100);
    ASSERT_EQ(LayOut(), STATUS_OK);
    ASSERT_EQ(engine_.EndLayout(), STATUS_OK);
  }
  // The percentage the values need is named.
  SetBand(GAREA_DATA, false, 0, 1);
  EXPECT_EQ(LayOut(), STATUS_TPRINT_TOO_WIDE);
  EXPECT_NE(PendingText().find("needs 8%"), std::string::npos) << PendingText();
}

TEST_F(TablePrintTest, ARowTitleTooLongForTheColumnAndTooHighForTheHeadings) {
  SetAxes({2}, {3});
  MakeDevice(20000, 28000);
  ASSERT_EQ(engine_.Begin(), STATUS_OK);
  PtrTablePrintOptions options;
  ASSERT_EQ(engine_.GetPrintable(options), STATUS_OK);
  // Twenty words: wrapped into the row-title column, higher than 5% of the page allows.
  std::string title;
  for (int i = 0; i < 20; ++i) title += "Persons ";
  ASSERT_EQ(options.Pointee()->SetRowTitle(title), STATUS_OK);
  SetBand(GAREA_HEADING_BLOCK, true, 0, 5);
  EXPECT_EQ(LayOut(), STATUS_TPRINT_TOO_HIGH);
  EXPECT_NE(PendingText().find("row title is higher"), std::string::npos) << PendingText();
  // With room for it, the title sits in the corner cell above the row labels, on every page.
  SetBand(GAREA_HEADING_BLOCK, true, 0, 100);
  ASSERT_EQ(LayOut(), STATUS_OK);
  PtrPrnreg list;
  ASSERT_EQ(PrintPage(2, list), STATUS_OK);
  const std::string dump = DumpRegions(*list.Pointee());
  EXPECT_NE(dump.find("b10 a8 \"Persons Persons"), std::string::npos) << dump;
}

TEST_F(TablePrintTest, AColumnPitchOfZeroFitsNoColumn) {
  GTablePrintImpl impl;
  impl.metrics.dataWidth = 10000;
  impl.metrics.columnPitch = 0;
  EXPECT_EQ(impl.PaginateColumns(), STATUS_TPRINT_NO_COLUMN);
  EXPECT_NE(PendingText().find("Not one data column"), std::string::npos);
  EXPECT_TRUE(impl.metrics.columnPages.empty());
}

TEST_F(TablePrintTest, ACancelledLayoutStopsAndTheNextOneStartsAgain) {
  SetAxes({2}, {3});
  MakeDevice(20000, 28000);
  job_.cancelAfter = 3;
  EXPECT_EQ(LayOut(), STATUS_CANCELLED);
  EXPECT_FALSE(engine_.IsTableLaidOut());
  job_.cancelAfter = -1;
  job_.counts = 0;
  ASSERT_EQ(LayOut(), STATUS_OK);
  EXPECT_GE(job_.counts, 7);
}

TEST_F(TablePrintTest, LongHeadingsWrapAndCutLinesPrintTheirFirstLine) {
  // Columns Region: names of two words; data columns at most 12% of the page wrap them.
  SetAxes({2}, {0});
  MakeDevice(20000, 28000);
  SetBand(GAREA_DATA, false, 0, 12);
  ASSERT_EQ(LayOut(), STATUS_OK);
  const GTablePrintMetrics& m = *engine_.Metrics();
  ASSERT_EQ(m.headingExtents.size(), 1u);
  EXPECT_GT(m.headingExtents[0], m.minimumExtents[0]);
  PtrPrnreg list;
  ASSERT_EQ(PrintPage(1, list), STATUS_OK);
  EXPECT_NE(DumpRegions(*list.Pointee()).find("\"Northern|Highlands\""), std::string::npos);
  ASSERT_EQ(engine_.EndLayout(), STATUS_OK);

  // Narrower still: a word longer than the column is split between characters, not refused.
  SetBand(GAREA_DATA, false, 0, 8);
  ASSERT_EQ(LayOut(), STATUS_OK);
  const std::string all = DumpLayout();
  EXPECT_NE(all.find("\"Metropoli|tan Area\""), std::string::npos) << all;
  ASSERT_EQ(engine_.EndLayout(), STATUS_OK);
  SetBand(GAREA_DATA, false, 0, 12);

  // Headings allowed one line only: the line is cut to its minimum, each label to its first line.
  SetBand(GAREA_HEADING_BLOCK, true, 0, 2);
  ASSERT_EQ(LayOut(), STATUS_OK);
  EXPECT_TRUE(engine_.Metrics()->cutLines[0]);
  ASSERT_EQ(PrintPage(1, list), STATUS_OK);
  const std::string dump = DumpRegions(*list.Pointee());
  EXPECT_NE(dump.find("\"Northern\""), std::string::npos) << dump;
  EXPECT_EQ(dump.find("Highlands"), std::string::npos) << dump;
}

}  // namespace
