#include "Files/saveextcmd.h"

#include "Expdlg/expdlg.h"
#include "Fnutil/fnkind.h"
#include "Kutil/saveext.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvix.h"
#include "Marvix/viewmodel.h"
#include "Marvix/viewutil.h"
#include "Nfile/nfile.h"
#include "Shellutil/filedlg.h"
#include "Status/jobstat.h"

namespace {

constexpr FileKind kExtractKinds[] = {FILEKIND_EXTRACT, FILEKIND_DBASE, FILEKIND_SAS, FILEKIND_SPSS, FILEKIND_TEXT};
constexpr TextId TEXT_NOT_EXTRACT_KIND{120};
constexpr TextId TEXT_DATA_FILE_EXISTS{804};

// The data file of a SAS or SPSS program: beside it with the text extension; an existing one is
// replaced after a Yes, or another name is chosen.
Status ChooseDataPath(const std::string& path, std::string* dataPath) {
  std::string data = path;
  GLOG_CHECK(GFnutil_SetExtensionForKind(&data, FILEKIND_TEXT));
  bool exists = false;
  GLOG_CHECK(GNfile_Exists(data, &exists));
  if (exists) {
    int answer = GLANGM_ANSWER_NO;
    GLOG_CHECK(GLangm_Question(GLANGM_ASK_YES_NO, &answer, TEXT_DATA_FILE_EXISTS, data));
    if (answer == GLANGM_ANSWER_YES) {
      GLOG_CHECK(GNfile_Delete(data));
    } else {
      GFileSaveDialog dialog(true);
      GLOG_CHECK(dialog.AddFileType(FILEKIND_TEXT));
      const Status st = dialog.Run(&data);
      if (st == STATUS_CANCELLED) return st;
      GLOG_CHECK(st);
    }
  }
  *dataPath = data;
  return STATUS_OK;
}

}  // namespace

Status GMarvix_SaveExtract(GViewModel* vm, GJobStatus* job) {
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GFileSaveDialog dialog(true);
  for (const FileKind k : kExtractKinds) GLOG_CHECK(dialog.AddFileType(k));
  std::string path;
  {
    const Status st = dialog.Run(&path);
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
  }
  FileKind kind = 0;
  bool found = false;
  GLOG_CHECK(GFnutil_FindKindOfPath(path, &kind, &found));
  bool known = false;
  for (const FileKind k : kExtractKinds) known = known || (found && k == kind);
  if (!known) {
    const Status shown = GLangm_MessageBoxCancel(1, TEXT_NOT_EXTRACT_KIND, path);
    if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
    return STATUS_CANCELLED;
  }
  if (kind == FILEKIND_EXTRACT) {
    const Status st = GMarvix_CheckExtractNotShownElsewhere(vm, path);
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
  }
  std::string dataPath;
  if (kind == FILEKIND_SAS || kind == FILEKIND_SPSS) {
    const Status st = ChooseDataPath(path, &dataPath);
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
  }
  // The job and its gauge begin once the fields are chosen.
  bool begun = false;
  const GExtractFieldDialog fieldDialog = [job, &begun](GSourceFieldList* fields, bool sort, bool* check,
                                                        std::vector<std::int32_t>* chosen) {
    const Status st = GExpfld_RunDialog(fields, sort, check, chosen);
    if (st == STATUS_OK && !chosen->empty() && job != nullptr) {
      GLOG_CHECK(job->Begin(true));
      begun = true;
    }
    return st;
  };
  bool namesChanged = false;
  Status st = GKutil_SaveExtract(vm, path, kind, dataPath, job, fieldDialog, &namesChanged);
  if (begun) {
    const Status ended = job->End();
    if (st == STATUS_OK) st = ended;
  }
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  if (namesChanged) GLOG_CHECK(GLangm_MessageBox(0, GKUTIL_TEXT_NAMES_CHANGED));
  return STATUS_OK;
}
