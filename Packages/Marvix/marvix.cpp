/*
 * Holds the program-wide settings section and product title, small start-up decisions, and the
 * application object's services: switching the interface language, the once-only error report, the
 * recent-file list in memory and in the settings file, opening a table through the table template,
 * File > Open and the about box. File > Open runs its dialog, opens through OpenDocumentFile, then
 * saves the folder and type and puts the path at the top of the recent list. A count of modal
 * dialogs, kept by a toolkit hook, lets ReportErrorOnce stay quiet while a box is up.
 */
#include "Marvix/marvix.h"

#include <wx/modalhook.h>
#include <wx/sizer.h>

#include "Dialog/dialog.h"
#include "Fnutil/fnutil.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/mvxhelp.h"
#include "Marvix/report.h"
#include "Marvix/viewutil.h"
#include "Posix/profile.h"
#include "Shellutil/filedlg.h"
#include "Shellutil/qxutils.h"
#include "Wx/wxboxes.h"
#include "Wx/wxtext.h"

namespace {
std::string g_section = GMARVIX_DEFAULT_SECTION;
std::string g_productTitle;

// Folds only the ASCII letters A to Z; every other byte, including those of a multibyte name, must
// match exactly, and strings of different length never match.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const std::string& GMarvix_SettingsSection() { return g_section; }
// A longer name is cut: a 40-character name keeps its first 31 characters, a shorter one is kept
// whole.
void GMarvix_SetSettingsSection(const std::string& name) { g_section = name.substr(0, 31); }
const std::string& GMarvix_ProductTitle() { return g_productTitle; }

// Example: 1 gives 3; any other value (0, 2, 3) passes through unchanged.
int GMarvix_MainShowCommand(int given) { return given == 1 ? 3 : given; }

bool GMarvix_OpenCatalogueAtStart(const std::string& value, bool filesNamed) {
  // "True" or "t" gives true, "false" or an empty value false; whatever the value, a named file
  // wins.
  return !filesNamed && !value.empty() && (value[0] == 'T' || value[0] == 't');
}

// Only the first equal entry moves, keeping its own spelling rather than path's; an empty list or
// no match leaves the list as it was.
void GMarvix_MoveRecentToTop(std::vector<std::string>* list, const std::string& path) {
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (EqualNoCase((*list)[i], path)) {
      std::string entry = (*list)[i];
      list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
      list->insert(list->begin(), entry);
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------

GShellApp& GMarvix_App() { return *static_cast<GShellApp*>(wxApp::GetInstance()); }

GShellApp::GShellApp() = default;
GShellApp::~GShellApp() = default;

// The language is set first so that the help file and the reloaded menus come in it; a language
// that fails stops before the menus, and without a main frame the call fails after the help step.
Status GShellApp::ApplyInterfaceLanguage(LanguageNumber language) {
  GLOG_CHECK(GLangm_SetLanguage(language));
  // Help that cannot be set up is traced; the program goes on without it.
  const Status help = GMarvix_SetHelpFile(language);
  if (help != STATUS_OK) GLOG_TRACE(help);
  GMainFrame* frame = GMarvix_MainFrame();
  if (frame == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(frame->ReloadMenus());
  return STATUS_OK;
}

Status GShellApp::SetApplicationName(const std::string& name) {
  g_productTitle = name;
  GWxMessageBoxes::SetCaption(name);
  SetAppDisplayName(GWx_ToWx(name));
  return STATUS_OK;
}

namespace {

// Counts the modal boxes and dialogs that are up (every one the toolkit shows modally passes here).
class GModalDialogCount : public wxModalDialogHook {
 public:
  GModalDialogCount() { Register(); }
  int Open() const { return open_; }

 protected:
  // Returning wxID_NONE lets the dialog show as usual; Exit keeps the count from going below zero.
  int Enter(wxDialog*) override {
    ++open_;
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {
    if (open_ > 0) --open_;
  }

 private:
  int open_ = 0;
};
// A static object, registered as it is built, so every modal dialog from start-up on is counted.
GModalDialogCount g_modalDialogs;

}  // namespace

// OK and cancelled pass through untouched; only the first failure of the run gets a box, and the
// caller's status comes back unless showing the box itself failed.
Status GShellApp::ReportErrorOnce(Status status) {
  if (status == STATUS_OK || status == STATUS_CANCELLED) return status;
  if (reportedOnce_) return status;
  // While a box or dialog is up, an update that fails follows from the state that box is about,
  // whose reason it gives: the failure stays in the trail, and no second box comes on top of it.
  if (g_modalDialogs.Open() > 0) return status;
  // Set before the box shows, so a failure raised while the report is up is not reported again.
  reportedOnce_ = true;
  const Status st = GMarvix_ReportError(nullptr, status, true);
  return st == STATUS_OK || st == STATUS_CANCELLED ? status : GLOG_TRACE(st);
}

// Unlike GMarvix_MoveRecentToTop this adds a path: [a,b,c,d] plus e gives [e,a,b,c]; plus C gives
// [C,a,b,d], the new spelling replacing the old.
Status GShellApp::AddRecentFile(const std::string& path) {
  for (std::size_t i = 0; i < recent_.size(); ++i) {
    if (EqualNoCase(recent_[i], path)) {
      recent_.erase(recent_.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  recent_.insert(recent_.begin(), path);
  if (recent_.size() > GMARVIX_RECENT_FILES) recent_.resize(GMARVIX_RECENT_FILES);
  return STATUS_OK;
}

void GShellApp::AddToRecentFileList(const char* path) {
  if (path == nullptr) {
    GLOG_TRACE(5008);
    return;
  }
  GMarvix_MoveRecentToTop(&recent_, path);
}

// Reads keys Recent1 to Recent4; empty values are skipped, so Recent1 and Recent3 alone give a
// list of two.
Status GShellApp::LoadRecentFileList() {
  recent_.clear();
  for (int i = 1; i <= GMARVIX_RECENT_FILES; ++i) {
    const std::string key = "Recent" + std::to_string(i);
    const std::string value =
        GPosix_GetPrivateProfileString(GMarvix_SettingsSection().c_str(), key.c_str(), "", 261, GMARVIX_SETTINGS_FILE);
    if (!value.empty()) recent_.push_back(value);
  }
  return STATUS_OK;
}

// Writes one key per entry, stopping at the first write that fails; keys past the list's size are
// left as they are in the file.
Status GShellApp::SaveRecentFileList() {
  for (std::size_t i = 0; i < recent_.size(); ++i) {
    if (recent_[i].empty()) continue;
    const std::string key = "Recent" + std::to_string(i + 1);
    GLOG_CHECK(GPosix_WritePrivateProfileString(GMarvix_SettingsSection().c_str(), key.c_str(), recent_[i].c_str(),
                                                GMARVIX_SETTINGS_FILE));
  }
  return STATUS_OK;
}

GMarvixDoc* GShellApp::OpenDocumentFile(const std::string& path) {
  // Without a template, or when the made document is not a GMarvixDoc, the result is null with
  // nothing said.
  if (tableTemplate_ == nullptr) return nullptr;
  wxDocument* created = tableTemplate_->CreateDocument(GWx_PathToWx(path), wxDOC_SILENT);
  auto* doc = dynamic_cast<GMarvixDoc*>(created);
  if (doc == nullptr) return nullptr;
  doc->SetDocumentName(tableTemplate_->GetDocumentName());
  doc->SetDocumentTemplate(tableTemplate_);
  if (!doc->OpenDocumentAt(path)) {
    const Status failed = doc->OpenFailure();
    doc->DeleteAllViews();
    // Said once, after the windows of the half-open document are gone.
    const Status shown = GMarvix_ReportError(GMarvix_MainFrame(), failed, false);
    if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
    return nullptr;
  }
  doc->SetFilename(GWx_PathToWx(path), false);
  doc->UpdateAllViews();
  // Only moves a path already listed; OnFileOpen adds a new one afterwards.
  AddToRecentFileList(path.c_str());
  if (GMarvix_MainFrame() != nullptr) GMarvix_MainFrame()->RedrawMenuBar();
  return doc;
}

void GShellApp::OnFileOpen() {
  const std::string section = GMarvix_SettingsSection();
  std::string folder = GPosix_GetPrivateProfileString(section.c_str(), "OpenDir", "", 260, GMARVIX_SETTINGS_FILE);
  // FileFindDir is the fallback when no open folder was saved.
  if (folder.empty()) folder = GPosix_GetPrivateProfileString(section.c_str(), "FileFindDir", "", 260, GMARVIX_SETTINGS_FILE);
  folder = GMarvix_OpenFolderOf(folder);
  std::string type = GPosix_GetPrivateProfileString(section.c_str(), "OpenType", "qxt", 4, GMARVIX_SETTINGS_FILE);
  GFileOpenDialog dialog;
  for (FileKind kind : {1, 2, 3}) {
    if (dialog.AddFileType(kind) != STATUS_OK) return;
  }
  // "qxd" selects type 2, "qxx" type 3, anything else type 1.
  Status dst = dialog.SelectFileType(type == "qxd" ? 2 : type == "qxx" ? 3 : 1);
  if (dst != STATUS_OK) GLOG_TRACE(dst);
  // A trailing slash makes the dialog start inside the folder; no folder leaves the path empty.
  std::string path = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
  dst = dialog.Run(&path);
  if (dst != STATUS_OK) {
    if (dst != STATUS_CANCELLED) (void)GMarvix_ReportError(GetTopWindow(), dst, true);
    return;
  }
  // Repaints the window the dialog covered before the open, which may take a while.
  if (GetTopWindow() != nullptr) GetTopWindow()->Update();
  if (OpenDocumentFile(path) == nullptr) return;
  std::string chosenFolder;
  // Folder and type are saved only after a successful open, so a failed open keeps the previous
  // choice.
  if (GFnutil_GetFolder(path, &chosenFolder) == STATUS_OK) {
    Status st = GPosix_WritePrivateProfileString(section.c_str(), "OpenDir", chosenFolder.c_str(), GMARVIX_SETTINGS_FILE);
    if (st != STATUS_OK) GLOG_TRACE(st);
    st = GPosix_WritePrivateProfileString(section.c_str(), "OpenType", GMarvix_OpenTypeOfPath(path).c_str(),
                                          GMARVIX_SETTINGS_FILE);
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
  const Status st = AddRecentFile(path);
  if (st != STATUS_OK) GLOG_TRACE(st);
}

namespace {

// The about box (template 3016): the version in control 2149, the build in 2150.
class GAboutDialog : public GDialog {
 public:
  GAboutDialog() : GDialog(3016) {}

 protected:
  Status InitStep(bool*) override {
    std::string version;
    std::string build;
    GLOG_CHECK(GLangm_FormatText(GMARVIX_TEXT_ABOUT_VERSION, &version, GMARVIX_VERSION_MAJOR, GMARVIX_VERSION_MINOR,
                                 GMARVIX_BUILD, std::string("(64)")));
    GLOG_CHECK(GLangm_FormatText(GMARVIX_TEXT_ABOUT_BUILD, &build, GMARVIX_BUILD));
    GLOG_CHECK(GMarvix_SetDlgItemTextLiteral(this, 2149, version));
    GLOG_CHECK(GMarvix_SetDlgItemTextLiteral(this, 2150, build));
    // The box grows to its texts, and to its title with room for the title bar's buttons.
    if (wxSizer* sizer = GetSizer()) {
      // The title's width plus 140 pixels for the title bar's buttons sets the minimum width.
      const int titleWidth = GetTextExtent(GetTitle()).x + 140;
      sizer->SetMinSize(wxSize(titleWidth, -1));
      sizer->SetSizeHints(this);
      Layout();
      CentreOnParent();
    }
    return STATUS_OK;
  }
  Status OkStep(bool* close) override {
    *close = true;
    return STATUS_OK;
  }
};

}  // namespace

void GShellApp::OnAppAbout() {
  GAboutDialog about;
  const Status st = about.Run();
  // Closing the box by cancel is not traced.
  if (st != STATUS_OK && st != STATUS_CANCELLED) GLOG_TRACE(st);
}

