// Dimensions as wholes: names, descriptions, finding by name, flags, notes and types.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "Jdate/jdate.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

namespace {

// Limit, in bytes, enforced by GOrbis_SetDimensionDescription: a text of 49 bytes passes and 50
// gives ORBIS_TEXT_TOO_LONG.
constexpr std::size_t kDescriptionLimit = 49;

// True when a language's texts are the ones held in ctx->dims: on a table without languages, for
// language 0, and for the current language. Any other language goes through its per-language row
// in the file.
bool UsesContext(const TableContext* ctx, LanguageNumber language) {
  return ctx->languages.empty() || language == 0 || language == ctx->currentLanguage;
}

// The languages a setter works on: every language for 0 on a table with languages.
Status SetterLanguages(const TableContext* ctx, LanguageNumber language, std::vector<LanguageNumber>* out) {
  // For example, on a table with languages 1 and 3: language 0 gives 1 and 3, and language 3 gives
  // only 3. A table without languages gives 0, whatever language was asked for.
  out->clear();
  if (ctx->languages.empty()) {
    out->push_back(0);
    return STATUS_OK;
  }
  if (language == 0) {
    for (const OrbisLanguageRecord& record : ctx->languages) out->push_back(record.language);
    return STATUS_OK;
  }
  if (GOrbis_FindLanguageEntry(ctx, language) == nullptr) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  out->push_back(language);
  return STATUS_OK;
}

// Reads a language's row, or (for the context's language) a row made from the context.
Status RowOf(TableContext* ctx, std::int32_t dimension, LanguageNumber language, OrbisExtInfoRow* row) {
  // A row built from the context carries notesField 0. Unknown languages are checked before the
  // file is read, so they report ORBIS_NO_SUCH_LANGUAGE.
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (UsesContext(ctx, language)) {
    *row = {dim.name, dim.description, dim.labelField, 0, dim.notesComponent};
    return STATUS_OK;
  }
  if (GOrbis_FindLanguageEntry(ctx, language) == nullptr) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  GLOG_CHECK(GOrbis_ReadDimensionLanguageRecord(ctx, dimension, language, row));
  return STATUS_OK;
}

Status CheckName(std::string_view name) {
  // A default-constructed view has null data and gives STATUS_NULL_POINTER, while an empty view
  // over real text gives ORBIS_DIMENSION_NAME_BAD.
  if (name.data() == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (name.empty()) return GLOG_TRACE(ORBIS_DIMENSION_NAME_BAD);
  // A name longer than ORBIS_NAME_LENGTH, even by one byte, records a pending message that carries
  // the name and then returns the same code.
  if (name.size() > static_cast<std::size_t>(ORBIS_NAME_LENGTH)) {
    (void)OrbisPending(ORBIS_TEXT_NAME_TOO_LONG, ORBIS_DIMENSION_NAME_BAD, std::string(name));
    return GLOG_TRACE(ORBIS_DIMENSION_NAME_BAD);
  }
  return STATUS_OK;
}

// A component number of 0 or below means there are no notes: the result is empty text with length
// 0. The length otherwise reported is the stored byte count, which for notes written by
// GOrbis_SetDimensionNotesCore includes its extra byte: "abc" gives 4.
Status ReadNotes(TableContext* ctx, std::int32_t dimension, std::int32_t component, std::string* text,
                 std::int32_t* length) {
  text->clear();
  *length = 0;
  if (component <= 0) return STATUS_OK;
  NodexComponent notes;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ctx->DimensionSubfile(dimension), component, &notes));
  // This shape (2-byte elements, length zero) is what GOrbis_SetDimensionNotesCore writes for
  // empty notes.
  if (notes.elementSize == 2 && notes.rank == 1 && notes.dimension1 == 0) return STATUS_OK;  // emptied
  if (notes.elementSize != 1 || notes.rank != 1) return GLOG_TRACE(STATUS_FAILURE);
  *length = notes.dimension1;
  *text = OrbisGetText(notes.elements, notes.dimension1);
  return STATUS_OK;
}

// Finds the language's notes component through its texts, then reads that component in the
// dimension's subfile.
Status NotesOf(TableHandle handle, std::int32_t dimension, LanguageNumber language, std::string* text,
               std::int32_t* length) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  OrbisExtInfoRow row;
  std::int32_t component = 0;
  GLOG_CHECK(GOrbis_GetDimensionTextsOfLanguage(ctx, dimension, language, &row, &component));
  GLOG_CHECK(ReadNotes(ctx, dimension, component, text, length));
  return STATUS_OK;
}

// Only these periodicities are accepted; every other value gives STATUS_FAILURE in the type
// changes below.
bool IsValidPeriodicity(std::int32_t p) {
  return p == 1 || p == 2 || p == 4 || p == 12 || p == 52 || p == 365;
}

// Field 0's blocks, rewritten block by block with records of a new width by make(slot, record).
template <class Make>
Status RewriteKeyBlocks(TableContext* ctx, std::int32_t dimension, std::int32_t width, Make make) {
  // Blocks hold 1 << shift records, but never more than the dimension has slots. For example, with
  // shift 2 and 10 slots, blocks 0, 1 and 2 take 4, 4 and 2 records, and the last block is still
  // made 4 records long. The loop also stops at the directory's block count.
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  NodexComponent directory;
  std::uint8_t type = 0;
  std::int32_t shift = 0;
  std::int32_t blocks = 0;
  GLOG_CHECK(GOrbis_OpenFieldBlocks(ctx, dimension, 0, &directory, &type, &shift, &blocks));
  const std::int32_t perBlock = std::min<std::int32_t>(1 << shift, dim.itemSlots);
  std::int32_t slot = 0;
  for (std::int32_t k = 0; k < blocks && slot < dim.itemSlots; ++k) {
    NodexComponent block;
    GLOG_CHECK(GNodex_MakeComponent(&block, 1, 2, perBlock, width));
    for (std::int32_t i = 0; i < perBlock && slot < dim.itemSlots; ++i, ++slot)
      GLOG_CHECK(make(slot, block.elements + static_cast<std::ptrdiff_t>(i) * width));
    GLOG_CHECK(GOrbis_WriteFieldBlock(ctx, dimension, k, directory, block));
  }
  return STATUS_OK;
}

// The records of field 0 by slot, as they are now.
Status ReadKeyRecords(TableContext* ctx, std::int32_t dimension, std::vector<std::vector<std::uint8_t>>* records) {
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  NodexComponent directory;
  std::uint8_t type = 0;
  std::int32_t shift = 0;
  std::int32_t blocks = 0;
  GLOG_CHECK(GOrbis_OpenFieldBlocks(ctx, dimension, 0, &directory, &type, &shift, &blocks));
  const std::int32_t width = type == ORBIS_FIELD_DATE ? ORBIS_DATE_RECORD : ORBIS_CODE_RECORD;
  const std::int32_t perBlock = std::min<std::int32_t>(1 << shift, dim.itemSlots);
  records->assign(static_cast<std::size_t>(dim.itemSlots), {});
  std::int32_t slot = 0;
  for (std::int32_t k = 0; k < blocks && slot < dim.itemSlots; ++k) {
    NodexComponent block;
    GLOG_CHECK(GOrbis_ReadFieldBlock(ctx, dimension, k, directory, &block));
    // Each block must be a byte matrix of that width holding at least perBlock records; any other
    // shape stops the read with STATUS_FAILURE.
    if (block.elementSize != 1 || block.rank != 2 || block.dimension2 != width || block.dimension1 < perBlock)
      return GLOG_TRACE(STATUS_FAILURE);
    for (std::int32_t i = 0; i < perBlock && slot < dim.itemSlots; ++i, ++slot) {
      const std::uint8_t* p = block.elements + static_cast<std::ptrdiff_t>(i) * width;
      (*records)[static_cast<std::size_t>(slot)].assign(p, p + width);
    }
  }
  return STATUS_OK;
}

Status SetKeyField(TableContext* ctx, std::int32_t dimension, bool dates) {
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (dim.fields.empty()) return GLOG_TRACE(STATUS_FAILURE);
  // Field 0 is renamed and retyped to match the new key kind, then the whole field directory is
  // written back.
  dim.fields[0].name = dates ? "Timeseries" : "Code";
  dim.fields[0].typeWord = dates ? 0x180 : 0x140;
  GLOG_CHECK(GOrbis_WriteFieldDir(ctx, dimension));
  return STATUS_OK;
}

// Moves every date of the time series to the start of its period at the periodicity; two items
// that reach the same start give 5606 before anything changes.
Status MoveDatesToPeriods(TableContext* ctx, std::int32_t dimension, std::int32_t periodicity) {
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  std::vector<std::vector<std::uint8_t>> records;
  GLOG_CHECK(ReadKeyRecords(ctx, dimension, &records));
  std::vector<std::int32_t> starts(records.size(), 0);
  std::unordered_map<std::int32_t, std::int32_t> seen;  // period start -> the first item's own date
  // Every start is computed before any block is written, so a clash returns an error with the file
  // unchanged. Slots that are not in use are skipped and never clash.
  for (std::size_t slot = 0; slot < records.size(); ++slot) {
    if ((dim.itemFlags[slot] & ORBIS_ITEM_IN_USE) == 0) continue;
    const std::int32_t day = OrbisGet32(records[slot].data());
    std::int32_t start = 0;
    GLOG_CHECK(GJdate_PeriodStart(day, periodicity, 1, &start));
    if (const auto [at, added] = seen.emplace(start, day); !added) {
      // The message names both periods, as the series shows them now.
      std::string first;
      std::string second;
      // The earlier of the two dates is named first. If either label cannot be formatted, the
      // plain status is returned without a message.
      if (GJdate_FormatPeriodLabel(std::min(at->second, day), ctx->periodicity, 1, ctx->currentLanguage, &first, 64) !=
              STATUS_OK ||
          GJdate_FormatPeriodLabel(std::max(at->second, day), ctx->periodicity, 1, ctx->currentLanguage, &second,
                                   64) != STATUS_OK)
        return GLOG_TRACE(ORBIS_PERIOD_START_ZERO);
      return GLOG_TRACE(OrbisPending(ORBIS_TEXT_PERIODS_MEET, ORBIS_PERIOD_START_ZERO, first, second));
    }
    starts[slot] = start;
  }
  // Records in use get their new period start; all other slots keep their old bytes.
  GLOG_CHECK(RewriteKeyBlocks(ctx, dimension, ORBIS_DATE_RECORD, [&](std::int32_t slot, std::uint8_t* record) {
    const auto s = static_cast<std::size_t>(slot);
    if ((dim.itemFlags[s] & ORBIS_ITEM_IN_USE) != 0) {
      OrbisPut32(record, starts[s]);
    } else {
      std::memcpy(record, records[s].data(), ORBIS_DATE_RECORD);  // free and deleted slots stay
    }
    return STATUS_OK;
  }));
  return STATUS_OK;
}

}  // namespace

// --- Texts --------------------------------------------------------------------------------------

Status GOrbis_WriteDimensionLanguageRecord(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                           const OrbisExtInfoRow& row) {
  // The whole rows component is read, one language's row is rewritten through
  // GOrbis_FillExtInfoRow, and the component is written back at once. Because that fill zeroes the
  // row first, only the fields carried in row survive. Shape and component problems give
  // STATUS_FAILURE here rather than ORBIS_NOT_A_TABLE.
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  std::int32_t index = -1;
  for (std::size_t i = 0; i < ctx->languages.size(); ++i) {
    if (ctx->languages[i].language == language) index = static_cast<std::int32_t>(i);
  }
  if (index < 0) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (dim.extInfoComponent <= 0) return GLOG_TRACE(STATUS_FAILURE);
  const int subfile = ctx->DimensionSubfile(dimension);
  NodexComponent rows;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, dim.extInfoComponent, &rows));
  if (rows.elementSize != 1 || rows.rank != 2 || rows.dimension2 != ORBIS_EXT_DIM_RECORD || rows.dimension1 <= index)
    return GLOG_TRACE(STATUS_FAILURE);
  GOrbis_FillExtInfoRow(rows.elements + static_cast<std::ptrdiff_t>(index) * ORBIS_EXT_DIM_RECORD, row.name,
                        row.description, row.labelField, row.notesField, row.notesComponent);
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, dim.extInfoComponent, rows));
  return STATUS_OK;
}

Status GOrbis_GetDimensionTextsOfLanguage(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                          OrbisExtInfoRow* row, std::int32_t* notesComponent) {
  if (row == nullptr || notesComponent == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  // The notes component number is also copied out of the row, for callers that need only the notes
  // component.
  GLOG_CHECK(RowOf(ctx, dimension, language, row));
  *notesComponent = row->notesComponent;
  return STATUS_OK;
}

Status GOrbis_GetDimensionNameCore(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                   std::string* out) {
  OrbisExtInfoRow row;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  // The name comes from the context for the context's own language and from the file's row for any
  // other.
  GLOG_CHECK(RowOf(ctx, dimension, language, &row));
  *out = std::move(row.name);
  return STATUS_OK;
}

namespace {

// A dimension's name or description: kept in the Dimension Directory for the context's own
// language, in the dimension's per-language row for any other.
Status SetDimensionText(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                        std::string_view text, std::string OrbisDimensionState::*inDirectory,
                        std::string OrbisExtInfoRow::*inRow) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  // A text for the context's language changes only memory; dimensionDirChanged lets it reach the
  // Dimension Directory on a later save. Any other language's row is rewritten in the file right
  // away.
  if (UsesContext(ctx, language)) {
    (dim.*inDirectory).assign(text);
    ctx->dimensionDirChanged = true;
    return STATUS_OK;
  }
  OrbisExtInfoRow row;
  GLOG_CHECK(GOrbis_ReadDimensionLanguageRecord(ctx, dimension, language, &row));
  (row.*inRow).assign(text);
  GLOG_CHECK(GOrbis_WriteDimensionLanguageRecord(ctx, dimension, language, row));
  return STATUS_OK;
}

}  // namespace

Status GOrbis_SetDimensionNameCore(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                   std::string_view name) {
  GLOG_CHECK(SetDimensionText(ctx, dimension, language, name, &OrbisDimensionState::name,
                              &OrbisExtInfoRow::name));
  return STATUS_OK;
}

Status GOrbis_SetDimensionDescriptionCore(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                          std::string_view text) {
  GLOG_CHECK(SetDimensionText(ctx, dimension, language, text, &OrbisDimensionState::description,
                              &OrbisExtInfoRow::description));
  return STATUS_OK;
}

// The names are compared exactly and case-sensitively, and the lowest-numbered match wins. No
// match leaves -1 and still returns STATUS_OK.
Status GOrbis_FindDimensionByNameCore(TableContext* ctx, std::string_view name, LanguageNumber language,
                                      std::int32_t* dimension) {
  if (ctx == nullptr || dimension == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *dimension = -1;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    std::string current;
    GLOG_CHECK(GOrbis_GetDimensionNameCore(ctx, d, language, &current));
    if (current == name) {
      *dimension = d;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

Status GOrbis_FindDimensionInAnyLanguageCore(TableContext* ctx, std::string_view name, std::int32_t* dimension) {
  if (ctx == nullptr || dimension == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *dimension = -1;
  if (ctx->languages.empty()) {
    GLOG_CHECK(GOrbis_FindDimensionByNameCore(ctx, name, 0, dimension));
    return STATUS_OK;
  }
  // The languages are searched in table order and the first language with a match decides. For
  // example, a name held by dimension 2 in the first language and by dimension 0 in the second
  // reports 2.
  const std::vector<OrbisLanguageRecord> languages = ctx->languages;
  for (const OrbisLanguageRecord& record : languages) {
    GLOG_CHECK(GOrbis_FindDimensionByNameCore(ctx, name, record.language, dimension));
    if (*dimension >= 0) return STATUS_OK;
  }
  return STATUS_OK;
}

Status GOrbis_GetDimensionCount(TableHandle handle, std::int32_t* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *count = ctx->dimensionCount;
  return STATUS_OK;
}

Status GOrbis_GetDimensionName(TableHandle handle, std::int32_t dimension, LanguageNumber language, std::string* out,
                               std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // out is cleared before anything can fail, so every error leaves it empty.
  out->clear();
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  try {
    std::string name;
    GLOG_CHECK(GOrbis_GetDimensionNameCore(ctx, dimension, language, &name));
    GLOG_CHECK(GOrbis_CopyText(out, name, size));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

namespace {

using DimensionTextCore = Status (*)(TableContext*, std::int32_t, LanguageNumber, std::string_view);

// Used where SetInLanguages needs no extra step before or after the languages are settled.
Status NoCheck(TableContext*) { return STATUS_OK; }

// A setter of a dimension's text by language, on a table open for writing: first(ctx) runs before
// the languages are settled, check(ctx) after, then core writes the text in each language.
template <class First, class Check>
Status SetInLanguages(TableHandle handle, std::int32_t dimension, LanguageNumber language, std::string_view text,
                      DimensionTextCore core, First first, Check check) {
  // Writability is checked before any text is touched. The languages are written one at a time, so
  // a failure in a later language leaves the earlier ones already written.
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  try {
    GLOG_CHECK(first(ctx));
    std::vector<LanguageNumber> languages;
    GLOG_CHECK(SetterLanguages(ctx, language, &languages));
    GLOG_CHECK(check(ctx));
    for (LanguageNumber each : languages) GLOG_CHECK(core(ctx, dimension, each, text));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

}  // namespace

Status GOrbis_SetDimensionName(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                               std::string_view name) {
  // Runs before the languages are settled. A name held by another dimension in any language is
  // refused, while the dimension's own name passes. A null name skips the search so that CheckName
  // can report STATUS_NULL_POINTER.
  auto unique = [&](TableContext* ctx) -> Status {
    std::int32_t other = -1;
    if (name.data() != nullptr) GLOG_CHECK(GOrbis_FindDimensionInAnyLanguageCore(ctx, name, &other));
    if (other >= 0 && other != dimension) return GLOG_TRACE(ORBIS_DIMENSION_NAME_BAD);
    return STATUS_OK;
  };
  GLOG_CHECK(SetInLanguages(handle, dimension, language, name, GOrbis_SetDimensionNameCore, unique,
                            [&](TableContext*) { return CheckName(name); }));
  return STATUS_OK;
}

Status GOrbis_GetDimensionDescription(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                      std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  out->clear();
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  try {
    OrbisExtInfoRow row;
    GLOG_CHECK(RowOf(ctx, dimension, language, &row));
    GLOG_CHECK(GOrbis_CopyText(out, row.description, size));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_SetDimensionDescription(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                      std::string_view text) {
  // Runs after the languages are settled, so an unknown language is reported before a text that is
  // too long.
  auto fits = [&](TableContext*) -> Status {
    if (text.data() == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
    if (text.size() > kDescriptionLimit) return GLOG_TRACE(ORBIS_TEXT_TOO_LONG);
    return STATUS_OK;
  };
  GLOG_CHECK(SetInLanguages(handle, dimension, language, text, GOrbis_SetDimensionDescriptionCore, NoCheck, fits));
  return STATUS_OK;
}

Status GOrbis_FindDimensionByName(TableHandle handle, std::string_view name, LanguageNumber language,
                                  std::int32_t* dimension) {
  if (dimension == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  try {
    GLOG_CHECK(GOrbis_FindDimensionByNameCore(ctx, name, language, dimension));
  }
  GLOG_CATCH_ALL
  if (*dimension < 0) return GLOG_TRACE(ORBIS_NO_SUCH_DIMENSION);
  return STATUS_OK;
}

Status GOrbis_FindDimensionInAnyLanguage(TableHandle handle, std::string_view name, bool* found,
                                         std::int32_t* dimension) {
  if (found == nullptr || dimension == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  try {
    GLOG_CHECK(GOrbis_FindDimensionInAnyLanguageCore(ctx, name, dimension));
  }
  GLOG_CATCH_ALL
  *found = *dimension >= 0;
  return STATUS_OK;
}

Status GOrbis_HasDimensionName(TableHandle handle, std::string_view name, bool* found) {
  std::int32_t dimension = -1;
  GLOG_CHECK(GOrbis_FindDimensionInAnyLanguage(handle, name, found, &dimension));
  return STATUS_OK;
}

// --- Flags ---------------------------------------------------------------------------------------

Status GOrbis_GetDimensionFlags(TableHandle handle, std::int32_t dimension, std::int32_t* flags) {
  if (flags == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  *flags = ctx->dims[static_cast<std::size_t>(dimension)].flags;
  return STATUS_OK;
}

Status GOrbis_SetDimensionFlags(TableHandle handle, std::int32_t dimension, std::int32_t flags) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  // The value is stored as given; it reaches the file through the Dimension Directory once
  // dimensionDirChanged is acted on.
  ctx->dims[static_cast<std::size_t>(dimension)].flags = flags;
  ctx->dimensionDirChanged = true;
  return STATUS_OK;
}

// --- Notes ---------------------------------------------------------------------------------------

Status GOrbis_GetDimensionNotes(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  out->clear();
  try {
    std::string text;
    std::int32_t length = 0;
    GLOG_CHECK(NotesOf(handle, dimension, language, &text, &length));
    GLOG_CHECK(GOrbis_CopyText(out, text, size));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_GetDimensionNotesLength(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                      std::int32_t* length) {
  if (length == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::string text;
    // The length is the stored byte count from ReadNotes, not the size of the returned text.
    GLOG_CHECK(NotesOf(handle, dimension, language, &text, length));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_HasDimensionNotes(TableHandle handle, std::int32_t dimension, LanguageNumber language, bool* has) {
  if (has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::int32_t length = 0;
  GLOG_CHECK(GOrbis_GetDimensionNotesLength(handle, dimension, language, &length));
  *has = length != 0;
  return STATUS_OK;
}

Status GOrbis_SetDimensionNotesCore(TableContext* ctx, std::int32_t dimension, LanguageNumber language,
                                    std::string_view text) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  const int subfile = ctx->DimensionSubfile(dimension);
  OrbisExtInfoRow row;
  GLOG_CHECK(RowOf(ctx, dimension, language, &row));
  std::int32_t number = row.notesComponent;
  const std::int32_t old = number;
  NodexComponent data;
  if (text.empty()) {
    // Empty text becomes a zero-length component with 2-byte elements, which ReadNotes reads back
    // as emptied. Otherwise the component is one byte longer than the text.
    GLOG_CHECK(GNodex_MakeComponent(&data, 2, 1, 0, 0));
  } else {
    GLOG_CHECK(GNodex_MakeComponent(&data, 1, 1, static_cast<std::int32_t>(text.size() + 1), 0));
    std::memcpy(data.elements, text.data(), text.size());
  }
  // An existing component is overwritten in place. For empty text the reference is then dropped
  // (number 0), but the emptied component stays in the subfile. Empty text with no component
  // writes nothing.
  if (number > 0) {
    GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, number, data));
    if (text.empty()) number = 0;
  } else if (!text.empty()) {
    GLOG_CHECK(GNodex_AppendComponent(ctx->file, subfile, data, &number));
  }
  // When the component number did not change, no row or directory needs updating.
  if (number == old) return STATUS_OK;
  // The new number goes to the language's row in the file when the language is neither 0 nor the
  // current one and the dimension has rows. Otherwise it goes to the directory. For example, with
  // languages 1 and 2 and current language 1, notes for language 2 rewrite that row, while
  // language 1 updates dim.notesComponent.
  if (!ctx->languages.empty() && language != 0 && dim.extInfoComponent > 0) {
    row.notesComponent = number;
    if (!UsesContext(ctx, language)) {
      GLOG_CHECK(GOrbis_WriteDimensionLanguageRecord(ctx, dimension, language, row));
      return STATUS_OK;
    }
  }
  dim.notesComponent = number;
  ctx->dimensionDirChanged = true;
  return STATUS_OK;
}

Status GOrbis_SetDimensionNotes(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                std::string_view text) {
  GLOG_CHECK(SetInLanguages(handle, dimension, language, text, GOrbis_SetDimensionNotesCore, NoCheck, NoCheck));
  return STATUS_OK;
}

// --- Types ---------------------------------------------------------------------------------------

Status GOrbis_IsLastDimensionTimeSeries(const TableContext* ctx, bool* isTimeSeries) {
  if (ctx == nullptr || isTimeSeries == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *isTimeSeries = ctx->dimensionCount > 0 &&
                  ctx->dims[static_cast<std::size_t>(ctx->dimensionCount - 1)].type == ORBIS_DIM_TIME_SERIES;
  return STATUS_OK;
}

Status GOrbis_GetDimensionType(TableHandle handle, std::int32_t dimension, std::int32_t* type) {
  if (type == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  const std::int32_t stored = ctx->dims[static_cast<std::size_t>(dimension)].type;
  // A stored type outside the known range is reported as a failure rather than passed on.
  if (stored < ORBIS_DIM_CODE || stored > ORBIS_DIM_TIME_SERIES) return GLOG_TRACE(STATUS_FAILURE);
  *type = stored;
  return STATUS_OK;
}

Status GOrbis_SetDimensionType(TableHandle handle, std::int32_t dimension, std::int32_t type,
                               std::int32_t periodicity) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  try {
    GLOG_CHECK(GOrbis_ChangeDimensionType(ctx, dimension, type, periodicity));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_ChangeDimensionType(TableContext* ctx, std::int32_t dimension, std::int32_t type,
                                  std::int32_t periodicity) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  if (type < ORBIS_DIM_CODE || type > ORBIS_DIM_TIME_SERIES) return GLOG_TRACE(STATUS_FAILURE);
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  // Four cases: between two types that are not time series, only the type changes. Making a time
  // series converts the codes to dates. Leaving a time series converts the dates to codes first.
  // From time series to time series, only the periodicity changes.
  if (dim.type != ORBIS_DIM_TIME_SERIES) {
    if (type == dim.type) return STATUS_OK;
    if (type != ORBIS_DIM_TIME_SERIES) {
      dim.type = type;
      ctx->dimensionDirChanged = true;
      return STATUS_OK;
    }
    // Only the last dimension may become a time series; with 3 dimensions, that means only
    // dimension 2.
    if (dimension != ctx->dimensionCount - 1) return GLOG_TRACE(ORBIS_WRONG_DIMENSION_TYPE);
    GLOG_CHECK(GOrbis_ConvertCodesToDates(ctx, periodicity, dimension));
    return STATUS_OK;
  }
  if (type != ORBIS_DIM_TIME_SERIES) {
    GLOG_CHECK(GOrbis_ConvertDatesToCodes(ctx, dimension));
    dim.type = type;
    return STATUS_OK;
  }
  // A new periodicity for the time series.
  if (!IsValidPeriodicity(periodicity)) return GLOG_TRACE(STATUS_FAILURE);
  // The dates are moved only when the periodicity changes and there are items. The later steps
  // always run, including the date range recompute.
  if (periodicity != ctx->periodicity && dim.itemCount > 0) {
    GLOG_CHECK(MoveDatesToPeriods(ctx, dimension, periodicity));
  }
  ctx->periodicity = periodicity;
  ctx->view.tsPeriodicity = periodicity;
  ctx->dimensionDirChanged = true;
  ctx->tableInfoChanged = true;
  GLOG_CHECK(GOrbis_RecomputeDateRange(ctx));
  return STATUS_OK;
}

Status GOrbis_ConvertCodesToDates(TableContext* ctx, std::int32_t periodicity, std::int32_t dimension) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  if (!IsValidPeriodicity(periodicity)) return GLOG_TRACE(STATUS_FAILURE);
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  ctx->periodicity = periodicity;
  ctx->view.tsPeriodicity = periodicity;
  // Deleted items are purged before the keys are read.
  if (dim.deletedCount > 0) GLOG_CHECK(GOrbis_PurgeDeletedItems(ctx));
  if (dim.type == ORBIS_DIM_TIME_SERIES) return GLOG_TRACE(STATUS_FAILURE);

  // Every code in use read as a date and moved to its period start; no period twice.
  std::vector<std::vector<std::uint8_t>> records;
  GLOG_CHECK(ReadKeyRecords(ctx, dimension, &records));
  std::vector<std::int32_t> starts(records.size(), 0);
  std::unordered_set<std::int32_t> seen;
  // first starts at ORBIS_NO_FIRST_DATE and last at 1, so with no items in use these two values
  // become the table's date range.
  std::int32_t first = ORBIS_NO_FIRST_DATE;
  std::int32_t last = 1;
  for (std::size_t slot = 0; slot < records.size(); ++slot) {
    if ((dim.itemFlags[slot] & ORBIS_ITEM_IN_USE) == 0) continue;
    const std::string code = OrbisGetText(records[slot].data() + ORBIS_CODE_TEXT, ORBIS_CODE_LENGTH);
    JulianDay day = 0;
    GLOG_CHECK(GJdate_ParseDate(periodicity, code, 999, ctx->currentLanguage, &day));
    JulianDay start = 0;
    GLOG_CHECK(GJdate_PeriodStart(day, periodicity, 1, &start));
    if (start == 0) return GLOG_TRACE(ORBIS_PERIOD_START_ZERO);
    // Two codes that reach the same period start stop the conversion before any block is written,
    // and the message names the second code.
    if (!seen.insert(start).second)
      return GLOG_TRACE(OrbisPending(ORBIS_TEXT_CODE_EXISTS, ORBIS_CODE_EXISTS, code));
    starts[slot] = start;
    first = std::min(first, start);
    last = std::max(last, start);
  }
  // Records in use get their period start, deleted slots get -1, and free slots are not written.
  GLOG_CHECK(RewriteKeyBlocks(ctx, dimension, ORBIS_DATE_RECORD, [&](std::int32_t slot, std::uint8_t* record) {
    const auto s = static_cast<std::size_t>(slot);
    if ((dim.itemFlags[s] & ORBIS_ITEM_IN_USE) != 0) {
      OrbisPut32(record, starts[s]);
    } else if ((dim.itemFlags[s] & ORBIS_ITEM_DELETED) != 0) {
      OrbisPut32(record, -1);  // still deleted, waiting for the purge
    }
    return STATUS_OK;
  }));
  ctx->firstDate = first;
  ctx->lastDate = last;
  dim.type = ORBIS_DIM_TIME_SERIES;
  ctx->view.tsKind = 0;
  ctx->dimensionDirChanged = true;
  ctx->tableInfoChanged = true;
  // The code index is dropped because the keys are no longer codes.
  dim.codeIndex.reset();
  GLOG_CHECK(SetKeyField(ctx, dimension, true));
  GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, dimension));
  return STATUS_OK;
}

Status GOrbis_ConvertDatesToCodes(TableContext* ctx, std::int32_t dimension) {
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  std::vector<std::vector<std::uint8_t>> records;
  GLOG_CHECK(ReadKeyRecords(ctx, dimension, &records));
  // The codes: the period labels; two dates of one period would give one code twice.
  std::vector<std::string> codes(records.size());
  std::unordered_set<std::string> seen;
  for (std::size_t slot = 0; slot < records.size(); ++slot) {
    const std::int32_t day = OrbisGet32(records[slot].data());
    if (day == 0) continue;
    std::string label;
    // Dates of 0 are skipped. A negative date is formatted from its absolute value in language 0,
    // and the label's trailing spaces are removed.
    GLOG_CHECK(GJdate_FormatPeriodLabel(day > 0 ? day : -day, ctx->periodicity, 1, 0, &label, ORBIS_CODE_LENGTH + 1));
    while (!label.empty() && label.back() == ' ') label.pop_back();
    // Only positive dates take part in the duplicate check.
    if (day > 0 && !seen.insert(label).second)
      return GLOG_TRACE(OrbisPending(ORBIS_TEXT_CODE_EXISTS, ORBIS_CODE_EXISTS, label));
    codes[slot] = std::move(label);
  }
  GLOG_CHECK(RewriteKeyBlocks(ctx, dimension, ORBIS_CODE_RECORD, [&](std::int32_t slot, std::uint8_t* record) {
    const auto s = static_cast<std::size_t>(slot);
    const std::int32_t day = OrbisGet32(records[s].data());
    if (day == 0) return STATUS_OK;
    // The first byte holds the code's length for a date in use and 0xFF for a negative one. For
    // example, the label "ab  " is trimmed to "ab" and stored with length 2.
    record[0] = day > 0 ? static_cast<std::uint8_t>(codes[s].size()) : 0xFF;
    OrbisPutText(record + ORBIS_CODE_TEXT, ORBIS_CODE_LENGTH + 1, codes[s]);
    return STATUS_OK;
  }));
  ctx->dimensionDirChanged = true;
  ctx->tableInfoChanged = true;
  dim.codeIndex.reset();
  GLOG_CHECK(SetKeyField(ctx, dimension, false));
  const std::int32_t saved = dim.type;
  dim.type = ORBIS_DIM_CODE;  // for the flags; the caller sets the requested type
  // If the flag rebuild fails, the previous type is restored before the error is returned.
  const Status st = GOrbis_RebuildItemFlags(ctx, dimension);
  if (st != STATUS_OK) {
    dim.type = saved;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}
