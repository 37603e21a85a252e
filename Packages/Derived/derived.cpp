/*
 * Builds a new table from what a table view shows, either a worksheet of the view's values or a
 * percent distribution with an extra first dimension whose items are the checked measures.
 * Builder::Run creates the table under a temporary path, resets the view language, calls
 * Construct, and then always restores the view's current items and language, closing the table on
 * success or deleting it on failure. Construct lays out the new dimensions as pages, rows and
 * columns, fills each one with its taken items, copies groups, then writes the cells. The cells
 * are read page by page through the view, after SetPage moves the page dimensions, and go out
 * through AddressedCells. The exported functions serve the dialogs: limits, cell counts, taken
 * dimensions, and totals and percentages of one page.
 */
#include "Derived/derived.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "Fnutil/fnkind.h"
#include "memarr.h"
#include "Jdate/jdate.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Map/mapfns.h"
#include "Marvix/qxfields.h"
#include "Marvix/viewutil.h"
#include "Nfile/nfile.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbisview.h"
#include "Orbisu/orbisu.h"
#include "Status/jobstat.h"
#include "Tscalc/tscalc.h"

namespace {

// Callers pass indices and counts that are already checked to be non-negative; a negative value
// would wrap.
std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }

// Report kinds of the construction.
constexpr std::int32_t kKindRow = 2;         // "row n of m" while the rows are classified
constexpr std::int32_t kKindItem = 22;       // the items added
constexpr std::int32_t kKindPage = 24;       // the pages of a worksheet
constexpr std::int32_t kKindStart = 1;       // the worksheet's first step
// Reported with 100 once every cell has been produced.
constexpr std::int32_t kKindDone = 6;

// Callback for GOrbis_ForEachLanguage: appends each language to the vector passed as user and
// never asks to stop.
Status CollectLanguage(LanguageNumber language, void* user, bool*) {
  static_cast<std::vector<LanguageNumber>*>(user)->push_back(language);
  return STATUS_OK;
}

// A text in the language; the interface language's text when the language has none of its own.
Status TextIn(TextId id, LanguageNumber language, std::string* out) {
  // The failure of the language-specific format is dropped silently; only the fallback's failure
  // is traced.
  if (GLangm_FormatTextIn(id, language, out) == STATUS_OK) return STATUS_OK;
  GLOG_CHECK(GLangm_FormatText(id, out));
  return STATUS_OK;
}

// The languages of a table; one entry 0 for a table without languages.
Status LanguagesOf(TableHandle table, std::vector<LanguageNumber>* out) {
  out->clear();
  bool stop = false;
  GLOG_CHECK(GOrbis_ForEachLanguage(table, CollectLanguage, out, &stop));
  // The placeholder 0 makes every per-language loop run once for a table without languages.
  if (out->empty()) out->push_back(0);
  return STATUS_OK;
}

// The chosen items of a dimension: its selection in selection order, else its visible items;
// as visible positions.
Status ChosenPositions(const ViewState& vs, std::int32_t d, std::vector<std::int32_t>* out) {
  const std::size_t i = At(d);
  // A selection is copied as is, in selection order; otherwise all visible positions, e.g.
  // visibleCount 3 gives {0, 1, 2} and a negative count gives none.
  if (!vs.selections[i].empty()) {
    *out = vs.selections[i];
  } else {
    out->resize(At(std::max(0, vs.display[i].visibleCount)));
    for (std::size_t j = 0; j < out->size(); ++j) (*out)[j] = static_cast<std::int32_t>(j);
  }
  return STATUS_OK;
}

// The label fields of the target dimension as the view has them for the source dimension, language
// by language; a language whose field the target lacks keeps its label field.
Status GMarvix_CopyDimensionLabelFields(GViewModel* vm, std::int32_t source, TableHandle target, std::int32_t dimension,
                                        const std::vector<LanguageNumber>& languages) {
  for (const LanguageNumber l : languages) {
    std::string name;
    // A language the view has no label field name for, or whose name the target lacks, is skipped;
    // only a failing set ends the copy.
    if (vm->GetLabelFieldNameIn(source, l, &name) != STATUS_OK || name.empty()) continue;
    std::int32_t field = 0;
    if (GOrbis_FindFieldByName(target, dimension, name, &field) != STATUS_OK) continue;
    GLOG_CHECK(GOrbis_SetLabelField(target, dimension, l, field));
  }
  return STATUS_OK;
}

Status AxisDimensions(GViewModel* vm, std::int32_t axis, std::vector<std::int32_t>* out) {
  std::int32_t n = 0;
  // Any axis other than these three leaves n at 0 and so an empty list.
  if (axis == KVIEW_AXIS_ROWS) GLOG_CHECK(vm->GetRowDimensionCount(&n));
  if (axis == KVIEW_AXIS_COLUMNS) GLOG_CHECK(vm->GetColumnDimensionCount(&n));
  if (axis == KVIEW_AXIS_PAGES) GLOG_CHECK(vm->GetOtherDimensionCount(&n));
  out->clear();
  for (std::int32_t p = 0; p < n; ++p) {
    std::int32_t d = 0;
    GLOG_CHECK(vm->GetAxisDimension(axis, p, &d));
    out->push_back(d);
  }
  return STATUS_OK;
}

// The cell of a page's row and column for the measure: the value itself, or its percentage of the
// row's, the column's or the page's total (0 for a total of 0; 0 and missing in a partly shown
// group's row or column).
inline void PercentageAt(const DerivedPage& page, int measure, std::int32_t r, std::int32_t c, double* value,
                         std::uint8_t* missing) {
  // Row-major: with 4 columns, row 2 and column 1 sit at 2 * 4 + 1 = 9.
  const std::size_t at = At(r) * At(page.columns) + At(c);
  *missing = page.missing[at];
  // The plain value ignores flags and totals.
  if (measure == DERIVED_VALUE) {
    *value = page.values[at];
    return;
  }
  // Bit 2 is the partly shown group flag that AxisFlags gives; either the row or the column having
  // it blanks the cell.
  if (((page.rowFlags[At(r)] | page.columnFlags[At(c)]) & 2) != 0) {
    *value = 0.0;
    *missing = 1;
    return;
  }
  // E.g. a value of 25 in a row whose total is 200 gives 12.5 for the row percentage.
  const double total = measure == DERIVED_ROW_PERCENT      ? page.rowTotal[At(r)]
                       : measure == DERIVED_COLUMN_PERCENT ? page.columnTotal[At(c)]
                                                           : page.grandTotal;
  *value = total != 0.0 ? page.values[at] * 100.0 / total : 0.0;
}

// The cells of a new table written by address, through the engine's writer by address (the writer
// its cell cache flushes into) without a cache between: a cell's address is its items folded as the
// engine folds them, the last dimension fastest, each item shifted by the allocation shifts of the
// dimensions after it. The cells go out in batches of at least kBatch, each cut at the end of a
// data block, so that cells given in ascending address order write each block once.
class AddressedCells {
 public:
  static constexpr std::size_t kBatch = 65536;

  // Walks from the last dimension down, so later_[d] sums the shifts of all dimensions after d:
  // shifts {2, 3, 4} give later_ {7, 4, 0}. Inserting at the front keeps shift_ indexed like the
  // dimensions.
  Status Start(TableHandle table, std::int32_t dimensions) {
    table_ = table;
    later_.assign(At(dimensions), 0);
    std::int32_t sum = 0;
    for (std::int32_t d = dimensions; d-- > 0;) {
      later_[At(d)] = sum;
      std::int32_t shift = 0;
      GLOG_CHECK(GOrbis_GetAllocationShift(table, d, &shift));
      // A shift outside 0 to 31 could not be shifted into a 32-bit address.
      if (shift < 0 || shift > 31) return GLOG_TRACE(STATUS_FAILURE);
      shift_.insert(shift_.begin(), shift);
      sum += shift;
    }
    // A batch holds kBatch cells and the rest of the block its last one is in.
    try {
      // The extra block lets a batch that reached kBatch keep going to its block's end.
      addresses_.resize(kBatch + ORBIS_CELLS_PER_BLOCK);
      values_.resize(kBatch + ORBIS_CELLS_PER_BLOCK);
      missing_.resize(kBatch + ORBIS_CELLS_PER_BLOCK);
    }
    GLOG_CATCH_ALL
    held_ = 0;
    return STATUS_OK;
  }
  // The part of an address that the items of dimensions first, first + 1, ... give; 5600 for an
  // item outside its dimension's slots (it would name another cell).
  Status Part(std::size_t first, const std::int32_t* items, std::size_t count, std::uint64_t* part) const {
    *part = 0;
    // E.g. with later_ {7, 4, 0} and shifts {2, 3, 4}, items {3, 1} from first 0 give 3 << 7 + 1
    // << 4 = 400.
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t d = first + i;
      // An item at or above 1 << shift would spill into the bits of the dimension before it.
      if (items[i] < 0 || static_cast<std::uint64_t>(items[i]) >= (std::uint64_t{1} << shift_[d]))
        return GLOG_TRACE(ORBIS_BAD_ITEM);
      *part += static_cast<std::uint64_t>(items[i]) << later_[d];
    }
    return STATUS_OK;
  }
  Status Put(std::uint64_t address, double value, std::uint8_t missing) {
    // The writer takes int32 addresses, so anything above the largest positive one is refused.
    if (address > 0x7FFFFFFFu) return GLOG_TRACE(STATUS_FAILURE);
    // The block number of an address is the address shifted right by ORBIS_CELL_BLOCK_SHIFT.
    const auto a = static_cast<std::int32_t>(address);
    // A batch is cut at a block's end, or when it is full (cells out of address order).
    if (held_ >= kBatch &&
        ((a >> ORBIS_CELL_BLOCK_SHIFT) != (addresses_[held_ - 1] >> ORBIS_CELL_BLOCK_SHIFT) ||
         held_ == addresses_.size()))
      GLOG_CHECK(Flush());
    // Reached with held_ below the buffer size, because a full buffer was flushed just above.
    addresses_[held_] = a;
    values_[held_] = value;
    missing_[held_] = missing;
    ++held_;
    return STATUS_OK;
  }
  // held_ is reset only after a successful write, so a failed write keeps the cells held.
  Status Flush() {
    if (held_ == 0) return STATUS_OK;
    GLOG_CHECK(GOrbis_WriteCells(table_, static_cast<std::int32_t>(held_), addresses_.data(), values_.data(),
                                 missing_.data(), ORBIS_WRITE_STORE));
    held_ = 0;
    return STATUS_OK;
  }

 private:
  TableHandle table_ = ORBIS_NO_TABLE;
  std::vector<std::int32_t> shift_;  // per dimension
  std::vector<std::int32_t> later_;  // per dimension: the shifts of the dimensions after it
  std::vector<std::int32_t> addresses_;
  std::vector<double> values_;
  std::vector<std::uint8_t> missing_;
  // Cells in the buffers and not yet written.
  std::size_t held_ = 0;
};

// Builds one table for one request; percent_ chooses the percent distribution over the worksheet.
// Run must be the entry point: it sets source_ and table_ and restores the view afterwards, and
// Construct fills the remaining members in order.
class Builder {
 public:
  Builder(DerivedTableRequest* rq, bool percent) : rq_(rq), vm_(rq->viewModel), vs_(rq->viewState), percent_(percent) {}
  Status Run(std::string* path);

 private:
  // A no-op without job status; pushed_ counts the pushes so Run can pop any a failure left
  // behind.
  Status PushRange(std::uint32_t lo, std::uint32_t hi) {
    if (rq_->jobStatus == nullptr) return STATUS_OK;
    GLOG_CHECK(rq_->jobStatus->PushRange(lo, hi));
    ++pushed_;
    return STATUS_OK;
  }
  Status PopRange() {
    // The pushed_ guard keeps a pop from removing a range this builder did not push.
    if (rq_->jobStatus == nullptr || pushed_ == 0) return STATUS_OK;
    --pushed_;
    return rq_->jobStatus->PopRange();
  }
  Status Count(std::int32_t kind, std::int32_t done, std::uint32_t total) {
    return rq_->jobStatus == nullptr ? STATUS_OK : rq_->jobStatus->ReportCount(kind, done, total);
  }
  Status Step(std::int32_t kind, std::int32_t percent) {
    return rq_->jobStatus == nullptr ? STATUS_OK : rq_->jobStatus->ReportStep(kind, percent);
  }
  Status Tick() { return rq_->jobStatus == nullptr ? STATUS_OK : rq_->jobStatus->Tick(10); }
  Status ClearTicker() { return rq_->jobStatus == nullptr ? STATUS_OK : rq_->jobStatus->ClearTicker(); }

  Status Construct();
  Status InsertDimensions();
  Status AddPeriodLabelFields(std::int32_t k, std::map<LanguageNumber, std::int32_t>* fields);
  Status FillMeasureDimension(std::int32_t k);
  Status FillDimension(std::int32_t k, std::int32_t* done, std::uint32_t total);
  Status GMarvix_CopyDimensionGroups(std::int32_t k);
  Status GMarvix_CopyDimensionItemTexts(std::int32_t k, bool series);
  Status Classify(std::int32_t d, std::int32_t item, const std::set<std::int32_t>& chosen, int depth, int* cls);
  Status AxisFlags(const std::vector<std::int32_t>& dims, std::int32_t count, std::vector<std::uint8_t>* flags);
  Status SetPage(std::int64_t page, std::vector<std::int32_t>* pagePositions);
  Status ReadPage(std::int32_t rows, std::int32_t columns, std::vector<double>* values,
                  std::vector<std::uint8_t>* missing);
  Status PercentCells();
  Status WorksheetCells();

  DerivedTableRequest* rq_;
  GViewModel* vm_;
  ViewState* vs_;
  bool percent_;
  TableHandle source_ = ORBIS_NO_TABLE;
  TableHandle table_ = ORBIS_NO_TABLE;
  // The view's time series settings, used to read item texts and dates from the source.
  GTsCalc ts_;
  LanguageNumber startLanguage_ = 0;
  std::vector<LanguageNumber> languages_;  // of the new table; {0} without languages
  bool hasLanguages_ = false;
  std::int32_t newCount_ = 0;
  std::int32_t viewPeriodicity_ = 0;
  std::int32_t startMonth_ = 1;
  std::vector<std::int32_t> pages_, rows_, columns_;
  std::array<std::vector<std::int32_t>, KVIEW_DIMENSIONS> chosen_;  // visible positions
  // Indexed by new dimension; the measure dimension's entry stays empty.
  std::array<std::vector<std::int32_t>, KVIEW_DIMENSIONS + 1> taken_;  // per new dimension: positions
  // A time series dimension keeps its type only in the last new position; elsewhere it is
  // converted.
  std::array<bool, KVIEW_DIMENSIONS + 1> staysSeries_{};
  std::array<bool, KVIEW_DIMENSIONS + 1> converted_{};
  std::array<std::int32_t, KVIEW_DIMENSIONS> newOf_{};  // source dimension -> new dimension
  std::vector<std::int32_t> measureItems_;                // the measures checked, in order
  int pushed_ = 0;                                         // ranges pushed and not yet popped
};

Status Builder::Run(std::string* path) {
  if (vm_ == nullptr || vs_ == nullptr || path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(vm_->GetTableHandle(&source_));
  // The temporary name is taken exclusively; the new table takes its place at once (a create
  // refuses an existing file, so nobody can slip a file in between).
  GLOG_CHECK(GFnutil_MakeTempPath(path, FILEKIND_TABLE));
  GLOG_CHECK(GNfile_Delete(*path));
  GLOG_CHECK(GOrbis_CreateTable(*path, &table_, ORBIS_FORMAT_LONG));
  (void)::chmod(path->c_str(), 0600);  // the file still holds nothing
  // The request names the table under construction only while Run is on.
  rq_->table = table_;
  // Saved first, because SetPage moves the current items of the page dimensions.
  for (std::int32_t d = 0; d < KVIEW_DIMENSIONS; ++d) rq_->savedCurrent[At(d)] = vs_->display[At(d)].currentItem;
  GLOG_CHECK(vm_->GetCurrentLanguage(&startLanguage_));

  LanguageNumber previous = 0;
  bool languageReset = false;
  // From here failures are kept in st instead of returned, so the clean-up below always runs.
  Status st = vm_->CopyTimeSeriesSettingsTo(&ts_);
  // A percent table has missing values enabled with both flags on; a worksheet copies the source's
  // mode later.
  if (st == STATUS_OK && percent_) st = GOrbis_SetMissingMode(table_, 1, 1);
  // Language 0 needs no reset; languageReset records whether the view must be switched back.
  if (st == STATUS_OK && startLanguage_ != 0) {
    st = GMarvix_ResetViewLanguage(vm_, &previous);
    languageReset = st == STATUS_OK;
  }
  if (st == STATUS_OK) st = Construct();

  // Clean-up, whatever happened: the job's ranges, the view's current items and language, then
  // the new table.
  while (pushed_ > 0) (void)PopRange();
  // Restored on every path, including a cancelled build.
  for (std::int32_t d = 0; d < KVIEW_DIMENSIONS; ++d) vs_->display[At(d)].currentItem = rq_->savedCurrent[At(d)];
  if (languageReset) {
    const Status back = vm_->SwitchLanguage(previous);
    if (back != STATUS_OK) {
      (void)GLOG_TRACE(back);
      // A failed switch back turns success into failure but never hides an earlier error.
      if (st == STATUS_OK) st = back;
    }
  }
  if (st == STATUS_OK) {
    // On success the table is closed; a handle still set after this goes to the deletion below.
    st = GOrbis_CloseTable(&table_);
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  }
  if (table_ != ORBIS_NO_TABLE) {
    // A failed or cancelled construction leaves no file behind.
    const Status gone = GOrbis_CloseAndDeleteTable(&table_);
    if (gone != STATUS_OK) (void)GLOG_TRACE(gone);
  } else if (st != STATUS_OK) {
    (void)GNfile_Delete(*path);
  }
  // The request no longer names the table, whether it was kept or deleted.
  rq_->table = ORBIS_NO_TABLE;
  // Cancellation is returned without a trace.
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

Status Builder::Construct() {
  // Languages are copied first so that languages_ lists those of the new table.
  GLOG_CHECK(GOrbisu_CopyLanguages(table_, source_));
  std::int32_t languageCount = 0;
  GLOG_CHECK(GOrbis_GetLanguageCount(table_, &languageCount));
  // Tells real languages apart from the {0} placeholder LanguagesOf gives.
  hasLanguages_ = languageCount > 0;
  GLOG_CHECK(LanguagesOf(table_, &languages_));
  GLOG_CHECK(GOrbisu_CopyTableTextsSelected(
      table_, source_, ORBISU_TEXT_TITLE | ORBISU_TEXT_AUTHOR | ORBISU_TEXT_CATEGORY | ORBISU_TEXT_KEYWORDS |
                           ORBISU_TEXT_NOTES));

  // The new dimensions come in this order: pages, then rows, then columns.
  GLOG_CHECK(AxisDimensions(vm_, KVIEW_AXIS_PAGES, &pages_));
  GLOG_CHECK(AxisDimensions(vm_, KVIEW_AXIS_ROWS, &rows_));
  GLOG_CHECK(AxisDimensions(vm_, KVIEW_AXIS_COLUMNS, &columns_));
  // The cells are read over the chosen items of every row and column dimension.
  for (const std::int32_t d : rows_) rq_->allItems[At(d)] = true;
  for (const std::int32_t d : columns_) rq_->allItems[At(d)] = true;
  std::int32_t dims = 0;
  GLOG_CHECK(vm_->GetDimensionCount(&dims));
  // Chosen positions are read for every dimension, taken or not.
  for (std::int32_t d = 0; d < dims; ++d) GLOG_CHECK(ChosenPositions(*vs_, d, &chosen_[At(d)]));

  bool hasSeries = false;
  GLOG_CHECK(vm_->HasTimeSeriesDimension(&hasSeries));
  // Without a time series dimension the periodicity stays 0 and the start month 1.
  if (hasSeries) {
    GLOG_CHECK(vm_->GetTimeSeriesPeriodicity(&viewPeriodicity_));
    GLOG_CHECK(vm_->GetStartMonth(&startMonth_));
  }

  newCount_ = 0;
  // order maps each new dimension to its source dimension, -1 for the measure dimension; e.g.
  // percent with pages {2}, rows {0} and columns {1} gives {-1, 2, 0, 1} and newCount_ 4.
  if (percent_) rq_->order[At(newCount_++)] = -1;
  for (const auto* axis : {&pages_, &rows_, &columns_})
    for (const std::int32_t d : *axis) rq_->order[At(newCount_++)] = d;
  // The dimensions take the first 30 or 50 percent of the progress, the cells the rest.
  GLOG_CHECK(PushRange(0, percent_ ? 30 : 50));
  GLOG_CHECK(InsertDimensions());
  std::int32_t decimals = 0;
  GLOG_CHECK(vm_->GetDefaultDecimals(&decimals));
  GLOG_CHECK(GOrbis_SetDefaultDecimals(table_, decimals));
  // A percent table's missing mode was already set in Run.
  if (!percent_) {
    std::int32_t enabled = 0, zero = 0;
    GLOG_CHECK(GOrbis_GetMissingMode(source_, &enabled, &zero));
    GLOG_CHECK(GOrbis_SetMissingMode(table_, enabled, zero));
  }

  std::uint32_t total = 0;
  for (std::int32_t k = 0; k < newCount_; ++k) {
    const std::int32_t s = rq_->order[At(k)];
    if (s < 0) continue;
    std::vector<std::int32_t>& list = taken_[At(k)];
    // A dimension not taken keeps only its current item, so it adds one item and no spread.
    if (rq_->allItems[At(s)]) {
      list = chosen_[At(s)];
    } else {
      list.assign(1, vs_->display[At(s)].currentItem);
    }
    // A dimension with no chosen item, or with no current item, cannot be built.
    if (list.empty() || list[0] < 0) return GLOG_TRACE(STATUS_FAILURE);
    // The sum over all dimensions is the denominator of the item progress FillDimension reports.
    total += static_cast<std::uint32_t>(list.size());
  }
  std::int32_t done = 0;
  for (std::int32_t k = 0; k < newCount_; ++k) {
    if (rq_->order[At(k)] < 0) {
      GLOG_CHECK(FillMeasureDimension(k));
    } else {
      GLOG_CHECK(FillDimension(k, &done, total));
    }
  }
  // Groups are copied only once every dimension is filled; the measure dimension and dimensions
  // with fewer than two items are skipped.
  for (std::int32_t k = 0; k < newCount_; ++k) {
    if (rq_->order[At(k)] < 0 || rq_->itemCount[At(k)] < 2) continue;
    const Status st = GMarvix_CopyDimensionGroups(k);
    if (st != STATUS_OK) {
      (void)GLOG_TRACE(st);
      // The user sees a message unless the copy was cancelled; the status is returned either way.
      if (st != STATUS_CANCELLED) (void)GLangm_MessageBox(1, DERIVED_TEXT_GROUP_COPY, st);
      return st;
    }
  }
  GLOG_CHECK(PopRange());

  GLOG_CHECK(PushRange(percent_ ? 30 : 50, 100));
  GLOG_CHECK(percent_ ? PercentCells() : WorksheetCells());
  GLOG_CHECK(PopRange());
  return STATUS_OK;
}

Status Builder::InsertDimensions() {
  for (std::int32_t k = 0; k < newCount_; ++k) {
    const std::int32_t s = rq_->order[At(k)];
    // The measure dimension's name comes from a text; a source dimension of the same name stops
    // the build with a message.
    if (s < 0) {
      std::string name;
      GLOG_CHECK(GLangm_GetText(DERIVED_TEXT_MEASURE_NAME, &name));
      bool taken = false;
      GLOG_CHECK(GOrbis_HasDimensionName(source_, name, &taken));
      if (taken) return GLangm_MessageBoxCancel(1, DERIVED_TEXT_NAME_TAKEN, name);
      GLOG_CHECK(GOrbis_InsertDimension(table_, name, k));
      for (const LanguageNumber l : languages_) {
        std::string text, description;
        GLOG_CHECK(TextIn(DERIVED_TEXT_MEASURE_NAME, l, &text));
        GLOG_CHECK(TextIn(DERIVED_TEXT_MEASURE_DESCRIPTION, l, &description));
        GLOG_CHECK(GOrbis_SetDimensionName(table_, k, l, text));
        GLOG_CHECK(GOrbis_SetDimensionDescription(table_, k, l, description));
      }
      continue;
    }
    newOf_[At(s)] = k;
    std::int32_t type = 0;
    GLOG_CHECK(vm_->GetDimensionType(s, &type));
    // E.g. a time series source on the page axis at k 0 of 3 new dimensions is converted; as the
    // last column dimension it stays a time series.
    staysSeries_[At(k)] = type == ORBIS_DIM_TIME_SERIES && k == newCount_ - 1;
    converted_[At(k)] = type == ORBIS_DIM_TIME_SERIES && !staysSeries_[At(k)];
    std::string name;
    // Inserted under its name in the first language, which is 0 for a table without languages.
    GLOG_CHECK(vm_->GetDimensionNameIn(s, languages_.front(), &name));
    GLOG_CHECK(GOrbis_InsertDimension(table_, name, k));
    for (const LanguageNumber l : languages_) {
      std::string text, description;
      GLOG_CHECK(vm_->GetDimensionNameIn(s, l, &text));
      GLOG_CHECK(vm_->GetDimensionDescriptionIn(s, l, &description));
      GLOG_CHECK(GOrbis_SetDimensionName(table_, k, l, text));
      GLOG_CHECK(GOrbis_SetDimensionDescription(table_, k, l, description));
    }
    // The dimension's definition: its type (a time series only where it stays one) and flags.
    if (staysSeries_[At(k)]) {
      // The view's periodicity and start month, so the series keeps the periods the view showed.
      GLOG_CHECK(GOrbis_SetDimensionType(table_, k, ORBIS_DIM_TIME_SERIES, viewPeriodicity_));
      GLOG_CHECK(GOrbis_SetViewTsStartMonth(table_, startMonth_));
    } else if (type == ORBIS_DIM_GEOGRAPHIC) {
      GLOG_CHECK(GOrbis_SetDimensionType(table_, k, ORBIS_DIM_GEOGRAPHIC, 0));
    }
    std::int32_t flags = 0;
    // The source's flags are copied unchanged.
    GLOG_CHECK(GOrbis_GetDimensionFlags(source_, s, &flags));
    GLOG_CHECK(GOrbis_SetDimensionFlags(table_, k, flags));
  }
  return STATUS_OK;
}

// A text field per language, named by text 66 of that language (with the smallest number that
// makes the name free), tied to the language and made its label field.
Status Builder::AddPeriodLabelFields(std::int32_t k, std::map<LanguageNumber, std::int32_t>* fields) {
  // Without languages no field is added and the map stays empty, so callers write no labels.
  if (!hasLanguages_) return STATUS_OK;
  for (const LanguageNumber l : languages_) {
    std::string base;
    GLOG_CHECK(TextIn(DERIVED_TEXT_PERIOD_LABEL, l, &base));
    // Cut to 12 characters before numbering; e.g. a name already present moves on to the base plus
    // 1, then plus 2.
    if (base.size() > 12) base.resize(12);
    std::string name = base;
    bool has = false;
    GLOG_CHECK(GOrbis_HasField(table_, k, name, &has));
    for (unsigned n = 1; has; ++n) {
      name = base + std::to_string(n);
      GLOG_CHECK(GOrbis_HasField(table_, k, name, &has));
    }
    std::int32_t field = 0;
    GLOG_CHECK(GOrbis_AddField(table_, k, name, ORBIS_FIELD_TEXT, &field));
    GLOG_CHECK(GOrbis_SetFieldLanguage(table_, k, field, l));
    GLOG_CHECK(GOrbis_SetLabelField(table_, k, l, field));
    (*fields)[l] = field;
  }
  return STATUS_OK;
}

Status Builder::FillMeasureDimension(std::int32_t k) {
  std::map<LanguageNumber, std::int32_t> labels;
  GLOG_CHECK(AddPeriodLabelFields(k, &labels));
  measureItems_.clear();
  // Four measures at most: measure m takes its code from text base + 2m and its label from base +
  // 2m + 1, so m 2 uses base + 4 and base + 5.
  for (int m = 0; m < 4; ++m) {
    if (!rq_->measures[At(m)]) continue;
    const TextId codeId{DERIVED_TEXT_MEASURE_CODE.value + 2 * m};
    const TextId labelId{DERIVED_TEXT_MEASURE_CODE.value + 2 * m + 1};
    std::string code;
    GLOG_CHECK(GLangm_FormatText(codeId, &code));
    std::int32_t item = -1;
    GLOG_CHECK(GOrbis_AddItem(table_, k, code, &item));
    // A new item's index must equal the number added before it; anything else means the code was
    // already there.
    if (item != static_cast<std::int32_t>(measureItems_.size()))
      return GLangm_MessageBoxCancel(1, DERIVED_TEXT_ITEM_EXISTS, code);
    for (const auto& [l, field] : labels) {
      std::string label;
      GLOG_CHECK(TextIn(labelId, l, &label));
      GLOG_CHECK(GOrbis_SetItemFieldText(table_, k, field, item, label));
    }
    measureItems_.push_back(m);
  }
  // A request with no measure checked cannot build.
  if (measureItems_.empty()) return GLOG_TRACE(STATUS_FAILURE);
  rq_->itemCount[At(k)] = static_cast<std::int32_t>(measureItems_.size());
  // Percentages are shares of a total: they show two decimals, the values as the view showed
  // them. A dimension of the source with decimals of its own takes them over later.
  std::int32_t slots = 0, valueDecimals = 0;
  GLOG_CHECK(GOrbis_GetAllocatedItemCount(table_, k, &slots));
  GLOG_CHECK(vm_->GetDefaultDecimals(&valueDecimals));
  MemArray<std::uint8_t> decimals;
  const std::uint8_t percentDecimals = 2;
  // Sized to the allocated slots, at least one; e.g. value and row percentage checked give {view
  // decimals, 2, 2, ...}.
  GLOG_CHECK(decimals.AssignCopies(static_cast<std::uint32_t>(std::max<std::int32_t>(slots, 1)), &percentDecimals));
  for (std::size_t j = 0; j < measureItems_.size() && j < decimals.GetCount(); ++j) {
    if (measureItems_[j] == DERIVED_VALUE) decimals.GetItems()[j] = static_cast<std::uint8_t>(valueDecimals);
  }
  GLOG_CHECK(GOrbis_SetDecimalsFromArray(table_, k, &decimals));
  return STATUS_OK;
}

Status Builder::FillDimension(std::int32_t k, std::int32_t* done, std::uint32_t total) {
  const std::int32_t s = rq_->order[At(k)];
  const std::vector<std::int32_t>& list = taken_[At(k)];
  // Fields are copied first, so item field values have their targets below.
  GLOG_CHECK(GMarvix_CopyDimensionFields(source_, s, table_, k));
  std::map<LanguageNumber, std::int32_t> periodLabels;
  if (converted_[At(k)] && hasLanguages_) {
    GLOG_CHECK(AddPeriodLabelFields(k, &periodLabels));
    // A converted series shows its period labels; field 0, which holds the code, is hidden.
    GLOG_CHECK(GOrbis_SetFieldHidden(table_, k, 0, true));
  }
  bool hasDecimals = false;
  std::int32_t decimalsDimension = -1;
  std::vector<std::uint8_t> sourceDecimals;
  GLOG_CHECK(vm_->GetItemDecimals(&hasDecimals, &decimalsDimension, &sourceDecimals));
  // Item decimals apply only when the view's decimals dimension is this source dimension.
  hasDecimals = hasDecimals && decimalsDimension == s;
  std::vector<std::uint8_t> newDecimals;

  const bool series = staysSeries_[At(k)];
  // The code index serves AddItem's lookups during the loop and is dropped after it.
  if (!series) GLOG_CHECK(GOrbis_BuildCodeIndex(table_, k));
  // The codes of a dimension that is no time series, read in one pass over its field's blocks
  // rather than a block read for every item.
  std::int32_t sourceType = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(source_, s, &sourceType));
  std::vector<std::optional<std::string>> codes;
  if (sourceType != ORBIS_DIM_TIME_SERIES) {
    std::int32_t slots = 0;
    GLOG_CHECK(GOrbis_GetAllocatedItemCount(source_, s, &slots));
    // Slots whose code the range read leaves empty are read one by one in the loop.
    GLOG_CHECK(GOrbis_GetItemFieldTextRange(source_, &ts_, startLanguage_, s, 0, 0, slots, &codes, 254));
  }
  Status st = STATUS_OK;
  // The loop stops at the first failure but st carries it, so the code index is still dropped
  // below.
  for (std::size_t j = 0; j < list.size() && st == STATUS_OK; ++j) {
    // The count runs over every taken item of every dimension, out of the total Construct summed.
    st = Count(kKindItem, ++*done, total);
    std::int32_t item = 0;
    if (st == STATUS_OK) st = vm_->GetVisibleItemIndex(s, list[j], &item);
    std::string code;
    if (st == STATUS_OK && At(item) < codes.size() && codes[At(item)].has_value())
      code = *codes[At(item)];
    else if (st == STATUS_OK)
      st = GOrbis_GetItemFieldText(source_, &ts_, startLanguage_, s, 0, item, &code, 254);
    std::int32_t day = 0;
    // The date is needed to add a series item and to label the periods of a converted one.
    if (st == STATUS_OK && (series || converted_[At(k)])) st = GOrbis_GetItemDate(source_, &ts_, s, item, &day);
    std::int32_t added = -1;
    if (st == STATUS_OK) st = series ? GOrbis_AddDateItem(table_, k, day, &added) : GOrbis_AddItem(table_, k, code, &added);
    if (st != STATUS_OK) break;
    // The new item must land at index j; a different index means its code was already there, and
    // the build stops with a message.
    if (added != static_cast<std::int32_t>(j)) {
      st = GLangm_MessageBoxCancel(1, DERIVED_TEXT_ITEM_EXISTS, code);
      break;
    }
    for (const auto& [l, field] : periodLabels) {
      std::string label;
      // Formatted from the item's date with the view's periodicity and start month, in the field's
      // language.
      st = GJdate_FormatPeriodLabel(day, viewPeriodicity_, startMonth_, l, &label, 255);
      if (st == STATUS_OK) st = GOrbis_SetItemFieldText(table_, k, field, added, label);
      if (st != STATUS_OK) break;
    }
    if (st == STATUS_OK) st = GMarvix_CopyItemFieldValues(source_, &ts_, s, item, table_, k, added);
    if (st == STATUS_OK && hasDecimals)
      newDecimals.push_back(At(item) < sourceDecimals.size() ? sourceDecimals[At(item)] : 0);
  }
  if (!series) {
    const Status dropped = GOrbis_DropCodeIndex(table_, k);
    // The drop's status is reported only when nothing failed before it.
    if (st == STATUS_OK) st = dropped;
  }
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  // The item count is stored only when every taken item was added.
  rq_->itemCount[At(k)] = static_cast<std::int32_t>(list.size());

  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(source_, s, &type));
  GLOG_CHECK(GMarvix_CopyDimensionItemTexts(k, type == ORBIS_DIM_TIME_SERIES));
  if (type == ORBIS_DIM_GEOGRAPHIC) {
    bool linked = false, embedded = false;
    GLOG_CHECK(GOrbis_HasMaps(source_, &linked, &embedded));
    std::string mapPath;
    // A map path is read only when the source has linked or embedded maps.
    if (linked || embedded) GLOG_CHECK(GOrbis_GetMapFilePath(source_, s, &mapPath, KVIEW_MAP_PATH_SIZE));
    if (!mapPath.empty()) {
      std::int32_t link = 0;
      std::string linkName;
      GLOG_CHECK(GOrbis_GetMapLinkField(source_, s, &link));
      GLOG_CHECK(GOrbis_GetFieldName(source_, s, link, &linkName, ORBIS_FIELD_NAME_MAX));
      GLOG_CHECK(GOrbis_SetMapFilePath(table_, k, mapPath));
      std::int32_t field = 0;
      // A link field the new dimension lacks leaves the map without a link, with no error.
      if (GOrbis_FindFieldByName(table_, k, linkName, &field) == STATUS_OK)
        GLOG_CHECK(GOrbis_SetMapLinkField(table_, k, field));
    }
  }
  // Time series dimensions get no label fields copied.
  if (type != ORBIS_DIM_TIME_SERIES) GLOG_CHECK(GMarvix_CopyDimensionLabelFields(vm_, s, table_, k, languages_));
  if (hasDecimals) {
    std::int32_t slots = 0;
    GLOG_CHECK(GOrbis_GetAllocatedItemCount(table_, k, &slots));
    MemArray<std::uint8_t> decimals;
    const std::uint8_t none = 0;
    // Slots beyond the taken items keep 0 decimals.
    GLOG_CHECK(decimals.AssignCopies(static_cast<std::uint32_t>(std::max<std::int32_t>(slots, 1)), &none));
    for (std::size_t j = 0; j < newDecimals.size() && j < decimals.GetCount(); ++j)
      decimals.GetItems()[j] = newDecimals[j];
    GLOG_CHECK(GOrbis_SetDecimalsFromArray(table_, k, &decimals));
  }
  return STATUS_OK;
}

// The dimension's notes and its items' notes, language by language.
Status Builder::GMarvix_CopyDimensionItemTexts(std::int32_t k, bool series) {
  const std::int32_t s = rq_->order[At(k)];
  bool converted = false;
  // Only a time series dimension is asked whether its periodicity is converted.
  if (series) GLOG_CHECK(vm_->IsPeriodicityConverted(&converted));
  for (const LanguageNumber l : languages_) {
    bool has = false;
    GLOG_CHECK(GOrbis_HasDimensionNotes(source_, s, l, &has));
    if (has) GLOG_CHECK(GOrbisu_CopyDimensionNotes(source_, s, l, table_, k, l));
    if (converted) continue;  // periods of another periodicity carry no notes
    const std::vector<std::int32_t>& list = taken_[At(k)];
    for (std::size_t j = 0; j < list.size(); ++j) {
      std::int32_t item = 0;
      GLOG_CHECK(vm_->GetVisibleItemIndex(s, list[j], &item));
      GLOG_CHECK(GOrbis_HasItemNote(source_, s, l, item, &has));
      if (!has) continue;
      std::string note;
      GLOG_CHECK(GOrbis_GetItemNote(source_, s, l, item, &note, 32000));
      // The note goes to new item j, the item's position in the taken list.
      GLOG_CHECK(GOrbis_SetItemNote(table_, k, l, static_cast<std::int32_t>(j), note));
    }
  }
  return STATUS_OK;
}

// The view's groups among the taken items: a member group keeps the members the new dimension
// has; a formula group is copied when every item it names is there.
Status Builder::GMarvix_CopyDimensionGroups(std::int32_t k) {
  const std::int32_t s = rq_->order[At(k)];
  std::int32_t groups = 0;
  GLOG_CHECK(GOrbis_GetGroupCount(source_, s, &groups));
  if (groups == 0) return STATUS_OK;
  const std::vector<std::int32_t>& list = taken_[At(k)];
  // E.g. taken source items {5, 9} map to new items 0 and 1.
  std::map<std::int32_t, std::int32_t> newItem;  // source item -> new item
  std::vector<std::int32_t> items(list.size());
  for (std::size_t j = 0; j < list.size(); ++j) {
    GLOG_CHECK(vm_->GetVisibleItemIndex(s, list[j], &items[j]));
    // Source and new item indices are recorded together, so a group keeps its place as new item j.
    newItem[items[j]] = static_cast<std::int32_t>(j);
  }
  for (std::size_t j = 0; j < items.size(); ++j) {
    bool isGroup = false;
    std::int32_t kind = 0, count = 0;
    GLOG_CHECK(GOrbis_GetGroupInfo(source_, s, items[j], &isGroup, &kind, &count));
    if (!isGroup) continue;
    // Kind 2 is the formula group kind; any other group kind is copied by members.
    if (kind == 2) {
      std::string formula;
      GLOG_CHECK(GOrbis_GetGroupFormula(source_, s, items[j], &formula, 65500));
      const Status st = GOrbis_DefineFormulaGroup(table_, k, static_cast<std::int32_t>(j), formula, 0);
      if (st == 5604) continue;  // names an item the new table lacks
      GLOG_CHECK(st);
      continue;
    }
    std::vector<std::int32_t> members;
    GLOG_CHECK(GOrbis_GetGroupMembers(source_, s, items[j], &members, &count));
    std::vector<std::int32_t> mapped;
    // E.g. a group of {4, 5, 6} with taken {5, 9} keeps member 5 as new item 0; members not taken
    // are dropped.
    for (std::int32_t i = 0; i < count; ++i) {
      const auto it = newItem.find(members[At(i)]);
      if (it != newItem.end()) mapped.push_back(it->second);
    }
    // A group none of whose members were taken stays an ordinary item.
    if (mapped.empty()) continue;
    GLOG_CHECK(GOrbis_DefineGroup(table_, k, static_cast<std::int32_t>(j), kind, static_cast<std::int32_t>(mapped.size()),
                                  mapped.data(), 0));
  }
  return STATUS_OK;
}

// Class of an item among the chosen items C: 1 counts in totals (no group, or a group with no
// member inside), 0 a group whose members are all inside, 2 a partly shown group.
Status Builder::Classify(std::int32_t d, std::int32_t item, const std::set<std::int32_t>& chosen, int depth,
                         int* cls) {
  *cls = 1;
  bool isGroup = false;
  std::int32_t kind = 0, count = 0;
  GLOG_CHECK(GOrbis_GetGroupInfo(source_, d, item, &isGroup, &kind, &count));
  // A depth limit of 64 ends groups that name each other; the item then counts as class 1.
  if (!isGroup || count == 0 || depth > 64) return STATUS_OK;
  std::vector<std::int32_t> members;
  GLOG_CHECK(GOrbis_GetGroupMembers(source_, d, item, &members, &count));
  bool inside = false, outside = false;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t m = members[At(i)];
    int sub = 1;
    GLOG_CHECK(Classify(d, m, chosen, depth + 1, &sub));
    // A plain member counts by whether it is chosen; a nested full group counts as inside and a
    // nested partial one as both; e.g. group G of {a, b} gives class 0 with a and b chosen, 2 with
    // only a.
    if (sub == 1) {
      (chosen.count(m) != 0 ? inside : outside) = true;
    } else if (sub == 0) {
      inside = true;
    } else {
      inside = outside = true;
    }
  }
  *cls = inside && outside ? 2 : inside ? 0 : 1;
  return STATUS_OK;
}

// The flag of each output row (column): the class of its last dimension's item.
Status Builder::AxisFlags(const std::vector<std::int32_t>& dims, std::int32_t count, std::vector<std::uint8_t>* flags) {
  flags->assign(At(count), 1);
  // No dimension on the axis means one output line, flagged 1.
  if (dims.empty()) return STATUS_OK;
  const std::int32_t d = dims.back();
  const std::vector<std::int32_t>& list = chosen_[At(d)];
  std::int32_t groups = 0;
  GLOG_CHECK(GOrbis_GetGroupCount(source_, d, &groups));
  std::vector<std::uint8_t> perItem(list.size(), 1);
  // Without groups every item keeps class 1 and no member lists are read.
  if (groups > 0) {
    std::set<std::int32_t> set;
    std::vector<std::int32_t> items(list.size());
    for (std::size_t j = 0; j < list.size(); ++j) {
      GLOG_CHECK(vm_->GetVisibleItemIndex(d, list[j], &items[j]));
      set.insert(items[j]);
    }
    for (std::size_t j = 0; j < list.size(); ++j) {
      int cls = 1;
      GLOG_CHECK(Classify(d, items[j], set, 0, &cls));
      perItem[j] = cls == 1 ? 1 : cls == 2 ? 2 : 0;
    }
  }
  const std::size_t size = std::max<std::size_t>(1, list.size());
  for (std::int32_t r = 0; r < count; ++r) {
    (*flags)[At(r)] = perItem[At(r) % size];
    // Progress is reported every 64 lines.
    if (rq_->jobStatus != nullptr && (r & 63) == 0) GLOG_CHECK(Count(kKindRow, r, static_cast<std::uint32_t>(count)));
  }
  return STATUS_OK;
}

// Makes page p current: the taken page dimensions move to their items of p (last fastest).
Status Builder::SetPage(std::int64_t page, std::vector<std::int32_t>* pagePositions) {
  std::vector<std::int32_t> sizes, dims;
  // Only taken page dimensions move; the others keep their current item and position 0.
  for (const std::int32_t d : pages_)
    if (rq_->allItems[At(d)]) {
      dims.push_back(d);
      sizes.push_back(static_cast<std::int32_t>(chosen_[At(d)].size()));
    }
  pagePositions->assign(pages_.size(), 0);
  if (dims.empty()) return STATUS_OK;
  std::vector<std::int32_t> split(dims.size());
  // E.g. sizes {2, 3} and page 4 give positions {1, 1}.
  GLOG_CHECK(GMarvix_SplitCellIndex(split.data(), static_cast<int>(dims.size()), sizes.data(),
                                    static_cast<std::uint32_t>(page)));
  std::size_t t = 0;
  for (std::size_t p = 0; p < pages_.size(); ++p) {
    const std::int32_t d = pages_[p];
    if (!rq_->allItems[At(d)]) continue;
    (*pagePositions)[p] = split[t++];
    // Moving the view's current item is what makes the next block reads return this page.
    vs_->display[At(d)].currentItem = chosen_[At(d)][At((*pagePositions)[p])];
  }
  return STATUS_OK;
}

Status Builder::ReadPage(std::int32_t rows, std::int32_t columns, std::vector<double>* values,
                         std::vector<std::uint8_t>* missing) {
  // A column count above the limit is refused as a memory failure before anything is read.
  if (columns > DERIVED_MAX_COLUMNS) return GLOG_TRACE(STATUS_NO_MEMORY);
  // Rows per read are DERIVED_BLOCK_CELLS divided by the column count, never less than one row.
  const std::int32_t block = std::max(1, DERIVED_BLOCK_CELLS / std::max(1, columns));
  for (std::int32_t r = 0; r < rows; r += block) {
    const std::int32_t n = std::min(block, rows - r);
    std::int32_t read = 0;
    const std::size_t at = At(r) * At(columns);
    // Each block lands at row r of the page buffer, r * columns cells in.
    const Status st = vm_->ReadCellBlock(r, n, 0, columns, values->data() + at, missing->data() + at, nullptr, &read,
                                         false);
    if (st != STATUS_OK) {
      (void)GLOG_TRACE(st);
      (void)GLangm_MessageBox(1, st == ORBIS_TOO_MANY_MEMBERS ? DERIVED_TEXT_BLOCK_TOO_LARGE : DERIVED_TEXT_READ_FAILED,
                              st);
      // After the message, a percent build reports cancellation; a worksheet build returns the
      // read error.
      return percent_ ? STATUS_CANCELLED : st;
    }
    GLOG_CHECK(Tick());
  }
  GLOG_CHECK(ClearTicker());
  return STATUS_OK;
}

std::int64_t ProductOfTaken(const std::vector<std::int32_t>& dims, const DerivedTableRequest& rq,
                            const std::array<std::vector<std::int32_t>, KVIEW_DIMENSIONS>& chosen) {
  // A dimension not taken counts once, and an empty list gives 1.
  std::int64_t n = 1;
  for (const std::int32_t d : dims)
    if (rq.allItems[At(d)]) n *= static_cast<std::int64_t>(chosen[At(d)].size());
  return n;
}

// Splits every output index of an axis into the positions of its dimensions (last fastest).
std::vector<std::int32_t> AxisPositions(const std::vector<std::int32_t>& dims,
                                        const std::array<std::vector<std::int32_t>, KVIEW_DIMENSIONS>& chosen,
                                        std::int32_t count) {
  const std::size_t n = dims.size();
  std::vector<std::int32_t> out(At(count) * n);
  for (std::int32_t i = 0; i < count; ++i) {
    std::int64_t rest = i;
    // Last dimension fastest: sizes {2, 3} put index 4 at positions {1, 1}; a dimension with no
    // items counts as size 1.
    for (std::size_t p = n; p-- > 0;) {
      const std::int64_t size = std::max<std::int64_t>(1, static_cast<std::int64_t>(chosen[At(dims[p])].size()));
      out[At(i) * n + p] = static_cast<std::int32_t>(rest % size);
      rest /= size;
    }
  }
  return out;
}

// The address part of every output row (column) of an axis, whose dimensions start at first.
Status AddressParts(const AddressedCells& out, std::size_t first, const std::vector<std::int32_t>& positions,
                    std::size_t dims, std::int32_t count, std::vector<std::uint64_t>* parts) {
  try {
    // Only the allocation is guarded; a part outside a dimension's slots ends the call with the
    // error Part gives.
    parts->assign(At(count), 0);
  }
  GLOG_CATCH_ALL
  for (std::int32_t i = 0; i < count; ++i)
    GLOG_CHECK(out.Part(first, positions.data() + At(i) * dims, dims, &(*parts)[At(i)]));
  return STATUS_OK;
}

Status Builder::PercentCells() {
  DerivedPage page;
  // The row and column products are narrowed to 32 bits.
  page.rows = static_cast<std::int32_t>(ProductOfTaken(rows_, *rq_, chosen_));
  page.columns = static_cast<std::int32_t>(ProductOfTaken(columns_, *rq_, chosen_));
  const std::int64_t pages = ProductOfTaken(pages_, *rq_, chosen_);
  const std::size_t cells = At(page.rows) * At(page.columns);
  try {
    page.values.resize(cells);
    page.missing.resize(cells);
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(AxisFlags(rows_, page.rows, &page.rowFlags));
  GLOG_CHECK(AxisFlags(columns_, page.columns, &page.columnFlags));
  const std::vector<std::int32_t> rowPos = AxisPositions(rows_, chosen_, page.rows);
  const std::vector<std::int32_t> colPos = AxisPositions(columns_, chosen_, page.columns);
  const std::size_t nr = rows_.size(), nc = columns_.size(), np = pages_.size();
  // The measure and page parts of an address are set per page and measure; the row and column
  // parts are the same on every page.
  AddressedCells out;
  std::vector<std::uint64_t> rowPart, columnPart;
  // New dimension 0 is the measure, so pages start at 1, rows at 1 + np and columns after the
  // rows.
  GLOG_CHECK(out.Start(table_, newCount_));
  GLOG_CHECK(AddressParts(out, 1 + np, rowPos, nr, page.rows, &rowPart));
  GLOG_CHECK(AddressParts(out, 1 + np + nr, colPos, nc, page.columns, &columnPart));
  std::vector<std::int32_t> pagePositions;
  for (std::int64_t p = 0; p < pages; ++p) {
    GLOG_CHECK(SetPage(p, &pagePositions));
    GLOG_CHECK(ReadPage(page.rows, page.columns, &page.values, &page.missing));
    // Totals are recomputed for each page from the values just read.
    GMarvix_ComputeTotals(&page);
    std::uint64_t pagePart = 0;
    GLOG_CHECK(out.Part(1, pagePositions.data(), np, &pagePart));
    for (std::size_t m = 0; m < measureItems_.size(); ++m) {
      // m is the measure's item index in the new dimension; measureItems_[m] says which measure it
      // computes.
      const auto measure = static_cast<std::int32_t>(m);
      std::uint64_t base = 0;
      GLOG_CHECK(out.Part(0, &measure, 1, &base));
      base += pagePart;
      // Within one page and measure the row and column parts rise with r and c, so addresses come
      // in ascending order.
      for (std::int32_t r = 0; r < page.rows; ++r) {
        const std::uint64_t row = base + rowPart[At(r)];
        for (std::int32_t c = 0; c < page.columns; ++c) {
          double value = 0.0;
          std::uint8_t missing = 0;
          PercentageAt(page, measureItems_[m], r, c, &value, &missing);
          GLOG_CHECK(out.Put(row + columnPart[At(c)], value, missing));
        }
      }
      // The measure holds the highest address bits and changes inside the page loop, so each
      // measure's cells are flushed before the next one starts.
      GLOG_CHECK(out.Flush());
    }
  }
  GLOG_CHECK(Step(kKindDone, 100));
  return STATUS_OK;
}

Status Builder::WorksheetCells() {
  const std::int32_t rows = static_cast<std::int32_t>(ProductOfTaken(rows_, *rq_, chosen_));
  const std::int32_t columns = static_cast<std::int32_t>(ProductOfTaken(columns_, *rq_, chosen_));
  const std::int64_t pages = ProductOfTaken(pages_, *rq_, chosen_);
  std::vector<double> values;
  std::vector<std::uint8_t> missing;
  try {
    values.resize(At(rows) * At(columns));
    missing.resize(values.size());
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(Step(kKindStart, 0));
  const std::vector<std::int32_t> rowPos = AxisPositions(rows_, chosen_, rows);
  const std::vector<std::int32_t> colPos = AxisPositions(columns_, chosen_, columns);
  const std::size_t nr = rows_.size(), nc = columns_.size(), np = pages_.size();
  AddressedCells out;
  std::vector<std::uint64_t> rowPart, columnPart;
  GLOG_CHECK(out.Start(table_, newCount_));
  // Without a measure dimension the pages start at new dimension 0.
  GLOG_CHECK(AddressParts(out, np, rowPos, nr, rows, &rowPart));
  GLOG_CHECK(AddressParts(out, np + nr, colPos, nc, columns, &columnPart));
  std::vector<std::int32_t> pagePositions;
  for (std::int64_t p = 0; p < pages; ++p) {
    // A single page reports no page count.
    if (pages != 1) GLOG_CHECK(Count(kKindPage, static_cast<std::int32_t>(p), static_cast<std::uint32_t>(pages)));
    GLOG_CHECK(SetPage(p, &pagePositions));
    GLOG_CHECK(ReadPage(rows, columns, &values, &missing));
    std::uint64_t pagePart = 0;
    // The page dimensions lead the address, so pages in order keep every address ascending and one
    // final flush suffices.
    GLOG_CHECK(out.Part(0, pagePositions.data(), np, &pagePart));
    for (std::int32_t r = 0; r < rows; ++r) {
      const std::uint64_t row = pagePart + rowPart[At(r)];
      const std::size_t at = At(r) * At(columns);
      for (std::int32_t c = 0; c < columns; ++c)
        GLOG_CHECK(out.Put(row + columnPart[At(c)], values[at + At(c)], missing[at + At(c)]));
    }
  }
  GLOG_CHECK(Step(kKindDone, 100));
  GLOG_CHECK(out.Flush());
  return STATUS_OK;
}

}  // namespace

void GMarvix_ComputeTotals(DerivedPage* page) {
  // Only bit 1 of a flag counts a line: full groups (0) and partly shown groups (2) stay out of
  // every total, so members are not counted twice.
  page->rowTotal.assign(At(page->rows), 0.0);
  page->columnTotal.assign(At(page->columns), 0.0);
  page->grandTotal = 0.0;
  for (std::int32_t r = 0; r < page->rows; ++r) {
    const bool rowCounts = (page->rowFlags[At(r)] & 1) != 0;
    const double* row = page->values.data() + At(r) * At(page->columns);
    for (std::int32_t c = 0; c < page->columns; ++c) {
      const bool columnCounts = (page->columnFlags[At(c)] & 1) != 0;
      // A row total sums the counting columns of its row, and a column total the counting rows of
      // its column.
      if (columnCounts) page->rowTotal[At(r)] += row[c];
      if (rowCounts) page->columnTotal[At(c)] += row[c];
      if (rowCounts && columnCounts) page->grandTotal += row[c];
    }
  }
}

void GMarvix_ComputePercentages(const DerivedPage& page, int measure, std::vector<double>* results,
                                std::vector<std::uint8_t>* missing) {
  // Every cell of the page gets a result and a missing flag, sized to rows times columns.
  const std::size_t cells = At(page.rows) * At(page.columns);
  results->resize(cells);
  missing->resize(cells);
  for (std::int32_t r = 0; r < page.rows; ++r) {
    for (std::int32_t c = 0; c < page.columns; ++c) {
      const std::size_t at = At(r) * At(page.columns) + At(c);
      PercentageAt(page, measure, r, c, &(*results)[at], &(*missing)[at]);
    }
  }
}

void GMarvix_ClearDerivedRequest(DerivedTableRequest* request, GViewModel* model) {
  *request = DerivedTableRequest{};
  request->viewModel = model;
  // A failing view state query is ignored, leaving the reset state.
  if (model != nullptr) (void)model->GetViewState(&request->viewState);
}

Status GMarvix_CheckDerivedTableLimits(GViewModel* model) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int64_t rows = 0, columns = 0;
  GLOG_CHECK(model->GetSelectedRowCount(&rows));
  GLOG_CHECK(model->GetSelectedColumnCount(&columns));
  // The limit warning's status is returned, with no further check.
  if (rows > DERIVED_MAX_ROWS) return GLangm_WarnWithNumber(DERIVED_TEXT_TOO_MANY_ROWS, DERIVED_MAX_ROWS, 1);
  if (columns > DERIVED_MAX_COLUMNS)
    return GLangm_WarnWithNumber(DERIVED_TEXT_TOO_MANY_COLUMNS, DERIVED_MAX_COLUMNS, 1);
  return STATUS_OK;
}

Status GMarvix_GetPageDimensions(GViewModel* model, std::vector<std::int32_t>* dimensions,
                                 std::vector<std::string>* names) {
  if (model == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(AxisDimensions(model, KVIEW_AXIS_PAGES, dimensions));
  names->clear();
  for (const std::int32_t d : *dimensions) {
    std::string name;
    GLOG_CHECK(model->GetDimensionName(d, &name));
    names->push_back(name);
  }
  return STATUS_OK;
}

Status GMarvix_CountDerivedCells(GViewModel* model, const std::vector<bool>& pageTaken, int measures,
                                 std::int64_t* cells) {
  if (model == nullptr || cells == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // E.g. 2 measures, 10 selected rows and 5 selected columns give 100; any dimension with nothing
  // selected makes the count 0.
  std::int64_t n = measures;
  for (const std::int32_t axis : {KVIEW_AXIS_ROWS, KVIEW_AXIS_COLUMNS, KVIEW_AXIS_PAGES}) {
    std::vector<std::int32_t> dims;
    GLOG_CHECK(AxisDimensions(model, axis, &dims));
    for (std::size_t i = 0; i < dims.size(); ++i) {
      // pageTaken is indexed by position on the page axis; a shorter vector leaves the remaining
      // page dimensions untaken.
      if (axis == KVIEW_AXIS_PAGES && (i >= pageTaken.size() || !pageTaken[i])) continue;
      std::int32_t count = 0;
      GLOG_CHECK(model->GetSelectedItemCount(dims[i], &count));
      n *= count;
    }
  }
  *cells = n;
  return STATUS_OK;
}

Status GMarvix_SetDerivedAllItems(DerivedTableRequest* request, const std::vector<bool>& pageTaken) {
  if (request == nullptr || request->viewModel == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::vector<std::int32_t> dims;
  GLOG_CHECK(AxisDimensions(request->viewModel, KVIEW_AXIS_PAGES, &dims));
  // Page dimensions follow pageTaken, row and column dimensions are always taken.
  for (std::size_t i = 0; i < dims.size(); ++i) request->allItems[At(dims[i])] = i < pageTaken.size() && pageTaken[i];
  for (const std::int32_t axis : {KVIEW_AXIS_ROWS, KVIEW_AXIS_COLUMNS}) {
    GLOG_CHECK(AxisDimensions(request->viewModel, axis, &dims));
    for (const std::int32_t d : dims) request->allItems[At(d)] = true;
  }
  return STATUS_OK;
}

bool GMarvix_PercentDialogCanAccept(std::int64_t cells, const std::array<bool, 4>& measures) {
  // At least one of measures 1 to 3 is needed; measure 0 alone does not enable the dialog.
  return cells != 0 && (measures[1] || measures[2] || measures[3]);
}

Status BuildPercentDistributionTable(DerivedTableRequest* request, std::string* path) {
  if (request == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Each call uses a new builder over the same request.
  Builder builder(request, true);
  return builder.Run(path);
}

Status BuildWorksheetTable(DerivedTableRequest* request, std::string* path) {
  if (request == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Builder builder(request, false);
  return builder.Run(path);
}
