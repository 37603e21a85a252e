// Labels and cell values for display: names, codes, field texts and the cells of the view.
#include <algorithm>

#include "Jdate/jdate.h"
#include "Kview/kvengine_p.h"
#include "Kview/kvimpl_p.h"
#include "Log/log.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"

namespace {

constexpr std::int32_t kNameSize = 16;
constexpr std::int32_t kCodeSize = 16;
// kTextSize is passed as kTextSize + 1 to the field-text readers below, while the name and code
// sizes are passed as they are.
constexpr std::int32_t kTextSize = 254;

// The items of one axis' dimensions for a block of output indexes: per dimension of the axis, the
// item index of each output index from first on.
struct AxisItems {
  std::vector<std::int32_t> dims;                // dimension numbers, outermost first
  std::vector<std::vector<std::int32_t>> items;  // per dimension: one item per output index
};

}  // namespace

Status GViewModelImpl::FindDimensionPlace(std::int32_t d, std::int32_t* axis, std::int32_t* position) const {
  GLOG_CHECK(RequireState());
  const ViewState& vs = *state;
  // Rows are searched first, then columns, then pages, and the first match wins. A dimension that
  // is on no axis fails.
  for (std::int32_t p = 0; p < vs.rowCount; ++p)
    if (vs.rows[KvAt(p)] == d) {
      *axis = KVIEW_AXIS_ROWS;
      *position = p;
      return STATUS_OK;
    }
  for (std::int32_t p = 0; p < vs.columnCount; ++p)
    if (vs.columns[KvAt(p)] == d) {
      *axis = KVIEW_AXIS_COLUMNS;
      *position = p;
      return STATUS_OK;
    }
  // Pages are the dimensions on neither rows nor columns, capped at KVIEW_DIMENSIONS.
  const std::int32_t pages = dimensionCount - vs.rowCount - vs.columnCount;
  for (std::int32_t p = 0; p < pages && p < KVIEW_DIMENSIONS; ++p)
    if (vs.pages[KvAt(p)] == d) {
      *axis = KVIEW_AXIS_PAGES;
      *position = p;
      return STATUS_OK;
    }
  return GLOG_TRACE(STATUS_FAILURE);
}

Status GViewModelImpl::FindGeographicDimension(std::int32_t* out, bool* found) const {
  *found = false;
  // The search starts at the current dimension and wraps. For example, with 4 dimensions and
  // current 2 it checks 2, 3, 0, 1. With no dimensions the loop does not run, so the modulo never
  // divides by zero.
  const std::int32_t start = currentDimension < 0 ? 0 : currentDimension;
  for (std::int32_t j = 0; j < dimensionCount; ++j) {
    const std::int32_t d = (start + j) % dimensionCount;
    std::int32_t type = 0;
    GLOG_CHECK(GOrbis_GetDimensionType(table, d, &type));
    if (type == ORBIS_DIM_GEOGRAPHIC) {
      *out = d;
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

Status GViewModelImpl::GetNewDimensionNumber(std::int32_t axis, std::int32_t position, std::int32_t type,
                                             std::int32_t* number, bool* hasSeries) const {
  GLOG_CHECK(RequireState());
  *hasSeries = false;
  bool series = false;
  // The series query is made only when the table has dimensions. Otherwise series stays false.
  if (dimensionCount > 0) GLOG_CHECK(GOrbis_HasTimeSeries(table, &series));
  if (type == ORBIS_DIM_TIME_SERIES) {
    // A time-series dimension in a table without one is numbered dimensionCount, after all
    // existing dimensions.
    if (!series) {
      *number = dimensionCount;
      return STATUS_OK;
    }
    *hasSeries = true;
  }
  const ViewState& vs = *state;
  std::int32_t n = 0;
  switch (axis) {
    // Numbering puts pages first, then rows, then columns. For example, with 5 dimensions, 2 rows
    // and 2 columns, a new row at position 1 gets 5 + 1 - 2 - 2 = 2 and a new column at position 0
    // gets 5 - 2 = 3.
    case KVIEW_AXIS_ROWS: n = dimensionCount + position - vs.columnCount - vs.rowCount; break;
    case KVIEW_AXIS_COLUMNS: n = dimensionCount + position - vs.columnCount; break;
    case KVIEW_AXIS_PAGES: n = position; break;
    default: return GLOG_TRACE(STATUS_FAILURE);
  }
  // When the table already has a series, the number is capped at the last existing dimension.
  if (series && n >= dimensionCount) n = dimensionCount - 1;
  *number = n;
  return STATUS_OK;
}

Status GViewModelImpl::GetDimensionNameIn(std::int32_t d, LanguageNumber language, std::string* out) const {
  GLOG_CHECK(GOrbis_GetDimensionName(table, d, language, out, kNameSize));
  return STATUS_OK;
}

Status GViewModelImpl::GetDimensionNotes(std::int32_t d, std::string* out) const {
  std::int32_t length = 0;
  // The length is read first so that the notes can be read with a buffer of length + 1. A length
  // of 0 yields an empty string, which still replaces *out.
  GLOG_CHECK(GOrbis_GetDimensionNotesLength(table, d, currentLanguage, &length));
  std::string text;
  if (length > 0) GLOG_CHECK(GOrbis_GetDimensionNotes(table, d, currentLanguage, &text, length + 1));
  *out = std::move(text);
  return STATUS_OK;
}

Status GViewModelImpl::GetItemNotes(std::int32_t d, LanguageNumber language, std::int32_t position,
                                    std::string* out) const {
  std::int32_t item = 0;
  // position is a visible position and is turned into an item before the note is read.
  GLOG_CHECK(GetVisibleItemIndex(d, position, &item));
  GLOG_CHECK(KvEngine_GetItemNote(table, d, language, item, out));
  return STATUS_OK;
}

Status GViewModelImpl::GetItemCode(std::int32_t d, std::int32_t item, std::string* out) const {
  bool converted = false;
  GLOG_CHECK(IsDimensionConverted(d, &converted));
  // A converted dimension reads its code as the text of field 0 through the view's time-series
  // settings. Other dimensions read their plain code text.
  if (converted) {
    GLOG_CHECK(GOrbis_GetItemFieldText(table, &tsCalc, currentLanguage, d, 0, item, out, kTextSize + 1));
  } else {
    GLOG_CHECK(GOrbis_GetItemCodeText(table, d, currentLanguage, item, out, kCodeSize));
  }
  return STATUS_OK;
}

Status GViewModelImpl::GetVisibleItemCode(std::int32_t d, std::int32_t position, std::string* out) const {
  std::int32_t item = 0;
  GLOG_CHECK(GetVisibleItemIndex(d, position, &item));
  GLOG_CHECK(GetItemCode(d, item, out));
  return STATUS_OK;
}

Status GViewModelImpl::GetItemFieldText(std::int32_t d, std::int32_t field, std::int32_t item,
                                        std::string* out) const {
  // The stretch cache is tried first. Whenever it cannot answer, the text is read directly with
  // the same settings.
  if (itemTexts.Find(table, tsCalc, currentLanguage, d, field, item, out)) return STATUS_OK;
  GLOG_CHECK(GOrbis_GetItemFieldText(table, &tsCalc, currentLanguage, d, field, item, out, kTextSize + 1));
  return STATUS_OK;
}

bool KvItemTexts::Find(TableHandle table, const GTsCalc& settings, LanguageNumber language, std::int32_t d,
                       std::int32_t field, std::int32_t item, std::string* out) {
  std::uint64_t stamp = 0;
  std::int32_t startMonth = 0;
  // Find never reports an error. A negative item, or a failing stamp or start-month query, makes
  // the caller read directly.
  if (item < 0 || GOrbis_GetChangeStamp(table, &stamp) != STATUS_OK || settings.GetStartMonth(&startMonth) != STATUS_OK)
    return false;
  try {
    // The whole cache is dropped when the table, its change stamp, the language or the start month
    // differs from the cached ones. It is also dropped when kMaxStretches stretches are held,
    // which bounds its size.
    if (table != table_ || stamp != stamp_ || language != language_ || startMonth != startMonth_ ||
        stretches_.size() >= kMaxStretches) {
      Clear();
      table_ = table;
      stamp_ = stamp;
      language_ = language;
      startMonth_ = startMonth;
    }
    // This rounds the item down to a multiple of 1 << kStretchShift. With a shift of 4, item 37
    // gives first 32 and index 5 within the stretch.
    const std::int32_t first = item >> kStretchShift << kStretchShift;
    // try_emplace creates an empty stretch only on first access, and added tells whether it still
    // has to be loaded.
    auto [at, added] = stretches_.try_emplace(std::make_tuple(d, field, first));
    Stretch& stretch = at->second;
    if (added) {
      // A series' items may be periods of the view's settings, and a boolean reads as texts of
      // the language bundles: those are read one by one, as they always were.
      std::int32_t type = 0;
      std::int32_t fieldType = 0;
      // kept is false for series dimensions, boolean fields and failed range reads. Such a stretch
      // stays in the map, so later lookups return false at once without retrying the read.
      stretch.kept = GOrbis_GetDimensionType(table, d, &type) == STATUS_OK && type != ORBIS_DIM_TIME_SERIES &&
                     GOrbis_GetFieldType(table, d, field, &fieldType) == STATUS_OK &&
                     fieldType != ORBIS_FIELD_BOOLEAN &&
                     GOrbis_GetItemFieldTextRange(table, &settings, language, d, field, first,
                                                  std::int32_t{1} << kStretchShift, &stretch.texts,
                                                  kTextSize + 1) == STATUS_OK;
    }
    const auto i = static_cast<std::size_t>(item - first);
    // This also returns false for an index past the texts read and for an entry the range read
    // left empty.
    if (!stretch.kept || i >= stretch.texts.size() || !stretch.texts[i]) return false;
    *out = *stretch.texts[i];
    return true;
  } catch (...) {
    Clear();
    return false;
  }
}

void KvItemTexts::Clear() {
  stretches_.clear();
  // Resetting table_ makes the next Find see a different table and refill every key field.
  table_ = ORBIS_NO_TABLE;
}

Status GViewModelImpl::FindVisibleItemByCode(std::int32_t d, std::string_view code, std::int32_t* position,
                                             bool* found) const {
  *found = false;
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(table, d, &type));
  std::int32_t item = -1;
  bool matched = false;
  // A series dimension parses the code as a date in the table's periodicity and looks the item up
  // by that date. Other dimensions scan the item codes.
  if (type == ORBIS_DIM_TIME_SERIES) {
    JulianDay day = 0;
    GLOG_CHECK(GJdate_ParseDate(tablePeriodicity, code, 999, currentLanguage, &day));
    GLOG_CHECK(GOrbis_FindItemByDate(table, d, day, &item, &matched));
  } else {
    GLOG_CHECK(GOrbis_ScanItemByCode(table, d, code, &item, &matched));
  }
  // No match returns STATUS_OK with found false. So does a match that is currently hidden, through
  // FindVisiblePosition.
  if (!matched) return STATUS_OK;
  GLOG_CHECK(FindVisiblePosition(d, item, position, found));
  return STATUS_OK;
}

Status GViewModelImpl::DecimalsOf(std::int32_t item, std::uint8_t* out) const {
  // itemDecimals holds one entry per item. An item outside it fails with STATUS_INDEX_RANGE.
  if (item < 0 || KvAt(item) >= itemDecimals.size()) return GLOG_TRACE(STATUS_INDEX_RANGE);
  *out = itemDecimals[KvAt(item)];
  return STATUS_OK;
}

void GViewModelImpl::RaiseChangeDecimals(std::uint8_t* decimals, std::int64_t cells) const {
  std::int32_t kind = 0;
  // This applies only to percent-change settings, and a null array or a failing kind query leaves
  // the decimals alone.
  if (decimals == nullptr || tsCalc.GetKind(&kind) != STATUS_OK || kind != GTSCALC_KIND_PERCENT_CHANGE) return;
  // Each cell gets at least one decimal: 0 becomes 1, while 2 stays 2.
  for (std::int64_t c = 0; c < cells; ++c) decimals[c] = std::max<std::uint8_t>(decimals[c], 1);
}

namespace {

// Per dimension, the chosen items of a reader: selected items when selections count and the
// dimension has one, else visible items. Their number, and the item at one position.
std::int32_t ChosenCount(const GViewModelImpl& vm, std::int32_t d, bool useSelection) {
  const ViewState& vs = *vm.state;
  const std::size_t i = KvAt(d);
  // An empty selection counts as every visible item, even when selections are in use.
  const bool sel = useSelection && !vs.selections[i].empty();
  return sel ? static_cast<std::int32_t>(vs.selections[i].size()) : vs.display[i].visibleCount;
}

Status ChosenItem(const GViewModelImpl& vm, std::int32_t d, bool useSelection, std::int32_t position,
                  std::int32_t* item) {
  const ViewState& vs = *vm.state;
  const std::size_t i = KvAt(d);
  const bool sel = useSelection && !vs.selections[i].empty();
  // A selection entry is a visible position and is mapped once more. position is not range-checked
  // here, so callers stay below ChosenCount.
  return vm.GetVisibleItemIndex(d, sel ? vs.selections[i][KvAt(position)] : position, item);
}

// The item arrays of a block of output rows by output columns: cell (r, c) is at r * columns + c.
Status BlockItems(const GViewModelImpl& vm, bool useSelection, std::int64_t firstRow, std::int32_t rowCount,
                  std::int64_t firstColumn, std::int32_t columnCount, std::vector<std::vector<std::int32_t>>* out) {
  const ViewState& vs = *vm.state;
  const std::int32_t dims = vm.dimensionCount;
  // Each dimension gets one item per cell, which is the per-dimension item list the engine's block
  // read takes.
  const std::size_t cells = KvAt(rowCount) * KvAt(columnCount);
  out->assign(KvAt(dims), std::vector<std::int32_t>());
  // Page dimensions: their current item everywhere.
  for (std::int32_t d = 0; d < dims; ++d) {
    std::int32_t axis = 0;
    std::int32_t position = 0;
    // Every dimension must be on some axis, or the block fails.
    GLOG_CHECK(vm.FindDimensionPlace(d, &axis, &position));
    if (axis != KVIEW_AXIS_PAGES) continue;
    std::int32_t item = 0;
    // A page dimension without a current item (-1) makes the lookup fail, so the block fails too.
    GLOG_CHECK(vm.GetVisibleItemIndex(d, vs.display[KvAt(d)].currentItem, &item));
    (*out)[KvAt(d)].assign(cells, item);
  }
  // Row and column dimensions: the item of each output index repeats in blocks of its stride.
  for (const bool isRow : {true, false}) {
    const std::int32_t n = isRow ? vs.rowCount : vs.columnCount;
    const std::int32_t* axisDims = isRow ? vs.rows.data() : vs.columns.data();
    const std::int64_t first = isRow ? firstRow : firstColumn;
    const std::int32_t count = isRow ? rowCount : columnCount;
    std::int64_t stride = 1;
    // The last dimension of an axis varies fastest. Its stride is 1, and each dimension further
    // out multiplies the stride by the sizes inside it. For example, row dimensions of sizes 3
    // (outer) and 4 (inner) put output row 9 at inner position 9 % 4 = 1 and outer position (9 /
    // 4) % 3 = 2.
    for (std::int32_t p = n - 1; p >= 0; --p) {
      const std::int32_t d = axisDims[p];
      const std::int64_t size = std::max(0, ChosenCount(vm, d, useSelection));
      // A dimension with nothing chosen makes the axis empty, and stopping here also avoids a
      // modulo by zero.
      if (size == 0) return GLOG_TRACE(STATUS_FAILURE);
      // Only the positions the block shows are looked up: a block is a few rows or columns of
      // an axis that may hold millions.
      std::vector<std::int32_t> perIndex(KvAt(count));
      std::int64_t looked = -1;
      std::int32_t item = 0;
      for (std::int32_t j = 0; j < count; ++j) {
        const std::int64_t position = ((first + j) / stride) % size;
        // Consecutive output indexes of outer dimensions share a position, so a lookup is made
        // only when the position changes.
        if (position != looked) {
          GLOG_CHECK(ChosenItem(vm, d, useSelection, static_cast<std::int32_t>(position), &item));
          looked = position;
        }
        perIndex[KvAt(j)] = item;
      }
      std::vector<std::int32_t>& target = (*out)[KvAt(d)];
      target.resize(cells);
      // A row dimension's item fills all columns of its block row, while a column dimension's
      // items are copied into every row.
      if (isRow) {
        for (std::int32_t r = 0; r < rowCount; ++r)
          std::fill_n(target.begin() + static_cast<std::ptrdiff_t>(KvAt(r) * KvAt(columnCount)), columnCount,
                      perIndex[KvAt(r)]);
      } else {
        for (std::int32_t r = 0; r < rowCount; ++r)
          std::copy(perIndex.begin(), perIndex.end(),
                    target.begin() + static_cast<std::ptrdiff_t>(KvAt(r) * KvAt(columnCount)));
      }
      stride *= size;
    }
  }
  return STATUS_OK;
}

// The number of output rows (or columns) of an axis.
std::int64_t AxisSize(const GViewModelImpl& vm, bool rows, bool useSelection) {
  const ViewState& vs = *vm.state;
  const std::int32_t n = rows ? vs.rowCount : vs.columnCount;
  const std::int32_t* dims = rows ? vs.rows.data() : vs.columns.data();
  // This is the product of the chosen counts of the axis' dimensions. An axis with no dimensions
  // has size 1.
  std::int64_t total = 1;
  for (std::int32_t p = 0; p < n; ++p) {
    const std::size_t i = KvAt(dims[p]);
    const bool sel = useSelection && !vs.selections[i].empty();
    total *= sel ? static_cast<std::int64_t>(vs.selections[i].size()) : vs.display[i].visibleCount;
  }
  return total;
}

}  // namespace

// The cells of the block, read in one engine call, with their decimals.
static Status ReadBlock(const GViewModelImpl& vm, bool useSelection, std::int64_t firstRow, std::int32_t rowCount,
                        std::int64_t firstColumn, std::int32_t columnCount, double* values, std::uint8_t* missing,
                        std::uint8_t* decimals) {
  // The block's cells are laid out row-major, matching BlockItems.
  const std::int32_t cells = rowCount * columnCount;
  if (cells <= 0) return STATUS_OK;
  if (vm.state->fileType != ORBIS_FILE_TABLE) {
    // A file without cells (a dimension file): every cell is missing, on the screen and in print.
    std::fill_n(values, cells, 0.0);
    std::fill_n(missing, cells, std::uint8_t{1});
    if (decimals != nullptr) std::fill_n(decimals, cells, static_cast<std::uint8_t>(vm.defaultDecimals));
    return STATUS_OK;
  }
  std::vector<std::vector<std::int32_t>> items;
  GLOG_CHECK(BlockItems(vm, useSelection, firstRow, rowCount, firstColumn, columnCount, &items));
  // The engine gets one pointer per dimension into the item arrays and reads every cell in a
  // single call.
  std::vector<const std::int32_t*> lists(items.size());
  for (std::size_t d = 0; d < items.size(); ++d) lists[d] = items[d].data();
  GLOG_CHECK(GOrbis_ReadCellsAt(vm.table, &vm.tsCalc, cells, lists.data(), values, missing));
  if (decimals != nullptr) {
    // A decimals dimension out of range gives every cell the default. Otherwise each cell takes
    // the decimals of its item in that dimension.
    if (vm.decimalsDimension < 0 || vm.decimalsDimension >= vm.dimensionCount) {
      std::fill_n(decimals, cells, static_cast<std::uint8_t>(vm.defaultDecimals));
    } else {
      const std::vector<std::int32_t>& dec = items[KvAt(vm.decimalsDimension)];
      for (std::int32_t c = 0; c < cells; ++c) GLOG_CHECK(vm.DecimalsOf(dec[KvAt(c)], &decimals[c]));
    }
    // Percent-change views then raise every cell to at least one decimal.
    vm.RaiseChangeDecimals(decimals, cells);
  }
  return STATUS_OK;
}

Status GViewModelImpl::ReadCellRange(double* values, std::uint8_t* missing, std::uint8_t* decimals,
                                     std::int32_t* count) const {
  GLOG_CHECK(RequireState());
  const ViewState& vs = *state;
  // The painted grid is rowsPainted by columnsPainted, read from the scroll position over visible
  // items only, so selections do not count here.
  const std::int32_t rows = std::max(0, vs.rowsPainted);
  const std::int32_t columns = std::max(0, vs.columnsPainted);
  const std::int32_t cells = rows * columns;
  // A view without a row dimension is one row of cells, as it prints.
  bool empty = vs.columnCount == 0 || dimensionCount == 0;
  for (std::int32_t d = 0; d < dimensionCount; ++d) empty = empty || vs.display[KvAt(d)].visibleCount == 0;
  // Unlike ReadBlock, all three buffers are written here, so callers pass values, missing and
  // decimals of rows * columns cells each.
  if (empty || cells == 0) {
    std::fill_n(values, cells, 0.0);
    std::fill_n(missing, cells, std::uint8_t{1});
    std::fill_n(decimals, cells, std::uint8_t{0});
    *count = cells;
    return STATUS_OK;
  }
  // Rows and columns past the grid's end are shown empty.
  const std::int64_t totalRows = AxisSize(*this, true, false);
  const std::int64_t totalColumns = AxisSize(*this, false, false);
  // This clips the painted grid to the rows that exist. For example, 25 rows, firstVisibleRow 20
  // and 10 painted rows give 5 valid rows.
  const std::int32_t validRows =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(totalRows - vs.firstVisibleRow, 0, rows));
  const std::int32_t validColumns =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(totalColumns - vs.firstVisibleColumn, 0, columns));
  if (validRows == rows && validColumns == columns) {
    GLOG_CHECK(ReadBlock(*this, false, vs.firstVisibleRow, rows, vs.firstVisibleColumn, columns, values, missing,
                         decimals));
  } else {
    std::fill_n(values, cells, 0.0);
    std::fill_n(missing, cells, std::uint8_t{1});
    std::fill_n(decimals, cells, std::uint8_t{0});
    const std::size_t part = KvAt(validRows) * KvAt(validColumns);
    std::vector<double> v(part);
    std::vector<std::uint8_t> m(part), dec(part);
    // The valid part is read into packed buffers first, because its rows are narrower than the
    // painted rows.
    GLOG_CHECK(ReadBlock(*this, false, vs.firstVisibleRow, validRows, vs.firstVisibleColumn, validColumns, v.data(),
                         m.data(), dec.data()));
    for (std::int32_t r = 0; r < validRows; ++r)
      for (std::int32_t c = 0; c < validColumns; ++c) {
        // The source stride is validColumns and the target stride is columns. The cells outside
        // the valid part keep the missing values filled in above.
        const std::size_t from = KvAt(r) * KvAt(validColumns) + KvAt(c);
        const std::size_t to = KvAt(r) * KvAt(columns) + KvAt(c);
        values[to] = v[from];
        missing[to] = m[from];
        decimals[to] = dec[from];
      }
  }
  *count = cells;
  return STATUS_OK;
}

Status GViewModelImpl::ReadCellBlock(std::int32_t firstRow, std::int32_t rowCount, std::int32_t firstColumn,
                                     std::int32_t columnCount, double* values, std::uint8_t* missing,
                                     std::uint8_t* decimals, std::int32_t* count, bool visibleOnly) const {
  GLOG_CHECK(RequireState());
  // Negative starts or counts fail before any read.
  if (firstRow < 0 || firstColumn < 0 || rowCount < 0 || columnCount < 0) return GLOG_TRACE(STATUS_FAILURE);
  const bool useSelection = !visibleOnly;
  // The sums are made in 64 bits so that a start near the 32-bit limit cannot wrap, and the block
  // must fit inside the axis sizes, which count selections unless visibleOnly is set.
  if (static_cast<std::int64_t>(firstRow) + rowCount > AxisSize(*this, true, useSelection) ||
      static_cast<std::int64_t>(firstColumn) + columnCount > AxisSize(*this, false, useSelection))
    return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(ReadBlock(*this, useSelection, firstRow, rowCount, firstColumn, columnCount, values, missing, decimals));
  *count = rowCount * columnCount;
  return STATUS_OK;
}

Status GViewModelImpl::ReadCurrentCell(double* value, std::uint8_t* missing, std::uint8_t* decimals) const {
  GLOG_CHECK(RequireState());
  std::int32_t count = 0;
  // This reads one cell at the current row and column, over visible items only.
  GLOG_CHECK(ReadCellBlock(state->currentRow, 1, state->currentColumn, 1, value, missing, decimals, &count, true));
  return STATUS_OK;
}

Status GViewModelImpl::ReadSelectionCells(std::int32_t mode, std::vector<double>* values,
                                          std::vector<std::uint8_t>* missing, std::vector<std::uint8_t>* decimals,
                                          std::int32_t* count) const {
  GLOG_CHECK(RequireState());
  // Mode 1 reads over selections and mode 2 over visible items. Any other mode returns STATUS_OK
  // and leaves the outputs and count unchanged.
  if (mode != 1 && mode != 2) return STATUS_OK;
  const bool useSelection = mode == 1;
  const std::int64_t rows = AxisSize(*this, true, useSelection);
  const std::int64_t columns = AxisSize(*this, false, useSelection);
  // The cell count is capped at INT32_MAX / 16, and anything larger reports STATUS_NO_MEMORY
  // before any buffer is resized.
  if (rows * columns > INT32_MAX / 16) return GLOG_TRACE(STATUS_NO_MEMORY);
  const std::int32_t cells = static_cast<std::int32_t>(rows * columns);
  try {
    values->resize(KvAt(cells));
    missing->resize(KvAt(cells));
    decimals->resize(KvAt(cells));
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(ReadBlock(*this, useSelection, 0, static_cast<std::int32_t>(rows), 0, static_cast<std::int32_t>(columns),
                       values->data(), missing->data(), decimals->data()));
  *count = cells;
  return STATUS_OK;
}

Status GViewModelImpl::WriteCell(double value, std::uint8_t missing, const std::int32_t* positions) {
  std::int32_t count = 0;
  // The dimension count is taken from the table, and positions holds one visible position per
  // table dimension.
  GLOG_CHECK(GOrbis_GetDimensionCount(table, &count));
  std::vector<std::int32_t> items(KvAt(std::max(0, count)));
  for (std::int32_t d = 0; d < count; ++d) GLOG_CHECK(GetVisibleItemIndex(d, positions[d], &items[KvAt(d)]));
  // The cell is stored, then flushed, so the write reaches the table before the call returns.
  GLOG_CHECK(GOrbis_PutCell(table, items.data(), value, missing, ORBIS_WRITE_STORE));
  GLOG_CHECK(GOrbis_FlushCells(table));
  return STATUS_OK;
}

Status GViewModelImpl::ClearCurrentCell() {
  GLOG_CHECK(RequireState());
  // The array has KVIEW_DIMENSIONS entries, and those past dimensionCount stay 0.
  std::vector<std::int32_t> positions(KVIEW_DIMENSIONS, 0);
  for (std::int32_t d = 0; d < dimensionCount; ++d) positions[KvAt(d)] = state->display[KvAt(d)].currentItem;
  // The current cell is cleared by writing 0.0 with the missing flag set at every dimension's
  // current item.
  GLOG_CHECK(WriteCell(0.0, 1, positions.data()));
  return STATUS_OK;
}
