// GQueryScreen: the grid of the query view and the answer to where a point lies in it. It owns
// the layout, computed from the text metrics of the window's font and the client rectangle, and
// the drawing primitives of the grid; it knows nothing of the query. The view walks its document
// and tells the screen what to draw in which visible column.
//
// The grid has one column per constraint and one row per value: grid row 0 is the heading row
// (light grey), the rows below it value rows (white). Three row labels stand left of the grid
// (texts 79, 980 and 966 with ":"). A narrow grey strip at the right edge of a column marks the
// end of its group, with the connector word (text 966) above it; a column whose strip is drawn is
// narrower by the strip, for its heading, cells, inversion and hit area. Under the grid lie the
// view's horizontal scroll bar and its button, whose rectangles the screen computes.
//
// The screen draws on a GQueryCanvas: the window's device context in the program, a recording
// fake in tests. Drawing happens in a pass (BeginDraw .. EndDraw); the drawing operations and the
// layout queries fail with 7223 outside one and compute the layout first when it is dirty (after
// construction and a change of font, language or client rectangle). A visible column not below
// the visible column count gives 7221, a value row not below the value-row count 7222.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Lang/lang.h"
#include "Log/status.h"

inline constexpr Status STATUS_QRYSCN_BAD_REGION = 7220;
inline constexpr Status STATUS_QRYSCN_BAD_COLUMN = 7221;
inline constexpr Status STATUS_QRYSCN_BAD_ROW = 7222;
inline constexpr Status STATUS_QRYSCN_NOT_DRAWING = 7223;

// The grid's left edge, the right margin the column count leaves free, the label's right edge.
inline constexpr int GQRYSCN_GRID_LEFT = 60;
inline constexpr int GQRYSCN_RIGHT_MARGIN = 120;
inline constexpr int GQRYSCN_LABEL_RIGHT = 55;
// Per-column flags are kept for this many visible columns; the layout shows no more.
inline constexpr int GQRYSCN_MAX_COLUMNS = 30;

// Texts of the screen.
inline constexpr TextId GQRYSCN_TEXT_FIELD = TextId(79);
inline constexpr TextId GQRYSCN_TEXT_VALUES = TextId(980);
inline constexpr TextId GQRYSCN_TEXT_OR = TextId(966);
inline constexpr TextId GQRYSCN_TEXT_AND = TextId(967);

struct GQueryRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const GQueryRect&, const GQueryRect&) = default;
};

// The brushes and pens of the screen: the light grey and the white of the cells, black lines and
// the grey (192, 192, 192) row lines.
enum class GQueryBrush { LightGrey, White };
enum class GQueryPen { Black, Grey };

// What the screen draws on. Coordinates are the window's client pixels; every call returns 0 or
// the failure of the device (5000).
class GQueryCanvas {
 public:
  virtual ~GQueryCanvas() = default;
  // The font's height and average character width.
  [[nodiscard]] virtual Status TextMetrics(int* height, int* averageWidth) = 0;
  [[nodiscard]] virtual Status TextExtent(const std::string& text, int* width, int* height) = 0;
  // The dialog base units (average character width and height of the dialog font).
  [[nodiscard]] virtual Status DialogBaseUnits(int* x, int* y) = 0;
  // The height of a horizontal scroll bar.
  [[nodiscard]] virtual Status ScrollBarHeight(int* height) = 0;
  // Fills the rectangle, right and bottom edges excluded.
  [[nodiscard]] virtual Status Fill(const GQueryRect& rect, GQueryBrush brush) = 0;
  // A rectangle outlined with the pen and filled with the brush, right and bottom edges excluded.
  [[nodiscard]] virtual Status Rectangle(const GQueryRect& rect, GQueryPen pen, GQueryBrush brush) = 0;
  [[nodiscard]] virtual Status Line(int x0, int y0, int x1, int y1, GQueryPen pen) = 0;
  // Text from (x, y), clipped to the rectangle, on the brush's colour over the whole rectangle.
  [[nodiscard]] virtual Status Text(const GQueryRect& rect, int x, int y, const std::string& text,
                                    GQueryBrush background) = 0;
  // Inverts the rectangle; inverting twice restores it.
  [[nodiscard]] virtual Status Invert(const GQueryRect& rect) = 0;
};

// Where a point lies: 0 outside the grid, 1 a value cell, 2 a heading, 3 a group boundary strip.
inline constexpr std::int32_t GQRYSCN_OUTSIDE = 0;
inline constexpr std::int32_t GQRYSCN_CELL = 1;
inline constexpr std::int32_t GQRYSCN_HEADING = 2;
inline constexpr std::int32_t GQRYSCN_BOUNDARY = 3;

class GQueryScreenRegion {
 public:
  std::int32_t GetKind() const { return kind_; }
  // 7220 for kind 0.
  [[nodiscard]] Status GetColumn(std::int32_t* out) const;
  // 7220 unless kind 1.
  [[nodiscard]] Status GetRow(std::int32_t* out) const;
  void SetOutside() { kind_ = GQRYSCN_OUTSIDE; }
  // kind 2 or 3; 7220 for another kind.
  [[nodiscard]] Status SetHeadingOrBoundary(std::int32_t kind, std::int32_t column);
  void SetCell(std::int32_t row, std::int32_t column);
  // The same place for a drop mark: both outside, both strips of one column, or both a heading or
  // cell of one column (rows do not matter).
  bool SameMark(const GQueryScreenRegion& other) const;

 private:
  std::int32_t kind_ = GQRYSCN_OUTSIDE;
  std::int32_t row_ = 0;
  std::int32_t column_ = 0;
};

class GQueryScreen {
 public:
  GQueryScreen() = default;
  // An open pass is ended.
  ~GQueryScreen();
  GQueryScreen(const GQueryScreen&) = delete;
  GQueryScreen& operator=(const GQueryScreen&) = delete;

  // 5000 when a pass is open already.
  [[nodiscard]] Status BeginDraw(GQueryCanvas* canvas);
  [[nodiscard]] Status EndDraw();
  bool IsDrawing() const { return canvas_ != nullptr; }

  // The font is the canvas's; a new one makes the layout dirty.
  void FontChanged() { dirty_ = true; }
  // Language of the labels and the connector (0 is 1); dirty only when it changes.
  void SetLanguage(LanguageNumber language);
  LanguageNumber GetLanguage() const { return language_; }
  void SetClientRect(const GQueryRect& rect);

  [[nodiscard]] Status GetVisibleColumnCount(std::int32_t* out);
  [[nodiscard]] Status GetValueRowCount(std::int32_t* out);
  [[nodiscard]] Status GetButtonRect(GQueryRect* out);
  // Also remembers that the scroll bar covers the grid's bottom line.
  [[nodiscard]] Status GetScrollBarRect(GQueryRect* out);

  // Background, empty grid and row labels.
  [[nodiscard]] Status DrawFrame();
  [[nodiscard]] Status DrawHeading(std::int32_t column, const std::string& text);
  [[nodiscard]] Status DrawCellText(std::int32_t row, std::int32_t column, const std::string& text);
  [[nodiscard]] Status ClearCell(std::int32_t row, std::int32_t column);
  // The whole column back to white, when cells were drawn in it.
  [[nodiscard]] Status ClearColumn(std::int32_t column);
  // Three small squares in the column's last row: more values than rows.
  [[nodiscard]] Status DrawMoreMarker(std::int32_t column);
  // The strip and connector after the column; the column is narrowed from now on.
  [[nodiscard]] Status DrawGroupBoundary(std::int32_t column);
  // The grid's bottom line, when the scroll bar had covered it.
  [[nodiscard]] Status DrawGridBottomLine();
  [[nodiscard]] Status InvertColumn(std::int32_t column);
  [[nodiscard]] Status InvertBoundary(std::int32_t column);
  // Where the point lies, by the last layout.
  [[nodiscard]] Status HitTest(int x, int y, GQueryScreenRegion* out);

  // The layout's figures, for the view's tests and dump.
  struct Layout {
    int rowHeight = 0, columnWidth = 0, headingHeight = 0, stripWidth = 0, bottomBand = 0;
    int rows = 0;     // grid rows R, the heading row included
    int columns = 0;  // visible columns C
    GQueryRect grid, button, scrollBar;
  };
  const Layout& GetLayout() const { return layout_; }

 private:
  Status Ready(std::int32_t column, bool checkColumn);
  Status ComputeLayout();
  GQueryRect CellRect(int gridRow, int column) const;
  GQueryRect ColumnRect(int column) const;
  GQueryRect StripRect(int column) const;
  Status Label(TextId id, std::string* out) const;

  GQueryCanvas* canvas_ = nullptr;
  bool dirty_ = true;
  LanguageNumber language_ = 1;
  GQueryRect client_;
  Layout layout_;
  std::array<bool, GQRYSCN_MAX_COLUMNS> boundary_{};
  std::array<bool, GQRYSCN_MAX_COLUMNS> cells_{};
  bool bottomLine_ = false;
};
