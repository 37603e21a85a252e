// Languages of a table: the Language Table, each dimension's per-language rows, the Id texts of
// each language, the table notes and the item notes.
#include <algorithm>
#include <cstring>

#include "Lang/lang.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell_p.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfld_p.h"
#include "Orbis/orbislang_p.h"
#include "Orbis/orbisview_p.h"

namespace {

constexpr std::int32_t kRowNotesField = 20;
// Texts are stored with one extra byte, so the longest text accepted is 65499 bytes.
constexpr std::int32_t kLargestComponent = 65500;
// The first byte of an item note component. A note component without it is reported as a failure.
constexpr std::uint8_t kNoteMark = 1;

OrbisDimensionState& Dim(TableContext* ctx, std::int32_t d) { return ctx->dims[static_cast<std::size_t>(d)]; }

// This is the shape written over a component to empty it: two-byte elements, one rank, no length.
// The component numbers that follow keep their place.
bool IsEmptyComponent(const NodexComponent& c) { return c.elementSize == 2 && c.rank == 1 && c.dimension1 == 0; }

// The dimension's records component, checked: byte rows of 86 bytes.
Status GOrbis_GetDimensionLanguageRecords(const TableContext* ctx, std::int32_t d, NodexComponent* rows) {
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
  // A records component numbered at or below the field directory component is taken as missing.
  if (dim.extInfoComponent <= ORBIS_DIMCOMP_FIELD_DIR) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ctx->DimensionSubfile(d), dim.extInfoComponent, rows));
  // The records must be byte rows of ORBIS_EXT_DIM_RECORD bytes, one per listed language.
  if (rows->elementSize != 1 || rows->rank != 2 || rows->dimension2 != ORBIS_EXT_DIM_RECORD)
    return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Writes the dimension's records component back; 5000 when the dimension has none.
Status GOrbis_PutDimensionLanguageRecords(TableContext* ctx, std::int32_t d, const NodexComponent& rows) {
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
  // Writing needs only a positive component number; no number is assigned here.
  if (dim.extInfoComponent <= 0) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ctx->DimensionSubfile(d), dim.extInfoComponent, rows));
  return STATUS_OK;
}

// A new records component of count rows: the first rows copied from old (when given), the others
// zero.
Status ResizeRows(const NodexComponent* old, std::int32_t count, NodexComponent* out) {
  GLOG_CHECK(GNodex_MakeComponent(out, 1, 2, count, ORBIS_EXT_DIM_RECORD));
  if (old != nullptr) {
    // For example, old with 3 rows and count 2 copies 2 rows, while count 4 copies 3 rows and
    // leaves the fourth zero.
    const std::int32_t keep = std::min(old->dimension1, count);
    std::memcpy(out->elements, old->elements, static_cast<std::size_t>(keep) * ORBIS_EXT_DIM_RECORD);
  }
  return STATUS_OK;
}

// An empty Id of the table's form.
Status MakeEmptyId(bool longForm, NodexComponent* out) {
  // The size and version text follow the table's Id form, so a new Id matches the other Id
  // components.
  GLOG_CHECK(GNodex_MakeComponent(out, 1, 1, longForm ? ORBIS_ID_LONG_SIZE : ORBIS_ID_SHORT_SIZE, 0));
  std::memcpy(out->elements, ORBIS_ID_MAGIC, ORBIS_ID_MAGIC_LENGTH);
  std::memcpy(out->elements + ORBIS_ID_VERSION_OFFSET, longForm ? "02" : "01", 2);
  return STATUS_OK;
}

// The field and place of one item's value in a field of 32-bit values (5000 for another type).
struct NoteSlot {
  std::int32_t field = -1;
  // The field's block layout, which gives the shift, the block count and the slot count.
  OrbisFieldBlocks blocks;
  // The index of the block that holds the item.
  std::int32_t k = 0;
  // The item's index inside that block.
  std::int32_t position = 0;
  NodexComponent block;
  std::int32_t Value() const { return OrbisGet32(block.elements + static_cast<std::ptrdiff_t>(position) * 4); }
};

Status ReadNoteSlot(const TableContext* ctx, std::int32_t d, std::int32_t field, std::int32_t item, NoteSlot* out) {
  out->field = field;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, d, field, &out->blocks));
  // Only a field of 32-bit values can hold note component numbers.
  if (out->blocks.type != ORBIS_FIELD_LONG) return GLOG_TRACE(STATUS_FAILURE);
  if (item < 0 || item >= out->blocks.slots) return GLOG_TRACE(STATUS_FAILURE);
  // The item splits into block and index. For example, shift 4 and item 37 give block 2, position
  // 5.
  out->k = item >> out->blocks.shift;
  out->position = item & ((std::int32_t{1} << out->blocks.shift) - 1);
  if (out->k >= out->blocks.count) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, d, out->blocks, out->k, &out->block));
  return STATUS_OK;
}

Status WriteNoteValue(TableContext* ctx, std::int32_t d, NoteSlot* slot, std::int32_t value) {
  OrbisPut32(slot->block.elements + static_cast<std::ptrdiff_t>(slot->position) * 4, value);
  // The whole block is written back for one changed value.
  GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, d, slot->k, slot->blocks.directory, slot->block));
  return STATUS_OK;
}

// The note component of an item in the language's notes field: 0 when there is no field, no value
// or the component is missing or emptied; text receives the note when asked.
Status ReadItemNote(const TableContext* ctx, std::int32_t d, LanguageNumber language, std::int32_t item,
                    std::string* text, std::int32_t* length) {
  *length = 0;
  if (text != nullptr) text->clear();
  std::int32_t field = -1;
  bool found = false;
  GLOG_CHECK(GOrbis_FindNotesField(ctx, d, language, &field, &found));
  if (!found) return STATUS_OK;
  NoteSlot slot;
  GLOG_CHECK(ReadNoteSlot(ctx, d, field, item, &slot));
  const std::int32_t component = slot.Value();
  // A value of 0 or below means no note.
  if (component <= 0) return STATUS_OK;
  const int subfile = ctx->DimensionSubfile(d);
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &count));
  // A number beyond the subfile is read as no note rather than an error.
  if (component >= count) return STATUS_OK;
  NodexComponent note;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, component, &note));
  if (IsEmptyComponent(note)) return STATUS_OK;
  if (note.elementSize != 1 || note.rank != 1 || note.dimension1 < 1 || note.elements[0] != kNoteMark)
    return GLOG_TRACE(STATUS_FAILURE);
  *length = note.dimension1 - 1;
  if (text != nullptr) text->assign(reinterpret_cast<const char*>(note.elements + 1), static_cast<std::size_t>(*length));
  return STATUS_OK;
}

// Empties the item's note in the field, when it has one.
Status ClearNoteIn(TableContext* ctx, std::int32_t d, std::int32_t field, std::int32_t item) {
  NoteSlot slot;
  GLOG_CHECK(ReadNoteSlot(ctx, d, field, item, &slot));
  const std::int32_t component = slot.Value();
  // A value of 0 means there is nothing to clear.
  if (component == 0) return STATUS_OK;
  // A system component, or one beyond the subfile, is left alone, but the item's value is still
  // reset to 0 below.
  if (component > ORBIS_DIMCOMP_FIRST_BLOCK) {
    std::int32_t count = 0;
    GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ctx->DimensionSubfile(d), &count));
    if (component < count) GLOG_CHECK(GOrbis_EmptyDimensionComponent(ctx, d, component));
  }
  GLOG_CHECK(WriteNoteValue(ctx, d, &slot, 0));
  return STATUS_OK;
}

// Removes a notes field with every note it names (the language that owned it is going).
Status DropNotesField(TableContext* ctx, std::int32_t d, std::int32_t field) {
  OrbisFieldBlocks blocks;
  GLOG_CHECK(GOrbis_LoadFieldBlocks(ctx, d, field, &blocks));
  // Only a field of 32-bit values can name note components. A field of another type is deleted
  // without emptying anything.
  if (blocks.type == ORBIS_FIELD_LONG) {
    std::int32_t count = 0;
    GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ctx->DimensionSubfile(d), &count));
    for (std::int32_t k = 0; k < blocks.count; ++k) {
      NodexComponent block;
      GLOG_CHECK(GOrbis_ReadCheckedBlock(ctx, d, blocks, k, &block));
      for (std::int32_t i = 0; i < blocks.EntriesOf(k); ++i) {
        const std::int32_t component = OrbisGet32(block.elements + static_cast<std::ptrdiff_t>(i) * 4);
        if (component > ORBIS_DIMCOMP_FIRST_BLOCK && component < count)
          GLOG_CHECK(GOrbis_EmptyDimensionComponent(ctx, d, component));
      }
    }
  }
  GLOG_CHECK(GOrbis_DeleteFieldCore(ctx, d, field));
  return STATUS_OK;
}

// The notes field of the language, made when it has none yet.
Status MakeNotesField(TableContext* ctx, std::int32_t d, LanguageNumber language, std::int32_t* field) {
  // The field's name is formed from the first listed language and this language; 0 stands for the
  // first when there are none.
  const LanguageNumber first = ctx->languages.empty() ? 0 : ctx->languages.front().language;
  std::string name;
  GLOG_CHECK(GOrbis_GetItemNotesFieldName(first, language, &name));
  bool found = false;
  GLOG_CHECK(GOrbis_FindFieldIndex(ctx, d, name, field, &found));
  if (!found) {
    GLOG_CHECK(GOrbis_AddFieldCore(ctx, d, name, ORBIS_FIELD_LONG, 0, true, true, field));
    // The index is taken from a fresh lookup by name. Not finding the new field counts as a
    // failure.
    GLOG_CHECK(GOrbis_FindFieldIndex(ctx, d, name, field, &found));
    if (!found) return GLOG_TRACE(STATUS_FAILURE);
  } else {
    // A field of that name that no language names (left by another program): it must hold
    // 32-bit values to serve.
    std::int32_t type = 0;
    GLOG_CHECK(GOrbis_GetFieldTypeCore(ctx, d, *field, &type));
    if (type != ORBIS_FIELD_LONG) return GLOG_TRACE(STATUS_FAILURE);
  }
  // The field is written into the language's row so that later lookups of that language's notes
  // field find it.
  if (!ctx->languages.empty()) {
    OrbisExtInfoRow row;
    GLOG_CHECK(GOrbis_ReadDimensionLanguageRecord(ctx, d, language, &row));
    row.notesField = *field;
    GLOG_CHECK(GOrbis_WriteDimensionLanguageRecord(ctx, d, language, row));
  }
  return STATUS_OK;
}

Status ContextWritable(TableHandle handle, TableContext** ctx) {
  GLOG_CHECK(GOrbis_GetContext(handle, ctx));
  GLOG_CHECK(GOrbis_CheckWritable(*ctx));
  return STATUS_OK;
}

}  // namespace

// --- Language list --------------------------------------------------------------------------------

std::int32_t GOrbis_LanguagePosition(const TableContext* ctx, LanguageNumber language) {
  if (ctx == nullptr) return -1;
  // The position in this list is also the row index of the language in each dimension's records.
  for (std::size_t i = 0; i < ctx->languages.size(); ++i) {
    if (ctx->languages[i].language == language) return static_cast<std::int32_t>(i);
  }
  return -1;
}

Status GOrbis_CheckTextLanguage(const TableContext* ctx, LanguageNumber language) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A table without languages accepts only language 0. Once it has languages, only a listed
  // language passes, and 0 is then refused.
  if (ctx->languages.empty() ? language != 0 : GOrbis_LanguagePosition(ctx, language) < 0)
    return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  return STATUS_OK;
}

Status GOrbis_CreateLanguageTable(TableContext* ctx, LanguageNumber language) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // This runs only once, on a table with no Language Table, no records array and no languages.
  if (ctx->languageTableComponent != 0 || ctx->extDimArrayComponent != 0 || !ctx->languages.empty())
    return GLOG_TRACE(STATUS_FAILURE);
  // The records component each dimension gets, kept so that undo can empty it.
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> made{};
  // Undoes what was written: the table stays without languages.
  auto undo = [&](Status failure) {
    NodexComponent empty;
    // Undo does not remove components. It writes the empty form over each records component made
    // and over the three table components, so component numbers stay put. Write errors during undo
    // are ignored, and the original failure is returned.
    if (GNodex_MakeComponent(&empty, 2, 1, 0, 0) == STATUS_OK) {
      for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
        if (made[static_cast<std::size_t>(d)] > 0)
          (void)GNodex_WriteComponent(ctx->file, ctx->DimensionSubfile(d), made[static_cast<std::size_t>(d)], empty);
      }
      std::int32_t count = 0;
      if (GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_TABLE, &count) == STATUS_OK) {
        for (std::int32_t c : {ORBIS_COMP_LANGUAGE_POINTERS, ORBIS_COMP_LANGUAGE_TABLE, ORBIS_COMP_EXT_DIM_ARRAY}) {
          if (c < count) (void)GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, c, empty);
        }
      }
    }
    return GLOG_TRACE(failure);
  };
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    const OrbisDimensionState& dim = Dim(ctx, d);
    std::int32_t notesField = -1;
    bool found = false;
    // An existing "_Description" field becomes the first language's notes field in its row, and 0
    // is stored when there is none.
    GLOG_CHECK(GOrbis_FindFieldIndex(ctx, d, "_Description", &notesField, &found));
    NodexComponent rows;
    GLOG_CHECK(ResizeRows(nullptr, 1, &rows));
    GOrbis_FillExtInfoRow(rows.elements, dim.name, dim.description, dim.labelField, found ? notesField : 0,
                          dim.notesComponent);
    const Status st = GNodex_AppendComponent(ctx->file, ctx->DimensionSubfile(d), rows, &made[static_cast<std::size_t>(d)]);
    if (st != STATUS_OK) return undo(st);
  }
  NodexComponent array;
  NodexComponent table;
  NodexComponent pointers;
  Status st = GNodex_MakeComponent(&array, 4, 1, ctx->dimensionCount, 0);
  if (st == STATUS_OK) st = GNodex_MakeComponent(&table, 1, 2, 1, ORBIS_LANGTAB_RECORD);
  if (st == STATUS_OK) st = GNodex_MakeComponent(&pointers, 4, 1, 2, 0);
  if (st != STATUS_OK) return undo(st);
  // The array lists the records component of each dimension, in dimension order.
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d)
    OrbisPut32(array.elements + static_cast<std::ptrdiff_t>(d) * 4, made[static_cast<std::size_t>(d)]);
  // The pointer component names the Language Table and the records array.
  OrbisPut32(pointers.elements, ORBIS_COMP_LANGUAGE_TABLE);
  OrbisPut32(pointers.elements + 4, ORBIS_COMP_EXT_DIM_ARRAY);
  st = GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_EXT_DIM_ARRAY, array);
  if (st == STATUS_OK) st = GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_LANGUAGE_TABLE, table);
  if (st == STATUS_OK) st = GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_LANGUAGE_POINTERS, pointers);
  if (st != STATUS_OK) return undo(st);
  try {
    // The first language takes the table's own Id, table notes and keywords components.
    ctx->languages.push_back({language, ORBIS_COMP_ID, ORBIS_COMP_TABLE_NOTES, ORBIS_COMP_KEYWORDS});
  } catch (...) {
    return undo(GLog_CaughtToStatus(__FILE__, __LINE__));
  }
  // The context is changed only after every write succeeded, so a failure leaves it as it was.
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) Dim(ctx, d).extInfoComponent = made[static_cast<std::size_t>(d)];
  ctx->languageTableComponent = ORBIS_COMP_LANGUAGE_TABLE;
  ctx->extDimArrayComponent = ORBIS_COMP_EXT_DIM_ARRAY;
  ctx->currentLanguage = language;
  // The first listed language keeps its texts in the Dimension Directory, and here it is also the
  // current language.
  ctx->directoryTextsFlag = true;
  ctx->languagesChanged = true;
  return STATUS_OK;
}

Status GOrbis_AddLanguageCore(TableContext* ctx, LanguageNumber language) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A language already listed is refused with ORBIS_NO_SUCH_LANGUAGE.
  if (GOrbis_LanguagePosition(ctx, language) >= 0) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  // A table without languages must go through GOrbis_CreateLanguageTable instead.
  if (ctx->languages.empty()) return GLOG_TRACE(STATUS_FAILURE);
  const std::int32_t count = ctx->LanguageCount();
  // Every dimension's new records are made before any is written. Rows beyond the list (left by
  // an add that failed part-way) are dropped, so that row i always belongs to language i.
  std::array<NodexComponent, ORBIS_MAX_DIMENSIONS> rows;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    NodexComponent old;
    GLOG_CHECK(GOrbis_GetDimensionLanguageRecords(ctx, d, &old));
    // Fewer rows than listed languages means the records do not match the list, and the table is
    // refused.
    if (old.dimension1 < count) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    NodexComponent& grown = rows[static_cast<std::size_t>(d)];
    // For example, with 2 languages and 3 rows left by an earlier add, all 3 rows are copied and
    // row 2 is then written over with the new language's row.
    GLOG_CHECK(ResizeRows(&old, count + 1, &grown));
    const OrbisDimensionState& dim = Dim(ctx, d);
    GOrbis_FillExtInfoRow(grown.elements + static_cast<std::ptrdiff_t>(count) * ORBIS_EXT_DIM_RECORD, dim.name,
                          dim.description, 0, 0, 0);
  }
  NodexComponent id;
  GLOG_CHECK(MakeEmptyId(ctx->longId, &id));
  try {
    // After this reserve, the push_back below cannot throw once the file has been written.
    ctx->languages.reserve(ctx->languages.size() + 1);
  }
  GLOG_CATCH_ALL
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d)
    GLOG_CHECK(GOrbis_PutDimensionLanguageRecords(ctx, d, rows[static_cast<std::size_t>(d)]));
  std::int32_t idComponent = 0;
  GLOG_CHECK(GNodex_AppendComponent(ctx->file, ORBIS_SUBFILE_TABLE, id, &idComponent));
  // The new language gets its own empty Id; it has no table notes or keywords components until
  // they are set.
  ctx->languages.push_back({language, idComponent, 0, 0});
  ctx->languagesChanged = true;
  return STATUS_OK;
}

// --- Id texts -------------------------------------------------------------------------------------

std::int32_t GOrbis_IdComponentOf(const TableContext* ctx, LanguageNumber language) {
  // Language 0, or a language not listed, reads and writes the table's main Id component.
  const OrbisLanguageRecord* record = language == 0 ? nullptr : GOrbis_FindLanguageEntry(ctx, language);
  return record != nullptr ? record->idComponent : ORBIS_COMP_ID;
}

namespace {

// Which text of an Id component; the readers and writers below share one step each.
enum class IdText { kTitle, kAuthor, kCategory };

Status ReadIdText(const TableContext* ctx, LanguageNumber language, IdText which, std::string* out) {
  if (ctx == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::int32_t component = GOrbis_IdComponentOf(ctx, language);
  // Only the pointer for the asked text is passed, and the other two are null.
  GLOG_CHECK(GOrbis_ReadIdTexts(ctx, component, which == IdText::kTitle ? out : nullptr,
                                which == IdText::kAuthor ? out : nullptr, which == IdText::kCategory ? out : nullptr));
  return STATUS_OK;
}

Status WriteIdText(TableContext* ctx, LanguageNumber language, IdText which, std::string_view text) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  // An unlisted language other than 0 is refused here, because GOrbis_IdComponentOf would send it
  // to the main Id.
  if (language != 0 && GOrbis_FindLanguageEntry(ctx, language) == nullptr) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  const std::int32_t component = GOrbis_IdComponentOf(ctx, language);
  NodexComponent id;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, &id));
  if (!GOrbis_IsValidId(id)) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  bool longForm = id.dimension1 == ORBIS_ID_LONG_SIZE;
  if (which == IdText::kTitle) {
    // A title too long for a short Id upgrades the Id components to the long form, and the Id is
    // read again before writing. An author or category that is too long is refused instead.
    if (!longForm && text.size() > static_cast<std::size_t>(ORBIS_ID_SHORT_TITLE)) {
      GLOG_CHECK(GOrbis_UpgradeIdComponents(ctx));
      GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, &id));
      if (!GOrbis_IsValidId(id) || id.dimension1 != ORBIS_ID_LONG_SIZE) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
      longForm = true;
    }
    OrbisPutText(id.elements + ORBIS_ID_TEXTS_OFFSET, longForm ? ORBIS_ID_LONG_TEXT : ORBIS_ID_SHORT_TITLE, text);
  } else {
    const std::int32_t width = longForm ? ORBIS_ID_LONG_TEXT : ORBIS_ID_SHORT_TEXT;
    if (text.size() > static_cast<std::size_t>(width)) return GLOG_TRACE(ORBIS_TEXT_TOO_LONG);
    const std::int32_t offset = which == IdText::kAuthor
                                    ? (longForm ? ORBIS_ID_LONG_AUTHOR_OFFSET : ORBIS_ID_SHORT_AUTHOR_OFFSET)
                                    : (longForm ? ORBIS_ID_LONG_CATEGORY_OFFSET : ORBIS_ID_SHORT_CATEGORY_OFFSET);
    OrbisPutText(id.elements + offset, width, text);
  }
  std::string cached;
  try {
    // The cache copy is made before the write, so an allocation failure comes before the file
    // changes.
    cached.assign(text);
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, id));
  // Only the author and category of the current language are cached, and only after the write
  // succeeded. The title is always read from the Id.
  if (language == ctx->currentLanguage || (ctx->languages.empty() && language == 0)) {
    if (which == IdText::kAuthor) ctx->author = std::move(cached);
    if (which == IdText::kCategory) ctx->category = std::move(cached);
  }
  return STATUS_OK;
}

}  // namespace

Status GOrbis_ReadIdTitle(const TableContext* ctx, LanguageNumber language, std::string* out) {
  GLOG_CHECK(ReadIdText(ctx, language, IdText::kTitle, out));
  return STATUS_OK;
}

Status GOrbis_ReadIdAuthor(const TableContext* ctx, LanguageNumber language, std::string* out) {
  GLOG_CHECK(ReadIdText(ctx, language, IdText::kAuthor, out));
  return STATUS_OK;
}

Status GOrbis_ReadIdCategory(const TableContext* ctx, LanguageNumber language, std::string* out) {
  GLOG_CHECK(ReadIdText(ctx, language, IdText::kCategory, out));
  return STATUS_OK;
}

Status GOrbis_WriteIdTitle(TableContext* ctx, LanguageNumber language, std::string_view text) {
  GLOG_CHECK(WriteIdText(ctx, language, IdText::kTitle, text));
  return STATUS_OK;
}

Status GOrbis_WriteIdAuthor(TableContext* ctx, LanguageNumber language, std::string_view text) {
  GLOG_CHECK(WriteIdText(ctx, language, IdText::kAuthor, text));
  return STATUS_OK;
}

Status GOrbis_WriteIdCategory(TableContext* ctx, LanguageNumber language, std::string_view text) {
  GLOG_CHECK(WriteIdText(ctx, language, IdText::kCategory, text));
  return STATUS_OK;
}

// --- Item notes (engine) --------------------------------------------------------------------------

Status GOrbis_ClearItemNotes(TableContext* ctx, std::int32_t dimension, std::int32_t item) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  std::vector<LanguageNumber> languages;
  try {
    // A table without languages has its notes under language 0.
    if (ctx->languages.empty()) languages.push_back(0);
    for (const OrbisLanguageRecord& record : ctx->languages) languages.push_back(record.language);
  }
  GLOG_CATCH_ALL
  for (LanguageNumber language : languages) {
    std::int32_t field = -1;
    bool found = false;
    GLOG_CHECK(GOrbis_FindNotesField(ctx, dimension, language, &field, &found));
    // The flags are not rebuilt here.
    if (found) GLOG_CHECK(ClearNoteIn(ctx, dimension, field, item));
  }
  return STATUS_OK;
}

// --- Public calls ---------------------------------------------------------------------------------

Status GOrbis_GetLanguageCount(TableHandle handle, std::int32_t* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *count = ctx->LanguageCount();
  return STATUS_OK;
}

Status GOrbis_ForEachLanguage(TableHandle handle, OrbisLanguageVisitor visitor, void* user, bool* stop) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  // The const overload does the walk.
  GLOG_CHECK(GOrbis_ForEachLanguage(static_cast<const TableContext*>(ctx), visitor, user, stop));
  return STATUS_OK;
}

Status GOrbis_AddLanguage(TableHandle handle, LanguageNumber language) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(ContextWritable(handle, &ctx));
  if (language == 0) return GLOG_TRACE(ORBIS_LANGUAGE_ZERO);
  // Only the twelve language numbers can be read back from a Language Table.
  if (language < 1 || language > 12) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  // The first language makes the Language Table; later ones add a row to each dimension.
  if (ctx->languages.empty()) {
    GLOG_CHECK(GOrbis_CreateLanguageTable(ctx, language));
  } else {
    GLOG_CHECK(GOrbis_AddLanguageCore(ctx, language));
  }
  // The view language is set only when none is set yet.
  GLOG_CHECK(GOrbis_SetViewLanguageIfUnset(ctx, language));
  return STATUS_OK;
}

Status GOrbis_DeleteLanguage(TableHandle handle, LanguageNumber language) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(ContextWritable(handle, &ctx));
  const std::int32_t position = GOrbis_LanguagePosition(ctx, language);
  if (position < 0) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  // A table keeps at least one language once it has one: its current language must be listed.
  if (ctx->LanguageCount() < 2) return GLOG_TRACE(STATUS_FAILURE);
  // The current language is moved first, so it is always one that stays listed. For example, with
  // [3, 5, 7], deleting 3 makes 5 current, and deleting 5 or 7 makes 3 current.
  if (ctx->currentLanguage == language) {
    const LanguageNumber next = ctx->languages[position == 0 ? 1 : 0].language;
    GLOG_CHECK(GOrbis_SetCurrentLanguage(ctx, next));
  }
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    OrbisDimensionState& dim = Dim(ctx, d);
    bool untied = false;
    // Field 0 is skipped. Fields tied to the language become tied to none, and the field directory
    // is rewritten only when one changed.
    for (std::size_t f = 1; f < dim.fields.size(); ++f) {
      if (dim.fields[f].language == language) {
        dim.fields[f].language = 0;
        untied = true;
      }
    }
    if (untied) GLOG_CHECK(GOrbis_WriteFieldDir(ctx, d));
    if (dim.extInfoComponent <= 0) continue;
    // The language's item notes go with it: no other language may come to read them.
    OrbisExtInfoRow row;
    // The row is read while the language is still listed, so its notes field can be found.
    GLOG_CHECK(GOrbis_ReadDimensionLanguageRecord(ctx, d, language, &row));
    if (row.notesField > 0 && static_cast<std::size_t>(row.notesField) < dim.fields.size())
      GLOG_CHECK(DropNotesField(ctx, d, row.notesField));
    NodexComponent rows;
    GLOG_CHECK(GOrbis_GetDimensionLanguageRecords(ctx, d, &rows));
    // The records must have a row at the language's position.
    if (rows.dimension1 <= position) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    NodexComponent shrunk;
    GLOG_CHECK(ResizeRows(nullptr, rows.dimension1 - 1, &shrunk));
    const auto rowBytes = static_cast<std::size_t>(ORBIS_EXT_DIM_RECORD);
    // The rows before the position are kept and the rows after it move up one. For example,
    // deleting position 1 of 3 rows copies row 0, then row 2 into place 1, so row i still belongs
    // to language i.
    std::memcpy(shrunk.elements, rows.elements, static_cast<std::size_t>(position) * rowBytes);
    std::memcpy(shrunk.elements + static_cast<std::size_t>(position) * rowBytes,
                rows.elements + static_cast<std::size_t>(position + 1) * rowBytes,
                static_cast<std::size_t>(rows.dimension1 - position - 1) * rowBytes);
    GLOG_CHECK(GOrbis_PutDimensionLanguageRecords(ctx, d, shrunk));
  }
  // The list entry goes last, after every dimension's row was removed at the same position.
  ctx->languages.erase(ctx->languages.begin() + position);
  ctx->languagesChanged = true;
  // The first listed language keeps its texts in the Dimension Directory.
  ctx->directoryTextsFlag = ctx->languages.front().language == ctx->currentLanguage;
  // The directory is marked for writing only when the first listed language is now the current
  // one.
  if (ctx->directoryTextsFlag) ctx->dimensionDirChanged = true;
  GLOG_CHECK(GOrbis_DropViewLanguage(ctx, language));
  ctx->tableInfoChanged = true;
  return STATUS_OK;
}

Status GOrbis_HasLanguage(TableHandle handle, LanguageNumber language, bool* has) {
  if (has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *has = ctx->languages.empty() ? language == 0 : GOrbis_LanguagePosition(ctx, language) >= 0;
  return STATUS_OK;
}

bool GOrbis_GetLanguageAt(TableHandle handle, std::int32_t position, std::string* name, std::string* code,
                          LanguageNumber* language) {
  TableContext* ctx = GOrbis_ContextAt(handle);
  // Returns false for a bad handle or a position outside the list.
  if (ctx == nullptr || position < 0 || position >= ctx->LanguageCount()) return false;
  const LanguageNumber number = ctx->languages[static_cast<std::size_t>(position)].language;
  if (language != nullptr) *language = number;
  // A lookup failure leaves an empty code or name, but the call still returns true.
  if (code != nullptr && GLang_GetCode(number, code) != STATUS_OK) code->clear();
  if (name != nullptr && GLang_GetName(number, number, name, 64) != STATUS_OK) name->clear();
  return true;
}

Status GOrbis_GetFirstLanguage(TableHandle handle, LanguageNumber* language) {
  if (language == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *language = ctx->languages.empty() ? 0 : ctx->languages.front().language;
  return STATUS_OK;
}

Status GOrbis_GetCurrentLanguage(TableHandle handle, LanguageNumber* language) {
  if (language == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *language = ctx->currentLanguage;
  return STATUS_OK;
}

Status GOrbis_GetFormatVersion(TableHandle handle, std::int32_t* version) {
  if (version == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *version = ctx->longId ? 0 : ORBIS_FORMAT_VERSION_SHORT;
  return STATUS_OK;
}

Status GOrbis_GetTableTitle(TableHandle handle, LanguageNumber language, std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  std::string title;
  // The title is read from the Id each time, because it is never cached.
  GLOG_CHECK(GOrbis_ReadIdTitle(ctx, language, &title));
  GLOG_CHECK(GOrbis_CopyText(out, title, size));
  return STATUS_OK;
}

namespace {

// The current language's author and category come from the context's cache, another language's
// from its Id.
Status GetAuthorOrCategory(TableHandle handle, LanguageNumber language,
                           Status (*read)(const TableContext*, LanguageNumber, std::string*),
                           std::string TableContext::*cached, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  try {
    std::string text;
    // The current language, or 0 when there are no languages, uses the cached text.
    if (language == ctx->currentLanguage || (ctx->languages.empty() && language == 0)) {
      text = ctx->*cached;
    } else {
      GLOG_CHECK(read(ctx, language, &text));
    }
    // The text is cut to ORBIS_MAX_ID_TEXT_READ characters, whichever source it came from.
    if (text.size() > static_cast<std::size_t>(ORBIS_MAX_ID_TEXT_READ)) text.resize(ORBIS_MAX_ID_TEXT_READ);
    *out = std::move(text);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status SetIdText(TableHandle handle, LanguageNumber language,
                 Status (*write)(TableContext*, LanguageNumber, std::string_view), std::string_view text) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(ContextWritable(handle, &ctx));
  // The language is checked before the write, so an unlisted language fails before anything is
  // read from the file.
  GLOG_CHECK(GOrbis_CheckTextLanguage(ctx, language));
  GLOG_CHECK(write(ctx, language, text));
  return STATUS_OK;
}

}  // namespace

Status GOrbis_GetTableAuthor(TableHandle handle, LanguageNumber language, std::string* out) {
  GLOG_CHECK(GetAuthorOrCategory(handle, language, &GOrbis_ReadIdAuthor, &TableContext::author, out));
  return STATUS_OK;
}

Status GOrbis_GetTableCategory(TableHandle handle, LanguageNumber language, std::string* out) {
  GLOG_CHECK(GetAuthorOrCategory(handle, language, &GOrbis_ReadIdCategory, &TableContext::category, out));
  return STATUS_OK;
}

Status GOrbis_SetTableTitle(TableHandle handle, LanguageNumber language, std::string_view text) {
  GLOG_CHECK(SetIdText(handle, language, &GOrbis_WriteIdTitle, text));
  return STATUS_OK;
}

Status GOrbis_SetTableAuthor(TableHandle handle, LanguageNumber language, std::string_view text) {
  GLOG_CHECK(SetIdText(handle, language, &GOrbis_WriteIdAuthor, text));
  return STATUS_OK;
}

Status GOrbis_SetTableCategory(TableHandle handle, LanguageNumber language, std::string_view text) {
  GLOG_CHECK(SetIdText(handle, language, &GOrbis_WriteIdCategory, text));
  return STATUS_OK;
}

// --- Table notes ----------------------------------------------------------------------------------

namespace {

// The stored notes of the language: exists false when there are none (no component, or emptied).
Status ReadTableNotes(const TableContext* ctx, LanguageNumber language, NodexComponent* notes, bool* exists) {
  std::int32_t component = 0;
  GLOG_CHECK(GOrbis_FindTableNotes(ctx, language, &component, exists));
  if (!*exists) return STATUS_OK;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, notes));
  // A component emptied to the empty form counts as no notes.
  if (IsEmptyComponent(*notes)) {
    *exists = false;
    return STATUS_OK;
  }
  if (notes->elementSize != 1 || notes->rank != 1 || notes->dimension1 < 1) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

}  // namespace

Status GOrbis_SetTableNotes(TableHandle handle, LanguageNumber language, std::string_view text) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(ContextWritable(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckTextLanguage(ctx, language));
  // Notes are stored as the text plus one byte. For example, "abc" is stored in 4 bytes.
  if (text.size() + 1 > static_cast<std::size_t>(kLargestComponent)) return GLOG_TRACE(ORBIS_TEXT_TOO_LONG);
  NodexComponent notes;
  GLOG_CHECK(GNodex_MakeComponent(&notes, 1, 1, static_cast<std::int32_t>(text.size() + 1), 0));
  if (!text.empty()) std::memcpy(notes.elements, text.data(), text.size());
  // A table without languages keeps its notes in the fixed table notes component.
  if (ctx->languages.empty()) {
    GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_TABLE_NOTES, notes));
    return STATUS_OK;
  }
  std::int32_t component = 0;
  bool exists = false;
  GLOG_CHECK(GOrbis_FindTableNotes(ctx, language, &component, &exists));
  if (exists) {
    GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, notes));
    return STATUS_OK;
  }
  // A language without notes gets a new component, and its number is stored in the language's
  // entry.
  GLOG_CHECK(GNodex_AppendComponent(ctx->file, ORBIS_SUBFILE_TABLE, notes, &component));
  GLOG_CHECK(
      GOrbis_SetLanguageEntry(ctx, GOrbis_LanguagePosition(ctx, language), std::nullopt, component, std::nullopt));
  return STATUS_OK;
}

Status GOrbis_GetTableNotes(TableHandle handle, LanguageNumber language, std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  NodexComponent notes;
  bool exists = false;
  GLOG_CHECK(ReadTableNotes(ctx, language, &notes, &exists));
  try {
    if (!exists) {
      // With no notes, a size of 0 gives ORBIS_TEXT_CUT, while any other size gives an empty text.
      if (size == 0) return GLOG_TRACE(ORBIS_TEXT_CUT);
      out->clear();
      return STATUS_OK;
    }
    // The buffer must hold the whole stored size, the extra byte included. For example, "abc"
    // needs a size of 4.
    if (size < notes.dimension1) return GLOG_TRACE(ORBIS_BUFFER_TOO_SMALL);
    *out = OrbisGetText(notes.elements, notes.dimension1);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_GetTableNotesLength(TableHandle handle, LanguageNumber language, std::int32_t* length) {
  if (length == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  NodexComponent notes;
  bool exists = false;
  GLOG_CHECK(ReadTableNotes(ctx, language, &notes, &exists));
  *length = exists ? notes.dimension1 : 0;
  return STATUS_OK;
}

// --- Item notes -----------------------------------------------------------------------------------

Status GOrbis_SetItemNote(TableHandle handle, std::int32_t dimension, LanguageNumber language, std::int32_t item,
                          std::string_view text) {
  TableContext* ctx = nullptr;
  // Only an item in use can take a note.
  GLOG_CHECK(GOrbis_GetContextForItem(handle, dimension, item, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  GLOG_CHECK(GOrbis_CheckTextLanguage(ctx, language));
  if (text.size() + 1 > static_cast<std::size_t>(kLargestComponent)) return GLOG_TRACE(ORBIS_TEXT_TOO_LONG);
  std::int32_t field = -1;
  bool found = false;
  GLOG_CHECK(GOrbis_FindNotesField(ctx, dimension, language, &field, &found));
  if (!found) {
    // Clearing a note where no notes field exists changes nothing, and no field is made.
    if (text.empty()) return STATUS_OK;
    GLOG_CHECK(MakeNotesField(ctx, dimension, language, &field));
  }
  NoteSlot slot;
  GLOG_CHECK(ReadNoteSlot(ctx, dimension, field, item, &slot));
  std::int32_t component = slot.Value();
  const int subfile = ctx->DimensionSubfile(dimension);
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, subfile, &count));
  // A value that names no component of the subfile (or a system component) is not written over.
  const bool owned = component > ORBIS_DIMCOMP_FIRST_BLOCK && component < count;
  if (text.empty()) {
    if (owned) GLOG_CHECK(GOrbis_EmptyDimensionComponent(ctx, dimension, component));
    // A value that is not 0 is reset even when it names no owned component, so a stray number is
    // cleared.
    if (component != 0) GLOG_CHECK(WriteNoteValue(ctx, dimension, &slot, 0));
  } else {
    NodexComponent note;
    GLOG_CHECK(GNodex_MakeComponent(&note, 1, 1, static_cast<std::int32_t>(text.size() + 1), 0));
    note.elements[0] = kNoteMark;
    std::memcpy(note.elements + 1, text.data(), text.size());
    // An owned component is overwritten in place; otherwise a new component is appended and its
    // number is stored for the item.
    if (owned) {
      GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, component, note));
    } else {
      GLOG_CHECK(GNodex_AppendComponent(ctx->file, subfile, note, &component));
      GLOG_CHECK(WriteNoteValue(ctx, dimension, &slot, component));
    }
  }
  // The flags are rebuilt so that the note bit follows the current language's notes after the
  // change.
  GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, dimension));
  return STATUS_OK;
}

Status GOrbis_GetItemNote(TableHandle handle, std::int32_t dimension, LanguageNumber language, std::int32_t item,
                          std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForItem(handle, dimension, item, &ctx));
  // The size is kept between 0 and ORBIS_MAX_ITEM_NOTE before copying.
  size = std::clamp(size, 0, ORBIS_MAX_ITEM_NOTE);
  std::int32_t length = 0;
  try {
    std::string text;
    GLOG_CHECK(ReadItemNote(ctx, dimension, language, item, &text, &length));
    GLOG_CHECK(GOrbis_CopyText(out, text, size));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_GetItemNoteLength(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                std::int32_t item, std::int32_t* length) {
  if (length == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForItem(handle, dimension, item, &ctx));
  GLOG_CHECK(ReadItemNote(ctx, dimension, language, item, nullptr, length));
  return STATUS_OK;
}

Status GOrbis_HasItemNote(TableHandle handle, std::int32_t dimension, LanguageNumber language, std::int32_t item,
                          bool* has) {
  if (has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *has = false;
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForItem(handle, dimension, item, &ctx));
  // For the current language the answer comes from the rebuilt flags. Any other language reads the
  // stored value, where any nonzero number counts.
  if (language == ctx->currentLanguage) {
    *has = (Dim(ctx, dimension).itemFlags[static_cast<std::size_t>(item)] & ORBIS_ITEM_NOTE) != 0;
    return STATUS_OK;
  }
  std::int32_t field = -1;
  bool found = false;
  GLOG_CHECK(GOrbis_FindNotesField(ctx, dimension, language, &field, &found));
  if (!found) return STATUS_OK;
  NoteSlot slot;
  GLOG_CHECK(ReadNoteSlot(ctx, dimension, field, item, &slot));
  *has = slot.Value() != 0;
  return STATUS_OK;
}

Status GOrbis_HasItemNoteConverted(TableHandle handle, const GTsCalc* settings, std::int32_t dimension,
                                   LanguageNumber language, std::int32_t item, bool* has) {
  if (has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *has = false;
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  // A period of a converted series has no note.
  std::shared_ptr<const TimeSeriesConverter> converter;
  // Under conversion the item is checked as a period index, and a period has no note.
  GLOG_CHECK(GOrbis_CheckItemConverted(ctx, settings, dimension, item, &converter));
  if (converter != nullptr) return STATUS_OK;
  GLOG_CHECK(GOrbis_HasItemNote(handle, dimension, language, item, has));
  return STATUS_OK;
}
