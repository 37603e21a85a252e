// The frame of every view on a table: a tab of the main frame. It asks the view whether it may
// close before the frame goes, and erases no background (the views paint all of it).
#pragma once

#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

class CChildFrame : public wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame> {
 public:
  CChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title);

#ifdef __WXGTK__
  void GTKHandleRealized() override;
#endif

 private:
  void OnClose(wxCloseEvent& event);
};
