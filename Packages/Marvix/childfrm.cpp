#include "Marvix/childfrm.h"

#include "Log/log.h"
#include "Marvix/marvixview.h"

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title) {
  // Made in two steps so that the window's creation already finds this class's overrides.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!Create(doc, view, parent, wxID_ANY, title)) GLOG_TRACE(STATUS_FAILURE);
  Bind(wxEVT_CLOSE_WINDOW, &CChildFrame::OnClose, this);
}

#ifdef __WXGTK__
void CChildFrame::GTKHandleRealized() {
  // A tab is a plain child window, not a toolkit window: the top-level window's steps (resize
  // grip, decorations) do not apply to it and the toolkit complains when they are tried.
  wxWindow::GTKHandleRealized();
}
#endif

void CChildFrame::OnClose(wxCloseEvent& event) {
  bool mayClose = true;
  if (auto* view = dynamic_cast<GMarvixView*>(GetView())) {
    const Status st = view->QueryClose(&mayClose);
    if (st != STATUS_OK) {
      GLOG_TRACE(st);
      mayClose = false;
    }
  }
  if (!mayClose && event.CanVeto()) {
    event.Veto();
    return;
  }
  event.Skip();  // the base's close: the document's close check for its last frame
}
