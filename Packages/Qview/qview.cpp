// The query view's window and its commands: the button that joins or splits groups, the scroll
// bar, the double click that opens a constraint dialog, and the dump the test channel reads.
#include "Qview/qview.h"

#include <sstream>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/scrolbar.h>

#include "Blddef/blddef.h"
#include "Drgobj/drgwx.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvix.h"
#include "Qrydlg/qrydlg.h"
#include "Qview/qviewrules.h"
#include "Qvwdoc/qvwdoc.h"
#include "Wx/wxtext.h"

namespace {

// OK and cancel are silent; any other status goes once to the application's error report, and a
// failure of that report is only traced.
void ReportOnce(Status st) {
  if (st == STATUS_OK || st == STATUS_CANCELLED) return;
  const Status shown = GMarvix_App().ReportErrorOnce(st);
  if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
}

// Turns the scroll bar's event type into the view's scroll step; the up/down events become
// left/right. An unknown type sets *ok false, and the EndScroll it returns carries no meaning.
GQviewScroll ScrollOf(wxEventType type, bool* ok) {
  *ok = true;
  if (type == wxEVT_SCROLL_LINEUP) return GQviewScroll::LineLeft;
  if (type == wxEVT_SCROLL_LINEDOWN) return GQviewScroll::LineRight;
  if (type == wxEVT_SCROLL_PAGEUP) return GQviewScroll::PageLeft;
  if (type == wxEVT_SCROLL_PAGEDOWN) return GQviewScroll::PageRight;
  if (type == wxEVT_SCROLL_THUMBTRACK) return GQviewScroll::ThumbTrack;
  if (type == wxEVT_SCROLL_THUMBRELEASE) return GQviewScroll::ThumbPosition;
  if (type == wxEVT_SCROLL_TOP) return GQviewScroll::Left;
  if (type == wxEVT_SCROLL_BOTTOM) return GQviewScroll::Right;
  if (type == wxEVT_SCROLL_CHANGED) return GQviewScroll::EndScroll;
  *ok = false;
  return GQviewScroll::EndScroll;
}

}  // namespace

GQviewWindow::GQviewWindow(wxWindow* parent, GQview* view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE), view_(view) {
  // With the paint background style the paint handler draws the whole window itself, so no
  // separate erase step runs.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetBackgroundColour(*wxWHITE);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    if (view_ != nullptr) view_->OnDraw(&dc);
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    Refresh(false);
    event.Skip();
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
    // When BeginCommand returns true the click is dropped without Skip; otherwise the handler's
    // status goes to EndCommand and the default handling goes on.
    if (view_ == nullptr || view_->BeginCommand()) return;
    (void)view_->EndCommand(view_->OnLButtonDown(event.GetX(), event.GetY()));
    event.Skip();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
    if (view_ == nullptr || view_->BeginCommand()) return;
    (void)view_->EndCommand(view_->OnLButtonUp());
    event.Skip();
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
    // Mouse movement does not run as a command, so it still reaches the view while a command runs;
    // its errors are only reported.
    if (view_ != nullptr) ReportOnce(view_->OnMouseMove());
    event.Skip();
  });
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
    if (view_ == nullptr || view_->BeginCommand()) return;
    (void)view_->EndCommand(view_->OnLButtonDblClk(event.GetX(), event.GetY()));
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    if (view_ != nullptr) view_->OnKillFocus();
    event.Skip();
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    // A lost mouse capture is treated like a lost focus, so the view can end whatever it was
    // tracking with the mouse.
    if (view_ != nullptr) view_->OnKillFocus();
  });
  // Keys and the right button are the default's, but not while a command runs.
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    if (view_ == nullptr || view_->BeginCommand()) return;
    (void)view_->EndCommand(STATUS_OK);
    event.Skip();
  });
  Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
    if (view_ == nullptr || view_->BeginCommand()) return;
    (void)view_->EndCommand(STATUS_OK);
    event.Skip();
  });
  GDrag_AcceptDrops(this);
  Bind(GEVT_DRAG_MOUSE_MOVE, [this](GDragEvent& e) {
    // The answer stays 0 when there is no view or the handler does not set it.
    std::int32_t answer = 0;
    if (view_ != nullptr) ReportOnce(view_->OnDragMouseMove(e.Object(), &answer));
    e.SetAnswer(answer);
  });
  Bind(GEVT_DRAG_BUTTON_UP, [this](GDragEvent& e) {
    std::int32_t answer = 0;
    if (view_ != nullptr) ReportOnce(view_->OnDragButtonUp(e.Object(), &answer));
    e.SetAnswer(answer);
  });
  Bind(GEVT_DRAG_NON_CLIENT, [this](GDragEvent& e) {
    e.SetAnswer(view_ != nullptr ? view_->OnDragNonClient(e.Object()) : STATUS_OK);
  });
}

GQviewWindow::~GQviewWindow() {
  // Clears the view's back pointer only if it still names this window, so a view that has since
  // been given another window keeps that one.
  if (view_ != nullptr && view_->window_ == this) view_->window_ = nullptr;
  view_ = nullptr;
}

// Has effect only once button_ and scrollBar_ exist; a control still null gets no handler.
void GQviewWindow::BindControls() {
  if (button_ != nullptr) {
    button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      if (view_ == nullptr || view_->BeginCommand()) return;
      (void)view_->EndCommand(view_->OnButton());
    });
  }
  if (scrollBar_ != nullptr) {
    for (wxEventType type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                             wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_TOP,
                             wxEVT_SCROLL_BOTTOM}) {
      // Each handler passes the event type as an int; OnHScroll turns it back through ScrollOf.
      scrollBar_->Bind(wxEventTypeTag<wxScrollEvent>(type), [this](wxScrollEvent& event) {
        if (view_ == nullptr || view_->BeginCommand()) return;
        (void)view_->EndCommand(view_->OnHScroll(static_cast<int>(event.GetEventType()), event.GetPosition()));
      });
    }
  }
}

// The query view turns off the listed command ids and every item-text command; all other ids are
// left to the view rules.
bool GQview::DisablesCommand(int id) const {
  switch (id) {
    case 31107:  // save view
    case 31109:  // print: the query view prints nothing (the table's window prints the table)
    case 31201:  // copy
    case 31322:  // move a dimension by keys
    case 31609:  // the query view: this one
    case 31511:  // cell information
    case 32003:  // find next
      return true;
    default:
      return GMarvix_IsItemTextCommand(id);
  }
}

std::string GQview::KindName() const {
  std::string name;
  // Gives an empty name when the text cannot be loaded.
  if (GLangm_GetText(TextId{9760}, &name) != STATUS_OK) return {};
  return name;
}

Status GQview::ColumnCount(std::int32_t* out) const {
  if (doc_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(doc_->GetColumnCount(out));
  return STATUS_OK;
}

void GQview::Invalidate() {
  if (window_ != nullptr) window_->Refresh(false);
}

Status GQview::OnButton() {
  // With no columns nothing changes. A current column that ends a group is joined with the next
  // one; otherwise its group is split after it.
  return WithDefinition([&](GBuildDefinition& def) -> Status {
    std::int32_t count = 0;
    GLOG_CHECK(doc_->GetColumnCount(&count));
    if (count == 0) return STATUS_OK;
    bool ends = false;
    GLOG_CHECK(doc_->EndsGroup(current_, &ends));
    if (ends) {
      std::string field;
      bool conflict = false;
      GLOG_CHECK(doc_->JoinWithNext(current_, &field, &conflict));
      // A field that would appear twice in one group stops the join before SetModified, so the
      // definition is not marked as changed.
      if (conflict) return GLangm_MessageBoxCancel(1, TextId(GQVIEW_TEXT_FIELD_TWICE), field.c_str());
    } else {
      GLOG_CHECK(doc_->SplitAfter(current_));
    }
    def.SetModified();
    std::string text;
    // The label is chosen from the state before the change: the OR text after a join, the AND text
    // after a split.
    GLOG_CHECK(GLangm_FormatText(TextId(ends ? GQVIEW_TEXT_OR : GQVIEW_TEXT_AND), &text));
    if (window_ != nullptr && window_->button_ != nullptr) window_->button_->SetLabel(GWx_ToWx(text));
    Invalidate();
    return STATUS_OK;
  });
}

Status GQview::OnHScroll(int code, int position) {
  bool known = false;
  const GQviewScroll scroll = ScrollOf(static_cast<wxEventType>(code), &known);
  if (!known) return GLOG_TRACE(STATUS_FAILURE);
  return WithDefinition([&](GBuildDefinition&) -> Status {
    std::int32_t count = 0, first = first_;
    GLOG_CHECK(doc_->GetColumnCount(&count));
    // GQview_Scroll works out the new first column from the step, the thumb position, the old
    // first column and the column count.
    GLOG_CHECK(GQview_Scroll(scroll, position, first_, count, &first));
    if (first == first_) return STATUS_OK;
    // The current column's inversion goes at once; the rest is drawn again.
    GLOG_CHECK(WithScreen([&]() -> Status {
      std::int32_t visible = 0;
      GLOG_CHECK(screen_.GetVisibleColumnCount(&visible));
      // Removes the inversion at the current column's old screen place, found with the old first_.
      // For example, first_ 3, current_ 5 and 4 visible columns invert screen column 2. After
      // first_ changes that index would be wrong.
      if (count > 0 && current_ >= first_ && current_ < first_ + visible)
        GLOG_CHECK(screen_.InvertColumn(current_ - first_));
      return STATUS_OK;
    }));
    first_ = first;
    Invalidate();
    return STATUS_OK;
  });
}

Status GQview::OnLButtonDblClk(int x, int y) {
  GQueryScreenRegion region;
  GLOG_CHECK(WithScreen([&]() { return screen_.HitTest(x, y, &region); }));
  // Only a cell or a heading opens a dialog; any other region ignores the double click.
  if (region.GetKind() != GQRYSCN_CELL && region.GetKind() != GQRYSCN_HEADING) return STATUS_OK;
  std::int32_t visibleColumn = 0;
  GLOG_CHECK(region.GetColumn(&visibleColumn));
  return WithDefinition([&](GBuildDefinition& def) -> Status {
    std::int32_t count = 0, kind = 0;
    GLOG_CHECK(doc_->GetColumnCount(&count));
    const std::int32_t column = first_ + visibleColumn;
    // A hit to the right of the last column does nothing.
    if (column >= count) return STATUS_OK;
    GLOG_CHECK(doc_->GetColumnKind(column, &kind));
    bool changed = false;
    Status st = STATUS_OK;
    // A numeric column opens its value dialog only from a cell, which gives the row; a double
    // click on its heading does nothing.
    if (kind == 1) {
      if (region.GetKind() != GQRYSCN_CELL) return STATUS_OK;
      std::int32_t row = 0;
      GLOG_CHECK(region.GetRow(&row));
      st = GQrydlg_EditNumericValue(doc_, column, row, &changed);
    } else {
      std::string name;
      GLOG_CHECK(doc_->GetConstraintFieldName(column, &name));
      bool found = false;
      LanguageNumber language = tableLanguage_;
      GLOG_CHECK(def.ChooseFieldLanguage(name, 8, tableLanguage_, &found, &language));
      // A field with no language of its own falls back to the table's language.
      if (!found) language = tableLanguage_;
      st = GQrydlg_EditCodedColumn(doc_, column, language, &changed);
    }
    // The definition is marked modified only when the dialog reports a change; the dialog's status
    // is returned in any case.
    if (changed) {
      def.SetModified();
      Invalidate();
    }
    return st;
  });
}

// Row -1 is the heading row. Rows count down from the grid's top: row -1 starts at grid.top and
// row 0 one row height below it. When the cell is not on screen, *out is left unchanged.
Status GQview::CellRect(std::int32_t column, std::int32_t row, bool* shown, GQueryRect* out) {
  *shown = false;
  std::int32_t visible = 0, rows = 0;
  GLOG_CHECK(WithScreen([&]() -> Status {
    GLOG_CHECK(screen_.GetVisibleColumnCount(&visible));
    GLOG_CHECK(screen_.GetValueRowCount(&rows));
    return STATUS_OK;
  }));
  const GQueryScreen::Layout& l = screen_.GetLayout();
  const std::int32_t i = column - first_;
  // The column must be one of the visible columns counted from first_, and the row must lie from
  // -1 up to the last value row.
  if (i < 0 || i >= visible || row < -1 || row >= rows) return STATUS_OK;
  out->left = l.grid.left + i * l.columnWidth;
  out->right = out->left + l.columnWidth;
  out->top = l.grid.top + (row + 1) * l.rowHeight;
  out->bottom = out->top + l.rowHeight;
  *shown = true;
  return STATUS_OK;
}

// Builds the plain-text dump of the view's state for the test channel. On any failure *out is left
// untouched.
Status GQview::Describe(std::string* out) {
  std::ostringstream s;
  Status st = WithDefinition([&](GBuildDefinition& def) -> Status {
    std::int32_t count = 0, visible = 0, rows = 0;
    GLOG_CHECK(doc_->GetColumnCount(&count));
    GLOG_CHECK(WithScreen([&]() -> Status {
      GLOG_CHECK(screen_.GetVisibleColumnCount(&visible));
      GLOG_CHECK(screen_.GetValueRowCount(&rows));
      return STATUS_OK;
    }));
    const GQueryScreen::Layout& l = screen_.GetLayout();
    s << "columns=" << count << " first=" << first_ << " current=" << current_ << " visible=" << visible
      << " rows=" << rows << " modified=" << (def.IsModified() ? 1 : 0) << "\n";
    s << "layout: grid=" << l.grid.left << "," << l.grid.top << "," << l.grid.right << "," << l.grid.bottom
      << " column=" << l.columnWidth << " row=" << l.rowHeight << " strip=" << l.stripWidth << "\n";
    // The button and scroll bar lines are written only when the window and both controls exist.
    if (window_ != nullptr && window_->button_ != nullptr && window_->scrollBar_ != nullptr) {
      const wxButton* b = window_->button_;
      const wxScrollBar* bar = window_->scrollBar_;
      const wxWindow* focus = wxWindow::FindFocus();
      s << "button: shown=" << (b->IsShown() ? 1 : 0) << " enabled=" << (b->IsEnabled() ? 1 : 0)
        << " label=" << GWx_FromWx(b->GetLabel()) << " focus=" << (focus == b ? 1 : 0) << "\n";
      s << "scrollbar: shown=" << (bar->IsShown() ? 1 : 0) << " position=" << bar->GetThumbPosition()
        << " range=" << bar->GetRange() << "\n";
    }
    s << "drag: over=" << (dragOver_ ? 1 : 0) << " acceptable=" << (dropAcceptable_ ? 1 : 0)
      << " answer=" << lastAnswer_ << " dropped=" << lastDropAnswer_ << " mode=" << mode_ << "\n";
    for (std::int32_t c = 0; c < count; ++c) {
      std::string name;
      std::int32_t kind = 0, values = 0;
      bool ends = false;
      GLOG_CHECK(doc_->GetConstraintFieldName(c, &name));
      GLOG_CHECK(doc_->GetColumnKind(c, &kind));
      GLOG_CHECK(doc_->GetValueCount(c, &values));
      GLOG_CHECK(doc_->EndsGroup(c, &ends));
      s << "column " << c << " " << name << " " << (kind == 1 ? "numeric" : "coded") << " ends=" << (ends ? 1 : 0)
        << " values=" << values << ":";
      for (std::int32_t v = 0; v < values; ++v) {
        std::string text;
        GLOG_CHECK(doc_->GetValueText(c, v, tableLanguage_, &text));
        // A column's values follow a single space and are separated by '|'; a column with no
        // values ends at the colon.
        s << (v == 0 ? " " : "|") << text;
      }
      s << "\n";
    }
    return STATUS_OK;
  });
  if (st != STATUS_OK) return GLOG_TRACE(st);
  *out = s.str();
  return STATUS_OK;
}
