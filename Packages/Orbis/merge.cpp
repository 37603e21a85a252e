// Merging another table file into an open table.
//
// The merge always works on a copy of the open table (its path with the extension ".QX$"): the
// other table's items, fields, notes and cells go into the copy, and only when all of it is written
// and the copy closed does the copy replace the table file, by one rename over it. A merge that
// fails or is cancelled part-way deletes the copy and leaves the table as it was after its purge
// and save, still open under its handle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "Jdate/jdate.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbismerge.h"
#include "Orbis/orbisview_p.h"
#include "Orbisu/orbisu.h"

namespace {

constexpr std::int32_t kBatch = 4096;
constexpr std::int32_t kKeyLength = 16;
constexpr std::int32_t kFieldText = 253;
constexpr std::int32_t kReportMerge = 16;
constexpr std::int32_t kReportBlocks = 15;

// The key of an item: its code, or its date as a period label of the work table's periodicity.
Status ItemKey(TableHandle table, std::int32_t dimension, bool series, std::int32_t periodicity, std::int32_t item,
               std::string* key) {
  if (!series) {
    GLOG_CHECK(GOrbis_GetItemCodeText(table, dimension, 1, item, key, kKeyLength));
    return STATUS_OK;
  }
  std::int32_t day = 0;
  GLOG_CHECK(GOrbis_GetItemDatePlain(table, dimension, item, &day));
  GLOG_CHECK(GJdate_FormatPeriodLabel(day, periodicity, 1, 1, key, kKeyLength + 1));
  return STATUS_OK;
}

struct FieldCopy {
  TableHandle work;
  std::int32_t dimension;
  std::int32_t field;
  const std::vector<std::int32_t>* map;
};

Status CopyFieldValue(std::int32_t item, const std::string& text, void* user, bool*) {
  const auto& c = *static_cast<const FieldCopy*>(user);
  if (item < 0 || static_cast<std::size_t>(item) >= c.map->size()) return STATUS_OK;
  const std::int32_t target = (*c.map)[static_cast<std::size_t>(item)];
  if (target < 0) return STATUS_OK;
  GLOG_CHECK(GOrbis_SetItemFieldText(c.work, c.dimension, c.field, target, text.substr(0, kFieldText)));
  return STATUS_OK;
}

// W's field takes the column width and the flags word of O's field. A dimension has one band field
// at most: when O's field brings the mark, W's other fields lose it.
Status TakeFieldLook(TableHandle work, TableHandle other, std::int32_t d, std::int32_t workField,
                     std::int32_t otherField) {
  TableContext* workCtx = nullptr;
  TableContext* otherCtx = nullptr;
  std::int32_t workIndex = -1;
  std::int32_t otherIndex = -1;
  GLOG_CHECK(GOrbis_GetContextForField(work, d, workField, &workIndex, &workCtx));
  GLOG_CHECK(GOrbis_GetContextForField(other, d, otherField, &otherIndex, &otherCtx));
  const OrbisFieldDef& from = otherCtx->dims[static_cast<std::size_t>(d)].fields[static_cast<std::size_t>(otherIndex)];
  std::vector<OrbisFieldDef>& fields = workCtx->dims[static_cast<std::size_t>(d)].fields;
  if ((from.flags & ORBIS_FIELDFLAG_BAND) != 0) {
    for (OrbisFieldDef& field : fields) field.flags = static_cast<std::uint16_t>(field.flags & ~ORBIS_FIELDFLAG_BAND);
  }
  fields[static_cast<std::size_t>(workIndex)].width = from.width;
  fields[static_cast<std::size_t>(workIndex)].flags = from.flags;
  GLOG_CHECK(GOrbis_WriteFieldDir(workCtx, d));
  return STATUS_OK;
}

// Adds O's items to W, carries the fields and notes over; gives O's item map of the dimension.
Status MergeDimension(TableHandle work, TableHandle other, std::int32_t d, std::vector<std::int32_t>* map) {
  std::string workName;
  std::string otherName;
  GLOG_CHECK(GOrbis_GetDimensionName(work, d, 0, &workName, kKeyLength));
  GLOG_CHECK(GOrbis_GetDimensionName(other, d, 0, &otherName, kKeyLength));
  std::int32_t workType = 0;
  std::int32_t otherType = 0;
  GLOG_CHECK(GOrbis_GetDimensionType(work, d, &workType));
  GLOG_CHECK(GOrbis_GetDimensionType(other, d, &otherType));
  if (workName != otherName || workType != otherType) return GLOG_TRACE(ORBIS_TABLES_DIFFER);
  const bool series = workType == ORBIS_DIM_TIME_SERIES;
  std::int32_t periodicity = 0;
  if (series) {
    std::int32_t otherPeriodicity = 0;
    GLOG_CHECK(GOrbis_GetPeriodicity(work, &periodicity));
    GLOG_CHECK(GOrbis_GetPeriodicity(other, &otherPeriodicity));
    if (periodicity != otherPeriodicity) return GLOG_TRACE(ORBIS_TABLES_DIFFER);
  }
  std::string description;
  GLOG_CHECK(GOrbis_GetDimensionDescription(other, d, 0, &description, 50));
  GLOG_CHECK(GOrbis_SetDimensionDescription(work, d, 0, description));
  std::int32_t flags = 0;
  GLOG_CHECK(GOrbis_GetDimensionFlags(other, d, &flags));
  GLOG_CHECK(GOrbis_SetDimensionFlags(work, d, flags));

  // W's items by key; a key held twice is 5604.
  std::map<std::string, std::int32_t> keys;
  std::vector<std::int32_t> items;
  GLOG_CHECK(GOrbisu_GetItemsInUse(work, d, &items));
  for (std::int32_t item : items) {
    std::string key;
    GLOG_CHECK(ItemKey(work, d, series, periodicity, item, &key));
    if (!keys.emplace(key, item).second) return GLOG_TRACE(ORBIS_BAD_CODE);
  }
  // O's items: found, or added to W.
  TableContext* otherCtx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(other, d, &otherCtx));
  map->assign(static_cast<std::size_t>(otherCtx->dims[static_cast<std::size_t>(d)].itemSlots), -1);
  items.clear();
  GLOG_CHECK(GOrbisu_GetItemsInUse(other, d, &items));
  for (std::int32_t item : items) {
    std::string key;
    GLOG_CHECK(ItemKey(other, d, series, periodicity, item, &key));
    const auto found = keys.find(key);
    std::int32_t target = -1;
    if (found != keys.end()) {
      target = found->second;
    } else if (series) {
      std::int32_t day = 0;
      GLOG_CHECK(GOrbis_GetItemDatePlain(other, d, item, &day));
      GLOG_CHECK(GOrbis_AddDateItem(work, d, day, &target));
    } else {
      GLOG_CHECK(GOrbis_AddItem(work, d, key, &target));
    }
    if (found == keys.end()) keys.emplace(key, target);
    if (static_cast<std::size_t>(item) < map->size()) (*map)[static_cast<std::size_t>(item)] = target;
  }
  // O's user fields by name: W's field of that name, or a new one of O's type.
  std::int32_t fields = 0;
  GLOG_CHECK(GOrbis_GetFieldCount(other, d, &fields));
  for (std::int32_t f = 1; f < fields; ++f) {
    std::string name;
    std::int32_t type = 0;
    GLOG_CHECK(GOrbis_GetFieldName(other, d, f, &name, kKeyLength));
    GLOG_CHECK(GOrbis_GetFieldType(other, d, f, &type));
    if (type == ORBIS_FIELD_CODE || type == ORBIS_FIELD_DATE) continue;
    std::int32_t target = -1;
    bool has = false;
    GLOG_CHECK(GOrbis_HasField(work, d, name, &has));
    if (has) {
      // A name W keeps for a field of its own takes no values.
      if (GOrbis_FindFieldByName(work, d, name, &target) != STATUS_OK) continue;
    } else {
      GLOG_CHECK(GOrbis_AddField(work, d, name, type, &target));
    }
    GLOG_CHECK(TakeFieldLook(work, other, d, target, f));
    FieldCopy copy{work, d, target, map};
    bool stop = false;
    GLOG_CHECK(GOrbis_ForEachFieldValue(other, d, f, CopyFieldValue, &copy, &stop));
  }
  GLOG_CHECK(GOrbisu_CopyDimensionTexts(other, d, work, d, true));
  return STATUS_OK;
}

// The open table's data blocks, which the work copy is made without: each is copied into the
// work copy when it is first written there, so that the merged cells are laid over it in the cache
// and every block reaches the copy's file once. Blocks the merge never writes are copied at its
// end. Without a source file nothing is copied (the cells came over otherwise).
class BlockSeeds {
 public:
  BlockSeeds(NodexHandle from, NodexHandle to) : from_(from), to_(to) {}
  Status Start() {
    if (from_ == NODEX_NO_FILE) return STATUS_OK;
    std::int32_t count = 0;
    GLOG_CHECK(GNodex_GetComponentCount(from_, ORBIS_SUBFILE_DATA, &count));
    done_.assign(static_cast<std::size_t>(count), 0);
    return STATUS_OK;
  }
  Status Seed(std::int32_t block) {
    if (block < 0 || static_cast<std::size_t>(block) >= done_.size() || done_[static_cast<std::size_t>(block)] != 0)
      return STATUS_OK;
    done_[static_cast<std::size_t>(block)] = 1;
    const NodexComponent* stored = nullptr;
    GLOG_CHECK(GNodex_ViewComponent(from_, ORBIS_SUBFILE_DATA, block, &stored));
    // An empty block is what the copy holds already.
    if (stored->rank == 1 && stored->dimension1 == 0) return STATUS_OK;
    GLOG_CHECK(GNodex_WriteComponent(to_, ORBIS_SUBFILE_DATA, block, *stored));
    return STATUS_OK;
  }
  Status SeedRest() {
    for (std::size_t b = 0; b < done_.size(); ++b) GLOG_CHECK(Seed(static_cast<std::int32_t>(b)));
    return STATUS_OK;
  }

 private:
  NodexHandle from_;
  NodexHandle to_;
  std::vector<std::uint8_t> done_;
};

// A batch of cells of W by address, stored in store mode block by block in ascending block order
// (the order they were put within a block, so that a later cell of an address replaces an earlier
// one).
class CellBatch {
 public:
  explicit CellBatch(std::size_t capacity)
      : addresses_(capacity), values_(capacity), missing_(capacity), order_(capacity), offsets_(capacity),
        sortedValues_(capacity), sortedMissing_(capacity) {}
  void Put(std::int32_t address, double value, std::uint8_t missing) {
    addresses_[count_] = address;
    values_[count_] = value;
    missing_[count_] = missing;
    ++count_;
  }
  std::size_t Count() const { return count_; }
  Status Store(TableContext* work, BlockSeeds* seeds) {
    auto blockOf = [this](std::size_t i) { return addresses_[i] >> ORBIS_CELL_BLOCK_SHIFT; };
    const auto order = order_.begin();
    const auto orderEnd = order + static_cast<std::ptrdiff_t>(count_);
    bool ascending = true;
    for (std::size_t k = 1; k < count_ && ascending; ++k) ascending = blockOf(k - 1) <= blockOf(k);
    const double* values = values_.data();
    const std::uint8_t* missing = missing_.data();
    if (ascending) {
      for (std::size_t k = 0; k < count_; ++k) offsets_[k] = addresses_[k] & (ORBIS_CELLS_PER_BLOCK - 1);
    } else {
      std::iota(order, orderEnd, 0);
      std::stable_sort(order, orderEnd, [&](std::int32_t x, std::int32_t y) {
        return blockOf(static_cast<std::size_t>(x)) < blockOf(static_cast<std::size_t>(y));
      });
      for (std::size_t k = 0; k < count_; ++k) {
        const auto i = static_cast<std::size_t>(order_[k]);
        offsets_[k] = addresses_[i] & (ORBIS_CELLS_PER_BLOCK - 1);
        sortedValues_[k] = values_[i];
        sortedMissing_[k] = missing_[i];
      }
      values = sortedValues_.data();
      missing = sortedMissing_.data();
    }
    auto blockAt = [&](std::size_t k) { return blockOf(ascending ? k : static_cast<std::size_t>(order_[k])); };
    std::size_t first = 0;
    while (first < count_) {
      const std::int32_t block = blockAt(first);
      std::size_t last = first + 1;
      while (last < count_ && blockAt(last) == block) ++last;
      GLOG_CHECK(seeds->Seed(block));
      GLOG_CHECK(GOrbis_StoreBlockCells(work, block, &offsets_[first], values + first, missing + first,
                                        static_cast<std::int32_t>(last - first)));
      first = last;
    }
    count_ = 0;
    return STATUS_OK;
  }

 private:
  std::vector<std::int32_t> addresses_;
  std::vector<double> values_;
  std::vector<std::uint8_t> missing_;
  std::vector<std::int32_t> order_;
  std::vector<std::int32_t> offsets_;
  std::vector<double> sortedValues_;
  std::vector<std::uint8_t> sortedMissing_;
  std::size_t count_ = 0;
};

// O's cells at the mapped cells of W, in store mode, a batch of whole blocks at a time.
Status MergeCells(TableContext* work, TableContext* other, const std::vector<std::vector<std::int32_t>>& maps,
                  BlockSeeds* seeds) {
  const std::int32_t n = other->dimensionCount;
  if (n <= 0) return GLOG_TRACE(STATUS_FAILURE);
  std::int64_t total = 1;
  for (std::int32_t d = 0; d < n; ++d) total <<= std::max(other->dims[static_cast<std::size_t>(d)].allocationShift, 0);
  const std::int64_t blocks = ((total - 1) >> ORBIS_CELL_BLOCK_SHIFT) + 1;
  // For each dimension, every slot of the other table's part of the work table's cell address
  // (-1: no item there). An item outside the work dimension's slots is refused, as by the address
  // of a single cell.
  std::vector<std::vector<std::int64_t>> parts(static_cast<std::size_t>(n));
  std::int32_t workShift = 0;
  for (std::int32_t d = n - 1; d >= 0; --d) {
    const OrbisDimensionState& dim = work->dims[static_cast<std::size_t>(d)];
    if (dim.allocationShift < 0 || dim.allocationShift > 31) return GLOG_TRACE(STATUS_FAILURE);
    const auto& map = maps[static_cast<std::size_t>(d)];
    auto& part = parts[static_cast<std::size_t>(d)];
    part.resize(map.size());
    for (std::size_t slot = 0; slot < map.size(); ++slot) {
      const std::int32_t item = map[slot];
      if (item >= dim.itemSlots) return GLOG_TRACE(ORBIS_BAD_ITEM);
      part[slot] = item < 0 ? -1 : static_cast<std::int64_t>(item) << workShift;
    }
    workShift += dim.allocationShift;
  }
  // The work address of a row of O (its cell address without the last dimension's slot): the sum
  // of the parts of the dimensions before the last, -1 when one of them has no item there.
  auto rowTarget = [&](std::int64_t row) {
    std::int64_t target = 0;
    for (std::int32_t d = n - 2; d >= 0; --d) {
      const std::int32_t shift = std::max(other->dims[static_cast<std::size_t>(d)].allocationShift, 0);
      const auto slot = static_cast<std::size_t>(row & ((std::int64_t{1} << shift) - 1));
      row >>= shift;
      const auto& part = parts[static_cast<std::size_t>(d)];
      const std::int64_t here = slot < part.size() ? part[slot] : -1;
      if (here < 0) return std::int64_t{-1};
      target += here;
    }
    return target;
  };
  const std::int32_t lastShift = std::max(other->dims[static_cast<std::size_t>(n - 1)].allocationShift, 0);
  const std::int64_t lastMask = (std::int64_t{1} << lastShift) - 1;
  const auto& lastPart = parts[static_cast<std::size_t>(n - 1)];

  CellBatch batch(kBatch + ORBIS_CELLS_PER_BLOCK);
  std::vector<double> blockValues(ORBIS_CELLS_PER_BLOCK);
  std::vector<std::uint8_t> flags(ORBIS_CELLS_PER_BLOCK);
  for (std::int64_t b = 0; b < blocks; ++b) {
    const Status reported = GOrbis_ReportCount(kReportBlocks, static_cast<std::int32_t>(b),
                                               static_cast<std::uint32_t>(blocks));
    if (reported != STATUS_OK) return reported;
    GLOG_CHECK(GOrbis_DecodeCellBlock(other->file, ORBIS_SUBFILE_DATA, static_cast<std::int32_t>(b),
                                      other->missingSetting, blockValues.data(), flags.data()));
    const std::int64_t first = b * ORBIS_CELLS_PER_BLOCK;
    const std::int64_t end = std::min(total, first + ORBIS_CELLS_PER_BLOCK);
    for (std::int64_t address = first; address < end;) {
      // A row at a time: a row without a target is passed over whole.
      const std::int64_t row = address >> lastShift;
      const std::int64_t rowEnd = std::min(end, (row + 1) << lastShift);
      const std::int64_t target = rowTarget(row);
      if (target < 0) {
        address = rowEnd;
        continue;
      }
      for (; address < rowEnd; ++address) {
        const auto slot = static_cast<std::size_t>(address & lastMask);
        const std::int64_t here = slot < lastPart.size() ? lastPart[slot] : -1;
        if (here < 0) continue;
        if (target + here > 0x7FFFFFFF) return GLOG_TRACE(STATUS_FAILURE);
        const auto i = static_cast<std::size_t>(address - first);
        batch.Put(static_cast<std::int32_t>(target + here), blockValues[i], flags[i]);
      }
    }
    if (batch.Count() >= kBatch || b + 1 == blocks) GLOG_CHECK(batch.Store(work, seeds));
  }
  return STATUS_OK;
}

// Every slot of each dimension of the table that holds an item in use mapped to itself.
std::vector<std::vector<std::int32_t>> ItemsInPlace(const TableContext* table) {
  std::vector<std::vector<std::int32_t>> maps(static_cast<std::size_t>(table->dimensionCount));
  for (std::size_t d = 0; d < maps.size(); ++d) {
    const OrbisDimensionState& dim = table->dims[d];
    maps[d].assign(static_cast<std::size_t>(std::max(dim.itemSlots, 0)), -1);
    for (std::size_t slot = 0; slot < maps[d].size() && slot < dim.itemFlags.size(); ++slot) {
      if ((dim.itemFlags[slot] & ORBIS_ITEM_IN_USE) != 0) maps[d][slot] = static_cast<std::int32_t>(slot);
    }
  }
  return maps;
}

// Everything of the other table into the work table (both open), the work table being a copy of
// the open table made without its data blocks.
Status MergeInto(TableHandle work, TableHandle other, TableContext* open) {
  GLOG_CHECK(GOrbisu_CopyTableTextsSameLanguages(work, other));
  std::int32_t workCount = 0;
  std::int32_t otherCount = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(work, &workCount));
  GLOG_CHECK(GOrbis_GetDimensionCount(other, &otherCount));
  if (workCount != otherCount) return GLOG_TRACE(ORBIS_TABLES_DIFFER);
  std::vector<std::vector<std::int32_t>> maps(static_cast<std::size_t>(otherCount));
  for (std::int32_t d = 0; d < otherCount; ++d) GLOG_CHECK(MergeDimension(work, other, d, &maps[static_cast<std::size_t>(d)]));
  TableContext* workCtx = nullptr;
  TableContext* otherCtx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(work, &workCtx));
  GLOG_CHECK(GOrbis_GetContext(other, &otherCtx));
  workCtx->dimensionDirChanged = true;
  // Items added past a dimension's allocation gave W other cell addresses than the open table's:
  // its cells then come over cell by cell before O's, instead of block by block.
  bool sameLayout = workCtx->dimensionCount == open->dimensionCount;
  for (std::int32_t d = 0; sameLayout && d < workCtx->dimensionCount; ++d) {
    sameLayout = workCtx->dims[static_cast<std::size_t>(d)].allocationShift ==
                 open->dims[static_cast<std::size_t>(d)].allocationShift;
  }
  BlockSeeds seeds(sameLayout ? open->file : NODEX_NO_FILE, workCtx->file);
  GLOG_CHECK(seeds.Start());
  Status st = STATUS_OK;
  if (!sameLayout) st = MergeCells(workCtx, open, ItemsInPlace(open), &seeds);
  if (st == STATUS_OK) st = MergeCells(workCtx, otherCtx, maps, &seeds);
  if (st == STATUS_OK) st = seeds.SeedRest();
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  return STATUS_OK;
}

// Makes a rename in the folder durable.
Status SyncFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return GLOG_TRACE_SYSTEM(errno);
  const int synced = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (synced != 0) return GLOG_TRACE_SYSTEM(err);
  return STATUS_OK;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

Status GOrbis_MergeBackupName(const std::string& path, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (path.size() < 2 || dot == std::string::npos || dot < 1 || (slash != std::string::npos && dot < slash))
    return GLOG_TRACE(STATUS_FAILURE);
  *out = path.substr(0, dot) + ".QX$";
  return STATUS_OK;
}

Status GOrbis_MergeTable(TableHandle* handle, const std::string& otherPath, std::int32_t backup) {
  (void)backup;  // the merge always works on a copy (see the header)
  if (handle == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(*handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  // Replacing the file under another open of it would leave that open on the old file.
  if (ctx->openCount > 1) return GLOG_TRACE(ORBIS_PATH_OPEN);
  const std::string path = ctx->path;
  std::string work;
  GLOG_CHECK(GOrbis_MergeBackupName(path, &work));
  GLOG_CHECK(GOrbis_PurgeDeletedItems(ctx));
  (void)GOrbis_ShowGauge(true);
  const Status reported = GOrbis_ReportStep(kReportMerge);
  if (reported != STATUS_OK) return reported;
  if (ctx->cellCache.active) GLOG_CHECK(GOrbis_FlushCellCache(ctx));
  GLOG_CHECK(GOrbis_SaveTable(ctx));
  // What a merge stopped part-way left (its copy, the copy's journal) goes first.
  if (Exists(work) && std::remove(work.c_str()) != 0) return GLOG_TRACE(STATUS_FAILURE);
  (void)std::remove((work + "-journal").c_str());
  // The copy is synced once, by the close of the work table below. Its data blocks come over with
  // the merged cells (MergeInto).
  GLOG_CHECK(GNodex_Compact(&ctx->file, work, NODEX_COMPACT_WORK_COPY, ORBIS_SUBFILE_DATA));

  TableHandle workHandle = ORBIS_NO_TABLE;
  TableHandle otherHandle = ORBIS_NO_TABLE;
  // The copy goes without a journal: any failure deletes it, and the table is untouched until the
  // closed copy is renamed over it.
  Status st = GOrbis_OpenTable(work, ORBIS_OPEN_WORK_COPY, &workHandle);
  if (st == STATUS_OK) st = GOrbis_OpenTable(otherPath, ORBIS_OPEN_READ_ONLY, &otherHandle);
  if (st == STATUS_OK) st = MergeInto(workHandle, otherHandle, ctx);
  if (otherHandle != ORBIS_NO_TABLE) {
    const Status closed = GOrbis_CloseTable(&otherHandle);
    if (st == STATUS_OK) st = closed;
  }
  if (workHandle != ORBIS_NO_TABLE) {
    if (st == STATUS_OK) st = GOrbis_CloseTable(&workHandle);
    if (st != STATUS_OK && workHandle != ORBIS_NO_TABLE) (void)GOrbis_CloseAndDeleteTable(&workHandle);
  }
  if (st != STATUS_OK) {
    if (Exists(work)) (void)std::remove(work.c_str());
    return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }

  // The merged copy replaces the table: its file is closed, the copy renamed over it in one step,
  // and the table opened again.
  GLOG_CHECK(GOrbis_CloseTable(handle));
  if (std::rename(work.c_str(), path.c_str()) != 0) {
    (void)GLOG_TRACE_SYSTEM(errno);
    (void)std::remove(work.c_str());
    const Status reopened = GOrbis_OpenTable(path, 0, handle);
    return reopened != STATUS_OK ? GLOG_TRACE(reopened) : GLOG_TRACE(STATUS_FAILURE);
  }
  const Status synced = SyncFolder(path);
  GLOG_CHECK(GOrbis_OpenTable(path, 0, handle));
  GLOG_CHECK(synced);
  TableContext* merged = nullptr;
  GLOG_CHECK(GOrbis_GetContext(*handle, &merged));
  GLOG_CHECK(GOrbis_SetDefaultView(merged));
  return STATUS_OK;
}
