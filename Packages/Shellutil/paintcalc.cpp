/*
 * Does the arithmetic of painting the table view, apart from any window. It works out how many
 * rows and columns the nested dimension counts give and how many of them fit the client area, how
 * many header groups a span covers, each cell's shade and text, how a header wraps onto two lines
 * and how wide the page boxes are. It also formats numbers with clamped decimals, searches a
 * sorted array and keeps a table of named colours whose inverse fields GMarvix_FillNamedColours
 * fills. GTablePaint_PageBoxWidths keeps its widths in the caller's stored vector.
 */
#include "Shellutil/paintcalc.h"

#include <algorithm>
#include <cmath>

#include "Log/log.h"
#include "Str/strclass.h"

namespace {

// Product of the counts from `from` on, with each count below 1 taken as 1, saturating at
// INT32_MAX. Example: for {3, 0, 4}, from 0 gives 3*1*4 = 12, from 2 gives 4, and from past the
// end gives 1.
std::int32_t Product(const std::vector<std::int32_t>& counts, std::size_t from) {
  std::int64_t p = 1;
  for (std::size_t k = from; k < counts.size(); ++k) {
    p *= std::max<std::int32_t>(1, counts[k]);
    // The product is checked after each step in 64 bits. A factor is at most INT32_MAX, so p
    // cannot overflow before this test.
    if (p > INT32_MAX) return INT32_MAX;
  }
  return static_cast<std::int32_t>(p);
}

// Whole units of size in length, whether a part of one more remains, and the units the table
// has from first on.
void AxisCounts(int length, int size, std::int32_t total, std::int32_t first, std::int32_t* full,
                std::int32_t* shown, std::int32_t* drawn, bool* partial) {
  *full = 0;
  *partial = false;
  if (length > 0 && size > 0) {
    *full = length / size;
    *partial = length % size != 0;
  }
  // Example: length 250, size 100, total 10 and first 8 give full 2, a partial unit and left 2, so
  // shown 2 and drawn 2, because the table ends before the partial unit.
  const std::int32_t left = std::max(0, total - first);
  *shown = std::clamp(*full, 0, left);
  *drawn = std::clamp(*full + (*partial ? 1 : 0), 0, left);
}

}  // namespace

GTableCounts GTablePaint_ComputeCounts(int clientWidth, int clientHeight, int dataLeft, int dataTop, int columnWidth,
                                       int rowHeight, const std::vector<std::int32_t>& rowCounts,
                                       const std::vector<std::int32_t>& columnCounts, std::int32_t firstRow,
                                       std::int32_t firstColumn) {
  GTableCounts c;
  c.totalColumns = Product(columnCounts, 0);
  c.totalRows = Product(rowCounts, 0);
  // Product answers at least 1, so a first row past the end snaps to the last row, and a negative
  // one snaps to 0.
  c.firstRow = firstRow >= c.totalRows ? std::max(0, c.totalRows - 1) : std::max(0, firstRow);
  c.firstColumn = firstColumn >= c.totalColumns ? std::max(0, c.totalColumns - 1) : std::max(0, firstColumn);
  // The data area's extent is 0 when the header reaches to or past the client edge.
  AxisCounts(dataLeft >= clientWidth ? 0 : clientWidth - dataLeft, columnWidth, c.totalColumns, c.firstColumn,
             &c.fullColumns, &c.shownColumns, &c.drawnColumns, &c.partialColumn);
  AxisCounts(dataTop >= clientHeight ? 0 : clientHeight - dataTop, rowHeight, c.totalRows, c.firstRow, &c.fullRows,
             &c.shownRows, &c.drawnRows, &c.partialRow);
  return c;
}

std::int32_t GTablePaint_Span(const std::vector<std::int32_t>& counts, std::size_t from) {
  return Product(counts, from);
}

std::int32_t GTablePaint_GroupCount(std::int32_t first, std::int32_t drawn, std::int32_t span) {
  // Degenerate input counts as one group.
  if (span <= 0 || drawn <= 0 || first < 0) return 1;
  // The groups of the first and of the last drawn position, and every one between.
  const std::int64_t last = std::int64_t{first} + drawn - 1;
  return static_cast<std::int32_t>(last / span - first / span + 1);
}

GCellShade GTablePaint_CellShade(int count, int all) {
  // A count of 0 is plain even when all is 0, and a count above all is plain as well.
  if (count != 0 && count == all) return GCellShade::Full;
  if (count != 0 && count < all) return GCellShade::Partial;
  return GCellShade::Plain;
}

Status GTablePaint_CellText(double value, bool missing, int decimals, bool emptyView, bool group, bool regional,
                            bool zeroBlank, std::string* out) {
  out->clear();
  if (emptyView) return STATUS_OK;
  // Only an exact zero can be shown as missing (" - ") or blank; any other value is formatted.
  if (value == 0.0) {
    if (missing) {
      *out = " - ";
      return STATUS_OK;
    }
    if (zeroBlank) {
      *out = " ";
      return STATUS_OK;
    }
  }
  GLOG_CHECK(GMarvix_FormatNumber(out, value, decimals, group, regional));
  return STATUS_OK;
}

namespace {

bool IsAlnum(char ch) {
  // Bytes from 0xC0 up count as alphanumeric, so they are never chosen as a cut point.
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
         static_cast<unsigned char>(ch) >= 0xC0;
}

}  // namespace

void GTablePaint_WrapHeader(std::string_view text, int width, bool twoLines,
                            const std::function<int(std::string_view)>& measure, std::string* first,
                            std::string* second) {
  second->clear();
  if (!twoLines || measure(text) <= width) {
    first->assign(text);
    return;
  }
  // The shortest prefix, from two characters on, that no longer fits.
  std::size_t n = 0;
  for (std::size_t len = 2; len < text.size(); ++len) {
    if (measure(text.substr(0, len)) > width) {
      n = len;
      break;
    }
  }
  std::size_t cut = 0;
  // When no prefix overflows, the text is split at half its length.
  if (n == 0) {
    cut = std::max<std::size_t>(1, text.size() / 2);
  } else {
    cut = n;
    // Steps back from the overflow position to the nearest non-alphanumeric character at index 2
    // or later and cuts before it; with none, the cut stays at n. Example: "Total sales"
    // overflowing at n = 9 is cut at the space, index 5.
    for (std::size_t i = std::min(n, text.size() - 1); i >= 2; --i) {
      if (!IsAlnum(text[i])) {
        cut = i;
        break;
      }
    }
  }
  first->assign(text.substr(0, cut));
  std::string_view rest = text.substr(cut);
  // One leading blank is dropped from the second line, so a cut at a space gives "Total" and
  // "sales".
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  second->assign(rest);
}

std::vector<std::int32_t> GTablePaint_PageBoxWidths(const std::vector<std::int32_t>& textWidths,
                                                    std::vector<std::int32_t>* stored, int clientWidth) {
  const std::size_t n = textWidths.size();
  std::vector<std::int32_t> widths(n, 0);
  // A zero client width returns the stored widths unchanged.
  if (clientWidth == 0) return *stored;
  std::int64_t sum = 0;
  for (std::size_t k = 0; k < n; ++k) {
    // Each box is its text width plus 10, but never narrower than its stored width, so boxes only
    // grow between calls while they fit.
    const std::int32_t measured = textWidths[k] + 10;
    if (measured > (*stored)[k]) (*stored)[k] = measured;
    widths[k] = (*stored)[k];
    sum += widths[k];
  }
  // If the grown widths overflow, stored widths fall back to the measured ones; if those still
  // overflow, all are scaled to the client width. Example: measured 60 and 140 with client width
  // 100 give 30 and 70.
  if (sum > clientWidth) {
    sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
      widths[k] = (*stored)[k] = textWidths[k] + 10;
      sum += widths[k];
    }
    if (sum > clientWidth) {
      for (std::size_t k = 0; k < n; ++k) {
        widths[k] = (*stored)[k] =
            static_cast<std::int32_t>(std::lround(static_cast<double>(clientWidth) * widths[k] / static_cast<double>(sum)));
      }
    }
  }
  return widths;
}

// Binary search over ascending values. *index is written only when value is found, and a count of
// 0 finds nothing.
Status FindSortedIndex(const std::int32_t* sorted, int count, int value, int* index, bool* found) {
  *found = false;
  if (count <= 0) return STATUS_OK;
  int lo = 0;
  int hi = count - 1;
  int mid = 0;
  for (;;) {
    mid = lo + (hi - lo) / 2;
    // When the range has narrowed to one element, that element decides the result.
    if (lo >= hi) {
      *found = sorted[mid] == value;
      break;
    }
    if (sorted[mid] == value) {
      *found = true;
      break;
    }
    if (sorted[mid] < value) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
    // hi can fall below lo after a miss at a range end; the value is then absent.
    if (hi < lo) break;
  }
  if (*found) *index = mid;
  return STATUS_OK;
}

Status GMarvix_FormatNumber(std::string* out, double value, int decimals, bool groupThousands, bool regional) {
  // Decimals are clamped to 0..9, so -2 formats with no decimals and 12 with nine.
  const auto n = static_cast<std::uint32_t>(std::clamp(decimals, 0, 9));
  GLOG_CHECK(GStr_FormatNumber(out, value, n, groupThousands, regional));
  return STATUS_OK;
}

NamedColour NamedColours[17] = {
    {"Light Gray", 0xC0C0C0, 0, 0, 0, false}, {"Dark Gray", 0x808080, 0, 0, 0, true},
    {"Black", 0x000000, 0, 0, 0, true},       {"White", 0xFFFFFF, 0, 0, 0, false},
    {"Red", 0x0000FF, 0, 0, 0, true},         {"Green", 0x00FF00, 0, 0, 0, false},
    {"Blue", 0xFF0000, 0, 0, 0, true},        {"Yellow", 0x00FFFF, 0, 0, 0, false},
    {"Violet", 0xFF00FF, 0, 0, 0, true},      {"Cyan", 0xFFFF00, 0, 0, 0, false},
    {"Gold", 0x008080, 0, 0, 0, false},       {"Lime", 0x008000, 0, 0, 0, false},
    {"Dark Blue", 0x800000, 0, 0, 0, true},   {"Crimson", 0x000080, 0, 0, 0, true},
    {"Purple", 0x800080, 0, 0, 0, true},      {"Turquoise", 0x808000, 0, 0, 0, false},
    {"", 0, 0, 0, 0, false},
};

void GMarvix_FillNamedColours() {
  for (NamedColour& c : NamedColours) {
    // The entry with an empty name ends the walk, and its fields stay as initialised.
    if (c.name[0] == '\0') break;
    c.nearest = c.colour;
    // The complement is taken within 24 bits, so 0xC0C0C0 becomes 0x3F3F3F. nearest and
    // nearestInverse start as the colour and its inverse.
    c.inverse = ~c.colour & 0xFFFFFF;
    c.nearestInverse = c.inverse;
  }
}
