/*
 * Answers questions about an open table (access mode, format version, file type, path, title,
 * current language, which languages it has) by reading the engine's table context, and sets its
 * current language. Each function first resolves the handle through Context, so a bad handle fails
 * before anything is written to out. Title lookup depends on the current language: it picks the
 * language record's identification component and reads that component's text.
 */
#include "Marvix/orbisfacts.h"

#include "Log/log.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisfmt.h"

namespace {
// Resolves a handle to its context and traces only a failing status, so callers can pass the
// result straight to GLOG_CHECK.
Status Context(TableHandle handle, TableContext** ctx) {
  const Status st = GOrbis_GetContext(handle, ctx);
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}
}  // namespace

Status GOrbis_GetAccessMode(TableHandle handle, std::int32_t* out) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Context(handle, &ctx));
  *out = ctx->readOnly ? ORBIS_ACCESS_READ_ONLY : ORBIS_ACCESS_WRITABLE;
  return STATUS_OK;
}

// A table with long identification reports 0, any other reports ORBIS_FORMAT_SHORT_ID (41).
Status GOrbis_GetFormatVersion(TableHandle handle, std::int32_t* out) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Context(handle, &ctx));
  *out = ctx->longId ? 0 : ORBIS_FORMAT_SHORT_ID;
  return STATUS_OK;
}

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

Status GOrbis_GetTableTitle(TableHandle handle, std::string* out) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Context(handle, &ctx));
  // ORBIS_COMP_ID is kept when no language record matches the current language, for example in a
  // table without languages.
  std::int32_t component = ORBIS_COMP_ID;
  // Every record is visited, so if two records share a language the last one's component wins.
  for (const OrbisLanguageRecord& rec : ctx->languages) {
    if (rec.language == ctx->currentLanguage) component = rec.idComponent;
  }
  GLOG_CHECK(GOrbis_ReadIdTexts(ctx, component, out, nullptr, nullptr));
  return STATUS_OK;
}

Status GOrbis_GetCurrentLanguage(TableHandle handle, LanguageNumber* out) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Context(handle, &ctx));
  *out = ctx->currentLanguage;
  return STATUS_OK;
}

// Scans all records without stopping early; out stays false for a table with no language records.
Status GOrbis_HasLanguage(TableHandle handle, LanguageNumber language, bool* out) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Context(handle, &ctx));
  *out = false;
  for (const OrbisLanguageRecord& rec : ctx->languages) {
    if (rec.language == language) *out = true;
  }
  return STATUS_OK;
}

Status GOrbis_SetTableLanguage(TableHandle handle, LanguageNumber language) {
  TableContext* ctx = nullptr;
  GLOG_CHECK(Context(handle, &ctx));
  GLOG_CHECK(GOrbis_SetCurrentLanguage(ctx, language));
  return STATUS_OK;
}
