// Item fields: the Field Dir of a dimension, adding, deleting and renaming fields, their
// attributes, and the blocks that hold their values.
#include <algorithm>
#include <cstring>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld_p.h"
#include "Vchar/vchar.h"

namespace {

// The map-link records of subfile 0 component 5: 266 bytes, the dimension in the first 16-bit word
// and the field in the second.
constexpr std::int32_t kMapLinkRecord = 266;
// Offsets of a language row's label field and item-notes field.
constexpr std::int32_t kRowLabelField = 18;
// Both offsets lie within a row of ORBIS_EXT_DIM_RECORD bytes and hold 16-bit field indices.
constexpr std::int32_t kRowNotesField = 20;

// Neither overload checks bounds. Callers check the dimension first.
OrbisDimensionState& DimOf(TableContext* ctx, std::int32_t dimension) {
  return ctx->dims[static_cast<std::size_t>(dimension)];
}
const OrbisDimensionState& DimOf(const TableContext* ctx, std::int32_t dimension) {
  return ctx->dims[static_cast<std::size_t>(dimension)];
}

// The dimension is one of the table's and the index one of its records (5615 otherwise).
Status CheckIndex(const TableContext* ctx, std::int32_t dimension, std::int32_t index) {
  // Fails with ORBIS_SYSTEM_FIELD for an index outside the dimension's field records, including a
  // negative index.
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  if (index < 0 || static_cast<std::size_t>(index) >= DimOf(ctx, dimension).fields.size())
    return GLOG_TRACE(ORBIS_SYSTEM_FIELD);
  return STATUS_OK;
}

// A field name: 1 to 16 characters, no zero byte (the record keeps its length and a zero after it).
Status CheckFieldName(std::string_view name) {
  // Length is checked first, so a name that is too long gives ORBIS_TEXT_TOO_LONG even when it
  // also contains a zero byte.
  if (name.size() > static_cast<std::size_t>(ORBIS_FIELD_NAME_MAX)) return GLOG_TRACE(ORBIS_TEXT_TOO_LONG);
  if (name.empty() || name.find('\0') != std::string_view::npos) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Whether the type is one a caller may add: text, short, long, double, boolean.
bool IsUserType(std::int32_t type) {
  // Code and date types are excluded. GOrbis_AddFieldCore lets them in only as field 0.
  return type == ORBIS_FIELD_TEXT || type == ORBIS_FIELD_SHORT || type == ORBIS_FIELD_LONG ||
         type == ORBIS_FIELD_DOUBLE || type == ORBIS_FIELD_BOOLEAN;
}

// A reference to a field after the deletion of deletedIndex.
std::int32_t Renumbered(std::int32_t reference, std::int32_t deletedIndex) {
  // Example for deleting index 3: a reference to 3 becomes 0 (no field), 5 becomes 4, and 2 stays
  // 2.
  if (reference == deletedIndex) return 0;
  return reference > deletedIndex ? reference - 1 : reference;
}

// The position of the language in the Language Table, or -1.
std::int32_t LanguagePosition(const TableContext* ctx, LanguageNumber language) {
  // This is a linear search. The position found is also the row number in the dimension's language
  // rows.
  for (std::size_t i = 0; i < ctx->languages.size(); ++i) {
    if (ctx->languages[i].language == language) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Reads the dimension's language rows (one 86-byte row per language); 5582 when they are missing
// or do not have a row per language.
Status ReadLanguageRows(const TableContext* ctx, std::int32_t dimension, NodexComponent* rows) {
  const OrbisDimensionState& dim = DimOf(ctx, dimension);
  const int subfile = ctx->DimensionSubfile(dimension);
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &count));
  // The rows component must lie after the Field Dir and exist in the dimension's subfile.
  if (dim.extInfoComponent <= ORBIS_DIMCOMP_FIELD_DIR || dim.extInfoComponent >= count)
    return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, dim.extInfoComponent, rows));
  // The component must be a byte matrix of ORBIS_EXT_DIM_RECORD-byte rows with at least one row
  // per language. Extra rows are allowed.
  if (rows->elementSize != 1 || rows->rank != 2 || rows->dimension2 != ORBIS_EXT_DIM_RECORD ||
      rows->dimension1 < ctx->LanguageCount())
    return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  return STATUS_OK;
}

// Renumbers the field of every map link of the dimension after a deletion.
Status RenumberMapLinks(TableContext* ctx, std::int32_t dimension, std::int32_t deletedIndex) {
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_TABLE, &count));
  // A table subfile with no map-link component has nothing to renumber.
  if (count <= ORBIS_COMP_MAP_LINKS) return STATUS_OK;
  NodexComponent links;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_MAP_LINKS, &links));
  // An empty component holds no links.
  if (links.elementSize == 2 && links.rank == 1 && links.dimension1 == 0) return STATUS_OK;
  if (links.elementSize != 1 || links.rank != 2 || links.dimension2 != kMapLinkRecord)
    return GLOG_TRACE(STATUS_FAILURE);
  bool changed = false;
  for (std::int32_t r = 0; r < links.dimension1; ++r) {
    std::uint8_t* p = links.elements + static_cast<std::ptrdiff_t>(r) * kMapLinkRecord;
    // Only links whose first word names this dimension are changed.
    if (OrbisGet16(p) != dimension) continue;
    const std::int32_t field = OrbisGet16(p + 2);
    const std::int32_t renumbered = Renumbered(field, deletedIndex);
    if (renumbered != field) {
      OrbisPut16(p + 2, renumbered);
      changed = true;
    }
  }
  // The component is written back only when at least one link changed.
  if (changed) GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_MAP_LINKS, links));
  return STATUS_OK;
}

// Makes the field blocks for every item slot of the dimension and points the field's block
// directory at them. The field is new: it has no blocks yet.
Status MakeNewFieldBlocks(TableContext* ctx, std::int32_t dimension, const OrbisFieldDef& field) {
  const OrbisDimensionState& dim = DimOf(ctx, dimension);
  const int subfile = ctx->DimensionSubfile(dimension);
  // There is at least one slot, so a dimension with no items still gets a single block.
  // GOrbis_LoadFieldBlocks applies the same floor.
  const std::int32_t slots = std::max<std::int32_t>(dim.itemSlots, 1);
  const std::int32_t perBlock = std::int32_t{1} << field.blockShift;
  // The block count is slots divided by 2^shift, rounded up. Example: shift 4 and 40 slots give 3
  // blocks of 16, 16 and 8 entries.
  const std::int32_t blocks = ((slots - 1) >> field.blockShift) + 1;
  NodexComponent directory;
  // The directory has 4-byte elements, one per block, each holding that block's component number.
  GLOG_CHECK(GNodex_MakeComponent(&directory, 4, 1, blocks, 0));
  const auto type = static_cast<std::uint8_t>(field.typeWord & 0xFF);
  for (std::int32_t k = 0; k < blocks; ++k) {
    const std::int32_t entries = std::min(perBlock, slots - k * perBlock);
    NodexComponent block;
    GLOG_CHECK(GOrbis_MakeEmptyFieldBlock(type, entries, &block));
    std::int32_t number = 0;
    // Each block is appended as a new component of the subfile, and its number is written into the
    // directory.
    GLOG_CHECK(GNodex_AppendComponent(ctx->file, subfile, block, &number));
    OrbisPut32(directory.elements + static_cast<std::ptrdiff_t>(k) * 4, number);
  }
  // The filled directory replaces the empty component that the record already names.
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, field.blockDirectory, directory));
  return STATUS_OK;
}

// The context and internal index of a user field, and whether the table may be changed.
Status FieldForChange(TableHandle handle, std::int32_t dimension, std::int32_t field, TableContext** ctx,
                      std::int32_t* index) {
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, index, ctx));
  // The field lookup runs before the writability check, so an unknown field is reported even on a
  // table that cannot change.
  GLOG_CHECK(GOrbis_CheckWritable(*ctx));
  return STATUS_OK;
}

OrbisFieldDef& RecordOf(TableContext* ctx, std::int32_t dimension, std::int32_t index) {
  return DimOf(ctx, dimension).fields[static_cast<std::size_t>(index)];
}
const OrbisFieldDef& RecordOf(const TableContext* ctx, std::int32_t dimension, std::int32_t index) {
  return DimOf(ctx, dimension).fields[static_cast<std::size_t>(index)];
}

// Changes the field's flags word (keeping the bits outside mask) and writes the Field Dir.
Status ChangeFlags(TableHandle handle, std::int32_t dimension, std::int32_t field, std::uint16_t mask,
                   std::uint16_t bits) {
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(FieldForChange(handle, dimension, field, &ctx, &index));
  OrbisFieldDef& record = RecordOf(ctx, dimension, index);
  const std::uint16_t old = record.flags;
  // Only bits inside mask change. Example: old 0x0105, mask 0x00FF and bits 0x0002 give 0x0102.
  record.flags = static_cast<std::uint16_t>((old & ~mask) | (bits & mask));
  const Status st = GOrbis_WriteFieldDir(ctx, dimension);
  // If writing fails, the old flags are restored so the record in memory matches the file.
  if (st != STATUS_OK) {
    record.flags = old;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

}  // namespace

// --- Blocks ----------------------------------------------------------------------------------------

std::int32_t OrbisFieldBlocks::EntriesOf(std::int32_t k) const {
  // Entry counts are worked in 64 bits and clamped to 0 through perBlock. Example: 40 slots with
  // shift 4 give 16, 16 and 8 for k = 0, 1 and 2, and 0 for k = 3.
  const std::int32_t perBlock = std::int32_t{1} << shift;
  const std::int64_t left = static_cast<std::int64_t>(slots) - static_cast<std::int64_t>(k) * perBlock;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, perBlock));
}

Status GOrbis_LoadFieldBlocks(const TableContext* ctx, std::int32_t dimension, std::int32_t index,
                              OrbisFieldBlocks* blocks) {
  if (blocks == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(CheckIndex(ctx, dimension, index));
  // The directory, type, shift and block count all come from GOrbis_OpenFieldBlocks.
  GLOG_CHECK(GOrbis_OpenFieldBlocks(ctx, dimension, index, &blocks->directory, &blocks->type, &blocks->shift,
                                    &blocks->count));
  OrbisFieldTypeInfo info{};
  // A type the type table does not know is reported as damage through OrbisDamaged.
  if (!GOrbis_LookupFieldType(blocks->type, &info)) return GLOG_TRACE(OrbisDamaged(ctx));
  // The floor of 1 matches MakeNewFieldBlocks, so EntriesOf agrees with the blocks built there.
  blocks->slots = std::max<std::int32_t>(DimOf(ctx, dimension).itemSlots, 1);
  return STATUS_OK;
}

namespace {

// Whether block k of the field is a block of the field's type holding at least the entries it
// must cover.
bool BlockFits(const OrbisFieldBlocks& blocks, std::int32_t k, const NodexComponent& block) {
  // e is how many entries block k must cover. A block may hold more than that, but never fewer.
  const std::int32_t e = blocks.EntriesOf(k);
  switch (blocks.type) {
    case ORBIS_FIELD_CODE:
    case ORBIS_FIELD_DATE:
      return block.elementSize == 1 && block.rank == 2 &&
             block.dimension2 == (blocks.type == ORBIS_FIELD_CODE ? ORBIS_CODE_RECORD : ORBIS_DATE_RECORD) &&
             block.dimension1 >= e;
    case ORBIS_FIELD_TEXT: {
      int count = 0;
      // A text block's entry count is the string count GVchar_GetCount reads from the block bytes.
      // A failed read counts as not fitting.
      return block.elementSize == 1 && block.rank == 1 &&
             GVchar_GetCount(block.elements, static_cast<std::size_t>(block.dimension1), &count) == STATUS_OK &&
             count >= e;
    }
    case ORBIS_FIELD_SHORT:
    case ORBIS_FIELD_LONG:
    case ORBIS_FIELD_DOUBLE: {
      const std::uint32_t size = blocks.type == ORBIS_FIELD_SHORT ? 2 : blocks.type == ORBIS_FIELD_LONG ? 4 : 8;
      return block.elementSize == size && block.rank == 1 && block.dimension1 >= e;
    }
    case ORBIS_FIELD_BOOLEAN:
      // A boolean block has one bit per entry, so it needs e divided by 8, rounded up, bytes: 8
      // entries need 1 byte and 9 need 2. An empty span fits any block.
      return block.elementSize == 1 && block.rank == 1 && (e == 0 || block.dimension1 >= ((e - 1) >> 3) + 1);
    default:
      return false;
  }
}

}  // namespace

Status GOrbis_ReadCheckedBlock(const TableContext* ctx, std::int32_t dimension, const OrbisFieldBlocks& blocks,
                               std::int32_t k, NodexComponent* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_ReadFieldBlock(ctx, dimension, k, blocks.directory, out));
  // The block is read first and then checked against the field's type and span. A mismatch is
  // reported as damage.
  if (!BlockFits(blocks, k, *out)) return GLOG_TRACE(OrbisDamaged(ctx));
  return STATUS_OK;
}

Status GOrbis_ViewCheckedBlock(const TableContext* ctx, std::int32_t dimension, const OrbisFieldBlocks& blocks,
                               std::int32_t k, const NodexComponent** view) {
  if (view == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_ViewFieldBlock(ctx, dimension, k, blocks.directory, view));
  if (!BlockFits(blocks, k, **view)) {
    *view = nullptr;
    return GLOG_TRACE(OrbisDamaged(ctx));
  }
  return STATUS_OK;
}

Status GOrbis_MakeEmptyFieldBlock(std::uint8_t type, std::int32_t entries, NodexComponent* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A block must cover at least one entry. Zero or negative counts fail.
  if (entries < 1) return GLOG_TRACE(STATUS_FAILURE);
  switch (type) {
    case ORBIS_FIELD_CODE:
      GLOG_CHECK(GNodex_MakeComponent(out, 1, 2, entries, ORBIS_CODE_RECORD));
      return STATUS_OK;
    case ORBIS_FIELD_DATE:
      GLOG_CHECK(GNodex_MakeComponent(out, 1, 2, entries, ORBIS_DATE_RECORD));
      return STATUS_OK;
    case ORBIS_FIELD_TEXT:
      // Count e, then per string a zero length byte and a zero.
      GLOG_CHECK(GNodex_MakeComponent(out, 1, 1, 2 * entries + 2, 0));
      // The first 16-bit word holds the string count, which GVchar_GetCount later reads back.
      OrbisPut16(out->elements, entries);
      return STATUS_OK;
    case ORBIS_FIELD_SHORT:
      GLOG_CHECK(GNodex_MakeComponent(out, 2, 1, entries, 0));
      return STATUS_OK;
    case ORBIS_FIELD_LONG:
      GLOG_CHECK(GNodex_MakeComponent(out, 4, 1, entries, 0));
      return STATUS_OK;
    case ORBIS_FIELD_DOUBLE:
      GLOG_CHECK(GNodex_MakeComponent(out, 8, 1, entries, 0));
      return STATUS_OK;
    case ORBIS_FIELD_BOOLEAN:
      // The block takes one byte per eight entries, rounded up: 1 to 8 entries take 1 byte, and 9
      // take 2.
      GLOG_CHECK(GNodex_MakeComponent(out, 1, 1, ((entries - 1) >> 3) + 1, 0));
      return STATUS_OK;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

// --- The Field Dir (engine side) -------------------------------------------------------------------

Status GOrbis_GetFieldRecordCount(const TableContext* ctx, std::int32_t dimension, std::int32_t* count) {
  if (ctx == nullptr || count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  *count = static_cast<std::int32_t>(DimOf(ctx, dimension).fields.size());
  return STATUS_OK;
}

Status GOrbis_GetFieldCountCore(const TableContext* ctx, std::int32_t dimension, std::int32_t* count) {
  if (ctx == nullptr || count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = DimOf(ctx, dimension);
  // Field 0 always counts. Later records count only when their name is not a system name. Example:
  // "Code", "_Sort" and "Price" count as 2.
  std::int32_t n = dim.fields.empty() ? 0 : 1;
  for (std::size_t i = 1; i < dim.fields.size(); ++i) {
    if (!GOrbis_IsSystemFieldName(dim.fields[i].name)) ++n;
  }
  *count = n;
  return STATUS_OK;
}

Status GOrbis_GetFieldTypeCore(const TableContext* ctx, std::int32_t dimension, std::int32_t index,
                               std::int32_t* type) {
  if (type == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(CheckIndex(ctx, dimension, index));
  *type = RecordOf(ctx, dimension, index).typeWord & 0xFF;
  return STATUS_OK;
}

Status GOrbis_IsFieldLabelCore(const TableContext* ctx, std::int32_t dimension, std::int32_t index, bool* flag) {
  if (flag == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(CheckIndex(ctx, dimension, index));
  *flag = (RecordOf(ctx, dimension, index).flags & ORBIS_FIELDFLAG_NOT_LABEL) == 0;
  return STATUS_OK;
}

Status GOrbis_ClearFieldFlags(TableContext* ctx, std::int32_t dimension, std::int32_t index) {
  GLOG_CHECK(CheckIndex(ctx, dimension, index));
  OrbisFieldDef& record = RecordOf(ctx, dimension, index);
  const std::uint16_t old = record.flags;
  // Every flag is cleared, alignment bits included. The old word comes back if the Field Dir
  // cannot be written.
  record.flags = 0;
  const Status st = GOrbis_WriteFieldDir(ctx, dimension);
  if (st != STATUS_OK) {
    record.flags = old;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GOrbis_AddFieldCore(TableContext* ctx, std::int32_t dimension, std::string_view name, std::uint16_t typeWord,
                           LanguageNumber language, bool engineField, bool keyField, std::int32_t* index) {
  if (ctx == nullptr || index == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *index = -1;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  OrbisDimensionState& dim = DimOf(ctx, dimension);

  // 1. The name.
  bool exists = false;
  // A name already in use is refused before the name's own form is checked.
  GLOG_CHECK(GOrbis_FieldNameExists(ctx, dimension, name, &exists));
  if (exists) return GLOG_TRACE(ORBIS_FIELD_NAME_IN_USE);
  GLOG_CHECK(CheckFieldName(name));

  // 2. A code or date field is only ever field 0.
  const auto type = static_cast<std::uint16_t>(typeWord & 0xFF);
  // A code or date field is allowed only while the dimension has no field records.
  if ((type == ORBIS_FIELD_CODE || type == ORBIS_FIELD_DATE) && !dim.fields.empty())
    return GLOG_TRACE(ORBIS_BAD_FIELD_TYPE);

  // 3. The type word and its row of the type table.
  std::uint16_t word = typeWord;
  if (engineField) word = static_cast<std::uint16_t>(word | ORBIS_FIELD_ENGINE_BIT);
  if (keyField) word = static_cast<std::uint16_t>(word | ORBIS_FIELD_KEY_BIT);
  OrbisFieldTypeInfo info{};
  // The lookup uses the full word, with the engine and key bits included.
  if (!GOrbis_LookupFieldType(word, &info)) return GLOG_TRACE(ORBIS_BAD_FIELD_TYPE);

  // 4 to 6. An empty block directory and the record.
  NodexComponent emptyDirectory;
  // The directory starts with no entries. MakeNewFieldBlocks later writes the real directory over
  // this component.
  GLOG_CHECK(GNodex_MakeComponent(&emptyDirectory, 4, 1, 0, 0));
  OrbisFieldDef record;
  try {
    record.name = std::string(name);
  }
  GLOG_CATCH_ALL
  record.typeWord = word;
  record.blockShift = static_cast<std::uint16_t>(info.blockShift);
  record.language = static_cast<std::uint16_t>(language);
  // The appended component's number becomes the record's block directory.
  GLOG_CHECK(GNodex_AppendComponent(ctx->file, ctx->DimensionSubfile(dimension), emptyDirectory,
                                    &record.blockDirectory));
  record.width = static_cast<std::uint16_t>(info.width);
  // The flags start as the type's alignment, with no label, hidden or band bits.
  record.flags = static_cast<std::uint16_t>(info.alignment);

  // 7. The blocks, then the record joins the Field Dir. A failure leaves the Field Dir as it was.
  GLOG_CHECK(MakeNewFieldBlocks(ctx, dimension, record));
  try {
    dim.fields.push_back(record);
  }
  GLOG_CATCH_ALL
  const Status st = GOrbis_WriteFieldDir(ctx, dimension);
  if (st != STATUS_OK) {
    dim.fields.pop_back();
    return GLOG_TRACE(st);
  }

  // 8. The index of the new record.
  bool found = false;
  // The index is found by name after the write, rather than assumed to be the last record.
  GLOG_CHECK(GOrbis_FindFieldIndex(ctx, dimension, name, index, &found));
  if (!found) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GOrbis_DeleteFieldCore(TableContext* ctx, std::int32_t dimension, std::int32_t index) {
  GLOG_CHECK(CheckIndex(ctx, dimension, index));
  // Field 0 can never be deleted.
  if (index == 0) return GLOG_TRACE(ORBIS_KEY_FIELD);
  OrbisDimensionState& dim = DimOf(ctx, dimension);
  const int subfile = ctx->DimensionSubfile(dimension);

  // 1. The blocks and the block directory become empty components.
  NodexComponent directory;
  std::uint8_t type = 0;
  std::int32_t shift = 0;
  std::int32_t blocks = 0;
  GLOG_CHECK(GOrbis_OpenFieldBlocks(ctx, dimension, index, &directory, &type, &shift, &blocks));
  NodexComponent empty;
  // The empty component has 2-byte elements, rank 1 and no elements. This is the same shape
  // RenumberMapLinks treats as holding no links.
  GLOG_CHECK(GNodex_MakeComponent(&empty, 2, 1, 0, 0));
  for (std::int32_t k = 0; k < blocks; ++k) {
    const std::int32_t entry = OrbisGet32(directory.elements + static_cast<std::ptrdiff_t>(k) * 4);
    // Block components lie after the Field Dir; a directory entry of 0 names no block.
    if (entry <= ORBIS_DIMCOMP_FIELD_DIR) continue;
    // Each block the directory names is overwritten with the empty component.
    GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, entry, empty));
  }
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, RecordOf(ctx, dimension, index).blockDirectory, empty));

  // 2. The record leaves the Field Dir.
  dim.fields.erase(dim.fields.begin() + index);
  // Erasing the record moves every later field down one index, which is why the references below
  // are renumbered.
  GLOG_CHECK(GOrbis_WriteFieldDir(ctx, dimension));

  // 3. References to the dimension's fields follow.
  const std::int32_t label = Renumbered(dim.labelField, index);
  if (label != dim.labelField) {
    dim.labelField = label;
    // This only marks the dimension directory as changed. This function does not write it.
    ctx->dimensionDirChanged = true;
  }
  GLOG_CHECK(RenumberMapLinks(ctx, dimension, index));
  GLOG_CHECK(GOrbis_RenumberLanguageFieldRefs(ctx, dimension, index));
  return STATUS_OK;
}

Status GOrbis_RenumberLanguageFieldRefs(TableContext* ctx, std::int32_t dimension, std::int32_t deletedIndex) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  // A table without a Language Table has no language rows to fix.
  if (ctx->languages.empty()) return STATUS_OK;
  NodexComponent rows;
  GLOG_CHECK(ReadLanguageRows(ctx, dimension, &rows));
  bool changed = false;
  for (std::int32_t r = 0; r < rows.dimension1; ++r) {
    std::uint8_t* row = rows.elements + static_cast<std::ptrdiff_t>(r) * ORBIS_EXT_DIM_RECORD;
    // Each row holds two field references, the label field and the notes field, and both follow
    // the deletion.
    for (const std::int32_t offset : {kRowLabelField, kRowNotesField}) {
      const std::int32_t field = OrbisGet16(row + offset);
      // A notes field of 0 or below names none and stays.
      if (field <= 0) continue;
      const std::int32_t renumbered = Renumbered(field, deletedIndex);
      if (renumbered != field) {
        OrbisPut16(row + offset, renumbered);
        changed = true;
      }
    }
  }
  if (changed) {
    // The rows are written back once, and only when some reference changed.
    GLOG_CHECK(GNodex_WriteComponent(ctx->file, ctx->DimensionSubfile(dimension),
                                     DimOf(ctx, dimension).extInfoComponent, rows));
  }
  return STATUS_OK;
}

Status GOrbis_FindNotesField(const TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                             std::int32_t* index, bool* found) {
  if (ctx == nullptr || index == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *index = -1;
  *found = false;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  // Without languages, the notes field is whichever field is named "_Description".
  if (ctx->languages.empty()) {
    GLOG_CHECK(GOrbis_FindFieldIndex(ctx, dimension, "_Description", index, found));
    return STATUS_OK;
  }
  OrbisExtInfoRow row;
  GLOG_CHECK(GOrbis_ReadDimensionLanguageRecord(ctx, dimension, language, &row));
  // A row's notes field counts only when it is above 0 and names an existing record. Otherwise
  // found stays false.
  if (row.notesField > 0 && static_cast<std::size_t>(row.notesField) < DimOf(ctx, dimension).fields.size()) {
    *index = row.notesField;
    *found = true;
  }
  return STATUS_OK;
}

// --- Fields (public) -------------------------------------------------------------------------------

Status GOrbis_GetFieldCount(TableHandle handle, std::int32_t dimension, std::int32_t* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_GetFieldCountCore(ctx, dimension, count));
  return STATUS_OK;
}

Status GOrbis_FindFieldByName(TableHandle handle, std::int32_t dimension, std::string_view name,
                              std::int32_t* field) {
  if (field == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  std::int32_t index = -1;
  bool found = false;
  GLOG_CHECK(GOrbis_FindFieldIndex(ctx, dimension, name, &index, &found));
  if (!found) return GLOG_TRACE(ORBIS_NO_SUCH_FIELD);
  // The internal index is turned into the field number callers use.
  GLOG_CHECK(GOrbis_ToUserField(ctx, dimension, index, field));
  return STATUS_OK;
}

Status GOrbis_HasField(TableHandle handle, std::int32_t dimension, std::string_view name, bool* has) {
  if (has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_FieldNameExists(ctx, dimension, name, has));
  return STATUS_OK;
}

Status GOrbis_GetFieldName(TableHandle handle, std::int32_t dimension, std::int32_t field, std::string* out,
                           std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  const std::string& name = RecordOf(ctx, dimension, index).name;
  // size is the longest name the caller accepts. A negative size or a longer name fails, and out
  // is left untouched.
  if (size < 0 || name.size() > static_cast<std::size_t>(size)) return GLOG_TRACE(ORBIS_BUFFER_TOO_SMALL);
  try {
    *out = name;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_RenameField(TableHandle handle, std::int32_t dimension, std::int32_t field, std::string_view name) {
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(FieldForChange(handle, dimension, field, &ctx, &index));
  std::int32_t other = -1;
  bool found = false;
  GLOG_CHECK(GOrbis_FindFieldIndex(ctx, dimension, name, &other, &found));
  // Renaming a field to its current name is allowed. A name held by another field is refused.
  if (found && other != index) return GLOG_TRACE(ORBIS_FIELD_NAME_IN_USE);
  GLOG_CHECK(CheckFieldName(name));
  OrbisFieldDef& record = RecordOf(ctx, dimension, index);
  std::string old;
  try {
    old = record.name;
    record.name = std::string(name);
  }
  GLOG_CATCH_ALL
  const Status st = GOrbis_WriteFieldDir(ctx, dimension);
  if (st != STATUS_OK) {
    record.name.swap(old);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GOrbis_GetFieldType(TableHandle handle, std::int32_t dimension, std::int32_t field, std::int32_t* type) {
  if (type == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  GLOG_CHECK(GOrbis_GetFieldTypeCore(ctx, dimension, index, type));
  return STATUS_OK;
}

Status GOrbis_AddField(TableHandle handle, std::int32_t dimension, std::string_view name, std::int32_t type,
                       std::int32_t* field) {
  if (field == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  // Only user types pass, and they are added with language 0 and without the engine or key bits.
  if (!IsUserType(type)) return GLOG_TRACE(ORBIS_BAD_FIELD_TYPE);
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_AddFieldCore(ctx, dimension, name, static_cast<std::uint16_t>(type), 0, false, false, &index));
  GLOG_CHECK(GOrbis_ToUserField(ctx, dimension, index, field));
  return STATUS_OK;
}

Status GOrbis_DeleteField(TableHandle handle, std::int32_t dimension, std::int32_t field) {
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(FieldForChange(handle, dimension, field, &ctx, &index));
  GLOG_CHECK(GOrbis_DeleteFieldCore(ctx, dimension, index));
  return STATUS_OK;
}

// --- Attributes (public) ---------------------------------------------------------------------------

Status GOrbis_IsFieldLabel(TableHandle handle, std::int32_t dimension, std::int32_t field, bool* flag) {
  if (flag == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  GLOG_CHECK(GOrbis_IsFieldLabelCore(ctx, dimension, index, flag));
  return STATUS_OK;
}

Status GOrbis_SetFieldLabel(TableHandle handle, std::int32_t dimension, std::int32_t field, bool flag) {
  // Being a label means the NOT_LABEL bit is clear, so passing true clears the bit.
  GLOG_CHECK(ChangeFlags(handle, dimension, field, ORBIS_FIELDFLAG_NOT_LABEL, flag ? 0 : ORBIS_FIELDFLAG_NOT_LABEL));
  return STATUS_OK;
}

Status GOrbis_IsFieldHidden(TableHandle handle, std::int32_t dimension, std::int32_t field, bool* flag) {
  if (flag == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  *flag = (RecordOf(ctx, dimension, index).flags & ORBIS_FIELDFLAG_HIDDEN) != 0;
  return STATUS_OK;
}

Status GOrbis_SetFieldHidden(TableHandle handle, std::int32_t dimension, std::int32_t field, bool flag) {
  GLOG_CHECK(ChangeFlags(handle, dimension, field, ORBIS_FIELDFLAG_HIDDEN, flag ? ORBIS_FIELDFLAG_HIDDEN : 0));
  return STATUS_OK;
}

Status GOrbis_GetBandField(TableHandle handle, std::int32_t dimension, std::int32_t* field, bool* found) {
  if (field == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  const OrbisDimensionState& dim = DimOf(ctx, dimension);
  std::int32_t band = -1;
  for (std::size_t i = 0; i < dim.fields.size(); ++i) {
    // Records with a type word of 0 are skipped. Finding more than one band field fails the call.
    if (dim.fields[i].typeWord == 0 || (dim.fields[i].flags & ORBIS_FIELDFLAG_BAND) == 0) continue;
    if (band >= 0) return GLOG_TRACE(STATUS_FAILURE);
    band = static_cast<std::int32_t>(i);
  }
  // With no band field, found stays false and field is not written.
  if (band < 0) return STATUS_OK;
  GLOG_CHECK(GOrbis_ToUserField(ctx, dimension, band, field));
  *found = true;
  return STATUS_OK;
}

Status GOrbis_SetBandField(TableHandle handle, std::int32_t dimension, std::int32_t field, bool flag) {
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(FieldForChange(handle, dimension, field, &ctx, &index));
  OrbisDimensionState& dim = DimOf(ctx, dimension);
  std::vector<std::uint16_t> old;
  try {
    // Every record's flags are saved so the whole change can be undone if the write fails.
    for (const OrbisFieldDef& record : dim.fields) old.push_back(record.flags);
  }
  GLOG_CATCH_ALL
  for (std::size_t i = 0; i < dim.fields.size(); ++i) {
    OrbisFieldDef& record = dim.fields[i];
    // Setting the band clears it from every other record with a nonzero type word, so at most one
    // band field remains. Clearing the band touches only this field.
    if (static_cast<std::int32_t>(i) == index) {
      record.flags = static_cast<std::uint16_t>(flag ? (record.flags | ORBIS_FIELDFLAG_BAND)
                                                     : (record.flags & ~ORBIS_FIELDFLAG_BAND));
    } else if (flag && record.typeWord != 0) {
      record.flags = static_cast<std::uint16_t>(record.flags & ~ORBIS_FIELDFLAG_BAND);
    }
  }
  const Status st = GOrbis_WriteFieldDir(ctx, dimension);
  if (st != STATUS_OK) {
    // All flags are restored from the saved copy, one entry per record.
    for (std::size_t i = 0; i < dim.fields.size(); ++i) dim.fields[i].flags = old[i];
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GOrbis_GetFieldAlignment(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                std::int32_t* alignment) {
  if (alignment == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  // The alignment is the flag bits under ORBIS_FIELDFLAG_ALIGN_MASK.
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  *alignment = RecordOf(ctx, dimension, index).flags & ORBIS_FIELDFLAG_ALIGN_MASK;
  return STATUS_OK;
}

Status GOrbis_SetFieldAlignment(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                std::int32_t alignment) {
  // The alignment must fit in a byte. ChangeFlags then keeps only its bits under
  // ORBIS_FIELDFLAG_ALIGN_MASK.
  if (alignment < 0 || alignment > 0xFF) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(ChangeFlags(handle, dimension, field, ORBIS_FIELDFLAG_ALIGN_MASK, static_cast<std::uint16_t>(alignment)));
  return STATUS_OK;
}

Status GOrbis_GetFieldWidth(TableHandle handle, std::int32_t dimension, std::int32_t field, std::int32_t* width) {
  if (width == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  const OrbisFieldDef& record = RecordOf(ctx, dimension, index);
  // A stored width of 0 means the type's default width from the type table.
  if (record.width != 0) {
    *width = record.width;
    return STATUS_OK;
  }
  OrbisFieldTypeInfo info{};
  if (!GOrbis_LookupFieldType(record.typeWord, &info)) return GLOG_TRACE(STATUS_FAILURE);
  *width = info.width;
  return STATUS_OK;
}

Status GOrbis_SetFieldWidth(TableHandle handle, std::int32_t dimension, std::int32_t field, std::int32_t width) {
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(FieldForChange(handle, dimension, field, &ctx, &index));
  // The range is checked after the field and writability checks, and keeps the value within the
  // record's 16 bits.
  if (width < 0 || width > 0xFFFF) return GLOG_TRACE(STATUS_FAILURE);
  OrbisFieldDef& record = RecordOf(ctx, dimension, index);
  const std::uint16_t old = record.width;
  record.width = static_cast<std::uint16_t>(width);
  const Status st = GOrbis_WriteFieldDir(ctx, dimension);
  if (st != STATUS_OK) {
    record.width = old;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GOrbis_GetFieldLanguage(TableHandle handle, std::int32_t dimension, std::int32_t field,
                               LanguageNumber* language) {
  if (language == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  *language = RecordOf(ctx, dimension, index).language;
  return STATUS_OK;
}

Status GOrbis_SetFieldLanguage(TableHandle handle, std::int32_t dimension, std::int32_t field,
                               LanguageNumber language) {
  TableContext* ctx = nullptr;
  std::int32_t index = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &index, &ctx));
  // 1. A listed language, a table that may change, no language for field 0.
  if (language != 0 && GOrbis_FindLanguageEntry(ctx, language) == nullptr) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  // Field 0 cannot be tied to a language, but it may be set back to 0.
  if (index == 0 && language != 0) return GLOG_TRACE(STATUS_FAILURE);
  OrbisDimensionState& dim = DimOf(ctx, dimension);
  OrbisFieldDef& record = RecordOf(ctx, dimension, index);

  // 2. A field tied to a language is no other language's label field any more.
  if (language != 0 && language != record.language) {
    NodexComponent rows;
    bool rowsRead = false;
    bool rowsChanged = false;
    for (const OrbisLanguageRecord& entry : ctx->languages) {
      if (entry.language == language) continue;
      // If the current language differs from the new one and uses this field as its label, the
      // dimension's label field is reset to 0.
      if (entry.language == ctx->currentLanguage && dim.labelField == index) {
        dim.labelField = 0;
        ctx->dimensionDirChanged = true;
      }
      // The rows are read once, on the first language that needs them.
      if (!rowsRead) {
        GLOG_CHECK(ReadLanguageRows(ctx, dimension, &rows));
        rowsRead = true;
      }
      const std::int32_t position = LanguagePosition(ctx, entry.language);
      std::uint8_t* row = rows.elements + static_cast<std::ptrdiff_t>(position) * ORBIS_EXT_DIM_RECORD;
      // The row at the language's position stops naming this field as its label field.
      if (OrbisGet16(row + kRowLabelField) == index) {
        OrbisPut16(row + kRowLabelField, 0);
        rowsChanged = true;
      }
    }
    if (rowsChanged) {
      // The rows are written back only when some label entry was cleared.
      GLOG_CHECK(GNodex_WriteComponent(ctx->file, ctx->DimensionSubfile(dimension), dim.extInfoComponent, rows));
    }
  }

  // 3. The record.
  const std::uint16_t old = record.language;
  record.language = static_cast<std::uint16_t>(language);
  // If the Field Dir cannot be written, the old language is put back. Any row changes already
  // written stay.
  const Status st = GOrbis_WriteFieldDir(ctx, dimension);
  if (st != STATUS_OK) {
    record.language = old;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}
