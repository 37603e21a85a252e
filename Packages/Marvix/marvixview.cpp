#include "Marvix/marvixview.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/weakref.h>

#include "Blddef/blddef.h"
#include "Kutil/kutil.h"
#include "Kview/kview.h"
#include "Kview/vwdlg.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/childfrm.h"
#include "Marvix/closecheck.h"
#include "Marvix/cmdtable.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/report.h"
#include "Marvix/viewkind.h"
#include "Marvix/viewlinks.h"
#include "Marvix/viewutil.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscalc.h"
#include "Prefs/prefs.h"
#include "Wx/wxboxes.h"
#include "Wx/wxtext.h"

namespace {
// The active view's window and its table window; none while no view is active.
wxWeakRef<wxWindow> g_activeViewWindow;
wxWeakRef<wxWindow> g_activeTableWindow;
}  // namespace

bool GMarvix_IsItemTextCommand(int id) {
  switch (id) {
    case 31106:  // import items
    case 31202:  // paste
    case 31204:  // dimension notes
    case 31205:  // item notes
    case 31418:  // item fields shown
    case 31420:  // save a dimension profile
      return true;
    default:
      return false;
  }
}

bool GMarvix_IsTableOnlyCommand(int id) {
  switch (id) {
    case 31322:  // move a dimension by keys
    case 31325:  // percent distribution
    case 31327:  // worksheet
    case 31511:  // cell information
      return true;
    default:
      return false;
  }
}

bool GMarvix_IsTableWindowCommand(int id) { return GMarvix_IsTableOnlyCommand(id) || GMarvix_IsItemTextCommand(id); }

GMarvixView::GMarvixView() {
  Bind(wxEVT_UPDATE_UI, &GMarvixView::OnUpdateCommand, this, 31000, 32999);
  Bind(wxEVT_UPDATE_UI, &GMarvixView::OnUpdateCommand, this, 30222);  // print setup
  for (const int id : {31406, 31407, 31408, 31409, 31410, 32102, 32103}) {
    Bind(wxEVT_MENU, [this, id](wxCommandEvent&) { (void)RunCommand([this, id] { return RunDimensionCommand(id); }); },
         id);
  }
  Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    (void)RunCommand([this, &event] { return RunDimensionCommand(event.GetId()); });
  }, 31300, 31309);
  // The table's own commands.
  for (const int id : {31310, 31326, 32001}) {
    Bind(wxEVT_MENU, [this, id](wxCommandEvent&) { (void)RunCommand([this, id] { return RunTableCommand(id); }); }, id);
  }
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return RunStoredView(31328); }); }, 31328);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return RunStoredView(31329); }); }, 31329);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { (void)RunCommand([this] { return RunStoredView(31330); }); }, 31330);
  // The commands of the window kinds and command groups (Marvix/cmdtable.h): find, sort, the time
  // series, languages, items and groups, dimensions, saving, the build and the builder's fields.
  GMarvix_BindRegisteredCommands(this);
}

Status GMarvixView::RunTableCommand(int id) {
  GViewModel* vm = model_ != nullptr ? model_->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  Status st = STATUS_OK;
  switch (id) {
    case 31310:
      st = OnNextLanguage();
      break;
    case 31326:
      st = CalculateGroups();
      break;
    case 32001: {
      std::int32_t flag = 0;
      st = vm->GetMissingCalcFlag(&flag);
      if (st == STATUS_OK) st = vm->SetMissingCalcFlag(flag == 0 ? 1 : 0);
      if (st == STATUS_OK) {
        const Status shown = GLangm_MessageBox(0, TextId{static_cast<std::uint16_t>(flag == 0 ? 269 : 268)});
        if (shown != STATUS_OK) GLOG_TRACE(shown);
        if (GetDocument() != nullptr) GetDocument()->UpdateAllViews();
      }
      break;
    }
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
  RefreshDocumentWindows();
  if (st != STATUS_OK && st != STATUS_CANCELLED) return GLOG_TRACE(st);
  return st;
}

Status GMarvixView::OnNextLanguage() {
  GViewModel* vm = model_ != nullptr ? model_->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  bool has = false;
  GLOG_CHECK(vm->HasLanguages(&has));
  if (!has) return STATUS_OK;
  LanguageNumber next = 0;
  GLOG_CHECK(vm->GetNextLanguage(&next));
  GLOG_CHECK(SetViewLanguage(next));
  return STATUS_OK;
}

Status GMarvixView::CalculateGroups() {
  GViewModel* vm = model_ != nullptr ? model_->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  TableHandle table = ORBIS_NO_TABLE;
  GLOG_CHECK(vm->GetTableHandle(&table));
  wxBusyCursor wait;
  GJobStatus& job = GMarvix_App().JobStatus();
  GLOG_CHECK(job.Begin(true));
  const Status st = GOrbis_CalculateGroups(table);
  const Status ended = job.End();
  GLOG_CHECK(st);
  GLOG_CHECK(ended);
  RefreshDocumentWindows();
  const Status shown = GLangm_MessageBox(0, TextId{503});
  if (shown != STATUS_OK) GLOG_TRACE(shown);
  return STATUS_OK;
}

Status GMarvixView::RunStoredView(int id) {
  GViewModel* vm = model_ != nullptr ? model_->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (id == 31328) {
    // Another table's stored view, taken over when it fits this table; the labels then follow the
    // interface language.
    const GViewFileAcceptance apply = [this](GViewModel& chosen, GViewModel& current, bool* fits) {
      GLOG_CHECK(current.ApplyViewIfFits(chosen, fits));
      if (*fits) GLOG_CHECK(ApplyLanguage());
      return STATUS_OK;
    };
    std::string path;
    const Status st = GVwdlg_ChooseViewFile(*vm, apply, &path);
    if (st == STATUS_CANCELLED) return st;
    GLOG_CHECK(st);
    if (GetDocument() != nullptr) GetDocument()->UpdateAllViews();
    RefreshDocumentWindows();
    return STATUS_OK;
  }
  if (id == 31330) {
    GLOG_CHECK(vm->ResetToTableView());
    RefreshDocumentWindows();
    return STATUS_OK;
  }
  // A table of the old short identification is told that its view is stored all the same.
  std::int32_t version = 0;
  GLOG_CHECK(vm->GetFormatVersion(&version));
  if (version == 41) {
    std::string path;
    GLOG_CHECK(vm->GetTablePath(&path));
    const std::size_t slash = path.find_last_of('/');
    GLOG_CHECK(GLangm_MessageBox(1, TextId{1036}, slash == std::string::npos ? path : path.substr(slash + 1)));
  }
  GLOG_CHECK(vm->SaveAsTableView());
  return STATUS_OK;
}

void GMarvixView::RefreshDocumentWindows() {
  if (GetDocument() == nullptr) return;
  for (wxView* v : GetDocument()->GetViewsVector()) {
    auto* view = dynamic_cast<GMarvixView*>(v);
    if (view != nullptr && view->ViewWindow() != nullptr) view->ViewWindow()->Refresh(false);
  }
  // The maps follow themselves: a command run in a map window (the next item) leaves the table
  // window hidden, whose painting would otherwise bring them along. They are brought up to date
  // whether or not a current item moved: the commands that end here also hide and show items,
  // sort them and change cells, which the maps show too.
  GViewModel* vm = model_ != nullptr ? model_->Model() : nullptr;
  ViewState* vs = nullptr;
  if (vm != nullptr && vm->GetViewState(&vs) == STATUS_OK && vs != nullptr) {
    const Status maps = GMarvix_UpdateMapWindows(vs, -1, true);
    if (maps != STATUS_OK) GLOG_TRACE(maps);
  }
}

Status GMarvixView::RunDimensionCommand(int id) {
  GViewModel* vm = model_ != nullptr ? model_->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t d = -1;
  bool has = false;
  GLOG_CHECK(vm->GetCurrentDimensionIfAny(&d, &has));
  if (!has) return id >= 31300 && id <= 31309 ? STATUS_OK : GLOG_TRACE(STATUS_FAILURE);
  Status st = STATUS_OK;
  if (id >= 31300 && id <= 31309) {
    std::int32_t selected = 0, items = 0;
    st = vm->GetSelectedItemCount(d, &selected);
    if (st == STATUS_OK) st = vm->GetItemCount(d, &items);
    if (st == STATUS_OK) st = vm->SetDecimals(d, id - 31300, selected != items);
  } else if (id == 31406) {
    st = vm->SwapHiddenItems(d);
  } else if (id == 31407) {
    st = vm->ShowAllItems(d);
  } else if (id == 31408) {
    st = vm->RestoreStoredItems(d);
  } else if (id == 32102) {
    st = vm->PreviousItem(d);
  } else if (id == 32103) {
    st = vm->NextItem(d);
  } else if (id == 31409 || id == 31410) {
    std::int32_t position = -1;
    st = vm->GetCurrentItemChecked(d, &position);
    if (st == STATUS_OK) st = id == 31409 ? vm->ShowGroupMembers(d, position) : vm->ExpandGroup(d, position);
    if (st == STATUS_OK && id == 31410) st = ApplyMapSelections(vm, d);
  } else {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  RefreshDocumentWindows();
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GMarvixView::ApplyMapSelections(GViewModel* vm, std::int32_t dimension) {
  bool hasMap = false;
  GLOG_CHECK(vm->HasMap(&hasMap));
  if (!hasMap) return STATUS_OK;
  ViewState* vs = nullptr;
  GLOG_CHECK(GMarvix_ViewStateOf(vm, &vs));
  GLOG_CHECK(GMarvix_SelectMapsOfDimension(vs, model_->GetViewWindow(), dimension));
  return STATUS_OK;
}

GMarvixView::~GMarvixView() = default;

GMarvixDoc* GMarvixView::Document() const { return dynamic_cast<GMarvixDoc*>(GetDocument()); }

bool GMarvixView::OnCreate(wxDocument* doc, long flags) {
  if (!wxView::OnCreate(doc, flags)) return false;
  GMainFrame* main = GMarvix_MainFrame();
  if (main == nullptr) return false;
  auto* frame = new CChildFrame(doc, this, main, WindowLabel());
  SetFrame(frame);
  if (auto* d = Document()) model_ = d->ViewModel();
  return true;
}

wxString GMarvixView::WindowLabel() const {
  const wxString title = GetDocument() != nullptr ? GetDocument()->GetUserReadableName() : wxString();
  const std::string kind = KindName();
  return kind.empty() ? title : title + " - " + GWx_ToWx(kind);
}

void GMarvixView::OnChangeFilename() {
  if (GetFrame() != nullptr && GetFrame()->GetLabel() != WindowLabel()) GetFrame()->SetLabel(WindowLabel());
}

bool GMarvixView::OnClose(bool deleteWindow) {
  if (!wxView::OnClose(deleteWindow)) return false;
  Activate(false);
  if (deleteWindow && GetFrame() != nullptr) {
    GetFrame()->Destroy();
    SetFrame(nullptr);
  }
  return true;
}

void GMarvixView::OnUpdate(wxView* sender, wxObject* hint) { wxView::OnUpdate(sender, hint); }

void GMarvixView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) {
  GMainFrame* main = GMarvix_MainFrame();
  if (activate) {
    g_activeViewWindow = ViewWindow();
    if (model_ != nullptr) {
      g_activeTableWindow = model_->GetViewWindow();
      if (main != nullptr) main->UpdatePanes();
      const Status st = GMarvix_RefreshView(ViewWindow(), GREFRESH_TABLE);
      if (st != STATUS_OK) GLOG_TRACE(st);
    }
    if (main != nullptr) main->RedrawMenuBar();
  } else {
    g_activeViewWindow = nullptr;
    g_activeTableWindow = nullptr;
  }
  if (main != nullptr) main->Layout();
  wxView::OnActivateView(activate, activeView, deactiveView);
}

bool GMarvixView::BeginCommand() {
  if (commandState_ != 0) {
    GWx_Beep(GBeepKind::Warning);
    return true;
  }
  commandState_ = 3;
  return false;
}

Status GMarvixView::EndCommand(Status status) {
  // What the command changed reaches the table file now, not at the close. A command that failed
  // reports its own failure; a commit that fails is reported when the command did not fail.
  // Not inside another command's work (a job pumps events): its change may be half made, and its
  // own end commits it.
  GMarvixDoc* doc = Document();
  bool otherRuns = GMarvix_App().JobStatus().IsRunning();
  if (doc != nullptr) {
    for (wxObject* other : doc->GetViews()) {
      const auto* view = dynamic_cast<const GMarvixView*>(other);
      if (view != nullptr && view != this && view->CommandState() != 0) otherRuns = true;
    }
  }
  if (doc != nullptr && !otherRuns) {
    const Status committed = doc->CommitChanges();
    if (committed != STATUS_OK && (status == STATUS_OK || status == STATUS_CANCELLED)) status = committed;
  }
  const Status refreshed = GMarvix_RefreshView(ViewWindow(), 0);
  if (refreshed != STATUS_OK) GLOG_TRACE(refreshed);
  commandState_ = 0;
  const Status st = GMarvix_ReportError(ViewWindow(), status, false);
  return st == STATUS_OK || st == STATUS_CANCELLED ? STATUS_OK : GLOG_TRACE(st);
}

Status GMarvixView::RunCommand(const std::function<Status()>& work) {
  if (BeginCommand()) return STATUS_CANCELLED;
  Status st = STATUS_OK;
  try {
    wxBusyCursor wait;
    st = work();
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  return EndCommand(st);
}

Status GMarvixView::GetDragState(int* out) const {
  *out = commandState_;
  return STATUS_OK;
}

Status GMarvixView::SetDragState(int state) {
  commandState_ = state;
  return STATUS_OK;
}

Status GMarvixView::GetStartField(std::int32_t d, std::int32_t* field) const {
  GViewModel* vm = model_ != nullptr ? model_->Model() : nullptr;
  if (vm == nullptr || field == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  int kind = GVIEW_TABLE;
  GLOG_CHECK(GetViewKind(&kind));
  if (kind == GVIEW_DIMENSION) {
    GLOG_CHECK(vm->GetCurrentField(d, field));
  } else {
    GLOG_CHECK(vm->GetLabelFieldChecked(d, field));
  }
  return STATUS_OK;
}

Status GMarvixView::GetViewKind(int* kind) const {
  const int own = ViewKind();
  if (own < 0) return GLOG_TRACE(STATUS_FAILURE);
  *kind = own;
  return STATUS_OK;
}

Status GMarvixView::CloseViewsNotOfKind(int kind) {
  GMarvixDoc* doc = Document();
  if (doc == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  for (wxView* v : doc->GetViewsVector()) {
    auto* view = dynamic_cast<GMarvixView*>(v);
    int k = -1;
    if (view == nullptr || view->GetFrame() == nullptr) {
      GLOG_TRACE(STATUS_FAILURE);
      continue;
    }
    if (view->GetViewKind(&k) == STATUS_OK && k == kind) continue;
    view->GetFrame()->Close(true);
  }
  return STATUS_OK;
}

Status GMarvixView::AutoTileIfNotMaximized() {
  if (GetFrame() == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The windows are tabs of the main window, which are never maximised on their own: the
  // preference alone decides.
  if (!GPrefs_GetProgramPreferences().autoTile) return STATUS_OK;
  GMainFrame* main = GMarvix_MainFrame();
  if (main == nullptr) return STATUS_OK;
  wxQueueEvent(main, new wxCommandEvent(wxEVT_MENU, GCMD_TILE));
  return STATUS_OK;
}

namespace {

// Closes the document's views that close says must go, each through its frame.
Status CloseDocumentViews(GMarvixDoc* doc, const std::function<bool(GMarvixView*, int)>& close) {
  if (doc == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::vector<GMarvixView*> closing;
  for (wxView* v : doc->GetViewsVector()) {
    auto* view = dynamic_cast<GMarvixView*>(v);
    int kind = -1;
    if (view == nullptr || view->GetFrame() == nullptr || view->GetViewKind(&kind) != STATUS_OK) continue;
    if (close(view, kind)) closing.push_back(view);
  }
  for (GMarvixView* view : closing) view->GetFrame()->Close(true);
  return STATUS_OK;
}

}  // namespace

Status GMarvix_CloseViewsOfDimension(std::int32_t dimension, GMarvixDoc* doc) {
  return CloseDocumentViews(doc, [dimension](GMarvixView* view, int kind) {
    if (kind == GVIEW_CHART || kind == GVIEW_MAP) return true;
    if (kind != GVIEW_DIMENSION && kind != GVIEW_SUMMARY) return false;
    return view->FollowDeletedDimension(dimension);
  });
}

Status GMarvix_RemoveDraggedDimension(GMarvixView* view) {
  GViewModel* vm = view != nullptr && view->ViewModel() != nullptr ? view->ViewModel()->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  bool noData = false;
  GLOG_CHECK(vm->HasNoData(&noData));
  if (!noData) return STATUS_OK;
  std::int32_t dimension = 0;
  GLOG_CHECK(vm->GetCurrentDimension(&dimension));
  // The definition's field ties move down with the dimensions after the one taken away.
  GLOG_CHECK(GKutil_DeleteFieldDimension(vm, dimension));
  GLOG_CHECK(GMarvix_CloseViewsOfDimension(dimension, view->Document()));
  std::int32_t count = 0;
  GLOG_CHECK(vm->GetDimensionCount(&count));
  if (count > 0) GLOG_CHECK(vm->SetCurrentDimension(std::min(dimension, count - 1)));
  GLOG_CHECK(GMarvix_RefreshDimensionCombo(view->ViewWindow()));
  return STATUS_OK;
}

Status GMarvix_CloseItemWindows(GMarvixDoc* doc) {
  return CloseDocumentViews(doc, [](GMarvixView*, int kind) { return kind == GVIEW_DIMENSION; });
}

Status GMarvixView::SetViewLanguage(LanguageNumber language) {
  GMarvixDoc* doc = Document();
  if (doc == nullptr || model_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(model_->SwitchLanguage(language));
  GLOG_CHECK(doc->UpdateTitle());
  if (GMarvix_MainFrame() != nullptr) GMarvix_MainFrame()->Refresh();
  GLOG_CHECK(GMarvix_RefreshView(ViewWindow(), GREFRESH_ALL));
  doc->UpdateAllViews();
  return STATUS_OK;
}

Status GMarvixView::SetLanguageIfPresent(LanguageNumber language) {
  if (language == 0 || model_ == nullptr) return STATUS_OK;
  bool has = false;
  GLOG_CHECK(model_->HasLanguage(language, &has));
  if (has) GLOG_CHECK(SetViewLanguage(language));
  return STATUS_OK;
}

Status GMarvixView::ApplyLanguage() {
  LanguageNumber language = 0;
  GLOG_CHECK(GLangm_GetLanguage(&language));
  if (model_ != nullptr) GLOG_CHECK(model_->SwitchLanguage(language));
  return STATUS_OK;
}

Status GMarvixView::QuerySaveTable(bool* mayClose) {
  *mayClose = false;
  GMarvixDoc* doc = Document();
  if (doc == nullptr || model_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // A document whose table never opened has nothing to keep.
  if (model_->GetTableHandle() == ORBIS_NO_TABLE) {
    *mayClose = true;
    return STATUS_OK;
  }
  GCloseFacts facts;
  facts.commandRunning = commandState_ != 0;
  GLOG_CHECK(doc->GetState(&facts.docState));
  GLOG_CHECK(doc->IsUnsaved(&facts.docUnsaved));
  facts.temporary = model_->GetTableStateFlag();
  std::int32_t value = 0;
  GLOG_CHECK(model_->GetFileType(&value));
  facts.fileType = value;
  GLOG_CHECK(model_->GetDimensionCount(&value));
  facts.dimensionCount = value;
  GCloseSteps steps;
  steps.refuseBusy = [] {
    GWx_Beep(GBeepKind::Error);
    std::string title;
    const Status st = GLangm_GetText(TextId{16}, &title);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    return GLangm_MessageBox(3, TextId{395}, title);
  };
  steps.ask = [this, doc](GBoxResult* answer) {
    // The window asked about comes to the front and the question names its table: with several
    // temporary tables open the user sees which one is meant.
    if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(GetFrame()); child != nullptr) child->Activate();
    int pressed = GLANGM_ANSWER_CANCEL;
    GLOG_CHECK(GLangm_Question(GLANGM_ASK_YES_NO_CANCEL, &pressed, TextId{9764}, doc->Title()));
    *answer = pressed == GLANGM_ANSWER_YES ? GBoxResult::Yes
              : pressed == GLANGM_ANSWER_NO ? GBoxResult::No
                                            : GBoxResult::Cancel;
    return STATUS_OK;
  };
  // Yes keeps the work under a name of the user's choice; the temporary table goes with the window.
  GViewModel* vm = model_->Model();
  steps.save = [vm](GCloseSave how) { return GMarvix_SaveBeforeCloseStep(vm, how == GCloseSave::Export, &GMarvix_App().JobStatus()); };
  steps.report = [this](Status st) {
    const Status shown = GMarvix_ReportError(ViewWindow(), st, false);
    if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
  };
  bool unsaved = facts.docUnsaved;
  GLOG_CHECK(GMarvix_DecideClose(facts, steps, mayClose, &unsaved));
  GLOG_CHECK(doc->SetUnsaved(unsaved));
  return STATUS_OK;
}

Status GMarvixView::QueryClose(bool* mayClose) {
  *mayClose = commandState_ == 0;
  return STATUS_OK;
}

Status GMarvixView::IsSourceFieldUsed(const std::string&, bool* a, bool* b) {
  *a = false;
  *b = false;
  return STATUS_OK;
}

Status GMarvixView::CollectFacts(GViewFacts* f) const {
  *f = GViewFacts{};
  GMarvixDoc* doc = Document();
  if (doc == nullptr || model_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(doc->GetState(&f->docState));
  GLOG_CHECK(model_->IsReadOnly(&f->readOnly));
  std::int32_t value = 0;
  GLOG_CHECK(model_->GetFileType(&value));
  f->fileType = value;
  GLOG_CHECK(model_->GetDimensionCount(&value));
  f->dimensionCount = value;
  GLOG_CHECK(model_->HasTimeSeriesDimension(&f->hasTimeSeriesDimension));
  f->tableHasData = f->fileType == ORBIS_FILE_TABLE && f->dimensionCount > 0;
  for (std::int32_t d = 0; d < f->dimensionCount; ++d) {
    std::int32_t count = 0;
    GLOG_CHECK(GOrbis_GetItemCount(model_->GetTableHandle(), d, &count));
    if (count == 0) f->anyDimensionEmpty = true;
  }
  f->hasCurrentDimension = model_->GetCurrentDimension() >= 0;
  if (GViewModel* vm = model_->Model(); vm != nullptr) {
    GLOG_CHECK(CollectViewModelFacts(*vm, f));
    // The build definition's facts, the definition lent for the moment.
    bool hasDefinition = false;
    GLOG_CHECK(vm->HasBuildDefinition(&hasDefinition));
    if (hasDefinition) {
      GBuildDefinition* def = nullptr;
      GLOG_CHECK(vm->GetBuildDefinition(&def));
      f->buildKind = def->GetKind() == GBLDDEF_EXTRACT ? GBUILD_EXTRACT : def->GetKind();
      f->buildHasSourceFields = def->GetSourceFieldCount() > 0;
      Status st = def->HasNumericSourceField(&f->buildHasNumericSourceField);
      f->buildNamesSourceDataAndDefinition = !def->sourceDataPath.empty() && def->HasFilePath();
      const Status released = vm->ReleaseBuildDefinition(&def);
      if (st == STATUS_OK) st = released;
      if (st != STATUS_OK) return GLOG_TRACE(st);
    }
  }
  // The builder bar's selected field is the document's table view's, whichever view is in front.
  const GMarvixView* bar = this;
  if (GMarvixDoc* doc = Document(); doc != nullptr) {
    GMarvixView* table = nullptr;
    bool found = false;
    GLOG_CHECK(doc->FindTableView(&table, &found));
    if (found && table != nullptr) bar = table;
  }
  f->builderSourceFieldNamed = !bar->builderSourceField.empty();
  return STATUS_OK;
}

Status GMarvixView::CollectViewModelFacts(const GViewModel& vm, GViewFacts* f) const {
  // A new chart needs a free chart slot of the view.
  ViewState* state = nullptr;
  if (vm.GetViewState(&state) == STATUS_OK && state != nullptr) {
    f->freeChartSlot = GMarvix_CountChartSlotsInUse(state) < KVIEW_SLOTS;
  }
  bool every = true;
  for (std::int32_t d = 0; d < f->dimensionCount; ++d) {
    std::int32_t selected = 0, visible = 0;
    GLOG_CHECK(vm.GetSelectionCount(d, &selected));
    if (selected == 0) continue;
    f->anySelection = true;
    GLOG_CHECK(vm.GetVisibleItemCount(d, &visible));
    if (selected >= visible) every = false;
  }
  f->everySelectionLeavesVisible = f->anySelection && every;
  std::int32_t d = -1;
  bool has = false;
  GLOG_CHECK(vm.GetCurrentDimensionIfAny(&d, &has));
  if (!has) return STATUS_OK;
  std::int32_t items = 0, visible = 0, type = 0, position = -1;
  GLOG_CHECK(vm.GetItemCount(d, &items));
  GLOG_CHECK(vm.GetVisibleItemCount(d, &visible));
  GLOG_CHECK(vm.GetDimensionType(d, &type));
  f->currentItemCount = items;
  f->currentVisibleCount = visible;
  f->currentIsTimeSeries = type == ORBIS_DIM_TIME_SERIES;
  GLOG_CHECK(vm.GetCurrentItem(d, &position, &f->hasCurrentItem));
  if (f->hasCurrentItem && position >= 0) {
    GLOG_CHECK(vm.IsGroupAt(d, position, &f->currentItemIsGroup));
    GLOG_CHECK(vm.GetGroupFlagAt(d, position, &f->currentItemGroupFlag));
  }
  return STATUS_OK;
}

namespace {

// The decimals the current dimension shows, which its Decimals entry ticks: the current item's
// when the dimension's items carry their own, else the table's default; -1 without a current
// dimension or item, or when another dimension's items carry their own.
Status CurrentDimensionDecimals(const GViewModel& vm, std::int32_t* decimals) {
  if (decimals == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *decimals = -1;
  std::int32_t d = -1;
  bool has = false;
  GLOG_CHECK(vm.GetCurrentDimensionIfAny(&d, &has));
  if (!has) return STATUS_OK;
  bool perItem = false;
  std::int32_t itemDimension = -1;
  std::vector<std::uint8_t> itemDecimals;
  GLOG_CHECK(vm.GetItemDecimals(&perItem, &itemDimension, &itemDecimals));
  if (!perItem) return vm.GetDefaultDecimals(decimals);
  // Another dimension's items carry their own decimals: no one choice holds for this dimension.
  if (itemDimension != d) return STATUS_OK;
  std::int32_t position = -1;
  bool hasItem = false;
  GLOG_CHECK(vm.GetCurrentItem(d, &position, &hasItem));
  if (!hasItem) return STATUS_OK;
  std::int32_t item = -1;
  GLOG_CHECK(vm.GetCurrentItemIndex(d, &item));
  if (item >= 0 && static_cast<std::size_t>(item) < itemDecimals.size()) *decimals = itemDecimals[static_cast<std::size_t>(item)];
  return STATUS_OK;
}

}  // namespace

void GMarvixView::OnUpdateCommand(wxUpdateUIEvent& event) {
  // A window whose table is not open (a document still opening, or one whose open failed and
  // whose message box is up) offers nothing, and its rules are not asked: they would fail on the
  // missing table and report a failure of their own beside the open's real reason.
  if (model_ == nullptr || model_->GetTableHandle() == ORBIS_NO_TABLE) {
    event.Enable(false);
    return;
  }
  if (event.GetId() == 30222) {
    event.Enable(HasPrintSetup());
    return;
  }
  if (DisablesCommand(event.GetId())) {
    event.Enable(false);
    return;
  }
  // Page back and forward belong to the summary window, which decides them on the main frame.
  if (event.GetId() == 31613 || event.GetId() == 31614) {
    if (ViewKind() == GVIEW_SUMMARY) {
      event.Skip();
    } else {
      event.Enable(false);
    }
    return;
  }
  // Find next repeats the document's last find where find itself is offered.
  if (event.GetId() == GCMD_FIND_NEXT) {
    GViewFacts facts;
    bool hasRule = false;
    event.Enable(Document() != nullptr && Document()->FindMade() && CollectFacts(&facts) == STATUS_OK &&
                 GMarvix_BaseCommandEnabled(GCMD_FIND, facts, &hasRule));
    return;
  }
  if (event.GetId() == 31415 || event.GetId() == 31416) {
    event.Enable(FieldCommandEnabled(event.GetId()));
    return;
  }
  GViewFacts facts;
  Status st = CollectFacts(&facts);
  bool hasRule = false;
  if (st == STATUS_OK) {
    const bool enabled = GMarvix_BaseCommandEnabled(event.GetId(), facts, &hasRule);
    if (hasRule) event.Enable(enabled);
  }
  // The rules the window kinds and command groups registered (the item commands' among them).
  GViewModel* vm = model_ != nullptr ? model_->Model() : nullptr;
  if (st == STATUS_OK && !hasRule && vm != nullptr) {
    bool enabled = false;
    st = GMarvix_RegisteredCommandEnabled(*this, event.GetId(), &enabled, &hasRule);
    if (st == STATUS_OK && hasRule) event.Enable(enabled);
  }
  // Decimals need a current dimension; the entry of the dimension's present decimals is ticked.
  if (st == STATUS_OK && !hasRule && event.GetId() >= 31300 && event.GetId() <= 31309) {
    hasRule = true;
    event.Enable(facts.hasCurrentDimension);
    std::int32_t decimals = -1;
    if (facts.hasCurrentDimension && vm != nullptr) st = CurrentDimensionDecimals(*vm, &decimals);
    event.Check(event.GetId() - 31300 == decimals);
  }
  // An item text command that other window kinds grey (paste) and no rule here decides is offered:
  // the menu item would otherwise keep the grey of the window that was in front before.
  if (st == STATUS_OK && !hasRule && GMarvix_IsItemTextCommand(event.GetId())) {
    hasRule = true;
    event.Enable(true);
  }
  if (!hasRule) event.Skip();
  st = GMarvix_App().ReportErrorOnce(st);
  if (st != STATUS_OK) GLOG_TRACE(st);
}

// --- Refresh ------------------------------------------------------------------------------------

GMarvixView* GMarvix_FindViewOfWindow(wxWindow* window) {
  if (window == nullptr || GMarvix_App().DocManager() == nullptr) return nullptr;
  for (wxDocument* doc : GMarvix_App().DocManager()->GetDocumentsVector()) {
    for (wxView* v : doc->GetViewsVector()) {
      auto* view = dynamic_cast<GMarvixView*>(v);
      if (view != nullptr && (view->ViewWindow() == window || view->GetFrame() == window)) return view;
    }
  }
  return nullptr;
}

namespace {

// The view's windows are redrawn when force is set: without a view model's current items nothing
// else can have moved.
void GMarvix_RepaintChangedView(GMarvixView* view, bool force) {
  if (!force) return;
  if (view->ViewWindow() != nullptr) view->ViewWindow()->Refresh(false);
  if (wxWindow* table = view->ViewModel()->GetViewWindow(); table != nullptr) table->Refresh(false);
}

// The item windows, when force is set: every other window of the view's document.
void GMarvix_RefreshItemWindows(GMarvixView* view, bool force) {
  if (!force || view->GetDocument() == nullptr) return;
  for (wxView* v : view->GetDocument()->GetViewsVector()) {
    auto* other = dynamic_cast<GMarvixView*>(v);
    if (other != nullptr && other != view && other->ViewWindow() != nullptr) other->ViewWindow()->Refresh(false);
  }
}

}  // namespace

Status GMarvix_RefreshView(wxWindow* viewWindow, int flags) {
  GMarvixView* view = GMarvix_FindViewOfWindow(viewWindow);
  if (view == nullptr) return STATUS_OK;
  if (view->ViewModel() == nullptr) {
    GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }
  GMarvix_RepaintChangedView(view, (flags & GREFRESH_TABLE) != 0);
  // The charts of the view follow it; 4 forces them to redraw.
  if (GViewModel* vm = view->ViewModel()->Model(); vm != nullptr) {
    ViewState* vs = nullptr;
    if (vm->GetViewState(&vs) == STATUS_OK && vs != nullptr && GMarvix_CountChartSlotsInUse(vs) > 0) {
      const Status charts = GMarvix_UpdateChartWindows(vs, (flags & GREFRESH_CHARTS) != 0);
      if (charts != STATUS_OK) GLOG_TRACE(charts);
    }
  }
  // The maps follow the view's current items (forced when asked to).
  if (ViewState* vs = GMarvix_FindViewStateOfWindow(viewWindow); vs != nullptr) {
    const Status maps = GMarvix_UpdateMapWindows(vs, -1, (flags & GREFRESH_MAPS) != 0);
    if (maps != STATUS_OK) GLOG_TRACE(maps);
  }
  GMarvix_RefreshItemWindows(view, (flags & GREFRESH_ITEMS) != 0);
  return STATUS_OK;
}

Status GMarvix_GetViewModelOfWindow(wxWindow* window, GShellViewModel** out, bool* has) {
  GMarvixView* view = GMarvix_FindViewOfWindow(window);
  if (view == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  *out = view->ViewModel();
  *has = *out != nullptr;
  return STATUS_OK;
}
