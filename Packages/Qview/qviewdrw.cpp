// The query view's drawing: the query screen on the window's device context, the columns of the
// document in it, then the button and the scroll bar placed where the screen says.
#include <wx/button.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>

#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/marvix.h"
#include "Qview/qview.h"
#include "Qview/qviewrules.h"
#include "Qvwdoc/qvwdoc.h"
#include "Wx/wxtext.h"

namespace {

// The colour of every non-white brush and non-black pen.
const wxColour kLightGrey(192, 192, 192);

// The screen's canvas on a wx device context.
class WxQueryCanvas : public GQueryCanvas {
 public:
  // Turns the query screen's drawing calls into wx device context calls. The scroll bar height is
  // measured by the caller and passed in, because the screen asks for it while laying out the
  // grid.
  WxQueryCanvas(wxDC& dc, wxWindow* window, int scrollBarHeight)
      : dc_(dc), window_(window), scrollBarHeight_(scrollBarHeight) {}

  // Zero or negative metrics, such as from a context without a usable font, make the layout fail
  // instead of dividing by them.
  Status TextMetrics(int* height, int* averageWidth) override {
    *height = dc_.GetCharHeight();
    *averageWidth = dc_.GetCharWidth();
    if (*height <= 0 || *averageWidth <= 0) return GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }
  Status TextExtent(const std::string& text, int* width, int* height) override {
    wxCoord w = 0, h = 0;
    dc_.GetTextExtent(GWx_ToWx(text), &w, &h);
    *width = w;
    *height = h;
    return STATUS_OK;
  }
  Status DialogBaseUnits(int* x, int* y) override {
    // Four dialog units across and eight down are the dialog font's average character.
    const wxSize units = window_->ConvertDialogToPixels(wxSize(4, 8));
    *x = units.x;
    *y = units.y;
    return STATUS_OK;
  }
  Status ScrollBarHeight(int* height) override {
    *height = scrollBarHeight_;
    return STATUS_OK;
  }
  // Empty or inverted rectangles draw nothing. The transparent pen paints only the interior.
  Status Fill(const GQueryRect& r, GQueryBrush brush) override {
    if (r.right <= r.left || r.bottom <= r.top) return STATUS_OK;
    dc_.SetPen(*wxTRANSPARENT_PEN);
    dc_.SetBrush(wxBrush(Colour(brush)));
    dc_.DrawRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return STATUS_OK;
  }
  Status Rectangle(const GQueryRect& r, GQueryPen pen, GQueryBrush brush) override {
    dc_.SetPen(Pen(pen));
    dc_.SetBrush(wxBrush(Colour(brush)));
    dc_.DrawRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return STATUS_OK;
  }
  Status Line(int x0, int y0, int x1, int y1, GQueryPen pen) override {
    dc_.SetPen(Pen(pen));
    dc_.DrawLine(x0, y0, x1, y1);
    return STATUS_OK;
  }
  // The background is filled first, then the text is clipped to r, so a long value cannot spill
  // into the next column even when x lies outside r.
  Status Text(const GQueryRect& r, int x, int y, const std::string& text, GQueryBrush background) override {
    if (r.right <= r.left || r.bottom <= r.top) return STATUS_OK;
    GLOG_CHECK(Fill(r, background));
    wxDCClipper clip(dc_, wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    dc_.SetTextForeground(*wxBLACK);
    dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc_.DrawText(GWx_ToWx(text), x, y);
    return STATUS_OK;
  }
  // The copy function is restored afterwards, so later drawing on the same context paints
  // normally.
  Status Invert(const GQueryRect& r) override {
    // Inverting with white is its own inverse as long as no pixel is blended.
    if (wxGraphicsContext* gc = dc_.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
    dc_.SetLogicalFunction(wxINVERT);
    dc_.SetPen(*wxTRANSPARENT_PEN);
    dc_.SetBrush(*wxWHITE_BRUSH);
    dc_.DrawRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
    dc_.SetLogicalFunction(wxCOPY);
    return STATUS_OK;
  }

 private:
  // Any brush but White and any pen but Black come out light grey; the grey pen is one pixel wide.
  static wxColour Colour(GQueryBrush brush) { return brush == GQueryBrush::White ? *wxWHITE : kLightGrey; }
  static wxPen Pen(GQueryPen pen) { return pen == GQueryPen::Black ? *wxBLACK_PEN : wxPen(kLightGrey, 1); }

  wxDC& dc_;
  wxWindow* window_;
  int scrollBarHeight_;
};

// Uses the system's horizontal scroll bar height. When that is not positive, it uses the bar's own
// best height, and it may stay non-positive when the bar does not exist yet.
int ScrollBarHeightOf(wxWindow* window, wxScrollBar* bar) {
  int h = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, window);
  if (h <= 0 && bar != nullptr) h = bar->GetBestSize().y;
  return h;
}

}  // namespace

// A client context for drawing outside a paint, as for hit tests and drag marks. It uses the
// window's font, as Paint does, so both lay out the same grid. EndDraw runs even after a failed
// work, but the work's failure is the one returned.
Status GQview::WithScreen(const std::function<Status()>& work) {
  if (window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  wxClientDC dc(window_);
  dc.SetFont(window_->GetFont());
  WxQueryCanvas canvas(dc, window_, ScrollBarHeightOf(window_, window_->scrollBar_));
  GLOG_CHECK(screen_.BeginDraw(&canvas));
  const wxSize size = window_->GetClientSize();
  screen_.SetClientRect({0, 0, size.x, size.y});
  Status st = work();
  const Status ended = screen_.EndDraw();
  if (st == STATUS_OK) st = ended;
  return st == STATUS_OK ? st : GLOG_TRACE(st);
}

// Being void, it reports a failure once through the application.
void GQview::OnDraw(wxDC* dc) {
  if (dc == nullptr) return;
  const Status st = Paint(*dc);
  if (st != STATUS_OK) (void)GMarvix_App().ReportErrorOnce(GLOG_TRACE(st));
}

// drawingEnabled_ is false until the initial update ends. It is also cleared for the length of a
// paint, so a paint started while this one runs returns at once. It is set again even after a
// failure.
Status GQview::Paint(wxDC& dc) {
  if (!drawingEnabled_ || window_ == nullptr) return STATUS_OK;
  drawingEnabled_ = false;
  dc.SetFont(window_->GetFont());
  WxQueryCanvas canvas(dc, window_, ScrollBarHeightOf(window_, window_->scrollBar_));
  Status st = screen_.BeginDraw(&canvas);
  if (st == STATUS_OK) {
    const wxSize size = window_->GetClientSize();
    screen_.SetClientRect({0, 0, size.x, size.y});
    st = WithDefinition([&](GBuildDefinition& def) -> Status {
      GLOG_CHECK(screen_.DrawFrame());
      std::int32_t visible = 0, rows = 0, count = 0;
      GLOG_CHECK(screen_.GetVisibleColumnCount(&visible));
      GLOG_CHECK(screen_.GetValueRowCount(&rows));
      GLOG_CHECK(doc_->GetColumnCount(&count));
      LanguageNumber interfaceLanguage = 1;
      GLOG_CHECK(GLangm_GetLanguage(&interfaceLanguage));
      for (std::int32_t i = 0; i < visible; ++i) {
        const std::int32_t b = first_ + i;
        // Visible columns past the document's last are blanked.
        if (b >= count) {
          GLOG_CHECK(screen_.ClearColumn(i));
          continue;
        }
        bool ends = false;
        // A group strip is drawn only between two columns that both exist and are both on screen.
        // The last document column and the last visible one get none.
        if (i + 1 < visible && b + 1 < count) {
          GLOG_CHECK(doc_->EndsGroup(b, &ends));
          if (ends) GLOG_CHECK(screen_.DrawGroupBoundary(i));
        }
        std::string name, heading;
        GLOG_CHECK(def.GetQueryFieldName(b, &name));
        // The field's code text is preferred as heading, and the field name is used when that text
        // is empty.
        GLOG_CHECK(def.GetFieldCodeText(name, 8, tableLanguage_, interfaceLanguage, &heading));
        GLOG_CHECK(screen_.DrawHeading(i, heading.empty() ? name : heading));
        std::int32_t values = 0, drawn = 0;
        bool more = false;
        GLOG_CHECK(doc_->GetValueCount(b, &values));
        GQview_ValueRows(values, rows, &drawn, &more);
        for (std::int32_t r = 0; r < drawn; ++r) {
          std::string text;
          GLOG_CHECK(doc_->GetValueText(b, r, tableLanguage_, &text));
          GLOG_CHECK(screen_.DrawCellText(r, i, text));
        }
        // With more values than rows a marker is drawn. Otherwise the rows below the last value
        // are blanked, from the value count down to the row count.
        if (more) {
          GLOG_CHECK(screen_.DrawMoreMarker(i));
        } else {
          for (std::int32_t r = values; r < rows; ++r) GLOG_CHECK(screen_.ClearCell(r, i));
        }
      }
      // The current column is inverted only when it is on screen.
      if (count > 0 && current_ >= first_ && current_ < first_ + visible)
        GLOG_CHECK(screen_.InvertColumn(current_ - first_));
      // A paint during a drag covers the drop mark: it is put back, so that removing it later
      // leaves no trace.
      if (dragOver_ && dropAcceptable_) GLOG_CHECK(DrawMark(lastRegion_, lastAnswer_));
      GLOG_CHECK(PlaceControls());
      return STATUS_OK;
    });
    const Status ended = screen_.EndDraw();
    if (st == STATUS_OK) st = ended;
  }
  drawingEnabled_ = true;
  return st == STATUS_OK ? st : GLOG_TRACE(st);
}

// Both controls come from OnInitialUpdate, and placing them earlier fails. An empty query hides
// the button. The button's label reads as joined or split from whether the current column ends its
// group.
Status GQview::PlaceControls() {
  wxButton* button = window_->button_;
  wxScrollBar* bar = window_->scrollBar_;
  if (button == nullptr || bar == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t count = 0, visible = 0;
  GLOG_CHECK(doc_->GetColumnCount(&count));
  GLOG_CHECK(screen_.GetVisibleColumnCount(&visible));
  if (count == 0) {
    button->Hide();
  } else {
    GQueryRect r;
    GLOG_CHECK(screen_.GetButtonRect(&r));
    bool ends = false;
    // current_ past the end is clamped to the last column: with 3 columns and current_ 5, column 2
    // is asked.
    GLOG_CHECK(doc_->EndsGroup(current_ < count ? current_ : count - 1, &ends));
    std::string text;
    GLOG_CHECK(GLangm_FormatText(TextId(ends ? GQVIEW_TEXT_AND : GQVIEW_TEXT_OR), &text));
    const wxString label = GWx_ToWx(text);
    // Label and size are set only when they differ, so a paint that finds them in place changes
    // neither.
    if (button->GetLabel() != label) button->SetLabel(label);
    const wxRect want(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (button->GetRect() != want) button->SetSize(want);
    const bool enabled = GQview_ButtonEnabled(current_, first_, visible, count);
    button->Enable(enabled);
    button->Show();
    // The keyboard reaches the button while the view has the focus and no column is dragged.
    wxWindow* focus = wxWindow::FindFocus();
    if (enabled && mode_ == 0 && !draggingColumn_ && (focus == window_ || focus == button)) button->SetFocus();
  }
  if (GQview_ScrollBarShown(count, visible)) {
    GQueryRect r;
    GLOG_CHECK(screen_.GetScrollBarRect(&r));
    // Position first_, thumb 1, range count, page 1: with 10 columns and first_ 4 the thumb sits
    // at 4 of 0 to 9.
    bar->SetScrollbar(first_, 1, count, 1, true);
    const wxRect want(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (bar->GetRect() != want) bar->SetSize(want);
    bar->Show();
  } else {
    bar->Hide();
    // Without the bar the screen draws the grid's bottom line itself.
    GLOG_CHECK(screen_.DrawGridBottomLine());
  }
  return STATUS_OK;
}
