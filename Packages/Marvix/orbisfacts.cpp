#include "Marvix/orbisfacts.h"

#include "Log/log.h"
#include "Orbis/orbisctx_p.h"

namespace {
Status Context(TableHandle handle, TableContext** ctx) {
  const Status st = GOrbis_GetContext(handle, ctx);
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}
}  // namespace

Status GOrbis_GetFileType(TableHandle handle, std::int32_t* out) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Context(handle, &ctx));
  *out = ctx->fileType;
  return STATUS_OK;
}

Status GOrbis_GetTablePath(TableHandle handle, std::string* out) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Context(handle, &ctx));
  *out = ctx->path;
  return STATUS_OK;
}

Status GOrbis_SetTableLanguage(TableHandle handle, LanguageNumber language) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Context(handle, &ctx));
  GLOG_CHECK(GOrbis_SetCurrentLanguage(ctx, language));
  return STATUS_OK;
}
