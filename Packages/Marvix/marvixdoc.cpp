#include "Marvix/marvixdoc.h"

#include <climits>
#include <filesystem>
#include <limits.h>
#include <stdlib.h>

#include <wx/utils.h>

#include "Fnutil/fnkind.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Ldqxu/ldqxu.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixview.h"
#include "Marvix/report.h"
#include "Nfile/nfile.h"
#include "Nodex/nodex.h"
#include "Orbis/orbistable.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Shellutil/qxutils.h"
#include "Wx/wxtext.h"

wxIMPLEMENT_DYNAMIC_CLASS(GMarvixDoc, wxDocument);

namespace {

// The table layer names a file by a path of fewer than GNFILE_MAX_PATH characters. A longer path
// is refused here in words: the kind check cannot read its extension and took the table for a
// file of no known kind. True when the path was refused (and said to be too long).
bool RefusedAsTooLong(const std::string& path) {
  if (path.size() < GNFILE_MAX_PATH) return false;
  const std::string text = "The file " + GWx_FromWx(GWx_PathToWx(path)) + " cannot be opened: its path has " +
                           std::to_string(path.size()) + " characters, and the program opens files whose path has at most " +
                           std::to_string(GNFILE_MAX_PATH - 1) + ".";
  (void)GMarvix_ShowMessage(GMarvix_MainFrame(), text, STATUS_FAILURE);
  return true;
}

}  // namespace

GMarvixDoc::GMarvixDoc() : model_(GMarvix_MakeDocTableModel()) {}

GMarvixDoc::~GMarvixDoc() {
  if (model_) {
    const Status st = model_->ReleaseTable();
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
}

wxString GMarvixDoc::GetUserReadableName() const {
  return title_.empty() ? wxDocument::GetUserReadableName() : GWx_ToWx(title_);
}

bool GMarvixDoc::OnOpenDocument(const wxString& filename) { return OpenDocumentAt(GWx_PathFromWx(filename)); }

bool GMarvixDoc::OpenDocumentAt(const std::string& path) {
  Status st = OpenPath(path);
  // The views were made before the table was open: their first update comes now. A table that
  // opens but cannot be shown (a damaged dimension or item component) fails the open as a whole.
  for (wxView* v : GetViewsVector()) {
    if (st != STATUS_OK) break;
    if (auto* view = dynamic_cast<GMarvixView*>(v)) st = view->OnTableOpened();
  }
  if (st == STATUS_OK) return true;
  if (st != STATUS_CANCELLED) GLOG_TRACE(st);
  openFailure_ = st;
  return false;
}

Status GMarvixDoc::OpenPath(const std::string& given) {
  // A name relative to the folder the program started in is kept whole: the summary's folder, the
  // title and the check for a table already open need the folder too.
  std::string path = given;
  if (!given.empty() && given.front() != '/') {
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(given, ec);
    if (!ec) path = whole.lexically_normal().string();
  }
  path_ = path;
  if (RefusedAsTooLong(path)) return STATUS_CANCELLED;
  bool exists = false;
  if (GNfile_Exists(path.c_str(), &exists) != STATUS_OK) exists = false;
  if (!exists) return GLangm_MessageBoxCancel(1, GDOC_TEXT_MISSING, path);
  if (std::error_code ec; std::filesystem::is_directory(path, ec)) return GLangm_MessageBoxCancel(1, GDOC_TEXT_FOLDER, path);
  GLOG_CHECK(SetUnsaved(false));
  switch (GMarvix_OpenActionOfPath(path)) {
    case GOpenAction::DimensionFile:
      state_ = GDOC_DIMENSION_FILE;
      GLOG_CHECK(OpenTable(path));
      break;
    case GOpenAction::Table:
      GLOG_CHECK(OpenTable(path));
      break;
    case GOpenAction::ExtractDefinition: {
      std::string temp;
      GLOG_CHECK(GFnutil_MakeTempPath(&temp, FILEKIND_TABLE));
      // The temporary name was created empty; the new table takes its place.
      GLOG_CHECK(GNfile_Delete(temp.c_str()));
      TableHandle handle = ORBIS_NO_TABLE;
      GLOG_CHECK(GOrbis_CreateTable(temp, &handle, 0));
      model_->AttachTable(handle);
      GLOG_CHECK(SetUnsaved(true));
      state_ = GDOC_EXTRACT_TABLE;
      model_->SetTableStateFlag(true);
      break;
    }
    case GOpenAction::BuildDefinition: {
      // A build definition never opens as a document: its data source is read first (a file
      // without one, or one that cannot be read, ends the open with the reader's status and
      // message), then the user is told how to build from it.
      std::string source;
      GLOG_CHECK(GLdqxu_ReadDefinitionSource(path, &source));
      return GLangm_MessageBoxCancel(1, GDOC_TEXT_BUILD_DEFINITION, path);
    }
    case GOpenAction::Unsupported:
      return GLangm_MessageBoxCancel(1, GDOC_TEXT_UNSUPPORTED, path);
  }
  return UpdateTitle();
}

Status GMarvixDoc::OpenTable(const std::string& path) {
  TableHandle handle = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_OpenTable(path, 0, &handle));
  model_->AttachTable(handle);
  std::int32_t mode = 0;
  GLOG_CHECK(GOrbis_GetAccessMode(handle, &mode));
  bool protect41 = false;
  GLOG_CHECK(GPrefs_ReadWriteProtect41(&protect41));
  std::int32_t version = 0;
  GLOG_CHECK(GOrbis_GetFormatVersion(handle, &version));
  if (protect41 && mode == ORBIS_ACCESS_WRITE && version == ORBIS_FORMAT_VERSION_SHORT) {
    GLOG_CHECK(model_->ReleaseTable());
    GLOG_CHECK(GOrbis_OpenTable(path, 2, &handle));
    model_->AttachTable(handle);
  }
  return STATUS_OK;
}

bool GMarvixDoc::OnCloseDocument() {
  try {
    return wxDocument::OnCloseDocument();
  } catch (...) {
    GLog_CaughtToStatus(__FILE__, __LINE__);
    return true;
  }
}

bool GMarvixDoc::OnSaveModified() {
  // The document's close and then its table view's close both come here: one closing, one question.
  if (closeAgreed_) return true;
  closeAgreed_ = AskBeforeClose();
  return closeAgreed_;
}

bool GMarvixDoc::AskBeforeClose() {
  GMarvixView* view = GetFirstView() != nullptr ? dynamic_cast<GMarvixView*>(GetFirstView()) : nullptr;
  if (view == nullptr) return true;
  bool mayClose = true;
  const Status st = view->QuerySaveTable(&mayClose);
  if (st == STATUS_OK) return mayClose && MayCloseUnwritten();
  if (st == STATUS_CANCELLED) return false;
  const Status shown = GMarvix_ReportError(view->GetFrame(), st, false);
  if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
  int answer = GLANGM_ANSWER_NO;
  const Status asked = GLangm_Question(GLANGM_ASK_YES_NO, &answer, GDOC_TEXT_CLOSE_ANYWAY);
  if (asked != STATUS_OK) {
    GLOG_TRACE(asked);
    return mayClose;
  }
  return answer == GLANGM_ANSWER_YES;
}

Status GMarvixDoc::GetState(int* out) const {
  *out = state_;
  return STATUS_OK;
}

Status GMarvixDoc::SetState(int state, bool temporary) {
  state_ = state;
  model_->SetTableStateFlag(temporary);
  GLOG_CHECK(UpdateTitle());
  return STATUS_OK;
}

bool GMarvixDoc::MayCloseUnwritten() {
  const Status st = Commit(true);
  if (st == STATUS_OK) return true;
  std::string said;
  (void)GLog_GetMessage(&said);
  const std::string text = said + "\n\nClose the table anyway? The changes that could not be written are lost.";
  GBoxResult pressed = GBoxResult::No;
  const Status shown = GLangm_ShowBox(text, GBoxButtons::YesNo, GBoxIcon::Warning, &pressed);
  if (shown != STATUS_OK) {
    GLOG_TRACE(shown);
    return false;
  }
  return pressed == GBoxResult::Yes;
}

Status GMarvixDoc::CommitChanges() { return Commit(false); }

Status GMarvixDoc::Commit(bool closing) {
  const TableHandle table = model_->GetTableHandle();
  if (table == ORBIS_NO_TABLE || !GOrbis_IsHandleOpen(table)) return STATUS_OK;
  if (unsaved_ || model_->GetTableStateFlag()) return STATUS_OK;
  bool readOnly = true;
  GLOG_CHECK(model_->IsReadOnly(&readOnly));
  if (readOnly) return STATUS_OK;
  const Status st = GOrbis_CommitChanges(table);
  if (st == STATUS_OK || st == NODEX_CHANGE_FAILED || st == ORBIS_READ_ONLY) {
    commitFailure_ = STATUS_OK;
    return STATUS_OK;
  }
  // The same failure again (a full disk at every command) is not shown again until the close.
  if (st == commitFailure_ && !closing) return STATUS_OK;
  commitFailure_ = st;
  std::string said;
  (void)GLog_GetMessage(&said);
  std::string path;
  if (GOrbis_GetTablePath(table, &path, 4096) != STATUS_OK) path = path_;
  if (said.find(path) == std::string::npos) {
    const std::string text = "The changes to " + path + " could not be written to the file (status " +
                             std::to_string(st) + ")." +
                             (closing ? "" : " They stay in the open table and are tried again after the next command and at its close.") +
                             (said.empty() ? "" : " " + said);
    (void)GLog_SetMessage(text.c_str());
  } else if (st == STATUS_NFILE_NOT_FOUND && !closing) {
    // The file is gone from under the table: what the table holds can still be saved elsewhere.
    (void)GLog_SetMessage((said + " Save view can save the table under another name.").c_str());
  }
  return GLOG_TRACE(st);
}

Status GMarvixDoc::IsUnsaved(bool* out) const {
  *out = unsaved_;
  return STATUS_OK;
}

Status GMarvixDoc::SetUnsaved(bool unsaved) {
  unsaved_ = unsaved;
  return STATUS_OK;
}

Status GMarvixDoc::BuildTitle(std::string* out) const {
  GTitleFacts f;
  f.state = state_;
  f.temporary = model_->GetTableStateFlag();
  GLOG_CHECK(model_->GetTableTitle(&f.tableTitle));
  GLOG_CHECK(GPrefs_ReadDisplayTitle(&f.displayTitle));
  GLOG_CHECK(GOrbis_GetTablePath(model_->GetTableHandle(), &f.tablePath, PATH_MAX));
  GLOG_CHECK(model_->IsReadOnly(&f.readOnly));
  // The definition a table was made for is the file the document was opened from.
  if (state_ == GDOC_EXTRACT_TABLE) f.definitionPath = path_;
  // A title is text of the code page, shown as such; a path holds the bytes the file system names
  // the file by, so a name beyond ASCII ("m\xC3\xB6nthly.qxt") would show as two letters each.
  f.tablePath = GWx_FromWx(GWx_PathToWx(f.tablePath));
  f.definitionPath = GWx_FromWx(GWx_PathToWx(f.definitionPath));
  GLOG_CHECK(GMarvix_BuildTitleFrom(f, out));
  return STATUS_OK;
}

Status GMarvixDoc::UpdateTitle() {
  std::string title;
  GLOG_CHECK(BuildTitle(&title));
  title_ = title;
  SetTitle(GWx_ToWx(title));
  for (wxView* view : GetViewsVector()) view->OnChangeFilename();
  return STATUS_OK;
}

Status GMarvixDoc::FindTableView(GMarvixView** out, bool* found) const {
  *found = false;
  for (wxView* v : GetViewsVector()) {
    auto* view = dynamic_cast<GMarvixView*>(v);
    if (view == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    int kind = 0;
    if (view->GetViewKind(&kind) == STATUS_OK && kind == GVIEW_TABLE) {
      *out = view;
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

Status GMarvixDoc::IsFindByRange(bool* out) const {
  *out = find_.field == -1;
  return STATUS_OK;
}

Status GMarvixDoc::GetFindRange(bool* flag, int* dimension, bool* hasLow, double* low, bool* hasHigh,
                                double* high) const {
  if (find_.field != -1) {
    *flag = false;
    return STATUS_OK;
  }
  *dimension = find_.dimension;
  *hasLow = find_.hasLow;
  *low = find_.low;
  *hasHigh = find_.hasHigh;
  *high = find_.high;
  return STATUS_OK;
}

Status GMarvixDoc::GetFindText(bool* flag, int* dimension, int* field, std::string* text) const {
  if (find_.field == -1) {
    *flag = false;
    return STATUS_OK;
  }
  *flag = true;
  *dimension = find_.dimension;
  *field = find_.field;
  *text = find_.text;
  return STATUS_OK;
}

Status GMarvixDoc::GetFindDimensionAndField(int* dimension, int* field) const {
  *dimension = find_.dimension;
  *field = find_.field;
  return STATUS_OK;
}

Status GMarvixDoc::SetFindField(int field) {
  if (find_.field != field) find_.field = field;
  return STATUS_OK;
}

Status GMarvixDoc::ReadAuthorSetting(std::string* out) {
  *out = GPosix_GetPrivateProfileString(GMarvix_SettingsSection().c_str(), "Author", "", 256, GMARVIX_SETTINGS_FILE);
  return STATUS_OK;
}

Status GMarvix_WriteAuthorSetting(const char* author) {
  const Status st = GPosix_WritePrivateProfileString(GMarvix_SettingsSection().c_str(), "Author", author,
                                                     GMARVIX_SETTINGS_FILE);
  if (st != STATUS_OK) GLOG_TRACE(st);
  return STATUS_OK;
}

Status GMarvix_OpenFileInNewWindow(wxWindow* owner, const std::string& path, wxWindow** view) {
  if (path.empty()) return GLOG_TRACE(STATUS_FAILURE);
  if (RefusedAsTooLong(path)) return STATUS_CANCELLED;
  Status result = STATUS_OK;
  {
    FileKind kind = 0;
    Status st = GFnutil_GetKindOfPath(path, &kind);
    wxBusyCursor wait;
    if (st != STATUS_OK) {
      result = GLOG_TRACE(st);
    } else if (kind < 1 || kind > 3) {
      result = GLangm_MessageBoxCancel(1, GDOC_TEXT_KIND_NOT_OPENED, path);
    } else {
      GMarvixDoc* doc = GMarvix_App().OpenDocumentFile(path);
      if (doc == nullptr) {
        result = STATUS_CANCELLED;
      } else if (doc->GetViewsVector().size() != 1) {
        result = GLOG_TRACE(STATUS_FAILURE);
      } else {
        *view = doc->GetFirstView()->GetFrame();
      }
    }
  }
  if (GMarvix_MainFrame() != nullptr) GMarvix_MainFrame()->RedrawMenuBar();
  (void)owner;
  return result;
}

Status GMarvix_OpenTableFile(wxWindow* owner, const std::string& path, wxWindow** view, bool flag) {
  FileKind kind = 0;
  Status st = GFnutil_GetKindOfPath(path, &kind);
  if (st != STATUS_OK) {
    // A kind outside the table is the new window's own message (text 120 or the kind failure).
    st = GMarvix_OpenFileInNewWindow(owner, path, view);
    return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  if (kind == 1 || kind == 2) {
    char resolved[PATH_MAX];
    TableHandle handle = ORBIS_NO_TABLE;
    bool found = false;
    if (::realpath(path.c_str(), resolved) != nullptr &&
        GOrbis_FindOpenTable(resolved, &handle, &found) == STATUS_OK && found) {
      GMainFrame* frame = GMarvix_MainFrame();
      GMarvixView* shown = frame != nullptr ? frame->FindViewOfTable(handle) : nullptr;
      if (shown != nullptr) {
        frame->ActivateView(shown);
        *view = shown->GetFrame();
        if (frame != nullptr) frame->SetFocus();
        return STATUS_OK;
      }
    }
  }
  st = GMarvix_OpenFileInNewWindow(owner, path, view);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  if (kind != 3 && GMarvix_MainFrame() != nullptr) GMarvix_MainFrame()->SetFocus();
  (void)flag;
  return STATUS_OK;
}

Status GMarvix_CloseWindowTable(wxWindow* window) {
  GMainFrame* frame = GMarvix_MainFrame();
  GShellViewModel* model = nullptr;
  if (frame == nullptr || frame->GetActiveViewModel(&model) != STATUS_OK || window == nullptr) {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  GLOG_CHECK(model->ReleaseTableData());
  GLOG_CHECK(model->ReleaseTable());
  return STATUS_OK;
}
