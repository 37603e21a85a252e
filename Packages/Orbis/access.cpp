// The access mode of an open table.
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

Status GOrbis_GetAccessMode(TableHandle handle, std::int32_t* mode) {
  if (mode == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContext(handle, &ctx));
  *mode = ctx->readOnly ? ORBIS_ACCESS_READ_ONLY : ORBIS_ACCESS_WRITE;
  return STATUS_OK;
}
