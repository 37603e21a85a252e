// Copying an extract's structure: a new extract file like an existing one, with no records.
#include <sys/stat.h>

#include <cstdio>

#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbisctx_p.h"
#include "Orbis/orbisext.h"

namespace {

// Empties the copy's records and marks it open for writing; its label, stamps, encoding, limits
// and scale stay those of the source.
Status EmptyCopy(const std::string& newPath) {
  TableHandle copy = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_OpenTable(newPath, 0, &copy));
  TableContext* ctx = nullptr;
  Status st = GOrbis_GetContext(copy, &ctx);
  if (st == STATUS_OK && ctx->readOnly) st = ORBIS_READ_ONLY;
  if (st == STATUS_OK) {
    // The cursors walk the records about to go; none of them holds a change.
    ctx->extractCodes.reset();
    ctx->extractNumbers.reset();
    st = GNodex_DeleteSubfile(ctx->file, ORBIS_SUBFILE_EXTRACT_CODES);
    if (st == STATUS_OK && (ctx->tableFlags & ORBIS_TABLEFLAG_NUMERIC_EXTRACT) != 0)
      st = GNodex_DeleteSubfile(ctx->file, ORBIS_SUBFILE_EXTRACT_NUMBERS);
  }
  if (st == STATUS_OK) {
    ExtractInfo& info = ctx->extractInfo;
    info.codeWidth = 0;
    info.numericWidth = 32;
    info.codeStorage = ORBIS_EXTRACT_NOT_CHOSEN;
    info.openForWriting = 1;
    info.codesRewriting = info.numbersRewriting = 0;
    info.recordCount = 0;
    ctx->tableInfoChanged = true;
    st = GOrbis_WriteExtractInfo(ctx);
  }
  if (st != STATUS_OK) {
    (void)GLOG_TRACE(st);
    (void)GOrbis_CloseAndDeleteTable(&copy);
    return st;
  }
  st = GOrbis_CloseTable(&copy);
  if (st != STATUS_OK) {
    (void)GLOG_TRACE(st);
    (void)GOrbis_CloseAndDeleteTable(&copy);
    return st;
  }
  return STATUS_OK;
}

}  // namespace

Status GOrbis_CopyExtractStructure(const std::string& newPath, const std::string& sourcePath, std::int32_t guard) {
  if (guard != ORBIS_COPY_EXTRACT_GUARD) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  struct stat info {};
  if (lstat(newPath.c_str(), &info) == 0) return GLOG_TRACE(STATUS_NFILE_EXISTS);
  TableHandle source = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_OpenTable(sourcePath, ORBIS_OPEN_READ_ONLY, &source));
  TableContext* ctx = nullptr;
  Status st = GOrbis_GetContext(source, &ctx);
  if (st == STATUS_OK && (ctx->tableFlags & ORBIS_TABLEFLAG_CODED_EXTRACT) == 0) st = ORBIS_NOT_NUMERIC_EXTRACT;
  if (st == STATUS_OK) st = GNodex_Compact(&ctx->file, newPath);
  if (st == STATUS_OK) {
    st = EmptyCopy(newPath);
    // EmptyCopy deletes the copy itself when it fails after opening it; a copy it could not open
    // is deleted here.
    if (st != STATUS_OK && lstat(newPath.c_str(), &info) == 0) (void)std::remove(newPath.c_str());
  }
  const Status closed = GOrbis_CloseTable(&source);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  GLOG_CHECK(closed);
  return STATUS_OK;
}
