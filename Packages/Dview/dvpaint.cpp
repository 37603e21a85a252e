// The dimension view's paint pass: the line-number margin, the header with the field names, the
// cells of the lines shown, the current cell's frame, the selection and the drag feedback.
#include <algorithm>
#include <cstdio>

#include <wx/dc.h>
#include <wx/docview.h>

#include "Dimf/dimf.h"
#include "Dview/dview.h"
#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Wx/wxtext.h"

namespace {

// Light grey fills the margin and the header; dark grey marks a highlighted line's margin cell and
// draws the resize guide.
const wxColour kLightGrey(0xC0, 0xC0, 0xC0);
const wxColour kDarkGrey(0x80, 0x80, 0x80);

enum class BoxAlign { Left, Centre, Right };

// The text in the box, aligned as asked, cut at its edges.
void BoxText(wxDC& dc, const wxString& text, const wxRect& box, BoxAlign align) {
  // The clipper keeps text wider than the box from spilling into the cells beside it, and it
  // restores the previous clipping when it leaves scope.
  wxDCClipper clip(dc, box);
  wxCoord w = 0, h = 0;
  dc.GetTextExtent(text, &w, &h);
  // Centre splits the slack evenly: a 40-wide box at x 10 with 20-wide text draws at 20. Right
  // ends the text one pixel before the right edge, and Left starts it one pixel after the left
  // edge. Text wider than the box gets a negative slack, and the clip cuts it.
  const int x = align == BoxAlign::Centre  ? box.x + (box.width - w) / 2
                : align == BoxAlign::Right ? box.x + box.width - 1 - w
                                           : box.x + 1;
  dc.DrawText(text, x, box.y + (box.height - h) / 2);
}

// printdim.cpp uses the same type rule for its print columns, so a field lines up the same way on
// screen and on paper.
BoxAlign AlignOfType(std::uint32_t type) { return GDimview_IsRightAligned(type) ? BoxAlign::Right : BoxAlign::Left; }

}  // namespace

// Paints the whole item window from the model and the view state. It also stores values it works
// out: the shown count, the clamped first line, the lines per page, the line height, the first
// field and the count of whole columns.
Status GDimview::PaintDimensionItems(wxDC& dc) {
  GViewModel* vm = Model();
  ViewState* vs = nullptr;
  GLOG_CHECK(State(&vs));
  if (window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // dimension indexes the view state's per-dimension arrays: itemWindows, selections and display.
  const auto i = static_cast<std::size_t>(dimension);
  KviewItemWindow& w = vs->itemWindows[i];

  // 1. Counts.
  std::int32_t vc = 0, fc = 0, cf = 0;
  GLOG_CHECK(vm->GetVisibleItemCount(dimension, &vc));
  GLOG_CHECK(FieldCount(&fc));
  GLOG_CHECK(vm->GetCurrentField(dimension, &cf));
  // A current field at or past the field count is rejected before the layout uses it. With no
  // fields, any value passes.
  if (fc > 0 && cf >= fc) return GLOG_TRACE(STATUS_FAILURE);
  w.shownCount = vc;
  // The first shown line is kept on a real line, or on 0 when there are none. For example, with 5
  // lines and a first shown line of 9 it becomes 4.
  w.firstShownLine = std::clamp(w.firstShownLine, 0, std::max(vc - 1, 0));

  // 3. Line height and lines per page.
  if (GMainFrame* main = GMarvix_MainFrame(); main != nullptr && main->TableFont().IsOk())
    dc.SetFont(main->TableFont());
  else
    dc.SetFont(*wxNORMAL_FONT);
  // A floor of 8 pixels keeps the pitch and the page counts sensible when the font reports a tiny
  // height.
  const int h = std::max(dc.GetCharHeight(), 8);
  lineHeight_ = h;
  vs->itemLineHeight = h;
  const wxSize client = window_->GetClientSize();
  bool partial = false;
  // partial is set when a last line fits only in part. That line is still drawn, so it is counted
  // into n.
  const int g = GDimview_LinesPerPage(client.y, h, &partial);
  w.linesPerPage = g;
  // Each line takes the text height plus 3 pixels for its grid line and its frame. The header is
  // one pixel taller than a line.
  const int pitch = h + 3;
  const int headerBottom = h + 4;

  // 4. The current field stays whole, unless the user scrolled the columns or a drag runs.
  GDimLayout layout;
  GLOG_CHECK(MakeLayout(&layout));
  // The adjustment is skipped while fullColumns is -1 or while a move or add drag runs, so the
  // columns don't jump under the mouse.
  if (fullColumns != -1 && vs->mouseMode != GDV_MODE_MOVE && vs->mouseMode != GDV_MODE_ADD) {
    firstField = GDimview_KeepFieldVisible(layout, cf, client.x);
    layout.firstField = firstField;
  }

  // 2. Scroll bars. Set only when they change: setting a scroll bar asks for another paint, so
  // setting it on every paint repainted the window without end while it was shown.
  const auto setBar = [this](int orient, int position, int thumb, int range) {
    if (window_->GetScrollPos(orient) == position && window_->GetScrollThumb(orient) == thumb &&
        window_->GetScrollRange(orient) == range)
      return;
    window_->SetScrollbar(orient, position, thumb, range);
  };
  if (vc < 2) {
    setBar(wxVERTICAL, 0, 0, 0);
  } else {
    setBar(wxVERTICAL, static_cast<int>(static_cast<std::int64_t>(w.firstShownLine) * 10000 / (vc - 1)), 1, 10001);
  }
  if (fc > 1) {
    // The horizontal bar counts fields directly: the position is the first field shown, the thumb
    // is 1 and the range is the field count.
    setBar(wxHORIZONTAL, firstField, 1, fc);
  } else {
    setBar(wxHORIZONTAL, 0, 0, 0);
  }

  // 5. Lines and their highlight.
  const std::int32_t top = w.firstShownLine;
  // Lines that carry data: the page's lines plus a partial one, capped by the lines left below
  // top. With g 10, partial set, vc 100 and top 95, n is min(11, 5) = 5.
  const int n = std::max(0, std::min(g + (partial ? 1 : 0), vc - top));
  const std::vector<std::int32_t>& selection = vs->selections[i];
  // Lines are highlighted only in the active view, or in every view when there is no main frame.
  const bool active = GMarvix_MainFrame() == nullptr || [&] {
    GMarvixView* view = nullptr;
    bool has = false;
    return GMarvix_MainFrame()->FindActiveView(&view, &has) == STATUS_OK && has && view == this;
  }();
  // The band between the drag's anchor and its end, in either order.
  const std::int32_t bandLow = std::min(anchor_, end_), bandHigh = std::max(anchor_, end_);
  // While the mouse is outside the window, the mode saved before it left keeps the band's feedback
  // showing.
  const std::int32_t mode = vs->mouseMode == GDV_MODE_OUTSIDE ? savedMode_ : vs->mouseMode;
  auto highlighted = [&](std::int32_t position) {
    if (!active || position >= vc) return false;
    // binary_search needs the selection sorted ascending.
    const bool selected = std::binary_search(selection.begin(), selection.end(), position);
    const bool inBand = position >= bandLow && position <= bandHigh;
    // An add drag shows the band highlighted on top of the selection, and a remove drag shows it
    // cleared. Other modes show the selection as it is.
    if (mode == GDV_MODE_ADD && inBand) return true;
    if (mode == GDV_MODE_REMOVE && inBand) return false;
    return selected;
  };

  // Background.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(0, 0, client.x, client.y);

  // 6. Margin: the corner box, then a number per line.
  dc.SetBrush(wxBrush(kLightGrey));
  dc.DrawRectangle(0, 0, marginWidth, headerBottom);
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(0, 0, marginWidth, 0);
  dc.DrawLine(0, 0, 0, headerBottom);
  dc.SetPen(*wxWHITE_PEN);
  dc.DrawLine(1, 1, marginWidth, 1);
  dc.DrawLine(1, 1, 1, headerBottom);
  const wxFont itemFont = dc.GetFont();
  wxFont notesFont = itemFont;
  if (GMainFrame* main = GMarvix_MainFrame(); main != nullptr && main->UnderlinedTableFont().IsOk())
    notesFont = main->UnderlinedTableFont();
  // The loop runs to g inclusive, one row past the full lines, so the bottom partial row gets
  // painted. Rows past vc get only the grey background and the grid.
  for (int line = 0; line <= g; ++line) {
    const std::int32_t position = top + line;
    const int y = headerBottom + line * pitch;
    const bool hl = highlighted(position);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(hl ? kDarkGrey : kLightGrey));
    dc.DrawRectangle(0, y, marginWidth, pitch);
    if (position < vc) {
      bool notes = false;
      // Items with notes show their number in the underlined font when the main frame has one.
      GLOG_CHECK(vm->HasItemNotes(dimension, position, &notes));
      dc.SetFont(notes ? notesFont : itemFont);
      dc.SetTextForeground(hl ? *wxWHITE : *wxBLACK);
      // Positions count from 0, while the margin numbers lines from 1.
      BoxText(dc, wxString::Format("%ld", static_cast<long>(position) + 1), wxRect(2, y + 2, marginWidth - 2, h + 1),
              BoxAlign::Centre);
      dc.SetFont(itemFont);
    }
    dc.SetPen(hl ? *wxWHITE_PEN : *wxBLACK_PEN);
    dc.DrawLine(0, y + pitch - 1, marginWidth, y + pitch - 1);
    dc.DrawLine(marginWidth - 1, y, marginWidth - 1, y + pitch);
    dc.SetPen(wxPen(hl ? kDarkGrey : kLightGrey));
    // The light grid line runs across the whole width; the column cells paint over it.
    dc.DrawLine(marginWidth, y + pitch - 1, client.x, y + pitch - 1);
  }

  // 7 and 8. Columns: the listed fields from the first one shown, then a white filler.
  fullColumns = 0;
  int left = marginWidth;
  // One string per data line, reused by every column.
  std::vector<std::string> texts(static_cast<std::size_t>(std::max(n, 0)));
  // f runs one past the last field: f == fc is the filler that whites out the space right of the
  // last column. The loop also stops once the left edge reaches the window's right edge.
  for (std::int32_t f = firstField; f <= fc && left < client.x - 1; ++f) {
    const bool filler = f == fc;
    int width = 0;
    std::string name;
    BoxAlign align = BoxAlign::Left;
    if (!filler) {
      GDimField field;
      GLOG_CHECK(vm->GetNthItemField(dimension, f, &field, filterHidden, filterNotLabel, filterOtherLanguages));
      GLOG_CHECK(field.GetName(&name));
      std::uint32_t type = 0;
      GLOG_CHECK(field.GetType(&type));
      align = AlignOfType(type);
      width = layout.widths[static_cast<std::size_t>(f)];
    }
    bool last = false;
    if (filler) {
      width = client.x - 1 - left;
      last = true;
    } else if (left + width < client.x) {
      ++fullColumns;
    } else {
      width = client.x - 1 - left;
      last = true;
    }
    // Header cell.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(filler ? *wxWHITE : kLightGrey));
    dc.DrawRectangle(left, 0, width + 1, headerBottom);
    if (!filler) {
      dc.SetPen(*wxWHITE_PEN);
      dc.DrawLine(left, 1, left + width, 1);
      dc.DrawLine(left, 1, left, headerBottom);
      dc.SetTextForeground(*wxBLACK);
      BoxText(dc, GWx_ToWx(name), wxRect(left + 1, 2, std::max(width - 1, 0), h + 1), BoxAlign::Centre);
    }
    dc.SetPen(filler ? *wxWHITE_PEN : *wxBLACK_PEN);
    dc.DrawLine(left + width, 0, left + width, headerBottom);
    // Cells.
    if (!filler) {
      for (int line = 0; line < n; ++line) {
        std::string& text = texts[static_cast<std::size_t>(line)];
        GLOG_CHECK(vm->GetVisibleItemFieldText(dimension, f, top + line, &text, filterHidden, filterNotLabel,
                                               filterOtherLanguages));
        // Cell texts are cut to 254 bytes before drawing, and the box clip cuts them further to
        // the cell.
        if (text.size() > 254) text.resize(254);
      }
    }
    // Every row up to g is filled, so the rows below the data are cleared; only data rows get
    // text.
    for (int line = 0; line <= g; ++line) {
      const std::int32_t position = top + line;
      const int y = headerBottom + line * pitch;
      const bool hl = highlighted(position);
      const wxColour background = hl ? *wxBLACK : *wxWHITE;
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(filler ? *wxWHITE : background));
      dc.DrawRectangle(left + 1, y + 1, std::max(width - 1, 0), pitch - 2);
      if (!filler && line < n) {
        dc.SetTextForeground(hl ? *wxWHITE : *wxBLACK);
        BoxText(dc, GWx_ToWx(texts[static_cast<std::size_t>(line)]), wxRect(left + 2, y + 2, std::max(width - 3, 0), h),
                align);
        // The current cell gets a one-pixel frame inside its fill, white on a highlighted line so
        // that it stays visible.
        if (f == cf && position == vs->display[i].currentItem) {
          dc.SetPen(hl ? *wxWHITE_PEN : *wxBLACK_PEN);
          dc.SetBrush(*wxTRANSPARENT_BRUSH);
          dc.DrawRectangle(left + 1, y + 1, std::max(width - 1, 0), pitch - 2);
        }
      }
      dc.SetPen(wxPen(filler ? (hl ? *wxBLACK : *wxWHITE) : (hl ? kDarkGrey : kLightGrey)));
      // The filler draws no right grid line; its pen goes unused.
      if (!filler) dc.DrawLine(left + width, y, left + width, y + pitch);
    }
    // Each column takes one extra pixel for its right grid line.
    left += width + 1;
    if (last) break;
  }

  // 9. The header band's outline.
  dc.SetPen(*wxBLACK_PEN);
  // The outline is drawn after all cells, so no fill covers it.
  dc.DrawLine(marginWidth, 0, client.x, 0);
  dc.DrawLine(0, headerBottom, client.x, headerBottom);
  dc.DrawLine(marginWidth, 0, marginWidth, headerBottom);

  // Drag feedback, drawn from the drag state.
  if (vs->mouseMode == GDV_MODE_RESIZE) {
    dc.SetPen(wxPen(kDarkGrey, 1));
    dc.DrawLine(resizeX_, 0, resizeX_, client.y);
  } else if (vs->mouseMode == GDV_MODE_MOVE && gap_ >= top && gap_ - top <= n) {
    wxPen dotted(*wxBLACK, 1, wxPENSTYLE_DOT);
    dc.SetPen(dotted);
    const int y = headerBottom + (gap_ - top) * pitch;
    dc.DrawLine(marginWidth, y, client.x, y);
    dc.DrawLine(marginWidth, y + 1, client.x, y + 1);
  }
  // Resets the pen and the brush so the device context keeps no reference to the local ones.
  dc.SetPen(wxNullPen);
  dc.SetBrush(wxNullBrush);
  return STATUS_OK;
}
