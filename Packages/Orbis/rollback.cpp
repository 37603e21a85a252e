// A commit of an open table's file without closing the table, and the way back to it: the record
// file's journal keeps the committed bytes of everything a session overwrites, so giving the
// session up and reading the table again returns it to its last commit.
#include <new>

#include "Log/log.h"
#include "Nodex/nodex.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbistable.h"

Status GOrbis_CommitChanges(TableHandle handle) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  if (ctx->cellCache.pending > 0) GLOG_CHECK(GOrbis_FlushCellCache(ctx));
  GLOG_CHECK(GOrbis_SaveTable(ctx));
  GLOG_CHECK(GOrbis_WriteStoredView(ctx));
  // The file stays open (its lock and cache kept); a failure keeps the changes for the next try.
  GLOG_CHECK(GNodex_Commit(ctx->file));
  ctx->hasCommitPoint = true;
  return STATUS_OK;
}

Status GOrbis_RollBackChanges(TableHandle handle) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  if (ctx->openedReadOnly) return STATUS_OK;
  if (!ctx->hasCommitPoint) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  // The table read again goes into a new context, which takes the slot only once it is whole.
  auto* fresh = new (std::nothrow) TableContext;
  if (fresh == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  // Nothing waiting is written: the cells in the cache and the extract buffers go unwritten.
  ctx->cellCache = OrbisCellCache{};
  if ((ctx->tableFlags & ORBIS_TABLEFLAG_CODED_EXTRACT) != 0) (void)GOrbis_ReleaseExtractBuffers(ctx);
  // The discard rolls the file back through its journal.
  const Status discarded = GNodex_Discard(&ctx->file);
  if (discarded != STATUS_OK) (void)GLOG_TRACE(discarded);
  ctx->file = NODEX_NO_FILE;
  Status st = GNodex_Open(ctx->path, 0, &fresh->file);
  if (st == STATUS_OK) {
    try {
      st = GOrbis_LoadTable(fresh, ctx->path);
    } catch (...) {
      st = GLog_CaughtToStatus(__FILE__, __LINE__);
    }
  }
  if (st != STATUS_OK) {
    // The old context stays, for reading only where its file can still be read.
    if (fresh->file != NODEX_NO_FILE) (void)GNodex_Discard(&fresh->file);
    delete fresh;
    if (GNodex_Open(ctx->path, NODEX_OPEN_READ_ONLY, &ctx->file) != STATUS_OK) ctx->file = NODEX_NO_FILE;
    ctx->openedReadOnly = true;
    ctx->readOnly = true;
    return GLOG_TRACE(st);
  }
  fresh->openCount = ctx->openCount;
  fresh->readOnly = ctx->readOnly;
  fresh->openedReadOnly = false;
  fresh->missingInCalculations = ctx->missingInCalculations;
  fresh->hasCommitPoint = true;
  delete GOrbis_ReplaceContext(ctx->slot, fresh);
  return STATUS_OK;
}
