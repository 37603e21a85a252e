#include "Marvix/mainfrmcmd.h"

#include <set>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/aui/framemanager.h>
#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/framecmd.h"
#include "Marvix/logview.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/mvxhelp.h"
#include "Marvix/viewutil.h"
#include "Wx/wxprint.h"
#include "Wx/wxtext.h"

namespace {

void Report(GMainFrame* frame, Status st) {
  if (st == STATUS_OK || st == STATUS_CANCELLED) return;
  const Status shown = GMarvix_ReportError(frame, st, false);
  if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
}

GMarvixView* ViewOfChild(wxAuiMDIChildFrame* child) {
  auto* docChild = dynamic_cast<wxDocChildFrameAnyBase*>(child);
  return docChild != nullptr ? dynamic_cast<GMarvixView*>(docChild->GetView()) : nullptr;
}

Status CheckFile(GMainFrame* frame) {
  return GFrameCmd_CheckFile([frame](const std::string& report) {
    GLogViewDialog viewer(frame);
    GLOG_CHECK(viewer.SetPath(report));
    std::string caption;
    if (GLangm_GetText(GFRAMECMD_TEXT_CHECK_TITLE, &caption) == STATUS_OK) viewer.SetCaption(caption);
    return viewer.Run();
  });
}

Status RefreshExtracts() {
  return GFrameCmd_RefreshExtractDefinitions([](const std::string& path, bool dimensionFile, std::string* reported) {
    wxBusyCursor wait;
    return GFrameCmd_RefreshDefinitionFiles(path, dimensionFile, reported);
  });
}

Status SaveInOlderFormat() {
  return GFrameCmd_SaveInOlderFormat([](const std::function<Status()>& work) {
    wxBusyCursor wait;
    return work();
  });
}

Status NextLanguage(GMainFrame* frame) {
  LanguageNumber current = 0;
  GLOG_CHECK(GLangm_GetLanguage(&current));
  LanguageNumber next = 0;
  bool found = false;
  GLOG_CHECK(GFrameCmd_NextLanguage(
      current,
      [](LanguageNumber l) {
        bool loaded = false;
        return GLangm_IsLanguageLoaded(l, &loaded) == STATUS_OK && loaded;
      },
      &next, &found));
  if (!found) return STATUS_OK;
  GLOG_CHECK(frame->SwitchLanguage(next));
  return STATUS_OK;
}

// The window in front takes the keyboard: one just opened, or brought to the front by the window
// list or its tab, gets the keys its view handles (the dimension window's arrows, the chart's
// Shift+Enter) without a click first. The keyboard stays where it is while a dialog or a menu of
// the program has it, and inside the view (a control of its own, the cell it edits). Only the
// window whose tab is in front is given it: a window that takes the keyboard brings its own tab to
// the front, and the view the frame still names active may be the one just left.
void GiveKeyboardToActiveView(GMainFrame* frame) {
  wxAuiMDIClientWindow* client = frame->GetClientWindow();
  auto* child = client != nullptr ? dynamic_cast<wxAuiMDIChildFrame*>(client->GetCurrentPage()) : nullptr;
  GMarvixView* view = child != nullptr ? ViewOfChild(child) : nullptr;
  if (view == nullptr || view->ViewWindow() == nullptr) return;
  wxWindow* target = view->ViewWindow();
  if (!target->IsShownOnScreen() || !target->IsEnabled()) return;
  wxWindow* focus = wxWindow::FindFocus();
  if (focus != nullptr && wxGetTopLevelParent(focus) != frame) return;
  for (wxWindow* w = focus; w != nullptr; w = w->GetParent()) {
    if (w == target) return;
  }
  target->SetFocus();
}

bool HasActiveTableView(GMainFrame* frame) {
  GMarvixView* view = nullptr;
  bool found = false;
  return frame->FindActiveTableView(&view, &found) == STATUS_OK && found;
}

}  // namespace

Status GMarvix_TileWindows(GMainFrame* frame) {
  wxAuiMDIClientWindow* client = frame->GetClientWindow();
  if (client == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const size_t count = client->GetPageCount();
  if (count < 2) return STATUS_OK;
  // Right after start-up the window may not have its size yet: the panes would be split out of
  // a sliver. Tile once it has (checked again for up to two seconds).
  static int waits = 0;
  if (client->GetClientSize().x < 200 * static_cast<int>(count) && waits < 20) {
    ++waits;
    wxWeakRef<GMainFrame> weak(frame);
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [weak, timer](wxTimerEvent&) {
      timer->Stop();
      if (weak) {
        const Status st = GMarvix_TileWindows(weak.get());
        if (st != STATUS_OK) GLOG_TRACE(st);
      }
      wxTheApp->CallAfter([timer] { delete timer; });
    });
    timer->StartOnce(100);
    return STATUS_OK;
  }
  waits = 0;
  wxWindow* active = client->GetCurrentPage();
  // Each window after the first gets a pane of its own to the right of the ones before.
  std::vector<wxWindow*> pages;
  for (size_t i = 0; i < count; ++i) pages.push_back(client->GetPage(i));
  for (size_t i = 1; i < pages.size(); ++i) {
    const int index = client->GetPageIndex(pages[i]);
    if (index != wxNOT_FOUND) client->Split(static_cast<size_t>(index), wxRIGHT);
  }
  // The notebook makes the third and later panes narrow: every pane gets an equal width.
  if (wxAuiManager* manager = wxAuiManager::GetManager(client->GetPage(0))) {
    const int width = client->GetClientSize().x / static_cast<int>(count);
    wxString layout;
    for (const wxString& part : wxSplit(manager->SavePerspective(), '|', '\0')) {
      if (!layout.empty()) layout += "|";
      // dock_size(direction,layer,row)=size; direction 5 is the centre.
      if (part.StartsWith("dock_size(") && !part.StartsWith("dock_size(5,")) {
        layout += part.BeforeFirst('=') + "=" + wxString::Format("%d", width);
      } else {
        layout += part;
      }
    }
    manager->LoadPerspective(layout, true);
  }
  if (active != nullptr) {
    const int index = client->GetPageIndex(active);
    if (index != wxNOT_FOUND) client->SetSelection(static_cast<size_t>(index));
  }
  return STATUS_OK;
}

Status GMarvix_CascadeWindows(GMainFrame* frame) {
  wxAuiMDIClientWindow* client = frame->GetClientWindow();
  if (client == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const size_t count = client->GetPageCount();
  if (count < 2) return STATUS_OK;
  std::vector<wxWindow*> pages;
  for (size_t i = 0; i < count; ++i) pages.push_back(client->GetPage(i));
  wxAuiTabCtrl* home = nullptr;
  int at = 0;
  if (!client->FindTab(pages[0], &home, &at)) return GLOG_TRACE(STATUS_FAILURE);
  bool split = false;
  for (wxWindow* page : pages) {
    wxAuiTabCtrl* ctrl = nullptr;
    if (client->FindTab(page, &ctrl, &at) && ctrl != home) split = true;
  }
  if (!split) return STATUS_OK;
  wxWindow* active = client->GetCurrentPage();
  frame->Freeze();
  // With the first window in front its pane takes every page added again, in the old order; the
  // panes left empty go.
  client->SetSelection(0);
  struct Tab {
    wxWindow* page;
    wxString caption;
    wxBitmap bitmap;
  };
  std::vector<Tab> tabs;
  for (size_t i = 1; i < pages.size(); ++i) {
    const int index = client->GetPageIndex(pages[i]);
    if (index == wxNOT_FOUND) continue;
    tabs.push_back({pages[i], client->GetPageText(static_cast<size_t>(index)),
                    client->GetPageBitmap(static_cast<size_t>(index))});
    client->RemovePage(static_cast<size_t>(index));
  }
  for (const Tab& tab : tabs) client->AddPage(tab.page, tab.caption, false, tab.bitmap);
  if (active != nullptr) {
    const int index = client->GetPageIndex(active);
    if (index != wxNOT_FOUND) client->SetSelection(static_cast<size_t>(index));
  }
  frame->Thaw();
  return STATUS_OK;
}

Status GMarvix_CloseAllWindows(GMainFrame* frame) {
  bool mayClose = true;
  GLOG_CHECK(frame->QueryCloseAllViews(&mayClose));
  if (!mayClose) return STATUS_OK;
  // The documents of the windows in tab order, each once.
  std::vector<wxDocument*> docs;
  std::set<wxDocument*> seen;
  for (wxAuiMDIChildFrame* child : frame->ChildFrames()) {
    GMarvixView* view = ViewOfChild(child);
    if (view == nullptr || view->GetDocument() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    if (seen.insert(view->GetDocument()).second) docs.push_back(view->GetDocument());
  }
  wxDocManager* manager = GMarvix_App().DocManager();
  if (manager == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  frame->Freeze();
  for (wxDocument* doc : docs) {
    // The questions were answered above; a window that still refuses stops here.
    if (!manager->CloseDocument(doc)) break;
  }
  // What stays open is asked again the next time it closes.
  for (wxDocument* doc : manager->GetDocumentsVector()) {
    if (auto* kept = dynamic_cast<GMarvixDoc*>(doc)) kept->ForgetCloseAnswer();
  }
  frame->Thaw();
  return STATUS_OK;
}

void GMarvix_UpdateWindowList(GMainFrame* frame) {
  wxMenuBar* bar = frame->GetMenuBar();
  if (bar == nullptr) return;
  // Nothing to do while the bar, the windows, their titles and the active one stay the same.
  static wxString shown;
  wxString now = wxString::Format("%p", static_cast<void*>(bar));
  for (wxAuiMDIChildFrame* child : frame->ChildFrames())
    now += (child == frame->GetActiveChild() ? "\n*" : "\n ") + child->GetTitle();
  if (now == shown) return;
  shown = now;
  wxMenu* popup = nullptr;
  for (size_t i = bar->GetMenuCount(); i-- > 0;) {
    if (bar->GetMenu(i)->FindItem(GCMD_PREFERENCES) != nullptr) {
      popup = bar->GetMenu(i);
      break;
    }
  }
  if (popup == nullptr) return;
  for (int id = GCMD_WINDOW_FIRST; id <= GCMD_WINDOW_MORE; ++id) {
    if (popup->FindItem(id) != nullptr) popup->Destroy(id);
  }
  // The separator before the list is the popup's last item when a list was shown.
  const size_t last = popup->GetMenuItemCount();
  if (last > 0 && popup->FindItemByPosition(last - 1)->IsSeparator() &&
      popup->FindItemByPosition(last - 1)->GetId() == GCMD_WINDOW_FIRST - 1) {
    popup->Destroy(popup->FindItemByPosition(last - 1));
  }
  const std::vector<wxAuiMDIChildFrame*> children = frame->ChildFrames();
  if (children.empty()) return;
  popup->Append(new wxMenuItem(popup, GCMD_WINDOW_FIRST - 1, wxEmptyString, wxEmptyString, wxITEM_SEPARATOR));
  wxAuiMDIChildFrame* active = frame->GetActiveChild();
  for (size_t i = 0; i < children.size() && i < static_cast<size_t>(GCMD_WINDOW_COUNT); ++i) {
    const int id = GCMD_WINDOW_FIRST + static_cast<int>(i);
    wxString label = wxString::Format("&%d ", static_cast<int>(i + 1)) + children[i]->GetTitle();
    label.Replace("&", "&&", true);
    label = label.Mid(0, 1) + label.Mid(2);  // keep the mnemonic of the number
    wxMenuItem* item = popup->AppendCheckItem(id, label);
    item->Check(children[i] == active);
  }
  if (children.size() > static_cast<size_t>(GCMD_WINDOW_COUNT)) {
    std::string more;
    if (GLangm_GetText(TextId{9761}, &more) == STATUS_OK) popup->Append(GCMD_WINDOW_MORE, GWx_ToWx(more));
  }
}

void GMarvix_UpdateRecentFiles(GMainFrame* frame) {
  wxMenuBar* bar = frame->GetMenuBar();
  if (bar == nullptr) return;
  const std::vector<std::string>& files = GMarvix_App().RecentFiles();
  // Nothing to do while the bar and the list stay the same.
  static wxString shown;
  wxString now = wxString::Format("%p", static_cast<void*>(bar));
  for (const std::string& file : files) now += "\n" + GWx_PathToWx(file);
  if (now == shown) return;
  shown = now;
  wxMenu* popup = nullptr;
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    if (bar->GetMenu(i)->FindItem(GCMD_EXIT) != nullptr) {
      popup = bar->GetMenu(i);
      break;
    }
  }
  if (popup == nullptr) return;
  for (int id = GCMD_RECENT_FIRST - 1; id < GCMD_RECENT_FIRST + GMARVIX_RECENT_FILES; ++id) {
    if (popup->FindItem(id) != nullptr) popup->Destroy(id);
  }
  if (files.empty()) return;
  size_t at = 0;
  if (popup->FindChildItem(GCMD_EXIT, &at) == nullptr) return;
  for (size_t i = 0; i < files.size() && i < static_cast<size_t>(GMARVIX_RECENT_FILES); ++i) {
    wxString path = GWx_PathToWx(files[i]);
    path.Replace("&", "&&", true);
    popup->Insert(at++, GCMD_RECENT_FIRST + static_cast<int>(i), wxString::Format("&%d ", static_cast<int>(i + 1)) + path);
  }
  popup->Insert(at, new wxMenuItem(popup, GCMD_RECENT_FIRST - 1, wxEmptyString, wxEmptyString, wxITEM_SEPARATOR));
}

Status GMarvix_OpenRecentFile(std::size_t index) {
  GShellApp& app = GMarvix_App();
  if (index >= app.RecentFiles().size()) return STATUS_OK;
  // A copy: the open moves the entry to the top of the list.
  const std::string path = app.RecentFiles()[index];
  (void)app.OpenDocumentFile(path);
  return STATUS_OK;
}

Status GMarvix_ChooseWindow(GMainFrame* frame) {
  const std::vector<wxAuiMDIChildFrame*> children = frame->ChildFrames();
  if (children.empty()) return STATUS_OK;
  std::string caption;
  std::string prompt;
  GLOG_CHECK(GLangm_GetText(TextId{9762}, &caption));
  GLOG_CHECK(GLangm_GetText(TextId{9763}, &prompt));
  wxArrayString names;
  int selected = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    names.Add(children[i]->GetTitle());
    if (children[i] == frame->GetActiveChild()) selected = static_cast<int>(i);
  }
  wxSingleChoiceDialog dialog(frame, GWx_ToWx(prompt), GWx_ToWx(caption), names);
  dialog.SetName("windowlist");
  dialog.SetSelection(selected);
  if (dialog.ShowModal() != wxID_OK) return STATUS_CANCELLED;
  // The windows may have changed while the dialog was up: the chosen one is found again.
  const int chosen = dialog.GetSelection();
  if (chosen < 0 || static_cast<size_t>(chosen) >= children.size()) return STATUS_OK;
  for (wxAuiMDIChildFrame* child : frame->ChildFrames()) {
    if (child == children[static_cast<size_t>(chosen)]) {
      child->Activate();
      GiveKeyboardToActiveView(frame);
      break;
    }
  }
  return STATUS_OK;
}

void GMarvix_BindFrameCommands(GMainFrame* frame) {
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, CheckFile(frame)); }, GCMD_CHECK_FILE);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, GWx_RunPrinterSetup()); }, GCMD_PRINTER_SETUP);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, RefreshExtracts()); }, GCMD_REFRESH_EXTRACTS);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, SaveInOlderFormat()); }, GCMD_SAVE_OLDER_FORMAT);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, GMarvix_TileWindows(frame)); }, GCMD_TILE);
  frame->Bind(wxEVT_UPDATE_UI, [frame](wxUpdateUIEvent& e) { e.Enable(HasActiveTableView(frame)); }, GCMD_TILE);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, GMarvix_CascadeWindows(frame)); }, GCMD_CASCADE);
  frame->Bind(wxEVT_UPDATE_UI, [frame](wxUpdateUIEvent& e) { e.Enable(HasActiveTableView(frame)); }, GCMD_CASCADE);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, GMarvix_CloseAllWindows(frame)); }, GCMD_CLOSE_ALL);
  // With no window open there is nothing to close.
  frame->Bind(wxEVT_UPDATE_UI, [frame](wxUpdateUIEvent& e) { e.Enable(!frame->ChildFrames().empty()); }, GCMD_CLOSE_ALL);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, NextLanguage(frame)); }, GCMD_NEXT_LANGUAGE);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, GMarvix_ShowHelpContents()); }, GCMD_HELP_CONTENTS);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, GMarvix_ShowHelpSearch()); }, GCMD_HELP_SEARCH);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, GMarvix_ShowHelpOnHelp()); }, GCMD_HELP_ON_HELP);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent& e) {
    const std::vector<wxAuiMDIChildFrame*> children = frame->ChildFrames();
    const size_t index = static_cast<size_t>(e.GetId() - GCMD_WINDOW_FIRST);
    if (index < children.size()) children[index]->Activate();
    GiveKeyboardToActiveView(frame);
  }, GCMD_WINDOW_FIRST, GCMD_WINDOW_FIRST + GCMD_WINDOW_COUNT - 1);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { Report(frame, GMarvix_ChooseWindow(frame)); }, GCMD_WINDOW_MORE);
  frame->Bind(wxEVT_MENU, [frame](wxCommandEvent& e) {
    Report(frame, GMarvix_OpenRecentFile(static_cast<std::size_t>(e.GetId() - GCMD_RECENT_FIRST)));
  }, GCMD_RECENT_FIRST, GCMD_RECENT_FIRST + GMARVIX_RECENT_FILES - 1);
  // A window that comes to the front by a command (a dimension window, a chart) takes the keyboard
  // once its view is made: the tab changes before the view's window exists.
  if (wxAuiMDIClientWindow* client = frame->GetClientWindow()) {
    client->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [frame](wxAuiNotebookEvent& e) {
      e.Skip();
      wxWeakRef<GMainFrame> weak(frame);
      frame->CallAfter([weak] {
        if (weak) GiveKeyboardToActiveView(weak.get());
      });
    });
  }
  // Kept up to date while idle: GTK sizes a menu before its open event could change it.
  frame->Bind(wxEVT_IDLE, [frame](wxIdleEvent& e) {
    GMarvix_UpdateWindowList(frame);
    GMarvix_UpdateRecentFiles(frame);
    e.Skip();
  });
}
