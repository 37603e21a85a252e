// The numbers and texts of the table painter, apart from any drawing: how many rows and columns
// the window shows, where the group separators go, how a cell is shaded and what text it shows,
// where a two-line column label breaks, how page boxes share the width, the binary search of the
// selection lists, the number formatter and the named colours.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Log/status.h"

// Rows and columns of the grid and of the window.
// The largest first visible row (column) the wheel, the line arrows and the thumb reach: the last
// page stays full (count - fit, at least 0); with nothing known to fit yet, the last row.
inline std::int32_t GMarvix_ScrollLimit(std::int32_t count, std::int32_t fit) {
  if (count <= 0) return 0;
  return fit > 0 ? (count > fit ? count - fit : 0) : count - 1;
}

struct GTableCounts {
  std::int32_t totalRows = 0;      // product of the row dimensions' visible counts (0 as 1)
  std::int32_t totalColumns = 0;
  std::int32_t firstRow = 0;       // first visible row, clamped into the table
  std::int32_t firstColumn = 0;
  std::int32_t fullRows = 0;       // whole rows that fit in the window
  std::int32_t shownRows = 0;      // of those, rows the table has
  std::int32_t drawnRows = 0;      // rows drawn, a partly visible last one included
  std::int32_t fullColumns = 0;
  std::int32_t shownColumns = 0;
  std::int32_t drawnColumns = 0;
  bool partialRow = false;         // a part of one more row fits under the whole ones
  bool partialColumn = false;
};

// The counts for a client area of width x height with the data area's origin at (dataLeft,
// dataTop), given the visible counts of the row and column levels and the first visible row and
// column (clamped here).
GTableCounts GTablePaint_ComputeCounts(int clientWidth, int clientHeight, int dataLeft, int dataTop, int columnWidth,
                                       int rowHeight, const std::vector<std::int32_t>& rowCounts,
                                       const std::vector<std::int32_t>& columnCounts, std::int32_t firstRow,
                                       std::int32_t firstColumn);

// The product of counts[from..], a count of 0 taken as 1: the span of one item of level from - 1.
std::int32_t GTablePaint_Span(const std::vector<std::int32_t>& counts, std::size_t from);
// How many groups of span rows (columns) the drawn ones touch, at least 1.
std::int32_t GTablePaint_GroupCount(std::int32_t first, std::int32_t drawn, std::int32_t span);

// Cell shading from the number of selected dimensions that select the cell (count) and the number
// of dimensions with a selection (all).
enum class GCellShade { Plain, Partial, Full };
GCellShade GTablePaint_CellShade(int count, int all);

// The text of a cell: empty for a view with an empty dimension; a non-zero value formatted with
// its decimals; a zero " - " when missing, " " when zeros are left blank, else formatted.
[[nodiscard]] Status GTablePaint_CellText(double value, bool missing, int decimals, bool emptyView, bool group,
                                          bool regional, bool zeroBlank, std::string* out);

// A column label in a box of width pixels, measured by measure: the first line and the second
// (empty when the text fits or two lines are not allowed).
void GTablePaint_WrapHeader(std::string_view text, int width, bool twoLines,
                            const std::function<int(std::string_view)>& measure, std::string* first,
                            std::string* second);

// Page box widths: each is the measured width + 10 or the stored width when larger; too wide
// together, every box takes its measured width, and still too wide, a proportional share of the
// client width. stored is updated as the painter stores it.
std::vector<std::int32_t> GTablePaint_PageBoxWidths(const std::vector<std::int32_t>& textWidths,
                                                    std::vector<std::int32_t>* stored, int clientWidth);

// Binary search in a strictly ascending list. 0.
Status FindSortedIndex(const std::int32_t* sorted, int count, int value, int* index, bool* found);

// value with decimals (0 to 9; above 8 taken as 9), grouped and with the regional symbols when
// asked. 0, or the failure to read the symbols.
[[nodiscard]] Status GMarvix_FormatNumber(std::string* out, double value, int decimals, bool groupThousands,
                                          bool regional);

// The 16 named colours of the colour lists, ended by an entry with an empty name. The start-up
// step fills the derived colours (GMarvix_FillNamedColours).
struct NamedColour {
  const char* name;
  std::uint32_t colour;          // 0x00BBGGRR
  std::uint32_t nearest;         // nearest displayable colour
  std::uint32_t inverse;
  std::uint32_t nearestInverse;
  bool dark;
};
extern NamedColour NamedColours[17];
// Fills the derived colours (on a true-colour display the nearest colour is the colour itself).
void GMarvix_FillNamedColours();
