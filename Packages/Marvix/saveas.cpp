/*
 * Lets the user save a view in one of several file kinds, or export the current dimension. The
 * kind is always inferred from the chosen file name through KindOfName, which falls back to plain
 * text. GMarvix_SaveViewAs offers kinds from GMarvix_SaveAsKinds, runs the dialog and passes the
 * path to GMarvix_WriteViewAs, which picks the exporter. A saved table or dimension file can then
 * be opened through the caller's opener. Cancelling anywhere returns STATUS_CANCELLED without
 * tracing.
 */
#include "Marvix/saveas.h"

#include "Export/export.h"
#include "Export/exptable.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/filedlg.h"

namespace {

// The order matters: the first entry, the table kind, is preselected when the caller gives no
// kind.
constexpr FileKind kViewKinds[] = {FILEKIND_TABLE, FILEKIND_CSV, FILEKIND_TEXT, FILEKIND_WKS, FILEKIND_WK1, FILEKIND_DBF, FILEKIND_TSD};

FileKind KindOfName(const std::string& path) {
  FileKind kind = FILEKIND_TEXT;
  bool found = false;
  // A name whose kind cannot be found, or a failing lookup, counts as plain text.
  if (GFnutil_FindKindOfPath(path, &kind, &found) != STATUS_OK || !found) kind = FILEKIND_TEXT;
  return kind;
}

// The save dialog of the command: a name of a kind no writer takes keeps it open.
class GSaveViewDialog : public GFileSaveDialog {
 public:
  GSaveViewDialog() : GFileSaveDialog(true) {}

 protected:
  Status ConfirmChosenFile(const std::string& path, bool* ok) override {
    *ok = false;
    // A refused name shows the message and leaves ok false, so the dialog stays open for another
    // name.
    if (!GMarvix_CanSaveViewAsKind(KindOfName(path))) {
      GLOG_CHECK(GLangm_MessageBox(2, TEXT_SAVEAS_CANNOT_WRITE, path));
      return STATUS_OK;
    }
    return GFileSaveDialog::ConfirmChosenFile(path, ok);
  }
};

}  // namespace

bool GMarvix_CanSaveViewAsKind(FileKind kind) {
  for (const FileKind k : kViewKinds)
    if (k == kind) return true;
  return false;
}

Status GMarvix_SaveAsKinds(GViewModel* vm, std::vector<FileKind>* kinds) {
  if (vm == nullptr || kinds == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  kinds->clear();
  std::int32_t dimensions = 0;
  GLOG_CHECK(vm->GetDimensionCount(&dimensions));
  // A view needs at least two dimensions and a visible item in dimension 0 to be saved; otherwise
  // the list stays empty and the command is cancelled.
  if (dimensions < 2) return STATUS_OK;
  std::int32_t visible = 0;
  GLOG_CHECK(vm->GetVisibleItemCount(0, &visible));
  if (visible < 1) return STATUS_OK;
  kinds->assign(std::begin(kViewKinds), std::end(kViewKinds));
  return STATUS_OK;
}

Status GMarvix_WriteViewAs(GViewModel* vm, const std::string& path, FileKind* kind, const GSavedTableOpener& open) {
  const FileKind k = KindOfName(path);
  // The inferred kind goes back to the caller even when writing fails.
  if (kind != nullptr) *kind = k;
  Status st = STATUS_OK;
  switch (k) {
    case FILEKIND_TABLE:
      st = GExport_SaveViewAsTable(vm, path, GSaveTableOptions{});
      // The opener runs only after a successful save, and its status becomes the result.
      if (st == STATUS_OK && open) st = open(path);
      break;
    case FILEKIND_CSV: st = GExport_WriteDelimitedText(vm, path); break;
    case FILEKIND_WKS:
    // Both worksheet kinds use the same writer.
    case FILEKIND_WK1: st = GExport_WriteWorksheet(vm, path); break;
    case FILEKIND_DBF: st = GExport_WriteDbf(vm, path); break;
    case FILEKIND_TSD: st = GExport_WriteTsd(vm, path); break;
    case FILEKIND_TEXT: st = GExport_WriteFixedWidthText(vm, path); break;
    default:
      GLOG_CHECK(GLangm_MessageBox(2, TEXT_SAVEAS_CANNOT_WRITE, path));
      return STATUS_CANCELLED;
  }
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}

Status GMarvix_SaveViewAs(GViewModel* vm, const std::string& initialName, FileKind* kind,
                          const GSavedTableOpener& open) {
  std::vector<FileKind> kinds;
  GLOG_CHECK(GMarvix_SaveAsKinds(vm, &kinds));
  if (kinds.empty()) return STATUS_CANCELLED;
  GSaveViewDialog dialog;
  GLOG_CHECK(dialog.Ids().SetTitleId(TEXT_SAVEAS_TITLE));
  for (const FileKind k : kinds) GLOG_CHECK(dialog.AddFileType(k));
  // A caller kind of 0 counts as no preference.
  const FileKind wanted = kind != nullptr && *kind != 0 ? *kind : kinds.front();
  GLOG_CHECK(dialog.SelectFileType(wanted));
  std::string path = initialName;
  const Status chosen = dialog.Run(&path);
  if (chosen == STATUS_CANCELLED) return STATUS_CANCELLED;
  GLOG_CHECK(chosen);
  return GMarvix_WriteViewAs(vm, path, kind, open);
}

Status GMarvix_ExportView(GViewModel* vm, const GSavedTableOpener& open) {
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t d = 0;
  bool has = false;
  GLOG_CHECK(vm->GetCurrentDimensionIfAny(&d, &has));
  if (!has) return STATUS_CANCELLED;
  GFileSaveDialog dialog(true);
  GLOG_CHECK(dialog.Ids().SetTitleId(TEXT_EXPORT_TITLE));
  GLOG_CHECK(dialog.AddFileType(FILEKIND_DIMENSION));
  GLOG_CHECK(dialog.AddFileType(FILEKIND_CSV));
  std::string path;
  const Status chosen = dialog.Run(&path);
  if (chosen == STATUS_CANCELLED) return STATUS_CANCELLED;
  GLOG_CHECK(chosen);
  Status st = STATUS_OK;
  // Only a dimension-file name is saved as a dimension file; any other name, including one that
  // maps to text, is written as an item list.
  if (KindOfName(path) == FILEKIND_DIMENSION) {
    st = GExport_SaveDimensionFile(vm, d, path);
    if (st == STATUS_OK && open) st = open(path);
  } else {
    st = GExport_WriteItemList(vm, d, path, GExport_PreferredCharset());
  }
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}

// Closing either exports the current dimension or offers a save with the table kind preselected,
// in both cases without an opener.
Status GMarvix_SaveBeforeClose(GViewModel* vm, bool exportDimension) {
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (exportDimension) return GMarvix_ExportView(vm);
  FileKind kind = FILEKIND_TABLE;
  return GMarvix_SaveViewAs(vm, std::string(), &kind);
}
