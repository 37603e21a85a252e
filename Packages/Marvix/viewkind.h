// What the document views beside the table (chart, dimension, query and map views) do alike:
// making a view through its kind's template and giving it its first update, finding the one the
// user works in, reaching the view state of their table, letting go of their child frame at
// close, and reporting a failure of a window's event once.
#pragma once

#include <wx/docview.h>

#include "Kview/kview.h"
#include "Log/log.h"
#include "Marvix/marvix.h"

// A new view of kind V on doc, made by the kind's template; null when there is no template or it
// makes no V.
template <class V>
V* GMarvix_CreateView(wxDocTemplate* tmpl, wxDocument* doc) {
  return tmpl != nullptr ? dynamic_cast<V*>(tmpl->CreateView(doc, 0)) : nullptr;
}

// Closes a view that was just made and is not wanted after all: through its child frame, which
// deletes the view, so the document does not keep it in its list.
inline void GMarvix_DiscardView(wxView* view) {
  if (view == nullptr) return;
  if (wxWindow* frame = view->GetFrame()) {
    frame->Close(true);
    return;
  }
  (void)view->Close(false);
  delete view;
}

// The first update of a view just made; a view that fails it is closed again and the failure
// returned (traced).
template <class V>
[[nodiscard]] Status GMarvix_InitialUpdateOrClose(V* view) {
  const Status st = view->OnInitialUpdate();
  if (st != STATUS_OK) {
    GMarvix_DiscardView(view);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

// The view of kind V the user works in: the current view when it is one, otherwise the first V
// of the current document; null when there is none.
template <class V>
V* GMarvix_FindActiveView() {
  wxDocManager* manager = GMarvix_App().DocManager();
  if (manager == nullptr) return nullptr;
  if (auto* active = dynamic_cast<V*>(manager->GetCurrentView())) return active;
  wxDocument* doc = manager->GetCurrentDocument();
  if (doc == nullptr) return nullptr;
  for (wxView* v : doc->GetViewsVector()) {
    if (auto* found = dynamic_cast<V*>(v)) return found;
  }
  return nullptr;
}

// The failure of a window event's handler shown to the user once per session; a failure of the
// report itself is traced. Success and cancel show nothing.
inline void GMarvix_ReportOnce(Status st) {
  if (st == STATUS_OK || st == STATUS_CANCELLED) return;
  const Status shown = GMarvix_App().ReportErrorOnce(st);
  if (shown != st && shown != STATUS_OK) GLOG_TRACE(shown);
}

// The view state of the table behind vm: failure (traced) without a view model or a view state.
[[nodiscard]] inline Status GMarvix_ViewStateOf(const GViewModel* vm, ViewState** out) {
  if (vm == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(vm->GetViewState(out));
  if (*out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// The end of a view's OnClose once it has let go of its window: the view is no longer active and,
// where asked, its child frame is destroyed. True, OnClose's answer.
inline bool GMarvix_ReleaseViewFrame(wxView* view, bool deleteWindow) {
  view->Activate(false);
  if (deleteWindow && view->GetFrame() != nullptr) {
    view->GetFrame()->Destroy();
    view->SetFrame(nullptr);
  }
  return true;
}
