#include "Marvix/mvxhelp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <wx/fs_arc.h>
#include <wx/sysopt.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdlg.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>

#include "Help/help.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Wx/wxboxes.h"
#include "Wx/wxtext.h"

namespace {

struct BookRow {
  LanguageNumber language;
  const char* file;
};
constexpr BookRow kBooks[] = {
    {1, "ZQV51ENG.htb"}, {2, "ZQV51FRA.htb"}, {3, "ZQV51ENG.htb"}, {9, "ZQV51ENG.htb"}, {6, "ZQV51ENG.htb"},
};

std::string g_helpFile;
int g_lastContext = -1;
// Two viewers: a frame when no modal dialog runs, a modal dialog over a dialog (a frame would
// stay disabled under the dialog's modal loop).
std::unique_ptr<wxHtmlHelpController> g_frameViewer;
std::unique_ptr<wxHtmlHelpController> g_modalViewer;
std::string g_frameBook;
std::string g_modalBook;
bool g_failedOnce = false;

void Record(int context) {
  g_lastContext = context;
  if (!GWx_IsTestRun()) return;
  GLangm_WriteBoxLogLine("[help] ", std::to_string(context));
}

bool InModalDialog() {
  for (wxWindow* w : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(w);
    if (dialog != nullptr && dialog->IsModal() && dialog->IsShown()) return true;
  }
  return false;
}

// The viewer for the moment, with the current book; null (traced once) when help cannot start.
wxHtmlHelpController* Viewer() {
  const bool modal = InModalDialog();
  auto& viewer = modal ? g_modalViewer : g_frameViewer;
  auto& book = modal ? g_modalBook : g_frameBook;
  if (viewer && book == g_helpFile) return viewer.get();
  if (viewer) {
    viewer->Quit();
    viewer.reset();
  }
  bool exists = false;
  if (g_helpFile.empty() || GNfile_Exists(g_helpFile, &exists) != STATUS_OK || !exists) {
    if (!g_failedOnce) GLOG_TRACE(STATUS_FAILURE);
    g_failedOnce = true;
    return nullptr;
  }
  int style = wxHF_DEFAULT_STYLE & ~wxHF_OPEN_FILES;
  if (modal) style |= wxHF_DIALOG | wxHF_MODAL;
  viewer = std::make_unique<wxHtmlHelpController>(style, wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
  viewer->SetTitleFormat("%s");
  if (!viewer->AddBook(wxFileName(GWx_ToWx(g_helpFile)), false)) {
    viewer.reset();
    if (!g_failedOnce) GLOG_TRACE(STATUS_FAILURE);
    g_failedOnce = true;
    return nullptr;
  }
  book = g_helpFile;
  return viewer.get();
}

// A modal viewer shows its dialog until the user closes it, all within the call that displays a
// page: when that call returns, the viewer goes. Kept, its dialog (closed by its Close button, which
// only ends the modal loop) went with the main window at the end of the run, and the viewer's quit
// then reached the dialog that was gone.
void EndModalViewer(wxHtmlHelpController* viewer) {
  if (viewer == nullptr || viewer != g_modalViewer.get()) return;
  g_modalViewer->Quit();
  g_modalViewer.reset();
}

wxHtmlHelpWindow* OpenWindow() {
  for (auto* v : {g_modalViewer.get(), g_frameViewer.get()}) {
    if (v == nullptr) continue;
    wxHtmlHelpWindow* w = v->GetHelpWindow();
    if (w != nullptr && w->GetParent() != nullptr && w->GetParent()->IsShown()) return w;
  }
  return nullptr;
}

}  // namespace

Status GMarvix_HelpBookName(LanguageNumber language, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  for (const BookRow& row : kBooks) {
    if (row.language == language) {
      *out = row.file;
      return STATUS_OK;
    }
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

Status GMarvix_HelpBookPath(LanguageNumber language, const std::string& folder, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (folder.size() >= 247) {
    *out = folder + "?";
    return STATUS_OK;
  }
  std::string name;
  bool exists = false;
  for (const BookRow& row : kBooks) {
    if (row.language == language) name = row.file;
  }
  if (!name.empty() && GNfile_Exists(folder + name, &exists) == STATUS_OK && exists) {
    *out = folder + name;
    return STATUS_OK;
  }
  *out = folder + kBooks[0].file;
  return STATUS_OK;
}

Status GMarvix_SetHelpFile(LanguageNumber language) {
  std::string folder;
  GLOG_CHECK(GLangm_GetResourceFolder(&folder));
  std::string path;
  GLOG_CHECK(GMarvix_HelpBookPath(language, folder, &path));
  g_helpFile = path;
  return STATUS_OK;
}

const std::string& GMarvix_HelpFile() { return g_helpFile; }

void GMarvix_InstallHelpViewer() {
  // A book is a zip read through wx's file system.
  static bool archives = false;
  if (!archives) {
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    // The pages' type comes from their extension by wx's own table: the desktop's MIME database
    // may be missing or map .htm elsewhere, and a page would then show as plain text.
    wxSystemOptions::SetOption("filesys.no-mimetypesmanager", 1);
    archives = true;
  }
  GHelp_SetViewer([](HelpContextId context) { return GMarvix_ShowHelpContext(context); });
}

void GMarvix_RemoveHelpViewer() {
  GHelp_SetViewer(nullptr);
  for (auto* v : {&g_modalViewer, &g_frameViewer}) {
    if (*v) (*v)->Quit();
    v->reset();
  }
}

bool GMarvix_IsHelpWindow(wxWindow* window) {
  wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
  return dynamic_cast<wxHtmlHelpDialog*>(top) != nullptr || dynamic_cast<wxHtmlHelpFrame*>(top) != nullptr;
}

Status GMarvix_ShowHelpContext(HelpContextId context) {
  Record(context);
  // A modal viewer already open only changes its page.
  if (g_modalViewer && g_modalViewer->GetDialog() != nullptr && g_modalViewer->GetDialog()->IsModal()) {
    if (wxHtmlHelpWindow* w = g_modalViewer->GetHelpWindow(); w != nullptr && !w->Display(context)) w->DisplayContents();
    return STATUS_OK;
  }
  wxHtmlHelpController* viewer = Viewer();
  if (viewer == nullptr) return STATUS_OK;  // traced once; the program goes on without help
  if (!viewer->Display(context)) viewer->DisplayContents();
  EndModalViewer(viewer);
  return STATUS_OK;
}

Status GMarvix_ShowHelpContents() {
  Record(0);
  if (wxHtmlHelpController* viewer = Viewer()) {
    viewer->DisplayContents();
    EndModalViewer(viewer);
  }
  return STATUS_OK;
}

Status GMarvix_ShowHelpSearch() {
  Record(0);
  if (wxHtmlHelpController* viewer = Viewer()) {
    viewer->DisplayIndex();
    EndModalViewer(viewer);
  }
  return STATUS_OK;
}

Status GMarvix_ShowHelpOnHelp() {
  Record(0);
  if (wxHtmlHelpController* viewer = Viewer()) {
    viewer->Display("helponhelp.htm");
    EndModalViewer(viewer);
  }
  return STATUS_OK;
}

GHelpState GMarvix_GetHelpState() {
  GHelpState state;
  state.lastContext = g_lastContext;
  state.book = g_helpFile;
  if (wxHtmlHelpWindow* w = OpenWindow()) {
    state.open = true;
    if (w->GetHtmlWindow() != nullptr) {
      const wxString page = w->GetHtmlWindow()->GetOpenedPage();
      state.page = std::string(page.AfterLast(':').AfterLast('/').utf8_str());
    }
  }
  return state;
}

void GMarvix_CloseHelp() {
  wxHtmlHelpWindow* w = OpenWindow();
  if (w == nullptr) return;
  if (wxWindow* top = wxGetTopLevelParent(w)) top->Close();
}
