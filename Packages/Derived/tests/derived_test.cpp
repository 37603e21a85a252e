/*
 * Tests building derived tables from a view: the percent distribution, which adds a measure
 * dimension holding the value and its row, column and grand percentages per page, and the
 * worksheet, which copies the shown cells. DerivedTableTest writes the population sample into a
 * fresh directory, opens it read-only and attaches a GViewModel. Its helpers lay out the axes,
 * read source cells by visible position and result cells by item index, and validate then open
 * each written table. Results are compared cell by cell with values recomputed from the source.
 * Further tests cover cancellation through a status window, size and name limits, a view larger
 * than one write batch, and the page total and percentage functions called directly.
 */
#include "Derived/derived.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "Langm/langm.h"
#include "memarr.h"
#include "Langm/msgbox.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbisval.h"
#include "Orbis/orbisview.h"
#include "Samples/samplegen.h"
#include "Status/jobstat.h"
#include "support/testenv.h"

namespace {

// population.qxt: Region (10 regions and "Total", a summed group of them), Sex, Age, Year.
constexpr std::int32_t kRegion = 0, kSex = 1, kAge = 2, kYear = 3;

// A status window that counts SetMessage calls in a counter owned by the caller. IsCancelled turns
// true once that count reaches cancelAfter, so a job is cancelled after a set number of progress
// messages. The counter must outlive the window.
class CancelWindow : public GStatusWindow {
 public:
  explicit CancelWindow(int* reports, int cancelAfter) : reports_(reports), after_(cancelAfter) {}
  void SetMessage(const std::string&) override { ++*reports_; }
  void SetTicker(const std::string&) override {}
  Status SetGauge(int) override { return STATUS_OK; }
  void ShowGauge(bool) override {}
  void EnableCancel(bool) override {}
  bool IsCancelled() const override { return *reports_ >= after_; }
  void Pump() override {}

 private:
  int* reports_;
  int after_;
};

// Lists the names in the test temp directory that start with "~qx". Tests compare the list before
// and after a build to show that no temporary table was left behind. If the directory cannot be
// opened, the list is empty.
std::vector<std::string> TempTables() {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(testenv::TempDir().c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind("~qx", 0) == 0) out.push_back(name);
    }
    ::closedir(d);
  }
  return out;
}

class DerivedTableTest : public ::testing::Test {
 protected:
  // Languages are loaded and the engine started before any table work. The message boxes are
  // swapped for recording ones, and the previous set is kept so TearDown can restore it. The
  // sample is then created in a new directory, so each test starts from an unmodified source.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    previousBoxes_ = GLangm_SetMessageBoxes(&boxes_);
    dir_ = testenv::NewDir("derived");
    path_ = dir_ + "/" + GSAMPLES_POPULATION_FILE;
    ASSERT_EQ(GSamples_MakePopulation(path_), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(path_, ORBIS_OPEN_READ_ONLY, &source_), STATUS_OK);
    vm_ = std::make_unique<GViewModel>();
    ASSERT_EQ(vm_->AttachTable(source_), STATUS_OK);
    ASSERT_EQ(vm_->GetViewState(&vs_), STATUS_OK);
    ASSERT_EQ(vm_->SetCurrentDimension(0), STATUS_OK);
  }
  // Teardown runs in reverse order: the result is closed first, the view releases its data before
  // the source it reads is closed, and then the engine stops and the boxes are restored.
  void TearDown() override {
    if (result_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&result_), STATUS_OK);
    }
    if (vm_) (void)vm_->ReleaseTableData();
    vm_.reset();
    if (source_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&source_), STATUS_OK);
    }
    (void)GOrbis_StopEngine();
    GLangm_SetMessageBoxes(previousBoxes_);
    (void)GLangm_Unload();
  }
  // rows, columns, pages in axis order.
  void Arrange(std::vector<std::int32_t> rows, std::vector<std::int32_t> columns, std::vector<std::int32_t> pages) {
    // Everything to the pages first, then each axis in order.
    for (const auto* list : {&pages, &rows, &columns})
      for (const std::int32_t d : *list) {
        // Any listed dimension not already on the pages is appended at position pageCount, the
        // current end. The second pass then places each dimension at a position counted from 0 per
        // axis. For Arrange({kRegion}, {kAge}, {kSex, kYear}): Sex goes to page 0, Year to page 1,
        // Region to row 0 and Age to column 0. Unlisted dimensions are not moved, so the count
        // checks below fail if one of them sits on rows or columns.
        std::int32_t axis = 0, position = 0;
        ASSERT_EQ(vm_->FindDimensionPlace(d, &axis, &position), STATUS_OK);
        if (axis == KVIEW_AXIS_PAGES) continue;
        std::int32_t pageCount = 0;
        ASSERT_EQ(vm_->GetOtherDimensionCount(&pageCount), STATUS_OK);
        ASSERT_EQ(vm_->MoveDimension(d, KVIEW_AXIS_PAGES, pageCount, true), STATUS_OK);
      }
    std::int32_t p = 0;
    for (const std::int32_t d : pages) ASSERT_EQ(vm_->MoveDimension(d, KVIEW_AXIS_PAGES, p++, true), STATUS_OK);
    p = 0;
    for (const std::int32_t d : rows) ASSERT_EQ(vm_->MoveDimension(d, KVIEW_AXIS_ROWS, p++, true), STATUS_OK);
    p = 0;
    for (const std::int32_t d : columns) ASSERT_EQ(vm_->MoveDimension(d, KVIEW_AXIS_COLUMNS, p++, true), STATUS_OK);
    ASSERT_EQ(vs_->rowCount, static_cast<std::int32_t>(rows.size()));
    ASSERT_EQ(vs_->columnCount, static_cast<std::int32_t>(columns.size()));
    for (std::size_t i = 0; i < pages.size(); ++i) ASSERT_EQ(vs_->pages[i], pages[i]);
  }
  // One source cell by the view's visible positions.
  double SourceCell(const std::array<std::int32_t, 4>& positions, std::uint8_t* missing) {
    std::int32_t items[4];
    for (int d = 0; d < 4; ++d) EXPECT_EQ(vm_->GetVisibleItemIndex(d, positions[d], &items[d]), STATUS_OK);
    const std::int32_t* lists[4] = {&items[0], &items[1], &items[2], &items[3]};
    double v = 0.0;
    EXPECT_EQ(GOrbis_ReadCellsAt(source_, nullptr, 1, lists, &v, missing), STATUS_OK);
    return v;
  }
  // items holds result item indexes in the result's own dimension order. Each pointer refers to an
  // element of items, which stays alive during the read.
  double ResultCell(const std::vector<std::int32_t>& items, std::uint8_t* missing) {
    std::vector<const std::int32_t*> lists;
    for (const std::int32_t& i : items) lists.push_back(&i);
    double v = 0.0;
    EXPECT_EQ(GOrbis_ReadCellsAt(result_, nullptr, 1, lists.data(), &v, missing), STATUS_OK);
    return v;
  }
  void OpenResult(const std::string& path) {
    bool valid = false;
    // The validation report is written to report.txt and printed if the table is not valid.
    ASSERT_EQ(GOrbis_ValidateTableFile(path, &valid, dir_ + "/report.txt"), STATUS_OK);
    EXPECT_TRUE(valid) << testenv::ReadFile(dir_ + "/report.txt");
    ASSERT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &result_), STATUS_OK);
  }
  std::string Code(TableHandle t, std::int32_t d, std::int32_t item) {
    std::string code;
    EXPECT_EQ(GOrbis_GetItemCodeText(t, d, 0, item, &code, 254), STATUS_OK);
    return code;
  }
  std::int32_t ItemCount(TableHandle t, std::int32_t d) {
    std::int32_t n = 0;
    EXPECT_EQ(GOrbis_GetItemCount(t, d, &n), STATUS_OK);
    return n;
  }

  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxes* previousBoxes_ = nullptr;
  std::string dir_, path_;
  TableHandle source_ = ORBIS_NO_TABLE, result_ = ORBIS_NO_TABLE;
  std::unique_ptr<GViewModel> vm_;
  ViewState* vs_ = nullptr;
};

// Four measures times 11 regions times 7 ages times 2 sexes gives 616 cells; Year adds only its
// current item. The flags {true, false} follow the page order Sex, Year: true takes every item and
// false takes the current one. The view's current year must stay 7, and no message box may appear.
TEST_F(DerivedTableTest, PercentDistributionGivesValuesAndRowColumnAndGrandPercentagesOfEachPage) {
  // Rows: the regions with "Total" (a fully shown group); columns: the ages; pages: Sex (taken
  // whole), Year (its current item only).
  Arrange({kRegion}, {kAge}, {kSex, kYear});
  ASSERT_EQ(vm_->SetCurrentItem(kYear, 7), STATUS_OK);
  DerivedTableRequest rq;
  GMarvix_ClearDerivedRequest(&rq, vm_.get());
  std::int64_t cells = 0;
  ASSERT_EQ(GMarvix_CountDerivedCells(vm_.get(), {true, false}, 4, &cells), STATUS_OK);
  EXPECT_EQ(cells, 4 * 11 * 7 * 2);
  ASSERT_EQ(GMarvix_SetDerivedAllItems(&rq, {true, false}), STATUS_OK);
  std::string path;
  ASSERT_EQ(BuildPercentDistributionTable(&rq, &path), STATUS_OK);
  EXPECT_EQ(vs_->display[kYear].currentItem, 7);
  EXPECT_TRUE(boxes_.boxes().empty());
  OpenResult(path);

  // Measure, Sex, Year, Region, Age.
  std::int32_t dims = 0;
  ASSERT_EQ(GOrbis_GetDimensionCount(result_, &dims), STATUS_OK);
  // Five dimensions: the measure first, then the pages, then the row and column dimensions.
  ASSERT_EQ(dims, 5);
  EXPECT_EQ(ItemCount(result_, 0), 4);
  EXPECT_EQ(Code(result_, 0, 0), "Value");
  EXPECT_EQ(Code(result_, 0, 3), "%Total");
  EXPECT_EQ(ItemCount(result_, 1), 2);
  EXPECT_EQ(ItemCount(result_, 2), 1);
  EXPECT_EQ(Code(result_, 2, 0), "2008");
  EXPECT_EQ(ItemCount(result_, 3), 11);
  EXPECT_EQ(Code(result_, 3, 10), "Total");
  // The year, no longer last, became a code dimension; "Total" is still the regions' group.
  std::int32_t type = -1;
  ASSERT_EQ(GOrbis_GetDimensionType(result_, 2, &type), STATUS_OK);
  EXPECT_EQ(type, ORBIS_DIM_CODE);
  bool group = false;
  ASSERT_EQ(GOrbis_IsGroupItem(result_, 3, 10, &group), STATUS_OK);
  EXPECT_TRUE(group);
  // The percentages show two decimals, the values the view's own.
  bool hasDecimals = false;
  std::int32_t decimalsDimension = -1;
  ASSERT_EQ(GOrbis_FindDecimalsField(result_, &hasDecimals, &decimalsDimension), STATUS_OK);
  ASSERT_TRUE(hasDecimals);
  EXPECT_EQ(decimalsDimension, 0);
  MemArray<std::uint8_t> decimals;
  ASSERT_EQ(GOrbis_GetItemDecimals(result_, 0, &decimals), STATUS_OK);
  std::int32_t viewDecimals = -1;
  ASSERT_EQ(vm_->GetDefaultDecimals(&viewDecimals), STATUS_OK);
  ASSERT_GE(decimals.GetCount(), 4u);
  EXPECT_EQ(decimals.GetItems()[0], viewDecimals);
  for (std::uint32_t m = 1; m < 4; ++m) EXPECT_EQ(decimals.GetItems()[m], 2) << m;

  // Each Sex item is its own page with its own totals.
  for (std::int32_t sex = 0; sex < 2; ++sex) {
    // The page, computed here from the source cells: "Total" counts in no column total.
    double v[11][7];
    std::uint8_t m[11][7];
    double rowTotal[11] = {}, columnTotal[7] = {}, grand = 0.0;
    // Row 10 is "Total", so only rows 0 to 9 feed the column totals and the grand total. Total's
    // own row total still sums its seven ages.
    for (int r = 0; r < 11; ++r)
      for (int c = 0; c < 7; ++c) {
        v[r][c] = SourceCell({r, sex, c, 7}, &m[r][c]);
        rowTotal[r] += v[r][c];
        if (r < 10) {
          columnTotal[c] += v[r][c];
          grand += v[r][c];
        }
      }
    for (int r = 0; r < 11; ++r)
      for (int c = 0; c < 7; ++c) {
        // The order is value, row percent, column percent and grand percent, matching the measure
        // items.
        const double expected[4] = {v[r][c], v[r][c] * 100.0 / rowTotal[r], v[r][c] * 100.0 / columnTotal[c],
                                    v[r][c] * 100.0 / grand};
        for (int measure = 0; measure < 4; ++measure) {
          // The flag starts at 9 so that a read which never writes the missing flag cannot match 0
          // or 1.
          std::uint8_t missing = 9;
          // The Year index is 0 because the result keeps only the current year.
          const double got = ResultCell({measure, sex, 0, r, c}, &missing);
          EXPECT_NEAR(got, expected[measure], 1e-9 * std::max(1.0, std::fabs(expected[measure])))
              << "sex " << sex << " region " << r << " age " << c << " measure " << measure;
          EXPECT_EQ(missing, m[r][c]);
        }
      }
    // The total's row percentage of its own column total is that of the regions' sum.
    std::uint8_t missing = 0;
    EXPECT_NEAR(ResultCell({2, sex, 0, 10, 0}, &missing), 100.0, 1e-9);
  }
}

// Visible regions 1 to 10 are shown, which is 10 rows. Only value and column percent are checked,
// and the dialog refuses a value-only choice. Because both page flags are false, Sex and Year keep
// only their current items, at result index 0.
TEST_F(DerivedTableTest, APartlyShownGroupIsZeroAndMissingInThePercentagesAndOnlyCheckedMeasuresAreMade) {
  Arrange({kRegion}, {kAge}, {kSex, kYear});
  // Regions R02..R10 and Total: Total's member R01 is not shown.
  ASSERT_EQ(vm_->AddSelectionRange(kRegion, 1, 10), STATUS_OK);
  DerivedTableRequest rq;
  GMarvix_ClearDerivedRequest(&rq, vm_.get());
  rq.measures = {true, false, true, false};
  ASSERT_FALSE(GMarvix_PercentDialogCanAccept(10, {true, false, false, false}));
  ASSERT_TRUE(GMarvix_PercentDialogCanAccept(10, rq.measures));
  ASSERT_EQ(GMarvix_SetDerivedAllItems(&rq, {false, false}), STATUS_OK);
  std::string path;
  ASSERT_EQ(BuildPercentDistributionTable(&rq, &path), STATUS_OK);
  OpenResult(path);
  ASSERT_EQ(ItemCount(result_, 0), 2);
  EXPECT_EQ(Code(result_, 0, 1), "%Column");
  ASSERT_EQ(ItemCount(result_, 3), 10);
  const std::int32_t year = vs_->display[kYear].currentItem;
  const std::int32_t sex = vs_->display[kSex].currentItem;
  // The column total for age 3 sums only the nine shown regions; source item 10 (Total) is left
  // out.
  double columnTotal = 0.0;
  for (int r = 1; r <= 9; ++r) {
    std::uint8_t m = 0;
    columnTotal += SourceCell({r, sex, 3, year}, &m);
  }
  // Result row r is source row r + 1, and result row 9 is the partly shown Total.
  for (int r = 0; r < 10; ++r) {
    std::uint8_t m = 0, got = 0;
    const double value = SourceCell({r + 1, sex, 3, year}, &m);
    EXPECT_DOUBLE_EQ(ResultCell({0, 0, 0, r, 3}, &got), value);
    const double percent = ResultCell({1, 0, 0, r, 3}, &got);
    if (r == 9) {  // the partly shown Total
      EXPECT_EQ(percent, 0.0);
      EXPECT_EQ(got, 1);
    } else {
      EXPECT_NEAR(percent, value * 100.0 / columnTotal, 1e-9);
    }
  }
}

// Age is the only page, taken at its current item as result dimension 0, followed by Region, Sex
// and Year. With Year last on the columns, it keeps its time-series type. Missing mode is enabled,
// and the flags must match the source's.
TEST_F(DerivedTableTest, WorksheetCopiesTheShownCellsWithMissingFlagsAndKeepsALastTimeSeries) {
  // The year last on the columns stays a time series; a region with missing early years.
  Arrange({kRegion}, {kSex, kYear}, {kAge});
  DerivedTableRequest rq;
  GMarvix_ClearDerivedRequest(&rq, vm_.get());
  ASSERT_EQ(GMarvix_SetDerivedAllItems(&rq, {false}), STATUS_OK);
  std::string path;
  ASSERT_EQ(BuildWorksheetTable(&rq, &path), STATUS_OK);
  OpenResult(path);
  std::int32_t type = -1;
  ASSERT_EQ(GOrbis_GetDimensionType(result_, 3, &type), STATUS_OK);
  EXPECT_EQ(type, ORBIS_DIM_TIME_SERIES);
  std::int32_t enabled = 0, zero = 0;
  ASSERT_EQ(GOrbis_GetMissingMode(result_, &enabled, &zero), STATUS_OK);
  EXPECT_EQ(enabled, 1);
  const std::int32_t age = vs_->display[kAge].currentItem;
  int missingSeen = 0;
  for (int r = 0; r < 11; ++r)
    for (int s = 0; s < 2; ++s)
      for (int y = 0; y < 20; ++y) {
        std::uint8_t m = 0, got = 9;
        const double value = SourceCell({r, s, age, y}, &m);
        EXPECT_EQ(ResultCell({0, r, s, y}, &got), value);
        EXPECT_EQ(got, m);
        missingSeen += m;
      }
  // The run must see at least one missing cell, or the flag check above proves nothing.
  EXPECT_GT(missingSeen, 0);
  // The languages, texts and labels came along.
  std::int32_t languages = 0;
  ASSERT_EQ(GOrbis_GetLanguageCount(result_, &languages), STATUS_OK);
  EXPECT_EQ(languages, 3);
}

// Year on the rows is not the last dimension, so it becomes a code dimension. Its code field 0 is
// hidden, and it gets period fields named "Period", "Period1" and "Period2". Item 19 keeps the
// code "2020".
TEST_F(DerivedTableTest, AConvertedTimeSeriesHidesItsCodesAndLabelsItsPeriodsInEveryLanguage) {
  Arrange({kYear}, {kSex}, {kRegion, kAge});
  DerivedTableRequest rq;
  GMarvix_ClearDerivedRequest(&rq, vm_.get());
  ASSERT_EQ(GMarvix_SetDerivedAllItems(&rq, {false, false}), STATUS_OK);
  std::string path;
  ASSERT_EQ(BuildWorksheetTable(&rq, &path), STATUS_OK);
  OpenResult(path);
  // Region, Age, Year, Sex.
  std::int32_t type = -1;
  ASSERT_EQ(GOrbis_GetDimensionType(result_, 2, &type), STATUS_OK);
  EXPECT_EQ(type, ORBIS_DIM_CODE);
  bool hidden = false;
  ASSERT_EQ(GOrbis_IsFieldHidden(result_, 2, 0, &hidden), STATUS_OK);
  EXPECT_TRUE(hidden);
  for (const char* name : {"Period", "Period1", "Period2"}) {
    std::int32_t f = -1;
    EXPECT_EQ(GOrbis_FindFieldByName(result_, 2, name, &f), STATUS_OK) << name;
  }
  EXPECT_EQ(Code(result_, 2, 19), "2020");
}

// Both builders run with the window factory replaced, so every job window is a CancelWindow that
// cancels after five messages. A cancelled build must return STATUS_CANCELLED and return the job
// to depth 0. It must also report a path whose file no longer exists, add no "~qx" file, reset
// rq.table and leave the view's language at 1.
TEST_F(DerivedTableTest, ACancelledConstructionDeletesItsTemporaryTableAndKeepsTheView) {
  Arrange({kRegion}, {kAge}, {kSex, kYear});
  const std::vector<std::string> before = TempTables();
  for (const bool percent : {true, false}) {
    int reports = 0;
    GStatusWindowFactory previous =
        GJobStatus_SetWindowFactory([&reports](Status*) { return std::make_unique<CancelWindow>(&reports, 5); });
    GJobStatus job;
    ASSERT_EQ(job.Begin(true), STATUS_OK);
    DerivedTableRequest rq;
    GMarvix_ClearDerivedRequest(&rq, vm_.get());
    rq.jobStatus = &job;
    ASSERT_EQ(GMarvix_SetDerivedAllItems(&rq, {true, true}), STATUS_OK);
    std::string path;
    const Status st = percent ? BuildPercentDistributionTable(&rq, &path) : BuildWorksheetTable(&rq, &path);
    EXPECT_EQ(st, STATUS_CANCELLED);
    EXPECT_EQ(job.Depth(), 0);
    (void)job.End();
    GJobStatus_SetWindowFactory(previous);
    EXPECT_FALSE(path.empty());
    EXPECT_FALSE(testenv::FileExists(path));
    EXPECT_EQ(TempTables(), before);
    EXPECT_EQ(rq.table, ORBIS_NO_TABLE);
    LanguageNumber language = 0;
    ASSERT_EQ(vm_->GetCurrentLanguage(&language), STATUS_OK);
    EXPECT_EQ(language, 1);
  }
}

// The source has a dimension named "Measure" with 300 items and a dimension "Big" with 214 items,
// both placed on the rows.
TEST_F(DerivedTableTest, LimitsAndTheMeasureNameAreCheckedBeforeAnythingIsKept) {
  // A source dimension named like the measure dimension refuses the percent distribution.
  TableHandle t = ORBIS_NO_TABLE;
  const std::string other = dir_ + "/measure.qxt";
  ASSERT_EQ(GOrbis_CreateTable(other, &t, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(t, "Measure", 0), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(t, "Big", 1), STATUS_OK);
  std::int32_t item = 0;
  for (int i = 0; i < 300; ++i) ASSERT_EQ(GOrbis_AddItem(t, 0, "M" + std::to_string(i), &item), STATUS_OK);
  for (int i = 0; i < 214; ++i) ASSERT_EQ(GOrbis_AddItem(t, 1, "B" + std::to_string(i), &item), STATUS_OK);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(t), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentDimension(0), STATUS_OK);
  ASSERT_EQ(vm.MoveDimension(0, KVIEW_AXIS_ROWS, 0, true), STATUS_OK);
  ASSERT_EQ(vm.MoveDimension(1, KVIEW_AXIS_ROWS, 1, true), STATUS_OK);
  // 300 x 214 = 64200 rows: refused; fewer rows, or the second dimension on the columns, pass.
  EXPECT_EQ(GMarvix_CheckDerivedTableLimits(&vm), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find("64000"), std::string::npos);
  ASSERT_EQ(vm.AddSelectionRange(0, 0, 159), STATUS_OK);
  ASSERT_EQ(vm.AddSelectionRange(1, 0, 199), STATUS_OK);
  EXPECT_EQ(GMarvix_CheckDerivedTableLimits(&vm), STATUS_OK);  // 160 x 200 = 32000
  ASSERT_EQ(vm.ClearSelection(1), STATUS_OK);
  ASSERT_EQ(vm.MoveDimension(1, KVIEW_AXIS_COLUMNS, 0, true), STATUS_OK);
  ASSERT_EQ(vm.ClearSelection(0), STATUS_OK);
  // Clearing the selections brings back all 300 and 214 items; with Big on the columns, each axis
  // is counted on its own.
  EXPECT_EQ(GMarvix_CheckDerivedTableLimits(&vm), STATUS_OK);  // 300 rows, 214 columns

  const std::vector<std::string> before = TempTables();
  DerivedTableRequest rq;
  GMarvix_ClearDerivedRequest(&rq, &vm);
  std::string path;
  // The name clash refuses the build, puts up a second box quoting "Measure", and leaves no
  // temporary table behind.
  EXPECT_EQ(BuildPercentDistributionTable(&rq, &path), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_NE(boxes_.boxes()[1].text.find("\"Measure\""), std::string::npos);
  EXPECT_EQ(TempTables(), before);
  (void)vm.ReleaseTableData();
  ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
}

// A view larger than one batch of cells written (65,536, cut at a data block's end): 300 rows by
// 250 columns, whose rows do not fill their blocks (250 of 256 slots), with missing cells. Every
// cell of the percent distribution and of the worksheet is the view's.
TEST(DerivedLargeView, EveryCellOfABigViewIsWritten) {
  testenv::LogScope log;
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  const std::string dir = testenv::NewDir("derivedbig");
  const std::string path = dir + "/big.qxt";
  constexpr std::int32_t kRows = 300, kColumns = 250;
  // Worked example: r = 1, c = 2 gives (31 + 34) % 1000 = 65.
  const auto valueOf = [](std::int32_t r, std::int32_t c) { return static_cast<double>((r * 31 + c * 17) % 1000); };
  // A cell is missing when its linear index r * 250 + c leaves remainder 5 modulo 997. For
  // example, index 5 is (0, 5) and index 1002 is (4, 2).
  const auto missingAt = [](std::int32_t r, std::int32_t c) { return (r * kColumns + c) % 997 == 5; };
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG), STATUS_OK);
  // Missing mode is set before any cell is written, so the missing flags passed to PutCell are
  // stored.
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 0), STATUS_OK);
  for (std::int32_t d = 0; d < 2; ++d) {
    ASSERT_EQ(GOrbis_InsertDimension(h, d == 0 ? "Rows" : "Columns", d), STATUS_OK);
    for (std::int32_t i = 0; i < (d == 0 ? kRows : kColumns); ++i) {
      std::int32_t item = 0;
      ASSERT_EQ(GOrbis_AddItem(h, d, "I" + std::to_string(i), &item), STATUS_OK);
    }
  }
  std::int32_t items[2];
  for (items[0] = 0; items[0] < kRows; ++items[0])
    for (items[1] = 0; items[1] < kColumns; ++items[1])
      ASSERT_EQ(GOrbis_PutCell(h, items, valueOf(items[0], items[1]), missingAt(items[0], items[1]) ? 1 : 0,
                               ORBIS_WRITE_STORE),
                STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // The table is reopened read-only, so the view reads the stored cells.
  ASSERT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  {
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
    ASSERT_EQ(vm.SetCurrentDimension(0), STATUS_OK);
    std::vector<double> rowTotal(kRows, 0.0), columnTotal(kColumns, 0.0);
    double grand = 0.0;
    for (std::int32_t r = 0; r < kRows; ++r)
      for (std::int32_t c = 0; c < kColumns; ++c) {
        // Missing cells count as 0 in every total, and the expected result cells are also 0 there.
        const double v = missingAt(r, c) ? 0.0 : valueOf(r, c);
        rowTotal[static_cast<std::size_t>(r)] += v;
        columnTotal[static_cast<std::size_t>(c)] += v;
        grand += v;
      }
    for (const bool percent : {true, false}) {
      SCOPED_TRACE(percent);
      DerivedTableRequest rq;
      GMarvix_ClearDerivedRequest(&rq, &vm);
      std::string out;
      ASSERT_EQ(percent ? BuildPercentDistributionTable(&rq, &out) : BuildWorksheetTable(&rq, &out), STATUS_OK);
      TableHandle t = ORBIS_NO_TABLE;
      ASSERT_EQ(GOrbis_OpenTable(out, ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
      const std::size_t cells = static_cast<std::size_t>(kRows) * kColumns;
      std::vector<std::int32_t> measure(cells), row(cells), column(cells);
      std::vector<double> got(cells);
      std::vector<std::uint8_t> gotMissing(cells);
      // The worksheet has no measure dimension, so only one pass is made and only the row and
      // column lists are passed.
      for (std::int32_t m = 0; m < (percent ? 4 : 1); ++m) {
        for (std::size_t i = 0; i < cells; ++i) {
          measure[i] = m;
          row[i] = static_cast<std::int32_t>(i / kColumns);
          column[i] = static_cast<std::int32_t>(i % kColumns);
        }
        std::vector<const std::int32_t*> lists;
        if (percent) lists.push_back(measure.data());
        lists.push_back(row.data());
        lists.push_back(column.data());
        ASSERT_EQ(GOrbis_ReadCellsAt(t, nullptr, static_cast<std::int32_t>(cells), lists.data(), got.data(),
                                     gotMissing.data()),
                  STATUS_OK);
        for (std::size_t i = 0; i < cells; ++i) {
          const auto r = static_cast<std::int32_t>(i / kColumns), c = static_cast<std::int32_t>(i % kColumns);
          const double v = missingAt(r, c) ? 0.0 : valueOf(r, c);
          // Any measure other than value, row percent and column percent uses the grand total.
          const double total = m == DERIVED_ROW_PERCENT      ? rowTotal[static_cast<std::size_t>(r)]
                               : m == DERIVED_COLUMN_PERCENT ? columnTotal[static_cast<std::size_t>(c)]
                                                             : grand;
          const double want = m == DERIVED_VALUE ? v : v * 100.0 / total;
          // Exact equality holds only if the builder computes v * 100 / total in the same order as
          // this loop.
          ASSERT_EQ(got[i], want) << "measure " << m << " row " << r << " column " << c;
          ASSERT_EQ(gotMissing[i], missingAt(r, c) ? 1 : 0) << "measure " << m << " row " << r << " column " << c;
        }
      }
      ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
      // Each output file is removed before the next build.
      std::remove(out.c_str());
    }
    (void)vm.ReleaseTableData();
  }
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  (void)GOrbis_StopEngine();
  (void)GLangm_Unload();
}

// In columnFlags, bit 1 marks a column that counts in totals, 0 marks a fully shown group and 2
// marks a partly shown group. Traced through: rowTotal[1] = 1 + 3 = 4, which leaves out the group
// column but keeps the missing cell's 3. columnTotal[2] = 0 + 4 = 4, and the grand total = 0 + 0 +
// 1 + 3 = 4. Row 0 totals 0, so its row percentages come out as 0. Row 1 gives 25, 75 and 100.
TEST(DerivedPercentages, RowsOfZerosGiveZeroAndTotalsSkipGroups) {
  DerivedPage page;
  page.rows = 2;
  page.columns = 3;
  page.values = {0, 0, 0, 1, 3, 4};
  page.missing = {0, 0, 0, 0, 1, 0};
  page.rowFlags = {1, 1};
  page.columnFlags = {1, 1, 0};  // the last column: a fully shown group (no bit 1)
  GMarvix_ComputeTotals(&page);
  EXPECT_EQ(page.rowTotal[1], 4.0);
  EXPECT_EQ(page.columnTotal[2], 4.0);
  EXPECT_EQ(page.grandTotal, 4.0);
  std::vector<double> out;
  std::vector<std::uint8_t> missing;
  GMarvix_ComputePercentages(page, DERIVED_ROW_PERCENT, &out, &missing);
  EXPECT_EQ(out, (std::vector<double>{0, 0, 0, 25, 75, 100}));
  EXPECT_EQ(missing, page.missing);
  // Once column 2 is partly shown, every cell in that column, rows 0 and 1 alike, is marked
  // missing, and its percentages are 0.
  page.columnFlags[2] = 2;  // partly shown
  GMarvix_ComputePercentages(page, DERIVED_GRAND_PERCENT, &out, &missing);
  EXPECT_EQ(out[5], 0.0);
  EXPECT_EQ(missing[5], 1);
  EXPECT_EQ(missing[2], 1);
}

}  // namespace
