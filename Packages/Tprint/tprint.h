// Printing a table: the table print engine, its options and its page records.
//
// GTablePrint lays the current view of a table out on the pages of a device context and prints
// any of those pages as a list of print regions: the header, title and footer of the report layer
// (Kprint/kprint.h) and, inside the table rectangle it leaves, the row-title column, the column
// headings (group headings of the outer column dimensions above the data column headings), the
// row labels with leader dots and rules, and the data cells. A page is one strip of data columns
// combined with one block of rows; pages are numbered across first, then down.
//
// The application owns one engine for its whole run: Begin at start-up (the engine makes its
// GTablePrintOptions, the page template that the print settings fill), per job LayOutTable, then
// GetPageCount, HasPage and PrintPage, then EndLayout, and End at shutdown.
//
// Statuses: 5000 when the engine could not be built, 5007 before Begin, 10060 before a layout,
// 10061 to a second Begin, 10062 to a second layout, 5008 for a null view, 5012 for LayOut (the
// table is laid out through LayOutTable), 10054 for a page outside the printout. A layout that
// cannot fit makes its message the pending error text and returns its own status: 10050 a value
// or a heading too wide for a column, 10051 a label that cannot be wrapped to its cell, 10052 the
// headings or the row title too high, 10053 no room for rows, 10055 a line higher than the
// greatest row height, 10056 no data column fits, 10057 the heading block higher than the body.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kprint/kprint.h"
#include "Kprint/options.h"
#include "Log/status.h"
#include "Orbis/orbisjob.h"
#include "Prnreg/prnreg.h"
#include "Wgdi/wgdi.h"

class GViewModel;

// Areas of the printed table.
inline constexpr std::uint32_t GAREA_ROW_TITLE = 5;
inline constexpr std::uint32_t GAREA_HEADING_BLOCK = 6;
inline constexpr std::uint32_t GAREA_ROW_BLOCK = 7;
inline constexpr std::uint32_t GAREA_GROUP_HEADINGS = 9;
inline constexpr std::uint32_t GAREA_COLUMN_HEADINGS = 10;
inline constexpr std::uint32_t GAREA_OUTER_LABELS = 11;
inline constexpr std::uint32_t GAREA_LABELS = 12;
inline constexpr std::uint32_t GAREA_DATA = 13;

inline constexpr Status STATUS_TPRINT_TOO_WIDE = 10050;
inline constexpr Status STATUS_TPRINT_NOT_WRAPPED = 10051;
inline constexpr Status STATUS_TPRINT_TOO_HIGH = 10052;
inline constexpr Status STATUS_TPRINT_NO_ROWS = 10053;
inline constexpr Status STATUS_TPRINT_NO_PAGE = 10054;
inline constexpr Status STATUS_TPRINT_LINE_TOO_HIGH = 10055;
inline constexpr Status STATUS_TPRINT_NO_COLUMN = 10056;
inline constexpr Status STATUS_TPRINT_HEADINGS_TOO_HIGH = 10057;

inline constexpr TextId GTPRINT_TEXT_VALUES_TOO_WIDE{10050};
inline constexpr TextId GTPRINT_TEXT_HEADING_TOO_WIDE{10051};
inline constexpr TextId GTPRINT_TEXT_LABEL_TOO_WIDE{10052};
inline constexpr TextId GTPRINT_TEXT_HEADINGS_TOO_HIGH{10053};
inline constexpr TextId GTPRINT_TEXT_LABEL_TOO_HIGH{10055};
inline constexpr TextId GTPRINT_TEXT_VALUES_TOO_HIGH{10056};
inline constexpr TextId GTPRINT_TEXT_NO_COLUMN{10057};
inline constexpr TextId GTPRINT_TEXT_ROW_TITLE_TOO_WIDE{10058};
inline constexpr TextId GTPRINT_TEXT_ROW_TITLE_TOO_HIGH{10059};
inline constexpr TextId GTPRINT_TEXT_BLOCK_TOO_HIGH{10060};

// The page template of table printing: the report template with the areas of the table (5 row
// title, 6 column-heading block, 7 row-label block, 8 unused, 9 group headings, 10 column
// headings, 11 outer row labels, 12 innermost row labels, 13 data cells), margins of 50 points,
// and the layout state of one print job.
class GTablePrintOptions : public GTableReportOptions {
 public:
  GTablePrintOptions();
  ~GTablePrintOptions() override;
  // Copies are not supported: 5012 with *out null.
  [[nodiscard]] Status CloneOptions(GTableReportOptions** out) const override;
  [[nodiscard]] Status CloneTablePrintOptions(GTablePrintOptions** out) const;

  // Begins the report on view (5000 for an options object that could not be built).
  [[nodiscard]] Status BeginLayout(GViewModel* view);
  // 5007 outside a layout.
  [[nodiscard]] Status EndLayout();
  bool InLayout() const { return inLayout_; }

 private:
  bool tableValid_ = false;
  bool inLayout_ = false;
};

using PtrTablePrintOptions = Ptr<GTablePrintOptions>;

[[nodiscard]] Status GTprint_CreateTablePrintOptions(GTablePrintOptions** out);

// The progress of one layout: seven weighted phases on the job status (900 for the pass over the
// cells, 14 for each of the six passes after it), each given its share of the gauge.
class GTablePrintPhases {
 public:
  // 5000 when already running.
  [[nodiscard]] Status Start(GJobStatusBase* status);
  // The next phase, stepped once at once (2 when the user cancelled).
  [[nodiscard]] Status Next();
  // The next phase, which reports steps counts itself through ReportCount.
  [[nodiscard]] Status NextCounted(std::uint64_t steps);
  [[nodiscard]] Status ReportCount(std::uint64_t done);
  // 5000 when not running.
  [[nodiscard]] Status Stop();
  bool IsRunning() const { return running_; }
  int NextPhase() const { return next_; }

 private:
  [[nodiscard]] Status Enter(std::uint64_t steps);
  GJobStatusBase* status_ = nullptr;
  bool running_ = false;
  bool pushed_ = false;
  int next_ = 0;
  std::uint64_t steps_ = 0;
};

// Where a strip of columns or a block of rows starts: per nested dimension of the axis (outermost
// first) the position of the item that stands first on the page, and how many data columns or
// data rows the page holds.
class GTablePageInfo : public RefObject {
 public:
  [[nodiscard]] Status Clone(GTablePageInfo** out) const;
  std::vector<std::uint32_t> firstItems;
  std::uint32_t count = 0;
};

using PtrPageInfo = Ptr<GTablePageInfo>;

[[nodiscard]] Status GTprint_CreatePageInfo(GTablePageInfo** out);

// One non-empty dimension of an axis: its item count (visible or selected), its number and the
// listed position of its label field.
// The one row of a view without a row dimension: its label is empty.
inline constexpr std::int32_t GTPRINT_NO_DIMENSION = -1;

struct GTprintAxisEntry {
  std::uint32_t count = 0;
  std::int32_t dimension = 0;  // GTPRINT_NO_DIMENSION for the row of a view without row dimensions
  std::int32_t labelField = 0;
};

// The figures of a layout, in hundredths of a millimetre.
struct GTablePrintMetrics {
  std::vector<PtrPageInfo> columnPages;
  std::vector<std::int32_t> headingExtents;
  std::vector<std::int32_t> minimumExtents;
  std::vector<PtrPageInfo> rowPages;
  std::vector<bool> cutLines;
  std::int32_t bodyHeight = 0;
  std::int32_t bodyWidth = 0;
  std::int32_t headingHeight = 0;
  std::int32_t rowAreaHeight = 0;
  std::int32_t dataWidth = 0;
  std::int32_t columnPitch = 0;
  std::int32_t rowTitleWidth = 0;
  std::int32_t leastRowArea = 0;
  std::int32_t dataLineHeight = 0;
  std::int32_t deviceHeight = 0;
  std::int32_t deviceWidth = 0;
  std::int32_t bodyLeft = 0;
  std::int32_t bodyTop = 0;
  std::uint64_t totalColumns = 0;
  std::uint64_t totalRows = 0;
  std::uint32_t columnsPerPage = 0;
};

class GTablePrintImpl;

class GTablePrint : public GTableReportPrinter {
 public:
  GTablePrint();
  ~GTablePrint() override;

  // The page's header and footer areas, then its table (10054 outside the printout).
  [[nodiscard]] Status PrintPage(PtrWgdi& dc, std::uint32_t page, PtrPrnreg& list) override;
  [[nodiscard]] Status GetPageCount(std::uint32_t* out) override;
  // True exactly for 1 <= page <= the page count.
  [[nodiscard]] Status HasPage(PtrWgdi& dc, std::uint32_t page, bool* out) override;
  [[nodiscard]] Status Begin() override;
  // Not supported: 5012 (LayOutTable lays the table out).
  [[nodiscard]] Status LayOut(PtrWgdi& dc, GJobStatusBase* status) override;
  [[nodiscard]] Status EndLayout() override;
  [[nodiscard]] Status End();
  // Lays the view out on the pages of dc: the whole view, or its selected items only.
  [[nodiscard]] Status LayOutTable(PtrWgdi& dc, GJobStatusBase* status, GViewModel* view, bool selectionOnly);
  // A counted reference to the engine's options (the page template the settings fill).
  [[nodiscard]] Status GetPrintable(PtrTablePrintOptions& out) const;

  bool IsTableBegun() const;
  bool IsTableLaidOut() const;
  // The figures of the last layout (null when the engine could not be built).
  const GTablePrintMetrics* Metrics() const;
  // The axis entries of the last layout.
  const std::vector<GTprintAxisEntry>* RowEntries() const;
  const std::vector<GTprintAxisEntry>* ColumnEntries() const;

 private:
  std::unique_ptr<GTablePrintImpl> impl_;
};

// --- Plain rules of the layout ----------------------------------------------------------------

// The linear index of the first column (row) of a page record over the axis entries.
std::uint64_t GTprint_ComputeFirstIndex(const std::vector<std::uint32_t>& firstItems,
                                        const std::vector<GTprintAxisEntry>& entries);
// The column strips of a layout: count strips of columnsPerPage columns over the entries' item
// counts (the last strip holds the rest), each with the first item of every dimension.
struct GTprintStrip {
  std::vector<std::uint32_t> firstItems;
  std::uint32_t count = 0;
  bool operator==(const GTprintStrip&) const = default;
};
std::vector<GTprintStrip> GTprint_PaginateColumns(const std::vector<GTprintAxisEntry>& entries,
                                                  std::uint64_t totalColumns, std::uint32_t columnsPerPage);
// The narrowest piece of a group heading (level, item) cut into strips of perPage columns, in
// columns; span and counts as the group headings compute them.
std::uint64_t GTprint_NarrowestPiece(std::uint64_t span, std::uint64_t repeats, std::uint32_t itemsOfLevel,
                                     std::uint32_t item, std::uint32_t perPage);
// The lines a label of height and lines keeps in a row of at most maximum: all of them when it
// fits, else as many whole lines as fit (at least one).
std::uint32_t GTprint_KeptLines(std::uint32_t height, std::uint32_t lines, std::uint32_t maximum);
// The text before the n-th line feed (the whole text when it has fewer).
std::string GTprint_KeepLines(std::uint32_t n, const std::string& text);
// The first line and the rest (without line ends at its end).
void GTprint_SplitFirstLine(const std::string& text, std::string* first, std::string* rest);
// A text holding a line feed keeps what stands before the first one.
void GTprint_CutAtLineFeed(std::string* text);
// Leader dots for a rectangle width: empty when narrower than one dot, else
// (width - dot) / (dot + pairAdjustment) + 1 dots.
std::string GTprint_MakeDots(std::int32_t width, char dot, std::int32_t dotWidth, std::int32_t pairAdjustment);
// Justification 0, 1, 2 to the region alignment (left, centre, right); 5000 for another.
[[nodiscard]] Status GTprint_JustificationToAlignment(std::int32_t justification, std::uint32_t* out);
// The estimated width of a formatted value: widths of a digit, the thousand separator, the
// decimal symbol, the minus sign, the missing text and the exponent form.
struct GTprintGlyphWidths {
  std::uint32_t digit = 0, thousands = 0, point = 0, minus = 0, missing = 0, exponent = 0;
};
std::uint32_t GTprint_EstimateWidth(const GTprintGlyphWidths& glyphs, double value, bool missing, bool exponent,
                                    std::uint32_t decimals);
// The block a pass over cells reads at once: columns x rows, never more than 8000 cells.
void GTprint_BlockSize(std::uint64_t columns, std::uint64_t rows, std::uint32_t* blockColumns,
                       std::uint32_t* blockRows);
