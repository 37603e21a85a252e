// The public item calls: counts, adding and deleting, lookups by code and date, walks and the
// search of a field's values by text.
#include <algorithm>
#include <cstring>

#include "Jdate/jdate.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisctx_p.h"
#include "Vchar/vchar.h"

namespace {

// Folds only the ASCII letters A to Z; every other byte, including each byte of a multi-byte UTF-8
// character, passes through unchanged, so ignoring case never matches accented letters of
// different case.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// The comparison of the text search: exact, ignoring case, contained, or contained ignoring case.
bool Matches(std::string_view value, std::string_view text, std::int32_t flags) {
  const bool ignoreCase = (flags & ORBIS_MATCH_IGNORE_CASE) != 0;
  // Without ORBIS_MATCH_CONTAINS the whole value must equal the text; the length test comes first,
  // so the byte-by-byte loop below never reads past the end of the text.
  if ((flags & ORBIS_MATCH_CONTAINS) == 0) {
    if (value.size() != text.size()) return false;
    if (!ignoreCase) return value == text;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (LowerAscii(value[i]) != LowerAscii(text[i])) return false;
    }
    return true;
  }
  // With the contains flag, an empty text matches every value, because find of an empty view
  // returns 0.
  if (!ignoreCase) return value.find(text) != std::string_view::npos;
  // Ignoring case while searching inside a value makes a lowered copy of both strings for each
  // value tested.
  return Lower(value).find(Lower(text)) != std::string::npos;
}

// Calls visit(slot, value) for every slot of a text or code field; date fields give the label of
// every item in use.
template <class Visit>
Status WalkValues(TableContext* ctx, std::int32_t dimension, std::int32_t field, Visit visit) {
  // Indexes the dimension without a range check; both callers here reach this only after
  // GOrbis_GetContextForField has accepted the dimension and field.
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  NodexComponent directory;
  std::uint8_t type = 0;
  std::int32_t shift = 0;
  std::int32_t blocks = 0;
  // Gives the field's stored type, the shift that sets its values per block, and how many blocks
  // its directory lists.
  GLOG_CHECK(GOrbis_OpenFieldBlocks(ctx, dimension, field, &directory, &type, &shift, &blocks));
  // Values per block are 2^shift, capped by the item slots. For example, a shift of 6 with 40
  // slots puts all 40 in one block, while 100 slots take 64 in block 0 and 36 in block 1.
  const std::int32_t perBlock = std::min<std::int32_t>(1 << shift, dim.itemSlots);
  if (type == ORBIS_FIELD_DATE) {
    // Labels in the interface language when the table has it, else in its first language.
    LanguageNumber language = ctx->languages.empty() ? 0 : ctx->languages.front().language;
    LanguageNumber ui = 0;
    // The interface language is used only when the table has an entry for it; if the lookup fails,
    // the first table language, or 0 for a table with none, stays.
    if (GLangm_GetLanguage(&ui) == STATUS_OK && GOrbis_FindLanguageEntry(ctx, ui) != nullptr) language = ui;
    for (std::int32_t slot = 0; slot < dim.itemSlots; ++slot) {
      // Date labels come from the item flags rather than from field blocks, so slots not in use
      // are skipped, unlike the text and code walk below.
      if ((dim.itemFlags[static_cast<std::size_t>(slot)] & ORBIS_ITEM_IN_USE) == 0) continue;
      std::string label;
      GLOG_CHECK(GOrbis_GetItemCodeTextCore(ctx, dimension, language, slot, &label, 255));
      bool stop = false;
      GLOG_CHECK(visit(slot, std::string_view(label), &stop));
      if (stop) break;
    }
    return STATUS_OK;
  }
  // Field types other than date, text and code cannot be walked and fail here.
  if (type != ORBIS_FIELD_TEXT && type != ORBIS_FIELD_CODE) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t slot = 0;
  char buffer[VCHAR_MAX_STRING_LENGTH + 1];
  // The walk stops at the last item slot even when the directory lists more blocks, so stray
  // trailing blocks are never read.
  for (std::int32_t k = 0; k < blocks && slot < dim.itemSlots; ++k) {
    NodexComponent block;
    GLOG_CHECK(GOrbis_ReadFieldBlock(ctx, dimension, k, directory, &block));
    const bool code = type == ORBIS_FIELD_CODE;
    // A code block must hold byte elements in a two-dimensional array of ORBIS_CODE_RECORD-byte
    // records, with at least perBlock records; any other shape fails instead of reading past the
    // block.
    if (code && (block.elementSize != 1 || block.rank != 2 || block.dimension2 != ORBIS_CODE_RECORD ||
                 block.dimension1 < perBlock))
      return GLOG_TRACE(STATUS_FAILURE);
    if (!code && (block.elementSize != 1 || block.rank != 1)) return GLOG_TRACE(STATUS_FAILURE);
    // The slot advances with i, so after block k the slot count is k * perBlock plus the values
    // taken from the next block.
    for (std::int32_t i = 0; i < perBlock && slot < dim.itemSlots; ++i, ++slot) {
      std::string_view value;
      if (code) {
        const std::uint8_t* record = block.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_CODE_RECORD;
        const auto* text = reinterpret_cast<const char*>(record + ORBIS_CODE_TEXT);
        // A deleted item keeps its text until the purge; a free slot holds none.
        value = std::string_view(text, ::strnlen(text, ORBIS_CODE_LENGTH));
      } else {
        // A text value is copied into the one buffer, which the next slot overwrites; a visitor
        // must copy the value if it keeps it beyond its call.
        GLOG_CHECK(GVchar_GetString(block.elements, static_cast<std::size_t>(block.dimension1), i, buffer,
                                    static_cast<int>(sizeof buffer)));
        value = buffer;
      }
      bool stop = false;
      GLOG_CHECK(visit(slot, value, &stop));
      // A visitor that sets stop ends the whole walk, not just the current block.
      if (stop) return STATUS_OK;
    }
  }
  return STATUS_OK;
}

// The context is checked for writing before any change, so adding or deleting in a table that
// cannot be written fails before the core call.
Status Writable(TableHandle handle, std::int32_t dimension, TableContext** ctx) {
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, ctx));
  GLOG_CHECK(GOrbis_CheckWritable(*ctx));
  return STATUS_OK;
}

}  // namespace

Status GOrbis_GetItemCount(TableHandle handle, std::int32_t dimension, std::int32_t* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  *count = ctx->dims[static_cast<std::size_t>(dimension)].itemCount;
  return STATUS_OK;
}

// For a time series the count can exceed the item slots: it must cover every period from the first
// to the last date at the next coarser periodicity.
Status GOrbis_GetAllocatedItemCount(TableHandle handle, std::int32_t dimension, std::int32_t* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  std::int32_t result = dim.itemSlots;
  if (dim.type == ORBIS_DIM_TIME_SERIES) {
    std::int32_t coarser = 0;
    // Each known periodicity maps to a coarser one; for example, 12 counts periods at 4.
    // Periodicity 0 or 1 keeps the slot count, and any unlisted periodicity fails.
    switch (ctx->periodicity) {
      case 0: case 1: break;
      case 2: coarser = 1; break;
      case 4: coarser = 2; break;
      case 12: coarser = 4; break;
      case 52: coarser = 12; break;
      case 365: coarser = 52; break;
      default: return GLOG_TRACE(STATUS_FAILURE);
    }
    // An empty dimension, or dates whose first comes after the last, keeps the plain slot count.
    // Otherwise, with 9 periods and 8 slots, the result is 10.
    if (coarser != 0 && dim.itemCount > 0 && ctx->firstDate <= ctx->lastDate) {
      std::int32_t periods = 0;
      GLOG_CHECK(GJdate_CountPeriods(ctx->firstDate, ctx->lastDate, coarser, 1, &periods));
      result = std::max(result, periods + 1);
    }
  }
  *count = result;
  return STATUS_OK;
}

Status GOrbis_GetAllocationShift(TableHandle handle, std::int32_t dimension, std::int32_t* shift) {
  if (shift == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  *shift = ctx->dims[static_cast<std::size_t>(dimension)].allocationShift;
  return STATUS_OK;
}

Status GOrbis_IsItemInUse(TableHandle handle, std::int32_t dimension, std::int32_t item, std::uint8_t* flag) {
  if (flag == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  // The item must lie within both the slot count and the flag vector, since either may be shorter
  // than the other.
  if (item < 0 || item >= dim.itemSlots || static_cast<std::size_t>(item) >= dim.itemFlags.size())
    return GLOG_TRACE(ORBIS_BAD_ITEM);
  *flag = dim.itemFlags[static_cast<std::size_t>(item)] & ORBIS_ITEM_IN_USE;
  return STATUS_OK;
}

Status GOrbis_AddItem(TableHandle handle, std::int32_t dimension, std::string_view code, std::int32_t* item) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_AddItemCore(ctx, dimension, code, item));
  return STATUS_OK;
}

Status GOrbis_AddDateItem(TableHandle handle, std::int32_t dimension, std::int32_t day, std::int32_t* item) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_AddDateItemCore(ctx, dimension, day, item));
  return STATUS_OK;
}

Status GOrbis_DeleteItem(TableHandle handle, std::int32_t dimension, std::int32_t item) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Writable(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_DeleteItemCore(ctx, dimension, item));
  return STATUS_OK;
}

// Unlike GOrbis_FindItemByCode, this checks neither the code, the dimension type nor the output
// pointers, and leaves them to the core lookup.
Status GOrbis_ScanItemByCode(TableHandle handle, std::int32_t dimension, std::string_view code, std::int32_t* item,
                             bool* found) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_FindItemByCodeCore(ctx, dimension, code, item, found));
  return STATUS_OK;
}

Status GOrbis_FindItemByCode(TableHandle handle, std::int32_t dimension, std::string_view code, std::int32_t* item,
                             bool* found) {
  if (item == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *item = -1;
  *found = false;
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_CheckCode(code));
  const std::int32_t type = ctx->dims[static_cast<std::size_t>(dimension)].type;
  // A time series is refused with its own status, since its items are found by date; only code and
  // geographic dimensions go on.
  if (type == ORBIS_DIM_TIME_SERIES) return GLOG_TRACE(ORBIS_TIME_SERIES_CODE);
  if (type != ORBIS_DIM_CODE && type != ORBIS_DIM_GEOGRAPHIC) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_FindItemByCodeCore(ctx, dimension, code, item, found));
  return STATUS_OK;
}

Status GOrbis_GetItemByCode(TableHandle handle, std::int32_t dimension, std::string_view code, std::int32_t* item) {
  bool found = false;
  GLOG_CHECK(GOrbis_ScanItemByCode(handle, dimension, code, item, &found));
  // A missing code becomes an error whose pending text carries the code looked for.
  if (!found) return GLOG_TRACE(OrbisPending(ORBIS_TEXT_CODE_NOT_FOUND, ORBIS_NOT_FOUND, std::string(code)));
  return STATUS_OK;
}

Status GOrbis_FindItemByDate(TableHandle handle, std::int32_t dimension, std::int32_t day, std::int32_t* item,
                             bool* found) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  // Date lookups are allowed only in a time series dimension.
  if (ctx->dims[static_cast<std::size_t>(dimension)].type != ORBIS_DIM_TIME_SERIES) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_FindItemByDateCore(ctx, dimension, day, item, found));
  return STATUS_OK;
}

Status GOrbis_GetItemByDate(TableHandle handle, std::int32_t dimension, std::int32_t day, std::int32_t* item) {
  bool found = false;
  GLOG_CHECK(GOrbis_FindItemByDate(handle, dimension, day, item, &found));
  if (!found) return GLOG_TRACE(ORBIS_NOT_FOUND);
  return STATUS_OK;
}

Status GOrbis_GetItemCodeText(TableHandle handle, std::int32_t dimension, LanguageNumber language, std::int32_t item,
                              std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The output is cleared first, so any failure below leaves an empty string rather than an
  // earlier value.
  out->clear();
  TableContext* ctx = nullptr;
  // Unlike the other calls, this resolves the context through the item, so a bad item fails before
  // the core call.
  GLOG_CHECK(GOrbis_GetContextForItem(handle, dimension, item, &ctx));
  const Status st = GOrbis_GetItemCodeTextCore(ctx, dimension, language, item, out, size);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GOrbis_GetItemDatePlain(TableHandle handle, std::int32_t dimension, std::int32_t item, std::int32_t* day) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForItem(handle, dimension, item, &ctx));
  GLOG_CHECK(GOrbis_GetItemDateCore(ctx, dimension, item, day));
  return STATUS_OK;
}

Status GOrbis_ForEachItem(TableHandle handle, std::int32_t dimension, OrbisItemVisitor visitor, void* user,
                          bool* stop) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_ForEachItemCore(ctx, dimension, visitor, user, stop));
  return STATUS_OK;
}

Status GOrbis_ForEachItemDatePlain(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                   OrbisItemDateVisitor visitor, void* user, bool* stop) {
  TableContext* ctx = nullptr;
  std::int32_t internal = -1;
  // The public field number is translated to the internal index that the core and the walks use.
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &internal, &ctx));
  GLOG_CHECK(GOrbis_ForEachItemDateCore(ctx, dimension, internal, visitor, user, stop));
  return STATUS_OK;
}

Status GOrbis_HasFieldText(TableHandle handle, std::int32_t dimension, std::int32_t field, std::string_view text,
                           std::int32_t flags, bool* found) {
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  TableContext* ctx = nullptr;
  std::int32_t internal = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &internal, &ctx));
  // Exceptions raised during the walk, such as allocations in the string copies, go to
  // GLOG_CATCH_ALL instead of leaving the call.
  try {
    GLOG_CHECK(WalkValues(ctx, dimension, internal, [&](std::int32_t, std::string_view value, bool* stop) {
      if (Matches(value, text, flags)) *found = *stop = true;
      return STATUS_OK;
    }));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_ForEachMatchingItem(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                  std::string_view text, std::int32_t flags, OrbisTextMatchVisitor visitor,
                                  void* user, bool* stop) {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  // A default-constructed view has no data and is refused, while an empty but non-null text is
  // accepted.
  if (text.data() == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  std::int32_t internal = -1;
  GLOG_CHECK(GOrbis_GetContextForField(handle, dimension, field, &internal, &ctx));
  const std::uint8_t type =
      static_cast<std::uint8_t>(ctx->dims[static_cast<std::size_t>(dimension)].fields[static_cast<std::size_t>(internal)].typeWord & 0xFF);
  if (type != ORBIS_FIELD_TEXT && type != ORBIS_FIELD_CODE) return GLOG_TRACE(ORBIS_BAD_FIELD);
  try {
    GLOG_CHECK(WalkValues(ctx, dimension, internal, [&](std::int32_t slot, std::string_view value, bool* done) {
      if (!Matches(value, text, flags)) return STATUS_OK;
      GLOG_CHECK(visitor(slot, text, user, stop));
      *done = *stop;
      return STATUS_OK;
    }));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GOrbis_BuildCodeIndex(TableHandle handle, std::int32_t dimension) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_BuildCodeIndexCore(ctx, dimension));
  return STATUS_OK;
}

Status GOrbis_DropCodeIndex(TableHandle handle, std::int32_t dimension) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GOrbis_DropCodeIndexCore(ctx, dimension));
  return STATUS_OK;
}

Status GOrbis_GetComponentFile(TableHandle handle, int* file) {
  if (file == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *file = ctx->file;
  return STATUS_OK;
}

// The table is opened by path with flags 0, and only its context is returned; the handle itself is
// not given back to the caller.
Status GOrbis_OpenContextCompat(const std::string& path, TableContext** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  TableHandle handle = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_OpenTable(path, 0, &handle));
  GLOG_CHECK(GOrbis_GetContext(handle, out));
  return STATUS_OK;
}
