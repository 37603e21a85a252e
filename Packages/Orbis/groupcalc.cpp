// Group calculation: the cells of every group item computed from its members' cells, member-list
// sums first (later dimensions first, inner groups before outer ones), formulas after them.
//
// Results are kept in memory until every group is computed and only then written, so a calculation
// that is cancelled or fails while computing leaves the table's cells as they were. A group computed
// later reads the results of those computed before it from the same memory.
//
// Cells are read through a cache of decoded blocks (values as doubles, missing flags, the results
// so far laid over them). A table of up to 1024 blocks is decoded whole into flat arrays indexed by
// cell address, and groups are summed straight from them (those of the late dimensions a slab at a
// time as soon as the slab is decoded); a larger one goes through a
// direct-mapped cache of 256 blocks, so the members of a group that share blocks read each block
// once per chunk of cross cells rather than once per member.
#include <algorithm>
#include <cmath>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscalc.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbisgrp_p.h"
#include "Parse/parse.h"

namespace {

constexpr std::int32_t kChunk = 2048;
constexpr std::int32_t kReportDimension = 18;  // text 5850
constexpr std::int32_t kReportOrder = 19;      // text 5892
constexpr std::int32_t kReportGroup = 20;      // text 5851
constexpr std::int32_t kMaxNames = 255;
// Decoded blocks kept (direct-mapped by block number): 256 (about 4.7 MB), or every block of
// the table while that takes at most 1024 (about 19 MB), so that each block of a table of up to
// 2 million cell places is read and decoded once (the resident case).
constexpr std::size_t kLeastCacheSlots = 256;
constexpr std::size_t kMostCacheSlots = 1024;
// A slab's groups are summed as the slab is decoded when it takes at most 2^kSlabBlockBits blocks
// (256 KB of values).
constexpr std::int32_t kSlabBlockBits = 4;

struct Cell {
  double value = 0;
  bool missing = false;
};

// A result at its offset in its block; later results of one cell replace earlier ones.
struct Result {
  std::int32_t offset = 0;
  Cell cell;
};

// One cached data block as doubles and missing flags, with the results so far.
struct DecodedBlock {
  std::int32_t block = -1;
  const double* values = nullptr;
  const std::uint8_t* missing = nullptr;
};

// Bytes appended one run after another, each run starting on 16 bytes, kept from one use to the
// next. They are read again only after a long while (when the results are written), so they are
// copied in without passing through the processor's caches where it can.
class KeptBytes {
 public:
  void Clear() { used_ = 0; }
  // Appends n bytes and gives where they start.
  std::size_t Append(const std::uint8_t* from, std::size_t n) {
    const std::size_t at = (used_ + 15) & ~std::size_t{15};
    const std::size_t need = (at + n + 15) / 16;
    if (need > words_.size()) words_.resize(std::max(need, words_.size() * 2));
    std::uint8_t* to = Data() + at;
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= n; k += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
#endif
    std::memcpy(to + k, from + k, n - k);
    used_ = at + n;
    return at;
  }
  std::uint8_t* Data() { return reinterpret_cast<std::uint8_t*>(words_.data()); }

 private:
  struct alignas(16) Word {
    std::uint8_t bytes[16];
  };
  std::vector<Word> words_;
  std::size_t used_ = 0;
};

// The cache's arrays, kept from one calculation to the next (at most the resident case's 19 MB):
// fresh pages cost a fault each on first use, which took longer than the decoding itself. A
// resident table's blocks are also kept as stored (at most about 17 MB more), so that its results
// are stored without reading each block a second time.
struct CacheArrays {
  std::unique_ptr<double[]> values;
  std::unique_ptr<std::uint8_t[]> missing;
  std::size_t slots = 0;
  KeptBytes storedBytes;
  // Per slot: 1 + the flag of its cells while it holds the cells of an absent block (zeros) and
  // nothing was written over them since, else 0; such a slot is not filled again for another
  // absent block.
  std::vector<std::uint8_t> absentSlots;
};

// Where a resident block's stored form lies in the kept bytes (no bytes: absent or empty).
struct StoredAt {
  std::uint32_t elementSize = 0;
  std::uint32_t rank = 0;
  std::int32_t dimension1 = 0;
  std::size_t at = 0;
  std::size_t bytes = 0;
};

CacheArrays& KeptCacheArrays() {
  static CacheArrays kept;
  return kept;
}

// to[k] += from[k] for k < n, two at a time where the processor can: each sum takes one addition,
// so every sum is the same as added one by one.
void AddRun(double* __restrict to, const double* __restrict from, std::size_t n) {
  std::size_t k = 0;
#if defined(__SSE2__)
  for (; k + 4 <= n; k += 4) {
    _mm_storeu_pd(to + k, _mm_add_pd(_mm_loadu_pd(to + k), _mm_loadu_pd(from + k)));
    _mm_storeu_pd(to + k + 2, _mm_add_pd(_mm_loadu_pd(to + k + 2), _mm_loadu_pd(from + k + 2)));
  }
#endif
  for (; k < n; ++k) to[k] += from[k];
}

// sums[i] = the sum of cells[bases[i] + offset] over the offsets, taken in their order, for i < n:
// four group cells at a time, so that their additions do not wait for one another.
void SumCells(const double* cells, const std::int32_t* bases, std::size_t n, const std::vector<std::int32_t>& offsets,
              double* sums) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const double* a = cells + bases[i];
    const double* b = cells + bases[i + 1];
    const double* c = cells + bases[i + 2];
    const double* d = cells + bases[i + 3];
    double sa = 0, sb = 0, sc = 0, sd = 0;
    for (const std::int32_t offset : offsets) {
      sa += a[offset];
      sb += b[offset];
      sc += c[offset];
      sd += d[offset];
    }
    sums[i] = sa;
    sums[i + 1] = sb;
    sums[i + 2] = sc;
    sums[i + 3] = sd;
  }
  for (; i < n; ++i) {
    const double* at = cells + bases[i];
    double sum = 0;
    for (const std::int32_t offset : offsets) sum += at[offset];
    sums[i] = sum;
  }
}

// Untraced for a cancel.
Status Pass(Status st) { return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st); }

#define CALC_CHECK(expr)                      \
  do {                                        \
    const Status calc_st_ = (expr);           \
    if (calc_st_ != STATUS_OK) return Pass(calc_st_); \
  } while (0)

// The work area of a member-list group for one chunk of cross cells: per cross cell its sum, the
// number of members that contributed and whether it became missing; and the runs of cross cells at
// consecutive addresses.
struct ListSums {
  struct Run {
    std::size_t first;
    std::size_t length;
  };
  std::vector<double> sums;
  std::vector<std::int32_t> contributions;
  std::vector<std::uint8_t> missing;
  std::vector<Run> runs;
};

// Later dimensions first, then deeper groups (higher levels) first.
bool GOrbis_CompareGroupPlaces(const GroupOrderRecord& a, const GroupOrderRecord& b) {
  if (a.dimension != b.dimension) return a.dimension > b.dimension;
  return a.level > b.level;
}

// Member-list groups before computed ones (formulas), then by place.
bool GOrbis_CompareGroupRecords(const GroupOrderRecord& a, const GroupOrderRecord& b) {
  const bool aComputed = a.type == 2;
  const bool bComputed = b.type == 2;
  if (aComputed != bComputed) return !aComputed;
  return GOrbis_CompareGroupPlaces(a, b);
}

// The records in calculation order (progress range 5 to 10).
Status GOrbis_SortGroupRecords(std::vector<GroupOrderRecord>* records);

class Calculation {
 public:
  explicit Calculation(TableContext* ctx) : ctx_(ctx) {}

  Status GOrbis_CalculateGroupsCore();

 private:
  // The groups of each dimension (none in a time series), from the last dimension to the first,
  // and their total.
  Status GOrbis_CountTableGroups(std::vector<std::int32_t>* counts, std::int32_t* total);
  // Every group's record, dimension by dimension from the last, each with its level and type from
  // the ordering check.
  Status GOrbis_CollectGroupRecords(const std::vector<std::int32_t>& counts, std::int32_t total,
                                    std::vector<GroupOrderRecord>* records);
  // Computes the groups in their sorted order (i of groups), every block of a resident table decoded first.
  Status GOrbis_CalculateGroupList(const std::vector<GroupOrderRecord>& records, std::int64_t blocks);
  // One group (i of groups): reported, then summed or computed by its type; type 7 keeps its cells.
  Status GOrbis_CalculateGroup(const GroupOrderRecord& group, std::int32_t i, std::int32_t groups);
  Status GOrbis_ListItemsInUse(std::int32_t d, std::vector<std::int32_t>* items) const;
  // The cross cells of every dimension but g: their base addresses, the last dimension fastest, and
  // when crossItems is given, their items by dimension.
  Status CrossBases(std::int32_t g, std::vector<std::int32_t>* bases, std::vector<std::vector<std::int32_t>>* crossItems) {
    return CrossBasesOf(~(std::uint32_t{1} << g), bases, crossItems);
  }
  // The same over the items in use of the dimensions d whose bit (1 << d) is set in dimensions; the
  // other dimensions' parts are 0.
  Status CrossBasesOf(std::uint32_t dimensions, std::vector<std::int32_t>* bases,
                      std::vector<std::vector<std::int32_t>>* crossItems);
  // Reads cells (address) with the results so far laid over the file.
  Status ReadCells(const std::vector<std::int32_t>& addresses, std::vector<Cell>* cells);
  // Sets up the cache for the table's blocks; a resident table has every block decoded at once,
  // and the first records' groups that are slab groups (see StartSlabGroups) are computed as their
  // blocks are decoded: *taken says how many.
  Status StartCache(std::int64_t blocks, const std::vector<GroupOrderRecord>& records, std::size_t* taken);
  // A slab is the cells of one item of each dimension before a given one: the table's late
  // dimensions are the slabs' own. The first records that are member-list groups of late
  // dimensions, whose slabs take at most 2^kSlabBlockBits blocks, are each summed a slab at a time as
  // soon as the slab's blocks are decoded, while its cells are still in the processor's caches.
  // A group of a late dimension reads and writes only cells of the slab it sums, so taking the
  // groups slab by slab, each slab's in their order, gives every cell the sum it gets when each
  // group is taken whole in turn. Says how many records are taken, each reported as when computed.
  Status StartSlabGroups(const std::vector<GroupOrderRecord>& records, std::size_t* taken);
  // The slab groups of every slab that ends within blocks 0 to b, which are decoded.
  Status SumSlabGroups(std::int32_t b);
  // The decoded block b from the cache, read on a miss (a read ticks the progress sink).
  Status Decoded(std::int32_t b, DecodedBlock* out);
  void Store(std::int32_t address, const Cell& cell);
  // A member-list group's members as offsets from a cross cell's base address; a member that is no
  // item in use is damage.
  Status GOrbis_ListMemberOffsets(const GroupOrderRecord& group, std::vector<std::int32_t>* offsets);
  // A member-list group: its cross cells a chunk at a time, each chunk summed and stored.
  Status GOrbis_CalculateListGroup(const GroupOrderRecord& group);
  // The group cells (item of dimension g, its members at offsets) of n cross cells (base addresses).
  Status SumAndStore(std::int32_t g, std::int32_t item, const std::vector<std::int32_t>& offsets,
                     const std::int32_t* bases, std::size_t n, ListSums* work);
  // The sums of one chunk of n cross cells (base addresses) over the members (their offsets).
  Status GOrbis_SumListGroup(const std::int32_t* chunk, std::size_t n, const std::vector<std::int32_t>& offsets,
                             std::int32_t shift, ListSums* work);
  Status GOrbis_CalculateFormulaGroup(const GroupOrderRecord& group);
  // One group cell of a formula of dimension g, from the cells its names give (named[k][i]): 0 and
  // missing where the cell crosses a computed group of another dimension (the cross cell's items
  // crossItems[d][cross]), else the formula's value, a missing cell counting 0 when the option is on.
  Status GOrbis_EvaluateGroupFormula(std::int32_t g, FormulaTree* tree, const std::vector<std::vector<Cell>>& named,
                                     std::size_t i, const std::vector<std::vector<std::int32_t>>& crossItems,
                                     std::size_t cross, std::vector<FormulaValue>* slots, Cell* out);
  Status Report(const GroupOrderRecord& group, std::int32_t percent);
  bool IsComputedGroup(std::int32_t d, std::int32_t item) const {
    const std::uint8_t flag = ctx_->dims[static_cast<std::size_t>(d)].itemFlags[static_cast<std::size_t>(item)];
    return (flag & ORBIS_ITEM_GROUP) != 0 && ((flag & ORBIS_ITEM_GROUP_TYPE_MASK) >> 2) == 2;
  }
  std::int32_t ShiftAfter(std::int32_t d) const {
    std::int32_t s = 0;
    for (std::int32_t e = d + 1; e < ctx_->dimensionCount; ++e) s += ctx_->dims[static_cast<std::size_t>(e)].allocationShift;
    return s;
  }
  Status WriteResults();

  TableContext* ctx_;
  // Resident: every block as stored, by block number (its bytes in KeptCacheArrays().storedBytes).
  std::vector<StoredAt> stored_;
  // The results by block, in the order they were computed (a resident table keeps its results in
  // the flat arrays instead, each result cell marked by its bit in resultMarks_).
  std::unordered_map<std::int32_t, std::vector<Result>> results_;
  std::vector<std::uint64_t> resultMarks_;
  std::vector<Result>* lastResults_ = nullptr;  // the list of lastResultBlock_
  std::int32_t lastResultBlock_ = -1;
  // The cache: slot s holds a block's 2048 values and missing flags from s * 2048 on. When
  // resident_, slot b holds block b, so that a cell's place in the arrays is its address.
  std::vector<std::int32_t> slotBlocks_;
  double* values_ = nullptr;
  std::uint8_t* missing_ = nullptr;
  std::uint8_t* absentSlots_ = nullptr;  // KeptCacheArrays().absentSlots
  std::size_t cacheSlots_ = 0;
  bool resident_ = false;
  // The slab groups in calculation order, each with its members and its cross cells within a slab
  // (addresses from the slab's start); the slabs' start addresses in order, the next to sum, and
  // the cells a slab takes (a power of 2).
  struct SlabGroup {
    std::int32_t dimension = 0;
    std::int32_t item = 0;
    std::vector<std::int32_t> offsets;
    std::vector<std::int32_t> bases;
  };
  std::vector<SlabGroup> slabGroups_;
  std::vector<std::int32_t> slabStarts_;
  std::size_t nextSlab_ = 0;
  std::int64_t slabCells_ = 0;
  std::vector<std::int32_t> slabBases_;
  ListSums slabWork_;
};

Status Calculation::GOrbis_ListItemsInUse(std::int32_t d, std::vector<std::int32_t>* items) const {
  const OrbisDimensionState& dim = ctx_->dims[static_cast<std::size_t>(d)];
  items->clear();
  for (std::size_t i = 0; i < dim.itemFlags.size(); ++i) {
    if ((dim.itemFlags[i] & ORBIS_ITEM_IN_USE) != 0) items->push_back(static_cast<std::int32_t>(i));
  }
  if (static_cast<std::int32_t>(items->size()) != dim.itemCount) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status Calculation::CrossBasesOf(std::uint32_t dimensions, std::vector<std::int32_t>* bases,
                                 std::vector<std::vector<std::int32_t>>* crossItems) {
  const std::int32_t n = ctx_->dimensionCount;
  std::vector<std::vector<std::int32_t>> lists(static_cast<std::size_t>(n));
  // Each listed item's part of the cell address (the item shifted past the later dimensions).
  std::vector<std::vector<std::int32_t>> parts(static_cast<std::size_t>(n));
  std::int64_t total = 1;
  std::uint64_t highest = 0;
  for (std::int32_t d = 0; d < n; ++d) {
    auto& list = lists[static_cast<std::size_t>(d)];
    if ((dimensions & (std::uint32_t{1} << d)) == 0) {
      list = {0};
    } else {
      GLOG_CHECK(GOrbis_ListItemsInUse(d, &list));
      total *= static_cast<std::int64_t>(list.size());
    }
    const OrbisDimensionState& dim = ctx_->dims[static_cast<std::size_t>(d)];
    const std::int32_t shift = ShiftAfter(d);
    if (dim.allocationShift < 0 || dim.allocationShift > 31 || shift < 0 || shift > 31)
      return GLOG_TRACE(STATUS_FAILURE);
    std::uint64_t most = 0;
    for (const std::int32_t item : list) {
      if (item < 0 || item >= dim.itemSlots) return GLOG_TRACE(ORBIS_BAD_ITEM);
      const std::uint64_t part = static_cast<std::uint64_t>(item) << shift;
      if (part > 0x7FFFFFFFu) return GLOG_TRACE(STATUS_FAILURE);
      parts[static_cast<std::size_t>(d)].push_back(static_cast<std::int32_t>(part));
      most = std::max(most, part);
    }
    highest += most;
  }
  if (highest > 0x7FFFFFFFu) return GLOG_TRACE(STATUS_FAILURE);
  bases->clear();
  if (crossItems != nullptr) crossItems->assign(static_cast<std::size_t>(n), {});
  if (total == 0) return STATUS_OK;
  bases->reserve(static_cast<std::size_t>(total));
  std::vector<std::size_t> at(static_cast<std::size_t>(n), 0);
  for (std::int64_t k = 0; k < total; ++k) {
    std::int32_t address = 0;
    for (std::int32_t d = 0; d < n; ++d) address += parts[static_cast<std::size_t>(d)][at[static_cast<std::size_t>(d)]];
    bases->push_back(address);
    for (std::int32_t d = 0; crossItems != nullptr && d < n; ++d) {
      const auto dim = static_cast<std::size_t>(d);
      (*crossItems)[dim].push_back(lists[dim][at[dim]]);
    }
    for (std::int32_t d = n - 1; d >= 0; --d) {
      auto& i = at[static_cast<std::size_t>(d)];
      if (++i < lists[static_cast<std::size_t>(d)].size()) break;
      i = 0;
    }
  }
  return STATUS_OK;
}

Status Calculation::StartCache(std::int64_t blocks, const std::vector<GroupOrderRecord>& records, std::size_t* taken) {
  *taken = 0;
  resident_ = blocks <= static_cast<std::int64_t>(kMostCacheSlots);
  cacheSlots_ = resident_ ? std::max(kLeastCacheSlots, static_cast<std::size_t>(blocks)) : kLeastCacheSlots;
  // Left uninitialised: a slot is filled whole when it is first used.
  CacheArrays& kept = KeptCacheArrays();
  if (kept.slots < cacheSlots_) {
    kept.values.reset();
    kept.missing.reset();
    kept.slots = 0;
    kept.values.reset(new double[cacheSlots_ * ORBIS_CELLS_PER_BLOCK]);
    kept.missing.reset(new std::uint8_t[cacheSlots_ * ORBIS_CELLS_PER_BLOCK]);
    kept.absentSlots.assign(cacheSlots_, 0);
    kept.slots = cacheSlots_;
  }
  values_ = kept.values.get();
  missing_ = kept.missing.get();
  absentSlots_ = kept.absentSlots.data();
  slotBlocks_.assign(cacheSlots_, -1);
  if (!resident_) return STATUS_OK;
  kept.storedBytes.Clear();
  stored_.assign(static_cast<std::size_t>(blocks), StoredAt{});
  resultMarks_.assign(static_cast<std::size_t>(blocks) * ORBIS_CELLS_PER_BLOCK / 64, 0);
  CALC_CHECK(StartSlabGroups(records, taken));
  DecodedBlock block;
  for (std::int32_t b = 0; b < static_cast<std::int32_t>(blocks); ++b) {
    CALC_CHECK(Decoded(b, &block));
    CALC_CHECK(SumSlabGroups(b));
  }
  return STATUS_OK;
}

Status Calculation::StartSlabGroups(const std::vector<GroupOrderRecord>& records, std::size_t* taken) {
  slabGroups_.clear();
  slabStarts_.clear();
  nextSlab_ = 0;
  // The first dimension of the slabs: the earliest whose slab (it and the later dimensions) fits.
  const std::int32_t n = ctx_->dimensionCount;
  std::int32_t first = n;
  std::int32_t bits = 0;
  while (first > 0) {
    bits += ctx_->dims[static_cast<std::size_t>(first - 1)].allocationShift;
    if (bits > ORBIS_CELL_BLOCK_SHIFT + kSlabBlockBits) break;
    --first;
  }
  std::size_t count = 0;
  while (count < records.size() && records[count].type == 1 && records[count].dimension >= first) ++count;
  if (count == 0) return STATUS_OK;
  slabCells_ = std::int64_t{1} << ShiftAfter(first - 1);
  const auto groups = static_cast<std::int32_t>(records.size());
  const std::uint32_t late = ~std::uint32_t{0} << first;  // the slabs' own dimensions
  for (std::size_t i = 0; i < count; ++i) {
    CALC_CHECK(Report(records[i], static_cast<std::int32_t>(i) * 100 / groups));
    SlabGroup group;
    group.dimension = records[i].dimension;
    group.item = records[i].item;
    GLOG_CHECK(GOrbis_ListMemberOffsets(records[i], &group.offsets));
    GLOG_CHECK(CrossBasesOf(late & ~(std::uint32_t{1} << group.dimension), &group.bases, nullptr));
    slabGroups_.push_back(std::move(group));
  }
  GLOG_CHECK(CrossBasesOf(~late, &slabStarts_, nullptr));
  *taken = count;
  return STATUS_OK;
}

Status Calculation::SumSlabGroups(std::int32_t b) {
  const std::int64_t decoded = (static_cast<std::int64_t>(b) + 1) << ORBIS_CELL_BLOCK_SHIFT;
  for (; nextSlab_ < slabStarts_.size() && slabStarts_[nextSlab_] + slabCells_ <= decoded; ++nextSlab_) {
    const std::int32_t start = slabStarts_[nextSlab_];
    for (const SlabGroup& group : slabGroups_) {
      slabBases_.resize(group.bases.size());
      for (std::size_t i = 0; i < group.bases.size(); ++i) slabBases_[i] = start + group.bases[i];
      CALC_CHECK(SumAndStore(group.dimension, group.item, group.offsets, slabBases_.data(), slabBases_.size(),
                             &slabWork_));
    }
  }
  return STATUS_OK;
}

Status Calculation::Decoded(std::int32_t b, DecodedBlock* out) {
  const std::size_t slot = static_cast<std::size_t>(b) % cacheSlots_;
  double* values = values_ + slot * ORBIS_CELLS_PER_BLOCK;
  std::uint8_t* missing = missing_ + slot * ORBIS_CELLS_PER_BLOCK;
  if (slotBlocks_[slot] != b) {
    slotBlocks_[slot] = -1;
    const NodexComponent* stored = nullptr;
    const auto absentMark = static_cast<std::uint8_t>((ctx_->missingSetting & 3) == 3 ? 2 : 1);
    bool absent = absentSlots_[slot] == absentMark;
    absentSlots_[slot] = 0;
    GLOG_CHECK(GOrbis_DecodeCellBlock(ctx_->file, ORBIS_SUBFILE_DATA, b, ctx_->missingSetting, values, missing,
                                      resident_ ? &stored : nullptr, &absent));
    if (resident_ && static_cast<std::size_t>(b) < stored_.size()) {
      StoredAt& at = stored_[static_cast<std::size_t>(b)];
      at = StoredAt{};
      if (stored != nullptr) {
        const auto bytes = static_cast<std::size_t>(stored->dimension1) * stored->elementSize;
        at = StoredAt{stored->elementSize, stored->rank, stored->dimension1,
                      KeptCacheArrays().storedBytes.Append(stored->elements, bytes), bytes};
      }
    }
    if (ctx_->missingSetting == 0 && !absent) std::memset(missing, 0, ORBIS_CELLS_PER_BLOCK);
    const auto found = results_.find(b);
    if (found != results_.end()) {
      for (const Result& r : found->second) {
        values[r.offset] = r.cell.value;
        missing[r.offset] = r.cell.missing ? 1 : 0;
      }
    } else if (absent) {
      absentSlots_[slot] = absentMark;
    }
    slotBlocks_[slot] = b;
    const Status ticked = GOrbis_ReportTick();
    if (ticked != STATUS_OK) return Pass(ticked);
  }
  *out = DecodedBlock{b, values, missing};
  return STATUS_OK;
}

void Calculation::Store(std::int32_t address, const Cell& cell) {
  if (resident_) {
    const auto at = static_cast<std::size_t>(address);
    values_[at] = cell.value;
    missing_[at] = cell.missing ? 1 : 0;
    absentSlots_[at / ORBIS_CELLS_PER_BLOCK] = 0;
    resultMarks_[at / 64] |= std::uint64_t{1} << (at % 64);
    return;
  }
  const std::int32_t b = address >> ORBIS_CELL_BLOCK_SHIFT;
  const std::int32_t offset = address & (ORBIS_CELLS_PER_BLOCK - 1);
  if (b != lastResultBlock_) {
    lastResults_ = &results_[b];  // stays valid while the map grows
    lastResultBlock_ = b;
  }
  lastResults_->push_back(Result{offset, cell});
  const std::size_t slot = static_cast<std::size_t>(b) % cacheSlots_;
  if (slotBlocks_[slot] == b) {
    absentSlots_[slot] = 0;
    values_[slot * ORBIS_CELLS_PER_BLOCK + static_cast<std::size_t>(offset)] = cell.value;
    missing_[slot * ORBIS_CELLS_PER_BLOCK + static_cast<std::size_t>(offset)] = cell.missing ? 1 : 0;
  }
}

Status Calculation::ReadCells(const std::vector<std::int32_t>& addresses, std::vector<Cell>* cells) {
  cells->resize(addresses.size());
  if (resident_) {
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      const auto address = static_cast<std::size_t>(addresses[i]);
      (*cells)[i] = Cell{values_[address], missing_[address] != 0};
    }
    return STATUS_OK;
  }
  DecodedBlock block;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::int32_t address = addresses[i];
    const std::int32_t b = address >> ORBIS_CELL_BLOCK_SHIFT;
    if (block.block != b) GLOG_CHECK(Decoded(b, &block));
    const auto offset = static_cast<std::size_t>(address & (ORBIS_CELLS_PER_BLOCK - 1));
    (*cells)[i] = Cell{block.values[offset], block.missing[offset] != 0};
  }
  return STATUS_OK;
}

Status Calculation::Report(const GroupOrderRecord& group, std::int32_t percent) {
  std::string code;
  GLOG_CHECK(GOrbis_GetItemCodeTextCore(ctx_, group.dimension, ctx_->currentLanguage, group.item, &code,
                                        ORBIS_CODE_LENGTH));
  CALC_CHECK(GOrbis_ReportTwoTexts(kReportGroup, ctx_->dims[static_cast<std::size_t>(group.dimension)].name, code,
                                   percent));
  return STATUS_OK;
}

Status Calculation::GOrbis_ListMemberOffsets(const GroupOrderRecord& group, std::vector<std::int32_t>* offsets) {
  const std::int32_t g = group.dimension;
  std::vector<std::int32_t> members;
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_GetGroupMembers(ctx_->slot, g, group.item, &members, &count));
  // A member that is no item in use has no cells (its address may lie outside the table): the
  // stored definition is damaged.
  GLOG_CHECK(GOrbis_CheckGroupMembers(ctx_, g, members));
  const std::int32_t shift = ShiftAfter(g);
  offsets->clear();
  for (const std::int32_t member : members) offsets->push_back(member << shift);
  return STATUS_OK;
}

Status Calculation::GOrbis_CalculateListGroup(const GroupOrderRecord& group) {
  std::vector<std::int32_t> offsets;
  GLOG_CHECK(GOrbis_ListMemberOffsets(group, &offsets));
  std::vector<std::int32_t> bases;
  GLOG_CHECK(CrossBases(group.dimension, &bases, nullptr));
  ListSums work;
  CALC_CHECK(SumAndStore(group.dimension, group.item, offsets, bases.data(), bases.size(), &work));
  return STATUS_OK;
}

Status Calculation::SumAndStore(std::int32_t g, std::int32_t item, const std::vector<std::int32_t>& offsets,
                                const std::int32_t* bases, std::size_t n, ListSums* work) {
  const std::int32_t shift = ShiftAfter(g);
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t count = std::min(n - start, static_cast<std::size_t>(kChunk));
    CALC_CHECK(GOrbis_SumListGroup(bases + start, count, offsets, shift, work));
    for (std::size_t i = 0; i < count; ++i) {
      Cell cell{work->sums[i], work->missing[i] != 0};
      if (ctx_->missingSetting != 0 && work->contributions[i] == 0) cell = Cell{0, true};
      Store(bases[start + i] + (item << shift), cell);
    }
  }
  return STATUS_OK;
}

Status Calculation::GOrbis_SumListGroup(const std::int32_t* chunk, std::size_t n, const std::vector<std::int32_t>& offsets,
                                        std::int32_t shift, ListSums* work) {
  const bool optionOn = ctx_->missingInCalculations != 0;
  std::vector<double>& sums = work->sums;
  std::vector<std::int32_t>& contributions = work->contributions;
  std::vector<std::uint8_t>& missing = work->missing;
  sums.assign(n, 0);
  contributions.assign(n, 0);
  missing.assign(n, 0);
  // Nothing is missing: the cells straight from the flat arrays, each group cell's sum taken in
  // member order either way. Members a few cells apart are summed a group cell at a time; members
  // further apart a member at a time over the chunk, whose cross cells lie close together.
  const bool flat = resident_ && ctx_->missingSetting == 0;
  const bool byCell = flat && shift < 3;
  if (byCell) SumCells(values_, chunk, n, offsets, sums.data());
  // Cross cells at consecutive addresses are summed a run at a time: the member's cells of a run
  // lie side by side.
  std::vector<ListSums::Run>& runs = work->runs;
  runs.clear();
  for (std::size_t first = 0; flat && !byCell && first < n;) {
    std::size_t last = first + 1;
    while (last < n && chunk[last] == chunk[last - 1] + 1) ++last;
    runs.push_back(ListSums::Run{first, last - first});
    first = last;
  }
  if (flat) {
    for (std::size_t m = 0; !byCell && m < offsets.size(); ++m) {
      for (const ListSums::Run& run : runs)
        AddRun(sums.data() + run.first, values_ + offsets[m] + chunk[run.first], run.length);
    }
    return STATUS_OK;
  }
  // From the decoded blocks, a block looked up when it changes. Each group cell takes its members
  // in member order either way; the walk goes the way that passes through fewer blocks in its inner
  // loop, so that the blocks it needs again are still in the cache: a member at a time over the
  // chunk when the chunk's cross cells share few blocks, else a group cell at a time over its
  // members (the members of a late dimension lie in one block).
  const auto blockOf = [](std::int32_t address) { return address >> ORBIS_CELL_BLOCK_SHIFT; };
  std::size_t chunkBlocks = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k == 0 || blockOf(chunk[k]) != blockOf(chunk[k - 1])) ++chunkBlocks;
  }
  const auto [lowest, highest] = std::minmax_element(offsets.begin(), offsets.end());
  const std::size_t memberBlocks =
      offsets.empty() ? 0 : static_cast<std::size_t>(blockOf(*highest - *lowest)) + 1;
  DecodedBlock block;
  const auto add = [&](std::size_t k, std::int32_t offset) -> Status {
    const std::int32_t address = chunk[k] + offset;
    const std::int32_t b = blockOf(address);
    if (b != block.block) GLOG_CHECK(Decoded(b, &block));
    if (missing[k] != 0) return STATUS_OK;  // a missing member made the group cell missing already
    const auto at = static_cast<std::size_t>(address & (ORBIS_CELLS_PER_BLOCK - 1));
    if (block.missing[at] == 0) {
      sums[k] += block.values[at];
      ++contributions[k];
    } else if (!optionOn) {
      sums[k] = 0;
      missing[k] = 1;
    }
    return STATUS_OK;
  };
  if (memberBlocks < chunkBlocks) {
    for (std::size_t k = 0; k < n; ++k) {
      for (const std::int32_t offset : offsets) GLOG_CHECK(add(k, offset));
    }
    return STATUS_OK;
  }
  for (const std::int32_t offset : offsets) {
    for (std::size_t k = 0; k < n; ++k) GLOG_CHECK(add(k, offset));
  }
  return STATUS_OK;
}

}  // namespace

Status GOrbis_ParseGroupFormula(TableContext* ctx, std::int32_t dimension, std::int32_t item, FormulaParser* parser,
                                FormulaTree* tree, std::vector<std::int32_t>* names) {
  std::string formula;
  GLOG_CHECK(GOrbis_GetGroupFormula(ctx->slot, dimension, item, &formula, 4096));
  GLOG_CHECK(GParse_InitParser(parser, formula));
  GLOG_CHECK(GParse_ParseFormula(parser));
  (void)GParse_InitTree(tree, parser);
  GroupNameBinding data{ctx, dimension};
  std::int32_t slots = 0;
  GLOG_CHECK(GParse_BindNames(tree, names, &slots, nullptr, nullptr, GOrbis_BindGroupName, &data));
  if (names->size() > static_cast<std::size_t>(kMaxNames)) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

namespace {

Status Calculation::GOrbis_EvaluateGroupFormula(std::int32_t g, FormulaTree* tree,
                                                const std::vector<std::vector<Cell>>& named, std::size_t i,
                                                const std::vector<std::vector<std::int32_t>>& crossItems,
                                                std::size_t cross, std::vector<FormulaValue>* slots, Cell* out) {
  for (std::int32_t d = 0; d < ctx_->dimensionCount; ++d) {
    if (d != g && IsComputedGroup(d, crossItems[static_cast<std::size_t>(d)][cross])) {
      *out = Cell{0, true};
      return STATUS_OK;
    }
  }
  const bool optionOn = ctx_->missingInCalculations != 0;
  for (std::size_t k = 0; k < named.size(); ++k) {
    const Cell& c = named[k][i];
    FormulaValue& slot = (*slots)[k];
    slot = FormulaValue{};
    slot.number = c.missing && optionOn ? 0 : c.value;
    slot.missing = c.missing && !optionOn;
  }
  FormulaValue value;
  GLOG_CHECK(GParse_Evaluate(tree, *slots, &value));
  // An overflow or an undefined result (inf, NaN) is no value: the cell is missing, as a derived
  // field's is, rather than a number no table can show or sum.
  const bool missing = value.missing || !std::isfinite(value.number);
  *out = Cell{missing ? 0 : value.number, missing};
  return STATUS_OK;
}

Status Calculation::GOrbis_CalculateFormulaGroup(const GroupOrderRecord& group) {
  const std::int32_t g = group.dimension;
  FormulaParser parser;
  FormulaTree tree;
  std::vector<std::int32_t> names;
  Status st = GOrbis_ParseGroupFormula(ctx_, g, group.item, &parser, &tree, &names);
  if (st == STATUS_OK) {
    st = [&]() -> Status {
      std::vector<std::int32_t> bases;
      std::vector<std::vector<std::int32_t>> crossItems;
      GLOG_CHECK(CrossBases(g, &bases, &crossItems));
      const std::int32_t shift = ShiftAfter(g);
      std::vector<std::vector<Cell>> values(names.size());
      std::vector<std::int32_t> addresses;
      std::vector<FormulaValue> slots(names.size());
      for (std::size_t start = 0; start < bases.size(); start += kChunk) {
        const std::size_t end = std::min(bases.size(), start + kChunk);
        const std::size_t n = end - start;
        for (std::size_t k = 0; k < names.size(); ++k) {
          addresses.resize(n);
          for (std::size_t i = 0; i < n; ++i) addresses[i] = bases[start + i] + (names[k] << shift);
          GLOG_CHECK(ReadCells(addresses, &values[k]));
        }
        for (std::size_t i = 0; i < n; ++i) {
          Cell cell;
          GLOG_CHECK(GOrbis_EvaluateGroupFormula(g, &tree, values, i, crossItems, start + i, &slots, &cell));
          Store(bases[start + i] + (group.item << shift), cell);
        }
      }
      return STATUS_OK;
    }();
  }
  (void)GParse_ReleaseTree(&tree);
  (void)GParse_FreeParser(&parser);
  return Pass(st);
}

Status Calculation::WriteResults() {
  if (resident_) {
    // The marked cells of each block, in address order, with their results from the flat arrays
    // and the block as it was read.
    std::vector<std::int32_t> offsets;
    std::vector<double> values;
    std::vector<std::uint8_t> missing;
    for (std::size_t b = 0; b < stored_.size(); ++b) {
      const std::size_t first = b * ORBIS_CELLS_PER_BLOCK;
      offsets.clear();
      for (std::size_t w = 0; w < ORBIS_CELLS_PER_BLOCK / 64; ++w) {
        for (std::uint64_t bits = resultMarks_[first / 64 + w]; bits != 0; bits &= bits - 1)
          offsets.push_back(static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
      }
      if (offsets.empty()) continue;
      values.resize(offsets.size());
      missing.resize(offsets.size());
      for (std::size_t k = 0; k < offsets.size(); ++k) {
        values[k] = values_[first + static_cast<std::size_t>(offsets[k])];
        missing[k] = missing_[first + static_cast<std::size_t>(offsets[k])];
      }
      const StoredAt& at = stored_[b];
      StoredCellBlock stored;
      if (at.bytes != 0)
        stored = StoredCellBlock{at.elementSize, at.rank, at.dimension1, KeptCacheArrays().storedBytes.Data() + at.at};
      GLOG_CHECK(GOrbis_StoreBlockCells(ctx_, static_cast<std::int32_t>(b), offsets.data(), values.data(),
                                        missing.data(), static_cast<std::int32_t>(offsets.size()), &stored));
    }
    return STATUS_OK;
  }
  std::vector<std::int32_t> blocks;
  blocks.reserve(results_.size());
  for (const auto& [b, list] : results_) blocks.push_back(b);
  std::sort(blocks.begin(), blocks.end());
  std::vector<std::int32_t> offsets;
  std::vector<double> values;
  std::vector<std::uint8_t> missing;
  std::array<std::int32_t, ORBIS_CELLS_PER_BLOCK> last{};
  for (const std::int32_t b : blocks) {
    // The last result of each cell, in address order, written with the block's other cells.
    const std::vector<Result>& list = results_[b];
    last.fill(-1);
    for (std::size_t i = 0; i < list.size(); ++i) last[static_cast<std::size_t>(list[i].offset)] = static_cast<std::int32_t>(i);
    offsets.clear();
    values.clear();
    missing.clear();
    for (std::int32_t offset = 0; offset < ORBIS_CELLS_PER_BLOCK; ++offset) {
      const std::int32_t at = last[static_cast<std::size_t>(offset)];
      if (at < 0) continue;
      const Cell& cell = list[static_cast<std::size_t>(at)].cell;
      offsets.push_back(offset);
      values.push_back(cell.value);
      missing.push_back(cell.missing ? 1 : 0);
    }
    GLOG_CHECK(GOrbis_StoreBlockCells(ctx_, b, offsets.data(), values.data(), missing.data(),
                                      static_cast<std::int32_t>(offsets.size())));
  }
  return STATUS_OK;
}

Status Calculation::GOrbis_CountTableGroups(std::vector<std::int32_t>* counts, std::int32_t* total) {
  const std::int32_t n = ctx_->dimensionCount;
  counts->assign(static_cast<std::size_t>(n), 0);
  *total = 0;
  for (std::int32_t d = n - 1; d >= 0; --d) {
    if (ctx_->dims[static_cast<std::size_t>(d)].type == ORBIS_DIM_TIME_SERIES) continue;
    GLOG_CHECK(GOrbis_CountGroups(ctx_, d, &(*counts)[static_cast<std::size_t>(d)]));
    *total += (*counts)[static_cast<std::size_t>(d)];
  }
  return STATUS_OK;
}

Status Calculation::GOrbis_CollectGroupRecords(const std::vector<std::int32_t>& counts, std::int32_t total,
                                               std::vector<GroupOrderRecord>* records) {
  CALC_CHECK(GOrbis_PushProgressRange(0, 5));
  std::int32_t collected = 0;
  for (std::int32_t d = ctx_->dimensionCount - 1; d >= 0; --d) {
    if (ctx_->dims[static_cast<std::size_t>(d)].type == ORBIS_DIM_TIME_SERIES) continue;
    CALC_CHECK(GOrbis_ReportStepText(kReportDimension, ctx_->dims[static_cast<std::size_t>(d)].name,
                                     collected * 100 / total));
    std::vector<GroupOrderRecord> slice;
    GLOG_CHECK(GOrbis_OrderGroups(ctx_, d, &slice, counts[static_cast<std::size_t>(d)]));
    for (GroupOrderRecord& r : slice) {
      r.dimension = d;
      records->push_back(r);
    }
    collected += counts[static_cast<std::size_t>(d)];
  }
  CALC_CHECK(GOrbis_PopProgressRange());
  return STATUS_OK;
}

Status GOrbis_SortGroupRecords(std::vector<GroupOrderRecord>* records) {
  CALC_CHECK(GOrbis_PushProgressRange(5, 10));
  CALC_CHECK(GOrbis_ReportStepPercent(kReportOrder, 0));
  std::sort(records->begin(), records->end(), GOrbis_CompareGroupRecords);
  CALC_CHECK(GOrbis_ReportStepPercent(kReportOrder, 100));
  CALC_CHECK(GOrbis_PopProgressRange());
  return STATUS_OK;
}

Status Calculation::GOrbis_CalculateGroupList(const std::vector<GroupOrderRecord>& records, std::int64_t blocks) {
  CALC_CHECK(GOrbis_PushProgressRange(10, 100));
  std::size_t taken = 0;
  CALC_CHECK(StartCache(blocks, records, &taken));
  const auto groups = static_cast<std::int32_t>(records.size());
  for (auto i = static_cast<std::int32_t>(taken); i < groups; ++i)
    CALC_CHECK(GOrbis_CalculateGroup(records[static_cast<std::size_t>(i)], i, groups));
  CALC_CHECK(GOrbis_PopProgressRange());
  return STATUS_OK;
}

Status Calculation::GOrbis_CalculateGroup(const GroupOrderRecord& group, std::int32_t i, std::int32_t groups) {
  CALC_CHECK(Report(group, i * 100 / groups));
  if (group.type == 1) {
    CALC_CHECK(GOrbis_CalculateListGroup(group));
  } else if (group.type == 2) {
    CALC_CHECK(GOrbis_CalculateFormulaGroup(group));
  }
  return STATUS_OK;
}

Status Calculation::GOrbis_CalculateGroupsCore() {
  std::vector<std::int32_t> counts;
  std::int32_t total = 0;
  GLOG_CHECK(GOrbis_CountTableGroups(&counts, &total));
  if (total == 0) return STATUS_OK;
  std::int64_t places = 1;
  for (std::int32_t d = 0; d < ctx_->dimensionCount; ++d)
    places <<= std::max(ctx_->dims[static_cast<std::size_t>(d)].allocationShift, 0);
  const std::int64_t blocks = ((places - 1) >> ORBIS_CELL_BLOCK_SHIFT) + 1;
  std::vector<GroupOrderRecord> records;
  CALC_CHECK(GOrbis_CollectGroupRecords(counts, total, &records));
  CALC_CHECK(GOrbis_SortGroupRecords(&records));
  CALC_CHECK(GOrbis_CalculateGroupList(records, blocks));
  // Writing is not cancelled: the results go in whole.
  GLOG_CHECK(WriteResults());
  return STATUS_OK;
}

}  // namespace

Status GOrbis_CalculateGroups(TableHandle table) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(table, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  if (ctx->cellCache.active) GLOG_CHECK(GOrbis_FlushCellCache(ctx));
  try {
    Calculation calculation(ctx);
    return Pass(calculation.GOrbis_CalculateGroupsCore());
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
