// Items of a dimension: adding with a code or a date, deleting, the code index, and reading a
// slot's code or date.
#include <algorithm>
#include <cstring>

#include "Jdate/jdate.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

namespace {

// Field 0 of a dimension, opened: its block directory, type and blocks.
struct KeyField {
  NodexComponent directory;
  std::uint8_t type = 0;
  // A slot number splits on this shift: the high bits (slot >> shift) pick the block and the low
  // bits the record inside it. For example, with shift 8, slot 300 is block 1, record 44.
  std::int32_t shift = 0;
  // The number of blocks in the directory; Walk reads no block at or past this count, even if
  // slots remain.
  std::int32_t blocks = 0;
  std::int32_t width = 0;  // bytes per record

  // Fills the directory, type, shift and block count of field 0, then sets the record width from
  // the type. Only code and date key fields are accepted: any other type fails and leaves width 0.
  // The width chosen here must match each block's row length in ReadSlot and Walk.
  Status Open(const TableContext* ctx, std::int32_t dimension) {
    GLOG_CHECK(GOrbis_OpenFieldBlocks(ctx, dimension, 0, &directory, &type, &shift, &blocks));
    if (type == ORBIS_FIELD_CODE) {
      width = ORBIS_CODE_RECORD;
    } else if (type == ORBIS_FIELD_DATE) {
      width = ORBIS_DATE_RECORD;
    } else {
      return GLOG_TRACE(STATUS_FAILURE);
    }
    return STATUS_OK;
  }
  // Reads the block that holds the slot, checked against its shape; *at points at the record.
  Status ReadSlot(const TableContext* ctx, std::int32_t dimension, std::int32_t slot, NodexComponent* block,
                  std::uint8_t** at) const {
    // k picks the block and i the row within it, e.g. shift 8: slot 300 gives k = 300 >> 8 = 1 and
    // i = 300 & 255 = 44.
    const std::int32_t k = slot >> shift;
    const std::int32_t i = slot & ((1 << shift) - 1);
    GLOG_CHECK(GOrbis_ReadFieldBlock(ctx, dimension, k, directory, block));
    // The shape check keeps *at inside the block. It needs one-byte elements, rank 2, rows exactly
    // width bytes long, and more than i rows. A block of any other shape fails rather than being
    // read.
    if (block->elementSize != 1 || block->rank != 2 || block->dimension2 != width || i >= block->dimension1)
      return GLOG_TRACE(STATUS_FAILURE);
    *at = block->elements + static_cast<std::ptrdiff_t>(i) * width;
    return STATUS_OK;
  }
  // Calls visit(slot, record) for every slot of the dimension, block by block.
  template <class Visit>
  Status Walk(const TableContext* ctx, std::int32_t dimension, Visit visit) const {
    // The walk is bounded by itemSlots, not by the blocks' capacity. perBlock is capped at that
    // count, so a dimension with fewer slots than one block holds (e.g. shift 8 with 100 slots)
    // needs only 100 rows in block 0.
    const std::int32_t slots = ctx->dims[static_cast<std::size_t>(dimension)].itemSlots;
    const std::int32_t perBlock = std::min<std::int32_t>(1 << shift, slots);
    std::int32_t slot = 0;
    bool stop = false;
    // The loop ends at whichever comes first: the last block, the last slot, or the visitor
    // setting stop.
    for (std::int32_t k = 0; k < blocks && slot < slots && !stop; ++k) {
      NodexComponent block;
      GLOG_CHECK(GOrbis_ReadFieldBlock(ctx, dimension, k, directory, &block));
      // A block with fewer rows than perBlock fails the whole walk; visits already made are not
      // undone.
      if (block.elementSize != 1 || block.rank != 2 || block.dimension2 != width || block.dimension1 < perBlock)
        return GLOG_TRACE(STATUS_FAILURE);
      // The slot number runs on across blocks, so the visitor gets absolute slot numbers. Stop is
      // checked before each visit, so no record is visited after the visitor sets it, and a
      // failing visit ends the walk with its status.
      for (std::int32_t i = 0; i < perBlock && slot < slots && !stop; ++i, ++slot)
        GLOG_CHECK(visit(slot, block.elements + static_cast<std::ptrdiff_t>(i) * width, &stop));
    }
    return STATUS_OK;
  }
};

// The first byte is read as a signed length: 0 marks a free slot and a negative value (0xFF after
// a delete) a deleted one, and both give an empty code. A positive length is capped at
// ORBIS_CODE_LENGTH and the text is cut at the first NUL within it.
std::string_view CodeOf(const std::uint8_t* record) {
  const auto length = static_cast<std::int8_t>(record[0]);
  if (length <= 0) return {};
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), ORBIS_CODE_LENGTH);
  const auto* text = reinterpret_cast<const char*>(record + ORBIS_CODE_TEXT);
  return std::string_view(text, ::strnlen(text, n));
}

// The first free slot. The search starts where the last add left off (no slot below is free), so
// that adding items one after another walks the slots once; should that mark be stale, the slots
// below it are searched as well.
Status FirstFreeSlot(OrbisDimensionState& dim, std::int32_t* slot) {
  // end is the smaller of the flag count and itemSlots, with a negative itemSlots counted as 0, so
  // the search never indexes past either.
  const auto end = static_cast<std::int32_t>(std::min<std::size_t>(dim.itemFlags.size(),
                                                                    static_cast<std::size_t>(std::max(dim.itemSlots, 0))));
  // A mark outside 0..end is pulled back into range before it is used as a start.
  const std::int32_t from = std::clamp(dim.freeSlotsFrom, 0, end);
  auto search = [&](std::int32_t first, std::int32_t last) {
    for (std::int32_t i = first; i < last; ++i) {
      if (dim.itemFlags[static_cast<std::size_t>(i)] == 0) return i;
    }
    return -1;
  };
  std::int32_t found = search(from, end);
  // The search wraps around: with from 5, end 8, slots 5 to 7 in use and slot 2 free, the first
  // pass finds nothing and the second returns 2.
  if (found < 0) found = search(0, from);
  // Failing here means every slot is flagged; both add paths call MakeRoom first so that room
  // exists.
  if (found < 0) return GLOG_TRACE(STATUS_FAILURE);
  // The mark is set to the found slot itself, not past it. If the add fails after this, the next
  // search starts at the same, still free, slot.
  dim.freeSlotsFrom = found;
  *slot = found;
  return STATUS_OK;
}

// Deleted items keep their slots until the purge, so they count against the room. E.g. 10 slots
// holding 7 items and 3 deleted ones make the dimension grow.
Status MakeRoom(TableContext* ctx, std::int32_t dimension) {
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (dim.itemCount + dim.deletedCount >= dim.itemSlots) GLOG_CHECK(GOrbis_GrowDimensionAllocation(ctx, dimension));
  return STATUS_OK;
}

// These are the only periodicities for which the date window below is computed; any other value
// fails the add once the dimension has items.
bool IsValidPeriodicity(std::int32_t p) {
  return p == 1 || p == 2 || p == 4 || p == 12 || p == 52 || p == 365;
}

}  // namespace

// Whether deletes must wait for the purge: only a table file without the no-data flag keeps
// deleted items until then; any other file frees them at once.
bool GOrbis_HoldsData(const TableContext* ctx) {
  return ctx != nullptr && ctx->fileType == ORBIS_FILE_TABLE && (ctx->tableFlags & ORBIS_TABLEFLAG_NO_DATA) == 0;
}

// --- The code index ---------------------------------------------------------------------------

Status GOrbis_BuildCodeIndexCore(TableContext* ctx, std::int32_t dimension) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  // An existing index is never rebuilt over; callers drop it first, and AddItem builds it only
  // when it is absent.
  if (dim.codeIndex != nullptr) return GLOG_TRACE(STATUS_FAILURE);
  try {
    KeyField key;
    GLOG_CHECK(key.Open(ctx, dimension));
    if (key.type != ORBIS_FIELD_CODE) return GLOG_TRACE(STATUS_FAILURE);
    auto index = std::make_unique<BBTree>();
    GLOG_CHECK(index->Init());
    // Free and deleted slots give an empty code and are skipped, so only live codes enter the
    // index.
    GLOG_CHECK(key.Walk(ctx, dimension, [&](std::int32_t slot, const std::uint8_t* record, bool*) {
      const std::string_view code = CodeOf(record);
      if (code.empty()) return STATUS_OK;
      bool present = false;
      GLOG_CHECK(index->Contains(code, &present));
      if (!present) GLOG_CHECK(index->Insert(code, slot));  // the first slot of a code wins
      return STATUS_OK;
    }));
    // The index replaces the dimension's only after the whole walk succeeds; on an early return
    // the partial tree is destroyed by its owner.
    dim.codeIndex = std::move(index);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_DropCodeIndexCore(TableContext* ctx, std::int32_t dimension) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  ctx->dims[static_cast<std::size_t>(dimension)].codeIndex.reset();
  return STATUS_OK;
}

// --- Lookups ------------------------------------------------------------------------------------

Status GOrbis_FindItemByCodeCore(TableContext* ctx, std::int32_t dimension, std::string_view code, std::int32_t* item,
                                 bool* found) {
  if (item == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *item = -1;
  *found = false;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  // With an index the answer comes from the index alone, without reading the file.
  if (dim.codeIndex != nullptr) {
    std::int32_t value = -1;
    bool present = false;
    GLOG_CHECK(dim.codeIndex->Find(code, &value, &present));
    if (present) {
      *item = value;
      *found = true;
    }
    return STATUS_OK;
  }
  KeyField key;
  GLOG_CHECK(key.Open(ctx, dimension));
  if (key.type != ORBIS_FIELD_CODE) return GLOG_TRACE(STATUS_FAILURE);
  // Without an index every slot is scanned. The length byte is compared with the code's size
  // first, which skips free and deleted records and codes of another length before any text is
  // compared.
  GLOG_CHECK(key.Walk(ctx, dimension, [&](std::int32_t slot, const std::uint8_t* record, bool* stop) {
    const auto length = static_cast<std::int8_t>(record[0]);
    if (length > 0 && static_cast<std::size_t>(length) == code.size() && CodeOf(record) == code) {
      *item = slot;
      *found = true;
      *stop = true;
    }
    return STATUS_OK;
  }));
  return STATUS_OK;
}

Status GOrbis_FindItemByDateCore(TableContext* ctx, std::int32_t dimension, std::int32_t day, std::int32_t* item,
                                 bool* found) {
  if (item == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *item = -1;
  *found = false;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  KeyField key;
  GLOG_CHECK(key.Open(ctx, dimension));
  if (key.type != ORBIS_FIELD_DATE) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(key.Walk(ctx, dimension, [&](std::int32_t slot, const std::uint8_t* record, bool* stop) {
    // Free slots hold 0 and deleted ones a negative day, so a positive day only matches a live
    // item.
    if (OrbisGet32(record) == day) {
      *item = slot;
      *found = true;
      *stop = true;
    }
    return STATUS_OK;
  }));
  return STATUS_OK;
}

Status GOrbis_GetItemDateCore(TableContext* ctx, std::int32_t dimension, std::int32_t item, std::int32_t* day) {
  if (day == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  // The item is checked against the slot count only; a free or deleted slot is read and rejected
  // by the day check below.
  if (item < 0 || item >= ctx->dims[static_cast<std::size_t>(dimension)].itemSlots) return GLOG_TRACE(ORBIS_BAD_ITEM);
  KeyField key;
  GLOG_CHECK(key.Open(ctx, dimension));
  if (key.type != ORBIS_FIELD_DATE) return GLOG_TRACE(STATUS_FAILURE);
  NodexComponent block;
  std::uint8_t* record = nullptr;
  GLOG_CHECK(key.ReadSlot(ctx, dimension, item, &block, &record));
  *day = OrbisGet32(record);
  return STATUS_OK;
}

Status GOrbis_GetItemCodeTextCore(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                  std::int32_t item, std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  if (item < 0 || item >= ctx->dims[static_cast<std::size_t>(dimension)].itemSlots) return GLOG_TRACE(ORBIS_BAD_ITEM);
  KeyField key;
  GLOG_CHECK(key.Open(ctx, dimension));
  NodexComponent block;
  std::uint8_t* record = nullptr;
  GLOG_CHECK(key.ReadSlot(ctx, dimension, item, &block, &record));
  if (key.type == ORBIS_FIELD_DATE) {
    const std::int32_t day = OrbisGet32(record);
    // A day of 0 or below marks a free or deleted slot, which has no label.
    if (day <= 0) return GLOG_TRACE(STATUS_FAILURE);
    // The formatter is given size + 1, with a negative size taken as 0.
    GLOG_CHECK(GJdate_FormatPeriodLabel(day, ctx->periodicity, 1, language, out, std::max(size, 0) + 1));
    return STATUS_OK;
  }
  const std::string_view code = CodeOf(record);
  // A free or deleted slot has an empty code and fails.
  if (code.empty()) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_CopyText(out, code, size));
  return STATUS_OK;
}

// --- Walks --------------------------------------------------------------------------------------

Status GOrbis_ForEachItemCore(TableContext* ctx, std::int32_t dimension, OrbisItemVisitor visitor, void* user,
                              bool* stop) {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  // The flags may be rebuilt by the visitor: the bound is read afresh every time.
  for (std::size_t i = 0; i < dim.itemFlags.size() && !*stop; ++i) {
    // Only slots flagged in use are passed to the visitor.
    if ((dim.itemFlags[i] & ORBIS_ITEM_IN_USE) == 0) continue;
    GLOG_CHECK(visitor(static_cast<std::int32_t>(i), user, stop));
  }
  return STATUS_OK;
}

Status GOrbis_ForEachItemDateCore(TableContext* ctx, std::int32_t dimension, std::int32_t field,
                                  OrbisItemDateVisitor visitor, void* user, bool* stop) {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  KeyField dates;
  // Any date field of the dimension may be walked, not just field 0. Open is not used, so the
  // width is set by hand below.
  GLOG_CHECK(GOrbis_OpenFieldBlocks(ctx, dimension, field, &dates.directory, &dates.type, &dates.shift,
                                    &dates.blocks));
  if (dates.type != ORBIS_FIELD_DATE) return GLOG_TRACE(ORBIS_BAD_FIELD);
  dates.width = ORBIS_DATE_RECORD;
  GLOG_CHECK(dates.Walk(ctx, dimension, [&](std::int32_t slot, const std::uint8_t* record, bool* done) {
    // Slots past the flag array or not in use are skipped, so deleted dates waiting for the purge
    // are never visited.
    if (static_cast<std::size_t>(slot) >= dim.itemFlags.size() ||
        (dim.itemFlags[static_cast<std::size_t>(slot)] & ORBIS_ITEM_IN_USE) == 0)
      return STATUS_OK;
    GLOG_CHECK(visitor(slot, OrbisGet32(record), user, stop));
    *done = *stop;
    return STATUS_OK;
  }));
  return STATUS_OK;
}

// --- Adding and deleting ----------------------------------------------------------------------

Status GOrbis_AddItemCore(TableContext* ctx, std::int32_t dimension, std::string_view code, std::int32_t* item) {
  if (item == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *item = -1;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  // 1-4. Room, the code index, a code field, the short form's limit.
  GLOG_CHECK(MakeRoom(ctx, dimension));
  KeyField key;
  GLOG_CHECK(key.Open(ctx, dimension));
  if (key.type == ORBIS_FIELD_DATE) return GLOG_TRACE(ORBIS_WRONG_DIMENSION_TYPE);
  if (dim.codeIndex == nullptr) GLOG_CHECK(GOrbis_BuildCodeIndexCore(ctx, dimension));
  // Without longId the dimension holds at most 32767 items; with it, ORBIS_MAX_ITEMS.
  if (dim.itemCount >= (ctx->longId ? ORBIS_MAX_ITEMS : 32767)) return GLOG_TRACE(ORBIS_TOO_MANY_ITEMS);
  // 5-7. A free slot, a sound code, not in the dimension yet.
  std::int32_t slot = -1;
  // The slot is chosen before the code is checked. A rejected code leaves the mark on that slot,
  // which stays free.
  GLOG_CHECK(FirstFreeSlot(dim, &slot));
  GLOG_CHECK(GOrbis_CheckCode(code));
  bool present = false;
  GLOG_CHECK(GOrbis_CodeIndexContains(ctx, dimension, code, &present));
  // A code already present fails with ORBIS_CODE_EXISTS and a pending message that carries the
  // code.
  if (present) return GLOG_TRACE(OrbisPending(ORBIS_TEXT_CODE_EXISTS, ORBIS_CODE_EXISTS, std::string(code)));
  // 8. The code record.
  NodexComponent block;
  std::uint8_t* record = nullptr;
  GLOG_CHECK(key.ReadSlot(ctx, dimension, slot, &block, &record));
  // The whole record is zeroed first, so no group pointer or old text remains; then come the
  // length byte and the code bytes.
  std::memset(record, 0, ORBIS_CODE_RECORD);
  record[0] = static_cast<std::uint8_t>(code.size());
  std::memcpy(record + ORBIS_CODE_TEXT, code.data(), code.size());
  // Only the block holding the slot (slot >> shift) is written back.
  GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, dimension, slot >> key.shift, key.directory, block));
  // 9-10. Counted, indexed, flagged; the stored view shows it.
  *item = slot;
  ++dim.itemCount;
  ctx->dimensionDirChanged = true;
  // The flag makes the slot count as in use for FirstFreeSlot and the item walks; moving the mark
  // past it lets the next add start after it.
  dim.itemFlags[static_cast<std::size_t>(slot)] = ORBIS_ITEM_IN_USE;
  dim.freeSlotsFrom = slot + 1;
  // The index is updated only after the record has reached the file.
  GLOG_CHECK(dim.codeIndex->Insert(code, slot));
  GLOG_CHECK(GOrbis_FitViewItems(ctx, dimension, slot));
  return STATUS_OK;
}

Status GOrbis_AddDateItemCore(TableContext* ctx, std::int32_t dimension, std::int32_t day, std::int32_t* item) {
  if (item == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *item = -1;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  GLOG_CHECK(MakeRoom(ctx, dimension));
  const std::int32_t p = ctx->periodicity;
  if (p == 0) return GLOG_TRACE(STATUS_FAILURE);
  if (dim.type != ORBIS_DIM_TIME_SERIES) return GLOG_TRACE(ORBIS_DATE_NOT_TIME_SERIES);
  // The next and the previous period.
  if (day == -1) {
    JulianDay end = 0;
    GLOG_CHECK(GJdate_PeriodEnd(ctx->lastDate, p, 1, &end));
    day = end + 1;
  } else if (day == -2) {
    JulianDay start = 0;
    GLOG_CHECK(GJdate_PeriodStart(ctx->firstDate, p, 1, &start));
    // -2 asks for the period before the first: the day before the start of firstDate's period,
    // rounded back to the start of its own period.
    GLOG_CHECK(GJdate_PeriodStart(start - 1, p, 1, &day));
  }
  // A day number that is not positive would read as a free or deleted slot.
  if (day <= 0) return GLOG_TRACE(STATUS_FAILURE);
  // The 2000-period window around the dates the dimension has.
  if (dim.itemCount > 0) {
    if (!IsValidPeriodicity(p)) return GLOG_TRACE(STATUS_FAILURE);
    // The window is 2000 periods in days, e.g. with periodicity 12: 365.0 / 12 * 2000 = 60833 days
    // after firstDate or before lastDate.
    const auto window = static_cast<std::int64_t>(365.0 / p * 2000.0);
    if (day >= static_cast<std::int64_t>(ctx->firstDate) + window ||
        day <= static_cast<std::int64_t>(ctx->lastDate) - window)
      return GLOG_TRACE(OrbisPending(ORBIS_TEXT_DATE_WINDOW, ORBIS_DATE_OUTSIDE_WINDOW, 2000));
  }
  KeyField key;
  GLOG_CHECK(key.Open(ctx, dimension));
  if (key.type != ORBIS_FIELD_DATE) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t slot = -1;
  GLOG_CHECK(FirstFreeSlot(dim, &slot));
  NodexComponent block;
  std::uint8_t* record = nullptr;
  GLOG_CHECK(key.ReadSlot(ctx, dimension, slot, &block, &record));
  // The chosen slot must hold 0; a slot whose record still holds a date, live or deleted, fails
  // the add.
  if (OrbisGet32(record) != 0) return GLOG_TRACE(STATUS_FAILURE);
  OrbisPut32(record, day);
  OrbisPut32(record + 4, 0);
  GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, dimension, slot >> key.shift, key.directory, block));
  // The table's date range widens to take the new day, and tableInfoChanged makes GOrbis_SaveTable
  // write it.
  ctx->firstDate = std::min(ctx->firstDate, day);
  ctx->lastDate = std::max(ctx->lastDate, day);
  ctx->tableInfoChanged = true;
  *item = slot;
  ++dim.itemCount;
  ctx->dimensionDirChanged = true;
  dim.itemFlags[static_cast<std::size_t>(slot)] = ORBIS_ITEM_IN_USE;
  dim.freeSlotsFrom = slot + 1;
  GLOG_CHECK(GOrbis_FitViewItems(ctx, dimension, slot));
  return STATUS_OK;
}

Status GOrbis_DeleteItemCore(TableContext* ctx, std::int32_t dimension, std::int32_t item) {
  GLOG_CHECK(GOrbis_CheckItem(ctx, dimension, item));
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  // 1. Maps, groups, notes.
  GLOG_CHECK(GOrbis_RemoveItemMaps(ctx, dimension, item));
  GLOG_CHECK(GOrbis_RemoveItemFromGroups(ctx, dimension, item));
  GLOG_CHECK(GOrbis_ClearItemNotes(ctx, dimension, item));
  // 2-3. The record: free at once without data, deleted (waiting for the purge) with data. A slot
  // freed at once loses its field values first, as the purge's slots do.
  const bool holdsData = GOrbis_HoldsData(ctx);
  // Without data the slot is freed at once, so its other fields are cleared now, as the purge
  // would do for tables that hold data.
  if (!holdsData) GLOG_CHECK(GOrbis_ClearSlotFields(ctx, dimension, item));
  KeyField key;
  GLOG_CHECK(key.Open(ctx, dimension));
  NodexComponent block;
  std::uint8_t* record = nullptr;
  GLOG_CHECK(key.ReadSlot(ctx, dimension, item, &block, &record));
  if (key.type == ORBIS_FIELD_DATE) {
    const std::int32_t day = OrbisGet32(record);
    if (day <= 0) return GLOG_TRACE(ORBIS_BAD_CODE);
    // With data the day is kept negated until the purge; without it the slot reads as free (0).
    OrbisPut32(record, holdsData ? -day : 0);
  } else {
    if (static_cast<std::int8_t>(record[0]) <= 0) return GLOG_TRACE(ORBIS_BAD_CODE);
    const std::int32_t group = OrbisGet32(record + ORBIS_CODE_GROUP);
    // A code item's group component is emptied and its pointer zeroed, so the record no longer
    // refers to it.
    if (group > 0) {
      GLOG_CHECK(GOrbis_EmptyDimensionComponent(ctx, dimension, group));
      OrbisPut32(record + ORBIS_CODE_GROUP, 0);
    }
    if (holdsData) {
      record[0] = 0xFF;  // -1: the code stays until the purge
    } else {
      std::memset(record, 0, ORBIS_CODE_RECORD);
    }
  }
  GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, dimension, item >> key.shift, key.directory, block));
  // deletedCount is what makes GOrbis_SaveTable purge; a slot freed at once is not counted there.
  if (holdsData) ++dim.deletedCount;
  --dim.itemCount;
  ctx->dimensionDirChanged = true;
  // 4-5. Dates, flags, code index, stored view.
  if (key.type == ORBIS_FIELD_DATE) GLOG_CHECK(GOrbis_RecomputeDateRange(ctx));
  GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, dimension));
  // The index is dropped rather than patched; lookups then scan the file, and the next add builds
  // a fresh index.
  GLOG_CHECK(GOrbis_DropCodeIndexCore(ctx, dimension));
  GLOG_CHECK(GOrbis_ResetViewItem(ctx, dimension));
  return STATUS_OK;
}
