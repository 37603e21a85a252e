// Opening a table: the record file, then the table-level components into a new context, or a
// second open sharing the context of the same file.
#include <algorithm>
#include <cstring>

#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

namespace {

// Only these six periodicity values count. With any other stored value, LoadTable skips the
// date-range recompute.
bool IsValidPeriodicity(std::int32_t p) {
  return p == 1 || p == 2 || p == 4 || p == 12 || p == 52 || p == 365;
}

// The largest allocation shift a dimension may have: the block directory of its code field (one
// 32-bit entry per 1,024 slots) must fit in one component.
constexpr std::int32_t kMaxAllocationShift = 23;

// exists is false when the component number is not below the table subfile's count, and out is
// then left unread.
Status ReadTableComponent(const TableContext* ctx, std::int32_t component, NodexComponent* out, bool* exists) {
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_TABLE, &count));
  *exists = component < count;
  if (!*exists) return STATUS_OK;
  GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_TABLE, component, out));
  return STATUS_OK;
}

// A zero-length one-dimensional array of 2-byte elements. GOrbis_LoadLanguages treats it like an
// absent pointer component.
bool IsEmptyComponent(const NodexComponent& c) { return c.elementSize == 2 && c.rank == 1 && c.dimension1 == 0; }

// Whether the id component is the long form depends only on its length. The author and category
// texts are then read from the same component.
Status LoadId(TableContext* ctx) {
  NodexComponent id;
  bool exists = false;
  GLOG_CHECK(ReadTableComponent(ctx, ORBIS_COMP_ID, &id, &exists));
  if (!exists || !GOrbis_IsValidId(id)) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  ctx->longId = id.dimension1 == ORBIS_ID_LONG_SIZE;
  GLOG_CHECK(GOrbis_ReadIdTexts(ctx, ORBIS_COMP_ID, nullptr, &ctx->author, &ctx->category));
  return STATUS_OK;
}

// Sets the damaged-file message for the table-level checks, naming the file.
// The status and pending message of a refused open: whatever the failure, the pending message
// names the file; a failed check of the layout that gave no message of its own makes the file
// damaged (5582).
Status Damaged(const TableContext* ctx, Status st) {
  // For example, a plain STATUS_FAILURE whose pending message does not name this file becomes
  // ORBIS_NOT_A_TABLE with a damaged message. A status whose message already names the file passes
  // through unchanged.
  std::string pending;
  const bool named = GLog_GetMessage(&pending) == STATUS_OK && pending.find(ctx->path) != std::string::npos;
  if (st == STATUS_FAILURE && !named) st = ORBIS_NOT_A_TABLE;
  if (st == ORBIS_NOT_A_TABLE || !named) (void)OrbisPending(ORBIS_TEXT_DAMAGED, st, ctx->path);
  return st;
}

// The order matters: the dimension directory sets dimensionCount, which the field dirs, languages
// and item-flag passes below rely on. The label field can be checked only once its field dir is
// read.
Status LoadTable(TableContext* ctx, const std::string& path) {
  ctx->path = path;
  GLOG_CHECK(LoadId(ctx));
  GLOG_CHECK(GOrbis_LoadDimensionDirectory(ctx));
  GLOG_CHECK(GOrbis_LoadTableInfo(ctx));
  if ((ctx->tableFlags & ORBIS_TABLEFLAG_CODED_EXTRACT) != 0) GLOG_CHECK(GOrbis_LoadExtractInfo(ctx));
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    GLOG_CHECK(GOrbis_ReadFieldDir(ctx, d));
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    // The dimension's label field must index one of its loaded fields, or the file is not taken as
    // a table.
    if (dim.labelField < 0 || static_cast<std::size_t>(dim.labelField) >= dim.fields.size())
      return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  }
  GLOG_CHECK(GOrbis_LoadLanguages(ctx));
  // The current language: language 1 when the table has it, else its first one.
  LanguageNumber current = 0;
  if (!ctx->languages.empty()) {
    // For example, a table holding languages 3 and 5 but not 1 starts in language 3, the first
    // entry.
    current = GOrbis_FindLanguageEntry(ctx, 1) != nullptr ? 1 : ctx->languages.front().language;
    GLOG_CHECK(GOrbis_SetCurrentLanguage(ctx, current));
  }
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    // Switching the language rebuilt them already.
    if (ctx->languages.empty()) GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, d));
    // Deleted slots waiting for the purge are counted again, so that the next save purges them.
    OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    // The deleted count is derived from the flags alone; no stored count is read.
    dim.deletedCount = static_cast<std::int32_t>(
        std::count_if(dim.itemFlags.begin(), dim.itemFlags.end(),
                      [](std::uint8_t f) { return (f & ORBIS_ITEM_DELETED) != 0; }));
  }
  // The stored date range is only a summary of the series' dates: one that disagrees with them is
  // put right here, and written with the next change the user saves, not on a close that saves
  // nothing else.
  const bool infoChanged = ctx->tableInfoChanged;
  if (IsValidPeriodicity(ctx->periodicity)) GLOG_CHECK(GOrbis_RecomputeDateRange(ctx));
  // Putting the flag back keeps a corrected date range from marking the table info as changed.
  ctx->tableInfoChanged = infoChanged;
  GLOG_CHECK(GOrbis_ReadStoredView(ctx));
  return STATUS_OK;
}

// Whether the Table Information of an open file has its locked flag set.
Status IsLocked(NodexHandle file, bool* locked) {
  *locked = false;
  // Only the flags word is read, without the full checks. A missing, short or oddly shaped info
  // component reports unlocked, so the refusal comes later from GOrbis_LoadTableInfo.
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(file, ORBIS_SUBFILE_TABLE, &count));
  if (count <= ORBIS_COMP_TABLE_INFO) return STATUS_OK;  // the full checks say what is wrong
  NodexComponent info;
  GLOG_CHECK(GNodex_ReadComponent(file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_TABLE_INFO, &info));
  if (info.elementSize != 1 || info.rank != 1 || info.dimension1 < ORBIS_INFO_SIZE) return STATUS_OK;
  *locked = (OrbisGet16(info.elements + ORBIS_INFO_FLAGS) & ORBIS_TABLEFLAG_LOCKED) != 0;
  return STATUS_OK;
}

// A short read also sets the damaged-file message naming the path; every other failure is only
// traced.
Status OpenReadOnly(const std::string& path, NodexHandle* file) {
  const Status st = GNodex_Open(path, NODEX_OPEN_READ_ONLY, file);
  if (st == STATUS_NFILE_SHORT_READ) (void)OrbisPending(ORBIS_TEXT_DAMAGED, st, path);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

}  // namespace

// --- Loaders shared with create ------------------------------------------------------------------

Status GOrbis_LoadTable(TableContext* ctx, const std::string& path) { return LoadTable(ctx, path); }

// The checks accept either record width. Only the current width carries a notes component; the old
// width gives 0.
Status GOrbis_LoadDimensionDirectory(TableContext* ctx) {
  NodexComponent dir;
  bool exists = false;
  GLOG_CHECK(ReadTableComponent(ctx, ORBIS_COMP_DIMENSION_DIR, &dir, &exists));
  if (!exists || dir.elementSize != 1 || dir.rank != 2) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  const std::int32_t width = dir.dimension2;
  if (width != ORBIS_DIMDIR_RECORD && width != ORBIS_DIMDIR_OLD_RECORD) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  const std::int32_t count = dir.dimension1;
  if (count < 0 || count > ORBIS_MAX_DIMENSIONS) return GLOG_TRACE(ORBIS_NOT_A_TABLE);

  std::int32_t shiftSum = 0;
  for (std::int32_t d = 0; d < count; ++d) {
    // Record d starts d times the record width from the start of the component.
    const std::uint8_t* p = dir.elements + static_cast<std::ptrdiff_t>(d) * width;
    OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    const std::int32_t items = OrbisGet32(p + ORBIS_DIMDIR_ITEM_COUNT);
    const std::int32_t shift = OrbisGet16(p + ORBIS_DIMDIR_SHIFT);
    const std::int32_t type = OrbisGet16(p + ORBIS_DIMDIR_TYPE);
    // A shift of at most 23 keeps each dimension's slots at or below 2^23. The item count may not
    // exceed the slots; for example, shift 10 allows up to 1024 items.
    if (shift < 0 || shift > kMaxAllocationShift) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    if (items < 0 || items > (1 << shift)) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    if (type < ORBIS_DIM_CODE || type > ORBIS_DIM_TIME_SERIES) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    // At most one time series, and it is the last dimension.
    if (type == ORBIS_DIM_TIME_SERIES && d != count - 1) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    // The shifts of all dimensions add up to the bit length of a cell address. For example, shifts
    // 12, 12 and 8 sum to 32 and are refused below.
    shiftSum += shift;
    dim.itemCount = items;
    dim.allocationShift = shift;
    dim.itemSlots = 1 << shift;
    dim.type = type;
    dim.labelField = OrbisGet16(p + ORBIS_DIMDIR_LABEL_FIELD);
    dim.flags = OrbisGetU16(p + ORBIS_DIMDIR_FLAGS);
    dim.name = OrbisGetText(p + ORBIS_DIMDIR_NAME, ORBIS_NAME_LENGTH);
    dim.description = OrbisGetText(p + ORBIS_DIMDIR_DESCRIPTION, ORBIS_DESCRIPTION_FIELD);
    dim.notesComponent = width == ORBIS_DIMDIR_RECORD ? OrbisGet32(p + ORBIS_DIMDIR_NOTES) : 0;
  }
  // Cell addresses are 31 bits.
  if (shiftSum > 31) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  // The count and width are set only once every record has passed its checks.
  ctx->dimensionCount = count;
  ctx->dimensionDirWidth = width;
  return STATUS_OK;
}

Status GOrbis_LoadTableInfo(TableContext* ctx) {
  NodexComponent info;
  bool exists = false;
  GLOG_CHECK(ReadTableComponent(ctx, ORBIS_COMP_TABLE_INFO, &info, &exists));
  // The info record must be a byte array at least ORBIS_INFO_SIZE long. Every field below is read
  // at a fixed offset into it.
  if (!exists || info.elementSize != 1 || info.rank != 1 || info.dimension1 < ORBIS_INFO_SIZE)
    return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  const std::uint8_t* p = info.elements;
  const std::int32_t firstSubfile = OrbisGet16(p + ORBIS_INFO_FIRST_SUBFILE);
  // Dimension subfiles 20 to 29; any other base would put dimensions on the table's own subfiles.
  if (firstSubfile != ORBIS_FIRST_DIMENSION_SUBFILE) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  ctx->fileType = OrbisGet16(p + ORBIS_INFO_FILE_TYPE);
  ctx->missingSetting = OrbisGet16(p + ORBIS_INFO_MISSING);
  ctx->defaultDecimals = OrbisGet16(p + ORBIS_INFO_DECIMALS);
  ctx->periodicity = OrbisGet16(p + ORBIS_INFO_PERIODICITY);
  ctx->firstDate = OrbisGet32(p + ORBIS_INFO_FIRST_DATE);
  ctx->lastDate = OrbisGet32(p + ORBIS_INFO_LAST_DATE);
  ctx->firstDimensionSubfile = firstSubfile;
  const std::int32_t fiscal = OrbisGet16(p + ORBIS_INFO_FISCAL_MONTH);
  // The fiscal month is stored 0 to 11 and kept 1 to 12. For example, stored 3 gives 4, and an
  // out-of-range value gives 1.
  ctx->fiscalMonth = fiscal >= 0 && fiscal <= 11 ? fiscal + 1 : 1;
  ctx->viewPeriodicityStored = OrbisGet16(p + ORBIS_INFO_VIEW_PERIODICITY);
  const std::int32_t start = OrbisGet16(p + ORBIS_INFO_VIEW_START_MONTH);
  // Unlike the fiscal month, the view start month stays 0-based; out-of-range values become 0.
  ctx->viewStartMonthStored = start >= 0 && start <= 11 ? start : 0;
  ctx->tableFlags = OrbisGet16(p + ORBIS_INFO_FLAGS);
  return STATUS_OK;
}

Status GOrbis_LoadLanguages(TableContext* ctx) {
  // The language state is reset first, so an absent or empty pointer component leaves the table
  // with no languages and zero components.
  ctx->languages.clear();
  ctx->languageTableComponent = 0;
  ctx->extDimArrayComponent = 0;
  NodexComponent pointers;
  bool exists = false;
  GLOG_CHECK(ReadTableComponent(ctx, ORBIS_COMP_LANGUAGE_POINTERS, &pointers, &exists));
  if (!exists || IsEmptyComponent(pointers)) return STATUS_OK;
  if (pointers.elementSize != 4 || pointers.rank != 1 || pointers.dimension1 < 1) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  // The first pointer names the language table and the optional second names the per-dimension
  // array. The table must lie after the pointer component.
  const std::int32_t tableComponent = OrbisGet32(pointers.elements);
  const std::int32_t arrayComponent = pointers.dimension1 >= 2 ? OrbisGet32(pointers.elements + 4) : 0;
  if (tableComponent <= ORBIS_COMP_LANGUAGE_POINTERS) return GLOG_TRACE(ORBIS_NOT_A_TABLE);

  NodexComponent table;
  GLOG_CHECK(ReadTableComponent(ctx, tableComponent, &table, &exists));
  if (!exists || table.elementSize != 1 || table.rank != 2 || table.dimension2 != ORBIS_LANGTAB_RECORD ||
      table.dimension1 < 1)
    return GLOG_TRACE(ORBIS_NOT_A_TABLE);
  std::vector<OrbisLanguageRecord> languages;
  for (std::int32_t i = 0; i < table.dimension1; ++i) {
    const std::uint8_t* p = table.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_LANGTAB_RECORD;
    OrbisLanguageRecord record;
    record.language = OrbisGet32(p);
    record.idComponent = OrbisGet32(p + 4);
    record.notesComponent = OrbisGet32(p + 8);
    record.keywordsComponent = OrbisGet32(p + 12);
    // Language numbers must be 1 to 12 with no repeats, and every component number must be
    // non-negative.
    if (record.language < 1 || record.language > 12) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    for (const OrbisLanguageRecord& other : languages) {
      if (other.language == record.language) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    }
    if (record.idComponent < 0 || record.notesComponent < 0 || record.keywordsComponent < 0)
      return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    languages.push_back(record);
  }

  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> extInfo{};
  if (arrayComponent > 0) {
    NodexComponent array;
    GLOG_CHECK(ReadTableComponent(ctx, arrayComponent, &array, &exists));
    if (!exists || array.elementSize != 4 || array.rank != 1) return GLOG_TRACE(ORBIS_NOT_A_TABLE);
    // The per-dimension array must have one entry for each dimension; a length mismatch is
    // reported as a damaged file naming the path.
    if (array.dimension1 != ctx->dimensionCount)
      return GLOG_TRACE(OrbisPending(ORBIS_TEXT_DAMAGED, STATUS_FAILURE, ctx->path));
    for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
      extInfo[static_cast<std::size_t>(d)] = OrbisGet32(array.elements + static_cast<std::ptrdiff_t>(d) * 4);
    }
  }
  // The context is changed only after every check has passed; a refusal leaves it in the state
  // reset at the top.
  ctx->languages = std::move(languages);
  ctx->languageTableComponent = tableComponent;
  ctx->extDimArrayComponent = arrayComponent;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d)
    ctx->dims[static_cast<std::size_t>(d)].extInfoComponent = extInfo[static_cast<std::size_t>(d)];
  return STATUS_OK;
}

// --- Opening -------------------------------------------------------------------------------------

Status GOrbis_OpenTable(const std::string& path, std::int32_t mode, TableHandle* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = ORBIS_NO_TABLE;
  if (path.empty()) return GLOG_TRACE(STATUS_NFILE_NOT_FOUND);
  if (path.size() >= GNFILE_MAX_PATH) return GLOG_TRACE(STATUS_NFILE_PATH_TOO_LONG);

  // 1. The same file open already: share its context.
  TableHandle shared = ORBIS_NO_TABLE;
  bool found = false;
  GLOG_CHECK(GOrbis_FindOpenTable(path, &shared, &found));
  // A second open of the same path does not reload anything and ignores the other mode bits. A
  // read-only request, for instance, shares a context opened for writing. Only a locked table
  // under ORBIS_OPEN_REFUSE_LOCKED is turned away.
  if (found) {
    TableContext* ctx = GOrbis_ContextAt(shared);
    if ((mode & ORBIS_OPEN_REFUSE_LOCKED) != 0 && (ctx->tableFlags & ORBIS_TABLEFLAG_LOCKED) != 0)
      return GLOG_TRACE(OrbisPending(ORBIS_TEXT_LOCKED, ORBIS_TABLE_LOCKED, path));
    ++ctx->openCount;
    *out = shared;
    return STATUS_OK;
  }

  // 2. A new context.
  TableContext* ctx = nullptr;
  TableHandle slot = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_AllocateHandle(&ctx, &slot));

  // 3. For writing when the file can be written, else for reading only.
  NodexHandle file = NODEX_NO_FILE;
  bool readOnly = true;
  // A write open that fails, or a file that cannot be written, falls back to read-only without an
  // error.
  if ((mode & ORBIS_OPEN_READ_ONLY) == 0) {
    bool canWrite = false;
    if (GNfile_IsWritable(path, &canWrite) == STATUS_OK && canWrite) {
      // Work copies are opened without a journal.
      const int nodexMode = (mode & ORBIS_OPEN_WORK_COPY) != 0 ? NODEX_OPEN_NO_JOURNAL : 0;
      if (GNodex_Open(path, nodexMode, &file) == STATUS_OK) readOnly = false;
    }
    // 4. A locked table: refused, or opened for reading only.
    if (!readOnly && (mode & ORBIS_OPEN_IGNORE_LOCK) == 0) {
      bool locked = false;
      const Status st = IsLocked(file, &locked);
      if (st != STATUS_OK || locked) {
        const Status closed = GNodex_Close(&file);
        if (closed != STATUS_OK) (void)GLOG_TRACE(closed);
        file = NODEX_NO_FILE;
        readOnly = true;
        // If reading the lock fails, the open fails too, and the slot is freed.
        if (st != STATUS_OK) {
          GOrbis_FreeHandle(slot);
          return GLOG_TRACE(st);
        }
        if ((mode & ORBIS_OPEN_REFUSE_LOCKED) != 0) {
          GOrbis_FreeHandle(slot);
          return GLOG_TRACE(OrbisPending(ORBIS_TEXT_LOCKED, ORBIS_TABLE_LOCKED, path));
        }
      }
    }
  }
  // 5. For reading only.
  if (readOnly) {
    const Status st = OpenReadOnly(path, &file);
    if (st != STATUS_OK) {
      GOrbis_FreeHandle(slot);
      return GLOG_TRACE(st);
    }
  }

  // 6. The context.
  ctx->readOnly = readOnly;
  ctx->openedReadOnly = readOnly;
  ctx->openCount = 1;
  ctx->file = file;
  Status st = STATUS_OK;
  // Exceptions from loading become a status, so the same cleanup path closes the file and frees
  // the slot.
  try {
    st = LoadTable(ctx, path);
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (st != STATUS_OK) {
    // Damaged decides the returned status and the message naming the file.
    st = GLOG_TRACE(Damaged(ctx, st));
    // 7. Nothing was changed: close the file and empty the slot.
    const Status closed = GNodex_Close(&ctx->file);
    if (closed != STATUS_OK) (void)GLOG_TRACE(closed);
    GOrbis_FreeHandle(slot);
    return st;
  }
  *out = slot;
  return STATUS_OK;
}

// Every failure along the way yields false with STATUS_OK. The answer is true only when the id
// component exists and is valid.
Status GOrbis_IsTableFile(const std::string& path, bool* isTable) {
  if (isTable == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *isTable = false;
  bool isRecordFile = false;
  if (GNodex_IsRecordFile(path, &isRecordFile) != STATUS_OK || !isRecordFile) return STATUS_OK;
  NodexHandle file = NODEX_NO_FILE;
  if (GNodex_Open(path, NODEX_OPEN_READ_ONLY, &file) != STATUS_OK) return STATUS_OK;
  std::int32_t count = 0;
  if (GNodex_GetComponentCount(file, ORBIS_SUBFILE_TABLE, &count) == STATUS_OK && count > ORBIS_COMP_ID) {
    NodexComponent id;
    if (GNodex_ReadComponent(file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_ID, &id) == STATUS_OK)
      *isTable = GOrbis_IsValidId(id);
  }
  const Status closed = GNodex_Close(&file);
  if (closed != STATUS_OK) (void)GLOG_TRACE(closed);
  return STATUS_OK;
}

Status GOrbis_HasDeletedItems(TableHandle handle, bool* has) {
  if (has == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *has = false;
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  // True when any dimension still holds deleted slots counted at open or since.
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    if (ctx->dims[static_cast<std::size_t>(d)].deletedCount > 0) *has = true;
  }
  return STATUS_OK;
}
