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
constexpr TextId TEXT_SAVE_EXTRACT_TITLE{9920};  // the first dialog: the extract or program
constexpr TextId TEXT_SAVE_DATA_TITLE{9921};     // the second dialog: the data file of a program

// A titled save dialog keeps the help topic of the save dialog.
Status SetTitle(GFileDialog* dialog, TextId title) {
  GLOG_CHECK(dialog->Ids().SetTitleId(title));
  GLOG_CHECK(dialog->Ids().SetHelpId(GFILEDIALOG_SAVE_TEMPLATE));
  return STATUS_OK;
}

// The save dialog of the command. An extract that cannot be written over is refused before the
// question about replacing it, and the dialog is shown again for another name: the extract this
// view shows, and one another window shows.
class ExtractSaveDialog : public GFileSaveDialog {
 public:
  explicit ExtractSaveDialog(GViewModel* vm) : GFileSaveDialog(true), vm_(vm) {}

 protected:
  Status ConfirmChosenFile(const std::string& path, bool* ok) override {
    *ok = false;
    FileKind kind = 0;
    bool found = false;
    GLOG_CHECK(GFnutil_FindKindOfPath(path, &kind, &found));
    if (found && kind == FILEKIND_EXTRACT) {
      bool own = false;
      GLOG_CHECK(GKutil_FindViewOfExtract({vm_}, path, &own));
      if (own) return GLangm_MessageBox(1, GKUTIL_TEXT_SAVE_OVER_OWN, path);
      const Status st = GMarvix_CheckExtractNotShownElsewhere(vm_, path);
      if (st == STATUS_CANCELLED) return STATUS_OK;
      GLOG_CHECK(st);
    }
    return GFileSaveDialog::ConfirmChosenFile(path, ok);
  }

 private:
  GViewModel* vm_;
};

// The data file of a SAS or SPSS program: beside it with the text extension; an existing one is
// replaced after a Yes, or another name is chosen. A Yes only lets the export write over it: the
// file stays as it was until the new one is written whole, so a field dialog cancelled, no field
// chosen or a save stopped part-way leaves it.
Status ChooseDataPath(const std::string& path, std::string* dataPath) {
  std::string data = path;
  GLOG_CHECK(GFnutil_SetExtensionForKind(&data, FILEKIND_TEXT));
  bool exists = false;
  GLOG_CHECK(GNfile_Exists(data, &exists));
  if (exists) {
    int answer = GLANGM_ANSWER_NO;
    GLOG_CHECK(GLangm_Question(GLANGM_ASK_YES_NO, &answer, TEXT_DATA_FILE_EXISTS, data));
    if (answer != GLANGM_ANSWER_YES) {
      GFileSaveDialog dialog(true);
      GLOG_CHECK(dialog.AddFileType(FILEKIND_TEXT));
      GLOG_CHECK(SetTitle(&dialog, TEXT_SAVE_DATA_TITLE));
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
  ExtractSaveDialog dialog(vm);
  for (const FileKind k : kExtractKinds) GLOG_CHECK(dialog.AddFileType(k));
  GLOG_CHECK(SetTitle(&dialog, TEXT_SAVE_EXTRACT_TITLE));
  dialog.SetExtensionFollowsType(true);
  // A new name beside the extract; never the open extract's own file.
  std::string path;
  GLOG_CHECK(GKutil_ProposeExtractName(vm, &path));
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
