// Writing cells: the bulk writer by address, the single-cell write cache in front of it, and the
// writer by item arrays.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "Log/log.h"
#include "Orbis/orbiscell_p.h"

namespace {

bool InUse(const OrbisDimensionState& dim, std::int32_t item) {
  return item >= 0 && item < dim.itemSlots && static_cast<std::size_t>(item) < dim.itemFlags.size() &&
         (dim.itemFlags[static_cast<std::size_t>(item)] & ORBIS_ITEM_IN_USE) != 0;
}

// The number of address bits of the table (the sum of the allocation shifts); 5000 when the table
// has no dimension or a shift is impossible.
Status AddressBits(const TableContext* ctx, std::int32_t* bits) {
  if (ctx->dimensionCount <= 0 || ctx->dimensionCount > ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t sum = 0;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    const std::int32_t shift = ctx->dims[static_cast<std::size_t>(d)].allocationShift;
    if (shift < 0 || shift > 31) return GLOG_TRACE(STATUS_FAILURE);
    sum += shift;
  }
  if (sum > 31) return GLOG_TRACE(STATUS_FAILURE);
  *bits = sum;
  return STATUS_OK;
}

// Whether every cell of items in use has an address that fits: each dimension's slots within its
// shift, the shifts together within 31 bits (GOrbis_CellAddress then refuses none of them).
bool AddressesFit(const TableContext* ctx) {
  if (ctx->dimensionCount <= 0 || ctx->dimensionCount > ORBIS_MAX_DIMENSIONS) return false;
  std::int32_t bits = 0;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    if (dim.allocationShift < 0 || dim.allocationShift > 31) return false;
    if (dim.itemSlots < 0 || static_cast<std::int64_t>(dim.itemSlots) > (std::int64_t{1} << dim.allocationShift))
      return false;
    bits += dim.allocationShift;
  }
  return bits <= 31;
}

// 5000 for an address outside the table's cells.
Status CheckAddresses(const TableContext* ctx, std::int32_t count, const std::int32_t* addresses) {
  std::int32_t bits = 0;
  GLOG_CHECK(AddressBits(ctx, &bits));
  const std::int64_t total = std::int64_t{1} << bits;
  for (std::int32_t i = 0; i < count; ++i) {
    if (addresses[i] < 0 || addresses[i] >= total) return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

// 5600 unless every item the address names is in use (the addresses are in range). Items below
// their dimension's first slot not in use need no look at a flag byte, so the common list is
// checked by comparisons alone, and searched cell by cell only when some item lies past it.
Status CheckAddressItems(const TableContext* ctx, std::int32_t count, const std::int32_t* addresses) {
  std::uint32_t low[ORBIS_MAX_DIMENSIONS] = {};
  std::uint32_t mask[ORBIS_MAX_DIMENSIONS] = {};
  std::uint32_t prefix[ORBIS_MAX_DIMENSIONS] = {};
  const std::int32_t dims = ctx->dimensionCount;
  std::uint32_t bits = 0;
  for (std::int32_t d = dims - 1; d >= 0; --d) {
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    const auto at = static_cast<std::size_t>(d);
    low[at] = bits;
    mask[at] = (std::uint32_t{1} << dim.allocationShift) - 1;
    std::uint32_t first = 0;
    while (InUse(dim, static_cast<std::int32_t>(first))) ++first;
    prefix[at] = first;
    bits += static_cast<std::uint32_t>(dim.allocationShift);
  }
  std::uint32_t past = 0;
  for (std::int32_t d = 0; d < dims; ++d) {
    const auto at = static_cast<std::size_t>(d);
    const std::uint32_t shift = low[at], m = mask[at], first = prefix[at];
    for (std::int32_t i = 0; i < count; ++i)
      past |= static_cast<std::uint32_t>(((static_cast<std::uint32_t>(addresses[i]) >> shift) & m) >= first);
  }
  if (past == 0) return STATUS_OK;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint32_t a = static_cast<std::uint32_t>(addresses[i]);
    for (std::int32_t d = ctx->dimensionCount - 1; d >= 0; --d) {
      const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
      const std::uint32_t mask = (std::uint32_t{1} << dim.allocationShift) - 1;
      if (!InUse(dim, static_cast<std::int32_t>(a & mask))) return GLOG_TRACE(ORBIS_BAD_ITEM);
      a >>= dim.allocationShift;
    }
  }
  return STATUS_OK;
}

// Whether no cell's block lies before the one of the cell before it.
bool BlocksAscend(std::int32_t count, const std::int32_t* addresses) {
  bool ascending = true;
  for (std::int32_t i = 1; i < count; ++i)
    ascending &= (addresses[i - 1] >> ORBIS_CELL_BLOCK_SHIFT) <= (addresses[i] >> ORBIS_CELL_BLOCK_SHIFT);
  return ascending;
}

// The cell indexes grouped by block: ascending block order, the given order within a block.
std::vector<std::int32_t> OrderByBlock(std::int32_t count, const std::int32_t* addresses) {
  std::vector<std::int32_t> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  if (!BlocksAscend(count, addresses)) {
    std::stable_sort(order.begin(), order.end(), [addresses](std::int32_t a, std::int32_t b) {
      return (addresses[a] >> ORBIS_CELL_BLOCK_SHIFT) < (addresses[b] >> ORBIS_CELL_BLOCK_SHIFT);
    });
  }
  return order;
}

Status Widen(NodexComponent* block, std::int32_t width) {
  if (static_cast<std::int32_t>(block->elementSize) >= width) return STATUS_OK;
  GLOG_CHECK(GNodex_ConvertComponent(block, static_cast<std::uint32_t>(width)));
  return STATUS_OK;
}

void ClearNoData(TableContext* ctx) {
  ctx->tableFlags &= ~ORBIS_TABLEFLAG_NO_DATA;
  ctx->tableInfoChanged = true;
}

bool IsBlockWidth(std::uint32_t size) { return size == 2 || size == 4 || size == 8; }

// The value a cell written in store mode holds: one written as missing is stored as 0, so that it
// reads back missing whatever value came with it (without missing values the flag means nothing).
double StoredValue(const TableContext* ctx, double value, bool missing) {
  return missing && ctx->missingSetting != 0 ? 0.0 : value;
}

// Whether two blocks have the same width, length and elements. Cell blocks are vectors: anything
// else is never taken for the same.
bool SameBlock(const StoredCellBlock& a, const NodexComponent& b) {
  if (a.rank != 1 || b.rank != 1 || a.elementSize != b.elementSize || a.dimension1 != b.dimension1) return false;
  const auto bytes = static_cast<std::size_t>(a.dimension1) * a.elementSize;
  return std::memcmp(a.elements, b.elements, bytes) == 0;
}

// Copies 2048 elements of one width into a wider block (exact: whole numbers into a wider type).
template <typename From, typename To>
void WidenElements(const std::uint8_t* from, std::uint8_t* to) {
  for (std::int32_t i = 0; i < ORBIS_CELLS_PER_BLOCK; ++i) {
    From v;
    std::memcpy(&v, from + static_cast<std::ptrdiff_t>(i) * sizeof(From), sizeof(From));
    const auto w = static_cast<To>(v);
    std::memcpy(to + static_cast<std::ptrdiff_t>(i) * sizeof(To), &w, sizeof(To));
  }
}

void CopyElements(const std::uint8_t* from, std::uint32_t fromSize, std::uint8_t* to, std::uint32_t toSize) {
  if (fromSize == toSize) {
    std::memcpy(to, from, static_cast<std::size_t>(ORBIS_CELLS_PER_BLOCK) * toSize);
  } else if (fromSize == 2 && toSize == 4) {
    WidenElements<std::int16_t, std::int32_t>(from, to);
  } else if (fromSize == 2) {
    WidenElements<std::int16_t, double>(from, to);
  } else {
    WidenElements<std::int32_t, double>(from, to);
  }
}

// Stores count cells into one block, cellAt(k) giving the offset, value and missing flag of the
// k-th: the block is read in place once, widened once to the width the cells need, and written
// once. Cells are stored in order, a later one of an offset replacing an earlier one, with the
// same bytes as when each was written by itself. given, when not null, is the block as stored now.
template <typename CellAt>
Status StoreBlock(TableContext* ctx, std::int32_t block, std::size_t count, const CellAt& cellAt,
                  const StoredCellBlock* given = nullptr) {
  StoredCellBlock view;
  if (given != nullptr) {
    view = *given;
  } else {
    std::int32_t components = 0;
    GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_DATA, &components));
    const NodexComponent* viewed = nullptr;
    if (block < components) GLOG_CHECK(GNodex_ViewComponent(ctx->file, ORBIS_SUBFILE_DATA, block, &viewed));
    if (viewed != nullptr) view = StoredCellBlock{viewed->elementSize, viewed->rank, viewed->dimension1, viewed->elements};
  }
  const StoredCellBlock* stored = view.elements != nullptr ? &view : nullptr;
  // An absent or empty block is 2048 16-bit zeros without an area.
  if (stored != nullptr && stored->rank == 1 && stored->dimension1 == 0) stored = nullptr;
  std::uint32_t size = 2;
  const std::uint8_t* storedArea = nullptr;
  if (stored != nullptr) {
    size = stored->elementSize;
    if (stored->rank != 1 || !IsBlockWidth(size)) return GLOG_TRACE(STATUS_FAILURE);
    const std::int32_t withArea = ORBIS_CELLS_PER_BLOCK + ORBIS_MISSING_AREA_BYTES / static_cast<std::int32_t>(size);
    if (stored->dimension1 == withArea) {
      storedArea = stored->elements + static_cast<std::ptrdiff_t>(ORBIS_CELLS_PER_BLOCK) * size;
    } else if (stored->dimension1 != ORBIS_CELLS_PER_BLOCK) {
      return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  std::int32_t width = static_cast<std::int32_t>(size);
  std::size_t firstDouble = count;  // the first cell that needs 8 bytes, when the block was narrower
  for (std::size_t k = 0; k < count && width < 8; ++k) {
    const auto [offset, value, missing] = cellAt(k);
    (void)offset;
    const std::int32_t needs = GOrbis_ChooseCellWidth(StoredValue(ctx, value, missing));
    if (needs == 8) firstDouble = k;
    width = std::max(width, needs);
  }
  // Making a component only allocates: the stored block stays in view until the write below. Its
  // elements are set once, from the stored block or to zeros.
  NodexComponent data;
  GLOG_CHECK(GNodex_AllocateComponent(&data, static_cast<std::uint32_t>(width), 1, ORBIS_CELLS_PER_BLOCK, 0));
  std::uint8_t area[ORBIS_MISSING_AREA_BYTES] = {};
  if (stored != nullptr) {
    CopyElements(stored->elements, size, data.elements, data.elementSize);
  } else {
    std::memset(data.elements, 0, static_cast<std::size_t>(ORBIS_CELLS_PER_BLOCK) * data.elementSize);
  }
  if (storedArea != nullptr) std::memcpy(area, storedArea, sizeof area);

  const std::int32_t setting = ctx->missingSetting;
  const bool records = (setting & 1) != 0;
  const bool zeroIsMissing = (setting & 3) == 3;
  // Every value fits the width whole (the width was chosen for it). Written one by one, a zero
  // stored while the block was narrower than 8 bytes was widened later to +0.0, whatever its sign.
  const bool narrowAtFirst = size < 8;
  for (std::size_t k = 0; k < count; ++k) {
    const auto [offset, value, missing] = cellAt(k);
    double v = StoredValue(ctx, value, missing);
    std::uint8_t* at = data.elements + static_cast<std::ptrdiff_t>(offset) * width;
    if (width == 2) {
      const auto stored = static_cast<std::int16_t>(v);
      std::memcpy(at, &stored, 2);
    } else if (width == 4) {
      const auto stored = static_cast<std::int32_t>(v);
      std::memcpy(at, &stored, 4);
    } else {
      if (v == 0.0 && narrowAtFirst && k < firstDouble) v = 0.0;
      std::memcpy(at, &v, 8);
    }
    if (!records) continue;
    const bool bit = zeroIsMissing ? (v == 0.0 && !missing) : missing;
    const auto mask = static_cast<std::uint8_t>(0x80u >> (offset & 7));
    area[offset >> 3] = bit ? static_cast<std::uint8_t>(area[offset >> 3] | mask)
                            : static_cast<std::uint8_t>(area[offset >> 3] & ~mask);
  }
  GLOG_CHECK(GOrbis_PackCellBlock(ctx, &data, area));
  // A block whose bytes come out as they are stored is left alone (cells rewritten with the values
  // they hold, such as groups calculated again): no copy into the cache, nothing journalled.
  if (stored != nullptr && SameBlock(*stored, data)) return STATUS_OK;
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_DATA, block, std::move(data)));
  return STATUS_OK;
}

struct BlockCell {
  std::int32_t offset;
  double value;
  bool missing;
};

// Writes the cells order(first) .. order(last - 1) of one block (the bulk writer's step 4); order
// gives a cell's index from its place.
template <typename Order>
Status WriteBlock(TableContext* ctx, std::int32_t block, const Order& order, std::size_t first, std::size_t last,
                  const std::int32_t* addresses, const double* values, const std::uint8_t* flags, bool add) {
  if (!add && values != nullptr) {
    return StoreBlock(ctx, block, last - first, [&](std::size_t k) {
      const std::size_t i = order(first + k);
      return BlockCell{addresses[i] & (ORBIS_CELLS_PER_BLOCK - 1), values[i], flags != nullptr && flags[i] != 0};
    });
  }
  std::int32_t components = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_DATA, &components));
  NodexComponent data;
  if (block < components) GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_DATA, block, &data));
  if (block >= components || (data.rank == 1 && data.dimension1 == 0)) {
    // Zeros written into a block that does not exist change nothing.
    if (values == nullptr) return STATUS_OK;
    GLOG_CHECK(GOrbis_MakeEmptyDataBlock(&data));
  }
  const std::uint32_t size = data.elementSize;
  if (data.rank != 1 || (size != 2 && size != 4 && size != 8)) return GLOG_TRACE(STATUS_FAILURE);
  std::uint8_t area[ORBIS_MISSING_AREA_BYTES] = {};
  const std::int32_t withArea = ORBIS_CELLS_PER_BLOCK + ORBIS_MISSING_AREA_BYTES / static_cast<std::int32_t>(size);
  if (data.dimension1 == withArea) {
    std::memcpy(area, data.elements + static_cast<std::ptrdiff_t>(ORBIS_CELLS_PER_BLOCK) * size, sizeof area);
    GLOG_CHECK(GNodex_ResizeComponent(&data, ORBIS_CELLS_PER_BLOCK, 0));
  } else if (data.dimension1 != ORBIS_CELLS_PER_BLOCK) {
    return GLOG_TRACE(STATUS_FAILURE);
  }

  for (std::size_t k = first; k < last; ++k) {
    const std::size_t i = order(k);
    const std::int32_t offset = addresses[i] & (ORBIS_CELLS_PER_BLOCK - 1);
    const bool missing = flags != nullptr && flags[i] != 0;
    // A cell is missing only with the value 0: one written as missing is stored as 0, so that it
    // reads back missing whatever value came with it (without missing values the flag means nothing).
    const double v = values == nullptr || (missing && !add && ctx->missingSetting != 0) ? 0.0 : values[i];
    if (!add) {
      GLOG_CHECK(Widen(&data, GOrbis_ChooseCellWidth(v)));
      GLOG_CHECK(GOrbis_SetMissingBit(ctx, area, offset, v, missing));
      OrbisSetCellValue(data.elements, data.elementSize, offset, v);
      continue;
    }
    // Adding a missing value changes nothing.
    if (missing) continue;
    GLOG_CHECK(Widen(&data, GOrbis_ChooseCellWidth(v)));
    double sum = OrbisCellValue(data.elements, data.elementSize, offset) + v;
    if (GOrbis_ChooseCellWidth(sum) > static_cast<std::int32_t>(data.elementSize)) {
      GLOG_CHECK(Widen(&data, GOrbis_ChooseCellWidth(sum)));
      sum = OrbisCellValue(data.elements, data.elementSize, offset) + v;
    }
    GLOG_CHECK(GOrbis_SetMissingBit(ctx, area, offset, sum, false));
    OrbisSetCellValue(data.elements, data.elementSize, offset, sum);
  }
  GLOG_CHECK(GOrbis_PackCellBlock(ctx, &data, area));
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_DATA, block, std::move(data)));
  return STATUS_OK;
}

// The cells of items in use, checked as GOrbis_CheckCellItems checks them, in pieces small enough
// to stay in the processor's cache: each piece's addresses are computed one dimension at a time
// (the tables' shifts, see AddressesFit) into a buffer of its own. An item below the dimension's
// first slot not in use needs no look at its flag byte, so the common piece is checked by
// comparisons alone.
class CellAddresses {
 public:
  static constexpr std::int32_t kPiece = 2048;

  CellAddresses(const TableContext* ctx, const std::int32_t* const* items) : ctx_(ctx), items_(items) {
    for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
      const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
      Dimension& to = dims_[static_cast<std::size_t>(d)];
      to.limit = static_cast<std::uint32_t>(std::clamp<std::int64_t>(
          std::min<std::int64_t>(dim.itemSlots, static_cast<std::int64_t>(dim.itemFlags.size())), 0, INT32_MAX));
      to.inUse = dim.itemFlags.data();
      to.shift = static_cast<std::uint32_t>(dim.allocationShift);
      to.prefix = 0;
      while (to.prefix < to.limit && (to.inUse[to.prefix] & ORBIS_ITEM_IN_USE) != 0) ++to.prefix;
    }
  }

  // The addresses of cells [first, first + n), n at most kPiece; *bad is set when some item is not
  // in use (or lies past the slots).
  const std::int32_t* Piece(std::int32_t first, std::int32_t n, bool* bad) {
    std::uint32_t* const out = piece_;
    bool wrong = false;
    for (std::int32_t d = 0; d < ctx_->dimensionCount; ++d) {
      const Dimension& dim = dims_[static_cast<std::size_t>(d)];
      const std::int32_t* const list = items_[d] + first;
      const std::uint32_t shift = dim.shift;
      const std::uint32_t prefix = dim.prefix;
      std::uint32_t past = 0;
      if (d == 0) {
        for (std::int32_t i = 0; i < n; ++i) {
          const auto item = static_cast<std::uint32_t>(list[i]);
          past |= static_cast<std::uint32_t>(item >= prefix);
          out[i] = item;
        }
      } else {
        for (std::int32_t i = 0; i < n; ++i) {
          const auto item = static_cast<std::uint32_t>(list[i]);
          past |= static_cast<std::uint32_t>(item >= prefix);
          out[i] = (out[i] << shift) | item;
        }
      }
      if (past == 0) continue;
      // Some item lies at or past the first slot not in use: each is looked up.
      if (dim.limit == 0) wrong = true;
      for (std::int32_t i = 0; i < n && !wrong; ++i) {
        const auto item = static_cast<std::uint32_t>(list[i]);
        wrong = item >= dim.limit || (dim.inUse[item] & ORBIS_ITEM_IN_USE) == 0;
      }
    }
    *bad = wrong;
    return reinterpret_cast<const std::int32_t*>(out);
  }

 private:
  struct Dimension {
    std::uint32_t limit;   // the items below both the slots and the flags kept
    std::uint32_t prefix;  // the items below the first one not in use
    std::uint32_t shift;
    const std::uint8_t* inUse;
  };
  const TableContext* ctx_;
  const std::int32_t* const* items_;
  Dimension dims_[ORBIS_MAX_DIMENSIONS];
  std::uint32_t piece_[kPiece];
};

// The cells of one block, [first, next run's first) of the cells written.
struct BlockRun {
  std::int32_t block;
  std::size_t first;
};

// What one stretch of the cells written holds: whether some item is not in use, whether its cells
// come block by block, and then its blocks in turn.
struct StretchCheck {
  bool bad = false;
  bool ordered = true;
  bool failed = false;  // no memory for the runs
  std::vector<BlockRun> runs;
};

// Checks the items of the cells [begin, end) and gives their offsets (offsets[k] that of cell k).
void CheckStretch(const TableContext* ctx, const std::int32_t* const* items, std::int32_t begin, std::int32_t end,
                  std::uint16_t* offsets, StretchCheck* out) {
  CellAddresses cells(ctx, items);
  std::int32_t last = -1;
  for (std::int32_t first = begin; first < end; first += CellAddresses::kPiece) {
    const std::int32_t n = std::min(CellAddresses::kPiece, end - first);
    bool bad = false;
    const std::int32_t* a = cells.Piece(first, n, &bad);
    if (bad) {
      out->bad = true;
      return;
    }
    std::uint16_t* const to = offsets + first;
    for (std::int32_t i = 0; i < n; ++i) to[i] = static_cast<std::uint16_t>(a[i] & (ORBIS_CELLS_PER_BLOCK - 1));
    if (!out->ordered) continue;
    bool rising = (a[0] >> ORBIS_CELL_BLOCK_SHIFT) >= last;
    for (std::int32_t i = 1; i < n; ++i) {
      rising &= (a[i] >> ORBIS_CELL_BLOCK_SHIFT) >= (a[i - 1] >> ORBIS_CELL_BLOCK_SHIFT);
    }
    out->ordered = rising;
    if (!rising) continue;
    // The blocks rise: where each one's cells end is found by halving.
    for (std::int32_t i = 0; i < n;) {
      const std::int32_t block = a[i] >> ORBIS_CELL_BLOCK_SHIFT;
      const std::int32_t* stop = std::partition_point(
          a + i, a + n, [block](std::int32_t x) { return (x >> ORBIS_CELL_BLOCK_SHIFT) <= block; });
      if (block != last) {
        try {
          out->runs.push_back(BlockRun{block, static_cast<std::size_t>(first + i)});
        } catch (...) {
          out->failed = true;
          return;
        }
      }
      last = block;
      i = static_cast<std::int32_t>(stop - a);
    }
  }
}

// Checks every item (5600 as GOrbis_CheckCellItems gives it) and tells whether the cells come block
// by block: no cell's block lies before the one of the cell before it. When they do, *runs gets
// the blocks in turn and offsets (count of them) each cell's offset in its block. A long list is
// checked in stretches on several threads at once (the check is bound by the processor, not the
// memory), the stretches then joined in turn.
Status CheckItemsInBlockOrder(const TableContext* ctx, std::int32_t count, const std::int32_t* const* items,
                              bool* inOrder, std::vector<BlockRun>* runs, std::uint16_t* offsets) {
  *inOrder = false;
  bool lists = items != nullptr && ctx->dimensionCount > 0;
  for (std::int32_t d = 0; lists && d < ctx->dimensionCount; ++d) lists = items[d] != nullptr;
  // A list missing: the full check says which status.
  if (!lists) return GOrbis_CheckCellItems(ctx, count, items);
  constexpr std::int32_t kStretch = 1 << 16;
  constexpr std::int32_t kMostThreads = 4;
  const std::int32_t stretches =
      std::clamp<std::int32_t>(count / kStretch, 1,
                               std::min<std::int32_t>(kMostThreads, static_cast<std::int32_t>(
                                                                        std::max(1u, std::thread::hardware_concurrency()))));
  // Each stretch a whole number of pieces.
  const std::int32_t pieces = (count + CellAddresses::kPiece - 1) / CellAddresses::kPiece;
  const std::int32_t each = (pieces + stretches - 1) / stretches * CellAddresses::kPiece;
  std::vector<StretchCheck> checks(static_cast<std::size_t>(stretches));
  std::vector<std::thread> helpers;
  auto stretch = [&](std::int32_t s) {
    const std::int32_t begin = std::min(count, s * each);
    const std::int32_t end = std::min(count, begin + each);
    CheckStretch(ctx, items, begin, end, offsets, &checks[static_cast<std::size_t>(s)]);
  };
  std::int32_t started = 1;
  for (; started < stretches; ++started) {
    try {
      helpers.emplace_back(stretch, started);
    } catch (...) {
      break;  // no thread: the rest are checked here
    }
  }
  stretch(0);
  for (std::int32_t s = started; s < stretches; ++s) stretch(s);
  for (std::thread& t : helpers) t.join();
  bool ordered = true;
  std::int32_t last = -1;
  for (StretchCheck& c : checks) {
    if (c.bad) return GLOG_TRACE(ORBIS_BAD_ITEM);
    if (c.failed) return GLOG_TRACE(STATUS_NO_MEMORY);
    ordered = ordered && c.ordered && (c.runs.empty() || c.runs.front().block >= last);
    if (!ordered) continue;
    // A block that goes on from the stretch before is one run.
    const std::size_t from = !c.runs.empty() && c.runs.front().block == last ? 1 : 0;
    runs->insert(runs->end(), c.runs.begin() + static_cast<std::ptrdiff_t>(from), c.runs.end());
    if (!c.runs.empty()) last = c.runs.back().block;
  }
  *inOrder = ordered;
  return STATUS_OK;
}

// Stores the cells [first, last) of one block (offsets[k] the offset of cell first + k) as the
// writer by item arrays stores them: see GOrbis_WriteCellsAtCore.
Status WriteBlockCells(TableContext* ctx, std::int32_t block, std::size_t first, std::size_t last,
                       const std::uint16_t* offsets, const double* values, const std::uint8_t* flags,
                       std::uint8_t* blockFlags) {
  const bool missingValues = flags != nullptr && ctx->missingSetting != 0;
  auto valueOf = [&](std::size_t i) { return missingValues && flags[i] != 0 ? 0.0 : values[i]; };
  // The width the cells need, and the first that needs 8 bytes.
  std::int32_t needs = 2;
  std::size_t firstDouble = last;
  for (std::size_t i = first; i < last; ++i) {
    const std::int32_t w = GOrbis_ChooseCellWidthTolerant(valueOf(i));
    if (w == 8) {
      firstDouble = i;
      needs = 8;
      break;
    }
    needs = std::max(needs, w);
  }
  NodexComponent data;
  std::uint32_t before = 2;
  GLOG_CHECK(GOrbis_ReadCellBlockAtWidth(ctx->file, ORBIS_SUBFILE_DATA, block, ctx->missingSetting,
                                         static_cast<std::uint32_t>(needs), &data, blockFlags, &before));
  // Written one by one, the cells before the first that needs 8 bytes went into a narrower block,
  // whole (truncated), and were then widened with it: they are stored so here as well.
  const std::size_t narrowEnd = before < 8 && needs == 8 ? firstDouble : first;
  std::uint8_t* const elements = data.elements;
  const std::uint32_t size = data.elementSize;
  for (std::size_t i = first; i < narrowEnd; ++i) {
    OrbisSetCellValue(elements, size, offsets[i - first],
                      static_cast<double>(static_cast<std::int32_t>(std::trunc(valueOf(i)))));
  }
  if (size == 8 && !missingValues) {
    for (std::size_t i = narrowEnd; i < last; ++i) {
      std::memcpy(elements + static_cast<std::ptrdiff_t>(offsets[i - first]) * 8, values + i, 8);
    }
  } else {
    for (std::size_t i = narrowEnd; i < last; ++i) OrbisSetCellValue(elements, size, offsets[i - first], valueOf(i));
  }
  if (flags != nullptr) {
    for (std::size_t i = first; i < last; ++i) blockFlags[offsets[i - first]] = flags[i];
  }
  GLOG_CHECK(GOrbis_WriteCellBlock(ctx->file, ORBIS_SUBFILE_DATA, &block, ctx->missingSetting, &data, blockFlags,
                                   true));
  return STATUS_OK;
}

}  // namespace

// --- The bulk writer ----------------------------------------------------------------------------

Status GOrbis_WriteCellsCore(TableContext* ctx, const std::int32_t* addresses, const double* values,
                             const std::uint8_t* missing, std::int32_t count, std::int32_t mode) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const bool add = mode == ORBIS_WRITE_ADD;
  if (add && values == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (count == 0) return STATUS_OK;
  if (addresses == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Every address is checked before anything is written.
  GLOG_CHECK(CheckAddresses(ctx, count, addresses));
  try {
    // Cells that come block by block (the common case) are taken in place, without a list of
    // their order.
    const bool ascending = BlocksAscend(count, addresses);
    std::vector<std::int32_t> sorted;
    if (!ascending) sorted = OrderByBlock(count, addresses);
    ClearNoData(ctx);
    const auto run = [&](const auto& order) -> Status {
      const auto n = static_cast<std::size_t>(count);
      for (std::size_t first = 0; first < n;) {
        const std::int32_t block = addresses[order(first)] >> ORBIS_CELL_BLOCK_SHIFT;
        std::size_t last = first + 1;
        while (last < n && (addresses[order(last)] >> ORBIS_CELL_BLOCK_SHIFT) == block) ++last;
        GLOG_CHECK(WriteBlock(ctx, block, order, first, last, addresses, values, missing, add));
        first = last;
      }
      return STATUS_OK;
    };
    if (ascending) {
      GLOG_CHECK(run([](std::size_t k) { return k; }));
    } else {
      GLOG_CHECK(run([&sorted](std::size_t k) { return static_cast<std::size_t>(sorted[k]); }));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_StoreBlockCells(TableContext* ctx, std::int32_t block, const std::int32_t* offsets, const double* values,
                              const std::uint8_t* missing, std::int32_t count, const StoredCellBlock* stored) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (count < 0 || block < 0 || block > (0x7FFFFFFF >> ORBIS_CELL_BLOCK_SHIFT)) return GLOG_TRACE(STATUS_FAILURE);
  if (count == 0) return STATUS_OK;
  if (offsets == nullptr || values == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  for (std::int32_t k = 0; k < count; ++k) {
    if (offsets[k] < 0 || offsets[k] >= ORBIS_CELLS_PER_BLOCK) return GLOG_TRACE(STATUS_FAILURE);
  }
  try {
    ClearNoData(ctx);
    GLOG_CHECK(StoreBlock(
        ctx, block, static_cast<std::size_t>(count),
        [&](std::size_t k) { return BlockCell{offsets[k], values[k], missing != nullptr && missing[k] != 0}; }, stored));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_WriteCells(TableHandle handle, std::int32_t count, const std::int32_t* addresses, const double* values,
                         const std::uint8_t* flags, std::int32_t mode) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  if (mode == ORBIS_WRITE_ADD && values == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (count == 0) return STATUS_OK;
  if (addresses == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(CheckAddresses(ctx, count, addresses));
  GLOG_CHECK(CheckAddressItems(ctx, count, addresses));
  GLOG_CHECK(GOrbis_WriteCellsCore(ctx, addresses, values, flags, count, mode));
  return STATUS_OK;
}

// --- The write cache ------------------------------------------------------------------------------

Status GOrbis_PutCell(TableHandle handle, const std::int32_t* items, double value, std::uint8_t flag,
                      std::int32_t mode) {
  if (items == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  std::int32_t address = 0;
  GLOG_CHECK(GOrbis_CellAddress(ctx, items, &address));
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    if (!InUse(ctx->dims[static_cast<std::size_t>(d)], items[d])) return GLOG_TRACE(ORBIS_BAD_ITEM);
  }
  if (!ctx->cellCache.active) GLOG_CHECK(GOrbis_CreateCellCache(ctx));
  GLOG_CHECK(GOrbis_PutCachedCell(ctx, address, value, flag != 0, mode));
  return STATUS_OK;
}

Status GOrbis_FlushCells(TableHandle handle) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_FlushCellCache(ctx));
  return STATUS_OK;
}

// --- The writer by item arrays ------------------------------------------------------------------

Status GOrbis_CheckCellItems(const TableContext* ctx, std::int32_t count, const std::int32_t* const* items) {
  if (ctx == nullptr || items == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (ctx->dimensionCount <= 0) return GLOG_TRACE(STATUS_FAILURE);
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    if (items[d] == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    // The items below both the slots and the flags kept; the list is checked without a branch a
    // cell and searched only when some item is not in use.
    const auto limit = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(std::min<std::int64_t>(dim.itemSlots, static_cast<std::int64_t>(dim.itemFlags.size())),
                                 0, INT32_MAX));
    const std::int32_t* const list = items[d];
    bool bad = count > 0 && limit == 0;
    if (!bad) {
      const std::uint8_t* const inUse = dim.itemFlags.data();
      for (std::int32_t i = 0; i < count; ++i) {
        const auto item = static_cast<std::uint32_t>(list[i]);
        const bool below = item < limit;
        bad |= !below || (inUse[below ? item : 0] & ORBIS_ITEM_IN_USE) == 0;
      }
    }
    if (bad) return GLOG_TRACE(ORBIS_BAD_ITEM);
  }
  return STATUS_OK;
}

Status GOrbis_WriteCellsAtCore(TableContext* ctx, std::int32_t count, const std::int32_t* const* items,
                               const double* values, const std::uint8_t* flags) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (count < 0) return GLOG_TRACE(STATUS_FAILURE);
  if (count == 0) return STATUS_OK;
  if (values == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Every item is checked before anything is written.
  const bool fit = AddressesFit(ctx);
  if (fit) {
    // Cells that come block by block (the common case) are written in one pass, each block read,
    // widened and written once, without a list of every cell's address.
    bool inOrder = false;
    try {
      std::vector<BlockRun> runs;
      const std::unique_ptr<std::uint16_t[]> offsets(new std::uint16_t[static_cast<std::size_t>(count)]);
      GLOG_CHECK(CheckItemsInBlockOrder(ctx, count, items, &inOrder, &runs, offsets.get()));
      if (inOrder) {
        std::vector<std::uint8_t> blockFlags(ORBIS_CELLS_PER_BLOCK);
        for (std::size_t r = 0; r < runs.size(); ++r) {
          const std::size_t first = runs[r].first;
          const std::size_t last = r + 1 < runs.size() ? runs[r + 1].first : static_cast<std::size_t>(count);
          GLOG_CHECK(WriteBlockCells(ctx, runs[r].block, first, last, offsets.get() + first, values, flags,
                                     blockFlags.data()));
        }
      }
    }
    GLOG_CATCH_ALL
    if (inOrder) {
      ClearNoData(ctx);
      return STATUS_OK;
    }
  } else {
    GLOG_CHECK(GOrbis_CheckCellItems(ctx, count, items));
  }
  try {
    std::vector<std::int32_t> addresses(static_cast<std::size_t>(count));
    if (fit) {
      // Every item is in use, so below its dimension's slots: the address is its shifted items.
      std::int32_t* const out = addresses.data();
      for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
        const std::int32_t shift = ctx->dims[static_cast<std::size_t>(d)].allocationShift;
        const std::int32_t* const list = items[d];
        for (std::int32_t i = 0; i < count; ++i) {
          out[i] = static_cast<std::int32_t>((static_cast<std::uint32_t>(out[i]) << shift) |
                                             static_cast<std::uint32_t>(list[i]));
        }
      }
    } else {
      std::vector<std::int32_t> cell(static_cast<std::size_t>(ctx->dimensionCount));
      for (std::int32_t i = 0; i < count; ++i) {
        for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) cell[static_cast<std::size_t>(d)] = items[d][i];
        GLOG_CHECK(GOrbis_CellAddress(ctx, cell.data(), &addresses[static_cast<std::size_t>(i)]));
      }
    }
    // Blocks in the order of their first cell, the given order within a block.
    std::vector<std::int32_t> order = OrderByBlock(count, addresses.data());
    struct Group {
      std::size_t first;
      std::size_t last;
    };
    std::vector<Group> groups;
    for (std::size_t k = 0; k < order.size();) {
      std::size_t last = k + 1;
      const std::int32_t block = addresses[static_cast<std::size_t>(order[k])] >> ORBIS_CELL_BLOCK_SHIFT;
      while (last < order.size() && (addresses[static_cast<std::size_t>(order[last])] >> ORBIS_CELL_BLOCK_SHIFT) == block)
        ++last;
      groups.push_back({k, last});
      k = last;
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [&order](const Group& a, const Group& b) { return order[a.first] < order[b.first]; });

    std::vector<std::uint8_t> blockFlags(ORBIS_CELLS_PER_BLOCK);
    for (const Group& group : groups) {
      std::int32_t block = addresses[static_cast<std::size_t>(order[group.first])] >> ORBIS_CELL_BLOCK_SHIFT;
      NodexComponent data;
      GLOG_CHECK(GOrbis_ReadCellBlock(ctx->file, ORBIS_SUBFILE_DATA, block, ctx->missingSetting, &data,
                                      blockFlags.data()));
      // A cell is missing only with the value 0: one written as missing is stored as 0, so that
      // it reads back missing whatever value came with it.
      const bool missingValues = flags != nullptr && ctx->missingSetting != 0;
      auto valueOf = [&](std::size_t i) { return missingValues && flags[i] != 0 ? 0.0 : values[i]; };
      // The block is widened once, to the width its cells need. Written one by one, the cells
      // before the first that needs 8 bytes went into a narrower block, whole (truncated), and
      // were then widened with it: they are stored so here as well.
      const std::int32_t before = static_cast<std::int32_t>(data.elementSize);
      std::int32_t width = before;
      std::size_t firstDouble = group.last;
      for (std::size_t k = group.first; k < group.last && width < 8; ++k) {
        const std::int32_t needs = GOrbis_ChooseCellWidthTolerant(valueOf(static_cast<std::size_t>(order[k])));
        if (needs == 8) firstDouble = k;
        width = std::max(width, needs);
      }
      GLOG_CHECK(Widen(&data, width));
      const bool narrowFirst = before < 8 && width == 8;
      for (std::size_t k = group.first; k < group.last; ++k) {
        const auto i = static_cast<std::size_t>(order[k]);
        const std::int32_t offset = addresses[i] & (ORBIS_CELLS_PER_BLOCK - 1);
        double value = valueOf(i);
        if (narrowFirst && k < firstDouble) value = static_cast<double>(static_cast<std::int32_t>(std::trunc(value)));
        OrbisSetCellValue(data.elements, data.elementSize, offset, value);
        if (flags != nullptr) blockFlags[static_cast<std::size_t>(offset)] = flags[i];
      }
      GLOG_CHECK(GOrbis_WriteCellBlock(ctx->file, ORBIS_SUBFILE_DATA, &block, ctx->missingSetting, &data,
                                       blockFlags.data(), true));
    }
  }
  GLOG_CATCH_ALL
  ClearNoData(ctx);
  return STATUS_OK;
}

Status GOrbis_WriteCellsAt(TableHandle handle, std::int32_t count, const std::int32_t* const* items,
                           const double* values, const std::uint8_t* flags) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  GLOG_CHECK(GOrbis_WriteCellsAtCore(ctx, count, items, values, flags));
  return STATUS_OK;
}

Status GOrbis_WriteCellsDirect(TableHandle handle, std::int32_t count, const std::int32_t* const* items,
                               const double* values, const std::uint8_t* flags) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  std::vector<std::uint8_t> present;
  if (flags == nullptr && count > 0) {
    try {
      present.assign(static_cast<std::size_t>(count), 0);
    }
    GLOG_CATCH_ALL
    flags = present.data();
  }
  GLOG_CHECK(GOrbis_WriteCellsAtCore(ctx, count, items, values, flags));
  return STATUS_OK;
}
