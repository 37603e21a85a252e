/*
 * The import command of a dimension window. GMarvix_CanImportItems decides whether it is offered,
 * and GMarvix_ImportItems asks it again. The user then chooses a file in GImportFileDialog, and
 * the dimension and the chosen path go to GImport_DelimitedText, which does the import.
 */
#include "Marvix/importcmd.h"

#include "Export/import.h"
#include "Fnutil/fnkind.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/filedlg.h"
#include "Marvix/saveas.h"
#include "Orbis/orbis.h"

namespace {

// The open dialog of the command: only comma-separated text is taken; another name keeps the
// dialog open with a warning.
class GImportFileDialog : public GFileOpenDialog {
 protected:
  // Anything but a CSV file leaves *ok false after warning 536 naming the path, so the dialog
  // stays open; a CSV file is left to the base dialog's check.
  Status ConfirmChosenFile(const std::string& path, bool* ok) override {
    *ok = false;
    FileKind kind = 0;
    bool found = false;
    GLOG_CHECK(GFnutil_FindKindOfPath(path, &kind, &found));
    if (!found || kind != FILEKIND_CSV) {
      GLOG_CHECK(GLangm_MessageBox(2, TEXT_IMPORT_WRONG_KIND, path));
      return STATUS_OK;
    }
    return GFileOpenDialog::ConfirmChosenFile(path, ok);
  }
};

}  // namespace

Status GMarvix_CanImportItems(GViewModel* vm, std::int32_t dimension, bool* enable) {
  if (vm == nullptr || enable == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *enable = false;
  std::int32_t count = 0;
  GLOG_CHECK(vm->GetDimensionCount(&count));
  // A dimension outside 0 to count-1, or a read-only table, gives false with status 0, not an
  // error.
  if (dimension < 0 || dimension >= count) return STATUS_OK;
  bool readOnly = true;
  GLOG_CHECK(vm->IsReadOnly(&readOnly));
  if (readOnly) return STATUS_OK;
  std::int32_t type = 0;
  GLOG_CHECK(vm->GetDimensionType(dimension, &type));
  *enable = type != ORBIS_DIM_TIME_SERIES;
  return STATUS_OK;
}

Status GMarvix_ImportItems(GViewModel* vm, std::int32_t dimension) {
  bool enable = false;
  GLOG_CHECK(GMarvix_CanImportItems(vm, dimension, &enable));
  // A disabled command gives 2 without opening any dialog.
  if (!enable) return STATUS_CANCELLED;
  GImportFileDialog dialog;
  GLOG_CHECK(dialog.Ids().SetTitleId(TEXT_IMPORT_TITLE));
  GLOG_CHECK(dialog.AddFileType(FILEKIND_CSV));
  GLOG_CHECK(dialog.SetDefaultExtension("csv"));
  std::string path;
  const Status chosen = dialog.Run(&path);
  if (chosen == STATUS_CANCELLED) return STATUS_CANCELLED;
  GLOG_CHECK(chosen);
  GImportOptions options;
  options.dimension = dimension;
  options.path = path;
  GImportResult result;
  const Status st = GImport_DelimitedText(vm, options, &result);
  // A cancelled import passes back untraced as 2.
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}
