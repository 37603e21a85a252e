// The table-level components of subfile 0: the Id, the keyword lists, the system field names,
// the date range of the time series and the two Id forms.
#include <algorithm>
#include <cstring>

#include "Jdate/jdate.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"
#include "Vchar/vchar.h"

namespace {

// Names the engine reserves for its own fields, indexed by the kind that GOrbis_GetSystemFieldName
// accepts (0 to 6); GOrbis_IsSystemFieldName tests a name against every entry.
constexpr const char* kSystemFieldNames[] = {"_Decimals", "_Description", "_Frequency", "_Hidden",
                                             "_Description", "_MapIndex", "_Sort"};
// Item-note fields of any language but the first are named by this prefix followed by the language
// number, so any name that starts with it counts as reserved.
constexpr std::string_view kItemNotesPrefix = "_ItemNotes";

// The only periodicities GOrbis_RecomputeDateRange accepts; it refuses any other before reading a
// date.
bool IsValidPeriodicity(std::int32_t p) {
  return p == 1 || p == 2 || p == 4 || p == 12 || p == 52 || p == 365;
}

// The Id component numbers of the table: component 0 without languages, else each language's.
std::vector<std::int32_t> IdComponents(const TableContext* ctx) {
  std::vector<std::int32_t> ids;
  // With language records, the fixed component is not listed; each record names its own Id
  // component instead.
  if (ctx->languages.empty()) {
    ids.push_back(ORBIS_COMP_ID);
  } else {
    for (const OrbisLanguageRecord& record : ctx->languages) ids.push_back(record.idComponent);
  }
  return ids;
}

// Reads one Id component of subfile 0 and turns anything that fails GOrbis_IsValidId into
// ORBIS_NOT_A_TABLE, so callers may rely on the size matching the version.
Status ReadId(const TableContext* ctx, std::int32_t component, NodexComponent* id) {
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, id));
  if (!GOrbis_IsValidId(*id)) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  return STATUS_OK;
}

// A new Id of the given form with texts copied from the old one, field by field.
Status RebuildId(const NodexComponent& old, bool toLong, NodexComponent* out) {
  // Both forms share the magic, the version field and the title offset; only the author and
  // category offsets differ, so each text below is copied from the old form's offset to the new
  // one's.
  const std::int32_t size = toLong ? ORBIS_ID_LONG_SIZE : ORBIS_ID_SHORT_SIZE;
  GLOG_CHECK(GNodex_MakeComponent(out, 1, 1, size, 0));
  std::uint8_t* p = out->elements;
  std::memcpy(p, ORBIS_ID_MAGIC, ORBIS_ID_MAGIC_LENGTH);
  // GOrbis_IsValidId checks this version text against the size: "02" must go with the long size
  // and "01" with the short.
  std::memcpy(p + ORBIS_ID_VERSION_OFFSET, toLong ? "02" : "01", 2);
  const std::uint8_t* q = old.elements;
  if (toLong) {
    // Widening copies only the short widths, so the bytes of each long field beyond them are not
    // written here.
    std::memcpy(p + ORBIS_ID_TEXTS_OFFSET, q + ORBIS_ID_TEXTS_OFFSET, ORBIS_ID_SHORT_TITLE);
    std::memcpy(p + ORBIS_ID_LONG_AUTHOR_OFFSET, q + ORBIS_ID_SHORT_AUTHOR_OFFSET, ORBIS_ID_SHORT_TEXT);
    std::memcpy(p + ORBIS_ID_LONG_CATEGORY_OFFSET, q + ORBIS_ID_SHORT_CATEGORY_OFFSET, ORBIS_ID_SHORT_TEXT);
  } else {
    // Narrowing cuts each text to the short width; GOrbis_SetFormatVersion first checks that every
    // title is shorter than ORBIS_ID_SHORT_TITLE.
    std::memcpy(p + ORBIS_ID_TEXTS_OFFSET, q + ORBIS_ID_TEXTS_OFFSET, ORBIS_ID_SHORT_TITLE);
    std::memcpy(p + ORBIS_ID_SHORT_AUTHOR_OFFSET, q + ORBIS_ID_LONG_AUTHOR_OFFSET, ORBIS_ID_SHORT_TEXT);
    std::memcpy(p + ORBIS_ID_SHORT_CATEGORY_OFFSET, q + ORBIS_ID_LONG_CATEGORY_OFFSET, ORBIS_ID_SHORT_TEXT);
  }
  return STATUS_OK;
}

// Writes a component of subfile 0 over the one there. A component that cannot be read (a damaged
// index entry) is not written over: its space may overlap another component's, and replacing it
// would damage that one too.
Status WriteOver(const TableContext* ctx, std::int32_t component, const NodexComponent& data) {
  std::int32_t count = 0;
  // The count tells whether the component exists yet: a number at or past the end is written
  // without the read check.
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_TABLE, &count));
  if (component < count) {
    NodexComponent old;
    // The read is only a check: if it fails, the function returns before the write, and the data
    // read is never used.
    GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, &old));
  }
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, data));
  return STATUS_OK;
}

}  // namespace

bool GOrbis_IsValidId(const NodexComponent& id) {
  // An Id must be a one-dimensional byte array at least the short size long that starts with the
  // magic text.
  if (id.elementSize != 1 || id.rank != 1 || id.elements == nullptr) return false;
  if (id.dimension1 < ORBIS_ID_SHORT_SIZE) return false;
  if (std::memcmp(id.elements, ORBIS_ID_MAGIC, ORBIS_ID_MAGIC_LENGTH) != 0) return false;
  const std::uint8_t* version = id.elements + ORBIS_ID_VERSION_OFFSET;
  // The version picks the one size allowed, so a short-version Id of long size, or any other
  // version text, is not an Id.
  if (version[0] == '0' && version[1] == '1') return id.dimension1 == ORBIS_ID_SHORT_SIZE;
  if (version[0] == '0' && version[1] == '2') return id.dimension1 == ORBIS_ID_LONG_SIZE;
  return false;
}

Status GOrbis_ReadIdTexts(const TableContext* ctx, std::int32_t component, std::string* title, std::string* author,
                          std::string* category) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  NodexComponent id;
  // ReadId has checked the size, so the size alone picks the widths below: the long form uses one
  // width for all three texts, the short form has a title width and a narrower author and category
  // width. A null output pointer skips that text.
  GLOG_CHECK(ReadId(ctx, component, &id));
  try {
    const std::uint8_t* p = id.elements;
    if (id.dimension1 == ORBIS_ID_LONG_SIZE) {
      if (title != nullptr) *title = OrbisGetText(p + ORBIS_ID_TEXTS_OFFSET, ORBIS_ID_LONG_TEXT);
      if (author != nullptr) *author = OrbisGetText(p + ORBIS_ID_LONG_AUTHOR_OFFSET, ORBIS_ID_LONG_TEXT);
      if (category != nullptr) *category = OrbisGetText(p + ORBIS_ID_LONG_CATEGORY_OFFSET, ORBIS_ID_LONG_TEXT);
    } else {
      if (title != nullptr) *title = OrbisGetText(p + ORBIS_ID_TEXTS_OFFSET, ORBIS_ID_SHORT_TITLE);
      if (author != nullptr) *author = OrbisGetText(p + ORBIS_ID_SHORT_AUTHOR_OFFSET, ORBIS_ID_SHORT_TEXT);
      if (category != nullptr) *category = OrbisGetText(p + ORBIS_ID_SHORT_CATEGORY_OFFSET, ORBIS_ID_SHORT_TEXT);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// --- Keywords -----------------------------------------------------------------------------------

Status GOrbis_GetKeywords(TableHandle handle, LanguageNumber language, std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  try {
    out->clear();
    // Language 0, and any language without a record, reads the table-wide keywords component; a
    // language with a record reads its own.
    std::int32_t component = ORBIS_COMP_KEYWORDS;
    const OrbisLanguageRecord* record = GOrbis_FindLanguageEntry(ctx, language);
    if (record != nullptr && language != 0) component = record->keywordsComponent;
    std::int32_t count = 0;
    GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_TABLE, &count));
    // A component number of zero or less, or one past the end of subfile 0, means there are no
    // keywords yet: the result is an empty text, not an error.
    if (component <= 0 || component >= count) return STATUS_OK;
    NodexComponent list;
    GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, &list));
    if (list.elementSize != 1 || list.rank != 1) return STATUS_OK;  // the empty component
    // size must be larger than the stored byte length: for a 40-byte list, a size of 40 fails and
    // 41 passes.
    if (size <= list.dimension1) return GLOG_TRACE(STATUS_FAILURE);
    int strings = 0;
    // The list holds counted strings, which are joined with commas: the keywords "red" and "blue"
    // come back as "red,blue".
    GLOG_CHECK(GVchar_GetCount(list.elements, static_cast<std::size_t>(list.dimension1), &strings));
    char buffer[VCHAR_MAX_STRING_LENGTH + 1];
    std::string text;
    for (int i = 0; i < strings; ++i) {
      GLOG_CHECK(GVchar_GetString(list.elements, static_cast<std::size_t>(list.dimension1), i, buffer,
                                  static_cast<int>(sizeof buffer)));
      if (i > 0) text.push_back(',');
      text.append(buffer);
    }
    *out = std::move(text);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GOrbis_SetKeywords(TableHandle handle, LanguageNumber language, std::string_view text) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  OrbisLanguageRecord* record = nullptr;
  // Without languages the table-wide component is written; with languages, the given language must
  // have a record, or nothing is written.
  if (!ctx->languages.empty()) {
    for (OrbisLanguageRecord& r : ctx->languages) {
      if (r.language == language) record = &r;
    }
    if (record == nullptr) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
  }
  try {
    std::vector<std::string_view> pieces;
    // Splitting keeps empty pieces: "a,,b" gives three keywords with an empty one in the middle,
    // and a trailing comma adds an empty last one; an empty text gives none.
    if (!text.empty()) {
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    }
    // A keyword's length byte holds at most 255: a longer one is refused before anything changes.
    for (std::string_view piece : pieces) {
      if (piece.size() > static_cast<std::size_t>(VCHAR_MAX_STRING_LENGTH)) return GLOG_TRACE(ORBIS_TEXT_TOO_LONG);
    }
    NodexComponent list;
    // The whole list is built before anything is written, so a failure up to here leaves the file
    // unchanged.
    GLOG_CHECK(GVchar_Create(&list));
    for (std::size_t i = 0; i < pieces.size(); ++i) GLOG_CHECK(GVchar_SetString(&list, static_cast<int>(i), pieces[i]));

    if (record == nullptr) {
      GLOG_CHECK(WriteOver(ctx, ORBIS_COMP_KEYWORDS, list));
    } else if (record->keywordsComponent > 0) {
      GLOG_CHECK(WriteOver(ctx, record->keywordsComponent, list));
    } else {
      // A record with no keywords component yet gets a new one appended to subfile 0, and only its
      // keywords number is updated; the two nullopt arguments leave the other fields as they were.
      std::int32_t number = 0;
      GLOG_CHECK(GNodex_AppendComponent(ctx->file, ORBIS_SUBFILE_TABLE, list, &number));
      // The record's index is its offset into ctx->languages, which the search loop above pointed
      // into.
      GLOG_CHECK(GOrbis_SetLanguageEntry(ctx, static_cast<std::int32_t>(record - ctx->languages.data()), std::nullopt,
                                         std::nullopt, number));
    }
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

// --- System fields ------------------------------------------------------------------------------

Status GOrbis_GetSystemFieldName(std::int32_t kind, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Any kind outside 0 to 6 would index past the name table, so it is refused.
  if (kind < 0 || kind > 6) return GLOG_TRACE(STATUS_FAILURE);
  try {
    *out = kSystemFieldNames[kind];
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_GetItemNotesFieldName(LanguageNumber firstLanguage, LanguageNumber language, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // The first language, and a table without languages (firstLanguage 0), keeps its notes in the
    // description field; otherwise firstLanguage 1 and language 3 give "_ItemNotes3".
    if (firstLanguage == 0 || language == 0 || language == firstLanguage) {
      *out = "_Description";
    } else {
      *out = std::string(kItemNotesPrefix) + std::to_string(language);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

bool GOrbis_IsSystemFieldName(std::string_view name) {
  for (const char* reserved : kSystemFieldNames) {
    if (name == reserved) return true;
  }
  // The prefix test is case-sensitive and also matches the bare prefix; for a name shorter than
  // the prefix, substr returns the whole name, which cannot match.
  return name.substr(0, kItemNotesPrefix.size()) == kItemNotesPrefix;
}

// --- Date range ---------------------------------------------------------------------------------

Status GOrbis_RecomputeDateRange(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Each time-series dimension is scanned; a table with none leaves the stored range untouched.
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    if (dim.type != ORBIS_DIM_TIME_SERIES) continue;
    if (!IsValidPeriodicity(ctx->periodicity)) return GLOG_TRACE(STATUS_FAILURE);
    NodexComponent directory;
    std::uint8_t type = 0;
    std::int32_t shift = 0;
    std::int32_t blocks = 0;
    // Field 0 of the dimension must be a date field. Its blocks are read in order, and slot counts
    // items across all blocks, so reading stops at itemSlots even if the last block holds more
    // records.
    GLOG_CHECK(GOrbis_OpenFieldBlocks(ctx, d, 0, &directory, &type, &shift, &blocks));
    if (type != ORBIS_FIELD_DATE) return GLOG_TRACE(STATUS_FAILURE);
    // first starts at the no-date marker and last at 1, so a dimension with no positive day stores
    // these two values as its range.
    std::int32_t first = ORBIS_NO_FIRST_DATE;
    std::int32_t last = 1;
    std::int64_t slot = 0;
    for (std::int32_t k = 0; k < blocks && slot < dim.itemSlots; ++k) {
      NodexComponent block;
      GLOG_CHECK(GOrbis_ReadFieldBlock(ctx, d, k, directory, &block));
      if (block.elementSize != 1 || block.rank != 2 || block.dimension2 != ORBIS_DATE_RECORD)
        return GLOG_TRACE(STATUS_FAILURE);
      for (std::int32_t i = 0; i < block.dimension1 && slot < dim.itemSlots; ++i, ++slot) {
        const std::int32_t day = OrbisGet32(block.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_DATE_RECORD);
        // Days of zero or less are empty slots and do not widen the range.
        if (day <= 0) continue;
        // No date the program makes lies past the calendar; such a day is damage, and its span
        // would size the converted views' period lists far beyond the file.
        if (day > GJDATE_LAST_DAY) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
        first = std::min(first, day);
        last = std::max(last, day);
      }
    }
    // tableInfoChanged is set only when the range actually differs from the stored one.
    if (first != ctx->firstDate || last != ctx->lastDate) {
      ctx->firstDate = first;
      ctx->lastDate = last;
      ctx->tableInfoChanged = true;
    }
  }
  return STATUS_OK;
}

// --- Id forms -----------------------------------------------------------------------------------

Status GOrbis_UpgradeIdComponents(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  try {
    // Each short Id is rebuilt in the long form and written back in place; Ids that are already
    // long are skipped, so calling this again writes nothing.
    for (std::int32_t component : IdComponents(ctx)) {
      NodexComponent id;
      GLOG_CHECK(ReadId(ctx, component, &id));
      if (id.dimension1 == ORBIS_ID_LONG_SIZE) continue;
      NodexComponent upgraded;
      GLOG_CHECK(RebuildId(id, true, &upgraded));
      GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, upgraded));
    }
  }
  GLOG_CATCH_ALL
  ctx->longId = true;
  return STATUS_OK;
}

Status GOrbis_SetFormatVersion(TableHandle handle, std::int32_t version) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  // Only a request for the short version does any work, and a table whose first Id is already
  // short returns OK without the checks below.
  if (version != ORBIS_FORMAT_VERSION_SHORT) return STATUS_OK;
  try {
    NodexComponent first;
    GLOG_CHECK(ReadId(ctx, ORBIS_COMP_ID, &first));
    if (first.dimension1 != ORBIS_ID_LONG_SIZE) return STATUS_OK;
    // Writability is checked only once a conversion is needed, so an already-short table can be
    // asked for the short version while it is read-only.
    GLOG_CHECK(GOrbis_CheckWritable(ctx));
    // 1. Fewer than 32,767 slots a dimension, and no formula group.
    for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
      const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
      // An allocation shift above 14 blocks the conversion, as does any group item whose type
      // bits, shifted down by 2, equal 2.
      if (dim.allocationShift > 14) return GLOG_TRACE(STATUS_FAILURE);
      for (std::uint8_t flags : dim.itemFlags) {
        if ((flags & ORBIS_ITEM_GROUP) != 0 && ((flags & ORBIS_ITEM_GROUP_TYPE_MASK) >> 2) == 2)
          return GLOG_TRACE(STATUS_FAILURE);
      }
    }
    // 2. Every title shorter than 60 characters.
    const std::vector<std::int32_t> ids = IdComponents(ctx);
    // Every title is checked before any Id is rewritten, so one long title leaves all Ids as they
    // were; the limit is strict, and a title exactly ORBIS_ID_SHORT_TITLE bytes long fails.
    for (std::int32_t component : ids) {
      std::string title;
      GLOG_CHECK(GOrbis_ReadIdTexts(ctx, component, &title, nullptr, nullptr));
      if (title.size() >= static_cast<std::size_t>(ORBIS_ID_SHORT_TITLE)) return GLOG_TRACE(STATUS_FAILURE);
    }
    // 3. Each long Id becomes a short one.
    for (std::int32_t component : ids) {
      NodexComponent id;
      GLOG_CHECK(ReadId(ctx, component, &id));
      if (id.dimension1 != ORBIS_ID_LONG_SIZE) continue;
      NodexComponent shortId;
      GLOG_CHECK(RebuildId(id, false, &shortId));
      GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, shortId));
    }
  }
  GLOG_CATCH_ALL
  ctx->longId = false;
  return STATUS_OK;
}
