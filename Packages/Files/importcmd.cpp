/*
 * Imports item files and delimited text into a dimension, and table files into the current table.
 * GMarvix_CanImportKind decides per file kind whether importing is possible, and the command
 * enablement, the browse dialog's file types and the commands all go through it. The GImportdlg_
 * functions keep a GImportDialogState: Start fills the key field list, SetPath and ChooseField
 * recompute which controls are enabled, and Ok checks the path and resolves the key field. Each
 * command runs the dialog through a GImportDialogRunner, checks the chosen kind, then imports
 * between Begin and End of the job status when a job is given.
 */
#include "Files/importcmd.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Dimf/dimf.h"
#include "Export/expcharset.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Shellutil/filedlg.h"
#include "Status/jobstat.h"

namespace {

// The open dialog of the browse button: only the kinds offered are taken; another name keeps the
// dialog open with a warning.
class GImportFileDialog : public GFileOpenDialog {
 public:
  explicit GImportFileDialog(std::vector<FileKind> kinds) : kinds_(std::move(kinds)) {}

 protected:
  // A name of a kind not offered shows a warning and returns OK with ok still false, which keeps
  // the dialog open; an offered kind is left to the base class to confirm.
  Status ConfirmChosenFile(const std::string& path, bool* ok) override {
    *ok = false;
    FileKind kind = 0;
    bool found = false;
    GLOG_CHECK(GFnutil_FindKindOfPath(path, &kind, &found));
    if (!found || std::find(kinds_.begin(), kinds_.end(), kind) == kinds_.end()) {
      GLOG_CHECK(GLangm_MessageBox(2, TEXT_IMPORT_WRONG_KIND, path));
      return STATUS_OK;
    }
    return GFileOpenDialog::ConfirmChosenFile(path, ok);
  }

 private:
  std::vector<FileKind> kinds_;
};

struct FieldNames {
  std::vector<std::string>* names;
};

// Allocation failures of push_back are caught by GLOG_CATCH_ALL rather than thrown through the
// scan.
Status AddFieldName(GDimField* field, void* context, bool* stop) {
  (void)stop;
  std::string name;
  GLOG_CHECK(field->GetName(&name));
  try {
    static_cast<FieldNames*>(context)->names->push_back(name);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The kinds offered in the browse dialog.
Status AcceptedKinds(GViewModel* vm, const GImportParameters& p, std::vector<FileKind>* kinds) {
  kinds->clear();
  // Filters GIMPORT_KINDS through the same rule as command enablement, so the browse dialog lists
  // only kinds the command could import.
  for (const FileKind kind : GIMPORT_KINDS) {
    bool can = false;
    GLOG_CHECK(GMarvix_CanImportKind(vm, p.dimension, p.acceptTables, p.acceptDimensionsAndText, kind, &can));
    if (can) kinds->push_back(kind);
  }
  return STATUS_OK;
}

// Whether the path is one the dialog may take, and as what.
struct PathKind {
  bool table = false;
  bool text = false;
  bool dimension = false;
  FileKind kind = 0;
};

// An unknown kind or an empty path leaves every flag false and kind 0. A known kind sets only the
// flag its parameter accepts; kind 10 counts as text.
Status KindOfPath(const GImportParameters& p, const std::string& path, PathKind* out) {
  *out = PathKind{};
  bool found = false;
  GLOG_CHECK(GFnutil_FindKindOfPath(path, &out->kind, &found));
  if (!found || path.empty()) {
    out->kind = 0;
    return STATUS_OK;
  }
  out->table = p.acceptTables && out->kind == FILEKIND_TABLE;
  out->text = p.acceptDimensionsAndText && out->kind == 10;
  out->dimension = p.acceptDimensionsAndText && out->kind == FILEKIND_DIMENSION;
  return STATUS_OK;
}

// Only text is matched by another field than the code, and then no items are added.
void KeyRules(GImportParameters* p) {
  // For example, kind 10 with keyField 3 keeps the key and turns addNewItems off, while a
  // dimension file with keyField 3 gets keyField 0 and keeps its addNewItems.
  if (p->kind != 10) p->keyField = 0;
  if (p->keyField != 0) p->addNewItems = false;
}

void Arrange(GImportDialogState* s, const PathKind& k) {
  s->okEnabled = k.table || k.text || k.dimension;
  s->fieldsEnabled = k.text;
  // Adding items is offered for dimension files always, and for text only while the key is field
  // 0.
  s->addEnabled = k.dimension || (k.text && s->params.keyField == 0);
}

}  // namespace

// Checks run in order: the kind must be accepted, the table must have a dimension, and it must not
// be read-only. A table file needs no chosen dimension. Item kinds need a valid dimension that is
// not a time series.
Status GMarvix_CanImportKind(GViewModel* vm, std::int32_t dimension, bool acceptTables, bool acceptDimensionsAndText,
                             FileKind kind, bool* enable) {
  if (vm == nullptr || enable == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *enable = false;
  const bool table = kind == FILEKIND_TABLE && acceptTables;
  const bool items = (kind == FILEKIND_DIMENSION || kind == 10) && acceptDimensionsAndText;
  if (!table && !items) return STATUS_OK;
  std::int32_t count = 0;
  GLOG_CHECK(vm->GetDimensionCount(&count));
  if (count < 1) return STATUS_OK;
  bool readOnly = true;
  GLOG_CHECK(vm->IsReadOnly(&readOnly));
  if (readOnly) return STATUS_OK;
  if (table) {
    *enable = true;
    return STATUS_OK;
  }
  if (dimension < 0 || dimension >= count) return STATUS_OK;
  std::int32_t type = 0;
  GLOG_CHECK(vm->GetDimensionType(dimension, &type));
  *enable = type != ORBIS_DIM_TIME_SERIES;
  return STATUS_OK;
}

Status GMarvix_CanImport(GViewModel* vm, std::int32_t dimension, bool acceptTables, bool acceptDimensionsAndText,
                         bool* enable) {
  if (enable == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *enable = false;
  // Stops at the first kind that can be imported; enable is false when none can.
  for (const FileKind kind : GIMPORT_KINDS) {
    GLOG_CHECK(GMarvix_CanImportKind(vm, dimension, acceptTables, acceptDimensionsAndText, kind, enable));
    if (*enable) break;
  }
  return STATUS_OK;
}

Status GMarvix_UseCodeIndexForImport(GViewModel* vm, const GImportParameters& p, bool* use) {
  if (vm == nullptr || use == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *use = false;
  std::int32_t items = 0, selected = 0, visible = 0;
  GLOG_CHECK(vm->GetItemCount(p.dimension, &items));
  GLOG_CHECK(vm->GetSelectedItemCount(p.dimension, &selected));
  GLOG_CHECK(vm->GetVisibleItemCount(p.dimension, &visible));
  *use = items == selected && items == visible && p.keyField == 0 && p.caseSensitive;
  return STATUS_OK;
}

// --- The dialog ---------------------------------------------------------------------------------

Status GImportdlg_Start(GViewModel* vm, GImportDialogState* s) {
  if (vm == nullptr || s == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  s->fieldNames.clear();
  s->fieldSelection = -1;
  // OK starts enabled only for a preset path. A dimension outside the table leaves fieldNames
  // empty, and Ok then skips the key lookup.
  s->okEnabled = !s->params.path.empty();
  s->fieldsEnabled = false;
  s->addEnabled = false;
  s->focusPath = false;
  std::int32_t count = 0;
  GLOG_CHECK(vm->GetDimensionCount(&count));
  const std::int32_t d = s->params.dimension;
  if (d < 0 || d >= count) return STATUS_OK;
  FieldNames names{&s->fieldNames};
  bool stop = false;
  GLOG_CHECK(vm->EditItemFields(d, AddFieldName, &names, &stop, true, true, true));
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  std::string code;
  // Field 0's name is looked up so the entry with that name can be preselected. If none matches,
  // fieldSelection stays -1 and Ok fails until a field is chosen.
  GLOG_CHECK(GOrbis_GetFieldName(table, d, 0, &code, ORBIS_FIELD_NAME_MAX));
  for (std::size_t i = 0; i < s->fieldNames.size(); ++i) {
    if (s->fieldNames[i] == code) {
      s->fieldSelection = static_cast<std::int32_t>(i);
      break;
    }
  }
  s->params.keyField = 0;
  return STATUS_OK;
}

Status GImportdlg_SetPath(GImportDialogState* s, const std::string& path) {
  if (s == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  PathKind k;
  GLOG_CHECK(KindOfPath(s->params, path, &k));
  // The kind is stored even when it is not acceptable; Arrange then disables OK.
  s->params.path = path;
  s->params.kind = k.kind;
  Arrange(s, k);
  return STATUS_OK;
}

Status GImportdlg_Browse(GViewModel* vm, GImportDialogState* s, bool* chosen) {
  if (vm == nullptr || s == nullptr || chosen == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *chosen = false;
  std::vector<FileKind> kinds;
  GLOG_CHECK(AcceptedKinds(vm, s->params, &kinds));
  if (kinds.empty()) return GLOG_TRACE(STATUS_FAILURE);
  GImportFileDialog dialog(kinds);
  GLOG_CHECK(dialog.Ids().SetTitleId(TEXT_IMPORT_TITLE));
  for (const FileKind kind : kinds) GLOG_CHECK(dialog.AddFileType(kind));
  // The dialog starts at the current path. A cancel returns OK with chosen false and leaves the
  // state unchanged.
  std::string path = s->params.path;
  const Status st = dialog.Run(&path);
  if (st == STATUS_CANCELLED) return STATUS_OK;
  GLOG_CHECK(st);
  GLOG_CHECK(GImportdlg_SetPath(s, path));
  *chosen = true;
  return STATUS_OK;
}

Status GImportdlg_ChooseField(GViewModel* vm, GImportDialogState* s, std::int32_t index) {
  if (vm == nullptr || s == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (index < 0 || static_cast<std::size_t>(index) >= s->fieldNames.size()) return GLOG_TRACE(STATUS_FAILURE);
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  std::int32_t field = 0;
  // The key is the table's field number for the chosen name. New items may be added only when that
  // is field 0, and the controls are rearranged because the add box depends on the key.
  GLOG_CHECK(GOrbis_FindFieldByName(table, s->params.dimension, s->fieldNames[static_cast<std::size_t>(index)], &field));
  s->fieldSelection = index;
  s->params.keyField = field;
  s->params.addNewItems = field == 0;
  PathKind k;
  GLOG_CHECK(KindOfPath(s->params, s->params.path, &k));
  Arrange(s, k);
  return STATUS_OK;
}

Status GImportdlg_Ok(GViewModel* vm, GImportDialogState* s, bool* close) {
  if (vm == nullptr || s == nullptr || close == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *close = false;
  s->focusPath = false;
  GImportParameters& p = s->params;
  // The key field is resolved again from the selection on each OK, so the table's numbering at
  // that moment is what counts.
  if (!s->fieldNames.empty()) {
    if (s->fieldSelection < 0) return GLOG_TRACE(STATUS_FAILURE);
    TableHandle table = ORBIS_NO_TABLE;
    GLOG_CHECK(vm->GetTableHandle(&table));
    GLOG_CHECK(GOrbis_FindFieldByName(table, p.dimension, s->fieldNames[static_cast<std::size_t>(s->fieldSelection)],
                                      &p.keyField));
  }
  // A missing file first: the open tables are compared by the file itself.
  std::error_code error;
  // With the error_code overload a failing check does not throw; it counts as a missing file.
  if (p.path.empty() || !std::filesystem::is_regular_file(p.path, error)) {
    GLOG_CHECK(GLangm_MessageBox(2, TEXT_IMPORT_NO_FILE));
    s->focusPath = true;
    return STATUS_OK;
  }
  TableHandle open = ORBIS_NO_TABLE;
  bool found = false;
  // A path already open as a table is refused, and focus returns to the path box.
  GLOG_CHECK(GOrbis_FindOpenTable(p.path, &open, &found));
  if (found) {
    GLOG_CHECK(GLangm_MessageBox(2, TEXT_IMPORT_TABLE_OPEN, p.path));
    s->focusPath = true;
    return STATUS_OK;
  }
  // The kind is read again from the file itself, then KeyRules normalises the key and the add
  // flag.
  GLOG_CHECK(GFnutil_GetKindOfPath(p.path, &p.kind));
  KeyRules(&p);
  *close = true;
  return STATUS_OK;
}

// --- The commands -------------------------------------------------------------------------------

Status GMarvix_ImportIntoDimension(GImportDialogRunner& dialog, GViewModel* vm, std::int32_t dimension,
                                   GJobStatus* job) {
  bool enable = false;
  // When no kind can be imported, the command answers cancelled without showing the dialog.
  GLOG_CHECK(GMarvix_CanImport(vm, dimension, false, true, &enable));
  if (!enable) return STATUS_CANCELLED;
  GImportParameters p;
  p.dimension = dimension;
  p.acceptDimensionsAndText = true;
  // The "DOS text" box starts as the program writes its own text files, so that an item list
  // exported here comes back unchanged.
  p.oemText = GExport_PreferredCharset() == GExportCharset::Oem;
  const Status ran = dialog.Run(vm, &p);
  if (ran == STATUS_CANCELLED) return ran;
  GLOG_CHECK(ran);
  KeyRules(&p);
  // The dialog may return a table file; only text and dimension files are taken here.
  if (p.kind != 10 && p.kind != FILEKIND_DIMENSION) {
    GLOG_CHECK(GLangm_MessageBox(2, TEXT_IMPORT_WRONG_KIND, p.path));
    return STATUS_CANCELLED;
  }
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  bool index = false;
  GLOG_CHECK(GMarvix_UseCodeIndexForImport(vm, p, &index));
  // Any existing code index is dropped first. A new one is built only when every item is selected
  // and visible, and it is dropped again after the import.
  GLOG_CHECK(GOrbis_DropCodeIndex(table, dimension));
  if (index) GLOG_CHECK(GOrbis_BuildCodeIndex(table, dimension));
  GImportResult result;
  Status st = STATUS_OK;
  // If Begin fails, the import is skipped; the index is still dropped, and Begin's status is
  // returned.
  if (job != nullptr) st = job->Begin(true);
  if (st == STATUS_OK) {
    if (job != nullptr) {
      p.job = job;
      // Progress lines go to the job as IMPORT_JOB_LINES with their percentage.
      p.reportLines = [job](std::int32_t lines, std::int32_t percent) {
        return job->ReportValue(IMPORT_JOB_LINES, lines, percent);
      };
    }
    st = p.kind == FILEKIND_DIMENSION ? GMarvix_ImportDimensionFile(vm, p, &result)
                                      : GMarvix_ImportDelimitedText(vm, p, &result);
    if (job != nullptr) {
      const Status ended = job->End();
      // The first failure wins: End's and the final drop's results count only when everything
      // before them succeeded.
      if (st == STATUS_OK) st = ended;
    }
  }
  if (index) {
    const Status dropped = GOrbis_DropCodeIndex(table, dimension);
    if (st == STATUS_OK) st = dropped;
  }
  // OK and cancelled are returned without a trace; every other status is traced.
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}

Status GMarvix_ImportIntoTable(GImportDialogRunner& dialog, GViewModel* vm, GJobStatus* job) {
  std::int32_t dimension = -1;
  bool has = false;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(vm->GetCurrentDimensionIfAny(&dimension, &has));
  // Without a current dimension, -1 is passed on; CanImportKind needs no dimension for a table
  // file.
  if (!has) dimension = -1;
  bool enable = false;
  GLOG_CHECK(GMarvix_CanImport(vm, dimension, true, false, &enable));
  if (!enable) return STATUS_CANCELLED;
  GImportParameters p;
  p.dimension = dimension;
  p.acceptTables = true;
  const Status ran = dialog.Run(vm, &p);
  if (ran == STATUS_CANCELLED) return ran;
  GLOG_CHECK(ran);
  if (p.kind != FILEKIND_TABLE) {
    GLOG_CHECK(GLangm_MessageBox(2, TEXT_IMPORT_WRONG_KIND, p.path));
    return STATUS_CANCELLED;
  }
  // A failed Begin returns before anything is merged.
  if (job != nullptr) GLOG_CHECK(job->Begin(true));
  Status st = vm->MergeTableFile(p.path);
  if (job != nullptr) {
    const Status ended = job->End();
    if (st == STATUS_OK) st = ended;
  }
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}
