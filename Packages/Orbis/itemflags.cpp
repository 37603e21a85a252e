// The item flags of a dimension: one byte per item slot, derived from field 0, the group
// definitions and the item notes of the current language; never stored.
#include <algorithm>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

namespace {

// The internal index of the dimension's item-notes field of the current language, or -1.
Status FindNotesField(const TableContext* ctx, std::int32_t dimension, std::int32_t* field) {
  *field = -1;
  // Without languages, or when the dimension has no per-language records, the field named
  // "_Description" serves. Its found flag is not looked at, because the caller only uses a field
  // above 0.
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (ctx->languages.empty() || dim.extInfoComponent == 0) {
    bool found = false;
    GLOG_CHECK(GOrbis_FindFieldIndex(ctx, dimension, "_Description", field, &found));
    return STATUS_OK;
  }
  OrbisExtInfoRow row;
  GLOG_CHECK(GOrbis_ReadDimensionLanguageRecord(ctx, dimension, ctx->currentLanguage, &row));
  // Field 0 holds the item codes, so a notes field must be above 0 and inside the field list;
  // otherwise the result stays -1.
  if (row.notesField > 0 && static_cast<std::size_t>(row.notesField) < dim.fields.size()) *field = row.notesField;
  return STATUS_OK;
}

// Calls visit(slot, element pointer) for every slot of the field's blocks below the dimension's
// slots; each block must be a component of the expected shape (5000 otherwise).
template <class Visit>
Status WalkField(const TableContext* ctx, std::int32_t dimension, std::int32_t field, std::uint32_t elementSize,
                 std::uint32_t rank, std::int32_t width, Visit visit) {
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  NodexComponent directory;
  std::uint8_t type = 0;
  std::int32_t shift = 0;
  std::int32_t blocks = 0;
  GLOG_CHECK(GOrbis_OpenFieldBlocks(ctx, dimension, field, &directory, &type, &shift, &blocks));
  // Each block holds 2 to the power shift slots, capped at the dimension's slots. For example,
  // shift 6 with 40 item slots gives 40 per block, and one block ends the walk.
  const std::int32_t perBlock = std::min<std::int32_t>(1 << shift, dim.itemSlots);
  std::int32_t slot = 0;
  for (std::int32_t k = 0; k < blocks && slot < dim.itemSlots; ++k) {
    NodexComponent block;
    GLOG_CHECK(GOrbis_ReadFieldBlock(ctx, dimension, k, directory, &block));
    // The block must have the expected element size and rank, the row width when it has two ranks,
    // and at least perBlock rows; otherwise the walk stops with STATUS_FAILURE.
    if (block.elementSize != elementSize || block.rank != rank || (rank == 2 && block.dimension2 != width) ||
        block.dimension1 < perBlock)
      return GLOG_TRACE(STATUS_FAILURE);
    // Rows of a two-rank block are width bytes apart; elements of a one-rank block are elementSize
    // bytes apart.
    const std::int32_t stride = rank == 2 ? width : static_cast<std::int32_t>(elementSize);
    for (std::int32_t i = 0; i < perBlock && slot < dim.itemSlots; ++i, ++slot) {
      GLOG_CHECK(visit(slot, block.elements + static_cast<std::ptrdiff_t>(i) * stride));
    }
  }
  return STATUS_OK;
}

}  // namespace

Status GOrbis_RebuildItemFlags(TableContext* ctx, std::int32_t dimension) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  // The flags are cleared before any reading. Any failure below therefore leaves the dimension
  // with empty flags, which GOrbis_CheckItem reports as a failure until a rebuild succeeds.
  dim.itemFlags.clear();
  dim.freeSlotsFrom = 0;
  if (dim.fields.empty() || dim.itemSlots <= 0) return GLOG_TRACE(STATUS_FAILURE);
  try {
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(dim.itemSlots), 0);
    const int subfile = ctx->DimensionSubfile(dimension);

    // Notes of the current language.
    std::int32_t notesField = -1;
    GLOG_CHECK(FindNotesField(ctx, dimension, &notesField));
    if (notesField > 0) {
      // Any nonzero 32-bit value in the notes field marks the item as having a note in the current
      // language.
      GLOG_CHECK(WalkField(ctx, dimension, notesField, 4, 1, 0, [&](std::int32_t slot, const std::uint8_t* p) {
        if (OrbisGet32(p) != 0) flags[static_cast<std::size_t>(slot)] |= ORBIS_ITEM_NOTE;
        return STATUS_OK;
      }));
    }

    if (dim.type == ORBIS_DIM_TIME_SERIES) {
      GLOG_CHECK(WalkField(ctx, dimension, 0, 1, 2, ORBIS_DATE_RECORD, [&](std::int32_t slot, const std::uint8_t* p) {
        // In a time series, field 0 holds a day. A positive day is an item in use, a negative day
        // a deleted item, and 0 a free slot.
        const std::int32_t day = OrbisGet32(p);
        if (day > 0) flags[static_cast<std::size_t>(slot)] |= ORBIS_ITEM_IN_USE;
        if (day < 0) flags[static_cast<std::size_t>(slot)] |= ORBIS_ITEM_DELETED;
        return STATUS_OK;
      }));
    } else {
      std::int32_t components = 0;
      GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &components));
      GLOG_CHECK(WalkField(ctx, dimension, 0, 1, 2, ORBIS_CODE_RECORD, [&](std::int32_t slot, const std::uint8_t* p) {
        // The first byte is a signed code length. Negative means deleted, zero means a free slot,
        // and positive means in use.
        const auto length = static_cast<std::int8_t>(p[0]);
        auto& flag = flags[static_cast<std::size_t>(slot)];
        if (length < 0) flag |= ORBIS_ITEM_DELETED;
        if (length <= 0) return STATUS_OK;
        flag |= ORBIS_ITEM_IN_USE;
        // A positive number at ORBIS_CODE_GROUP names the component holding this item's group
        // definition.
        const std::int32_t group = OrbisGet32(p + ORBIS_CODE_GROUP);
        if (group <= 0) return STATUS_OK;
        // The group definition: {int16 type, int32 group item, int32 n, int32 members[n], ...}.
        if (group >= components) return GLOG_TRACE(STATUS_FAILURE);
        NodexComponent definition;
        GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, group, &definition));
        if (definition.elementSize != 1 || definition.rank != 1 || definition.dimension1 < 10)
          return GLOG_TRACE(STATUS_FAILURE);
        std::int32_t type = OrbisGet16(definition.elements);
        if (type == 9) type = 7;
        const std::int32_t members = OrbisGet32(definition.elements + 6);
        // At most (size - 10) / 4 member numbers fit after the 10 header bytes. For example, a
        // 22-byte definition allows up to 3 members.
        if (members < 0 || members > (definition.dimension1 - 10) / 4) return GLOG_TRACE(STATUS_FAILURE);
        // The type is shifted by 2 and masked, so type bits outside ORBIS_ITEM_GROUP_TYPE_MASK are
        // lost.
        flag |= static_cast<std::uint8_t>(ORBIS_ITEM_GROUP | ((type << 2) & ORBIS_ITEM_GROUP_TYPE_MASK));
        for (std::int32_t m = 0; m < members; ++m) {
          const std::int32_t member = OrbisGet32(definition.elements + 10 + static_cast<std::ptrdiff_t>(m) * 4);
          // A member outside the slots names no item: it marks nothing.
          if (member >= 0 && member < dim.itemSlots) flags[static_cast<std::size_t>(member)] |= ORBIS_ITEM_MEMBER;
        }
        return STATUS_OK;
      }));
    }
    // The new flags replace the cleared ones only when every walk succeeded.
    dim.itemFlags = std::move(flags);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
