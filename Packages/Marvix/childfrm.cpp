#include "Marvix/childfrm.h"

#include "Log/log.h"
#include "Marvix/marvixview.h"

CChildFrame::CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title)
    : wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>(doc, view, parent, wxID_ANY, title) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_CLOSE_WINDOW, &CChildFrame::OnClose, this);
}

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
