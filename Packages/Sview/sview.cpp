// The summary window.
#include "Sview/sview.h"

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "Derived/notecmd.h"
#include "Files/suminfo.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/viewkind.h"
#include "Marvix/viewmodel.h"
#include "Marvix/viewutil.h"
#include "Orbis/orbis.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Status/jobstat.h"
#include "Wx/wxboxes.h"
#include "Wx/wxwebvw.h"

namespace {

// wxTimer periods are in milliseconds, so the loader's OnTick runs once a second while the timer
// is started.
constexpr int kTimerPeriod = 1000;
// The step kind passed with every progress report of a page load.
constexpr std::int32_t kProgressKind = 26;
// The viewer's engine: its module could not be loaded (file, reason), or it could not be made.
constexpr TextId kTextNoEngineModule{9940};
constexpr TextId kTextNoViewer{9941};
constexpr TextId kTextNoEngine{9942};
constexpr TextId kTextScriptsOn{9943};
// Asks whether to run the command line that ConfirmRun builds by joining the words.
constexpr TextId kTextRunQuestion{10506};
// The tab's names of the page kinds.
constexpr TextId kTextTableSummary{10750};
constexpr TextId kTextDimensionNotes{10751};
constexpr TextId kTextItemNotes{10752};
constexpr TextId kTextExtractSummary{10753};
constexpr TextId kTextSourceField{10754};

// Made once by GSview_RegisterTemplate and handed back on every later call.
wxDocTemplate* g_template = nullptr;

// The commands of the table and item windows that a summary window never offers besides those
// only the table window carries out; among them import items (31106) and paste (31202), which only
// a table or dimension window carries out.
constexpr int kDisabled[] = {31106, 31202, 31321, 31323, 31324, 31402, 31407, 31408, 31409, 31410, 31414,
                             31418, 31419, 31420, 31502, 31503, 31505, 31506, 31507, 31508, 31509, 31510};

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(GSview, GMarvixView);

// The loader is built with this view, and the page is given the loader.
GSview::GSview() : loader_(nullptr, this), page_(nullptr, &loader_) {
  // Each tick goes through RunCommand. Its status is dropped, so a failing tick never stops the
  // timer.
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { (void)RunCommand([this] { return loader_.OnTick(); }); });
  Bind(wxEVT_MENU, [this](wxCommandEvent&) {
    (void)RunCommand([this] { return viewer_ != nullptr ? viewer_->Copy() : GLOG_TRACE(STATUS_FAILURE); });
  }, 31201);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) {
    (void)RunCommand([this] { return viewer_ != nullptr ? viewer_->Print() : GLOG_TRACE(STATUS_FAILURE); });
  }, 31109);
  // Copy and Print stay greyed until ShowPage has made the viewer.
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(viewer_ != nullptr); }, 31201);
  Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(viewer_ != nullptr); }, 31109);
  // Edit > Dimension notes and Item notes edit the notes of the document's current dimension and
  // item, as in the table window; the pages follow the change.
  GMarvix_BindNoteCommands(this);
}

GSview::~GSview() {
  // The timer stops first, so no tick reaches the loader while the view is being destroyed.
  timer_.Stop();
  if (job_ != nullptr) (void)job_->End();
}

bool GSview::OnCreate(wxDocument* doc, long flags) {
  if (!GMarvixView::OnCreate(doc, flags)) return false;
  // The panel starts empty with a vertical sizer; ShowPage adds the viewer to it.
  window_ = new wxPanel(GetFrame(), wxID_ANY);
  window_->SetSizer(new wxBoxSizer(wxVERTICAL));
  GetFrame()->Show(true);
  return true;
}

bool GSview::OnClose(bool deleteWindow) {
  // A failing Close is only traced, so the view still closes.
  const Status st = loader_.Close();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  timer_.Stop();
  // The viewer goes before its window.
  loader_.SetViewer(nullptr);
  page_.SetViewer(nullptr);
  viewer_.reset();
  // The frame release may delete the panel, so window_ is forgotten first.
  window_ = nullptr;
  return GMarvix_ReleaseViewFrame(this, deleteWindow);
}

wxWindow* GSview::ViewWindow() const { return window_; }

bool GSview::DisablesCommand(int commandId) const {
  // Refuses the commands only a table window carries out, plus the listed commands.
  return GMarvix_IsTableOnlyCommand(commandId) ||
         std::find(std::begin(kDisabled), std::end(kDisabled), commandId) != std::end(kDisabled);
}

GViewModel* GSview::Model() const { return model_ != nullptr ? model_->Model() : nullptr; }

// Takes the builder's source field and element from the table view when one exists, then picks the
// subject. With no current dimension the subject is (-1, -1, topic). With dimension 2 and a
// current item, the item is that item's index, not its position.
Status GSview::OnInitialUpdate() {
  GViewModel* vm = Model();
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GMarvixDoc* doc = Document();
  std::string topic;
  if (doc != nullptr) {
    GMarvixView* table = nullptr;
    bool found = false;
    GLOG_CHECK(doc->FindTableView(&table, &found));
    if (found && table != nullptr) {
      topic = table->builderSourceField;
      builderSourceField = table->builderSourceField;
      builderElement = table->builderElement;
    }
  }
  std::int32_t dimension = -1;
  std::int32_t item = -1;
  bool hasDimension = false;
  GLOG_CHECK(vm->GetCurrentDimensionIfAny(&dimension, &hasDimension));
  // Without a current dimension, whatever the call wrote to dimension is ignored.
  if (!hasDimension) dimension = -1;
  if (dimension >= 0) {
    std::int32_t position = 0;
    bool hasItem = false;
    GLOG_CHECK(vm->GetCurrentItem(dimension, &position, &hasItem));
    if (hasItem) GLOG_CHECK(vm->GetCurrentItemIndex(dimension, &item));
  }
  page_.SetSubject(dimension, item, topic);
  initialised_ = true;
  return STATUS_OK;
}

Status GSview::ShowPage(std::int32_t kind) {
  GViewModel* vm = Model();
  if (vm == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The kind must lie between TableSummary and SourceField.
  if (kind < GSummaryPage::TableSummary || kind > GSummaryPage::SourceField) return GLOG_TRACE(STATUS_FAILURE);
  // The viewer is made on the first page. If the engine cannot be loaded or made, the result of
  // the message box is returned. GSview_Open passes that result on untraced when it is
  // STATUS_CANCELLED.
  if (viewer_ == nullptr) {
    std::string file;
    std::string reason;
    if (GWxWebViewer::LoadEngine(&file, &reason) != STATUS_OK)
      return GLangm_MessageBoxCancel(1, kTextNoEngineModule, file, reason);
    int fault = 0;
    const Status made = GWxWebViewer::Create(window_, &loader_, &viewer_, &fault);
    if (made != STATUS_OK) {
      (void)GLOG_TRACE(made);
      // The creation fault chooses the message: no backend, scripts on, or anything else.
      const TextId text = fault == GWxWebEngineNoBackend  ? kTextNoEngine
                          : fault == GWxWebEngineScriptsOn ? kTextScriptsOn
                                                           : kTextNoViewer;
      return GLangm_MessageBoxCancel(1, text);
    }
    // Proportion 1 with wxEXPAND makes the viewer fill the panel.
    window_->GetSizer()->Add(viewer_->Window(), 1, wxEXPAND);
    window_->Layout();
    // Loader and page receive the viewer only once it sits in the window. OnClose detaches both
    // before the viewer goes.
    loader_.SetViewer(viewer_.get());
    page_.SetViewer(viewer_.get());
  }
  GLOG_CHECK(page_.Show(*vm, kind));
  OnChangeFilename();
  return STATUS_OK;
}

Status GSview::ShowOwnPage() {
  // Nothing happens until there is a viewer and the page has an address.
  if (viewer_ == nullptr || page_.GetAddress().empty()) return STATUS_OK;
  // A load in progress is ended before the location is read.
  if (loader_.IsLoading()) GLOG_CHECK(loader_.Close());
  std::string location;
  GLOG_CHECK(viewer_->GetLocation(&location));
  // The fragment is stripped first, so an anchor within the window's own page counts as already
  // there and no navigation happens.
  if (GWebvw_SameAddress(GWebvw_WithoutFragment(location), page_.GetAddress())) return STATUS_OK;
  GLOG_CHECK(viewer_->Navigate(page_.GetAddress()));
  return STATUS_OK;
}

bool GSview::CanGo(bool forward) const {
  // While a page loads, both directions report false, which greys the page back and forward
  // commands.
  if (viewer_ == nullptr || loader_.IsLoading()) return false;
  return forward ? viewer_->CanGoForward() : viewer_->CanGoBack();
}

Status GSview::Go(bool forward) {
  if (viewer_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // While a page loads every other step is refused, as a click is.
  if (loader_.IsLoading()) {
    Beep();
    return STATUS_OK;
  }
  return forward ? viewer_->GoForward() : viewer_->GoBack();
}

// Returns the tab name for the page kind. Any failing call is traced and gives an empty name, as
// does a missing model for the notes kinds.
std::string GSview::KindName() const {
  GViewModel* vm = Model();
  std::string name;
  std::string subject;
  Status st = STATUS_OK;
  switch (page_.GetKind()) {
    case GSummaryPage::TableSummary:
      st = GLangm_GetText(kTextTableSummary, &name);
      break;
    case GSummaryPage::DimensionNotes:
      if (vm == nullptr) return {};
      st = vm->GetDimensionName(page_.GetDimension(), &subject);
      if (st == STATUS_OK) st = GLangm_FormatText(kTextDimensionNotes, &name, subject);
      break;
    case GSummaryPage::ItemNotes: {
      TableHandle table = ORBIS_NO_TABLE;
      LanguageNumber language{};
      if (vm == nullptr) return {};
      st = vm->GetTableHandle(&table);
      if (st == STATUS_OK) st = vm->GetCurrentLanguage(&language);
      if (st == STATUS_OK)
        st = GOrbis_GetItemCodeText(table, page_.GetDimension(), language, page_.GetItem(), &subject, 256);
      if (st == STATUS_OK) st = GLangm_FormatText(kTextItemNotes, &name, subject);
      break;
    }
    case GSummaryPage::ExtractSummary:
      st = GLangm_GetText(kTextExtractSummary, &name);
      break;
    case GSummaryPage::SourceField:
      st = GLangm_FormatText(kTextSourceField, &name, page_.GetTopic());
      break;
    default:
      return {};
  }
  if (st != STATUS_OK) {
    GLOG_TRACE(st);
    return {};
  }
  return name;
}

// Returns true only when the deleted dimension is the one whose notes this page shows. Pages of
// lower dimensions are left as they are. For example, a page on dimension 3 moves to 2 when
// dimension 1 is deleted. A table summary on dimension 3 loses its subject, becoming (-1, -1,
// topic), when dimension 3 goes.
bool GSview::FollowDeletedDimension(std::int32_t d) {
  const std::int32_t dimension = page_.GetDimension();
  if (dimension < 0) return false;
  const std::int32_t kind = page_.GetKind();
  if (dimension == d) {
    if (kind == GSummaryPage::DimensionNotes || kind == GSummaryPage::ItemNotes) return true;
    // The other pages took the dimension only as the current one when they opened.
    page_.SetSubject(-1, -1, page_.GetTopic());
    return false;
  }
  if (dimension > d) page_.SetSubject(dimension - 1, page_.GetItem(), page_.GetTopic());
  return false;
}

void GSview::OnUpdate(wxView* sender, wxObject* hint) {
  GMarvixView::OnUpdate(sender, hint);
  GViewModel* vm = Model();
  // Nothing is rebuilt before the first ShowPage, because it is then that the viewer and the page
  // kind are set.
  if (vm == nullptr || viewer_ == nullptr || page_.GetKind() == GSummaryPage::None) return;
  GMarvix_ReportOnce(page_.Rebuild(*vm));
}

void GSview::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) {
  if (activate) {
    GViewModel* vm = Model();
    // Coming to the front makes the page's dimension the document's current one again.
    if (vm != nullptr && page_.GetDimension() >= 0) {
      GMarvix_ReportOnce(vm->SetCurrentDimension(page_.GetDimension()));
    }
    // A source field's page names the builder's field again when it comes to the front.
    if (page_.GetKind() == GSummaryPage::SourceField && Document() != nullptr) {
      GMarvixView* table = nullptr;
      bool found = false;
      if (Document()->FindTableView(&table, &found) == STATUS_OK && found && table != nullptr)
        table->builderSourceField = page_.GetTopic();
    }
  }
  GMarvixView::OnActivateView(activate, activeView, deactiveView);
}

// Writes the state as "name: value" lines. Without a viewer, location is empty, state reads "done"
// and no origin line is written.
Status GSview::Describe(std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string location;
  std::int32_t state = WebLoadDone;
  if (viewer_ != nullptr) {
    GLOG_CHECK(viewer_->GetLocation(&location));
    GLOG_CHECK(viewer_->GetLoadState(location, &state));
  }
  *out = "kind: " + std::to_string(page_.GetKind()) + "\n";
  *out += "dimension: " + std::to_string(page_.GetDimension()) + "\n";
  *out += "item: " + std::to_string(page_.GetItem()) + "\n";
  *out += "topic: " + page_.GetTopic() + "\n";
  *out += "address: " + page_.GetAddress() + "\n";
  *out += "location: " + location + "\n";
  *out += "state: " + std::string(state == WebLoadLoading ? "loading" : state == WebLoadFailed ? "failed" : "done") +
          "\n";
  *out += "tracking: " + loader_.LoadingAddress() + "\n";
  if (viewer_ != nullptr && viewer_->Window() != nullptr) {
    const wxPoint at = viewer_->Window()->ClientToScreen(wxPoint(0, 0));
    *out += "origin: " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
  }
  *out += "javascript: " + std::string(viewer_ != nullptr && viewer_->JavaScriptOff() ? "off" : "on") + "\n";
  return STATUS_OK;
}

// --- The window around the viewer --------------------------------------------------------------

Status GSview::StartTimer() {
  // wxTimer::Start returns false when the timer cannot start.
  if (!timer_.Start(kTimerPeriod)) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

void GSview::StopTimer() { timer_.Stop(); }

Status GSview::BeginProgress(const std::string& address) {
  // The new job replaces job_ only after its first report succeeds. Otherwise it is ended and
  // dropped.
  auto job = std::make_unique<GJobStatus>();
  GLOG_CHECK(job->Begin(true));
  const Status st = job->ReportStepText(kProgressKind, address, 0);
  if (st != STATUS_OK) {
    (void)job->End();
    return GLOG_TRACE(st);
  }
  job_ = std::move(job);
  return STATUS_OK;
}

Status GSview::ReportProgress(const std::string& address, std::uint32_t percent) {
  // With no job running, progress reports are ignored and succeed.
  if (job_ == nullptr) return STATUS_OK;
  return job_->ReportStepText(kProgressKind, address, static_cast<std::int32_t>(percent));
}

void GSview::EndProgress() {
  if (job_ == nullptr) return;
  const Status st = job_->End();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  // job_ is cleared even when End fails, so the next BeginProgress starts afresh.
  job_.reset();
}

Status GSview::GetTimeout(std::uint32_t* seconds) {
  GLOG_CHECK(GPrefs_GetProgramPreferences().GetConnectionTimeout(seconds));
  return STATUS_OK;
}

void GSview::Beep() { GWx_Beep(GBeepKind::Warning); }

void GSview::Warn(TextId text, const std::string& argument) {
  const Status st = argument.empty() ? GLangm_MessageBox(1, text) : GLangm_MessageBox(1, text, argument);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

bool GSview::ConfirmRun(const std::vector<std::string>& argv) {
  std::string command;
  // The words are joined with single spaces: {"a", "b c"} reads "a b c".
  for (const std::string& word : argv) command += (command.empty() ? "" : " ") + word;
  // The answer starts as No, and a failing question counts as No.
  int answer = GLANGM_ANSWER_NO;
  const Status st = GLangm_Question(GLANGM_ASK_YES_NO, &answer, kTextRunQuestion, command);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  return st == STATUS_OK && answer == GLANGM_ANSWER_YES;
}

Status GSview::Launch(const std::vector<std::string>& argv) {
  if (argv.empty()) return GLOG_TRACE(STATUS_FAILURE);
  // An argument vector: no shell sees the words.
  std::vector<wxString> words;
  for (const std::string& word : argv) words.push_back(wxString::FromUTF8(word));
  std::vector<const wchar_t*> list;
  // The wxString objects stay in words for the whole call, so the pointers in list refer to live
  // strings.
  for (const wxString& word : words) list.push_back(word.wc_str());
  // wxExecute needs the array to end with null.
  list.push_back(nullptr);
  // With wxEXEC_ASYNC, wxExecute returns the process id, or 0 when the process could not start.
  if (wxExecute(list.data(), wxEXEC_ASYNC) <= 0) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

Status GSview::ReadSetting(const std::string& section, const std::string& key, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = GPosix_GetPrivateProfileString(section.c_str(), key.c_str(), "", 256, GPREFS_FILE);
  return STATUS_OK;
}

// --- Registration and commands -----------------------------------------------------------------

wxDocTemplate* GSview_RegisterTemplate(wxDocManager* manager) {
  if (g_template == nullptr && manager != nullptr) {
    // wxTEMPLATE_INVISIBLE keeps the template out of the file-type choices in file dialogs.
    g_template = new wxDocTemplate(manager, "Summary", "*.qxt", "", "qxt", "GMarvixDoc", "GSview",
                                   CLASSINFO(GMarvixDoc), CLASSINFO(GSview), wxTEMPLATE_INVISIBLE);
  }
  return g_template;
}

Status GSview_Open(wxDocument* doc, std::int32_t kind, GSview** out) {
  if (doc == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  auto* marvixDoc = dynamic_cast<GMarvixDoc*>(doc);
  if (marvixDoc == nullptr || marvixDoc->ViewModel() == nullptr || marvixDoc->ViewModel()->Model() == nullptr)
    return GLOG_TRACE(STATUS_FAILURE);
  // The view is made and initialised before the search, because its subject decides which other
  // window matches.
  auto* view = GMarvix_CreateView<GSview>(GSview_RegisterTemplate(GMarvix_App().DocManager()), doc);
  if (view == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // When the initial update fails, its status is returned as it is.
  if (const Status st = GMarvix_InitialUpdateOrClose(view); st != STATUS_OK) return st;
  // A window that shows the same subject comes to the front instead.
  const GSummaryPage& made = view->Page();
  for (wxView* v : doc->GetViewsVector()) {
    auto* other = dynamic_cast<GSview*>(v);
    if (other == nullptr || other == view || other->Page().GetKind() != kind) continue;
    const GSummaryPage& p = other->Page();
    // Table and extract summaries match any window of the same kind. Dimension notes also need the
    // same dimension, item notes the same dimension and item, and source field pages the same
    // topic. So item notes on (2, 5) match (2, 5) only.
    const bool same = (kind != GSummaryPage::DimensionNotes && kind != GSummaryPage::ItemNotes &&
                       kind != GSummaryPage::SourceField) ||
                      (kind == GSummaryPage::DimensionNotes && p.GetDimension() == made.GetDimension()) ||
                      (kind == GSummaryPage::ItemNotes && p.GetDimension() == made.GetDimension() &&
                       p.GetItem() == made.GetItem()) ||
                      (kind == GSummaryPage::SourceField && p.GetTopic() == made.GetTopic());
    if (!same) continue;
    // The new view is discarded before the existing window is brought forward.
    GMarvix_DiscardView(view);
    if (auto* frame = dynamic_cast<wxAuiMDIChildFrame*>(other->GetFrame())) frame->Activate();
    other->Activate(true);
    *out = other;
    // After links followed from it the window shows its own page again.
    GLOG_CHECK(other->ShowOwnPage());
    return STATUS_OK;
  }
  const Status shown = view->ShowPage(kind);
  // A page that cannot be shown discards the new view; a cancel comes back untraced.
  if (shown != STATUS_OK) {
    GMarvix_DiscardView(view);
    return shown == STATUS_CANCELLED ? shown : GLOG_TRACE(shown);
  }
  view->Activate(true);
  *out = view;
  return STATUS_OK;
}

GSview* GSview_FindActive() { return GMarvix_FindActiveView<GSview>(); }

namespace {

// A command whose dialog edits texts of the active view's table or build definition: after OK the
// document's open pages follow, and its title when the dialog may have changed it. It runs as a
// command of that view, whose end writes the change to the table file.
template <class Run>
void BindTextsDialog(GMainFrame* main, int command, bool retitle, Run run) {
  // When there is no active view, the error goes to the user and nothing runs. Failures of that
  // report are traced, except a cancel.
  main->Bind(wxEVT_MENU, [main, retitle, run](wxCommandEvent&) {
    GMarvixView* view = nullptr;
    Status st = main->GetActiveView(&view);
    if (st != STATUS_OK) {
      const Status shown = GMarvix_ReportError(main, st, false);
      if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
      return;
    }
    st = view->RunCommand([view, retitle, &run]() -> Status {
      GViewModel* vm = view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
      if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
      GLOG_CHECK(run(view, vm));
      if (view->Document() != nullptr) {
        // The title is renewed before the views are updated, and only for dialogs bound with
        // retitle.
        if (retitle) GLOG_CHECK(view->Document()->UpdateTitle());
        view->Document()->UpdateAllViews(nullptr, nullptr);
      }
      return STATUS_OK;
    });
    if (st != STATUS_OK && st != STATUS_CANCELLED) GLOG_TRACE(st);
  }, command);
}

}  // namespace

void GSview_BindCommands(wxWindow* frame) {
  auto* main = dynamic_cast<GMainFrame*>(frame);
  // A frame that is not the main frame gets no bindings.
  if (main == nullptr) return;
  // Only the table summary dialog is bound with retitle, since it may change the title.
  BindTextsDialog(main, GCMD_TABLE_SUMMARY_DIALOG, true, [](GMarvixView* view, GViewModel* vm) {
    return GMarvix_RunTableSummaryDialog(view->ViewWindow(), vm);
  });
  // The texts of the build definition and of the builder's source field.
  BindTextsDialog(main, GCMD_DEFINITION_SUMMARY_DIALOG, false, [](GMarvixView* view, GViewModel* vm) {
    return GMarvix_EditDefinitionSummary(view->ViewWindow(), vm);
  });
  BindTextsDialog(main, GCMD_FIELD_TEXTS_DIALOG, false, [](GMarvixView* view, GViewModel* vm) {
    return GMarvix_EditViewFieldTexts(view->ViewWindow(), vm, view->builderSourceField);
  });
  // Page back and forward: the summary window in front walks its viewer's history; greyed
  // elsewhere and where there is no page that way.
  for (const bool forward : {false, true}) {
    const int command = forward ? GCMD_PAGE_FORWARD : GCMD_PAGE_BACK;
    main->Bind(wxEVT_MENU, [main, forward](wxCommandEvent&) {
      GSview* view = GSview_FindActive();
      // With no summary window in front, the command does nothing and succeeds.
      const Status st = view != nullptr ? view->RunCommand([view, forward] { return view->Go(forward); }) : STATUS_OK;
      if (st != STATUS_OK && st != STATUS_CANCELLED) GLOG_TRACE(st);
    }, command);
    main->Bind(wxEVT_UPDATE_UI, [forward](wxUpdateUIEvent& e) {
      const GSview* view = GSview_FindActive();
      e.Enable(view != nullptr && view->CanGo(forward));
    }, command);
  }
  for (const auto& [command, kind] : {std::pair{GCMD_SUMMARY_PAGE, GSummaryPage::TableSummary},
                                      std::pair{GCMD_DIMENSION_PAGE, GSummaryPage::DimensionNotes},
                                      std::pair{GCMD_ITEM_PAGE, GSummaryPage::ItemNotes},
                                      std::pair{GCMD_EXTRACT_PAGE, GSummaryPage::ExtractSummary},
                                      std::pair{GCMD_SOURCE_FIELD_PAGE, GSummaryPage::SourceField}}) {
    // The kind is copied into a plain variable for the capture, because a structured binding
    // cannot be captured before C++20.
    const std::int32_t pageKind = kind;
    main->Bind(wxEVT_MENU, [main, pageKind](wxCommandEvent&) {
      GMarvixView* view = nullptr;
      Status st = main->GetActiveView(&view);
      GSview* opened = nullptr;
      // The page opens for the document of whichever view is in front.
      if (st == STATUS_OK) st = GSview_Open(view->GetDocument(), pageKind, &opened);
      const Status shown = GMarvix_ReportError(main, st, false);
      if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
    }, command);
  }
}
