// The query view's creation: its document template, the window, the button and the scroll bar,
// the initial update that gives the definition its document, and the frame command that opens it.
#include <wx/aui/tabmdi.h>
#include <wx/button.h>
#include <wx/docview.h>
#include <wx/scrolbar.h>
#include <wx/utils.h>

#include "Blddef/blddef.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/marvixdoc.h"
#include "Marvix/viewkind.h"
#include "Query/query.h"
#include "Qview/qview.h"
#include "Qview/qviewrules.h"
#include "Qvwdoc/qvwdoc.h"

namespace {

wxDocTemplate* g_queryTemplate = nullptr;

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(GQview, GMarvixView);

GQview::GQview() = default;
GQview::~GQview() = default;

wxDocTemplate* GQview_RegisterTemplate(wxDocManager* manager) {
  if (g_queryTemplate == nullptr && manager != nullptr) {
    g_queryTemplate = new wxDocTemplate(manager, "Query", "*.qxt", "", "qxt", "GMarvixDoc", "GQview",
                                        CLASSINFO(GMarvixDoc), CLASSINFO(GQview), wxTEMPLATE_INVISIBLE);
  }
  return g_queryTemplate;
}

bool GQview::OnCreate(wxDocument* doc, long flags) {
  if (!GMarvixView::OnCreate(doc, flags)) return false;
  window_ = new GQviewWindow(GetFrame(), this);
  GetFrame()->Show(true);
  return true;
}

bool GQview::OnClose(bool deleteWindow) {
  OnKillFocus();
  if (window_ != nullptr) window_->view_ = nullptr;
  window_ = nullptr;
  doc_ = nullptr;
  // The document stays with its table view, and the query document with the definition.
  return GMarvix_ReleaseViewFrame(this, deleteWindow);
}

Status GQview::WithDefinition(const std::function<Status(GBuildDefinition&)>& work) {
  GViewModel* vm = model_ != nullptr ? model_->Model() : nullptr;
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GBuildDefinition* def = nullptr;
  GLOG_CHECK(vm->GetBuildDefinition(&def));
  // The query and its document: made when the definition has none, so that a definition replaced
  // meanwhile is never reached through a stale pointer.
  Status st = STATUS_OK;
  if (def->FindQueryViewDoc() == nullptr) {
    GQuery* query = nullptr;
    st = def->GetQuery(&query);
    std::unique_ptr<GQueryViewDoc> made;
    if (st == STATUS_OK) {
      made.reset(new (std::nothrow) GQueryViewDoc);
      if (made == nullptr) st = GLOG_TRACE(STATUS_NO_MEMORY);
    }
    if (st == STATUS_OK) st = made->AttachQuery(query);
    // A query of more constraints than columns still shows its first ones.
    if (st == STATUS_QVWDOC_FULL) st = STATUS_OK;
    if (st == STATUS_OK) def->SetQueryViewDoc(std::move(made));
  }
  doc_ = def->FindQueryViewDoc();
  if (st == STATUS_OK) st = work(*def);
  const Status released = vm->ReleaseBuildDefinition(&def);
  if (st == STATUS_OK) st = released;
  return st == STATUS_OK || st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
}

Status GQview::OnInitialUpdate() {
  wxBusyCursor wait;
  if (window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(WithDefinition([](GBuildDefinition&) { return STATUS_OK; }));
  GMainFrame* frame = GMarvix_MainFrame();
  window_->button_ = new wxButton(window_, GQVIEW_BUTTON, "", wxPoint(0, 0), wxSize(60, 15));
  window_->button_->Hide();
  window_->scrollBar_ = new wxScrollBar(window_, GQVIEW_SCROLLBAR, wxPoint(0, 0), wxSize(60, 15), wxSB_HORIZONTAL);
  window_->scrollBar_->Hide();
  if (frame != nullptr) {
    window_->SetFont(frame->TableFont());
    window_->button_->SetFont(frame->TableFont());
  }
  window_->BindControls();
  LanguageNumber language = 1;
  GLOG_CHECK(GLangm_GetLanguage(&language));
  screen_.SetLanguage(language);
  screen_.FontChanged();
  if (model_ != nullptr && model_->Model() != nullptr) GLOG_CHECK(model_->Model()->GetCurrentLanguage(&tableLanguage_));
  first_ = 0;
  current_ = 0;
  dragOver_ = false;
  initialised_ = true;
  drawingEnabled_ = true;
  window_->Refresh(false);
  window_->Update();
  return STATUS_OK;
}

void GQview::OnUpdate(wxView* sender, wxObject* hint) {
  if (initialised_ && window_ != nullptr) {
    Status st = STATUS_OK;
    if (model_ != nullptr && model_->Model() != nullptr) st = model_->Model()->GetCurrentLanguage(&tableLanguage_);
    LanguageNumber language = 1;
    if (st == STATUS_OK) st = GLangm_GetLanguage(&language);
    if (st == STATUS_OK) screen_.SetLanguage(language);
    if (st != STATUS_OK) (void)GMarvix_App().ReportErrorOnce(GLOG_TRACE(st));
    window_->Refresh(false);
  }
  wxView::OnUpdate(sender, hint);
}

void GQview::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) {
  GMarvixView::OnActivateView(activate, activeView, deactiveView);
  if (activate && window_ != nullptr) window_->Update();
}

Status GQview_Open(wxDocument* doc, GQview** out) {
  *out = nullptr;
  if (doc == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  for (wxView* v : doc->GetViewsVector()) {
    if (auto* qv = dynamic_cast<GQview*>(v)) {
      // The document has its query view already: nothing happens but that it comes forward.
      if (auto* frame = dynamic_cast<wxAuiMDIChildFrame*>(qv->GetFrame())) frame->Activate();
      *out = qv;
      return STATUS_OK;
    }
  }
  auto* view = GMarvix_CreateView<GQview>(GQview_RegisterTemplate(GMarvix_App().DocManager()), doc);
  if (view == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The builder texts of the view it was opened from travel with it.
  if (GMainFrame* frame = GMarvix_MainFrame()) {
    GMarvixView* active = nullptr;
    bool has = false;
    if (frame->FindActiveView(&active, &has) == STATUS_OK && has && active != nullptr &&
        active->builderSourceField != view->builderSourceField) {
      view->builderElement = active->builderElement;
      view->builderSourceField = active->builderSourceField;
    }
  }
  if (const Status st = GMarvix_InitialUpdateOrClose(view); st != STATUS_OK) return st;
  view->Activate(true);
  *out = view;
  return STATUS_OK;
}

GQview* GQview_FindActive() { return GMarvix_FindActiveView<GQview>(); }
