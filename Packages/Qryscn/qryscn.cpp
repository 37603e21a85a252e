/*
 * Lays out and draws the query view's grid on a canvas, and maps points back to headings, cells
 * and group strips. The language and client-rectangle setters only mark the layout dirty. Each
 * drawing call and layout query goes through Ready, which needs an open BeginDraw pass and
 * recomputes the layout from the canvas's metrics when dirty. A recompute and DrawFrame both clear
 * the per-column strip and cell flags, so a pass draws the frame before headings, cells and
 * strips. A drawn strip narrows its column's later rectangles and hit area, and GetScrollBarRect
 * makes DrawGridBottomLine redraw the line the scroll bar covers.
 */
#include "Qryscn/qryscn.h"

#include <algorithm>

#include "Langm/langm.h"
#include "Log/log.h"

// Headings, cells and strips all carry a column; only a point outside the grid has none.
Status GQueryScreenRegion::GetColumn(std::int32_t* out) const {
  if (kind_ == GQRYSCN_OUTSIDE) return GLOG_TRACE(STATUS_QRYSCN_BAD_REGION);
  *out = column_;
  return STATUS_OK;
}

// Only value cells have a row; headings and strips fail here.
Status GQueryScreenRegion::GetRow(std::int32_t* out) const {
  if (kind_ != GQRYSCN_CELL) return GLOG_TRACE(STATUS_QRYSCN_BAD_REGION);
  *out = row_;
  return STATUS_OK;
}

// The row is reset so a heading or strip keeps no row left over from an earlier cell.
Status GQueryScreenRegion::SetHeadingOrBoundary(std::int32_t kind, std::int32_t column) {
  if (kind != GQRYSCN_HEADING && kind != GQRYSCN_BOUNDARY) return GLOG_TRACE(STATUS_QRYSCN_BAD_REGION);
  kind_ = kind;
  column_ = column;
  row_ = 0;
  return STATUS_OK;
}

void GQueryScreenRegion::SetCell(std::int32_t row, std::int32_t column) {
  kind_ = GQRYSCN_CELL;
  row_ = row;
  column_ = column;
}

// Outside matches only outside, and a strip matches only the strip of the same column. Otherwise a
// heading and a cell of one column match, e.g. the heading of column 2 and cell (5, 2).
bool GQueryScreenRegion::SameMark(const GQueryScreenRegion& other) const {
  if (kind_ == GQRYSCN_OUTSIDE || other.kind_ == GQRYSCN_OUTSIDE) return kind_ == other.kind_;
  if (kind_ == GQRYSCN_BOUNDARY || other.kind_ == GQRYSCN_BOUNDARY)
    return kind_ == other.kind_ && column_ == other.column_;
  return column_ == other.column_;
}

// Drops the canvas pointer of a still-open pass; the status is ignored because a destructor cannot
// return it.
GQueryScreen::~GQueryScreen() {
  if (canvas_ != nullptr) (void)EndDraw();
}

// A second BeginDraw without EndDraw fails instead of replacing the canvas of the open pass.
Status GQueryScreen::BeginDraw(GQueryCanvas* canvas) {
  if (canvas == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (canvas_ != nullptr) return GLOG_TRACE(STATUS_FAILURE);
  canvas_ = canvas;
  return STATUS_OK;
}

Status GQueryScreen::EndDraw() {
  if (canvas_ == nullptr) return GLOG_TRACE(STATUS_QRYSCN_NOT_DRAWING);
  canvas_ = nullptr;
  return STATUS_OK;
}

// Only a real change marks the layout dirty, since the connector word's extent sets the heading
// height and strip width.
void GQueryScreen::SetLanguage(LanguageNumber language) {
  if (language == 0) language = 1;
  if (language != language_) {
    language_ = language;
    dirty_ = true;
  }
}

void GQueryScreen::SetClientRect(const GQueryRect& rect) {
  if (!(rect == client_)) {
    client_ = rect;
    dirty_ = true;
  }
}

Status GQueryScreen::Label(TextId id, std::string* out) const {
  GLOG_CHECK(GLangm_FormatTextIn(id, language_, out));
  return STATUS_OK;
}

// Example: font height 16 and average width 7 give rowHeight 20 and columnWidth 115. A connector
// extent of 30×16 gives headingHeight 26 and stripWidth 15. Base units 8 and 16 give a 50×20
// button, and a scroll bar of 17 gives bottomBand 47. A client of 800×400 then gives 16 rows and 5
// columns, and the grid {60, 26, 635, 346}.
Status GQueryScreen::ComputeLayout() {
  Layout l;
  int h = 0, a = 0;
  GLOG_CHECK(canvas_->TextMetrics(&h, &a));
  l.rowHeight = h * 5 / 4;
  l.columnWidth = 15 * a + 10;
  // Both sizes must be positive because rows, columns and HitTest divide by them.
  if (l.rowHeight <= 0 || l.columnWidth <= 0) return GLOG_TRACE(STATUS_FAILURE);
  std::string connector;
  GLOG_CHECK(Label(GQRYSCN_TEXT_OR, &connector));
  int w = 0, t = 0;
  GLOG_CHECK(canvas_->TextExtent(connector, &w, &t));
  l.headingHeight = t + 10;
  l.stripWidth = w / 2;
  int bx = 0, by = 0, s = 0;
  GLOG_CHECK(canvas_->DialogBaseUnits(&bx, &by));
  const int buttonWidth = bx * 25 / 4, buttonHeight = by * 10 / 8;
  GLOG_CHECK(canvas_->ScrollBarHeight(&s));
  // A scroll bar height of 0 is treated as a failure of the layout.
  if (s == 0) return GLOG_TRACE(STATUS_FAILURE);
  l.bottomBand = s + buttonHeight + 10;
  // At least three grid rows, so the three row labels that DrawFrame puts in rows 0 to 2 stay
  // beside the grid in a short window.
  l.rows = std::max(3, std::max(0, client_.bottom - l.bottomBand - l.headingHeight) / l.rowHeight);
  // Clamped to 1 to GQRYSCN_MAX_COLUMNS so the per-column flag arrays are never indexed past their
  // size.
  l.columns = std::clamp(std::max(0, client_.right - GQRYSCN_RIGHT_MARGIN) / l.columnWidth, 1, GQRYSCN_MAX_COLUMNS);
  l.grid = {GQRYSCN_GRID_LEFT, l.headingHeight, GQRYSCN_GRID_LEFT + l.columns * l.columnWidth,
            l.headingHeight + l.rows * l.rowHeight};
  // One pixel wider than the grid on each side, lying directly under it.
  l.scrollBar = {GQRYSCN_GRID_LEFT - 1, l.grid.bottom, GQRYSCN_GRID_LEFT + 1 + l.columns * l.columnWidth,
                 l.grid.bottom + s};
  // The button is centred under the columns' width, 5 pixels below the scroll bar.
  l.button.left = GQRYSCN_GRID_LEFT + (l.columns * l.columnWidth - buttonWidth) / 2;
  l.button.right = l.button.left + buttonWidth;
  l.button.top = l.grid.bottom + s + 5;
  l.button.bottom = l.grid.bottom + s + buttonHeight + 10;
  layout_ = l;
  // A new layout moves every column, so the flags of drawn strips and cells no longer hold.
  bottomLine_ = false;
  boundary_.fill(false);
  cells_.fill(false);
  dirty_ = false;
  return STATUS_OK;
}

// checkColumn is false for operations on the whole grid, which take no column.
Status GQueryScreen::Ready(std::int32_t column, bool checkColumn) {
  if (canvas_ == nullptr) return GLOG_TRACE(STATUS_QRYSCN_NOT_DRAWING);
  if (dirty_) GLOG_CHECK(ComputeLayout());
  if (checkColumn && (column < 0 || column >= layout_.columns)) return GLOG_TRACE(STATUS_QRYSCN_BAD_COLUMN);
  return STATUS_OK;
}

// gridRow 0 is the heading row. A column whose strip has been drawn loses stripWidth pixels on the
// right.
GQueryRect GQueryScreen::CellRect(int gridRow, int column) const {
  GQueryRect r;
  r.left = GQRYSCN_GRID_LEFT + column * layout_.columnWidth;
  r.right = r.left + layout_.columnWidth - (boundary_[static_cast<std::size_t>(column)] ? layout_.stripWidth : 0);
  r.top = layout_.grid.top + gridRow * layout_.rowHeight;
  r.bottom = r.top + layout_.rowHeight;
  return r;
}

GQueryRect GQueryScreen::ColumnRect(int column) const {
  GQueryRect r = CellRect(0, column);
  r.top = layout_.grid.top;
  r.bottom = layout_.grid.bottom;
  return r;
}

// Always the last stripWidth pixels of the column's full width, whether or not its strip has been
// drawn.
GQueryRect GQueryScreen::StripRect(int column) const {
  GQueryRect r;
  r.right = GQRYSCN_GRID_LEFT + (column + 1) * layout_.columnWidth;
  r.left = r.right - layout_.stripWidth;
  r.top = layout_.grid.top;
  r.bottom = layout_.grid.bottom;
  return r;
}

Status GQueryScreen::GetVisibleColumnCount(std::int32_t* out) {
  GLOG_CHECK(Ready(0, false));
  *out = layout_.columns;
  return STATUS_OK;
}

// The heading row is not a value row: 16 grid rows give 15 value rows.
Status GQueryScreen::GetValueRowCount(std::int32_t* out) {
  GLOG_CHECK(Ready(0, false));
  *out = layout_.rows - 1;
  return STATUS_OK;
}

Status GQueryScreen::GetButtonRect(GQueryRect* out) {
  GLOG_CHECK(Ready(0, false));
  *out = layout_.button;
  return STATUS_OK;
}

Status GQueryScreen::GetScrollBarRect(GQueryRect* out) {
  GLOG_CHECK(Ready(0, false));
  *out = layout_.scrollBar;
  bottomLine_ = true;
  return STATUS_OK;
}

// An empty grid has no strips or drawn cells, so both flag arrays are cleared. The four bands
// around the grid are filled grey, then come the outlined white grid, the grey row lines, the
// black column lines and three right-aligned labels in rows 0 to 2.
Status GQueryScreen::DrawFrame() {
  GLOG_CHECK(Ready(0, false));
  boundary_.fill(false);
  cells_.fill(false);
  const GQueryRect& g = layout_.grid;
  // Fill and Rectangle exclude the right and bottom edges, so g.bottom + 1 and g.right + 1 take in
  // the grid's last pixel row and column.
  const GQueryRect around[] = {
      {0, 0, client_.right, g.top},
      {0, g.bottom + 1, client_.right, client_.bottom},
      {0, g.top, GQRYSCN_GRID_LEFT, g.bottom + 1},
      {g.right + 1, g.top, client_.right, g.bottom + 1},
  };
  for (const GQueryRect& r : around) GLOG_CHECK(canvas_->Fill(r, GQueryBrush::LightGrey));
  GLOG_CHECK(canvas_->Rectangle({GQRYSCN_GRID_LEFT, g.top, g.right + 1, g.bottom + 1}, GQueryPen::Black,
                                GQueryBrush::White));
  for (int k = 1; k < layout_.rows; ++k) {
    const int y = g.top + k * layout_.rowHeight;
    GLOG_CHECK(canvas_->Line(GQRYSCN_GRID_LEFT + 1, y, g.right, y, GQueryPen::Grey));
  }
  for (int b = 1; b < layout_.columns; ++b) {
    const int x = GQRYSCN_GRID_LEFT + b * layout_.columnWidth;
    GLOG_CHECK(canvas_->Line(x, g.top, x, g.bottom + 1, GQueryPen::Black));
  }
  const TextId labels[] = {GQRYSCN_TEXT_FIELD, GQRYSCN_TEXT_VALUES, GQRYSCN_TEXT_OR};
  for (int row = 0; row < 3; ++row) {
    std::string text;
    GLOG_CHECK(Label(labels[row], &text));
    text += ":";
    int w = 0, h = 0;
    GLOG_CHECK(canvas_->TextExtent(text, &w, &h));
    // The rectangle ends at GQRYSCN_LABEL_RIGHT and starts the text's width before it, which
    // right-aligns each label.
    const int top = g.top + row * layout_.rowHeight + 2;
    const GQueryRect r{GQRYSCN_LABEL_RIGHT - w, top, GQRYSCN_LABEL_RIGHT, top + layout_.rowHeight};
    GLOG_CHECK(canvas_->Text(r, r.left, r.top, text, GQueryBrush::LightGrey));
  }
  return STATUS_OK;
}

Status GQueryScreen::DrawHeading(std::int32_t column, const std::string& text) {
  GLOG_CHECK(Ready(column, true));
  const GQueryRect r = CellRect(0, column);
  GLOG_CHECK(canvas_->Fill({r.left + 1, r.top + 1, r.right, r.bottom}, GQueryBrush::LightGrey));
  GLOG_CHECK(canvas_->Line(r.left + 1, r.bottom, r.right, r.bottom, GQueryPen::Black));
  GLOG_CHECK(canvas_->Text({r.left + 4, r.top + 2, r.right, r.bottom}, r.left + 4, r.top + 2, text,
                           GQueryBrush::LightGrey));
  return STATUS_OK;
}

Status GQueryScreen::DrawCellText(std::int32_t row, std::int32_t column, const std::string& text) {
  GLOG_CHECK(Ready(column, true));
  // Value row 0 is grid row 1, so valid rows run from 0 to rows - 2.
  if (row < 0 || row >= layout_.rows - 1) return GLOG_TRACE(STATUS_QRYSCN_BAD_ROW);
  const GQueryRect r = CellRect(row + 1, column);
  GLOG_CHECK(canvas_->Text({r.left + 4, r.top + 2, r.right, r.bottom}, r.left + 4, r.top + 2, text,
                           GQueryBrush::White));
  // Marks that text was drawn in the column, so ClearColumn knows it has something to wipe.
  cells_[static_cast<std::size_t>(column)] = true;
  return STATUS_OK;
}

Status GQueryScreen::ClearCell(std::int32_t row, std::int32_t column) {
  GLOG_CHECK(Ready(column, true));
  if (row < 0 || row >= layout_.rows - 1) return GLOG_TRACE(STATUS_QRYSCN_BAD_ROW);
  const GQueryRect r = CellRect(row + 1, column);
  GLOG_CHECK(canvas_->Fill({r.left + 1, r.top + 1, r.right, r.bottom}, GQueryBrush::White));
  return STATUS_OK;
}

// Columns without drawn text are skipped. Otherwise the column is repainted white and the grey row
// lines the fill covered are drawn again.
Status GQueryScreen::ClearColumn(std::int32_t column) {
  GLOG_CHECK(Ready(column, true));
  if (!cells_[static_cast<std::size_t>(column)]) return STATUS_OK;
  const GQueryRect r = ColumnRect(column);
  GLOG_CHECK(canvas_->Fill({r.left + 1, r.top + 1, r.right, r.bottom}, GQueryBrush::White));
  for (int k = 1; k < layout_.rows; ++k) {
    const int y = layout_.grid.top + k * layout_.rowHeight;
    GLOG_CHECK(canvas_->Line(r.left + 1, y, r.right, y, GQueryPen::Grey));
  }
  cells_[static_cast<std::size_t>(column)] = false;
  return STATUS_OK;
}

// Three 2×2 squares in the last grid row, spaced g apart. With rowHeight 20, g = 14 / 4 + 1 = 4,
// so the squares sit 4, 8 and 12 pixels below that row's top.
Status GQueryScreen::DrawMoreMarker(std::int32_t column) {
  GLOG_CHECK(Ready(column, true));
  const int x = GQRYSCN_GRID_LEFT + column * layout_.columnWidth + layout_.columnWidth / 2;
  const int g = (layout_.rowHeight - 6) / 4 + 1;
  const int top = layout_.grid.top + (layout_.rows - 1) * layout_.rowHeight;
  for (int k = 1; k <= 3; ++k) {
    const int y = top + k * g;
    GLOG_CHECK(canvas_->Rectangle({x, y, x + 2, y + 2}, GQueryPen::Black, GQueryBrush::White));
  }
  return STATUS_OK;
}

Status GQueryScreen::DrawGroupBoundary(std::int32_t column) {
  GLOG_CHECK(Ready(column, true));
  GQueryRect s = StripRect(column);
  // While the bottom line is not marked as covered, the fill reaches one pixel further, onto the
  // grid's bottom edge row.
  if (!bottomLine_) s.bottom += 1;
  GLOG_CHECK(canvas_->Fill(s, GQueryBrush::LightGrey));
  GLOG_CHECK(canvas_->Line(s.left, layout_.grid.top, s.left, layout_.grid.bottom, GQueryPen::Black));
  std::string text;
  GLOG_CHECK(Label(GQRYSCN_TEXT_OR, &text));
  text += ":";
  int w = 0, h = 0;
  GLOG_CHECK(canvas_->TextExtent(text, &w, &h));
  // Centres the connector over the strip: with a column right edge of 290, w 30 and strip 15, left
  // is 290 - 22 = 268, 5 pixels above the grid.
  const int left = GQRYSCN_GRID_LEFT + (column + 1) * layout_.columnWidth - (w + layout_.stripWidth) / 2;
  const GQueryRect r{left, layout_.grid.top - 5 - h, left + w, layout_.grid.top - 5};
  GLOG_CHECK(canvas_->Text(r, r.left, r.top, text, GQueryBrush::LightGrey));
  // From here on CellRect narrows this column and HitTest reports its strip, until a new layout or
  // DrawFrame clears the flag.
  boundary_[static_cast<std::size_t>(column)] = true;
  return STATUS_OK;
}

Status GQueryScreen::DrawGridBottomLine() {
  GLOG_CHECK(Ready(0, false));
  // Draws only after GetScrollBarRect marked the line as covered, and clears the mark so the line
  // is drawn once.
  if (!bottomLine_) return STATUS_OK;
  GLOG_CHECK(canvas_->Line(layout_.grid.left, layout_.grid.bottom, layout_.grid.right, layout_.grid.bottom,
                           GQueryPen::Black));
  bottomLine_ = false;
  return STATUS_OK;
}

// Inverting again restores the column, so the same call both highlights and unhighlights it.
Status GQueryScreen::InvertColumn(std::int32_t column) {
  GLOG_CHECK(Ready(column, true));
  const GQueryRect r = ColumnRect(column);
  GLOG_CHECK(canvas_->Invert({r.left + 1, r.top + 1, r.right, r.bottom}));
  return STATUS_OK;
}

Status GQueryScreen::InvertBoundary(std::int32_t column) {
  GLOG_CHECK(Ready(column, true));
  const GQueryRect r = StripRect(column);
  GLOG_CHECK(canvas_->Invert({r.left + 1, r.top, r.right, r.bottom}));
  return STATUS_OK;
}

// Ready is called only when the layout is dirty, and that needs an open pass. With a clean layout,
// hit tests also work outside a pass, by the last layout and flags.
Status GQueryScreen::HitTest(int x, int y, GQueryScreenRegion* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (dirty_) GLOG_CHECK(Ready(0, false));
  const GQueryRect& g = layout_.grid;
  // The right and bottom edges lie outside the grid.
  if (x < g.left || x >= g.right || y < g.top || y >= g.bottom) {
    out->SetOutside();
    return STATUS_OK;
  }
  const int d = (x - GQRYSCN_GRID_LEFT) / layout_.columnWidth;
  // The strip is checked before the heading, so it also covers the heading row. It applies only to
  // a column that is not the last, whose strip was drawn, and only within stripWidth of the
  // column's full right edge.
  if (d != layout_.columns - 1 && boundary_[static_cast<std::size_t>(d)] &&
      x >= GQRYSCN_GRID_LEFT + (d + 1) * layout_.columnWidth - layout_.stripWidth) {
    GLOG_CHECK(out->SetHeadingOrBoundary(GQRYSCN_BOUNDARY, d));
  } else if (y < g.top + layout_.rowHeight) {
    GLOG_CHECK(out->SetHeadingOrBoundary(GQRYSCN_HEADING, d));
  } else {
    // Grid row 1 is value row 0. For example, y = 50 with top 26 and rowHeight 20 gives 24 / 20 -
    // 1 = 0.
    out->SetCell((y - g.top) / layout_.rowHeight - 1, d);
  }
  return STATUS_OK;
}
