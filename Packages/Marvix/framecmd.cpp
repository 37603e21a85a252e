/*
 * The main frame's file utilities, without a window. Each file command starts with ChooseFile,
 * finds the chosen path's kind again with KindOf and branches on it. A kind it does not handle
 * gets warning 120 through GLangm_MessageBoxCancel, whose status becomes the command's result.
 * Statuses 0 and 2 (cancelled) pass back untraced; any other status is traced.
 * GFrameCmd_NextLanguage stands apart: it walks round the language table from the current
 * language's row.
 */
#include "Marvix/framecmd.h"

#include <vector>

#include "Fnutil/fnkind.h"
#include "Langm/langm.h"
#include "Ldqxx/ldqxx.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbisval.h"
#include "Shellutil/filedlg.h"

namespace {

constexpr FileKind kExtractDefinition = 3;

// Adds one file filter per kind, titles the dialog with text title and runs it; path is filled
// when the user chooses a file.
Status ChooseFile(std::initializer_list<FileKind> kinds, TextId title, std::string* path) {
  GFileOpenDialog dialog;
  for (FileKind kind : kinds) GLOG_CHECK(dialog.AddFileType(kind));
  GFileDialogIds ids;
  GLOG_CHECK(ids.SetTitleId(title));
  const Status st = dialog.RunWithIds(path, ids);
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

// A failed lookup is not reported: it gives 0, as a path of no known kind does.
FileKind KindOf(const std::string& path) {
  FileKind kind = 0;
  bool found = false;
  if (GFnutil_FindKindOfPath(path, &kind, &found) != STATUS_OK || !found) return 0;
  return kind;
}

// Validates path into the file report and hands report to show; the caller made report and deletes
// it afterwards.
Status CheckInto(const std::string& path, const std::string& report,
                 const std::function<Status(const std::string&)>& show) {
  const FileKind kind = KindOf(path);
  bool valid = false;
  if (kind == FILEKIND_TABLE || kind == FILEKIND_DIMENSION) {
    GLOG_CHECK(GOrbis_ValidateTableFile(path, &valid, report));
  } else if (kind == kExtractDefinition) {
    GLOG_CHECK(GLdqxx_CheckFieldDataFiles(path, &valid, report));
  } else {
    return GLangm_MessageBoxCancel(2, GFRAMECMD_TEXT_NOT_A_KIND, path.c_str());
  }
  // The report is measured after validation wrote it: at 64001 bytes or more, show is never called
  // and warning 362 is the result.
  std::uint32_t size = 0;
  GLOG_CHECK(GNfile_GetPathSize(report, &size));
  if (size > GFRAMECMD_MAX_REPORT) return GLangm_MessageBoxCancel(2, GFRAMECMD_TEXT_REPORT_TOO_LARGE);
  const Status st = show(report);
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

}  // namespace

// The temporary report is named only after a file was chosen, so a cancelled dialog leaves nothing
// behind. It is deleted only if it exists, since CheckInto can return before anything wrote it, as
// it does for a file of another kind.
Status GFrameCmd_CheckFile(const std::function<Status(const std::string& reportPath)>& show) {
  std::string path;
  Status st = ChooseFile({FILEKIND_TABLE, FILEKIND_DIMENSION, kExtractDefinition}, GFRAMECMD_TEXT_CHECK_TITLE, &path);
  if (st != STATUS_OK) return st;
  std::string report;
  GLOG_CHECK(GFnutil_MakeTempPath(&report, FILEKIND_TEMPORARY));
  st = CheckInto(path, report, show);
  bool exists = false;
  Status removed = GNfile_Exists(report, &exists);
  if (removed == STATUS_OK && exists) removed = GNfile_Delete(report);
  // A failed deletion replaces the result only when the check itself gave 0; otherwise it is
  // traced and the check's status stays.
  if (st == STATUS_OK && removed != STATUS_OK) return GLOG_TRACE(removed);
  if (removed != STATUS_OK) GLOG_TRACE(removed);
  return st;
}

Status GFrameCmd_RefreshExtractDefinitions(const GFrameCmdRefresh& refresh) {
  std::string path;
  Status st = ChooseFile({kExtractDefinition, FILEKIND_DIMENSION}, GFRAMECMD_TEXT_REFRESH_TITLE, &path);
  if (st != STATUS_OK) return st;
  const FileKind kind = KindOf(path);
  if (kind != kExtractDefinition && kind != FILEKIND_DIMENSION)
    return GLangm_MessageBoxCancel(2, GFRAMECMD_TEXT_NOT_A_KIND, path.c_str());
  if (kind == kExtractDefinition) {
    bool canWrite = false;
    bool exists = false;
    // Only extract definitions are probed; a dimension file goes to refresh without the write
    // test.
    GLOG_CHECK(GNfile_ProbeWrite(path, &canWrite, &exists));
    if (!exists) return GLOG_TRACE(STATUS_FAILURE);
    if (!canWrite) return GLangm_MessageBoxCancel(2, GFRAMECMD_TEXT_CANNOT_WRITE, path.c_str());
  }
  // reported starts as the chosen path, so a refresh that leaves it untouched has that path named
  // in text 127.
  std::string reported = path;
  GLOG_CHECK(refresh(path, kind == FILEKIND_DIMENSION, &reported));
  return GLangm_MessageBox(0, GFRAMECMD_TEXT_REFRESHED, reported.c_str());
}

Status GFrameCmd_RefreshDefinitionFiles(const std::string& path, bool dimensionFile, std::string* reported) {
  if (reported == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (dimensionFile) {
    std::string made;
    const Status st = GLdqxx_RecreateDefinitions(path, &made, nullptr);
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
    *reported = made;
    return STATUS_OK;
  }
  const Status st = GLdqxx_RefreshDefinition(path, nullptr);
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  *reported = path;
  return STATUS_OK;
}

Status GFrameCmd_SaveInOlderFormat(const GFrameCmdWait& wait) {
  std::string path;
  const Status chosen = ChooseFile({FILEKIND_TABLE, FILEKIND_DIMENSION}, GFRAMECMD_TEXT_OLDER_TITLE, &path);
  if (chosen != STATUS_OK) return chosen;
  const FileKind kind = KindOf(path);
  if (kind != FILEKIND_TABLE && kind != FILEKIND_DIMENSION)
    return GLangm_MessageBoxCancel(2, GFRAMECMD_TEXT_NOT_A_KIND, path.c_str());
  TableHandle table = ORBIS_NO_TABLE;
  Status st = GOrbis_OpenTable(path, ORBIS_OPEN_REFUSE_LOCKED, &table);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  bool refused = false;
  // A refused format change is no failure of the wait: the lambda keeps 0 so wait ends normally,
  // and refused becomes warning 1048 after it returns.
  const auto rewrite = [&]() -> Status {
    if (GOrbis_SetFormatVersion(table, ORBIS_FORMAT_VERSION_SHORT) != STATUS_OK) refused = true;
    return STATUS_OK;
  };
  st = wait ? wait(rewrite) : rewrite();
  if (st == STATUS_OK && refused) st = GLangm_MessageBoxCancel(2, GFRAMECMD_TEXT_OLDER_FAILED);
  // The table is closed on every path after a successful open; a close failure replaces the result
  // only when everything before it gave 0.
  const Status closed = GOrbis_CloseTable(&table);
  if (st == STATUS_OK && closed != STATUS_OK) return GLOG_TRACE(closed);
  if (closed != STATUS_OK) GLOG_TRACE(closed);
  if (st == STATUS_OK) return GLangm_MessageBox(0, GFRAMECMD_TEXT_OLDER_DONE, path.c_str());
  return st;
}

Status GFrameCmd_NextLanguage(LanguageNumber current, const std::function<bool(LanguageNumber)>& loaded,
                              LanguageNumber* next, bool* found) {
  if (next == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  int count = 0;
  GLOG_CHECK(GLang_GetCount(&count));
  std::vector<LanguageNumber> rows;
  int at = -1;
  for (int i = 0; i < count; ++i) {
    LanguageNumber id = 0;
    bool valid = false;
    GLOG_CHECK(GLang_GetIdAt(i, &id, &valid));
    if (id == current) at = static_cast<int>(rows.size());
    rows.push_back(id);
  }
  // The walk tries the rows after at, wrapping, and never at itself: with 4 rows and at 2 it tries
  // rows 3, 0 and 1. A row equal to current is skipped, and *found stays false when none is
  // loaded.
  if (at < 0) return GLOG_TRACE(STATUS_FAILURE);
  for (std::size_t step = 1; step < rows.size(); ++step) {
    const LanguageNumber candidate = rows[(static_cast<std::size_t>(at) + step) % rows.size()];
    if (candidate != current && loaded(candidate)) {
      *next = candidate;
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}
