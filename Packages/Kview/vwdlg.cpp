/*
 * Gives a file-open dialog an accept hook so that it closes only on a table file whose view the
 * caller's callback takes. GVwdlg_ChooseViewFile starts the dialog at the current view's table
 * path and sends each choice through GVwdlg_CheckViewFile. That check opens the table read-only
 * into a temporary view model, asks the callback, then releases and closes the table.
 */
#include "Kview/vwdlg.h"

#include "Kview/kview.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"

Status GVwdlg_CheckViewFile(GViewModel& current, const GViewFileAcceptance& acceptance, const std::string& path,
                            bool* accept) {
  *accept = true;
  bool exists = false;
  // A failed existence query counts as a missing file: the path is refused with no message and
  // STATUS_OK.
  if (GNfile_Exists(path, &exists) != STATUS_OK || !exists) {
    *accept = false;
    return STATUS_OK;
  }
  // A table this program has open cannot be opened a second time: the user is told so.
  TableHandle table = ORBIS_NO_TABLE;
  bool open = false;
  GLOG_CHECK(GOrbis_FindOpenTable(path, &table, &open));
  if (open) {
    *accept = false;
    return GLangm_MessageBox(1, VWDLG_TEXT_TABLE_OPEN, path);
  }
  table = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &table));
  Status st = STATUS_OK;
  // The first failure is kept, and the table is still closed after a failed attach, a failed
  // callback or a throw.
  try {
    GViewModel chosen;
    st = chosen.AttachTable(table);
    if (st == STATUS_OK) st = acceptance(chosen, current, accept);
    const Status released = chosen.ReleaseTableData();
    if (st == STATUS_OK) st = released;
  } catch (...) {
    if (st == STATUS_OK) st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  const Status closed = GOrbis_CloseTable(&table);
  if (st == STATUS_OK) st = closed;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  if (!*accept) GLOG_CHECK(GLangm_MessageBox(1, VWDLG_TEXT_DOES_NOT_FIT, path));
  return STATUS_OK;
}

Status GVwdlg_ChooseViewFile(GViewModel& current, const GViewFileAcceptance& acceptance, std::string* path) {
  std::string start;
  GLOG_CHECK(current.GetTablePath(&start));
  GFileRequest request;
  request.open = true;
  GLOG_CHECK(GLangm_GetText(VWDLG_TEXT_TITLE, &request.title));
  // For "/data/population.qxt" the folder is "/data" and the name is "population.qxt"; with no
  // slash the folder is empty.
  const std::size_t slash = start.find_last_of('/');
  request.folder = slash == std::string::npos ? "" : start.substr(0, slash);
  request.name = slash == std::string::npos ? start : start.substr(slash + 1);
  request.types.push_back(GFileType{"Tables (*.qxt)", "*.qxt"});
  request.accept = [&current, &acceptance](std::string* chosen, int, bool* ok) {
    return GVwdlg_CheckViewFile(current, acceptance, *chosen, ok);
  };
  const Status st = GLangm_ChooseFile(request, path, nullptr);
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}
