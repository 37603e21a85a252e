// Shared operations of the table engine: cell addresses, codes, texts, languages, empty data
// blocks and the single-cell write cache.
#include <algorithm>
#include <cstring>

#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

// Reads a fixed-width text field: the text ends at the first zero byte, or takes the whole width
// when there is none. For example, width 8 holding "AB" and then zeros gives "AB".
std::string OrbisGetText(const std::uint8_t* p, std::int32_t width) {
  if (p == nullptr || width <= 0) return {};
  const void* zero = std::memchr(p, 0, static_cast<std::size_t>(width));
  const std::size_t length =
      zero == nullptr ? static_cast<std::size_t>(width) : static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p);
  return std::string(reinterpret_cast<const char*>(p), length);
}

// Zero-fills the whole field, then copies at most width bytes, so a longer text is cut without
// notice. A text of exactly width bytes keeps no zero, and OrbisGetText then reads the full width.
void OrbisPutText(std::uint8_t* p, std::int32_t width, std::string_view text) {
  if (p == nullptr || width <= 0) return;
  std::memset(p, 0, static_cast<std::size_t>(width));
  std::memcpy(p, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(width)));
}

// Packs one item per dimension into a cell address: each step shifts the bits so far left by the
// dimension's allocationShift and adds its item. Example: shifts 4 then 3, items {2, 5}: 0<<4 + 2
// = 2, then 2<<3 + 5 = 21.
Status GOrbis_CellAddress(const TableContext* ctx, const std::int32_t* items, std::int32_t* address) {
  if (ctx == nullptr || items == nullptr || address == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (ctx->dimensionCount <= 0) return GLOG_TRACE(STATUS_FAILURE);
  // An item outside its dimension's slots would bleed into the next dimension's bits and name
  // another cell: refused.
  std::uint64_t value = 0;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    if (dim.allocationShift < 0 || dim.allocationShift > 31) return GLOG_TRACE(STATUS_FAILURE);
    if (items[d] < 0 || items[d] >= dim.itemSlots) return GLOG_TRACE(ORBIS_BAD_ITEM);
    value = (value << dim.allocationShift) + static_cast<std::uint64_t>(items[d]);
    // Checked after every step, so the value stays within 31 bits. Because the value is at most
    // 0x7FFFFFFF before a shift of at most 31, the 64-bit sum cannot wrap.
    if (value > 0x7FFFFFFFu) return GLOG_TRACE(STATUS_FAILURE);
  }
  *address = static_cast<std::int32_t>(value);
  return STATUS_OK;
}

// found is cleared before any check, so every failure leaves it false. A dimension without a code
// index is a failure, not a "not found".
Status GOrbis_CodeIndexContains(const TableContext* ctx, std::int32_t dimension, std::string_view code, bool* found) {
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(dimension)];
  if (dim.codeIndex == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(dim.codeIndex->Contains(code, found));
  return STATUS_OK;
}

// A lone blank " " is accepted as the blank code. Any other code must be 1 to ORBIS_CODE_LENGTH
// bytes, with no leading or trailing blank, no byte below 32 and no two blanks in a row. A refusal
// carries the code text in a pending status.
Status GOrbis_CheckCode(std::string_view code) {
  bool ok = !code.empty() && code.size() <= static_cast<std::size_t>(ORBIS_CODE_LENGTH);
  if (ok && code != " ") {
    if (code.front() == ' ' || code.back() == ' ') ok = false;
    for (std::size_t i = 0; ok && i < code.size(); ++i) {
      const auto c = static_cast<unsigned char>(code[i]);
      if (c < 32) ok = false;
      if (c == ' ' && i + 1 < code.size() && code[i + 1] == ' ') ok = false;
    }
  }
  if (ok) return STATUS_OK;
  return GLOG_TRACE(OrbisPending(ORBIS_TEXT_BAD_CODE, ORBIS_BAD_CODE, std::string(code)));
}

// A negative size counts as 0. A source longer than size leaves its first size bytes in target and
// returns ORBIS_TEXT_CUT; for example, "ABCDE" with size 3 gives "ABC". An exception from assign
// is turned into a status.
Status GOrbis_CopyText(std::string* target, std::string_view source, std::int32_t size) {
  if (target == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  try {
    if (size < 0) size = 0;
    if (source.size() <= static_cast<std::size_t>(size)) {
      target->assign(source);
      return STATUS_OK;
    }
    target->assign(source.substr(0, static_cast<std::size_t>(size)));
    return GLOG_TRACE(ORBIS_TEXT_CUT);
  }
  GLOG_CATCH_ALL
}

// Linear search returning the first record with that number. The pointer points into
// ctx->languages and is only good until that list changes.
const OrbisLanguageRecord* GOrbis_FindLanguageEntry(const TableContext* ctx, LanguageNumber language) {
  if (ctx == nullptr) return nullptr;
  for (const OrbisLanguageRecord& record : ctx->languages) {
    if (record.language == language) return &record;
  }
  return nullptr;
}

// Only the components that are given change, but languagesChanged is set even when none is given.
Status GOrbis_SetLanguageEntry(TableContext* ctx, std::int32_t position, std::optional<std::int32_t> idComponent,
                               std::optional<std::int32_t> notesComponent,
                               std::optional<std::int32_t> keywordsComponent) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (position < 0 || position >= ctx->LanguageCount()) return GLOG_TRACE(STATUS_FAILURE);
  OrbisLanguageRecord& record = ctx->languages[static_cast<std::size_t>(position)];
  if (idComponent) record.idComponent = *idComponent;
  if (notesComponent) record.notesComponent = *notesComponent;
  if (keywordsComponent) record.keywordsComponent = *keywordsComponent;
  ctx->languagesChanged = true;
  return STATUS_OK;
}

// A table without languages has its visitor called once, with language 0.
Status GOrbis_ForEachLanguage(const TableContext* ctx, OrbisLanguageVisitor visitor, void* user, bool* stop) {
  if (ctx == nullptr || visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  if (ctx->languages.empty()) {
    GLOG_CHECK(visitor(0, user, stop));
    return STATUS_OK;
  }
  // A copy: the visitor may change the table's languages.
  const std::vector<OrbisLanguageRecord> languages = ctx->languages;
  for (const OrbisLanguageRecord& record : languages) {
    GLOG_CHECK(visitor(record.language, user, stop));
    if (*stop) break;
  }
  return STATUS_OK;
}

// Without languages the notes are in the fixed table-notes component; otherwise they are in the
// language's own notesComponent. *component is set even when exists is false. exists needs a
// number above 0 and below the table subfile's component count.
Status GOrbis_FindTableNotes(const TableContext* ctx, LanguageNumber language, std::int32_t* component, bool* exists) {
  if (ctx == nullptr || component == nullptr || exists == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *component = 0;
  *exists = false;
  std::int32_t number = ORBIS_COMP_TABLE_NOTES;
  if (!ctx->languages.empty()) {
    const OrbisLanguageRecord* record = GOrbis_FindLanguageEntry(ctx, language);
    if (record == nullptr) return GLOG_TRACE(ORBIS_NO_SUCH_LANGUAGE);
    number = record->notesComponent;
  }
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_TABLE, &count));
  *component = number;
  *exists = number > 0 && number < count;
  return STATUS_OK;
}

// The block is sized for ORBIS_CELLS_PER_BLOCK cells.
Status GOrbis_MakeEmptyDataBlock(NodexComponent* component) {
  if (component == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GNodex_MakeComponent(component, 2, 1, ORBIS_CELLS_PER_BLOCK, 0));
  return STATUS_OK;
}

// --- Single-cell write cache --------------------------------------------------------------------

Status GOrbis_CreateCellCache(TableContext* ctx) {
  // Capacity is the cache budget divided by the bytes of one entry, and may be 0, in which case
  // GOrbis_PutCachedCell refuses. A second create while the cache is active fails. A failed
  // allocation clears the arrays and leaves the cache inactive.
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  OrbisCellCache& cache = ctx->cellCache;
  if (cache.active) return GLOG_TRACE(STATUS_FAILURE);
  const auto capacity = static_cast<std::int32_t>(GOrbis_GetCellCacheBudget() / ORBIS_CELL_CACHE_ENTRY_BYTES);
  try {
    cache.addresses.assign(static_cast<std::size_t>(capacity), 0);
    cache.missing.assign(static_cast<std::size_t>(capacity), 0);
    cache.values.assign(static_cast<std::size_t>(capacity), 0.0);
  } catch (...) {
    cache.addresses.clear();
    cache.missing.clear();
    cache.values.clear();
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  cache.capacity = capacity;
  cache.pending = 0;
  cache.mode = 1;
  cache.active = true;
  return STATUS_OK;
}

// All pending entries go out in one write under the cache's mode. pending is reset only after that
// write succeeds, so a failure keeps the entries for the next flush. Mode 0 afterwards makes the
// next put take its own mode.
Status GOrbis_FlushCellCache(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  OrbisCellCache& cache = ctx->cellCache;
  if (cache.pending == 0) return STATUS_OK;
  GLOG_CHECK(GOrbis_WriteCellsCore(ctx, cache.addresses.data(), cache.values.data(), cache.missing.data(),
                                   cache.pending, cache.mode));
  cache.pending = 0;
  cache.mode = 0;
  return STATUS_OK;
}

Status GOrbis_PutCachedCell(TableContext* ctx, std::int32_t address, double value, bool missing, std::int32_t mode) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  OrbisCellCache& cache = ctx->cellCache;
  if (!cache.active || cache.capacity <= 0) return GLOG_TRACE(STATUS_FAILURE);
  // A change of mode flushes first, so each batch is written under a single mode.
  if (mode != cache.mode) {
    GLOG_CHECK(GOrbis_FlushCellCache(ctx));
    cache.mode = mode;
  }
  // A cache left full by a write that failed is written before it takes more.
  if (cache.pending >= cache.capacity) {
    GLOG_CHECK(GOrbis_FlushCellCache(ctx));
    cache.mode = mode;
  }
  const auto at = static_cast<std::size_t>(cache.pending);
  cache.addresses[at] = address;
  cache.values[at] = value;
  cache.missing[at] = missing ? 1 : 0;
  ++cache.pending;
  // The cache is written as soon as it is full. If that write fails, the entry stays, and the next
  // put flushes before adding.
  if (cache.pending >= cache.capacity) GLOG_CHECK(GOrbis_FlushCellCache(ctx));
  return STATUS_OK;
}

// Freeing is refused while entries are pending, so callers flush first. Freeing resets the cache
// to an inactive, empty state; an inactive cache needs nothing.
Status GOrbis_FreeCellCache(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  OrbisCellCache& cache = ctx->cellCache;
  if (!cache.active) return STATUS_OK;
  if (cache.pending > 0) return GLOG_TRACE(STATUS_FAILURE);
  cache = OrbisCellCache{};
  return STATUS_OK;
}
