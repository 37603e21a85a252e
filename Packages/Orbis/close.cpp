// Saving the table-level parts of an open table, and releasing, closing and deleting tables.
#include <algorithm>
#include <array>
#include <cstring>

#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

namespace {

Status WriteLanguageData(TableContext* ctx) {
  if (ctx->languages.empty()) return STATUS_OK;
  if (ctx->languageTableComponent == 0 || ctx->extDimArrayComponent == 0) return GLOG_TRACE(STATUS_FAILURE);

  NodexComponent table;
  GLOG_CHECK(GNodex_MakeComponent(&table, 1, 2, ctx->LanguageCount(), ORBIS_LANGTAB_RECORD));
  for (std::int32_t i = 0; i < ctx->LanguageCount(); ++i) {
    const OrbisLanguageRecord& record = ctx->languages[static_cast<std::size_t>(i)];
    std::uint8_t* p = table.elements + static_cast<std::ptrdiff_t>(i) * ORBIS_LANGTAB_RECORD;
    OrbisPut32(p, record.language);
    OrbisPut32(p + 4, record.idComponent);
    OrbisPut32(p + 8, record.notesComponent);
    OrbisPut32(p + 12, record.keywordsComponent);
  }
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, ctx->languageTableComponent, table));

  NodexComponent array;
  GLOG_CHECK(GNodex_MakeComponent(&array, 4, 1, ctx->dimensionCount, 0));
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    OrbisPut32(array.elements + static_cast<std::ptrdiff_t>(d) * 4, ctx->dims[static_cast<std::size_t>(d)].extInfoComponent);
  }
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, ctx->extDimArrayComponent, array));

  // Component 6: read first, its entries 0 and 1 replaced.
  NodexComponent pointers;
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_TABLE, &count));
  bool reuse = false;
  if (count > ORBIS_COMP_LANGUAGE_POINTERS) {
    GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_LANGUAGE_POINTERS, &pointers));
    reuse = pointers.elementSize == 4 && pointers.rank == 1 && pointers.dimension1 >= 2;
  }
  if (!reuse) GLOG_CHECK(GNodex_MakeComponent(&pointers, 4, 1, 2, 0));
  OrbisPut32(pointers.elements, ctx->languageTableComponent);
  OrbisPut32(pointers.elements + 4, ctx->extDimArrayComponent);
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_LANGUAGE_POINTERS, pointers));
  return STATUS_OK;
}

// With languages: the current language's row of each dimension takes the context's texts.
Status WriteCurrentExtInfoRows(TableContext* ctx) {
  if (ctx->languages.empty()) return STATUS_OK;
  std::int32_t index = -1;
  for (std::size_t i = 0; i < ctx->languages.size(); ++i) {
    if (ctx->languages[i].language == ctx->currentLanguage) index = static_cast<std::int32_t>(i);
  }
  if (index < 0) return STATUS_OK;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    if (dim.extInfoComponent <= 0) continue;
    const int subfile = ctx->DimensionSubfile(d);
    NodexComponent rows;
    GLOG_CHECK(GNodex_ReadComponent(ctx->file, subfile, dim.extInfoComponent, &rows));
    if (rows.elementSize != 1 || rows.rank != 2 || rows.dimension2 != ORBIS_EXT_DIM_RECORD || rows.dimension1 <= index)
      return GLOG_TRACE(STATUS_FAILURE);
    std::uint8_t* row = rows.elements + static_cast<std::ptrdiff_t>(index) * ORBIS_EXT_DIM_RECORD;
    const std::int32_t notesField = OrbisGet16(row + 20);
    GOrbis_FillExtInfoRow(row, dim.name, dim.description, dim.labelField, notesField, dim.notesComponent);
    GLOG_CHECK(GNodex_WriteComponent(ctx->file, subfile, dim.extInfoComponent, rows));
  }
  return STATUS_OK;
}

// Releases the last open of a table without writing anything: the cells waiting and the changed
// parts are dropped, the file goes back to its last commit and is closed, the slot is emptied.
// The failure of closing the file is returned; the table is released all the same.
Status GiveUp(TableContext** variable) {
  TableContext* ctx = *variable;
  ctx->cellCache = OrbisCellCache{};
  if ((ctx->tableFlags & ORBIS_TABLEFLAG_CODED_EXTRACT) != 0) (void)GOrbis_ReleaseExtractBuffers(ctx);
  Status result = STATUS_OK;
  if (ctx->file != NODEX_NO_FILE) {
    result = GNodex_Discard(&ctx->file);
    if (result != STATUS_OK) (void)GLOG_TRACE(result);
  }
  ctx->file = NODEX_NO_FILE;
  for (std::int32_t d = 0; d < ORBIS_MAX_DIMENSIONS; ++d) GOrbis_FreeDimensionState(ctx, d);
  GOrbis_FreeHandle(ctx->slot);
  *variable = nullptr;
  return result;
}

// Releases one open; deleting: the file is about to go, nothing is saved.
Status Release(TableContext** variable, bool save, bool deleting) {
  if (variable == nullptr || *variable == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  TableContext* ctx = *variable;
  // 1. The context must be in the slot table.
  if (GOrbis_ContextAt(ctx->slot) != ctx) return GLOG_TRACE(STATUS_FAILURE);
  // 2. One open less.
  if (ctx->openCount > 1) {
    --ctx->openCount;
    *variable = nullptr;
    return STATUS_OK;
  }

  // 3 and 4. Save and write the pending cells. The record file cannot drop what it holds, so a
  // release without saving still brings the table-level parts in step with what closing the file
  // writes (only what is marked is written); a failure keeps the table open, so nothing reaches
  // the file half-done and the caller hears of it.
  (void)save;
  Status failure = STATUS_OK;
  if (!deleting && ctx->file != NODEX_NO_FILE && GNodex_GetChangeFailure(ctx->file, &failure) == STATUS_OK &&
      failure != STATUS_OK) {
    // A change stopped by a failed read or write may be half made, in memory and in the file:
    // nothing of the session is saved, the file goes back to what was last saved.
    const std::string path = ctx->path;
    (void)GiveUp(variable);
    (void)GLog_SetMessage(("The changes to " + path + " could not be saved: a change failed part-way (status " +
                           std::to_string(failure) + "). The table is as it was last saved.")
                              .c_str());
    return GLOG_TRACE(NODEX_CHANGE_FAILED);
  }
  if (!deleting) {
    if (ctx->cellCache.active) {
      GLOG_CHECK(GOrbis_FlushCellCache(ctx));
      GLOG_CHECK(GOrbis_FreeCellCache(ctx));
    }
    GLOG_CHECK(GOrbis_SaveTable(ctx));
  } else {
    ctx->cellCache = OrbisCellCache{};
  }

  // 5. The extract buffers.
  Status result = STATUS_OK;
  if ((ctx->tableFlags & ORBIS_TABLEFLAG_CODED_EXTRACT) != 0) {
    const Status st = GOrbis_ReleaseExtractBuffers(ctx);
    if (st != STATUS_OK) result = GLOG_TRACE(st);
  }
  // 6. The stored view.
  if (!deleting && result == STATUS_OK && !ctx->openedReadOnly) {
    const Status st = GOrbis_WriteStoredView(ctx);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }

  // 7. The record file: on failure the table stays open under its handle. A file about to be
  // deleted is let go all the same: what it could not write belongs to nobody any more, so it is
  // discarded unwritten, which frees its slot and its lock and lets the file be deleted.
  const Status closed = GNodex_Close(&ctx->file);
  if (closed != STATUS_OK) {
    (void)GLOG_TRACE(closed);
    if (!deleting) return closed;
    const Status discarded = GNodex_Discard(&ctx->file);
    if (discarded != STATUS_OK) (void)GLOG_TRACE(discarded);
    ctx->file = NODEX_NO_FILE;
  }

  // 8. Memory, context, slot.
  for (std::int32_t d = 0; d < ORBIS_MAX_DIMENSIONS; ++d) GOrbis_FreeDimensionState(ctx, d);
  const TableHandle slot = ctx->slot;
  GOrbis_FreeHandle(slot);
  *variable = nullptr;
  return result;
}

}  // namespace

Status GOrbis_WriteDimensionDirectory(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(WriteCurrentExtInfoRows(ctx));
  NodexComponent old;
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(ctx->file, ORBIS_SUBFILE_TABLE, &count));
  if (count > ORBIS_COMP_DIMENSION_DIR)
    GLOG_CHECK(GNodex_ReadComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_DIMENSION_DIR, &old));
  const bool oldUsable = old.elementSize == 1 && old.rank == 2 && old.elements != nullptr;
  const bool texts = ctx->languages.empty() || ctx->directoryTextsFlag;

  NodexComponent dir;
  GLOG_CHECK(GNodex_MakeComponent(&dir, 1, 2, ctx->dimensionCount, ORBIS_DIMDIR_RECORD));
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    const OrbisDimensionState& dim = ctx->dims[static_cast<std::size_t>(d)];
    std::uint8_t* p = dir.elements + static_cast<std::ptrdiff_t>(d) * ORBIS_DIMDIR_RECORD;
    if (oldUsable && d < old.dimension1) {
      const std::int32_t width = std::min(old.dimension2, ORBIS_DIMDIR_RECORD);
      std::memcpy(p, old.elements + static_cast<std::ptrdiff_t>(d) * old.dimension2, static_cast<std::size_t>(width));
    }
    OrbisPut32(p + ORBIS_DIMDIR_ITEM_COUNT, dim.itemCount);
    OrbisPut16(p + ORBIS_DIMDIR_SHIFT, dim.allocationShift);
    OrbisPut16(p + ORBIS_DIMDIR_TYPE, dim.type);
    OrbisPut16(p + ORBIS_DIMDIR_FLAGS, dim.flags & 0xFFFF);
    if (texts) {
      OrbisPut16(p + ORBIS_DIMDIR_LABEL_FIELD, dim.labelField);
      OrbisPutText(p + ORBIS_DIMDIR_NAME, ORBIS_NAME_LENGTH, dim.name);
      OrbisPutText(p + ORBIS_DIMDIR_DESCRIPTION, ORBIS_DESCRIPTION_FIELD, dim.description);
      OrbisPut32(p + ORBIS_DIMDIR_NOTES, dim.notesComponent);
    }
  }
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_DIMENSION_DIR, dir));
  ctx->dimensionDirWidth = ORBIS_DIMDIR_RECORD;
  return STATUS_OK;
}

Status GOrbis_WriteTableInfo(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  NodexComponent info;
  GLOG_CHECK(GNodex_MakeComponent(&info, 1, 1, ORBIS_INFO_SIZE, 0));
  std::uint8_t* p = info.elements;
  OrbisPut16(p + ORBIS_INFO_FILE_TYPE, ctx->fileType);
  OrbisPut16(p + ORBIS_INFO_MISSING, ctx->missingSetting);
  OrbisPut16(p + ORBIS_INFO_DECIMALS, ctx->defaultDecimals);
  OrbisPut16(p + ORBIS_INFO_PERIODICITY, ctx->periodicity);
  OrbisPut32(p + ORBIS_INFO_FIRST_DATE, ctx->firstDate);
  OrbisPut32(p + ORBIS_INFO_LAST_DATE, ctx->lastDate);
  OrbisPut16(p + ORBIS_INFO_FIRST_SUBFILE, ctx->firstDimensionSubfile);
  OrbisPut16(p + ORBIS_INFO_FISCAL_MONTH, std::clamp(ctx->fiscalMonth, 1, 12) - 1);
  OrbisPut16(p + ORBIS_INFO_VIEW_PERIODICITY, ctx->view.tsPeriodicity);
  const std::int32_t start = ctx->view.tsStartMonth >= 1 && ctx->view.tsStartMonth <= 12 ? ctx->view.tsStartMonth : 1;
  OrbisPut16(p + ORBIS_INFO_VIEW_START_MONTH, start - 1);
  OrbisPut16(p + ORBIS_INFO_FLAGS, ctx->tableFlags);
  GLOG_CHECK(GNodex_WriteComponent(ctx->file, ORBIS_SUBFILE_TABLE, ORBIS_COMP_TABLE_INFO, info));
  return STATUS_OK;
}

Status GOrbis_SaveTable(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A file open for reading only holds no changes (every setter refuses them).
  if (ctx->openedReadOnly) return STATUS_OK;
  if (ctx->view.changed) GLOG_CHECK(GOrbis_WriteStoredView(ctx));
  if (ctx->fieldDirsChanged) {
    GLOG_CHECK(GOrbis_WriteAllFieldDirs(ctx));
    ctx->fieldDirsChanged = false;
  }
  if (ctx->languagesChanged) {
    GLOG_CHECK(WriteLanguageData(ctx));
    ctx->languagesChanged = false;
  }
  std::array<bool, ORBIS_MAX_DIMENSIONS> had{};
  bool deleted = false;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    had[static_cast<std::size_t>(d)] = ctx->dims[static_cast<std::size_t>(d)].deletedCount > 0;
    deleted = deleted || had[static_cast<std::size_t>(d)];
  }
  if (deleted) {
    GLOG_CHECK(GOrbis_PurgeDeletedItems(ctx));
    // The purge freed the slots: their flags follow, so that a table that stays open (a commit)
    // takes new items there.
    for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
      if (had[static_cast<std::size_t>(d)]) GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, d));
    }
  }
  if (ctx->dimensionDirChanged) {
    GLOG_CHECK(GOrbis_WriteDimensionDirectory(ctx));
    ctx->dimensionDirChanged = false;
  }
  if (ctx->tableInfoChanged) {
    if ((ctx->tableFlags & ORBIS_TABLEFLAG_CODED_EXTRACT) != 0) GLOG_CHECK(GOrbis_WriteExtractInfo(ctx));
    GLOG_CHECK(GOrbis_WriteTableInfo(ctx));
    ctx->tableInfoChanged = false;
  }
  return STATUS_OK;
}

Status GOrbis_ReleaseContext(TableContext** ctx, bool save) {
  GLOG_CHECK(Release(ctx, save, false));
  return STATUS_OK;
}

Status GOrbis_CloseTable(TableHandle* handle) {
  if (handle == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(*handle, &ctx));
  const Status released = Release(&ctx, true, false);
  // A table given up after a failed change is closed all the same: the failure is reported.
  if (released != STATUS_OK && ctx != nullptr) return GLOG_TRACE(released);
  *handle = ORBIS_NO_TABLE;
  return released;
}

Status GOrbis_AbandonTable(TableHandle* handle) {
  if (handle == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(*handle, &ctx));
  if (ctx->openCount > 1) {
    --ctx->openCount;
    *handle = ORBIS_NO_TABLE;
    return STATUS_OK;
  }
  const Status st = GiveUp(&ctx);
  *handle = ORBIS_NO_TABLE;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GOrbis_CloseAndDeleteTable(TableHandle* handle) {
  if (handle == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(*handle, &ctx));
  std::string path;
  try {
    path = ctx->path;
  }
  GLOG_CATCH_ALL
  const bool last = ctx->openCount <= 1;
  const Status released = Release(&ctx, false, true);
  if (released != STATUS_OK && ctx != nullptr) return GLOG_TRACE(released);
  *handle = ORBIS_NO_TABLE;
  // Another open still uses the file: it is not deleted under it (as a file open elsewhere cannot
  // be deleted).
  if (!last) return GLOG_TRACE(STATUS_NFILE_ACCESS_DENIED);
  GLOG_CHECK(GNfile_Delete(path));
  if (released != STATUS_OK) return GLOG_TRACE(released);
  return STATUS_OK;
}

void GOrbis_FreeDimensionState(TableContext* ctx, std::int32_t dimension) {
  if (ctx == nullptr || dimension < 0 || dimension >= ORBIS_MAX_DIMENSIONS) return;
  ctx->dims[static_cast<std::size_t>(dimension)] = OrbisDimensionState{};
}
