// The table painter: one pass draws the whole client area of a table view and leaves the layout
// that scrolling and the hit tests read afterwards.
#include <algorithm>
#include <array>

#include <wx/dc.h>
#include <wx/graphics.h>

#include "Log/log.h"
#include "Marvix/mainfrm.h"
#include "Marvix/marvix.h"
#include "Marvix/viewutil.h"
#include "Orbis/orbislang.h"
#include "Prefs/prefs.h"
#include "Shellutil/paintcalc.h"
#include "Tscalc/tscalc.h"
#include "Tview/tview.h"
#include "Wx/wxtext.h"

namespace {

// Unpacks a ColourRef with red in the low byte, green in the next and blue in the third, ignoring
// the top byte; 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
wxColour ColourOf(ColourRef c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// What a header text looks like: its background, text colour, font and outline pen.
struct LabelStyle {
  wxColour background;
  wxColour text;
  // Points into the PaintKit the style was selected from, so a LabelStyle must not be used after
  // that kit is gone.
  const wxFont* font = nullptr;
  wxPen outline;
};

// The fonts and colours of one paint pass.
struct PaintKit {
  wxFont plain;
  wxFont underlined;
  wxColour labels;
  wxColour selection;
  // When true, label boxes draw white text; selectedText does the same for highlighted boxes.
  bool labelText = false;
  bool selectedText = false;
  // Passed to GTablePaint_CellText as the grouping flag for cell numbers.
  bool group = true;
  // Set from prefs.zeroTreatment being non-zero and passed to GTablePaint_CellText with each cell.
  bool zeroBlank = false;
  wxPen grid;
  wxPen selectionPen;
};

// A highlighted box takes the selection colour, the selectedText flag and an outline in the
// selection colour; any other box takes the label colour, the labelText flag and a white outline.
// Notes switch to the underlined font and blue text, but white text wins when the flag asks for
// it; highlighted with notes and selectedText set gives white underlined text on the selection
// colour.
LabelStyle SelectLabelStyle(const PaintKit& kit, bool highlighted, bool notes) {
  LabelStyle s;
  const bool light = highlighted ? kit.selectedText : kit.labelText;
  s.background = highlighted ? kit.selection : kit.labels;
  s.text = notes ? (light ? *wxWHITE : wxColour(0, 0, 255)) : (light ? *wxWHITE : *wxBLACK);
  s.font = notes ? &kit.underlined : &kit.plain;
  s.outline = highlighted ? kit.selectionPen : *wxWHITE_PEN;
  return s;
}

// Draws a one-line text at (x, y). wxGCDC's DrawText measures every text a second time for the
// device's bounding box, which nothing here reads: the text goes straight to its graphics context.
void DrawTextAt(wxDC& dc, const wxString& s, int x, int y) {
  wxGraphicsContext* gc = dc.GetGraphicsContext();
  // Only one-line text goes to the graphics context directly; text with a line break keeps the
  // wxDC path, which lays out multi-line text itself.
  if (gc != nullptr && s.find('\n') == wxString::npos) {
    gc->DrawText(s, x, y);
  } else {
    dc.DrawText(s, x, y);
  }
}

// Negative extents clamp to zero, so a TableRect whose right or bottom lies before its left or top
// becomes an empty rectangle, which DrawClipped then skips; left 10 and right 5 give width 0.
wxRect RectOf(const TableRect& r) { return wxRect(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)); }

// Fills rect with the background and draws text clipped to it; align -1 left at x, 0 centred
// on x, 1 right-aligned at x. Returns the text's width.
int DrawClipped(wxDC& dc, const TableRect& rect, const std::string& text, int x, int y, int align,
                const wxColour& background, const wxColour& colour, const wxFont& font) {
  const wxRect r = RectOf(rect);
  // Nothing is drawn, not even the background, for an empty rectangle, and 0 is returned, so
  // callers that add the result to an x position stay put.
  if (r.width <= 0 || r.height <= 0) return 0;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(background));
  dc.DrawRectangle(r);
  // An empty text still fills the background, which is how callers blank a box, but the returned
  // width is 0.
  if (text.empty()) return 0;
  dc.SetFont(font);
  dc.SetTextForeground(colour);
  const wxString s = GWx_ToWx(text);
  wxCoord w = 0, h = 0;
  dc.GetTextExtent(s, &w, &h);
  // With x 100 and a 40-pixel text, align -1 starts at 100, align 0 at 80 and align 1 at 60.
  const int left = align < 0 ? x : align == 0 ? x - w / 2 : x - w;
  // Setting a clip region only when the text spills out of the box keeps the common case free of
  // clipping; wxDCClipper restores the previous clip when it leaves scope.
  if (left >= r.x && left + w <= r.x + r.width && y >= r.y && y + h <= r.y + r.height) {
    DrawTextAt(dc, s, left, y);
  } else {
    wxDCClipper clip(dc, r);
    DrawTextAt(dc, s, left, y);
  }
  return w;
}

void Line(wxDC& dc, int x1, int y1, int x2, int y2) { dc.DrawLine(x1, y1, x2, y2); }

// Whether a visible position is highlighted in a header: inside a running range drag of the
// current dimension, or selected (active view only).
struct Highlighter {
  const ViewState* vs;
  bool active;
  std::int32_t current;
  const GTableView* view;
  bool Of(std::int32_t d, std::int32_t position) const {
    // While the view's mouse mode is 13 and a drag selection runs on the current dimension,
    // positions between anchor and end, taken in either order, report the drag's add flag. A
    // removing drag therefore shows its range unhighlighted even where items are selected.
    if (vs->mouseMode == 13 && d == current && view->itemDragSelect != nullptr) {
      const int lo = std::min(view->selectionAnchor, view->selectionEnd);
      const int hi = std::max(view->selectionAnchor, view->selectionEnd);
      if (position >= lo && position <= hi) return view->itemDragSelect->add;
    }
    // An inactive view shows the running drag range above, but none of its stored selections.
    if (!active) return false;
    const auto& list = vs->selections[static_cast<std::size_t>(d)];
    // The search length is capped at the vector's size, so it never reads past the list even when
    // the count is larger.
    const int n = std::min<int>(vs->selectionCounts[static_cast<std::size_t>(d)], static_cast<int>(list.size()));
    int index = 0;
    bool found = false;
    (void)FindSortedIndex(list.data(), n, position, &index, &found);
    return found;
  }
};

}  // namespace

// Draws one page-line box as name, ": " and the current item's label side by side, each in its own
// style, and records where the label starts for later hit tests. The outline uses the name's
// style, so a current dimension is framed in the selection colour.
Status GTableView::DrawPageBox(wxDC& dc, int pageIndex, const TableRect& rect, const std::string& name,
                               const std::string& label, bool current, bool dimensionNotes, bool itemNotes) {
  PaintKit kit;
  const GPreferences& prefs = GPrefs_GetProgramPreferences();
  GMainFrame* main = GMarvix_MainFrame();
  // Without a main frame there are no fonts to draw with; the call fails before drawing anything.
  if (main == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  kit.plain = main->TableFont();
  kit.underlined = main->UnderlinedTableFont();
  kit.labels = ColourOf(prefs.labelColour);
  kit.selection = ColourOf(prefs.selectionColour);
  kit.labelText = prefs.labelText;
  kit.selectedText = prefs.selectedText;
  kit.selectionPen = wxPen(kit.selection);
  const LabelStyle nameStyle = SelectLabelStyle(kit, current, dimensionNotes);
  const LabelStyle plainStyle = SelectLabelStyle(kit, current, false);
  const LabelStyle itemStyle = SelectLabelStyle(kit, current, itemNotes);
  // The whole text rectangle takes the name's background, then the three texts follow.
  int x = rect.left;
  x += DrawClipped(dc, rect, name, x, rect.top, -1, nameStyle.background, nameStyle.text, *nameStyle.font);
  // The rest of the box starts after the drawn name, clamped to its right edge; an overlong name
  // leaves an empty rectangle that the following DrawClipped calls skip.
  TableRect rest{std::min(x, rect.right), rect.top, rect.right, rect.bottom};
  x += DrawClipped(dc, rest, ": ", x, rect.top, -1, plainStyle.background, plainStyle.text, *plainStyle.font);
  // Indices outside pageLabelX are ignored, so the label x is recorded only for indices below
  // KVIEW_DIMENSIONS.
  if (pageIndex >= 0 && pageIndex < KVIEW_DIMENSIONS) pageLabelX[static_cast<std::size_t>(pageIndex)] = x;
  rest.left = std::min(x, rect.right);
  DrawClipped(dc, rest, label, x, rect.top, -1, itemStyle.background, itemStyle.text, *itemStyle.font);
  dc.SetPen(nameStyle.outline);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // The frame lies one pixel outside the text rectangle on each side, over the gap the page line
  // leaves around each box.
  dc.DrawRectangle(rect.left - 1, rect.top - 1, rect.right - rect.left + 2, rect.bottom - rect.top + 2);
  return STATUS_OK;
}

Status GTableView::PaintTable(wxDC& dc) {
  // 1. What the view shows.
  GViewModel* vm = Model();
  ViewState* vs = State();
  // Model, state and window are all required; a missing one fails the pass before anything is
  // drawn.
  if (vm == nullptr || vs == nullptr || window_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::int32_t dimensions = 0, currentDimension = -1, rowLevels = 0, columnLevels = 0, width = 0;
  bool hasCurrent = false, hasSeries = false;
  LanguageNumber language = 0;
  TableHandle table = ORBIS_NO_TABLE;
  GTsCalc ts;
  GLOG_CHECK(vm->GetDimensionCount(&dimensions));
  GLOG_CHECK(vm->GetCurrentDimensionIfAny(&currentDimension, &hasCurrent));
  // Without a current dimension the value stays -1, which no dimension index matches, so no name
  // box is drawn as current and the drag test in Highlighter never fires.
  if (!hasCurrent) currentDimension = -1;
  GLOG_CHECK(vm->GetCurrentLanguage(&language));
  GLOG_CHECK(vm->HasTimeSeriesDimension(&hasSeries));
  GLOG_CHECK(vm->CopyTimeSeriesSettingsTo(&ts));
  GLOG_CHECK(vm->GetRowDimensionCount(&rowLevels));
  GLOG_CHECK(vm->GetColumnDimensionCount(&columnLevels));
  GLOG_CHECK(vm->GetCellWidth(&width));
  GLOG_CHECK(vm->GetTableHandle(&table));
  // A zero or negative cell width from the model would put every column on the same x; one pixel
  // keeps the column geometry increasing.
  width = std::max(1, width);

  // 2-3. An empty dimension shows no values; the colours and pens of the pass.
  const bool emptyView = GMarvix_HasEmptyDimension(vs);
  GMainFrame* main = GMarvix_MainFrame();
  if (main == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const GPreferences& prefs = GPrefs_GetProgramPreferences();
  PaintKit kit;
  kit.plain = main->TableFont();
  kit.underlined = main->UnderlinedTableFont();
  kit.labels = ColourOf(prefs.labelColour);
  kit.selection = ColourOf(prefs.selectionColour);
  kit.labelText = prefs.labelText;
  kit.selectedText = prefs.selectedText;
  kit.group = prefs.groupThousands;
  kit.zeroBlank = prefs.zeroTreatment != 0;
  kit.grid = wxPen(ColourOf(vs->gridColour));
  kit.selectionPen = wxPen(kit.selection);
  const wxSize client = window_->GetClientSize();
  const int cw = client.x;
  const int ch = client.y;
  // Every text box is filled with its background before its text is drawn.
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // A clip region left on the dc by earlier drawing would otherwise cut this pass.
  dc.DestroyClippingRegion();
  // Lines and frames fall on whole pixels (the cursor frame and the grid are one pixel wide).
  if (wxGraphicsContext* gc = dc.GetGraphicsContext(); gc != nullptr) gc->SetAntialiasMode(wxANTIALIAS_NONE);

  // 4. Row height from the window's own font; data origin.
  dc.SetFont(window_->GetFont());
  wxCoord tw = 0, th = 0, descent = 0, leading = 0;
  dc.GetTextExtent("Xg", &tw, &th, &descent, &leading);
  // Row height is the window font's line height plus leading plus three pixels; a 15-pixel line
  // with no leading gives 18. It is stored on the view because layout_ and DrawCellCursor use it.
  rowHeight = static_cast<std::int16_t>(th + leading + 3);
  const int h = rowHeight;
  dc.SetFont(kit.plain);
  wxCoord lw = 0, lh = 0;
  dc.GetTextExtent("Xg", &lw, &lh);
  // The table font's line height, used to place the second line of a wrapped column header and to
  // centre row labels.
  const int lineStep = lh;
  // One row for the page line, one per column level, and one more shared by the last column level
  // and the row-name line; with two column levels and h 18 the data starts at 72.
  dataTop = h * (columnLevels + 2);
  std::vector<std::int32_t> rowDims(static_cast<std::size_t>(rowLevels)), rowWidths(rowDims.size()),
      rowCounts(rowDims.size()), columnDims(static_cast<std::size_t>(columnLevels)), columnCounts(columnDims.size());
  int left = 0;
  for (std::size_t k = 0; k < rowDims.size(); ++k) {
    GLOG_CHECK(vm->GetRowDimension(static_cast<std::int32_t>(k), &rowDims[k]));
    GLOG_CHECK(vm->GetHeaderWidth(rowDims[k], &rowWidths[k]));
    GLOG_CHECK(vm->GetVisibleItemCount(rowDims[k], &rowCounts[k]));
    left += rowWidths[k];
  }
  for (std::size_t k = 0; k < columnDims.size(); ++k) {
    GLOG_CHECK(vm->GetColumnDimension(static_cast<std::int32_t>(k), &columnDims[k]));
    GLOG_CHECK(vm->GetVisibleItemCount(columnDims[k], &columnCounts[k]));
  }
  // The data area starts after all row header widths (80 and 60 give 140); with no row levels, one
  // cell width is left blank on the left instead.
  dataLeft = rowLevels > 0 ? left : width;
  const int T = dataTop;
  const int L = dataLeft;

  // 5. Totals, first visible row and column, window counts.
  GMarvix_ComputeCurrentColumn(vs);
  GMarvix_ComputeCurrentRow(vs);
  // The counts take the first visible row and column from the state and can correct them; the
  // results are written back, so scrolling and DrawCellCursor read the same window this pass
  // draws.
  const GTableCounts c = GTablePaint_ComputeCounts(cw, ch, L, T, width, h, rowCounts, columnCounts,
                                                   vs->firstVisibleRow, vs->firstVisibleColumn);
  vs->totalColumns = c.totalColumns;
  vs->totalRows = c.totalRows;
  vs->firstVisibleRow = c.firstRow;
  vs->firstVisibleColumn = c.firstColumn;
  vs->columnsThatFit = c.fullColumns;
  vs->fullColumnsShown = c.shownColumns;
  vs->columnsPainted = c.drawnColumns;
  vs->rowsThatFit = c.fullRows;
  vs->fullRowsShown = c.shownRows;
  vs->rowsPainted = c.drawnRows;

  // 6. Only the active view shows selections.
  GMarvixView* activeView = nullptr;
  bool hasActive = false;
  GLOG_CHECK(main->FindActiveView(&activeView, &hasActive));
  // Only the view the main frame reports as active shows stored selections.
  const bool active = hasActive && activeView == this;
  const Highlighter highlight{vs, active, currentDimension, this};

  // 7. Scroll bars.
  UpdateScrollBars(c, c.totalRows, c.totalColumns);

  // The layout the hit tests read.
  layout_ = GTableLayout{};
  // layout_ is rebuilt on every pass before any cell is drawn, because GTableGeom_CellRect reads
  // it in step 11 and DrawCellCursor reads it in step 13.
  layout_.clientWidth = cw;
  layout_.clientHeight = ch;
  layout_.rowHeight = h;
  layout_.dataTop = T;
  layout_.dataLeft = L;
  layout_.columnWidth = width;
  layout_.rowDimensions = rowDims;
  layout_.rowHeaderWidths = rowWidths;
  layout_.rowCounts = rowCounts;
  layout_.columnDimensions = columnDims;
  layout_.columnCounts = columnCounts;
  layout_.firstVisibleRow = c.firstRow;
  layout_.firstVisibleColumn = c.firstColumn;

  // 8. Page line.
  std::int32_t pages = 0;
  GLOG_CHECK(vm->GetOtherDimensionCount(&pages));
  // pageCurrent starts at -1 and stays so for a dimension with no visible items; such a page then
  // gets an empty label, no item-notes query and no selection test.
  std::vector<std::int32_t> pageDims(static_cast<std::size_t>(pages)), pageCurrent(pageDims.size(), -1),
      textWidths(pageDims.size()), stored(pageDims.size());
  std::vector<std::string> pageNames(pageDims.size()), pageLabels(pageDims.size());
  dc.SetFont(window_->GetFont());
  for (std::size_t k = 0; k < pageDims.size(); ++k) {
    std::int32_t visible = 0;
    GLOG_CHECK(vm->GetOtherDimension(static_cast<std::int32_t>(k), &pageDims[k]));
    const std::int32_t d = pageDims[k];
    GLOG_CHECK(vm->GetVisibleItemCount(d, &visible));
    GLOG_CHECK(vm->GetDimensionName(d, &pageNames[k]));
    if (visible > 0) {
      std::int32_t label = 0;
      GLOG_CHECK(vm->GetLabelFieldChecked(d, &label));
      GLOG_CHECK(vm->GetCurrentItemChecked(d, &pageCurrent[k]));
      GLOG_CHECK(vm->GetListedFieldText(d, label, pageCurrent[k], &pageLabels[k]));
    }
    // Widths are measured in the window font set just above, though the boxes draw with the table
    // fonts.
    textWidths[k] = dc.GetTextExtent(GWx_ToWx(pageNames[k] + ": " + pageLabels[k])).x;
    GLOG_CHECK(vm->GetPageBoxWidth(d, &stored[k]));
  }
  // Keeping a copy lets the loop below write back to the model only the widths that
  // GTablePaint_PageBoxWidths changed.
  std::vector<std::int32_t> before = stored;
  const std::vector<std::int32_t> boxWidths = GTablePaint_PageBoxWidths(textWidths, &stored, cw);
  for (std::size_t k = 0; k < pageDims.size(); ++k) {
    if (stored[k] != before[k]) GLOG_CHECK(vm->SetPageBoxWidth(pageDims[k], stored[k]));
  }
  int x = 0;
  pageLabelX.fill(0);
  for (std::size_t k = 0; k < pageDims.size(); ++k) {
    const std::int32_t d = pageDims[k];
    // When the computed list is shorter than the pages, the stored width is used instead.
    const int boxWidth = k < boxWidths.size() ? boxWidths[k] : stored[k];
    bool dimNotes = false, itemNotes = false;
    GLOG_CHECK(vm->HasDimensionNotes(d, &dimNotes));
    if (pageCurrent[k] >= 0) GLOG_CHECK(vm->HasItemNotes(d, pageCurrent[k], &itemNotes));
    // The text rectangle sits two pixels in from the box's left separator, one pixel before its
    // right end, and one pixel inside the page line's top and bottom.
    GLOG_CHECK(DrawPageBox(dc, static_cast<int>(k), {x + 2, 1, x + boxWidth - 1, h - 1}, pageNames[k], pageLabels[k],
                           d == currentDimension, dimNotes, itemNotes));
    x += boxWidth;
    dc.SetPen(*wxBLACK_PEN);
    Line(dc, x, 0, x, h);
  }
  layout_.pageDimensions = pageDims;
  layout_.pageBoxWidths.assign(pageDims.size(), 0);
  for (std::size_t k = 0; k < pageDims.size(); ++k) layout_.pageBoxWidths[k] = k < boxWidths.size() ? boxWidths[k] : 0;
  // Copies one recorded label x per page dimension; this relies on there being no more page
  // dimensions than pageLabelX holds.
  layout_.pageLabelX.assign(pageLabelX.begin(), pageLabelX.begin() + static_cast<std::ptrdiff_t>(pageDims.size()));
  layout_.pageCurrentItems = pageCurrent;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  // The page line right of the last box is blanked white.
  if (x + 1 < cw) dc.DrawRectangle(x + 1, 0, cw - x - 1, h);
  // The first paint of a box fits its width: the page line repaints once with the stored widths.

  // 9. Selection counts of the drawn cells.
  const int drawnRows = c.drawnRows;
  const int drawnColumns = c.drawnColumns;
  std::vector<int> rowSelected(static_cast<std::size_t>(drawnRows), 0), columnSelected(static_cast<std::size_t>(drawnColumns), 0);
  // S counts the dimensions that have any selection, less the page dimensions whose current item
  // is selected, since those hold for every cell alike. With selections on three dimensions, one
  // of them a page whose current item is selected, S is 2. GTablePaint_CellShade compares each
  // cell's row plus column match count with S.
  int S = 0;
  if (active) {
    for (std::int32_t d = 0; d < dimensions; ++d) S += vs->selectionCounts[static_cast<std::size_t>(d)] != 0 ? 1 : 0;
    for (std::size_t k = 0; k < pageDims.size(); ++k) {
      const std::int32_t d = pageDims[k];
      if (vs->selectionCounts[static_cast<std::size_t>(d)] != 0 && pageCurrent[k] >= 0 && highlight.Of(d, pageCurrent[k])) --S;
    }
    // Splits each drawn flat index on one axis into per-level positions and counts the levels
    // whose position is highlighted. Counts clamp to at least 1 so an empty level does not become
    // a zero divisor; with level sizes 3 and 4, flat index 6 splits into positions 1 and 2.
    auto countAxis = [&](const std::vector<std::int32_t>& dims, const std::vector<std::int32_t>& counts,
                         std::int32_t first, int drawn, std::vector<int>* out) -> Status {
      std::vector<std::int32_t> sizes(counts), parts(counts.size(), 0);
      for (auto& s : sizes) s = std::max(1, s);
      for (int i = 0; i < drawn; ++i) {
        GLOG_CHECK(GMarvix_SplitCellIndex(parts.data(), static_cast<int>(dims.size()), sizes.data(),
                                          static_cast<std::uint32_t>(first + i)));
        for (std::size_t k = 0; k < dims.size(); ++k) {
          if (vs->selectionCounts[static_cast<std::size_t>(dims[k])] != 0 && highlight.Of(dims[k], parts[k]))
            ++(*out)[static_cast<std::size_t>(i)];
        }
      }
      return STATUS_OK;
    };
    GLOG_CHECK(countAxis(rowDims, rowCounts, c.firstRow, drawnRows, &rowSelected));
    GLOG_CHECK(countAxis(columnDims, columnCounts, c.firstColumn, drawnColumns, &columnSelected));
  }

  // 10. Cell values of the window.
  const std::size_t cells = static_cast<std::size_t>(drawnRows) * static_cast<std::size_t>(drawnColumns);
  // The value buffers only ever grow, and cellCapacity follows their size; a smaller window reuses
  // the front of the buffers.
  if (cells > cellValues.size()) {
    cellValues.resize(cells);
    cellMissing.resize(cells);
    cellDecimals.resize(cells);
    cellCapacity = static_cast<int>(cells);
  }
  // An empty view reads no values; the buffers keep old contents, and GTablePaint_CellText is told
  // the view is empty.
  if (!emptyView && cells > 0) {
    std::int32_t read = 0;
    GLOG_CHECK(vm->ReadCellRange(cellValues.data(), cellMissing.data(), cellDecimals.data(), &read));
  }

  // 11. Cells, one slot more than the window shows in each direction.
  dc.SetFont(kit.plain);
  // A slot is added for a partly shown row or column, while the loops also stop at drawnRows and
  // drawnColumns so indices stay inside the selection counts and value buffers.
  const int rowSlots = c.fullRows + (c.partialRow ? 1 : 0);
  const int columnSlots = c.fullColumns + (c.partialColumn ? 1 : 0);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  // The data area is cleared to white once, so plain cells with no text can be skipped below.
  if (L < cw && T < ch) dc.DrawRectangle(L, T, cw - L, ch - T);
  const wxColour grey(128, 128, 128);
  std::string text;
  // Cell texts are numbers: their widths are the sums of the widths of their characters, measured
  // once per pass (measuring every cell's text costs as much as drawing it).
  std::array<int, 128> charWidth{};
  // -1 marks a character not yet measured in this pass.
  charWidth.fill(-1);
  auto textWidth = [&](const std::string& t) {
    int w = 0;
    for (char ch : t) {
      const auto u = static_cast<unsigned char>(ch);
      // Any byte outside ASCII makes the whole text be measured at once instead of per character.
      if (u >= 128) return static_cast<int>(dc.GetTextExtent(GWx_ToWx(t)).x);
      if (charWidth[u] < 0) charWidth[u] = dc.GetTextExtent(wxString(static_cast<wxUniChar>(u))).x;
      w += charWidth[u];
    }
    return w;
  };
  for (int r = 0; r < rowSlots && r < drawnRows; ++r) {
    for (int col = 0; col < columnSlots && col < drawnColumns; ++col) {
      const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(drawnColumns) + static_cast<std::size_t>(col);
      // The sum of the row and column match counts is what the shade depends on, together with S.
      const GCellShade shade = GTablePaint_CellShade(rowSelected[static_cast<std::size_t>(r)] + columnSelected[static_cast<std::size_t>(col)], S);
      const wxColour background = shade == GCellShade::Full ? *wxBLACK : shade == GCellShade::Partial ? grey : *wxWHITE;
      const wxColour colour = shade == GCellShade::Plain ? *wxBLACK : *wxWHITE;
      GLOG_CHECK(GTablePaint_CellText(cellValues[i], cellMissing[i] != 0, cellDecimals[i], emptyView, kit.group, true,
                                      kit.zeroBlank, &text));
      const TableRect cell = GTableGeom_CellRect(layout_, r, col);
      // A plain cell without text is already white from the clear above.
      if (shade == GCellShade::Plain && text.empty()) continue;
      if (shade == GCellShade::Plain) {
        dc.SetTextForeground(colour);
        const wxString s = GWx_ToWx(text);
        // The right edge of the text is one pixel left of the next grid line; with L 140, width 70
        // and column 2 it is 349.
        const int tx = L + (col + 1) * width - 1;
        const int w = textWidth(text);
        // A text that fits within the cell's two-pixel margin is drawn without a clip region.
        if (w <= width - 2) {
          DrawTextAt(dc, s, tx - w, cell.top + 1);
        } else {
          wxDCClipper clip(dc, RectOf(cell));
          DrawTextAt(dc, s, tx - w, cell.top + 1);
        }
      } else {
        // Shaded cells go through DrawClipped so their black or grey background is filled before
        // the right-aligned text.
        DrawClipped(dc, cell, text, L + (col + 1) * width - 1, cell.top + 1, 1, background, colour, kit.plain);
      }
    }
  }

  // 12. Grid over the whole data area.
  dc.SetPen(kit.grid);
  // Grid lines are drawn after the cells so cell fills cannot cover them, and they start one pixel
  // inside the header edges.
  for (int k = 1; k <= columnSlots; ++k) Line(dc, L + k * width, T + 1, L + k * width, ch);
  for (int k = 1; k <= rowSlots; ++k) Line(dc, L + 1, T + k * h, cw, T + k * h);

  // 13. Current-cell frame.
  if (!emptyView) GLOG_CHECK(DrawCellCursor(-1, -1, dc));

  // 14-15. Column separators and headers.
  std::vector<std::int32_t> sizes(columnCounts), parts(columnCounts.size(), 0);
  for (auto& s : sizes) s = std::max(1, s);
  // parts holds, per column level, the position of the first visible column; the header loops
  // start from these.
  if (!columnDims.empty())
    GLOG_CHECK(GMarvix_SplitCellIndex(parts.data(), columnLevels, sizes.data(), static_cast<std::uint32_t>(c.firstColumn)));
  dc.SetPen(*wxBLACK_PEN);
  for (int k = 0; k < columnLevels; ++k) {
    const std::int32_t span = GTablePaint_Span(columnCounts, static_cast<std::size_t>(k + 1));
    const std::int32_t b = GTablePaint_GroupCount(c.firstColumn, drawnColumns, span);
    const bool last = k == columnLevels - 1;
    for (int i = 0; i <= b; ++i) {
      // Separators fall where groups of span columns begin, the first possibly left of the data
      // area. With span 4, first column 6, width 70 and L 140, the first falls at 0, clamped to
      // 140, and the next at 280.
      const std::int64_t lx = L - static_cast<std::int64_t>(c.firstColumn % span) * width + static_cast<std::int64_t>(i) * span * width;
      const int xx = static_cast<int>(std::clamp<std::int64_t>(lx, L, cw));
      // The innermost level's separators stop at the data top; outer levels run down through the
      // data area to mark their groups.
      Line(dc, xx, (k + 1) * h, xx, last ? T : ch);
    }
  }
  // With no column levels, the header row below the page line is blanked white.
  if (columnLevels == 0) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, h, cw, h);
  }
  auto measure = [&dc](std::string_view s) { return dc.GetTextExtent(GWx_ToWx(s)).x; };
  // The labels of a header level, once per distinct position from p0 on (the level repeats
  // inside its outer groups), and the style of a box at a visible position.
  std::vector<std::string> labels;
  // Positions wrap modulo the visible count; because fetch never exceeds visible, each distinct
  // position is fetched once, and a visible count of 0 fetches nothing.
  auto fetchLabels = [&](std::int32_t d, std::int32_t label, std::int32_t p0, std::int32_t visible,
                         std::int32_t fetch) -> Status {
    labels.assign(static_cast<std::size_t>(std::max(0, fetch)), std::string());
    for (std::int32_t i = 0; i < fetch; ++i)
      GLOG_CHECK(vm->GetListedFieldText(d, label, (p0 + i) % visible, &labels[static_cast<std::size_t>(i)]));
    return STATUS_OK;
  };
  // Notes are looked up by the item index behind the visible position, while highlighting uses the
  // visible position itself.
  auto boxStyle = [&](std::int32_t d, std::int32_t p, LabelStyle* style) -> Status {
    std::int32_t item = 0;
    bool notes = false;
    GLOG_CHECK(vm->GetVisibleItemIndex(d, p, &item));
    GLOG_CHECK(GOrbis_HasItemNoteConverted(table, &ts, d, language, item, &notes));
    *style = SelectLabelStyle(kit, highlight.Of(d, p), notes);
    return STATUS_OK;
  };
  for (int k = 0; k < columnLevels; ++k) {
    const std::int32_t d = columnDims[static_cast<std::size_t>(k)];
    const std::int32_t visible = columnCounts[static_cast<std::size_t>(k)];
    std::int32_t label = 0;
    GLOG_CHECK(vm->GetLabelFieldChecked(d, &label));
    const bool last = k == columnLevels - 1;
    const int top = (k + 1) * h + 1;
    const int bottom = last ? T - 1 : (k + 2) * h - 1;
    const std::int32_t span = GTablePaint_Span(columnCounts, static_cast<std::size_t>(k + 1));
    const std::int32_t b = GTablePaint_GroupCount(c.firstColumn, drawnColumns, span);
    // 64-bit arithmetic keeps span times width from overflowing for wide outer groups.
    const std::int64_t boxWidth = static_cast<std::int64_t>(span) * width;
    std::int64_t bx = L - static_cast<std::int64_t>(c.firstColumn % span) * width;
    const std::int32_t fetch = std::min(b, visible);
    GLOG_CHECK(fetchLabels(d, label, parts[static_cast<std::size_t>(k)], visible, fetch));
    for (std::int32_t i = 0; i < b && bx < cw; ++i, bx += boxWidth) {
      // Each box is clipped to the data area's x range, from one pixel right of L up to the client
      // width.
      TableRect box{static_cast<int>(std::max<std::int64_t>(bx + 1, L + 1)), top,
                    static_cast<int>(std::min<std::int64_t>(bx + boxWidth, cw)), bottom};
      if (box.right <= box.left) continue;
      // A dimension with no visible items gets blank boxes in the label colour.
      if (visible == 0) {
        DrawClipped(dc, box, "", 0, 0, 0, kit.labels, *wxBLACK, kit.plain);
        continue;
      }
      LabelStyle style;
      GLOG_CHECK(boxStyle(d, (parts[static_cast<std::size_t>(k)] + i) % visible, &style));
      // Labels repeat when there are more boxes than visible positions. With visible 3, five boxes
      // and a start position of 2, the positions are 2, 0, 1, 2, 0 and the label indices are 0, 1,
      // 2, 0, 1, which match.
      const std::string& t = labels[static_cast<std::size_t>(i % std::max(1, fetch))];
      // Centred on the part of the box the window shows: an outer group wider than the window
      // keeps its label in view.
      const int mid = (box.left + box.right) / 2;
      std::string first, second;
      dc.SetFont(*style.font);
      // The wrap width is the full box width, not the part the window shows; the last-level flag
      // is passed through to GTablePaint_WrapHeader.
      GTablePaint_WrapHeader(t, static_cast<int>(boxWidth) - 2, last, measure, &first, &second);
      DrawClipped(dc, box, first, mid, top, 0, style.background, style.text, *style.font);
      if (!second.empty()) {
        const TableRect lower{box.left, std::min(top + lineStep, bottom), box.right, bottom};
        DrawClipped(dc, lower, second, mid, top + lineStep, 0, style.background, style.text, *style.font);
      }
    }
    // The header strip right of the last box is filled with the label colour.
    if (bx < cw) DrawClipped(dc, {static_cast<int>(std::max<std::int64_t>(bx + 1, L + 1)), top, cw, bottom + 1}, "", 0, 0, 0,
                             kit.labels, *wxBLACK, kit.plain);
    // The dimension's name box, right-aligned left of the data area.
    bool dimNotes = false;
    std::string name;
    GLOG_CHECK(vm->HasDimensionNotes(d, &dimNotes));
    GLOG_CHECK(vm->GetDimensionName(d, &name));
    const LabelStyle style = SelectLabelStyle(kit, d == currentDimension, dimNotes);
    const TableRect nameBox{2, top, L - 1, top + h - 3};
    // The strip left of the data area is cleared to white first, so the name box's frame gap shows
    // white.
    DrawClipped(dc, {0, top - 1, L, top + h - 1}, "", 0, 0, 0, *wxWHITE, *wxBLACK, kit.plain);
    // The name is right-aligned one pixel inside its box's right edge.
    DrawClipped(dc, nameBox, name, nameBox.right - 1, nameBox.top, 1, style.background, style.text, *style.font);
    dc.SetPen(style.outline);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(RectOf(nameBox).Inflate(1));
  }
  if (rowLevels > 0) {
    // The row-name line left of the data area.
    DrawClipped(dc, {0, T - h, L, T}, "", 0, 0, 0, *wxWHITE, *wxBLACK, kit.plain);
  }

  // 16-17. Row separators and headers.
  sizes = rowCounts;
  parts.assign(rowCounts.size(), 0);
  for (auto& s : sizes) s = std::max(1, s);
  if (!rowDims.empty())
    GLOG_CHECK(GMarvix_SplitCellIndex(parts.data(), rowLevels, sizes.data(), static_cast<std::uint32_t>(c.firstRow)));
  // With no row levels, the blank left strip below the column headers is cleared and closed off by
  // a line at the data edge.
  if (rowLevels == 0) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, (columnLevels + 1) * h, L, ch - (columnLevels + 1) * h);
    dc.SetPen(*wxBLACK_PEN);
    Line(dc, L, T, L, ch);
  }
  int levelX = 0;
  for (int k = 0; k < rowLevels; ++k) {
    const std::int32_t d = rowDims[static_cast<std::size_t>(k)];
    const std::int32_t visible = rowCounts[static_cast<std::size_t>(k)];
    const int levelWidth = rowWidths[static_cast<std::size_t>(k)];
    std::int32_t label = 0;
    GLOG_CHECK(vm->GetLabelFieldChecked(d, &label));
    const std::int32_t span = GTablePaint_Span(rowCounts, static_cast<std::size_t>(k + 1));
    const std::int32_t b = GTablePaint_GroupCount(c.firstRow, drawnRows, span);
    const std::int64_t boxHeight = static_cast<std::int64_t>(span) * h;
    // Boxes start at the group containing the first visible row, possibly above the data top, and
    // are clamped to it below.
    std::int64_t by = T + 1 - static_cast<std::int64_t>(c.firstRow % span) * h;
    const std::int32_t fetch = std::min(b, visible);
    GLOG_CHECK(fetchLabels(d, label, parts[static_cast<std::size_t>(k)], visible, fetch));
    for (std::int32_t i = 0; i < b && by < ch; ++i, by += boxHeight) {
      const TableRect box{levelX + 1, static_cast<int>(std::max<std::int64_t>(by, T + 1)), levelX + levelWidth,
                          static_cast<int>(std::min<std::int64_t>(by + boxHeight - 1, ch))};
      if (box.bottom <= box.top) continue;
      if (visible == 0) {
        DrawClipped(dc, box, "", 0, 0, 0, kit.labels, *wxBLACK, kit.plain);
        continue;
      }
      LabelStyle style;
      GLOG_CHECK(boxStyle(d, (parts[static_cast<std::size_t>(k)] + i) % visible, &style));
      const std::string& t = labels[static_cast<std::size_t>(i % std::max(1, fetch))];
      // The label centred on its box's first row when the box spans several.
      const int rowTop = static_cast<int>(std::max<std::int64_t>(by, T + 1));
      // The label is centred vertically within the first visible row of its box; h 18 and a
      // 15-pixel line put it 1 pixel below the row top.
      DrawClipped(dc, box, t, box.left + 1, rowTop + (h - 1 - lh) / 2, -1, style.background, style.text, *style.font);
    }
    // The rest of this level's column below its last box is filled with the label colour.
    if (by < ch)
      DrawClipped(dc, {levelX + 1, static_cast<int>(std::max<std::int64_t>(by, T + 1)), levelX + levelWidth, ch + 1}, "", 0,
                  0, 0, kit.labels, *wxBLACK, kit.plain);
    dc.SetPen(*wxBLACK_PEN);
    for (int i = 0; i <= b; ++i) {
      const std::int64_t ly = T - static_cast<std::int64_t>(c.firstRow % span) * h + static_cast<std::int64_t>(i) * span * h;
      const int yy = static_cast<int>(std::clamp<std::int64_t>(ly, T, ch));
      // The innermost level's separators span only its own column; outer levels' separators run
      // across the data area to the client width.
      Line(dc, levelX, yy, k == rowLevels - 1 ? levelX + levelWidth : cw, yy);
    }
    bool dimNotes = false;
    std::string name;
    GLOG_CHECK(vm->HasDimensionNotes(d, &dimNotes));
    GLOG_CHECK(vm->GetDimensionName(d, &name));
    const LabelStyle style = SelectLabelStyle(kit, d == currentDimension, dimNotes);
    // Row names sit in the row-name line just above the data area, left-aligned.
    const TableRect nameBox{levelX + 2, T - h + 2, levelX + levelWidth - 1, T - 1};
    DrawClipped(dc, nameBox, name, nameBox.left + 1, nameBox.top, -1, style.background, style.text, *style.font);
    dc.SetPen(style.outline);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(RectOf(nameBox).Inflate(1));
    levelX += levelWidth;
  }

  // 18. Outer lines.
  dc.SetPen(*wxBLACK_PEN);
  Line(dc, 0, h, cw, h);
  // The line under the last column level stops at L, because that level's boxes continue down to
  // the data top. With two column levels, lines fall at 2h across the full width, at 3h only up to
  // L, and at 4h across the full width again.
  for (int j = 0; j <= columnLevels; ++j) Line(dc, 0, (j + 2) * h, j == columnLevels - 1 ? L : cw, (j + 2) * h);
  levelX = 0;
  Line(dc, 0, 0, 0, ch);
  for (int k = 0; k < rowLevels; ++k) {
    levelX += rowWidths[static_cast<std::size_t>(k)];
    // Row-level separators start at the row-name line, so they also divide the row name boxes.
    Line(dc, levelX, T - h, levelX, ch);
  }
  return STATUS_OK;
}

// Takes absolute row and column numbers and converts them to window positions through the first
// visible row and column. It reads layout_, so it needs a prior PaintTable. The old frame is
// erased by redrawing it in the colour sampled just inside the cell, or in white when the pixel
// cannot be read; a negative old row or column skips the erase.
Status GTableView::DrawCellCursor(int oldRow, int oldColumn, wxDC& dc) {
  ViewState* vs = State();
  if (vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const int width = layout_.columnWidth;
  const int h = layout_.rowHeight;
  auto frame = [&](int row, int column, const wxColour& colour) {
    const int x = layout_.dataLeft + 1 + column * width;
    const int y = layout_.dataTop + 1 + row * h;
    dc.SetPen(wxPen(colour));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(x, y, width - 1, h - 1);
  };
  auto inWindow = [&](int row, int column) {
    return row >= 0 && column >= 0 && row < vs->rowsPainted && column < vs->columnsPainted;
  };
  const int oldR = oldRow - vs->firstVisibleRow;
  const int oldC = oldColumn - vs->firstVisibleColumn;
  if (oldRow >= 0 && oldColumn >= 0 && inWindow(oldR, oldC)) {
    wxColour under;
    if (!dc.GetPixel(layout_.dataLeft + 2 + oldC * width, layout_.dataTop + 2 + oldR * h, &under)) under = *wxWHITE;
    frame(oldR, oldC, under);
  }
  const int r = vs->currentRow - vs->firstVisibleRow;
  const int col = vs->currentColumn - vs->firstVisibleColumn;
  // A current cell outside the painted window gets no frame.
  if (!inWindow(r, col)) return STATUS_OK;
  // White on a cell of a selected item, black elsewhere.
  bool selected = false;
  std::int32_t counts[KVIEW_DIMENSIONS], parts[KVIEW_DIMENSIONS] = {};
  // The cell counts as selected when the position of any of its row or column levels is in that
  // dimension's selection list. Unlike Highlighter, this test ignores whether the view is active
  // and whether a drag is running.
  for (const bool rows : {true, false}) {
    int n = 0;
    GMarvix_AxisCounts(*vs, rows, true, counts, &n);
    if (n == 0) continue;
    GLOG_CHECK(GMarvix_SplitCellIndex(parts, n, counts, static_cast<std::uint32_t>(rows ? vs->currentRow : vs->currentColumn)));
    const auto& dims = rows ? vs->rows : vs->columns;
    for (int k = 0; k < n; ++k) {
      const auto d = static_cast<std::size_t>(dims[static_cast<std::size_t>(k)]);
      const int m = std::min<int>(vs->selectionCounts[d], static_cast<int>(vs->selections[d].size()));
      int index = 0;
      bool found = false;
      (void)FindSortedIndex(vs->selections[d].data(), m, parts[k], &index, &found);
      selected = selected || found;
    }
  }
  frame(r, col, selected ? *wxWHITE : *wxBLACK);
  return STATUS_OK;
}

// Both bars use a fixed range of 10001 with a one-unit thumb, and the position scales the first
// visible row or column to 0..10000; first row 50 against a limit of 200 gives 2500. A bar is only
// reset when its range or position differs.
void GTableView::UpdateScrollBars(const GTableCounts& c, int totalRows, int totalColumns) {
  if (window_ == nullptr) return;
  // Fewer than two rows remove the vertical bar.
  if (totalRows < 2) {
    if (window_->GetScrollRange(wxVERTICAL) != 0) window_->SetScrollbar(wxVERTICAL, 0, 0, 0, true);
  } else {
    const std::int32_t limit = GMarvix_ScrollLimit(totalRows, c.fullRows);
    const int position = limit > 0 ? static_cast<int>(std::min<std::int64_t>(10000, std::int64_t{c.firstRow} * 10000 / limit)) : 0;
    if (window_->GetScrollRange(wxVERTICAL) != 10001 || window_->GetScrollPos(wxVERTICAL) != position)
      window_->SetScrollbar(wxVERTICAL, position, 1, 10001, true);
  }
  if (totalColumns > 1) {
    const std::int32_t limit = GMarvix_ScrollLimit(totalColumns, c.fullColumns);
    const int position =
        limit > 0 ? static_cast<int>(std::min<std::int64_t>(10000, std::int64_t{c.firstColumn} * 10000 / limit)) : 0;
    if (window_->GetScrollRange(wxHORIZONTAL) != 10001 || window_->GetScrollPos(wxHORIZONTAL) != position)
      window_->SetScrollbar(wxHORIZONTAL, position, 1, 10001, true);
    horizontalBarRemoved = false;
  } else if (!horizontalBarRemoved) {
    horizontalBarRemoved = true;
    window_->SetScrollbar(wxHORIZONTAL, 0, 0, 0, true);
    window_->Refresh(false);
  }
}
