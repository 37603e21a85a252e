// The data columns: the column pitch from an estimate of every value's width, and the data cells
// of one row of a page.
#include <algorithm>
#include <cmath>

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Tprint/tprint_p.h"

namespace {

// Caps the cells in one read block; GTprint_BlockSize keeps columns times rows at or below this.
constexpr std::uint64_t kBlockCells = 8000;
constexpr const char* kMissingText = "-";

}  // namespace

Status GCellBlock::Prepare(std::uint64_t tableColumns, std::uint64_t tableRows) {
  // Values are formatted with grouped thousands, and the width estimate accordingly adds a
  // separator for every three integer digits.
  GLOG_CHECK(format.SetGroupThousands(true));
  GLOG_CHECK(format.SetRegionalSeparators(true));
  GTprint_BlockSize(tableColumns, tableRows, &columns, &rows);
  try {
    // After GTprint_BlockSize, n is between 1 and 8000. The three arrays run in parallel, one
    // entry per cell, and a failed allocation becomes STATUS_NO_MEMORY instead of an exception.
    const std::size_t n = static_cast<std::size_t>(columns) * rows;
    values.resize(n);
    missing.resize(n);
    decimals.resize(n);
  } catch (...) {
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

namespace {

// Reads every cell once and keeps the widest estimate.
class GDataWidthEnumerator : public GPrintedPart {
 public:
  Status Setup(std::uint64_t columns, std::uint64_t rows, GViewModel* view, PtrPrintArea& area, bool selectionOnly,
               std::uint32_t cellWidth, PtrWgdi& dc, GTablePrintMetrics* metrics, GTextFormatter* formatter,
               GTextProcessor* processor, GTablePrintPhases* phases) {
    GLOG_CHECK(GPrintedPart::Setup(view, selectionOnly, area, dc, metrics, formatter, processor));
    phases_ = phases;
    columns_ = columns;
    rows_ = rows;
    Status st = formatter_->SetWidth(cellWidth);
    if (st == STATUS_OK) st = block_.Prepare(columns, rows);
    // A failed width or block preparation frees whatever was allocated before FailSetup reports
    // the status.
    if (st != STATUS_OK) {
      FreeBuffers();
      return FailSetup(st);
    }
    return STATUS_OK;
  }

  void FreeBuffers() { block_.Free(); }

  Status Run() override {
    GTprintGlyphWidths g;
    std::uint32_t h = 0;
    std::uint32_t w = 0;
    // The glyph widths are measured once per run; the digit width is the widest of the digits
    // measured.
    for (char digit = '0'; digit <= '8'; ++digit) {
      GLOG_CHECK(formatter_->Measure(std::string(1, digit), &w, &h));
      g.digit = std::max(g.digit, w);
    }
    char thousands = ',';
    char point = '.';
    GLOG_CHECK(GStr_GetNumberSeparators(&thousands, &point));
    GLOG_CHECK(formatter_->Measure(std::string(1, thousands), &g.thousands, &h));
    GLOG_CHECK(formatter_->Measure(std::string(1, point), &g.point, &h));
    std::uint32_t plus = 0;
    std::uint32_t e = 0;
    GLOG_CHECK(formatter_->Measure("-", &g.minus, &h));
    GLOG_CHECK(formatter_->Measure("+", &plus, &h));
    GLOG_CHECK(formatter_->Measure("e", &e, &h));
    GLOG_CHECK(formatter_->Measure(kMissingText, &g.missing, &h));
    // An exponent form is costed as e, four digits and a plus, whatever the value.
    g.exponent = e + 4 * g.digit + plus;

    std::uint32_t widest = 0;
    // Walks the table block by block, rows outside and columns inside; the last block in each
    // direction is cut to what remains.
    for (std::uint64_t row = 0; row < rows_; row += block_.rows) {
      const auto rows = static_cast<std::int32_t>(std::min<std::uint64_t>(block_.rows, rows_ - row));
      for (std::uint64_t column = 0; column < columns_; column += block_.columns) {
        const auto columns = static_cast<std::int32_t>(std::min<std::uint64_t>(block_.columns, columns_ - column));
        // Progress is the count of cells before this block. A cancel is returned untraced, while
        // any other failure is traced.
        const Status reported = phases_->ReportCount(row * columns_ + column);
        if (reported != STATUS_OK) return reported == STATUS_CANCELLED ? reported : GLOG_TRACE(reported);
        std::int32_t read = 0;
        GLOG_CHECK(view_->ReadCellBlock(static_cast<std::int32_t>(row), rows, static_cast<std::int32_t>(column),
                                        columns, block_.values.data(), block_.missing.data(),
                                        block_.decimals.data(), &read, !selectionOnly_));
        for (std::int32_t i = 0; i < read; ++i) {
          const auto k = static_cast<std::size_t>(i);
          bool exponent = false;
          const bool missing = block_.missing[k] != 0;
          // Missing values skip the exponent check and are costed as the missing text.
          if (!missing) GLOG_CHECK(block_.format.NeedsExponent(block_.values[k], block_.decimals[k], &exponent));
          widest = std::max(widest, GTprint_EstimateWidth(g, block_.values[k], missing, exponent, block_.decimals[k]));
        }
      }
    }
    // Only the widest estimate is passed on, once, with the formatter's margins added; the
    // measurer decides whether it fits.
    std::uint32_t width = widest;
    std::uint32_t height = h;
    formatter_->AddMargins(&width, &height);
    GLOG_CHECK(processor_->PutTitleText("", true, width, height, false));
    // The final report covers every cell, bringing progress to its total before the flush.
    const Status reported = phases_->ReportCount(rows_ * columns_);
    if (reported != STATUS_OK) return reported == STATUS_CANCELLED ? reported : GLOG_TRACE(reported);
    GLOG_CHECK(processor_->Flush());
    return STATUS_OK;
  }

 private:
  GCellBlock block_;
  std::uint64_t columns_ = 0;
  std::uint64_t rows_ = 0;
  GTablePrintPhases* phases_ = nullptr;
};

// Turns the widest estimate into the column pitch and data line height of the metrics, or into an
// error text when it exceeds the band.
class GDataWidthMeasurer : public GTextMeasurer {
 public:
  std::uint32_t leastWidth = 0;
  std::uint32_t greatestWidth = 0;
  std::uint32_t greatestHeight = 0;

  Status PutTitleText(const std::string&, bool, std::uint32_t width, std::uint32_t height, bool) override {
    if (width > greatestWidth) {
      // Example: a width of 1500 on a device 1000 wide gives 150, the share of the page width the
      // values need in percent; the floor of 1 avoids dividing by zero.
      const double device = std::max(1, target->deviceWidth);
      const auto percent = static_cast<std::int32_t>(std::ceil(width * 100.0 / device));
      return GLangm_SetErrorText(GTPRINT_TEXT_VALUES_TOO_WIDE, STATUS_TPRINT_TOO_WIDE, percent);
    }
    if (height > greatestHeight)
      return GLangm_SetErrorText(GTPRINT_TEXT_VALUES_TOO_HIGH, STATUS_TPRINT_LINE_TOO_HIGH);
    // Pitch and line height only grow, so a later call never shrinks what an earlier one set.
    target->columnPitch = std::max(target->columnPitch, static_cast<std::int32_t>(width));
    target->dataLineHeight = std::max(target->dataLineHeight, static_cast<std::int32_t>(height));
    return STATUS_OK;
  }
  Status Flush() override {
    // Raises the pitch to the band's least width, so narrow data still gets the minimum column.
    target->columnPitch = std::max(target->columnPitch, static_cast<std::int32_t>(leastWidth));
    return STATUS_OK;
  }
};

}  // namespace

void GTprint_BlockSize(std::uint64_t columns, std::uint64_t rows, std::uint32_t* blockColumns,
                       std::uint32_t* blockRows) {
  // Example: 10000 columns give 8000 by 1; 30 columns and 1000 rows give 30 by 266, since 8000 /
  // 30 is 266. Zero columns or rows still give a 1 by 1 block.
  if (columns >= kBlockCells) {
    *blockColumns = static_cast<std::uint32_t>(kBlockCells);
    *blockRows = 1;
    return;
  }
  *blockColumns = static_cast<std::uint32_t>(std::max<std::uint64_t>(columns, 1));
  *blockRows = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, std::min(kBlockCells / *blockColumns, rows)));
}

std::uint32_t GTprint_EstimateWidth(const GTprintGlyphWidths& g, double value, bool missing, bool exponent,
                                    std::uint32_t decimals) {
  if (missing) return g.missing;
  if (exponent) return g.exponent;
  std::uint32_t digits = 1;
  // Counts integer digits by repeated division by ten, so 12345.6 gives 5; the cap of 400 ends the
  // loop for huge or infinite values.
  for (double v = std::fabs(value) / 10.0; v >= 1.0 && digits < 400; v /= 10.0) ++digits;
  // Example: -12345.6 with 1 decimal costs 5 digits, one thousands separator (5 / 3), a minus,
  // then one digit and a point; at most 9 decimals count.
  std::uint32_t width = digits * g.digit + digits / 3 * g.thousands;
  if (value < 0) width += g.minus;
  if (decimals > 0) width += std::min<std::uint32_t>(decimals, 9) * g.digit + g.point;
  return width;
}

Status GTablePrintImpl::MeasureDataColumns() {
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  GLOG_CHECK(HeightBand(GAREA_ROW_BLOCK, &lower, &upper));
  GDataWidthMeasurer measurer;
  // The height limit is the row block's upper band, bounded by the body height; below, the width
  // limits come from the data band, the upper one bounded by the body width.
  measurer.greatestHeight = std::min<std::uint32_t>(OfHeight(upper), static_cast<std::uint32_t>(metrics.bodyHeight));
  GLOG_CHECK(WidthBand(GAREA_DATA, &lower, &upper));
  measurer.leastWidth = OfWidth(lower);
  measurer.greatestWidth = std::min<std::uint32_t>(OfWidth(upper), static_cast<std::uint32_t>(metrics.bodyWidth));
  GTextFormatter formatter;
  GLOG_CHECK(formatter.Attach(dc, false, 0));
  // The counted phase covers every cell of the table, the same total the enumerator's last
  // ReportCount gives.
  Status st = measurer.BeginCountedPhase(&metrics, &phases, metrics.totalRows * metrics.totalColumns);
  if (st != STATUS_OK) return st;
  PtrPrintArea area;
  GLOG_CHECK(Area(GAREA_DATA, area));
  GDataWidthEnumerator enumerator;
  GLOG_CHECK(enumerator.Setup(metrics.totalColumns, metrics.totalRows, view, area, selectionOnly,
                              measurer.greatestWidth, dc, &metrics, &formatter, &measurer, &phases));
  st = enumerator.RunAndRestoreFont();
  // The buffers are freed after the run, whatever its status.
  enumerator.FreeBuffers();
  return st;
}

// --- Data cells of a page -------------------------------------------------------------------------

Status GDataCellPart::Setup(std::uint32_t columns, std::uint32_t rows, GViewModel* view, PtrPrintArea& area,
                            bool selectionOnly, std::uint32_t cellWidth, PtrWgdi& dc, GTablePrintMetrics* metrics,
                            GTextFormatter* formatter, GTextProcessor* processor) {
  GLOG_CHECK(GPrintedPart::Setup(view, selectionOnly, area, dc, metrics, formatter, processor));
  columns_ = columns;
  rows_ = rows;
  // Cell texts are formatted to the cell width; on failure, End frees the block and restores the
  // font before the status is returned.
  Status st = formatter_->SetWidth(cellWidth);
  if (st == STATUS_OK) st = block_.Prepare(columns, rows);
  if (st != STATUS_OK) {
    (void)End();
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GDataCellPart::Run() {
  for (std::uint32_t row = 0; row < rows_; row += block_.rows) {
    const std::uint32_t rows = std::min(block_.rows, rows_ - row);
    for (std::uint32_t column = 0; column < columns_; column += block_.columns) {
      const std::uint32_t columns = std::min(block_.columns, columns_ - column);
      std::int32_t read = 0;
      // Reading starts from the page's first row and column, so row and column here are offsets
      // inside the page.
      GLOG_CHECK(view_->ReadCellBlock(static_cast<std::int32_t>(firstRow_ + row), static_cast<std::int32_t>(rows),
                                      static_cast<std::int32_t>(firstColumn_ + column),
                                      static_cast<std::int32_t>(columns), block_.values.data(), block_.missing.data(),
                                      block_.decimals.data(), &read, !selectionOnly_));
      for (std::int32_t i = 0; i < read; ++i) {
        const auto k = static_cast<std::size_t>(i);
        std::string text = kMissingText;
        if (block_.missing[k] == 0) {
          GLOG_CHECK(block_.format.FormatValue(block_.values[k], block_.decimals[k], &text));
        }
        // Unwrapped values always fit and their output does not use their size: the text is
        // measured only when the formatter wraps.
        bool fits = true;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        if (formatter_->Wraps()) GLOG_CHECK(formatter_->FormatExtent(text, &fits, &width, &height));
        // True only for the final cell of the final block, that is, the page's last cell.
        const bool last = row + rows >= rows_ && column + columns >= columns_ && i + 1 == read;
        GLOG_CHECK(processor_->PutTitleText(text, fits, width, height, last));
      }
    }
  }
  GLOG_CHECK(processor_->Flush());
  return STATUS_OK;
}

Status GDataCellPart::End() {
  block_.Free();
  GLOG_CHECK(RestoreFont());
  return STATUS_OK;
}

Status GDataCellOutput::Attach(GTablePrintMetrics* metrics, PtrPrintArea& area, const GWgdiPen* pen,
                               PtrPrnreg& list, PtrWgdi& dc) {
  GLOG_CHECK(GTextOutput::Attach(metrics, list, dc));
  pen_ = pen;
  GLOG_CHECK(GTprint_AreaStyle(area, &alignment_, font_));
  // Bottom alignment is added to the area's own, so texts sit on the raised bottom that SetRowRect
  // sets.
  alignment_ |= GPRNREG_ALIGN_BOTTOM;
  try {
    std::int32_t margin = 0;
    GLOG_CHECK(GTprint_GetFontMetricsWith(font_, *dc_.Pointee(), &margin, &leading_, &descent_));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

void GDataCellOutput::SetRowRect(const GWgdiRect& rect) {
  cell_ = rect;
  // The bottom is raised by the font's descent and leading from the row's lower edge.
  cell_.bottom = rect.bottom - descent_ - leading_;
}

Status GDataCellOutput::PutTitleText(const std::string& text, bool fits, std::uint32_t, std::uint32_t, bool) {
  // A text the formatter found too big fails the row instead of being drawn.
  if (!fits) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(AddRegion(cell_, text, alignment_, pen_, font_, GPRNREG_BORDER_LEFT));
  const std::int32_t width = cell_.right - cell_.left;
  // Each call shifts the cell one width right, so successive values fill adjacent columns of equal
  // width: 100 to 160, then 160 to 220.
  cell_.left = cell_.right;
  cell_.right += width;
  return STATUS_OK;
}
