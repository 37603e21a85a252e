#include "Marvix/mainfrm.h"
#include "Marvix/mainfrmcmd.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/choice.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "Drgobj/drgwx.h"
#include "Help/help.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/cmdbuilt.h"
#include "Marvix/dimcombo.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/marvixview.h"
#include "Marvix/panes.h"
#include "Marvix/report.h"
#include "Marvix/viewutil.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Tcat/tcat.h"
#include "Tips/tips.h"
#include "Wx/langmui.h"
#include "Wx/wxboxes.h"
#include "Wx/wxtext.h"

namespace {
GMainFrame* g_mainFrame = nullptr;

int MenuIndex(int menuId) { return menuId - GMENU_DEFAULT; }

// The main window's status bar. The toolkit's bar repaints itself at once, with a round trip to
// the display, for every text set, so that a message shows before a long operation; that stays so
// for the message field (0). The panes change together, several at a time (a view coming to the
// front sets them all): they show with the window's next paint.
class GPaneStatusBar : public wxStatusBar {
 public:
  explicit GPaneStatusBar(wxWindow* parent) : wxStatusBar(parent, wxID_ANY) {}

 protected:
  void DoUpdateStatusText(int number) override {
    if (number == 0) {
      wxStatusBar::DoUpdateStatusText(number);
      return;
    }
    wxRect rect;
    if (GetFieldRect(number, rect)) RefreshRect(rect);
  }
};
}  // namespace

GMainFrame* GMarvix_MainFrame() { return g_mainFrame; }

BuilderQueueLog& GMarvix_BuilderQueueLog() {
  static BuilderQueueLog log;
  return log;
}

std::string GMarvix_QueueLogPath(std::string builderLog) {
  if (builderLog.size() > 79) builderLog.resize(79);
  if (!builderLog.empty() && builderLog.back() != '/') builderLog += '/';
  return builderLog + "QXQUEUE.LOG";
}

GMainFrame::GMainFrame(wxDocManager* manager)
    : wxDocParentFrameAny<wxAuiMDIParentFrame>(manager, nullptr, wxID_ANY, "", wxDefaultPosition, wxSize(1024, 768),
                                               wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU) {
  g_mainFrame = this;
  SetWindowMenu(nullptr);  // the bundle's menus have their own Window popup
}

GMainFrame::~GMainFrame() {
  if (helpPushed_) {
    const Status st = GHelp_PopContext();
    if (st != STATUS_OK) GLOG_TRACE(st);
  }
  // The menus are ours: take the installed one back before the frame would delete it.
  SetMenuBar(nullptr);
  for (wxMenuBar*& bar : menus_) {
    delete bar;
    bar = nullptr;
  }
  if (g_mainFrame == this) g_mainFrame = nullptr;
}

Status GMainFrame::CreateContents() {
  wxBusyCursor wait;
  Status st = RegisterTipsClass();
  if (st != STATUS_OK) return GLOG_TRACE(st);
  const std::string builderLog = GPosix_GetPrivateProfileString(GMarvix_SettingsSection().c_str(), "BuilderLog", "",
                                                                80, GMARVIX_SETTINGS_FILE);
  GMarvix_BuilderQueueLog() = BuilderQueueLog{GMarvix_QueueLogPath(builderLog)};

  wxToolBar* toolbar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT, wxID_ANY);
  if (toolbar == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  toolbar->AddTool(GCMD_OPEN, "Open", wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR));
  toolbar->AddSeparator();
  dimensionCombo_ = new wxChoice(toolbar, GMAINFRAME_DIMENSION_BOX, wxDefaultPosition, wxSize(150, -1));
  dimensionCombo_->Enable(false);
  dimensionCombo_->Bind(wxEVT_CHOICE, &GMainFrame::OnDimensionComboChoice, this);
  // The toolbar asks about its box as about its buttons: the active view's kind answers.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(dimensionComboEnabled_); }, GMAINFRAME_DIMENSION_BOX);
  toolbar->AddControl(dimensionCombo_);
  toolbar->AddSeparator();
  // The map commands, which the map window in front enables.
  toolbar->AddTool(31317, "Map options", wxArtProvider::GetBitmap(wxART_HELP_SETTINGS, wxART_TOOLBAR), "Map options");
  toolbar->AddTool(31318, "Map of the region", wxArtProvider::GetBitmap(wxART_PLUS, wxART_TOOLBAR), "Map of the region");
  toolbar->AddTool(31319, "Map around", wxArtProvider::GetBitmap(wxART_MINUS, wxART_TOOLBAR), "Map around");
  toolbar->AddTool(31320, "Whole map", wxArtProvider::GetBitmap(wxART_FULL_SCREEN, wxART_TOOLBAR), "Whole map");
  // Where no map window is in front (and no window at all) nothing else answers for them.
  Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, 31317, 31320);
  toolbar->AddSeparator();
  toolbar->AddTool(GCMD_ABOUT, "About", wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_TOOLBAR));
  toolbar->Realize();

  st = GDragManager::Create(GDrag_MakeWxHost(), &dragManager_);
  if (st != STATUS_OK) return GLOG_TRACE(st);

  std::array<wxMenuBar*, 3> loaded{};
  st = LoadMenus(&loaded);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  menus_ = loaded;
  InstallMenu(GMENU_DEFAULT);

  auto* bar = new GPaneStatusBar(this);
  bar->SetFieldsCount(1 + static_cast<int>(GMAINFRAME_PANES.size()));
  SetStatusBar(bar);
  // The language pane holds a three-letter code ("ENG") with the pane's margins.
  const int languageWidth = std::max(44, bar->GetTextExtent("WWW").x + 24);
  const int widths[] = {-1, 110, 180, 24, 24, languageWidth};
  bar->SetStatusWidths(6, widths);

  tableFont_ = wxFont(wxFontInfo().Family(wxFONTFAMILY_SWISS));
  tableFont_.SetPixelSize(wxSize(0, 13));
  underlinedFont_ = tableFont_.Underlined();
  if (!tableFont_.IsOk() || !underlinedFont_.IsOk()) return GLOG_TRACE(STATUS_FAILURE);

  Bind(wxEVT_MENU, [](wxCommandEvent&) { GMarvix_App().OnFileOpen(); }, GCMD_OPEN);
  Bind(wxEVT_MENU, [](wxCommandEvent&) { GMarvix_App().OnAppAbout(); }, GCMD_ABOUT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, GCMD_EXIT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) {
    if (wxAuiMDIChildFrame* child = GetActiveChild()) child->Close();
  }, GCMD_CLOSE);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { CloseAllChildren(); }, GCMD_CLOSE_ALL);
  Bind(wxEVT_CLOSE_WINDOW, &GMainFrame::OnClose, this);
  Bind(wxEVT_IDLE, &GMainFrame::OnIdle, this);
  Bind(wxEVT_SIZE, &GMainFrame::OnSize, this);
  // Restored: the layout left alone while minimised is made at the window's size.
  Bind(wxEVT_ICONIZE, [this](wxIconizeEvent& event) {
    event.Skip();
    if (!event.IsIconized()) Layout();
  });
  Bind(wxEVT_MENU_OPEN, &GMainFrame::OnMenuOpen, this);
  GMarvix_BindFrameCommands(this);
  // The frame's client size set before it is first shown: the toolkit then shows it at that size
  // at once, instead of laying out the menu bar and toolbar in a window 2 pixels wide while it
  // waits for the window manager's frame sizes (which the toolkit reports as criticals).
  SetClientSize(GetClientSize());

  st = GHelp_PushContext(1);
  if (st != STATUS_OK) {
    GLOG_TRACE(st);
  } else {
    helpPushed_ = true;
  }
  return STATUS_OK;
}

Status GMainFrame::LoadMenus(std::array<wxMenuBar*, 3>* out) {
  std::array<wxMenuBar*, 3> bars{};
  for (int id : {GMENU_DEFAULT, GMENU_READ_ONLY, GMENU_WRITABLE}) {
    const Status st = GLangm_LoadMenu(id, &bars[MenuIndex(id)]);
    if (st != STATUS_OK) {
      for (wxMenuBar* b : bars) delete b;
      return GLOG_TRACE(st);
    }
  }
  // The default menu's Window popup lists the child windows (the popup holding command 31805).
  wxMenuBar* def = bars[0];
  if (def->GetMenuCount() < 2 || def->FindItem(GCMD_WINDOW_LIST) == nullptr) {
    for (wxMenuBar* b : bars) delete b;
    return GLOG_TRACE(STATUS_FAILURE);
  }
  *out = bars;
  return STATUS_OK;
}

void GMainFrame::InstallMenu(int menuId) {
  if (installedMenu_ == menuId) return;
  wxMenuBar* bar = menus_[MenuIndex(menuId)];
  if (bar == nullptr) return;
  SetMenuBar(bar);
  installedMenu_ = menuId;
}

Status GMainFrame::ChooseMenu(int* menuId) {
  *menuId = GMENU_DEFAULT;
  GMarvixDoc* doc = nullptr;
  bool has = false;
  GLOG_CHECK(GetActiveDocument(&doc, &has));
  if (!has) return STATUS_OK;
  bool readOnly = false;
  if (doc->ViewModel() == nullptr || doc->ViewModel()->GetTableHandle() == ORBIS_NO_TABLE) return STATUS_OK;
  GLOG_CHECK(doc->ViewModel()->IsReadOnly(&readOnly));
  *menuId = readOnly ? GMENU_READ_ONLY : GMENU_WRITABLE;
  doc->SetDefaultMenu(*menuId);
  return STATUS_OK;
}

void GMainFrame::RedrawMenuBar() {
  int menuId = GMENU_DEFAULT;
  const Status st = ChooseMenu(&menuId);
  if (st != STATUS_OK) GLOG_TRACE(st);
  InstallMenu(menuId);
}

Status GMainFrame::ReloadMenus() {
  std::array<wxMenuBar*, 3> loaded{};
  GLOG_CHECK(LoadMenus(&loaded));
  std::array<wxMenuBar*, 3> old = menus_;
  const int installed = installedMenu_;
  menus_ = loaded;
  installedMenu_ = 0;
  int menuId = installed != 0 ? installed : GMENU_DEFAULT;
  if (ChooseMenu(&menuId) != STATUS_OK) menuId = GMENU_DEFAULT;
  InstallMenu(menuId);
  for (wxMenuBar* bar : old) delete bar;
  return STATUS_OK;
}

std::vector<wxAuiMDIChildFrame*> GMainFrame::ChildFrames() const {
  std::vector<wxAuiMDIChildFrame*> out;
  wxAuiMDIClientWindow* client = GetClientWindow();
  if (client == nullptr) return out;
  for (std::size_t i = 0; i < client->GetPageCount(); ++i) {
    if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(client->GetPage(i))) out.push_back(child);
  }
  return out;
}

Status GMainFrame::FindActiveView(GMarvixView** out, bool* has) const {
  *has = false;
  *out = nullptr;
  wxAuiMDIChildFrame* child = GetActiveChild();
  auto* docChild = dynamic_cast<wxDocChildFrameAnyBase*>(child);
  if (docChild == nullptr) return STATUS_OK;
  *out = dynamic_cast<GMarvixView*>(docChild->GetView());
  *has = *out != nullptr;
  return STATUS_OK;
}

Status GMainFrame::GetActiveView(GMarvixView** out) const {
  bool has = false;
  GLOG_CHECK(FindActiveView(out, &has));
  return has ? STATUS_OK : GLOG_TRACE(STATUS_FAILURE);
}

Status GMainFrame::GetActiveDocument(GMarvixDoc** out, bool* has) const {
  *has = false;
  if (GetActiveChild() == nullptr) return STATUS_OK;
  GMarvixView* view = nullptr;
  GLOG_CHECK(GetActiveView(&view));
  *out = view->Document();
  if (*out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *has = true;
  return STATUS_OK;
}

Status GMainFrame::GetActiveViewModel(GShellViewModel** out) const {
  GMarvixView* view = nullptr;
  GLOG_CHECK(GetActiveView(&view));
  if (view->ViewModel() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = view->ViewModel();
  return STATUS_OK;
}

Status GMainFrame::FindViewOfKind(int kind, bool* found, GMarvixView** view, GMarvixDoc** doc) const {
  *found = false;
  bool has = false;
  GLOG_CHECK(GetActiveDocument(doc, &has));
  if (!has) return GLOG_TRACE(STATUS_FAILURE);
  for (wxView* v : (*doc)->GetViewsVector()) {
    auto* mv = dynamic_cast<GMarvixView*>(v);
    int k = -1;
    if (mv != nullptr && mv->GetViewKind(&k) == STATUS_OK && k == kind) {
      *view = mv;
      *found = true;
    }
  }
  return STATUS_OK;
}

Status GMainFrame::FindActiveTableView(GMarvixView** out, bool* found) const {
  *found = false;
  GMarvixDoc* doc = nullptr;
  bool has = false;
  GLOG_CHECK(GetActiveDocument(&doc, &has));
  if (!has) return STATUS_OK;
  GLOG_CHECK(doc->FindTableView(out, found));
  return STATUS_OK;
}

std::vector<GMarvixView*> GMainFrame::Views() const {
  std::vector<GMarvixView*> out;
  for (wxAuiMDIChildFrame* child : ChildFrames()) {
    auto* docChild = dynamic_cast<wxDocChildFrameAnyBase*>(child);
    if (auto* view = docChild != nullptr ? dynamic_cast<GMarvixView*>(docChild->GetView()) : nullptr) {
      out.push_back(view);
    }
  }
  return out;
}

GMarvixView* GMainFrame::FindViewOfTable(int tableHandle) const {
  for (GMarvixView* view : Views()) {
    if (view->ViewModel() != nullptr && view->ViewModel()->GetTableHandle() == tableHandle) return view;
  }
  return nullptr;
}

void GMainFrame::ActivateView(GMarvixView* view) {
  if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame())) child->Activate();
}

Status GMainFrame::SwitchLanguage(LanguageNumber language) {
  GLOG_CHECK(GMarvix_App().ApplyInterfaceLanguage(language));
  GLOG_CHECK(GPrefs_WriteLanguage(language));
  // The catalogue of the new language is checked (and read) at its next showing.
  GMarvix_ResetTableCatalogueFilter();
  std::string title;
  GLOG_CHECK(GLangm_GetText(GMARVIX_TEXT_FRAME_TITLE, &title));
  SetTitle(GWx_ToWx(title));
  Refresh();
  std::string product;
  GLOG_CHECK(GLangm_GetText(GMARVIX_TEXT_PRODUCT, &product));
  GLOG_CHECK(GMarvix_App().SetApplicationName(product));
  for (wxAuiMDIChildFrame* child : ChildFrames()) {
    auto* docChild = dynamic_cast<wxDocChildFrameAnyBase*>(child);
    auto* view = docChild != nullptr ? dynamic_cast<GMarvixView*>(docChild->GetView()) : nullptr;
    if (view == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    int kind = -1;
    if (view->GetViewKind(&kind) != STATUS_OK || kind != GVIEW_TABLE) continue;
    GShellViewModel* model = view->ViewModel();
    LanguageNumber current = 0;
    bool has = false;
    GLOG_CHECK(model->GetCurrentLanguage(&current));
    GLOG_CHECK(model->HasLanguage(language, &has));
    if (current == language || !has) {
      GLOG_CHECK(view->Document()->UpdateTitle());
    } else {
      GLOG_CHECK(view->SetViewLanguage(language));
    }
  }
  std::string idle;
  if (GLangm_GetText(GMAINFRAME_TEXT_IDLE, &idle) == STATUS_OK) SetStatusText(GWx_ToWx(idle), 0);
  return STATUS_OK;
}

Status GMainFrame::RefreshAllViews(wxView* sender, wxObject* hint) {
  for (wxAuiMDIChildFrame* child : ChildFrames()) {
    auto* docChild = dynamic_cast<wxDocChildFrameAnyBase*>(child);
    auto* view = docChild != nullptr ? dynamic_cast<GMarvixView*>(docChild->GetView()) : nullptr;
    if (view == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    int kind = -1;
    if (view->GetViewKind(&kind) == STATUS_OK && kind == GVIEW_TABLE) view->Document()->UpdateAllViews(sender, hint);
  }
  UpdatePanes();
  return STATUS_OK;
}

Status GMainFrame::QueryCloseAllViews(bool* mayClose) {
  *mayClose = true;
  std::vector<GMarvixDoc*> docs;
  for (wxAuiMDIChildFrame* child : ChildFrames()) {
    auto* docChild = dynamic_cast<wxDocChildFrameAnyBase*>(child);
    auto* view = docChild != nullptr ? dynamic_cast<GMarvixView*>(docChild->GetView()) : nullptr;
    if (view == nullptr) continue;
    GLOG_CHECK(view->QueryClose(mayClose));
    if (!*mayClose) return STATUS_OK;
    if (GMarvixDoc* doc = view->Document(); doc != nullptr && std::find(docs.begin(), docs.end(), doc) == docs.end())
      docs.push_back(doc);
  }
  // Every question comes before any window closes, each document once in tab order; the answers
  // hold for the closing that follows. Cancel on any of them leaves every window as it was.
  for (GMarvixDoc* doc : docs) {
    if (doc->OnSaveModified()) continue;
    for (GMarvixDoc* asked : docs) asked->ForgetCloseAnswer();
    *mayClose = false;
    return STATUS_OK;
  }
  return STATUS_OK;
}

void GMainFrame::UpdatePanes() {
  wxStatusBar* bar = GetStatusBar();
  if (bar == nullptr) return;
  GMarvixView* view = nullptr;
  bool has = false;
  if (FindActiveView(&view, &has) != STATUS_OK) return;
  GPaneFacts facts;
  if (has && view->ViewModel() != nullptr) {
    GShellViewModel* model = view->ViewModel();
    std::int32_t count = 0;
    if (model->GetDimensionCount(&count) != STATUS_OK) return;
    facts.dimensionCount = count;
    facts.hasCurrentDimension = model->GetCurrentDimension() >= 0;
    if (model->GetCurrentLanguage(&facts.language) != STATUS_OK) return;
    if (facts.hasCurrentDimension && model->Model() != nullptr && GMarvix_CollectPaneFacts(model->Model(), &facts) != STATUS_OK)
      return;
  }
  for (std::size_t i = 0; i < GMAINFRAME_PANES.size(); ++i) {
    const wxString text = has ? GWx_ToWx(GMarvix_PaneText(GMAINFRAME_PANES[i], facts)) : wxString();
    if (bar->GetStatusText(static_cast<int>(i + 1)) != text) bar->SetStatusText(text, static_cast<int>(i + 1));
  }
}

bool GMainFrame::CloseAllChildren() {
  // Window > Close all (Marvix/mainfrmcmd.h): nothing closes when a view refuses; closing stops
  // at the first document that refuses.
  const Status st = GMarvix_CloseAllWindows(this);
  if (st != STATUS_OK) GLOG_TRACE(st);
  return st == STATUS_OK && ChildFrames().empty();
}

bool GMainFrame::ProcessEvent(wxEvent& event) {
  // A command that was queued before the frame closed (the catalogue offered at start, when the
  // program is told to end first) is dropped: a dialog it opened would be destroyed with the frame
  // while it still runs.
  if (event.GetEventType() == wxEVT_MENU &&
      (IsBeingDeleted() || (wxTheApp != nullptr && wxTheApp->IsScheduledForDestruction(this))))
    return true;
  // Only the items of menus and of the toolbar are commands; other windows' updates pass.
  const wxObject* source = event.GetEventObject();
  // The toolbar's own update (its window id) is no command: greying it would grey every tool.
  const auto* toolbar = dynamic_cast<const wxToolBar*>(source);
  const auto* menu = dynamic_cast<const wxMenu*>(source);
  // An item that opens a submenu is no command either: its entries are (View > Decimals). It is
  // offered while one of them is, and greyed when the window in front greys them all (the
  // decimals in a chart window), so that it does not open onto nothing to choose. The toolkit asks
  // about the item before its entries: they are brought up to date first.
  const wxMenuItem* item = menu != nullptr ? menu->FindItem(event.GetId()) : nullptr;
  if (event.GetEventType() == wxEVT_UPDATE_UI && item != nullptr && item->IsSubMenu()) {
    wxMenu* entries = item->GetSubMenu();
    entries->UpdateUI(GetEventHandler());
    bool offered = false;
    for (const wxMenuItem* entry : entries->GetMenuItems())
      offered = offered || (!entry->IsSeparator() && entry->IsEnabled());
    static_cast<wxUpdateUIEvent&>(event).Enable(offered);
    return true;
  }
  if (event.GetEventType() == wxEVT_UPDATE_UI && !GMarvix_IsCommandBuilt(event.GetId()) &&
      (menu != nullptr ||
       (toolbar != nullptr && event.GetId() != toolbar->GetId()))) {
    static_cast<wxUpdateUIEvent&>(event).Enable(false);
    return true;
  }
  ++processDepth_;
  const bool handled = wxDocParentFrameAny<wxAuiMDIParentFrame>::ProcessEvent(event);
  --processDepth_;
  // A command that reached nobody did nothing; it is noted (a few at most), never shown.
  if (!handled && processDepth_ == 0 && event.GetEventType() == wxEVT_MENU && unhandledCommands_.size() < 100)
    unhandledCommands_.push_back(event.GetId());
  return handled;
}

void GMainFrame::OnIdle(wxIdleEvent& event) {
  // Commands go to the document manager's current view; the tab in front is what the user sees.
  // A window that takes the focus back after a new one opened (the file dialog closing over the
  // old tab) leaves the old view current: the tab in front wins.
  if (auto* child = dynamic_cast<wxDocChildFrameAnyBase*>(GetActiveChild())) {
    wxView* front = child->GetView();
    if (wxDocManager* manager = GetDocumentManager();
        front != nullptr && manager != nullptr && manager->GetCurrentView() != front)
      front->Activate(true);
  }
  // With the last table closed the menu without a document comes back.
  if (GetActiveChild() == nullptr && installedMenu_ != GMENU_DEFAULT) RedrawMenuBar();
  UpdatePanes();
  // Whatever changed the active view's current dimension, the box follows.
  (void)RefreshDimensionCombo(true);
  if (builderRows_ != nullptr) builderRows_->Follow();
  event.Skip();
}

// --- The toolbar's dimension box -------------------------------------------------------------------

Status GMainFrame::RefreshDimensionCombo(bool fill) {
  if (dimensionCombo_ == nullptr) return STATUS_OK;
  GMarvixView* view = nullptr;
  bool has = false;
  GLOG_CHECK(FindActiveView(&view, &has));
  int kind = GVIEW_TABLE;
  if (has) GLOG_CHECK(view->GetViewKind(&kind));
  const bool enabled = has && GMarvix_DimensionComboEnabledFor(kind);
  dimensionComboEnabled_ = enabled;
  if (dimensionCombo_->IsEnabled() != enabled) dimensionCombo_->Enable(enabled);
  GDimensionComboState state;
  GViewModel* vm = has && view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
  if (fill && vm != nullptr) {
    const Status st = GMarvix_FillDimensionCombo(*vm, &state);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  } else if (fill && has) {
    // A dimension or summary view keeps the last list in place.
    return STATUS_OK;
  }
  bool same = static_cast<std::size_t>(dimensionCombo_->GetCount()) == state.entries.size();
  for (std::size_t i = 0; same && i < state.entries.size(); ++i)
    same = GWx_FromWx(dimensionCombo_->GetString(static_cast<unsigned>(i))) == state.entries[i];
  if (!same) {
    dimensionCombo_->Clear();
    for (const std::string& entry : state.entries) dimensionCombo_->Append(GWx_ToWx(entry));
  }
  if (dimensionCombo_->GetSelection() != state.selection) dimensionCombo_->SetSelection(state.selection);
  return STATUS_OK;
}

void GMainFrame::OnDimensionComboChoice(wxCommandEvent& event) {
  GMarvixView* view = nullptr;
  bool has = false;
  if (FindActiveView(&view, &has) != STATUS_OK || !has || view->Document() == nullptr || view->ViewModel() == nullptr)
    return;
  GViewModel* vm = view->ViewModel()->Model();
  if (vm == nullptr || event.GetSelection() == wxNOT_FOUND) return;
  const Status st = GMarvix_ChooseDimensionComboEntry(*vm, event.GetSelection());
  if (st != STATUS_OK) {
    GLOG_TRACE(st);
    return;
  }
  view->Document()->UpdateAllViews(nullptr, nullptr);
  view->RefreshDocumentWindows();
  UpdatePanes();
  // The choice is made: the view takes the keys again.
  if (view->ViewWindow() != nullptr) view->ViewWindow()->SetFocus();
}

Status GMarvix_RefreshDimensionCombo(wxWindow* viewWindow) {
  GMainFrame* frame = GMarvix_MainFrame();
  if (frame == nullptr) return STATUS_OK;
  GLOG_CHECK(frame->RefreshDimensionCombo(viewWindow != nullptr));
  return STATUS_OK;
}

Status GMarvix_SetCurrentDimension(wxWindow* viewWindow, GViewModel* vm, std::int32_t dimension) {
  if (vm == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(vm->SetCurrentDimension(dimension));
  if (viewWindow != nullptr) viewWindow->Refresh(false);
  GLOG_CHECK(GMarvix_RefreshDimensionCombo(viewWindow));
  return STATUS_OK;
}

void GMainFrame::SetBuilderBar(GBuilderBar* bar, wxWindow* window, GBuilderRows* rows, int (*width)()) {
  builderBar_ = bar;
  builderBarWindow_ = window;
  builderRows_ = rows;
  builderBarWidth_ = width;
}

bool GMainFrame::Layout() {
  // The tabs take the client area; the builder bar, when shown, its right edge.
  wxWindow* client = GetClientWindow();
  if (client == nullptr) return wxDocParentFrameAny<wxAuiMDIParentFrame>::Layout();
  // A minimised window has no client area (its size is 0 x 0): laid out now, the tabs and panes
  // would stay empty after it is restored, since the restore does not change its size.
  if (IsIconized()) return true;
  const wxSize size = GetClientSize();
  int bar = 0;
  if (builderBarWindow_ != nullptr && builderBarWindow_->IsShown() && builderBarWidth_ != nullptr) {
    bar = std::min(builderBarWidth_(), size.x);
    builderBarWindow_->SetSize(size.x - bar, 0, bar, size.y);
  }
  client->SetSize(0, 0, size.x - bar, size.y);
  return true;
}

void GMainFrame::OnSize(wxSizeEvent& event) {
  event.Skip();
  Layout();
  if (IsIconized()) return;
  if (IsMaximized() || IsFullScreen()) {
    wasMaximized_ = true;
    return;
  }
  const wxSize size = GetSize();
  // A window shown maximised from the start has no normal size of its own: restoring it would
  // leave the bare menu and toolbar, or the size it was shown at with the window manager's frame
  // added. It takes the size it was made with instead.
  const bool firstRestore = wasMaximized_ && !restoredOnce_;
  if (wasMaximized_) restoredOnce_ = true;
  if (wasMaximized_ && (firstRestore || size.x < normalSize_.x / 2 || size.y < normalSize_.y / 2)) {
    CallAfter([this] {
      if (IsMaximized() || IsIconized()) return;
      SetSize(normalSize_);
      CentreOnScreen();
    });
  } else if (restoredOnce_ && size.x >= 400 && size.y >= 300) {
    normalSize_ = size;
  }
  wasMaximized_ = false;
}

void GMainFrame::OnMenuOpen(wxMenuEvent& event) {
  GMarvixView* view = nullptr;
  bool has = false;
  if (FindActiveView(&view, &has) == STATUS_OK && has && view->ViewWindow() != nullptr) view->ViewWindow()->SetFocus();
  event.Skip();
}

void GMainFrame::OnClose(wxCloseEvent& event) {
  closing_ = true;
  bool mayClose = true;
  const Status st = QueryCloseAllViews(&mayClose);
  if (st != STATUS_OK) GLOG_TRACE(st);
  if ((!mayClose || st != STATUS_OK) && event.CanVeto()) {
    closing_ = false;
    event.Veto();
    return;
  }
  event.Skip();
}
