/*
 * Implements save-as, dimension export and save-before-close for a table view. GMarvix_SaveAsKinds
 * decides which file kinds the view offers, and the save dialog lists them, with two table-only
 * check boxes feeding GSaveTableOptions. GMarvix_WriteViewAs then takes the kind from the chosen
 * file name and sends it to the matching exporter inside an optional job's Begin/End. A saved
 * table file can then be opened through the given opener.
 */
#include "Files/saveas.h"

#include "Export/exphtml.h"
#include "Export/export.h"
#include "Export/exptable.h"
#include "Blddef/blddef.h"
#include "Ldqxu/ldqxu.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Shellutil/filedlg.h"
#include "Status/jobstat.h"

namespace {

// The order is the dialog's list order: the first entry is the default type when none is asked
// for, and a build definition is inserted before the last entry.
constexpr FileKind kViewKinds[] = {FILEKIND_TABLE, FILEKIND_CSV, FILEKIND_TEXT, FILEKIND_HTML,
                                   FILEKIND_WKS,   FILEKIND_WK1, FILEKIND_DBF,  FILEKIND_TSD};

FileKind KindOfName(const std::string& path) {
  FileKind kind = FILEKIND_TEXT;
  bool found = false;
  // A failed lookup or an unknown extension counts as plain text, which WriteKind sends to the
  // fixed-width text writer.
  if (GFnutil_FindKindOfPath(path, &kind, &found) != STATUS_OK || !found) kind = FILEKIND_TEXT;
  return kind;
}

// The save dialog of the command: a name of a kind no writer takes keeps it open.
class GSaveViewDialog : public GFileSaveDialog {
 public:
  GSaveViewDialog() : GFileSaveDialog(true) {}

 protected:
  // The result is set to false first, so a name of an unwritable kind shows a message and leaves
  // the dialog open; any other name is left to the base dialog to confirm.
  Status ConfirmChosenFile(const std::string& path, bool* ok) override {
    *ok = false;
    if (!GMarvix_CanSaveViewAsKind(KindOfName(path))) {
      GLOG_CHECK(GLangm_MessageBox(2, TEXT_SAVEAS_CANNOT_WRITE, path));
      return STATUS_OK;
    }
    return GFileSaveDialog::ConfirmChosenFile(path, ok);
  }
};

}  // namespace

// Every kind in kViewKinds is accepted, plus the build definition, which has its own writer.
bool GMarvix_CanSaveViewAsKind(FileKind kind) {
  if (kind == FILEKIND_BUILD_DEFINITION) return true;
  for (const FileKind k : kViewKinds)
    if (k == kind) return true;
  return false;
}

Status GMarvix_SaveAsKinds(GViewModel* vm, std::vector<FileKind>* kinds) {
  if (vm == nullptr || kinds == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  kinds->clear();
  // The build definition is offered whenever the table has one, before the last kind.
  bool definition = false;
  GLOG_CHECK(vm->HasBuildDefinition(&definition));
  // Each GetBuildDefinition is paired with ReleaseBuildDefinition, and the kind is read before the
  // release.
  if (definition) {
    // The view of an extract definition saves its definition alone.
    GBuildDefinition* def = nullptr;
    GLOG_CHECK(vm->GetBuildDefinition(&def));
    const bool extract = def->GetKind() == GBLDDEF_EXTRACT;
    GLOG_CHECK(vm->ReleaseBuildDefinition(&def));
    if (extract) {
      kinds->push_back(FILEKIND_BUILD_DEFINITION);
      return STATUS_OK;
    }
  }
  std::int32_t dimensions = 0;
  GLOG_CHECK(vm->GetDimensionCount(&dimensions));
  std::int32_t visible = 0;
  if (dimensions >= 2) GLOG_CHECK(vm->GetVisibleItemCount(0, &visible));
  // A view with fewer than two dimensions, or whose first dimension shows no item, offers only its
  // build definition, or no kind at all; SaveViewAs then cancels without a dialog.
  if (dimensions < 2 || visible < 1) {
    if (definition) kinds->push_back(FILEKIND_BUILD_DEFINITION);
    return STATUS_OK;
  }
  kinds->assign(std::begin(kViewKinds), std::end(kViewKinds));
  // Example: with a definition the list becomes table, CSV, text, HTML, WKS, WK1, DBF, build
  // definition, TSD.
  if (definition) kinds->insert(kinds->end() - 1, FILEKIND_BUILD_DEFINITION);
  return STATUS_OK;
}

namespace {

// The table's build definition as a build definition file (5000 when the table has none).
Status WriteBuildDefinition(GViewModel* vm, const std::string& path) {
  bool has = false;
  GLOG_CHECK(vm->HasBuildDefinition(&has));
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  GBuildDefinition* definition = nullptr;
  GLOG_CHECK(vm->GetBuildDefinition(&definition));
  const Status st = GLdqxu_SaveBuildDefinition(path, definition);
  // The definition is released even when saving failed; the save error wins over the release
  // error.
  const Status released = vm->ReleaseBuildDefinition(&definition);
  return st != STATUS_OK ? st : released;
}

// The writer of the kind, in the job when one is given.
Status WriteKind(GViewModel* vm, const std::string& path, FileKind k, const GSaveTableOptions* options,
                 GJobStatusBase* job) {
  switch (k) {
    case FILEKIND_TABLE: {
      // The job is set on a copy, so the caller's options object is not changed.
      GSaveTableOptions chosen = options != nullptr ? *options : GSaveTableOptions{};
      chosen.job = job;
      return GExport_SaveViewAsTable(vm, path, chosen);
    }
    case FILEKIND_CSV: return GExport_WriteDelimitedText(vm, path, job);
    case FILEKIND_BUILD_DEFINITION: return WriteBuildDefinition(vm, path);
    // WKS and WK1 share one writer.
    case FILEKIND_WKS:
    case FILEKIND_WK1: return GExport_WriteWorksheet(vm, path, job);
    case FILEKIND_DBF: return GExport_WriteDbf(vm, path, job);
    case FILEKIND_TSD: return GExport_WriteTsd(vm, path, job);
    case FILEKIND_HTML: return GExport_WriteHtmlPage(vm, path, job);
    default: return GExport_WriteFixedWidthText(vm, path, job);
  }
}

}  // namespace

Status GMarvix_WriteViewAs(GViewModel* vm, const std::string& path, FileKind* kind, const GSavedTableOpener& open,
                           const GSaveTableOptions* options, GJobStatus* job) {
  const FileKind k = KindOfName(path);
  // The kind is reported even when it is then refused.
  if (kind != nullptr) *kind = k;
  if (!GMarvix_CanSaveViewAsKind(k)) {
    GLOG_CHECK(GLangm_MessageBox(2, TEXT_SAVEAS_CANNOT_WRITE, path));
    return STATUS_CANCELLED;
  }
  // Once Begin succeeds, End always runs after the writer. A writer error is kept in preference to
  // an End error.
  if (job != nullptr) GLOG_CHECK(job->Begin(true));
  Status st = WriteKind(vm, path, k, options, job);
  if (job != nullptr) {
    const Status ended = job->End();
    if (st == STATUS_OK) st = ended;
  }
  // Only a successfully written table file is opened, and only when an opener was given.
  if (st == STATUS_OK && k == FILEKIND_TABLE && open) st = open(path);
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}

namespace {

// The save-as command; for the whole table (a temporary table kept before its window closes) the
// page dimensions are always kept.
Status SaveViewAs(GViewModel* vm, const std::string& initialName, FileKind* kind, const GSavedTableOpener& open,
                  GJobStatus* job, bool wholeTable) {
  std::vector<FileKind> kinds;
  GLOG_CHECK(GMarvix_SaveAsKinds(vm, &kinds));
  if (kinds.empty()) return STATUS_CANCELLED;
  GSaveViewDialog dialog;
  GLOG_CHECK(dialog.Ids().SetTitleId(TEXT_SAVEAS_TITLE));
  for (const FileKind k : kinds) GLOG_CHECK(dialog.AddFileType(k));
  // A zero or missing kind selects the first offered kind.
  const FileKind wanted = kind != nullptr && *kind != 0 ? *kind : kinds.front();
  GLOG_CHECK(dialog.SelectFileType(wanted));
  // The options of a table file, changeable under its type only.
  std::vector<GFileCheckBox> boxes(2);
  GLOG_CHECK(GLangm_GetText(TEXT_SAVEAS_KEEP_PAGES, &boxes[0].label));
  GLOG_CHECK(GLangm_GetText(TEXT_SAVEAS_COPY_CELLS, &boxes[1].label));
  // Each box is checked by default and lists the index of the table type among the dialog's types,
  // so the boxes can be changed only while that type is selected.
  for (std::size_t t = 0; t < kinds.size(); ++t) {
    if (kinds[t] != FILEKIND_TABLE) continue;
    for (GFileCheckBox& box : boxes) {
      box.checked = true;
      box.types.push_back(static_cast<int>(t));
    }
  }
  // For the whole table the keep-pages box is disabled, so it keeps the check the loop above set.
  boxes[0].enabled = !wholeTable;
  dialog.SetCheckBoxes(&boxes);
  std::string path = initialName;
  const Status chosen = dialog.Run(&path);
  if (chosen == STATUS_CANCELLED) return STATUS_CANCELLED;
  GLOG_CHECK(chosen);
  GSaveTableOptions options;
  // The options are read from the boxes after Run.
  options.keepPageDimensions = boxes[0].checked;
  options.copyCells = boxes[1].checked;
  return GMarvix_WriteViewAs(vm, path, kind, open, &options, job);
}

}  // namespace

Status GMarvix_SaveViewAs(GViewModel* vm, const std::string& initialName, FileKind* kind,
                          const GSavedTableOpener& open, GJobStatus* job) {
  return SaveViewAs(vm, initialName, kind, open, job, false);
}

Status GMarvix_ExportView(GViewModel* vm, const GSavedTableOpener& open) {
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t d = 0;
  bool has = false;
  GLOG_CHECK(vm->GetCurrentDimensionIfAny(&d, &has));
  // Without a current dimension the command cancels before any dialog.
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
  // A dimension file may be opened afterwards. Any other name gets an item list written in the
  // preferred character set.
  if (KindOfName(path) == FILEKIND_DIMENSION) {
    st = GExport_SaveDimensionFile(vm, d, path);
    if (st == STATUS_OK && open) st = open(path);
  } else {
    st = GExport_WriteItemList(vm, d, path, GExport_PreferredCharset());
  }
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}

Status GMarvix_SaveBeforeClose(GViewModel* vm, bool exportDimension, GJobStatus* job) {
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The export path passes no opener.
  if (exportDimension) return GMarvix_ExportView(vm);
  FileKind kind = FILEKIND_TABLE;
  // The table kind is preselected, nothing is opened afterwards, and the flag marks this as the
  // whole-table save.
  return SaveViewAs(vm, std::string(), &kind, nullptr, job, true);
}
