// A dimension's Field Dir in memory and on file, field numbers, and the field blocks.
#include <algorithm>
#include <cstring>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

namespace {

// One entry per field type; GOrbis_LookupFieldType matches a type word against the first member of
// each entry and returns the whole entry.
constexpr OrbisFieldTypeInfo kFieldTypes[] = {
    {ORBIS_FIELD_CODE, 10, 80, 2, ORBIS_CODE_RECORD},
    {ORBIS_FIELD_DATE, 10, 80, 1, ORBIS_DATE_RECORD},
    {ORBIS_FIELD_TEXT, 8, 200, 2, 0},
    {ORBIS_FIELD_SHORT, 13, 80, 1, 2},
    {ORBIS_FIELD_LONG, 12, 80, 1, 4},
    {ORBIS_FIELD_DOUBLE, 11, 80, 1, 8},
    {ORBIS_FIELD_BOOLEAN, 15, 50, 2, 0},
};

// The largest block shift a stored record may hold: blocks of at most 32,768 items.
constexpr std::uint16_t kMaxBlockShift = 15;

// The bound is ORBIS_MAX_DIMENSIONS, not ctx->dimensionCount, so any slot below the maximum yields
// its state. Null for a null context or a dimension outside that range, which callers report as
// ORBIS_BAD_DIMENSION.
const OrbisDimensionState* DimensionOf(const TableContext* ctx, std::int32_t dimension) {
  if (ctx == nullptr || dimension < 0 || dimension >= ORBIS_MAX_DIMENSIONS) return nullptr;
  return &ctx->dims[static_cast<std::size_t>(dimension)];
}

}  // namespace

// Two passes: an exact match on the whole 16-bit word wins, and only then is the word's low byte
// tried. out may be null when the caller only needs to know whether the type is known.
bool GOrbis_LookupFieldType(std::uint16_t typeWord, OrbisFieldTypeInfo* out) {
  for (const OrbisFieldTypeInfo& info : kFieldTypes) {
    if (info.type == typeWord) {
      if (out != nullptr) *out = info;
      return true;
    }
  }
  // The high byte is ignored here: a word whose low byte equals ORBIS_FIELD_TEXT matches the text
  // entry whatever bits sit above it.
  const auto low = static_cast<std::uint16_t>(typeWord & 0xFF);
  for (const OrbisFieldTypeInfo& info : kFieldTypes) {
    if (info.type == low) {
      if (out != nullptr) *out = info;
      return true;
    }
  }
  return false;
}

// --- Field numbers ------------------------------------------------------------------------------

Status GOrbis_ToInternalField(const TableContext* ctx, std::int32_t dimension, std::int32_t userField,
                              std::int32_t* internalField) {
  // User numbers skip system fields and internal numbers count every field. With fields [key,
  // system, A, B], user 1 gives internal 2 and user 2 gives internal 3. *internalField stays -1 on
  // every failure.
  if (internalField == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *internalField = -1;
  const OrbisDimensionState* dim = DimensionOf(ctx, dimension);
  if (dim == nullptr) return GLOG_TRACE(ORBIS_BAD_DIMENSION);
  if (userField < 0 || dim->fields.empty()) return GLOG_TRACE(ORBIS_BAD_FIELD);
  // Field 0 is user field 0 whatever its name, and the loop below starts at 1, so the key is never
  // tested as a system field.
  if (userField == 0) {
    *internalField = 0;
    return STATUS_OK;
  }
  std::int32_t seen = 0;
  for (std::size_t i = 1; i < dim->fields.size(); ++i) {
    if (GOrbis_IsSystemFieldName(dim->fields[i].name)) continue;
    if (++seen == userField) {
      *internalField = static_cast<std::int32_t>(i);
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(ORBIS_BAD_FIELD);
}

// The inverse of GOrbis_ToInternalField. Unlike it, *userField is left untouched on failure.
Status GOrbis_ToUserField(const TableContext* ctx, std::int32_t dimension, std::int32_t internalField,
                          std::int32_t* userField) {
  if (userField == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const OrbisDimensionState* dim = DimensionOf(ctx, dimension);
  if (dim == nullptr) return GLOG_TRACE(ORBIS_BAD_DIMENSION);
  // An index out of range is reported with the same status as a system field, not as
  // ORBIS_BAD_FIELD.
  if (internalField < 0 || static_cast<std::size_t>(internalField) >= dim->fields.size())
    return GLOG_TRACE(ORBIS_SYSTEM_FIELD);
  if (internalField == 0) {
    *userField = 0;
    return STATUS_OK;
  }
  if (GOrbis_IsSystemFieldName(dim->fields[static_cast<std::size_t>(internalField)].name))
    return GLOG_TRACE(ORBIS_SYSTEM_FIELD);
  // Counts the user-visible fields before internalField, plus the key. For internal 3 in [key,
  // system, A, B]: count starts at 1, skips field 1, adds field 2, and the result is 2.
  std::int32_t count = 1;  // field 0
  for (std::int32_t i = 1; i < internalField; ++i) {
    if (!GOrbis_IsSystemFieldName(dim->fields[static_cast<std::size_t>(i)].name)) ++count;
  }
  *userField = count;
  return STATUS_OK;
}

Status GOrbis_FieldNameExists(const TableContext* ctx, std::int32_t dimension, std::string_view name, bool* exists) {
  std::int32_t index = -1;
  // The index is discarded; a null exists comes back as STATUS_NULL_POINTER from the lookup.
  GLOG_CHECK(GOrbis_FindFieldIndex(ctx, dimension, name, &index, exists));
  return STATUS_OK;
}

// Searches all fields, system fields and the key included, and gives an internal index. A missing
// name is not an error: the status is OK with *found false.
Status GOrbis_FindFieldIndex(const TableContext* ctx, std::int32_t dimension, std::string_view name,
                             std::int32_t* internalField, bool* found) {
  if (internalField == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *internalField = -1;
  *found = false;
  const OrbisDimensionState* dim = DimensionOf(ctx, dimension);
  if (dim == nullptr) return GLOG_TRACE(ORBIS_BAD_DIMENSION);
  for (std::size_t i = 0; i < dim->fields.size(); ++i) {
    // Exact, case-sensitive byte comparison; the first match wins when names repeat.
    if (dim->fields[i].name == name) {
      *internalField = static_cast<std::int32_t>(i);
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

// --- The Field Dir on file ----------------------------------------------------------------------

Status GOrbis_ReadFieldDir(TableContext* ctx, std::int32_t dimension) {
  // Fields are collected in a local vector and stored only after every check passes, so a failure
  // leaves dim.fields as it was.
  if (ctx == nullptr || dimension < 0 || dimension >= ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  const int subfile = ctx->DimensionSubfile(dimension);
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &count));
  // The file must hold the Field Dir component index, so the component count has to be above it.
  if (count <= ORBIS_DIMCOMP_FIELD_DIR) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  NodexComponent dir;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, ORBIS_DIMCOMP_FIELD_DIR, &dir));
  // Byte elements in a 2-D array of one ORBIS_FIELD_RECORD-byte row per field, with at least one
  // row. That makes fields[0] exist for the key check below.
  if (dir.elementSize != 1 || dir.rank != 2 || dir.dimension2 != ORBIS_FIELD_RECORD || dir.dimension1 < 1)
    return GLOG_TRACE(ORBIS_NOT_A_TABLE);

  std::vector<OrbisFieldDef> fields;
  fields.reserve(static_cast<std::size_t>(dir.dimension1));
  for (std::int32_t i = 0; i < dir.dimension1; ++i) {
    const std::uint8_t* p = dir.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_FIELD_RECORD;
    const std::uint8_t length = p[ORBIS_FIELD_NAME_LENGTH];
    // The stored length must lie in 1..ORBIS_NAME_LENGTH. A name that still decodes as empty is
    // refused just after.
    if (length < 1 || length > ORBIS_NAME_LENGTH) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    OrbisFieldDef field;
    field.name = OrbisGetText(p + ORBIS_FIELD_NAME, length);
    if (field.name.empty()) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    field.typeWord = OrbisGetU16(p + ORBIS_FIELD_TYPE);
    field.blockShift = OrbisGetU16(p + ORBIS_FIELD_BLOCK_SHIFT);
    field.language = OrbisGetU16(p + ORBIS_FIELD_LANGUAGE);
    field.reserved = OrbisGetU16(p + ORBIS_FIELD_RESERVED);
    field.blockDirectory = OrbisGet32(p + ORBIS_FIELD_BLOCK_DIR);
    field.width = OrbisGetU16(p + ORBIS_FIELD_WIDTH);
    field.flags = OrbisGetU16(p + ORBIS_FIELD_FLAGS);
    // Blocks are at most 1 << 15 items; a larger shift would break the block-count arithmetic in
    // GOrbis_OpenFieldBlocks.
    if (field.blockShift > kMaxBlockShift) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    fields.push_back(std::move(field));
  }
  // Field 0 is the key: a code field, or a date field in a time-series dimension.
  const std::uint16_t keyType = fields[0].typeWord & 0xFF;
  const bool timeSeries = dim.type == ORBIS_DIM_TIME_SERIES;
  // Only the low byte of the key's type word is compared, as in GOrbis_LookupFieldType's second
  // pass.
  if (keyType != (timeSeries ? ORBIS_FIELD_DATE : ORBIS_FIELD_CODE)) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  dim.fields = std::move(fields);
  return STATUS_OK;
}

Status GOrbis_WriteFieldDir(TableContext* ctx, std::int32_t dimension) {
  if (ctx == nullptr || dimension < 0 || dimension >= ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(STATUS_FAILURE);
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (dim.fields.empty()) return GLOG_TRACE(STATUS_FAILURE);
  NodexComponent dir;
  // Same shape GOrbis_ReadFieldDir checks: element size 1, rank 2, one ORBIS_FIELD_RECORD-byte row
  // per field.
  GLOG_CHECK(GNodex_MakeComponent(&dir, 1, 2, static_cast<std::int32_t>(dim.fields.size()), ORBIS_FIELD_RECORD));
  for (std::size_t i = 0; i < dim.fields.size(); ++i) {
    const OrbisFieldDef& field = dim.fields[i];
    std::uint8_t* p = dir.elements + i * ORBIS_FIELD_RECORD;
    // Names longer than ORBIS_NAME_LENGTH are cut, and the stored length byte matches the cut
    // text.
    const std::size_t length = std::min<std::size_t>(field.name.size(), ORBIS_NAME_LENGTH);
    p[ORBIS_FIELD_NAME_LENGTH] = static_cast<std::uint8_t>(length);
    OrbisPutText(p + ORBIS_FIELD_NAME, ORBIS_NAME_LENGTH + 1, std::string_view(field.name).substr(0, length));
    OrbisPut16(p + ORBIS_FIELD_TYPE, field.typeWord);
    OrbisPut16(p + ORBIS_FIELD_BLOCK_SHIFT, field.blockShift);
    OrbisPut16(p + ORBIS_FIELD_LANGUAGE, field.language);
    // The reserved word is always written as 0, whatever field.reserved held when read.
    OrbisPut16(p + ORBIS_FIELD_RESERVED, 0);
    OrbisPut32(p + ORBIS_FIELD_BLOCK_DIR, field.blockDirectory);
    OrbisPut16(p + ORBIS_FIELD_WIDTH, field.width);
    OrbisPut16(p + ORBIS_FIELD_FLAGS, field.flags);
  }
  // The change is noted before the write, so it is noted even when the write fails.
  GOrbis_NoteChange();
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ctx->DimensionSubfile(dimension), ORBIS_DIMCOMP_FIELD_DIR, dir));
  return STATUS_OK;
}

Status GOrbis_WriteAllFieldDirs(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // Writes dimensions in order and stops at the first failure; dimensions written before it stay
  // written.
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) GLOG_CHECK(GOrbis_WriteFieldDir(ctx, d));
  return STATUS_OK;
}

// --- Field blocks -------------------------------------------------------------------------------

Status GOrbis_OpenFieldBlocks(const TableContext* ctx, std::int32_t dimension, std::int32_t internalField,
                              NodexComponent* blockDirectory, std::uint8_t* typeByte, std::int32_t* blockShift,
                              std::int32_t* blockCount) {
  if (blockDirectory == nullptr || typeByte == nullptr || blockShift == nullptr || blockCount == nullptr)
    return GLOG_TRACE(STATUS_NULL_POINTER);
  const OrbisDimensionState* dim = DimensionOf(ctx, dimension);
  if (dim == nullptr) return GLOG_TRACE(ORBIS_BAD_DIMENSION);
  if (internalField < 0 || static_cast<std::size_t>(internalField) >= dim->fields.size())
    return GLOG_TRACE(ORBIS_SYSTEM_FIELD);
  const OrbisFieldDef& field = dim->fields[static_cast<std::size_t>(internalField)];
  const int subfile = ctx->DimensionSubfile(dimension);
  std::int32_t components = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &components));
  // The field's directory must be an existing component other than 0. Damage is reported through
  // OrbisDamaged, not as a bad argument.
  if (field.blockDirectory <= 0 || field.blockDirectory >= components) return GLOG_TRACE(OrbisDamaged(ctx));
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, field.blockDirectory, blockDirectory));
  if (blockDirectory->elementSize != 4 || blockDirectory->rank != 1) return GLOG_TRACE(OrbisDamaged(ctx));
  // The directory must cover every item slot: ((slots - 1) >> s) + 1 blocks.
  const std::int32_t slots = std::max<std::int32_t>(dim->itemSlots, 1);
  // Example: 1000 item slots with block shift 8 need (999 >> 8) + 1 = 4 blocks. No slots counts as
  // one slot, so one block is always needed.
  const std::int32_t needed = ((slots - 1) >> field.blockShift) + 1;
  if (blockDirectory->dimension1 < needed) return GLOG_TRACE(OrbisDamaged(ctx));
  // Entries are checked only against the upper bound here. Zero or negative entries pass, and
  // BlockEntry refuses them when a block is used.
  for (std::int32_t k = 0; k < blockDirectory->dimension1; ++k) {
    const std::int32_t entry = OrbisGet32(blockDirectory->elements + static_cast<std::ptrdiff_t>(k) * 4);
    if (entry >= components) return GLOG_TRACE(OrbisDamaged(ctx));
  }
  *typeByte = static_cast<std::uint8_t>(field.typeWord & 0xFF);
  *blockShift = field.blockShift;
  *blockCount = blockDirectory->dimension1;
  return STATUS_OK;
}

namespace {

// Rechecks the directory's shape because callers may pass any component. The block must be in
// range and its entry positive, since component 0 is never a field block.
Status BlockEntry(const NodexComponent& blockDirectory, std::int32_t block, std::int32_t* entry) {
  if (blockDirectory.elementSize != 4 || blockDirectory.rank != 1 || blockDirectory.elements == nullptr)
    return GLOG_TRACE(STATUS_FAILURE);
  if (block < 0 || block >= blockDirectory.dimension1) return GLOG_TRACE(STATUS_FAILURE);
  *entry = OrbisGet32(blockDirectory.elements + static_cast<std::ptrdiff_t>(block) * 4);
  if (*entry <= 0) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

}  // namespace

Status GOrbis_ReadFieldBlock(const TableContext* ctx, std::int32_t dimension, std::int32_t block,
                             const NodexComponent& blockDirectory, NodexComponent* out) {
  if (ctx == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t entry = 0;
  GLOG_CHECK(BlockEntry(blockDirectory, block, &entry));
  // The component index comes from the directory entry, not from the block number itself.
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ctx->DimensionSubfile(dimension), entry, out));
  return STATUS_OK;
}

Status GOrbis_ViewFieldBlock(const TableContext* ctx, std::int32_t dimension, std::int32_t block,
                             const NodexComponent& blockDirectory, const NodexComponent** view) {
  if (ctx == nullptr || view == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t entry = 0;
  GLOG_CHECK(BlockEntry(blockDirectory, block, &entry));
  // Same entry checks as GOrbis_ReadFieldBlock; only the access through GNodex_ViewComponent
  // differs.
  GLOG_CHECK(GNodex_ViewComponent(ctx->file, ctx->DimensionSubfile(dimension), entry, view));
  return STATUS_OK;
}

Status GOrbis_WriteFieldBlock(TableContext* ctx, std::int32_t dimension, std::int32_t block,
                              const NodexComponent& blockDirectory, const NodexComponent& data) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t entry = 0;
  GLOG_CHECK(BlockEntry(blockDirectory, block, &entry));
  // Overwrites the component the directory already names, so no entry or count changes. The change
  // is noted before the write, as in GOrbis_WriteFieldDir.
  GOrbis_NoteChange();
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ctx->DimensionSubfile(dimension), entry, data));
  return STATUS_OK;
}
