// Growing a dimension's allocation and purging deleted items: the two restructurings that keep the
// item slots, the field blocks and the cell addresses consistent, and the block maker that gives a
// field blocks for all allocated slots.
//
// Growth never leaves a table half moved. Field blocks are extended first, while the context still
// has the old allocation: a grown block and a longer block directory still serve the old slots.
// The cells are then re-addressed into the scratch subfile, and only when every target block is
// written does the scratch subfile replace the data subfile and the context take the new shifts. A
// failure or a cancel before that point leaves the data subfile and the allocation as they were.
//
// The purge clears cells before slots: cells on deleted items go first, field values next and the
// key records (which make a slot free) last, so a failure part-way leaves every remaining deleted
// item deleted, and the cells of a freed slot are already zero.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisview_p.h"
#include "Orbis/orbisfld_p.h"
#include "Orbis/orbisjob.h"
#include "Vchar/vchar.h"

namespace {

// Subfile 31 is never used by a table; the re-addressed data is built there and then moved over
// subfile 1.
constexpr int kScratchSubfile = 31;

// Progress kinds of the job window.
constexpr std::int32_t kStepPurgeCells = 0;
constexpr std::int32_t kStepReallocate = 13;
constexpr std::int32_t kCountReaddress = 14;
constexpr std::int32_t kCountPurge = 17;

bool IsEmptyComponent(const NodexComponent& c) { return c.rank == 1 && c.dimension1 == 0; }

// The data block's width and whether it carries a missing area; 5000 for a component that is no
// data block.
Status CheckDataBlock(const NodexComponent& c, bool* hasArea) {
  const std::uint32_t size = c.elementSize;
  if (c.rank != 1 || (size != 2 && size != 4 && size != 8)) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t withArea = ORBIS_CELLS_PER_BLOCK + ORBIS_MISSING_AREA_BYTES / static_cast<std::int32_t>(size);
  *hasArea = c.dimension1 == withArea;
  if (!*hasArea && c.dimension1 != ORBIS_CELLS_PER_BLOCK) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

std::int64_t BlockCount(std::int64_t total) { return ((total - 1) >> ORBIS_CELL_BLOCK_SHIFT) + 1; }

// --- The field directory and blocks, read without the slot check of the normal open ---------------

Status ReadDirectory(const TableContext* ctx, std::int32_t dimension, const OrbisFieldDef& field,
                     NodexComponent* directory, std::int32_t* entries) {
  const int subfile = ctx->DimensionSubfile(dimension);
  std::int32_t components = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &components));
  if (field.blockDirectory <= 0 || field.blockDirectory >= components) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, field.blockDirectory, directory));
  if (IsEmptyComponent(*directory)) {
    *entries = 0;
    return STATUS_OK;
  }
  if (directory->elementSize != 4 || directory->rank != 1) return GLOG_TRACE(STATUS_FAILURE);
  *entries = directory->dimension1;
  for (std::int32_t k = 0; k < *entries; ++k) {
    const std::int32_t entry = OrbisGet32(directory->elements + static_cast<std::ptrdiff_t>(k) * 4);
    if (entry >= components) return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

std::int32_t RecordWidth(std::uint8_t type) { return type == ORBIS_FIELD_CODE ? ORBIS_CODE_RECORD : ORBIS_DATE_RECORD; }

// How many entries an existing block of the type holds; 5000 for a block of another shape.
Status EntriesHeld(std::uint8_t type, const NodexComponent& block, std::int32_t* held) {
  switch (type) {
    case ORBIS_FIELD_TEXT: {
      if (block.elementSize != 1 || block.rank != 1) return GLOG_TRACE(STATUS_FAILURE);
      int count = 0;
      GLOG_CHECK(GVchar_GetCount(block.elements, static_cast<std::size_t>(block.dimension1), &count));
      *held = count;
      return STATUS_OK;
    }
    case ORBIS_FIELD_SHORT:
    case ORBIS_FIELD_LONG:
    case ORBIS_FIELD_DOUBLE: {
      const std::uint32_t size = type == ORBIS_FIELD_SHORT ? 2 : type == ORBIS_FIELD_LONG ? 4 : 8;
      if (block.elementSize != size || block.rank != 1) return GLOG_TRACE(STATUS_FAILURE);
      *held = block.dimension1;
      return STATUS_OK;
    }
    case ORBIS_FIELD_BOOLEAN:
      if (block.elementSize != 1 || block.rank != 1) return GLOG_TRACE(STATUS_FAILURE);
      *held = block.dimension1 * 8;
      return STATUS_OK;
    case ORBIS_FIELD_CODE:
    case ORBIS_FIELD_DATE:
      if (block.elementSize != 1 || block.rank != 2 || block.dimension2 != RecordWidth(type))
        return GLOG_TRACE(STATUS_FAILURE);
      *held = block.dimension1;
      return STATUS_OK;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

// Grows an existing block of the type to e entries (new entries empty).
Status GrowBlock(std::uint8_t type, std::int32_t e, NodexComponent* block) {
  switch (type) {
    case ORBIS_FIELD_TEXT:
      GLOG_CHECK(GVchar_SetCount(block, e));
      return STATUS_OK;
    case ORBIS_FIELD_SHORT:
    case ORBIS_FIELD_LONG:
    case ORBIS_FIELD_DOUBLE:
      GLOG_CHECK(GNodex_ResizeComponent(block, e, 0));
      return STATUS_OK;
    case ORBIS_FIELD_BOOLEAN:
      GLOG_CHECK(GNodex_ResizeComponent(block, ((e - 1) >> 3) + 1, 0));
      return STATUS_OK;
    case ORBIS_FIELD_CODE:
    case ORBIS_FIELD_DATE:
      GLOG_CHECK(GNodex_ResizeComponent(block, e, RecordWidth(type)));
      return STATUS_OK;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

// Clears row of a field block (the slot becomes empty, or free for field 0). The hidden-item bits
// of the stored view run the other way round in their bytes (first slot in the lowest bit).
Status ClearRow(std::uint8_t type, std::int32_t row, NodexComponent* block, bool lowBitFirst) {
  switch (type) {
    case ORBIS_FIELD_TEXT: {
      if (block->elementSize != 1 || block->rank != 1) return GLOG_TRACE(STATUS_FAILURE);
      int count = 0;
      GLOG_CHECK(GVchar_GetCount(block->elements, static_cast<std::size_t>(block->dimension1), &count));
      if (row < count) GLOG_CHECK(GVchar_SetString(block, row, ""));
      return STATUS_OK;
    }
    case ORBIS_FIELD_SHORT:
    case ORBIS_FIELD_LONG:
    case ORBIS_FIELD_DOUBLE: {
      const std::uint32_t size = type == ORBIS_FIELD_SHORT ? 2 : type == ORBIS_FIELD_LONG ? 4 : 8;
      if (block->elementSize != size || block->rank != 1) return GLOG_TRACE(STATUS_FAILURE);
      if (row < block->dimension1) std::memset(block->elements + static_cast<std::ptrdiff_t>(row) * size, 0, size);
      return STATUS_OK;
    }
    case ORBIS_FIELD_BOOLEAN:
      if (block->elementSize != 1 || block->rank != 1) return GLOG_TRACE(STATUS_FAILURE);
      if ((row >> 3) < block->dimension1)
        block->elements[row >> 3] &= static_cast<std::uint8_t>(~(lowBitFirst ? 1u << (row & 7) : 0x80u >> (row & 7)));
      return STATUS_OK;
    case ORBIS_FIELD_CODE:
    case ORBIS_FIELD_DATE: {
      const std::int32_t width = RecordWidth(type);
      if (block->elementSize != 1 || block->rank != 2 || block->dimension2 != width) return GLOG_TRACE(STATUS_FAILURE);
      if (row < block->dimension1) std::memset(block->elements + static_cast<std::ptrdiff_t>(row) * width, 0, width);
      return STATUS_OK;
    }
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

// --- Re-addressing -----------------------------------------------------------------------------

// The address map of a change of shifts: a cell at old address A moves to the sum over the
// dimensions of ((A & oldMask[d]) >> oldOffset[d]) << newOffset[d].
struct AddressMap {
  std::int32_t count = 0;
  std::array<std::int64_t, ORBIS_MAX_DIMENSIONS> oldMask{};
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> oldOffset{};
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> newOffset{};
  bool identity = true;

  AddressMap(const std::int32_t* oldShifts, const std::int32_t* newShifts, std::int32_t n) : count(n) {
    std::int32_t o = 0;
    std::int32_t p = 0;
    for (std::int32_t d = n - 1; d >= 0; --d) {
      const auto i = static_cast<std::size_t>(d);
      oldOffset[i] = o;
      newOffset[i] = p;
      oldMask[i] = ((std::int64_t{1} << oldShifts[d]) - 1) << o;
      if (oldShifts[d] > 0 && o != p) identity = false;
      o += oldShifts[d];
      p += newShifts[d];
    }
  }
  std::int64_t Map(std::int64_t a) const {
    std::int64_t result = 0;
    for (std::int32_t d = 0; d < count; ++d) {
      const auto i = static_cast<std::size_t>(d);
      result |= ((a & oldMask[i]) >> oldOffset[i]) << newOffset[i];
    }
    return result;
  }
};

// One target block being filled: values as doubles, the widest source width, the missing area.
struct TargetBlock {
  std::int64_t number = -1;
  std::int32_t width = 2;
  std::vector<double> values = std::vector<double>(ORBIS_CELLS_PER_BLOCK, 0.0);
  std::array<std::uint8_t, ORBIS_MISSING_AREA_BYTES> area{};

  void Start(std::int64_t n) {
    number = n;
    width = 2;
    std::fill(values.begin(), values.end(), 0.0);
    area.fill(0);
  }
  Status Flush(const TableContext* ctx, int subfile) {
    if (number < 0) return STATUS_OK;
    NodexComponent block;
    GLOG_CHECK(GNodex_MakeComponent(&block, static_cast<std::uint32_t>(width), 1, ORBIS_CELLS_PER_BLOCK, 0));
    for (std::int32_t i = 0; i < ORBIS_CELLS_PER_BLOCK; ++i) {
      if (values[static_cast<std::size_t>(i)] != 0.0)
        OrbisSetCellValue(block.elements, block.elementSize, i, values[static_cast<std::size_t>(i)]);
    }
    GLOG_CHECK(GOrbis_PackCellBlock(ctx, &block, area.data()));
    if (!IsEmptyComponent(block))
      GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, static_cast<std::int32_t>(number), block));
    number = -1;
    return STATUS_OK;
  }
};

// Makes the subfile hold at least blocks components by writing an empty last one.
Status ExtendSubfile(NodexHandle file, int subfile, std::int64_t blocks) {
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(file, subfile, &count));
  if (count >= blocks) return STATUS_OK;
  NodexComponent empty;
  GLOG_CHECK(GNodex_MakeComponent(&empty, 2, 1, 0, 0));
  GLOG_CHECK(GNodex_WriteComponent(file, subfile, static_cast<std::int32_t>(blocks - 1), empty));
  return STATUS_OK;
}

// Writes the cells of the data subfile, re-addressed, into the scratch subfile. The old blocks go
// in ascending order; the map grows with the address, so each target block is filled in one run
// and written once. Returns 2 (untraced) when the user cancels.
Status ReaddressInto(TableContext* ctx, const AddressMap& map, std::int64_t oldTotal, std::int64_t newTotal) {
  const std::int64_t oldBlocks = BlockCount(oldTotal);
  std::int32_t components = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_DATA, &components));
  TargetBlock target;
  std::int32_t counter = 0;
  for (std::int64_t b = 0; b < oldBlocks; ++b) {
    ++counter;
    if (counter % 1024 == 0) {
      const Status st = GOrbis_ReportCount(kCountReaddress, counter, static_cast<std::uint32_t>(oldBlocks));
      if (st != STATUS_OK) return st;
    }
    if (b >= components) break;
    NodexComponent block;
    GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_DATA, static_cast<std::int32_t>(b), &block));
    if (IsEmptyComponent(block)) continue;
    bool hasArea = false;
    GLOG_CHECK(CheckDataBlock(block, &hasArea));
    const std::uint32_t size = block.elementSize;
    const std::uint8_t* area = hasArea ? block.elements + static_cast<std::ptrdiff_t>(ORBIS_CELLS_PER_BLOCK) * size
                                       : nullptr;
    const std::int64_t first = b * ORBIS_CELLS_PER_BLOCK;
    const auto cells = static_cast<std::int32_t>(std::min<std::int64_t>(ORBIS_CELLS_PER_BLOCK, oldTotal - first));
    for (std::int32_t j = 0; j < cells; ++j) {
      const double value = OrbisCellValue(block.elements, size, j);
      const bool bit = area != nullptr && OrbisAreaBit(area, j);
      if (value == 0.0 && !bit) continue;
      const std::int64_t moved = map.Map(first + j);
      if (moved >= newTotal) return GLOG_TRACE(STATUS_FAILURE);
      const std::int64_t t = moved >> ORBIS_CELL_BLOCK_SHIFT;
      const auto position = static_cast<std::int32_t>(moved & (ORBIS_CELLS_PER_BLOCK - 1));
      if (t != target.number) {
        GLOG_CHECK(target.Flush(ctx, kScratchSubfile));
        target.Start(t);
      }
      target.width = std::max(target.width, static_cast<std::int32_t>(size));
      target.values[static_cast<std::size_t>(position)] = value;
      if (bit) target.area[static_cast<std::size_t>(position >> 3)] |= static_cast<std::uint8_t>(0x80u >> (position & 7));
    }
  }
  GLOG_CHECK(target.Flush(ctx, kScratchSubfile));
  GLOG_CHECK(ExtendSubfile(ctx->file, kScratchSubfile, BlockCount(newTotal)));
  return STATUS_OK;
}

// Gives the table the new shifts: fields first, then the cells through the scratch subfile, and
// the context last.
Status Reallocate(TableContext* ctx, const std::int32_t* newShifts) {
  const std::int32_t n = ctx->dimensionCount;
  const bool holdsData = GOrbis_HoldsData(ctx);
  if (holdsData) {
    Status st = GOrbis_ShowGauge(true);
    if (st == STATUS_OK) st = GOrbis_DisableCancel(false);
    if (st == STATUS_OK) st = GOrbis_ReportStep(kStepReallocate);
    if (st != STATUS_OK) return st;
  }
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> oldShifts{};
  bool changed = false;
  std::int64_t oldTotal = 1;
  std::int64_t newTotal = 1;
  for (std::int32_t d = 0; d < n; ++d) {
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    oldShifts[static_cast<std::size_t>(d)] = std::max(dim.allocationShift, 0);
    if (newShifts[d] < oldShifts[static_cast<std::size_t>(d)]) return GLOG_TRACE(STATUS_FAILURE);
    if (newShifts[d] != oldShifts[static_cast<std::size_t>(d)]) changed = true;
    oldTotal <<= oldShifts[static_cast<std::size_t>(d)];
    newTotal <<= newShifts[d];
  }
  if (!changed) return STATUS_OK;

  // Cells waiting in the single-cell cache carry old addresses.
  if (ctx->cellCache.pending > 0) GLOG_CHECK(GOrbis_FlushCellCache(ctx));

  // 1. Fields of the dimensions that grow: extended blocks still serve the old slots.
  for (std::int32_t d = 0; d < n; ++d) {
    if (newShifts[d] == oldShifts[static_cast<std::size_t>(d)]) continue;
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    for (std::size_t f = 0; f < dim.fields.size(); ++f)
      GLOG_CHECK(GOrbis_ExtendFieldBlocks(ctx, d, static_cast<std::int32_t>(f), std::int32_t{1} << newShifts[d]));
  }

  // 2. The cells.
  if (ctx->fileType == ORBIS_FILE_TABLE) {
    const AddressMap map(oldShifts.data(), newShifts, n);
    if (!holdsData || map.identity) {
      GLOG_CHECK(ExtendSubfile(ctx->file, ORBIS_SUBFILE_DATA, BlockCount(newTotal)));
    } else {
      GLOG_CHECK(GNodex_DeleteSubfile(ctx->file, kScratchSubfile));
      Status st = ReaddressInto(ctx, map, oldTotal, newTotal);
      if (st == STATUS_OK) st = GNodex_MoveSubfile(ctx->file, ORBIS_SUBFILE_DATA, kScratchSubfile);
      if (st != STATUS_OK) {
        // The data subfile is untouched; the partial copy goes.
        (void)GNodex_DeleteSubfile(ctx->file, kScratchSubfile);
        if (st == STATUS_CANCELLED) return st;
        return GLOG_TRACE(st);
      }
    }
  }

  // 3. The switch.
  for (std::int32_t d = 0; d < n; ++d) {
    OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    if (newShifts[d] == oldShifts[static_cast<std::size_t>(d)]) continue;
    dim.allocationShift = newShifts[d];
    dim.itemSlots = std::int32_t{1} << newShifts[d];
  }
  ctx->dimensionDirChanged = true;
  return STATUS_OK;
}

// --- Purging the cells ---------------------------------------------------------------------------

Status PurgeCells(TableContext* ctx) {
  const std::int32_t n = ctx->dimensionCount;
  std::array<std::vector<std::uint8_t>, ORBIS_MAX_DIMENSIONS> deleted;
  std::array<std::int64_t, ORBIS_MAX_DIMENSIONS> mask{};
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> offset{};
  std::vector<std::int32_t> withDeleted;
  std::int64_t total = 1;
  std::int32_t o = 0;
  for (std::int32_t d = n - 1; d >= 0; --d) {
    const auto i = static_cast<std::size_t>(d);
    const OrbisDimensionState& dim = ctx->dims[i];
    const std::int32_t shift = std::max(dim.allocationShift, 0);
    offset[i] = o;
    mask[i] = (std::int64_t{1} << shift) - 1;
    o += shift;
    total <<= shift;
    deleted[i].assign(static_cast<std::size_t>(std::int64_t{1} << shift), 0);
    bool any = false;
    for (std::size_t s = 0; s < dim.itemFlags.size() && s < deleted[i].size(); ++s) {
      if ((dim.itemFlags[s] & ORBIS_ITEM_DELETED) != 0) {
        deleted[i][s] = 1;
        any = true;
      }
    }
    if (any) withDeleted.push_back(d);
  }
  if (withDeleted.empty()) return STATUS_OK;

  std::int32_t components = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_DATA, &components));
  // Blocks never written may be missing at the end; blocks past the allocation are a damaged file.
  if (components > BlockCount(total)) return GLOG_TRACE(STATUS_FAILURE);

  for (std::int32_t b = 0; b < components; ++b) {
    const Status report = GOrbis_ReportCount(kCountPurge, b, static_cast<std::uint32_t>(components));
    if (report != STATUS_OK && report != STATUS_CANCELLED) return report;  // Cancel is refused here
    NodexComponent block;
    GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_DATA, b, &block));
    if (IsEmptyComponent(block)) continue;
    bool hasArea = false;
    GLOG_CHECK(CheckDataBlock(block, &hasArea));
    const std::uint32_t size = block.elementSize;
    const std::int64_t first = std::int64_t{b} * ORBIS_CELLS_PER_BLOCK;
    const auto cells = static_cast<std::int32_t>(std::min<std::int64_t>(ORBIS_CELLS_PER_BLOCK, total - first));
    std::vector<std::int32_t> marked;
    for (std::int32_t j = 0; j < cells; ++j) {
      const std::int64_t a = first + j;
      for (const std::int32_t d : withDeleted) {
        const auto i = static_cast<std::size_t>(d);
        if (deleted[i][static_cast<std::size_t>((a >> offset[i]) & mask[i])] != 0) {
          marked.push_back(j);
          break;
        }
      }
    }
    if (marked.empty()) continue;
    NodexComponent empty;
    GLOG_CHECK(GNodex_MakeComponent(&empty, 2, 1, 0, 0));
    if (static_cast<std::int32_t>(marked.size()) == cells) {
      GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_DATA, b, empty));
      continue;
    }
    std::uint8_t* area = hasArea ? block.elements + static_cast<std::ptrdiff_t>(ORBIS_CELLS_PER_BLOCK) * size : nullptr;
    for (const std::int32_t j : marked) {
      std::memset(block.elements + static_cast<std::ptrdiff_t>(j) * size, 0, size);
      if (area != nullptr) area[j >> 3] &= static_cast<std::uint8_t>(~(0x80u >> (j & 7)));
    }
    const auto bytes = static_cast<std::size_t>(block.dimension1) * size;
    const bool allZero = std::all_of(block.elements, block.elements + bytes, [](std::uint8_t v) { return v == 0; });
    GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_DATA, b, allZero ? empty : block));
  }
  return STATUS_OK;
}

// The slots of the dimension whose key record marks a deleted item.
Status DeletedSlots(const TableContext* ctx, std::int32_t dimension, std::vector<std::int32_t>* slots) {
  OrbisFieldBlocks key;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, dimension, 0, &key));
  if (key.type != ORBIS_FIELD_CODE && key.type != ORBIS_FIELD_DATE) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t width = RecordWidth(key.type);
  for (std::int32_t k = 0; k < key.count; ++k) {
    const std::int32_t e = key.EntriesOf(k);
    if (e == 0) break;
    NodexComponent block;
    GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, dimension, key, k, &block));
    for (std::int32_t row = 0; row < e; ++row) {
      const std::uint8_t* record = block.elements + static_cast<std::ptrdiff_t>(row) * width;
      const bool gone = key.type == ORBIS_FIELD_CODE ? static_cast<std::int8_t>(record[0]) < 0 : OrbisGet32(record) < 0;
      if (gone) slots->push_back((k << key.shift) + row);
    }
  }
  return STATUS_OK;
}

// Clears the slots in one field, each block read and written once.
Status ClearSlotsInField(TableContext* ctx, std::int32_t dimension, std::int32_t field,
                         const std::vector<std::int32_t>& slots) {
  const OrbisFieldDef& record = ctx->dims[static_cast<std::size_t>(dimension)].fields[static_cast<std::size_t>(field)];
  const auto type = static_cast<std::uint8_t>(record.typeWord & 0xFF);
  OrbisFieldTypeInfo info{};
  if (!GOrbis_LookupFieldType(type, &info)) return GLOG_TRACE(STATUS_FAILURE);
  NodexComponent directory;
  std::uint8_t typeByte = 0;
  std::int32_t shift = 0;
  std::int32_t count = 0;
  GLOG_CHECK(GOrbis_OpenFieldBlocks(ctx, dimension, field, &directory, &typeByte, &shift, &count));
  std::size_t i = 0;
  while (i < slots.size()) {
    const std::int32_t k = slots[i] >> shift;
    NodexComponent block;
    GLOG_CHECK(GOrbis_ReadFieldBlock(ctx, dimension, k, directory, &block));
    for (; i < slots.size() && (slots[i] >> shift) == k; ++i)
      GLOG_CHECK(ClearRow(type, slots[i] & ((1 << shift) - 1), &block, record.name == "_Hidden"));
    GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, dimension, k, directory, block));
  }
  return STATUS_OK;
}

Status PurgeDimension(TableContext* ctx, std::int32_t dimension) {
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (dim.fields.empty()) {
    dim.deletedCount = 0;
    return STATUS_OK;
  }
  std::vector<std::int32_t> slots;
  GLOG_CHECK(DeletedSlots(ctx, dimension, &slots));
  // Field 0 last: its cleared record is what frees a slot.
  for (std::size_t f = dim.fields.size(); f-- > 1;)
    GLOG_CHECK(ClearSlotsInField(ctx, dimension, static_cast<std::int32_t>(f), slots));
  GLOG_CHECK(ClearSlotsInField(ctx, dimension, 0, slots));
  // A freed slot is shown: an item added there later must not start hidden.
  for (std::int32_t slot : slots) GOrbis_ShowSlot(ctx, dimension, slot);
  dim.deletedCount -= static_cast<std::int32_t>(slots.size());
  if (dim.deletedCount != 0) {
    dim.deletedCount = std::max(dim.deletedCount, 0);
    return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

}  // namespace

// --- Public operations of the engine ---------------------------------------------------------------

Status GOrbis_ExtendFieldBlocks(TableContext* ctx, std::int32_t dimension, std::int32_t field, std::int32_t slots) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (field < 0 || static_cast<std::size_t>(field) >= dim.fields.size()) return GLOG_TRACE(ORBIS_SYSTEM_FIELD);
  if (slots < 1) return GLOG_TRACE(STATUS_FAILURE);
  const OrbisFieldDef& record = dim.fields[static_cast<std::size_t>(field)];
  const auto type = static_cast<std::uint8_t>(record.typeWord & 0xFF);
  if (type == 0) return GLOG_TRACE(STATUS_FAILURE);
  OrbisFieldTypeInfo info{};
  if (!GOrbis_LookupFieldType(type, &info)) return GLOG_TRACE(STATUS_FAILURE);
  if (record.blockShift > 15) return GLOG_TRACE(STATUS_FAILURE);
  const int subfile = ctx->DimensionSubfile(dimension);
  try {
    NodexComponent old;
    std::int32_t oldCount = 0;
    GLOG_CHECK(ReadDirectory(ctx, dimension, record, &old, &oldCount));
    const std::int32_t perBlock = std::int32_t{1} << record.blockShift;
    const std::int32_t needed = ((slots - 1) >> record.blockShift) + 1;
    NodexComponent directory;
    GLOG_CHECK(GNodex_MakeComponent(&directory, 4, 1, std::max(needed, oldCount), 0));
    if (oldCount > 0) std::memcpy(directory.elements, old.elements, static_cast<std::size_t>(oldCount) * 4);
    bool directoryChanged = needed > oldCount;
    for (std::int32_t k = 0; k < needed; ++k) {
      const std::int32_t e = std::min(perBlock, slots - k * perBlock);
      std::int32_t entry = k < oldCount ? OrbisGet32(old.elements + static_cast<std::ptrdiff_t>(k) * 4) : 0;
      if (entry > 0) {
        NodexComponent block;
        GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, entry, &block));
        std::int32_t held = 0;
        GLOG_CHECK(EntriesHeld(type, block, &held));
        if (held >= e) continue;
        GLOG_CHECK(GrowBlock(type, e, &block));
        GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, entry, block));
        continue;
      }
      NodexComponent block;
      GLOG_CHECK(GOrbis_MakeEmptyFieldBlock(type, e, &block));
      GLOG_CHECK(GNodex_AppendComponent(ctx->file, subfile, block, &entry));
      OrbisPut32(directory.elements + static_cast<std::ptrdiff_t>(k) * 4, entry);
      directoryChanged = true;
    }
    if (directoryChanged) GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, record.blockDirectory, directory));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_ClearSlotFields(TableContext* ctx, std::int32_t dimension, std::int32_t slot) {
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  const std::vector<std::int32_t> slots{slot};
  for (std::size_t f = dim.fields.size(); f-- > 1;)
    GLOG_CHECK(ClearSlotsInField(ctx, dimension, static_cast<std::int32_t>(f), slots));
  GOrbis_ShowSlot(ctx, dimension, slot);
  return STATUS_OK;
}

Status GOrbis_ExtendDimensionFields(TableContext* ctx, std::int32_t dimension) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  const std::int32_t slots = std::max(dim.itemSlots, 1);
  for (std::size_t f = 0; f < dim.fields.size(); ++f)
    GLOG_CHECK(GOrbis_ExtendFieldBlocks(ctx, dimension, static_cast<std::int32_t>(f), slots));
  return STATUS_OK;
}

Status GOrbis_GrowDimensionAllocation(TableContext* ctx, std::int32_t dimension) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (dim.itemCount + dim.deletedCount != dim.itemSlots) return STATUS_OK;
  if (dim.deletedCount > 0) {
    std::array<bool, ORBIS_MAX_DIMENSIONS> had{};
    for (std::int32_t d = 0; d < ctx->dimensionCount; ++d)
      had[static_cast<std::size_t>(d)] = ctx->dims[static_cast<std::size_t>(d)].deletedCount > 0;
    GLOG_CHECK(GOrbis_PurgeDeletedItems(ctx));
    // The purge freed the slots of every dimension: all their flags follow.
    for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
      if (had[static_cast<std::size_t>(d)]) GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, d));
    }
    return STATUS_OK;
  }
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> shifts{};
  std::int32_t sum = 0;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    shifts[static_cast<std::size_t>(d)] = std::max(ctx->dims[static_cast<std::size_t>(d)].allocationShift, 0);
    sum += shifts[static_cast<std::size_t>(d)];
  }
  // The smallest power of two above the present allocation.
  std::int32_t& shift = shifts[static_cast<std::size_t>(dimension)];
  while ((std::int64_t{1} << shift) < std::int64_t{dim.itemSlots} + 1) {
    ++shift;
    ++sum;
  }
  if (sum > 31) return GLOG_TRACE(ORBIS_ADDRESS_TOO_LARGE);
  const Status st = Reallocate(ctx, shifts.data());
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, dimension));
  return STATUS_OK;
}

Status GOrbis_PurgeDeletedItems(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool any = false;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) any = any || ctx->dims[static_cast<std::size_t>(d)].deletedCount > 0;
  if (!any) return STATUS_OK;
  // Cells waiting in the single-cell cache may lie on the deleted items: they are written first,
  // so that the purge clears them too.
  if (ctx->cellCache.pending > 0) GLOG_CHECK(GOrbis_FlushCellCache(ctx));
  if (GOrbis_HoldsData(ctx)) {
    Status st = GOrbis_ShowGauge(true);
    if (st == STATUS_OK) st = GOrbis_DisableCancel(true);
    if (st == STATUS_OK) st = GOrbis_ReportStep(kStepPurgeCells);
    if (st == STATUS_OK) st = PurgeCells(ctx);
    const Status restore = GOrbis_DisableCancel(false);
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
    if (restore != STATUS_OK && restore != STATUS_CANCELLED) return restore;
  }
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    if (ctx->dims[static_cast<std::size_t>(d)].deletedCount > 0) GLOG_CHECK(PurgeDimension(ctx, d));
  }
  return STATUS_OK;
}
