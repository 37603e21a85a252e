// Engine operations that the opening, saving and closing of tables hand over to, whose own modules
// (stored view, purge, extracts, cell blocks) are not part of the engine yet. Each gives the answer
// that keeps a table whole without its module: nothing is read or written that the module would
// own. When a module provides one of these, its entry here is deleted.
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

Status GOrbis_LoadExtractInfo(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return STATUS_OK;
}

Status GOrbis_WriteExtractInfo(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return STATUS_OK;
}

Status GOrbis_ReleaseExtractBuffers(TableContext* ctx) {
  if (ctx == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  ctx->extractCodes.reset();
  ctx->extractNumbers.reset();
  return STATUS_OK;
}
