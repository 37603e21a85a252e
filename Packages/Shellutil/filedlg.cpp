/*
 * Implements the file dialogs. A dialog gathers its kinds in filter_, its ids in ids_ and a
 * default extension, and Run packs these, with the title, folder, name and the filter's type list,
 * into a GFileRequest for GLangm_ChooseFile. That call hands each name the user accepts back
 * through request.accept, which restores the default extension, reports a type change and runs
 * OnFileNameOK. OnFileNameOK completes the extension, then asks ConfirmChosenFile for the dialog
 * kind and after it CheckChosenFile for the caller. The open and save subclasses differ in their
 * template id, their confirmation and, for saving, their reaction to a type change.
 */
#include "Shellutil/filedlg.h"

#include <sys/stat.h>

#include "Fnutil/fnutil.h"
#include "Help/help.h"
#include "Kutil/kutilscan.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"

GFileDialogIds::GFileDialogIds() = default;
GFileDialogIds::~GFileDialogIds() = default;

Status GFileDialogIds::SetTitleId(TextId id) {
  std::string text;
  // The text is fetched only to prove it exists in the current bundle; only the id is stored.
  if (GLangm_GetText(id, &text) != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
  hasTitle_ = true;
  title_ = id;
  return STATUS_OK;
}

Status GFileDialogIds::GetTitleId(bool* has, TextId* id) const {
  if (has == nullptr || id == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *has = hasTitle_;
  *id = title_;
  return STATUS_OK;
}

Status GFileDialogIds::Assign(const GFileDialogIds& other) {
  // The GResid part is copied first, so a failure there leaves the title as it was.
  GLOG_CHECK(GResid::Assign(other));
  hasTitle_ = other.hasTitle_;
  title_ = other.title_;
  return STATUS_OK;
}

GFileDialog::GFileDialog(bool open, bool checkOverwrite) : checkOverwrite_(checkOverwrite), open_(open) {}
GFileDialog::~GFileDialog() = default;

Status GFileDialog::AddFileType(FileKind kind) {
  GLOG_CHECK(filter_.AddKind(kind));
  return STATUS_OK;
}

Status GFileDialog::SetDefaultExtension(const std::string& ext) {
  // substr keeps at most three characters, so "jpeg" becomes "jpe"; a shorter ext is kept whole.
  defaultExtension_ = ext.substr(0, 3);
  return STATUS_OK;
}

Status GFileDialog::SelectFileType(FileKind kind) {
  std::int32_t index = 0;
  bool found = false;
  GLOG_CHECK(filter_.FindKind(kind, &index, &found));
  // A kind that is not offered leaves the preselected type unchanged.
  if (found) typeIndex_ = index;
  return STATUS_OK;
}

Status GFileDialog::CheckChosenFile(const std::string&, bool* ok) {
  *ok = true;
  return STATUS_OK;
}

Status GFileDialog::ConfirmChosenFile(const std::string&, bool* ok) {
  *ok = true;
  return STATUS_OK;
}

void GFileDialog::OnFileTypeChanged(int) {}

Status GFileDialog::OnFileNameOK(std::string* path, int typeIndex, bool* ok) {
  *ok = false;
  std::string name;
  GLOG_CHECK(GFnutil_GetFileName(*path, &name));
  // A path with no file name part is refused without asking either check, and *ok stays false.
  if (name.empty()) return STATUS_OK;
  // Example: with default extension "txt", "report" becomes "report.txt". The name is taken again
  // because the path may have grown.
  if (name.find('.') == std::string::npos && !defaultExtension_.empty()) *path += "." + defaultExtension_;
  GLOG_CHECK(GFnutil_GetFileName(*path, &name));
  FileKind kind = 0;
  GLOG_CHECK(filter_.GetKindAt(typeIndex, &kind));
  // A name still without an extension takes the selected kind's (the all-files type has none).
  if (name.find('.') == std::string::npos) GLOG_CHECK(GFnutil_SetExtensionForKind(path, kind));
  bool confirmed = false;
  GLOG_CHECK(ConfirmChosenFile(*path, &confirmed));
  // A refusal by the dialog-kind check skips the caller's check and leaves *ok false, so the
  // dialog stays open.
  if (!confirmed) return STATUS_OK;
  GLOG_CHECK(CheckChosenFile(*path, ok));
  // chosenKind_ changes only for a name that both checks accepted.
  if (*ok) chosenKind_ = kind;
  return STATUS_OK;
}

Status GFileDialog::Run(std::string* path) {
  if (path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GFileRequest request;
  request.open = open_;
  bool hasTitle = false;
  TextId titleId{0};
  GLOG_CHECK(ids_.GetTitleId(&hasTitle, &titleId));
  // A title id whose text has gone fails the run before anything is shown.
  if (hasTitle && GLangm_GetText(titleId, &request.title) != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
  DialogTemplateId templateId = 0;
  GLOG_CHECK(ids_.GetTemplateId(&templateId));
  bool hasHelp = false;
  HelpContextId helpId = 0;
  GLOG_CHECK(ids_.GetHelpId(&hasHelp, &helpId));
  // Without a help id, the title id is used as the help context, or else the template id.
  // GetTemplateId above has already failed with 8590 if no template id is set.
  if (!hasHelp) helpId = hasTitle ? titleId.value : templateId;
  if (!path->empty()) {
    GLOG_CHECK(GFnutil_GetFolder(*path, &request.folder));
    GLOG_CHECK(GFnutil_GetFileName(*path, &request.name));
  }
  std::string text;
  GLOG_CHECK(filter_.GetText(&text));
  // Pairs of a description and a pattern, each ending in a zero byte.
  for (std::size_t at = 0; at < text.size() && text[at] != '\0';) {
    const std::size_t descEnd = text.find('\0', at);
    if (descEnd == std::string::npos) break;
    const std::size_t patEnd = text.find('\0', descEnd + 1);
    if (patEnd == std::string::npos) break;
    // Example: "Text\0*.txt\0\0" gives one type, {"Text", "*.txt"}. A description without its
    // pattern is dropped.
    request.types.push_back({text.substr(at, descEnd - at), text.substr(descEnd + 1, patEnd - descEnd - 1)});
    at = patEnd + 1;
  }
  request.typeIndex = typeIndex_;
  request.checkBoxes = checkBoxes_;
  request.extensionFollowsType = extensionFollowsType_;
  // Captured by value, so each accept call starts from the default extension the run began with. A
  // type change is judged against the type preselected at the start, not the type of the previous
  // attempt.
  const int firstType = typeIndex_;
  const std::string extensionBefore = defaultExtension_;
  request.accept = [this, firstType, extensionBefore](std::string* chosen, int typeIndex, bool* ok) -> Status {
    defaultExtension_ = extensionBefore;
    if (typeIndex != firstType) OnFileTypeChanged(typeIndex);
    return OnFileNameOK(chosen, typeIndex, ok);
  };
  // The help context stays pushed for exactly the dialog's time. It is popped whatever the dialog
  // answered, before any status is checked.
  GLOG_CHECK(GHelp_PushContext(helpId));
  std::string chosen;
  const Status st = GLangm_ChooseFile(request, &chosen, nullptr);
  const Status popped = GHelp_PopContext();
  // Restored so that a run leaves defaultExtension_ as it found it, even after a type change in a
  // save dialog.
  defaultExtension_ = extensionBefore;
  // A cancel returns untraced and leaves *path unchanged.
  if (st == STATUS_CANCELLED) return st;
  GLOG_CHECK(st);
  GLOG_CHECK(popped);
  *path = chosen;
  return STATUS_OK;
}

Status GFileDialog::RunWithIds(std::string* path, const GFileDialogIds& ids) {
  bool hasTitle = false;
  TextId titleId{0};
  GLOG_CHECK(ids.GetTitleId(&hasTitle, &titleId));
  // Only the ids set in ids replace this dialog's own. Unset ones keep what ids_ holds, such as
  // the template id set by a subclass constructor.
  if (hasTitle) GLOG_CHECK(ids_.SetTitleId(titleId));
  bool has = false;
  DialogTemplateId templateId = 0;
  GLOG_CHECK(ids.FindTemplateId(&has, &templateId));
  if (has) GLOG_CHECK(ids_.SetTemplateId(templateId));
  HelpContextId helpId = 0;
  GLOG_CHECK(ids.GetHelpId(&has, &helpId));
  if (has) GLOG_CHECK(ids_.SetHelpId(helpId));
  return Run(path);
}

GFileOpenDialog::GFileOpenDialog() : GFileDialog(true, false) {
  // A constructor has no status to return, so a failure here is only traced.
  if (Ids().SetTemplateId(GFILEDIALOG_OPEN_TEMPLATE) != STATUS_OK) GLOG_TRACE(STATUS_FAILURE);
}

Status GFileOpenDialog::ConfirmChosenFile(const std::string& path, bool* ok) {
  struct stat st {};
  *ok = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (!*ok) GLOG_CHECK(GLangm_MessageBox(0, TEXT_FILEDIALOG_NO_FILE, path.c_str()));
  return STATUS_OK;
}

GFileSaveDialog::GFileSaveDialog(bool checkOverwrite) : GFileDialog(false, checkOverwrite) {
  if (Ids().SetTemplateId(GFILEDIALOG_SAVE_TEMPLATE) != STATUS_OK) GLOG_TRACE(STATUS_FAILURE);
}

Status GFileSaveDialog::ConfirmChosenFile(const std::string& path, bool* ok) {
  *ok = true;
  // Without the overwrite check, any name passes.
  if (!checkOverwrite_) return STATUS_OK;
  bool exists = false;
  GLOG_CHECK(GNfile_Exists(path, &exists));
  if (!exists) return STATUS_OK;
  // The answer starts as No, so only an explicit Yes accepts an existing file.
  int answer = GLANGM_ANSWER_NO;
  GLOG_CHECK(GLangm_Question(GLANGM_ASK_YES_NO, &answer, TEXT_FILEDIALOG_REPLACE, path.c_str()));
  *ok = answer == GLANGM_ANSWER_YES;
  return STATUS_OK;
}

void GFileSaveDialog::OnFileTypeChanged(int typeIndex) {
  FileKind kind = 0;
  // The all-files type (kind 0), and an index that GetKindAt refuses, keep the current default
  // extension.
  if (filter_.GetKindAt(typeIndex, &kind) != STATUS_OK || kind == 0) return;
  std::string ext;
  if (GFnutil_GetKindExtension(kind, &ext) == STATUS_OK) defaultExtension_ = ext.substr(0, 3);
}

Status GKutil_AskCodeTablePath(const std::string& path, std::string* chosen) {
  if (chosen == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GLangm_MessageBox(1, GKUTIL_TEXT_SCAN_ASK_PATH, path));
  constexpr FileKind kTableKind = 2;
  GFileSaveDialog dialog(true);
  GLOG_CHECK(dialog.AddFileType(kTableKind));
  std::string name = path;
  const Status st = dialog.Run(&name);
  // A cancel passes through untraced and other failures are traced. *chosen is written only on
  // success.
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  *chosen = name;
  return STATUS_OK;
}
