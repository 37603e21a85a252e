// Reading cells: the cross product of item lists and listed cells, plainly or through a
// time-series view (the series at a coarser periodicity, moving averages, percent changes).
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "Log/log.h"
#include "Orbis/orbiscell_p.h"

namespace {

bool ZeroIsMissing(std::int32_t setting) { return (setting & 3) == 3; }

// The allocation shifts and slot counts of a table's dimensions, checked once per call.
struct Folding {
  std::int32_t dims = 0;
  std::int32_t shift[ORBIS_MAX_DIMENSIONS] = {};
  std::int32_t slots[ORBIS_MAX_DIMENSIONS] = {};
};

Status MakeFolding(const TableContext* ctx, Folding* f) {
  if (ctx->dimensionCount <= 0 || ctx->dimensionCount > ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  f->dims = ctx->dimensionCount;
  std::int32_t sum = 0;
  for (std::int32_t d = 0; d < f->dims; ++d) {
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    if (dim.allocationShift < 0 || dim.allocationShift > 31) return GLOG_TRACE(STATUS_FAILURE);
    sum += dim.allocationShift;
    f->shift[d] = dim.allocationShift;
    f->slots[d] = std::min<std::int64_t>(dim.itemSlots, std::int64_t{1} << dim.allocationShift);
  }
  if (sum > 31) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// The address of cell i over the dimensions [0, upTo), shifted on by the dimensions after them with
// item 0 there. 5600 for an item outside its slots.
Status Fold(const Folding& f, const std::int32_t* const* items, std::int32_t i, std::int32_t upTo,
            std::int32_t* address) {
  std::uint32_t a = 0;
  for (std::int32_t d = 0; d < f.dims; ++d) {
    std::int32_t item = 0;
    if (d < upTo) {
      item = items[d][i];
      if (item < 0 || item >= f.slots[d]) return GLOG_TRACE(ORBIS_BAD_ITEM);
    }
    a = (a << f.shift[d]) + static_cast<std::uint32_t>(item);
  }
  *address = static_cast<std::int32_t>(a);
  return STATUS_OK;
}

// Indexes 0 .. n-1 ordered by key: ascending keys, the given order among equal keys.
std::vector<std::int32_t> OrderBy(const std::vector<std::int32_t>& keys) {
  std::vector<std::int32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  if (!std::is_sorted(keys.begin(), keys.end())) {
    std::stable_sort(order.begin(), order.end(), [&keys](std::int32_t a, std::int32_t b) {
      return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
  }
  return order;
}

// A data block as it is read: absent (no data), or its elements and missing area.
struct RawBlock {
  // A copy of the block's component, or the record layer's view of it, valid until the next call
  // into that layer.
  NodexComponent own;
  const NodexComponent* data = &own;
  bool absent = true;
  const std::uint8_t* area = nullptr;

  // A copy keeps its buffer from block to block: the read copies into it, allocating nothing when
  // it is large enough.
  Status Load(const TableContext* ctx, std::int32_t components, std::int32_t block, bool view) {
    absent = true;
    area = nullptr;
    data = &own;
    if (block >= components) return STATUS_OK;
    if (view) {
      const NodexComponent* viewed = nullptr;
      GLOG_CHECK(GNodex_ViewComponent(ctx->file, ORBIS_SUBFILE_DATA, block, &viewed));
      data = viewed;
    } else {
      GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_DATA, block, &own));
    }
    const NodexComponent& component = *data;
    if (component.rank == 1 && component.dimension1 == 0) return STATUS_OK;
    const std::uint32_t size = component.elementSize;
    if (component.rank != 1 || (size != 2 && size != 4 && size != 8)) return GLOG_TRACE(STATUS_FAILURE);
    const std::int32_t withArea = ORBIS_CELLS_PER_BLOCK + ORBIS_MISSING_AREA_BYTES / static_cast<std::int32_t>(size);
    if (component.dimension1 == withArea) {
      area = component.elements + static_cast<std::ptrdiff_t>(ORBIS_CELLS_PER_BLOCK) * size;
    } else if (component.dimension1 != ORBIS_CELLS_PER_BLOCK) {
      return GLOG_TRACE(STATUS_FAILURE);
    }
    absent = false;
    return STATUS_OK;
  }

  // The value and flag of the cell at offset under the setting.
  void Cell(std::int32_t offset, bool zeroMissing, double* value, std::uint8_t* flag) const {
    if (absent) {
      *value = 0.0;
      *flag = zeroMissing ? 1 : 0;
      return;
    }
    const double v = OrbisCellValue(data->elements, data->elementSize, offset);
    *value = v;
    if (v != 0.0) {
      *flag = 0;
    } else if (area == nullptr) {
      *flag = zeroMissing ? 1 : 0;
    } else {
      const bool bit = OrbisAreaBit(area, offset);
      *flag = (zeroMissing ? !bit : bit) ? 1 : 0;
    }
  }
};

// The cells of whole rows for the time-series views: rows are visited in ascending address order,
// each block is read once, and blocks below the current row are let go.
class RowCells {
 public:
  explicit RowCells(const TableContext* ctx) : ctx_(ctx), zeroMissing_(ZeroIsMissing(ctx->missingSetting)) {}

  Status Start() {
    GLOG_CHECK(GNodex_GetComponentCount(ctx_->file, ORBIS_SUBFILE_DATA, &components_));
    return STATUS_OK;
  }

  // Lets go of the blocks before the row that starts at address.
  void Advance(std::int32_t address) {
    const std::int32_t first = address >> ORBIS_CELL_BLOCK_SHIFT;
    blocks_.erase(blocks_.begin(), blocks_.lower_bound(first));
  }

  Status Cell(std::int32_t address, double* value, std::uint8_t* flag) {
    const std::int32_t block = address >> ORBIS_CELL_BLOCK_SHIFT;
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
      it = blocks_.emplace(block, RawBlock{}).first;
      GLOG_CHECK(it->second.Load(ctx_, components_, block, false));
    }
    it->second.Cell(address & (ORBIS_CELLS_PER_BLOCK - 1), zeroMissing_, value, flag);
    return STATUS_OK;
  }

 private:
  const TableContext* ctx_;
  bool zeroMissing_;
  std::int32_t components_ = 0;
  std::map<std::int32_t, RawBlock> blocks_;
};

// The checks the time-series views share: a series of at most 2048 items.
Status CheckSeriesRows(const TableContext* ctx) {
  if (!GOrbis_IsSeriesTable(ctx)) return GLOG_TRACE(STATUS_FAILURE);
  const OrbisDimensionState& last = ctx->dims[static_cast<std::size_t>(ctx->dimensionCount - 1)];
  if (last.itemCount > ORBIS_MAX_SERIES_ITEMS) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Combines the members of one period by the method; the result's flag follows the missing rules
// of the aggregated view.
void Aggregate(std::int32_t method, const std::vector<double>& values, const std::vector<std::uint8_t>& flags,
               bool missingAsZero, bool withFlags, double* result, std::uint8_t* missing) {
  const auto n = static_cast<std::int32_t>(values.size());
  *missing = 0;
  if (n == 0) {
    // A period without items (its months deleted, or a gap in the series) sums to 0; it has no
    // average, lowest, highest, first or last value, so those are missing rather than a 0 that no
    // cell holds.
    *result = 0.0;
    *missing = method == GTSCALC_BASE_SUM ? 0 : 1;
    return;
  }
  std::int32_t present = 0;
  double sum = 0.0;
  double low = DBL_MAX;
  double high = -DBL_MAX;
  double first = 0.0;
  double last = 0.0;
  for (std::int32_t k = 0; k < n; ++k) {
    if (flags[static_cast<std::size_t>(k)] != 0) continue;
    const double v = values[static_cast<std::size_t>(k)];
    if (present == 0) first = v;
    last = v;
    sum += v;
    low = std::min(low, v);
    high = std::max(high, v);
    ++present;
  }
  double r = 0.0;
  switch (method) {
    case GTSCALC_BASE_SUM: r = sum; break;
    case GTSCALC_BASE_AVERAGE: {
      // Without flags every member counts (a missing one holds 0).
      const std::int32_t counted = withFlags ? present : n;
      r = counted > 0 ? sum / counted : 0.0;
      break;
    }
    case GTSCALC_BASE_MINIMUM: r = low; break;
    case GTSCALC_BASE_MAXIMUM: r = high; break;
    case GTSCALC_BASE_FIRST: r = first; break;
    default: r = last; break;
  }
  if (present == 0) r = 0.0;
  *result = r;
  if (!withFlags) return;
  if (present < n && !missingAsZero) {
    *result = 0.0;
    *missing = 1;
  } else if (present == 0) {
    *result = 0.0;
    *missing = method == GTSCALC_BASE_SUM && missingAsZero ? 0 : 1;
  }
}

}  // namespace

// --- Plain read -----------------------------------------------------------------------------------

namespace {

// The values of n consecutive cells of one block's elements (2, 4 or 8 bytes each) from first on.
template <class Element>
void ConvertElements(const std::uint8_t* elements, std::int32_t first, std::int32_t n, double* out) {
  const std::uint8_t* from = elements + sizeof(Element) * static_cast<std::size_t>(first);
  for (std::int32_t k = 0; k < n; ++k) {
    Element v;
    std::memcpy(&v, from + sizeof(Element) * static_cast<std::size_t>(k), sizeof v);
    out[k] = static_cast<double>(v);
  }
}

// Reads stretches of consecutive cells, each within one block, keeping the block last read.
class BlockReader {
 public:
  Status Start(const TableContext* ctx) {
    ctx_ = ctx;
    zeroMissing_ = ZeroIsMissing(ctx->missingSetting);
    GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_DATA, &components_));
    return STATUS_OK;
  }

  std::int32_t Loaded() const { return loaded_; }

  // The values (and flags, unless null) of the n cells from address on, which lie in one block.
  Status Stretch(std::int32_t address, std::int32_t n, double* values, std::uint8_t* flags) {
    const std::int32_t block = address >> ORBIS_CELL_BLOCK_SHIFT;
    if (block != loaded_) {
      // Nothing else calls the record layer while the block is in use: it is read in place.
      GLOG_CHECK(raw_.Load(ctx_, components_, block, true));
      loaded_ = block;
    }
    const std::int32_t offset = address & (ORBIS_CELLS_PER_BLOCK - 1);
    if (raw_.absent) {
      std::fill(values, values + n, 0.0);
      if (flags != nullptr) std::fill(flags, flags + n, static_cast<std::uint8_t>(zeroMissing_ ? 1 : 0));
      return STATUS_OK;
    }
    const std::uint8_t* elements = raw_.data->elements;
    switch (raw_.data->elementSize) {
      case 2: ConvertElements<std::int16_t>(elements, offset, n, values); break;
      case 4: ConvertElements<std::int32_t>(elements, offset, n, values); break;
      default: ConvertElements<double>(elements, offset, n, values); break;
    }
    if (flags == nullptr) return STATUS_OK;
    // A value other than 0 is present; a zero is missing under the setting, unless its bit in the
    // missing area says the opposite.
    if (raw_.area == nullptr) {
      const std::uint8_t zero = zeroMissing_ ? 1 : 0;
      for (std::int32_t k = 0; k < n; ++k) flags[k] = values[k] != 0.0 ? 0 : zero;
    } else {
      for (std::int32_t k = 0; k < n; ++k)
        flags[k] = values[k] != 0.0 ? 0 : (zeroMissing_ != OrbisAreaBit(raw_.area, offset + k) ? 1 : 0);
    }
    return STATUS_OK;
  }

 private:
  const TableContext* ctx_ = nullptr;
  bool zeroMissing_ = false;
  std::int32_t components_ = 0;
  RawBlock raw_;
  std::int32_t loaded_ = -1;
};

// The values (and flags) of the cells at the addresses, each block read once. Cells in ascending
// block order, the usual case, are taken in one pass, a stretch of consecutive cells of one block at
// a time; from the first cell out of that order on, the rest are sorted by block.
Status ReadAddresses(const TableContext* ctx, std::int32_t count, const std::int32_t* addresses, double* values,
                     std::uint8_t* flags) {
  BlockReader reader;
  GLOG_CHECK(reader.Start(ctx));
  constexpr std::int32_t kMask = ORBIS_CELLS_PER_BLOCK - 1;
  std::int32_t first = 0;
  while (first < count) {
    const std::int32_t start = addresses[first];
    if ((start >> ORBIS_CELL_BLOCK_SHIFT) < reader.Loaded()) break;
    const std::int32_t limit = first + std::min(count - first, ORBIS_CELLS_PER_BLOCK - (start & kMask));
    std::int32_t last = first + 1;
    while (last < limit && addresses[last] == start + (last - first)) ++last;
    GLOG_CHECK(reader.Stretch(start, last - first, values + first, flags != nullptr ? flags + first : nullptr));
    first = last;
  }
  if (first == count) return STATUS_OK;

  std::vector<std::int32_t> order(static_cast<std::size_t>(count - first));
  std::iota(order.begin(), order.end(), first);
  std::stable_sort(order.begin(), order.end(), [addresses](std::int32_t a, std::int32_t b) {
    return (addresses[a] >> ORBIS_CELL_BLOCK_SHIFT) < (addresses[b] >> ORBIS_CELL_BLOCK_SHIFT);
  });
  for (const std::int32_t i : order)
    GLOG_CHECK(reader.Stretch(addresses[i], 1, &values[i], flags != nullptr ? &flags[i] : nullptr));
  return STATUS_OK;
}

// A stretch of consecutive items in the last list of a cross product.
struct Run {
  std::int32_t at;  // the run's first entry in the list
  std::int32_t item;
  std::int32_t length;
};

// Whether every list ascends (equal neighbours allowed), so that the addresses of the product ascend
// in the order its cells are returned; if so, *runs holds the runs of the last list.
bool AscendingRuns(std::int32_t dims, const std::int32_t* const* lists, const std::int32_t* counts,
                   std::vector<Run>* runs) {
  for (std::int32_t d = 0; d + 1 < dims; ++d)
    if (!std::is_sorted(lists[d], lists[d] + counts[d])) return false;
  const std::int32_t* last = lists[dims - 1];
  const std::int32_t n = counts[dims - 1];
  runs->clear();
  // A list of consecutive items, the usual case, is one run; this test runs without a branch per entry
  // (in 32 bits, without wrapping past the largest item).
  const auto from = static_cast<std::uint32_t>(last[0]);
  std::uint32_t differ = 0;
  for (std::int32_t k = 0; k < n; ++k) differ |= static_cast<std::uint32_t>(last[k]) ^ (from + static_cast<std::uint32_t>(k));
  if (differ == 0 && last[0] <= INT32_MAX - (n - 1)) {
    runs->push_back({0, last[0], n});
    return true;
  }
  for (std::int32_t k = 0; k < n;) {
    if (k > 0 && last[k] < last[k - 1]) return false;
    std::int32_t end = k + 1;
    while (end < n && std::int64_t{last[end]} == std::int64_t{last[end - 1]} + 1) ++end;
    runs->push_back({k, last[k], end - k});
    k = end;
  }
  return true;
}

// The plain cross product of ascending lists, read without an address per cell: every row reads the
// runs of the last list as stretches of its blocks, each block once. 5600 for an item outside its
// slots.
Status ReadAscendingProduct(const TableContext* ctx, const Folding& folding, const std::int32_t* const* lists,
                            const std::int32_t* counts, const std::vector<Run>& runs, double* values,
                            std::uint8_t* flags) {
  const std::int32_t dims = folding.dims;
  std::int32_t below[ORBIS_MAX_DIMENSIONS] = {};  // the shifts of the later dimensions
  std::int32_t shifts = 0;
  for (std::int32_t d = dims - 1; d >= 0; --d) {
    // An ascending list is within its slots when its ends are.
    if (lists[d][0] < 0 || lists[d][counts[d] - 1] >= folding.slots[d]) return GLOG_TRACE(ORBIS_BAD_ITEM);
    below[d] = shifts;
    shifts += folding.shift[d];
  }
  const std::int32_t rowLength = counts[dims - 1];
  BlockReader reader;
  GLOG_CHECK(reader.Start(ctx));
  std::int32_t position[ORBIS_MAX_DIMENSIONS] = {};
  std::int64_t rows = 1;
  for (std::int32_t d = 0; d + 1 < dims; ++d) rows *= counts[d];
  std::size_t at = 0;
  for (std::int64_t row = 0; row < rows; ++row, at += static_cast<std::size_t>(rowLength)) {
    std::uint32_t base = 0;
    for (std::int32_t d = 0; d + 1 < dims; ++d)
      base += static_cast<std::uint32_t>(lists[d][position[d]]) << below[d];
    for (const Run& run : runs) {
      auto address = static_cast<std::int32_t>(base + static_cast<std::uint32_t>(run.item));
      std::size_t out = at + static_cast<std::size_t>(run.at);
      for (std::int32_t left = run.length; left > 0;) {
        const std::int32_t n = std::min(left, ORBIS_CELLS_PER_BLOCK - (address & (ORBIS_CELLS_PER_BLOCK - 1)));
        GLOG_CHECK(reader.Stretch(address, n, values + out, flags != nullptr ? flags + out : nullptr));
        address += n;
        out += static_cast<std::size_t>(n);
        left -= n;
      }
    }
    for (std::int32_t d = dims - 2; d >= 0; --d) {
      if (++position[d] < counts[d]) break;
      position[d] = 0;
    }
  }
  return STATUS_OK;
}

// The checks every read of cells starts with; the flags are cleared, and *none is set when there
// is no cell to read.
Status StartCellRead(const TableContext* ctx, std::int32_t count, const std::int32_t* const* items,
                     const double* values, std::uint8_t* flags, bool* none) {
  *none = false;
  if (ctx == nullptr || items == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (flags != nullptr && count > 0) std::fill(flags, flags + count, std::uint8_t{0});
  if (count == 0) {
    *none = true;
    return STATUS_OK;
  }
  if (values == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return STATUS_OK;
}

// The table's folding, once every dimension has its list of items.
Status FoldingOfItems(const TableContext* ctx, const std::int32_t* const* items, Folding* folding) {
  GLOG_CHECK(MakeFolding(ctx, folding));
  for (std::int32_t d = 0; d < folding->dims; ++d)
    if (items[d] == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return STATUS_OK;
}

}  // namespace

Status GOrbis_ReadCellsPlain(const TableContext* ctx, std::int32_t count, const std::int32_t* const* items,
                             double* values, std::uint8_t* flags) {
  bool none = false;
  GLOG_CHECK(StartCellRead(ctx, count, items, values, flags, &none));
  if (none) return STATUS_OK;
  Folding folding;
  GLOG_CHECK(FoldingOfItems(ctx, items, &folding));
  try {
    // A single cell, the most frequent request, needs no work array.
    std::int32_t one = 0;
    std::vector<std::int32_t> many;
    std::int32_t* addresses = &one;
    if (count > 1) {
      many.resize(static_cast<std::size_t>(count));
      addresses = many.data();
    }
    for (std::int32_t i = 0; i < count; ++i) GLOG_CHECK(Fold(folding, items, i, folding.dims, &addresses[i]));
    GLOG_CHECK(ReadAddresses(ctx, count, addresses, values, flags));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// --- Time-series views ----------------------------------------------------------------------------

Status GOrbis_ReadCellsAggregated(const TableContext* ctx, const TimeSeriesConverter& converter, std::int32_t count,
                                  const std::int32_t* const* items, double* values, std::uint8_t* flags) {
  bool none = false;
  GLOG_CHECK(StartCellRead(ctx, count, items, values, flags, &none));
  if (none) return STATUS_OK;
  GLOG_CHECK(CheckSeriesRows(ctx));
  std::int32_t method = 0;
  GLOG_CHECK(converter.Settings().GetBase(&method));
  if (method < GTSCALC_BASE_SUM || method > GTSCALC_BASE_LAST) return GLOG_TRACE(STATUS_FAILURE);
  if (!converter.IsBuilt()) return GLOG_TRACE(STATUS_FAILURE);
  Folding folding;
  GLOG_CHECK(FoldingOfItems(ctx, items, &folding));
  const std::int32_t lastDim = folding.dims - 1;
  const bool missingAsZero = ctx->missingInCalculations != 0;
  try {
    // The row of every cell (item 0 of the last dimension); rows are read in ascending order.
    std::vector<std::int32_t> rows(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      GLOG_CHECK(Fold(folding, items, i, lastDim, &rows[static_cast<std::size_t>(i)]));
      const std::int32_t period = items[lastDim][i];
      if (period < 0 || period >= converter.PeriodCount()) return GLOG_TRACE(ORBIS_BAD_ITEM);
    }
    const std::vector<std::int32_t> order = OrderBy(rows);
    RowCells cells(ctx);
    GLOG_CHECK(cells.Start());
    std::vector<double> memberValues;
    std::vector<std::uint8_t> memberFlags;
    for (const std::int32_t i : order) {
      const auto at = static_cast<std::size_t>(i);
      cells.Advance(rows[at]);
      const std::int32_t* members = nullptr;
      std::int32_t n = 0;
      GLOG_CHECK(converter.GetMembers(items[lastDim][i], &members, &n));
      memberValues.assign(static_cast<std::size_t>(n), 0.0);
      memberFlags.assign(static_cast<std::size_t>(n), 0);
      for (std::int32_t k = 0; k < n; ++k) {
        // Members are slots of the last dimension; a row of more than 2048 slots spans blocks.
        if (members[k] < 0 || members[k] >= folding.slots[lastDim]) return GLOG_TRACE(STATUS_FAILURE);
        GLOG_CHECK(cells.Cell(rows[at] + members[k], &memberValues[static_cast<std::size_t>(k)],
                              &memberFlags[static_cast<std::size_t>(k)]));
      }
      std::uint8_t missing = 0;
      Aggregate(method, memberValues, memberFlags, missingAsZero, flags != nullptr, &values[at], &missing);
      if (flags != nullptr) flags[at] = missing;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_ReadCellsChange(const TableContext* ctx, const TimeSeriesConverter& converter, std::int32_t count,
                              const std::int32_t* const* items, double* values, std::uint8_t* flags) {
  bool none = false;
  GLOG_CHECK(StartCellRead(ctx, count, items, values, flags, &none));
  if (none) return STATUS_OK;
  GLOG_CHECK(CheckSeriesRows(ctx));
  std::int32_t kind = 0;
  std::int32_t periodicity = 0;
  std::int32_t month = 0;
  GLOG_CHECK(converter.Settings().GetKind(&kind));
  GLOG_CHECK(converter.Settings().GetPeriodicity(&periodicity));
  GLOG_CHECK(converter.Settings().GetStartMonth(&month));
  std::uint32_t span = 2;
  if (kind == GTSCALC_KIND_MOVING_AVERAGE) {
    GLOG_CHECK(converter.Settings().GetSpan(&span));
  } else if (kind != GTSCALC_KIND_PERCENT_CHANGE) {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  if (span < GTSCALC_MIN_SPAN || span > GTSCALC_MAX_SPAN) return GLOG_TRACE(STATUS_FAILURE);
  Folding folding;
  GLOG_CHECK(FoldingOfItems(ctx, items, &folding));
  const std::int32_t lastDim = folding.dims - 1;
  const bool missingAsZero = ctx->missingInCalculations != 0;
  try {
    // The period start of every item in use, and the lowest item of each period start.
    std::vector<std::int32_t> dates;
    GLOG_CHECK(GOrbis_ReadSeriesDates(ctx, &dates));
    std::unordered_map<std::int32_t, std::int32_t> startOf;   // item -> period start
    std::unordered_map<std::int32_t, std::int32_t> itemOf;    // period start -> lowest item
    for (std::size_t slot = 0; slot < dates.size(); ++slot) {
      if (dates[slot] <= 0) continue;
      JulianDay start = 0;
      GLOG_CHECK(GJdate_PeriodStart(dates[slot], periodicity, month, &start));
      startOf.emplace(static_cast<std::int32_t>(slot), start);
      itemOf.emplace(start, static_cast<std::int32_t>(slot));
    }
    // The items each requested item looks back over: itself, then the items of the periods before
    // it (-1 where the series has no item).
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> lookBack;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t item = items[lastDim][i];
      if (item < 0 || item >= folding.slots[lastDim]) return GLOG_TRACE(ORBIS_BAD_ITEM);
      if (lookBack.count(item) != 0) continue;
      std::vector<std::int32_t> list(span, -1);
      list[0] = item;
      auto current = startOf.find(item);
      for (std::uint32_t k = 1; k < span && current != startOf.end(); ++k) {
        JulianDay previous = 0;
        GLOG_CHECK(GJdate_PeriodStart(current->second - 1, ctx->periodicity, month, &previous));
        const auto found = itemOf.find(previous);
        if (found == itemOf.end()) break;
        list[k] = found->second;
        current = startOf.find(found->second);
      }
      lookBack.emplace(item, std::move(list));
    }

    std::vector<std::int32_t> rows(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
      GLOG_CHECK(Fold(folding, items, i, lastDim, &rows[static_cast<std::size_t>(i)]));
    const std::vector<std::int32_t> order = OrderBy(rows);
    RowCells cells(ctx);
    GLOG_CHECK(cells.Start());
    for (const std::int32_t i : order) {
      const auto at = static_cast<std::size_t>(i);
      cells.Advance(rows[at]);
      const std::vector<std::int32_t>& list = lookBack[items[lastDim][i]];
      double sum = 0.0;
      std::int32_t counted = 0;
      bool complete = true;
      // A period whose span reaches before the series' first period has no average: it stays
      // missing whatever the missing-value rule (an average of fewer periods would pass unmarked).
      bool beforeStart = false;
      if (kind == GTSCALC_KIND_MOVING_AVERAGE) {
        for (const std::int32_t item : list) {
          if (item < 0) {
            beforeStart = true;
            continue;
          }
          double v = 0.0;
          std::uint8_t f = 0;
          GLOG_CHECK(cells.Cell(rows[at] + item, &v, &f));
          if (f != 0) {
            complete = false;
            continue;
          }
          sum += v;
          ++counted;
        }
      } else {
        double v = 0.0;
        double previous = 0.0;
        std::uint8_t f = 1;
        std::uint8_t fp = 1;
        GLOG_CHECK(cells.Cell(rows[at] + list[0], &v, &f));
        if (list[1] >= 0) GLOG_CHECK(cells.Cell(rows[at] + list[1], &previous, &fp));
        if (f == 0 && fp == 0 && previous > 0.0) {
          sum = (v / previous - 1.0) * 100.0;
          counted = 1;
        } else {
          complete = false;
        }
      }
      const bool present = !beforeStart && counted > 0 && (complete || missingAsZero);
      values[at] = present ? sum / counted : 0.0;
      if (flags != nullptr) flags[at] = present ? 0 : 1;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// --- Cross products and listed reads -------------------------------------------------------------

Status GOrbis_ReadCellProduct(TableContext* ctx, const TimeSeriesConverter* converter,
                              const std::int32_t* const* lists, const std::int32_t* counts, double* values,
                              std::uint8_t* flags, std::int32_t capacity) {
  if (ctx == nullptr || lists == nullptr || counts == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::int32_t dims = ctx->dimensionCount;
  if (dims <= 0 || dims > ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  // The product in 64 bits: counts that multiply past 32 bits are refused, never wrapped.
  std::int64_t n = 1;
  for (std::int32_t d = 0; d < dims; ++d) {
    if (counts[d] <= 0) return GLOG_TRACE(STATUS_FAILURE);
    if (lists[d] == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    n *= counts[d];
    if (n >= ORBIS_CROSS_PRODUCT_LIMIT / dims) return GLOG_TRACE(STATUS_FAILURE);
  }
  if (capacity < n) return GLOG_TRACE(STATUS_FAILURE);
  if (values == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);

  bool converted = false;
  std::int32_t kind = 0;
  if (converter != nullptr) {
    GLOG_CHECK(converter->IsConverted(ctx->periodicity, &converted));
    GLOG_CHECK(converter->Settings().GetKind(&kind));
  }
  const bool change = converter != nullptr && !converted &&
                      (kind == GTSCALC_KIND_MOVING_AVERAGE || kind == GTSCALC_KIND_PERCENT_CHANGE);
  if (converter == nullptr || (!converted && !change)) {
    if (n > ORBIS_MAX_PLAIN_READ) return GLOG_TRACE(ORBIS_TOO_MANY_CELLS);
  }
  try {
    const auto cells = static_cast<std::size_t>(n);
    const auto count = static_cast<std::int32_t>(n);
    if (!converted && !change) {
      Folding folding;
      GLOG_CHECK(MakeFolding(ctx, &folding));
      std::vector<Run> runs;
      if (AscendingRuns(dims, lists, counts, &runs)) {
        GLOG_CHECK(ReadAscendingProduct(ctx, folding, lists, counts, runs, values, flags));
        return STATUS_OK;
      }
      // Lists in another order fold the addresses straight from the lists: every list entry is
      // checked once, and the last dimension's entries are added to each row's base.
      std::vector<std::vector<std::uint32_t>> parts(static_cast<std::size_t>(dims));
      std::int32_t below = 0;  // the shifts of the later dimensions
      for (std::int32_t d = dims - 1; d >= 0; --d) {
        std::vector<std::uint32_t>& part = parts[static_cast<std::size_t>(d)];
        part.resize(static_cast<std::size_t>(counts[d]));
        for (std::int32_t k = 0; k < counts[d]; ++k) {
          const std::int32_t item = lists[d][k];
          if (item < 0 || item >= folding.slots[d]) return GLOG_TRACE(ORBIS_BAD_ITEM);
          part[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(item) << below;
        }
        below += folding.shift[d];
      }
      std::vector<std::int32_t> addresses(cells);
      std::int32_t position[ORBIS_MAX_DIMENSIONS] = {};
      const std::vector<std::uint32_t>& lastPart = parts[static_cast<std::size_t>(dims - 1)];
      const auto rowLength = static_cast<std::size_t>(counts[dims - 1]);
      for (std::size_t at = 0; at < cells; at += rowLength) {
        std::uint32_t base = 0;
        for (std::int32_t d = 0; d + 1 < dims; ++d)
          base += parts[static_cast<std::size_t>(d)][static_cast<std::size_t>(position[d])];
        for (std::size_t k = 0; k < rowLength; ++k) addresses[at + k] = static_cast<std::int32_t>(base + lastPart[k]);
        for (std::int32_t d = dims - 2; d >= 0; --d) {
          if (++position[d] < counts[d]) break;
          position[d] = 0;
        }
      }
      GLOG_CHECK(ReadAddresses(ctx, count, addresses.data(), values, flags));
      return STATUS_OK;
    }
    // One array of n item indexes per dimension, the last dimension varying fastest.
    std::vector<std::vector<std::int32_t>> expanded(static_cast<std::size_t>(dims));
    std::vector<const std::int32_t*> arrays(static_cast<std::size_t>(dims));
    std::size_t repeat = 1;  // the product of the counts of the later dimensions
    for (std::int32_t d = dims - 1; d >= 0; --d) {
      std::vector<std::int32_t>& column = expanded[static_cast<std::size_t>(d)];
      column.resize(cells);
      const auto length = static_cast<std::size_t>(counts[d]);
      for (std::size_t i = 0; i < cells;)
        for (std::size_t k = 0; k < length; ++k)
          for (std::size_t r = 0; r < repeat; ++r) column[i++] = lists[d][k];
      repeat *= length;
      arrays[static_cast<std::size_t>(d)] = column.data();
    }
    if (converted) {
      GLOG_CHECK(GOrbis_ReadCellsAggregated(ctx, *converter, count, arrays.data(), values, flags));
    } else {
      GLOG_CHECK(GOrbis_ReadCellsChange(ctx, *converter, count, arrays.data(), values, flags));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_ReadCells(TableHandle handle, const GTsCalc* settings, const std::int32_t* const* lists,
                        const std::int32_t* counts, double* values, std::uint8_t* flags, std::int32_t capacity) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  std::shared_ptr<const TimeSeriesConverter> converter;
  GLOG_CHECK(GOrbis_GetConverter(ctx, settings, &converter));
  GLOG_CHECK(GOrbis_ReadCellProduct(ctx, converter.get(), lists, counts, values, flags, capacity));
  return STATUS_OK;
}

Status GOrbis_ReadCellsAt(TableHandle handle, const GTsCalc* settings, std::int32_t count,
                          const std::int32_t* const* items, double* values, std::uint8_t* flags) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  std::shared_ptr<const TimeSeriesConverter> converter;
  GLOG_CHECK(GOrbis_GetConverter(ctx, settings, &converter));
  if (converter != nullptr) {
    std::int32_t kind = 0;
    bool converted = false;
    GLOG_CHECK(converter->Settings().GetKind(&kind));
    GLOG_CHECK(converter->IsConverted(ctx->periodicity, &converted));
    if (kind == GTSCALC_KIND_MOVING_AVERAGE || kind == GTSCALC_KIND_PERCENT_CHANGE) {
      GLOG_CHECK(GOrbis_ReadCellsChange(ctx, *converter, count, items, values, flags));
      return STATUS_OK;
    }
    if (converted) {
      GLOG_CHECK(GOrbis_ReadCellsAggregated(ctx, *converter, count, items, values, flags));
      return STATUS_OK;
    }
  }
  GLOG_CHECK(GOrbis_ReadCellsPlain(ctx, count, items, values, flags));
  return STATUS_OK;
}
