// The table print engine's inside: the layout, the text formatter, the text processors and the
// printed parts that every measuring pass and every page runs.
//
// A printed part walks its texts in order (row labels, headings, the row title, data values),
// formats each to its cell and hands the result to a text processor: a measurer records sizes
// into the layout figures or page records, an output makes text regions of a page's region list.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Gprint/gprint.h"
#include "Gprint/printarea.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Str/strclass.h"
#include "Tprint/tprint.h"

class GViewModel;

// Fits one text into a cell of a width in the font selected into the device context: a margin of
// half the average character width on both sides, the external leading once per line, wrapping
// (when on) by the page printer's routine with a continuation indent.
class GTextFormatter {
 public:
  [[nodiscard]] Status Attach(PtrWgdi& dc, bool wrap, std::uint32_t continuationIndent);
  [[nodiscard]] Status SetWidth(std::uint32_t width);
  [[nodiscard]] Status Format(const std::string& text, bool* fits, std::uint32_t* width, std::uint32_t* height,
                              std::string* formatted, std::uint32_t* lines);
  [[nodiscard]] Status FormatExtent(const std::string& text, bool* fits, std::uint32_t* width,
                                    std::uint32_t* height);
  [[nodiscard]] Status Measure(const std::string& text, std::uint32_t* width, std::uint32_t* height);
  void AddMargins(std::uint32_t* width, std::uint32_t* height) const;
  std::uint32_t UsableWidth() const { return usable_; }
  bool Wraps() const { return wrap_; }
  std::int32_t Margin() const { return margin_; }
  std::int32_t Leading() const { return leading_; }

 private:
  bool wrap_ = false;
  PtrWgdi dc_;
  std::uint32_t cellWidth_ = 0;
  std::uint32_t usable_ = 0;
  std::int32_t margin_ = 0;
  std::int32_t leading_ = 0;
  std::uint32_t indent_ = 0;
};

// What a text processor is handed with a row label.
struct GRowText {
  std::string label;
  bool fits = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool dataRow = false;
  std::uint32_t level = 0;
  std::uint32_t item = 0;
  std::uint32_t lines = 1;
};

class GTextProcessor {
 public:
  virtual ~GTextProcessor() = default;
  [[nodiscard]] virtual Status Flush() { return STATUS_OK; }
  [[nodiscard]] virtual Status PutRowText(const GRowText&) { return STATUS_NOT_SUPPORTED; }
  [[nodiscard]] virtual Status PutColumnText(const std::string&, bool, std::uint32_t, std::uint32_t, bool,
                                             std::uint32_t, std::uint32_t) {
    return STATUS_NOT_SUPPORTED;
  }
  [[nodiscard]] virtual Status PutTitleText(const std::string&, bool, std::uint32_t, std::uint32_t, bool) {
    return STATUS_NOT_SUPPORTED;
  }
  GTablePrintMetrics* target = nullptr;
};

class GTextMeasurer : public GTextProcessor {
 public:
  [[nodiscard]] Status BeginCountedPhase(GTablePrintMetrics* metrics, GTablePrintPhases* phases, std::uint64_t steps);
  [[nodiscard]] Status BeginPhase(GTablePrintMetrics* metrics, GTablePrintPhases* phases);

 protected:
  // Records a heading text of a level: a text that does not fit is an error; the level's extent
  // grows to the tallest text, and its least extent is one line of the first text that has lines.
  [[nodiscard]] Status NoteHeading(bool fits, std::uint32_t height, std::uint32_t level, std::uint32_t lines) {
    if (!fits) return GLangm_SetErrorText(GTPRINT_TEXT_HEADING_TOO_WIDE, STATUS_TPRINT_TOO_WIDE);
    std::int32_t& extent = target->headingExtents[level];
    extent = std::max(extent, static_cast<std::int32_t>(height));
    if (target->minimumExtents[level] == 0 && lines > 0)
      target->minimumExtents[level] = static_cast<std::int32_t>(height / lines);
    return STATUS_OK;
  }
};

class GTextOutput : public GTextProcessor {
 public:
  [[nodiscard]] Status Attach(GTablePrintMetrics* metrics, PtrPrnreg& list, PtrWgdi& dc);
  // One text region appended to the list.
  [[nodiscard]] Status AddRegion(const GWgdiRect& rect, const std::string& text, std::uint32_t alignment,
                                 const GWgdiPen* pen, PtrFont& font, std::uint32_t borders);

 protected:
  // Closes a heading line after its last cell: an empty region ruled below, from the cell's right
  // side to the right edge of the body.
  [[nodiscard]] Status CloseHeadingLine(const GWgdiRect& cell, std::uint32_t alignment, const GWgdiPen* pen,
                                        PtrFont& font) {
    const std::int32_t edge = target->bodyLeft + target->bodyWidth;
    return AddRegion({cell.right, cell.top, edge, cell.bottom}, "", alignment, pen, font, GPRNREG_BORDER_BOTTOM);
  }

  PtrWgdi dc_;
  PtrPrnreg list_;
};

// The base of the printed parts: the view, the formatter, the processor and the font of the
// part's area, selected into the device context at setup and put back by RestoreFont.
class GPrintedPart {
 public:
  virtual ~GPrintedPart() = default;
  [[nodiscard]] Status Setup(GViewModel* view, bool selectionOnly, PtrPrintArea& area, PtrWgdi& dc,
                             GTablePrintMetrics* metrics, GTextFormatter* formatter, GTextProcessor* processor);
  [[nodiscard]] virtual Status Run() = 0;
  [[nodiscard]] virtual Status RestoreFont();
  // Runs the set-up part and puts the font back whatever the run gave; the run's failure wins.
  [[nodiscard]] Status RunAndRestoreFont() {
    const Status st = Run();
    const Status back = RestoreFont();
    return st == STATUS_OK ? back : st;
  }

 protected:
  // Undoes a setup that failed after the font was swapped in: puts the font back (a failure there
  // is only traced) and hands on the setup's failure.
  [[nodiscard]] Status FailSetup(Status st) {
    const Status back = RestoreFont();
    if (back != STATUS_OK) (void)GLOG_TRACE(back);
    return GLOG_TRACE(st);
  }

  bool selectionOnly_ = false;
  GWgdiFont* previous_ = nullptr;
  bool swapped_ = false;
  GTextFormatter* formatter_ = nullptr;
  GTextProcessor* processor_ = nullptr;
  GViewModel* view_ = nullptr;
  GTablePrintMetrics* metrics_ = nullptr;
  PtrWgdi dc_;
  PtrFont font_;
};

// The alignment and the font an area prints its texts in.
[[nodiscard]] inline Status GTprint_AreaStyle(PtrPrintArea& area, std::uint32_t* alignment, PtrFont& font) {
  try {
    std::int32_t justification = 0;
    GLOG_CHECK(area.Pointee()->GetAlignment(&justification));
    GLOG_CHECK(GTprint_JustificationToAlignment(justification, alignment));
    GLOG_CHECK(area.Pointee()->GetFont(font));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The number format of data cells and the buffers one block of cells is read into from the view,
// shared by the data width estimate and the printed data cells.
struct GCellBlock {
  GNumberFormat format;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  std::vector<double> values;
  std::vector<std::uint8_t> missing;
  std::vector<std::uint8_t> decimals;

  // Sets the format up and sizes the buffers for the block size of a table of columns x rows.
  [[nodiscard]] Status Prepare(std::uint64_t tableColumns, std::uint64_t tableRows);
  void Free() {
    values = {};
    missing = {};
    decimals = {};
  }
};

// The label of the item at position (visible, or selected with selectionOnly) in the dimension's
// listed label field.
[[nodiscard]] Status GTprint_GetItemText(GViewModel* view, std::int32_t dimension, std::int32_t field,
                                         std::uint32_t position, bool selectionOnly, std::string* out);
// Font figures of the font selected into dc, or of font swapped in for the call.
[[nodiscard]] Status GTprint_GetFontMetrics(GWgdiDC& dc, std::int32_t* margin, std::int32_t* leading,
                                            std::int32_t* descent);
[[nodiscard]] Status GTprint_GetFontMetricsWith(PtrFont& font, GWgdiDC& dc, std::int32_t* margin,
                                                std::int32_t* leading, std::int32_t* descent);

// The row part: the row lines in print order, heading lines of the outer dimensions and data rows
// of the innermost, over all rows or over the block of one page record.
class GTableRowPart : public GPrintedPart {
 public:
  [[nodiscard]] Status Setup(const std::vector<GTprintAxisEntry>* entries, GViewModel* view, PtrPrintArea& labels,
                             PtrPrintArea& outer, bool selectionOnly, std::uint32_t cellWidth,
                             std::uint32_t levelIndent, const GTablePageInfo* page, PtrWgdi& dc,
                             GTablePrintMetrics* metrics, GTextFormatter* formatter, GTextProcessor* processor);
  [[nodiscard]] Status Run() override;

 private:
  [[nodiscard]] Status Emit(std::uint32_t level, std::uint32_t item, bool dataRow);
  bool labelFontSelected_ = false;
  const std::vector<GTprintAxisEntry>* entries_ = nullptr;
  PtrFont labelFont_;
  PtrFont nestingFont_;
  const GTablePageInfo* page_ = nullptr;
  std::uint32_t cellWidth_ = 0;
  std::uint32_t levelIndent_ = 0;
};

// The data-cell part: one row's cells for a page's column strip, read from the view in blocks.
class GDataCellPart : public GPrintedPart {
 public:
  [[nodiscard]] Status Setup(std::uint32_t columns, std::uint32_t rows, GViewModel* view, PtrPrintArea& area,
                             bool selectionOnly, std::uint32_t cellWidth, PtrWgdi& dc, GTablePrintMetrics* metrics,
                             GTextFormatter* formatter, GTextProcessor* processor);
  void SetFirstRow(std::uint64_t row) { firstRow_ = row; }
  void SetFirstColumn(std::uint64_t column) { firstColumn_ = column; }
  std::uint64_t FirstRow() const { return firstRow_; }
  std::uint32_t ColumnCount() const { return columns_; }
  [[nodiscard]] Status Run() override;
  [[nodiscard]] Status End();

 private:
  GCellBlock block_;
  std::uint64_t firstRow_ = 0;
  std::uint64_t firstColumn_ = 0;
  std::uint32_t columns_ = 0;
  std::uint32_t rows_ = 0;
};

// The data cells' output: one region per cell side by side at the pitch, a rule on its left.
class GDataCellOutput : public GTextOutput {
 public:
  [[nodiscard]] Status Attach(GTablePrintMetrics* metrics, PtrPrintArea& area, const GWgdiPen* pen, PtrPrnreg& list,
                              PtrWgdi& dc);
  void SetRowRect(const GWgdiRect& rect);
  [[nodiscard]] Status PutTitleText(const std::string& text, bool fits, std::uint32_t width, std::uint32_t height,
                                    bool last) override;

 private:
  const GWgdiPen* pen_ = nullptr;
  std::uint32_t alignment_ = 0;
  PtrFont font_;
  std::int32_t descent_ = 0;
  std::int32_t leading_ = 0;
  GWgdiRect cell_;
};

class GTablePrintImpl {
 public:
  GTablePrintImpl();
  ~GTablePrintImpl();

  [[nodiscard]] Status LayOut(const GWgdiRect& body, GViewModel* view, bool selectionOnly, PtrWgdi& dc,
                              GJobStatusBase* status);
  [[nodiscard]] Status GetPageCount(std::uint32_t* out) const;
  [[nodiscard]] Status HasPage(std::uint32_t page, bool* out) const;
  [[nodiscard]] Status PrintPage(std::uint32_t page, PtrPrnreg& list);
  [[nodiscard]] Status DropLayout();
  [[nodiscard]] Status GetColumnPage(std::uint32_t page, PtrPageInfo& out) const;
  [[nodiscard]] Status GetRowPage(std::uint32_t page, PtrPageInfo& out) const;

  // Layout steps.
  [[nodiscard]] Status Prepare(GViewModel* view, bool selectionOnly, PtrWgdi& dc);
  [[nodiscard]] Status ConvertSpacing();
  [[nodiscard]] Status SetBody(const GWgdiRect& body);
  [[nodiscard]] Status MeasureDataColumns();
  [[nodiscard]] Status MeasureRowTitleWidth();
  [[nodiscard]] Status MeasureRows();
  [[nodiscard]] Status MeasureColumnHeadings();
  [[nodiscard]] Status MeasureRowTitleHeight();
  [[nodiscard]] Status CheckDataWidth();
  [[nodiscard]] Status PaginateColumns();
  [[nodiscard]] Status MeasureGroupHeadings();
  [[nodiscard]] Status FitHeadings();
  [[nodiscard]] Status CheckRowArea();
  [[nodiscard]] Status CountRows();

  // Page steps.
  [[nodiscard]] Status PrintDataRegion(std::uint32_t page, PtrPrnreg& list);
  [[nodiscard]] Status PrintRowTitle(PtrPrnreg& list);
  [[nodiscard]] Status PrintColumnHeadings(std::uint32_t page, PtrPrnreg& list);
  [[nodiscard]] Status PrintGroupHeadings(std::uint32_t page, PtrPrnreg& list);

  // The area and its bands (percentages) of the options.
  [[nodiscard]] Status Area(std::uint32_t number, PtrPrintArea& out) const;
  [[nodiscard]] Status HeightBand(std::uint32_t number, std::uint32_t* lower, std::uint32_t* upper) const;
  [[nodiscard]] Status WidthBand(std::uint32_t number, std::uint32_t* lower, std::uint32_t* upper) const;
  // Percent of the device height (width), unsigned.
  std::uint32_t OfHeight(std::uint32_t percent) const;
  std::uint32_t OfWidth(std::uint32_t percent) const;

  bool begun = false;
  bool laidOut = false;
  PtrWgdi dc;
  PtrTablePrintOptions options;
  bool selectionOnly = false;
  std::vector<GTprintAxisEntry> columnEntries;
  GWgdiPen rulePen;
  GTablePrintPhases phases;
  std::vector<GTprintAxisEntry> rowEntries;
  GViewModel* view = nullptr;
  GTablePrintMetrics metrics;
  std::uint32_t levelIndent = 0;
  std::uint32_t continuationIndent = 0;
};

// Counts an axis of the view: the non-empty dimensions in axis order and the product of their
// counts (1 when there is none).
[[nodiscard]] Status GTprint_CountAxisItems(std::int32_t axis, std::int32_t dimensionCount, GViewModel* view,
                                            bool selectionOnly, std::vector<GTprintAxisEntry>* entries,
                                            std::uint64_t* total);
