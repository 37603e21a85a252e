// Calls on a whole open table (handles, path, commit, lock, rename) and small shared services.
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbistable.h"

namespace {

// Text ids for dimension types 0, 1 and 2, in that order; GOrbis_FormatDimensionTypeText checks
// the range before it indexes this table.
constexpr TextId kTypeTexts[] = {TextId{5580}, TextId{5582}, TextId{5581}};

// Purges deleted items and rebuilds the flags of the dimensions that had some.
Status PurgeAndRebuild(TableContext* ctx) {
  // Which dimensions had deleted items must be recorded before the purge, because only those get
  // their flags rebuilt afterwards.
  std::array<bool, ORBIS_MAX_DIMENSIONS> had{};
  bool any = false;
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    had[static_cast<std::size_t>(d)] = ctx->dims[static_cast<std::size_t>(d)].deletedCount > 0;
    any = any || had[static_cast<std::size_t>(d)];
  }
  // If no dimension has deleted items, nothing is purged or rebuilt.
  if (!any) return STATUS_OK;
  GLOG_CHECK(GOrbis_PurgeDeletedItems(ctx));
  for (std::int32_t d = 0; d < ctx->dimensionCount; ++d) {
    if (had[static_cast<std::size_t>(d)]) GLOG_CHECK(GOrbis_RebuildItemFlags(ctx, d));
  }
  return STATUS_OK;
}

// Opens path again after its file was closed: for writing, else (that failing) for reading.
void Reopen(TableContext* ctx, const std::string& path) {
  // Mode 0 opens for writing. If that fails, a read-only open marks the table read-only, so later
  // writes are refused; if both fail, the flags stay as they were.
  if (GNodex_Open(path, 0, &ctx->file) == STATUS_OK) return;
  if (GNodex_Open(path, NODEX_OPEN_READ_ONLY, &ctx->file) == STATUS_OK) {
    ctx->openedReadOnly = true;
    ctx->readOnly = true;
  }
}

// A move to another file system: a compacted copy at the new path takes the old file's place.
Status MoveByCopy(TableContext* ctx, const std::string& newPath) {
  // The compacted copy is written to the new path while the old file is still open; only after
  // that is the old file closed and the copy opened.
  GLOG_CHECK(GNodex_Compact(&ctx->file, newPath));
  const std::string oldPath = ctx->path;
  GLOG_CHECK(GNodex_Close(&ctx->file));
  const Status opened = GNodex_Open(newPath, 0, &ctx->file);
  // If the copy cannot be opened, the old path is reopened and the copy deleted, so the table
  // stays where it was.
  if (opened != STATUS_OK) {
    Reopen(ctx, oldPath);
    (void)GNfile_Delete(newPath);
    return GLOG_TRACE(opened);
  }
  try {
    // Assigning the path can throw, and then the same rollback applies.
    ctx->path = newPath;
  } catch (...) {
    (void)GNodex_Close(&ctx->file);
    Reopen(ctx, oldPath);
    (void)GNfile_Delete(newPath);
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  // The new file was opened for writing, so the read-only state follows the lock flag alone.
  ctx->readOnly = (ctx->tableFlags & ORBIS_TABLEFLAG_LOCKED) != 0;
  ctx->openedReadOnly = false;
  // The old file is deleted last, once the table runs from the new path; a failure here is
  // returned even though the move has already happened.
  GLOG_CHECK(GNfile_Delete(oldPath));
  return STATUS_OK;
}

}  // namespace

Status GOrbis_ClearHandle(TableHandle* handle) {
  // A null pointer is accepted and ignored.
  if (handle != nullptr) *handle = ORBIS_NO_TABLE;
  return STATUS_OK;
}

bool GOrbis_IsHandleOpen(TableHandle handle) {
  // The range is checked before GOrbis_ContextAt is called, and a context with an empty path
  // counts as not open.
  const TableContext* ctx = handle >= 0 && handle < ORBIS_MAX_TABLES ? GOrbis_ContextAt(handle) : nullptr;
  return ctx != nullptr && !ctx->path.empty();
}

Status GOrbis_GetTablePath(TableHandle handle, std::string* out, std::int32_t size) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CopyText(out, ctx->path, size));
  return STATUS_OK;
}

Status GOrbis_GetFileType(TableHandle handle, std::int32_t* type) {
  if (type == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *type = ctx->fileType;
  return STATUS_OK;
}

Status GOrbis_CommitTable(TableHandle handle) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  // Commit order: pending cell writes are flushed, deleted items purged, the table and the stored
  // view saved, and then the file compacted.
  if (ctx->cellCache.pending > 0) GLOG_CHECK(GOrbis_FlushCellCache(ctx));
  GLOG_CHECK(PurgeAndRebuild(ctx));
  GLOG_CHECK(GOrbis_SaveTable(ctx));
  GLOG_CHECK(GOrbis_WriteStoredView(ctx));
  const Status st = GNodex_Compact(&ctx->file);
  // If compaction fails after the file was closed, the file is reopened from its path so the table
  // still has one; the failure is returned anyway.
  if (st != STATUS_OK && ctx->file == NODEX_NO_FILE) Reopen(ctx, ctx->path);
  GLOG_CHECK(st);
  return STATUS_OK;
}

Status GOrbis_SetLocked(TableHandle handle, bool locked) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  if (ctx->openedReadOnly) {
    // Only a table that was opened read-only because it was locked may be opened for writing
    // here; one opened read-only by request, or from a file that cannot be written, stays so.
    if ((ctx->tableFlags & ORBIS_TABLEFLAG_LOCKED) == 0) return GLOG_TRACE(ORBIS_READ_ONLY);
    GLOG_CHECK(GNodex_Close(&ctx->file));
    const Status st = GNodex_Open(ctx->path, 0, &ctx->file);
    if (st != STATUS_OK) {
      Reopen(ctx, ctx->path);
      return GLOG_TRACE(st);
    }
    ctx->openedReadOnly = false;
  }
  if (locked) {
    // Locking saves the table first, while it is still writable; unlocking only clears the flag.
    GLOG_CHECK(GOrbis_SaveTable(ctx));
    ctx->tableFlags |= ORBIS_TABLEFLAG_LOCKED;
  } else {
    ctx->tableFlags &= ~ORBIS_TABLEFLAG_LOCKED;
  }
  // readOnly follows the requested state, and tableInfoChanged marks the flag change so it is
  // saved later.
  ctx->readOnly = locked;
  ctx->tableInfoChanged = true;
  return STATUS_OK;
}

Status GOrbis_RenameTable(TableHandle handle, const std::string& newPath) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  if (ctx->openedReadOnly) return GLOG_TRACE(ORBIS_READ_ONLY);
  bool exists = false;
  // An existing file at the target path refuses the rename.
  GLOG_CHECK(GNfile_Exists(newPath, &exists));
  if (exists) return GLOG_TRACE(ORBIS_PATH_OPEN);
  std::string oldPath;
  std::string target;
  // Both paths are copied before anything changes, so a failed allocation leaves the table as it
  // was.
  try {
    oldPath = ctx->path;
    target = newPath;
  }
  GLOG_CATCH_ALL
  if (ctx->cellCache.pending > 0) GLOG_CHECK(GOrbis_FlushCellCache(ctx));
  GLOG_CHECK(GOrbis_SaveTable(ctx));
  const Status renamed = GNodex_Rename(&ctx->file, target);
  if (renamed == STATUS_OK) {
    ctx->path = std::move(target);
    return STATUS_OK;
  }
  // The record file is closed under its old name: the table goes back to it first.
  if (ctx->file == NODEX_NO_FILE) {
    const Status reopened = GNodex_Open(oldPath, 0, &ctx->file);
    if (reopened != STATUS_OK) {
      Reopen(ctx, oldPath);
      return GLOG_TRACE(reopened);
    }
  }
  // Only a move across file systems falls back to copying; any other rename failure is returned as
  // it is.
  if (renamed != STATUS_NFILE_CROSS_DEVICE) return GLOG_TRACE(renamed);
  GLOG_CHECK(MoveByCopy(ctx, target));
  return STATUS_OK;
}

// --- Shared services ------------------------------------------------------------------------------

Status GOrbis_NormalizeCode(std::string_view text, std::string* out, std::int32_t n) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string code;
  try {
    for (char c : text) {
      // Leading spaces and runs of spaces are dropped as they arrive: "  ab   c " becomes "ab c"
      // once the trailing space is removed below.
      if (c == ' ' && (code.empty() || code.back() == ' ')) continue;
      // n limits the characters kept: with n 3, "a b c" fails when the second space would be
      // added.
      if (static_cast<std::int32_t>(code.size()) >= n)
        return GLOG_TRACE(OrbisPending(ORBIS_TEXT_BAD_CODE, ORBIS_BAD_CODE, std::string(text)));
      code.push_back(c);
    }
    if (!code.empty() && code.back() == ' ') code.pop_back();
    // A text of only spaces becomes one space, which GOrbis_CheckCode then judges.
    if (code.empty()) code.push_back(' ');
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(GOrbis_CheckCode(code));
  *out = std::move(code);
  return STATUS_OK;
}

bool GOrbis_EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Only ASCII letters are folded to upper case; all other bytes must match exactly.
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

Status GOrbis_FormatDimensionTypeText(std::int32_t type, LanguageNumber language, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (type < 0 || type > 2) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GLangm_FormatTextIn(kTypeTexts[type], language, out));
  return STATUS_OK;
}

Status GOrbis_GetExtractValueWidth(std::int32_t code, std::int32_t* width) {
  if (width == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Codes 1, 8, 16 and 32 give widths 1, 2, 4 and 8; any other code is an error.
  switch (code) {
    case 1: *width = 1; return STATUS_OK;
    case 8: *width = 2; return STATUS_OK;
    case 16: *width = 4; return STATUS_OK;
    case 32: *width = 8; return STATUS_OK;
    default: return GLOG_TRACE(ORBIS_BAD_VALUE_WIDTH);
  }
}
