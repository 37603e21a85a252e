// Derived tables: a view turned into a new table file, as a percent distribution (every cell as
// its value and as a percentage of its row's, column's and page's total; the measures form a new
// first dimension) or as a worksheet (the cells as the view shows them, with their missing flags).
//
// The new table is a temporary table file "~qx<number>.qxt" in the temporary folder, its name
// taken exclusively (GFnutil_MakeTempPath). Its dimensions are the view's in the order pages, rows,
// columns; a dimension's items are its chosen items (its selection in selection order, else its
// visible items) when allItems is set for it, else only its current item. Texts, languages,
// fields, labels, item notes, groups, maps and decimals come from the source table.
//
// No half-built table stays behind: a construction that fails or is cancelled closes the new
// table and deletes its file (the path is still given, for the message that names it). The view
// keeps its current items and language whatever happens.
//
// This file holds the parts without a window (the dialogs' arithmetic, the limits and the
// construction); the table view runs the dialogs and opens the result (Tview/tview.h).
//
// Beside it, the other commands on a view's table that keep nothing between runs: notes
// (Derived/notes.h, notecmd.h), cell information (Derived/cellinfo.h, cellinfodlg.h) and the table
// languages (Derived/lngdlg.h). Life: each dialog here is modal and lives for one command; a
// derived table, once built, is an ordinary temporary table, opened in a table view of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Kview/kview.h"
#include "Log/status.h"
#include "Orbis/orbis.h"

class GJobStatus;

inline constexpr std::int32_t DERIVED_MAX_ROWS = 64000;
inline constexpr std::int32_t DERIVED_MAX_COLUMNS = 8000;
inline constexpr std::int32_t DERIVED_BLOCK_CELLS = 8000;

// Measures of a percent distribution, in the order of the measure dimension's items.
inline constexpr int DERIVED_VALUE = 0;
inline constexpr int DERIVED_ROW_PERCENT = 1;
inline constexpr int DERIVED_COLUMN_PERCENT = 2;
inline constexpr int DERIVED_GRAND_PERCENT = 3;

// Texts.
inline constexpr TextId DERIVED_TEXT_PERIOD_LABEL{66};
inline constexpr TextId DERIVED_TEXT_NOT_BUILT{124};
inline constexpr TextId DERIVED_TEXT_READ_FAILED{128};
inline constexpr TextId DERIVED_TEXT_BLOCK_TOO_LARGE{362};
inline constexpr TextId DERIVED_TEXT_GROUP_COPY{428};
inline constexpr TextId DERIVED_TEXT_ITEM_EXISTS{790};
inline constexpr TextId DERIVED_TEXT_MEASURE_NAME{821};
inline constexpr TextId DERIVED_TEXT_MEASURE_DESCRIPTION{822};
inline constexpr TextId DERIVED_TEXT_MEASURE_CODE{823};   // 823, 825, 827, 829: codes; 824 ... 830: labels
inline constexpr TextId DERIVED_TEXT_NAME_TAKEN{841};
inline constexpr TextId DERIVED_TEXT_TOO_MANY_COLUMNS{1011};
inline constexpr TextId DERIVED_TEXT_TOO_MANY_ROWS{1013};

// What the command's dialog chose, and the construction's working state.
struct DerivedTableRequest {
  GViewModel* viewModel = nullptr;
  ViewState* viewState = nullptr;
  std::array<bool, KVIEW_DIMENSIONS> allItems{};
  std::array<bool, 4> measures{true, true, true, true};  // percent distribution only
  GJobStatus* jobStatus = nullptr;  // null: no progress, no cancel
  // Filled by the construction.
  TableHandle table = ORBIS_NO_TABLE;
  std::array<std::int32_t, KVIEW_DIMENSIONS + 1> order{};      // new dimension -> source (-1 measures)
  std::array<std::int32_t, KVIEW_DIMENSIONS + 1> itemCount{};
  std::array<std::int32_t, KVIEW_DIMENSIONS> savedCurrent{};
};

// The request for a view: measures all checked, allItems clear.
void GMarvix_ClearDerivedRequest(DerivedTableRequest* request, GViewModel* model);
// Refuses a view of more than 64000 output rows (warning 1013) or 8000 output columns (warning
// 1011) with 2; 0 otherwise.
[[nodiscard]] Status GMarvix_CheckDerivedTableLimits(GViewModel* model);
// The page dimensions in page-axis order with their names in the view's language.
[[nodiscard]] Status GMarvix_GetPageDimensions(GViewModel* model, std::vector<std::int32_t>* dimensions,
                                               std::vector<std::string>* names);
// The cells of the new table: the product of the chosen-item counts of the row and column
// dimensions and of the page dimensions taken whole (pageTaken, one per page dimension in
// page-axis order), times measures (1 for a worksheet).
[[nodiscard]] Status GMarvix_CountDerivedCells(GViewModel* model, const std::vector<bool>& pageTaken, int measures,
                                               std::int64_t* cells);
// What OK of the dialogs stores: allItems of the page dimensions from pageTaken, of every row
// and column dimension true.
[[nodiscard]] Status GMarvix_SetDerivedAllItems(DerivedTableRequest* request, const std::vector<bool>& pageTaken);
// The percent dialog's OK rule: some cells, and at least one percentage measure.
bool GMarvix_PercentDialogCanAccept(std::int64_t cells, const std::array<bool, 4>& measures);

// Build the new table; path receives its file's path (also on failure, for the message). 2 when
// cancelled or when a message was shown (the measure dimension's name taken, an item twice, a
// failed read of a percent distribution); the construction's failures otherwise.
[[nodiscard]] Status BuildPercentDistributionTable(DerivedTableRequest* request, std::string* path);
[[nodiscard]] Status BuildWorksheetTable(DerivedTableRequest* request, std::string* path);

// The percentages of one page (exposed for the tests and the benchmark). flags: bit 1 counts in
// the totals, bit 2 a partly shown group (its percentages are 0 and missing).
struct DerivedPage {
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  std::vector<double> values;
  std::vector<std::uint8_t> missing;
  std::vector<std::uint8_t> rowFlags;
  std::vector<std::uint8_t> columnFlags;
  std::vector<double> rowTotal;
  std::vector<double> columnTotal;
  double grandTotal = 0.0;
};
void GMarvix_ComputeTotals(DerivedPage* page);
void GMarvix_ComputePercentages(const DerivedPage& page, int measure, std::vector<double>* results,
                                std::vector<std::uint8_t>* missing);
