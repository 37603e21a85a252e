// The data region of a page: the row labels of the page's row block with leader dots and rules,
// and the data cells of each data row for the page's column strip.
#include <algorithm>

#include "Log/log.h"
#include "Tprint/tprint_p.h"

namespace {

// Makes the regions of each row line the row part sends and moves down the page by its height.
class GTableRegionGenerator : public GTextOutput {
 public:
  // Call before the row part sends any row; it caches what PutRowText and AddLeaderDots read
  // later: the page geometry from the metrics, both areas' alignments and font metrics, and the
  // dot widths.
  Status Setup(GTablePrintMetrics* metrics, PtrPrintArea& labels, PtrPrintArea& outer, std::uint32_t levelIndent,
               std::uint32_t continuationIndent, std::uint32_t leastRowHeight, std::uint32_t maximumRowHeight,
               const GWgdiPen* pen, PtrPrnreg& list, PtrWgdi& dc, GDataCellPart* cells, GDataCellOutput* cellOutput) {
    GLOG_CHECK(Attach(metrics, list, dc));
    pen_ = pen;
    levelIndent_ = levelIndent;
    continuationIndent_ = continuationIndent;
    cells_ = cells;
    cellOutput_ = cellOutput;
    // Row lines start just below the heading band. Y falls down the page, so a region's bottom is
    // its top minus its height.
    currentTop_ = metrics->bodyTop - metrics->headingHeight;
    bodyLeft_ = metrics->bodyLeft;
    dataLeft_ = metrics->bodyLeft + metrics->rowTitleWidth;
    least_ = leastRowHeight;
    maximum_ = maximumRowHeight;
    rowIndex_ = cells->FirstRow();
    columns_ = cells->ColumnCount();
    try {
      std::int32_t justification = 0;
      GLOG_CHECK(labels.Pointee()->GetAlignment(&justification));
      GLOG_CHECK(GTprint_JustificationToAlignment(justification, &labelAlignment_));
      GLOG_CHECK(outer.Pointee()->GetAlignment(&justification));
      GLOG_CHECK(GTprint_JustificationToAlignment(justification, &headingAlignment_));
      labelAlignment_ |= GPRNREG_ALIGN_BOTTOM;
      headingAlignment_ |= GPRNREG_ALIGN_BOTTOM;
      GWgdiDC& device = *dc_.Pointee();
      std::int32_t margin = 0;
      GLOG_CHECK(labels.Pointee()->GetFont(labelFont_));
      // From the label font, only the leading and the descent are kept; its margin is discarded.
      GLOG_CHECK(GTprint_GetFontMetricsWith(labelFont_, device, &margin, &leading_, &descent_));
      GLOG_CHECK(outer.Pointee()->GetFont(nestingFont_));
      std::int32_t leading = 0;
      std::int32_t descent = 0;
      // From the outer font, only the margin is kept, as headingMargin_, which lowers heading
      // labels.
      GLOG_CHECK(GTprint_GetFontMetricsWith(nestingFont_, device, &headingMargin_, &leading, &descent));
      GWgdiFont* previous = nullptr;
      // The label font is swapped in only to measure the dots. The previous font is put back
      // before any measuring error is checked, so a failure still leaves the device font as it
      // was, and the first failure is the one reported.
      GLOG_CHECK(device.SwapFont(labelFont_.Pointee(), &previous));
      std::uint32_t one = 0;
      std::uint32_t two = 0;
      std::uint32_t h = 0;
      Status st = device.GetTextSize(".", &one, &h);
      if (st == STATUS_OK) st = device.GetTextSize("..", &two, &h);
      const Status back = device.SelectFont(previous);
      if (st == STATUS_OK) st = back;
      GLOG_CHECK(st);
      dotWidth_ = static_cast<std::int32_t>(one);
      // For example, if "." is 10 wide and ".." is 18 wide, pairAdjustment_ is -2; it goes with
      // dotWidth_ to GTprint_MakeDots.
      pairAdjustment_ = static_cast<std::int32_t>(two) - 2 * static_cast<std::int32_t>(one);
    }
    GLOG_CATCH_ALL
    return STATUS_OK;
  }

  // The row part calls this once per row line, data or heading; it moves currentTop_ down by the
  // row's height.
  Status PutRowText(const GRowText& text) override {
    if (!text.fits) return GLOG_TRACE(STATUS_FAILURE);
    // A label reported with zero lines counts as one, so the division below never divides by zero.
    const std::uint32_t lines = std::max<std::uint32_t>(text.lines, 1);
    // lineHeight is the average line height; for example, a three-line label 300 high gives 100.
    const std::int32_t lineHeight = static_cast<std::int32_t>(text.height / lines);
    std::int32_t height = static_cast<std::int32_t>(text.height);
    const std::uint32_t kept = GTprint_KeptLines(text.height, lines, maximum_);
    // When the label is cut to fit maximum_, the row shrinks to the kept lines: with 2 of those 3
    // lines kept, height becomes 200.
    if (kept < lines) height = static_cast<std::int32_t>(kept) * lineHeight;
    height = std::max(height, target->dataLineHeight);
    std::string label = kept < lines ? GTprint_KeepLines(kept, text.label) : text.label;
    std::string first;
    std::string rest;
    GTprint_SplitFirstLine(label, &first, &rest);

    // The first line, then the others indented.
    const std::int32_t labelLeft = bodyLeft_ + static_cast<std::int32_t>(levelIndent_ * text.level);
    // With several kept lines, the first line takes one lineHeight and the rest take the
    // remainder; with one line, the first line takes the whole row.
    std::int32_t labelBottom = currentTop_ - (kept > 1 ? lineHeight : height);
    std::uint32_t alignment = labelAlignment_;
    PtrFont* font = &labelFont_;
    // Heading rows use the outer area's font and alignment. Their first line drops by half of the
    // label leading plus the outer margin, which also lowers where any further lines start.
    if (!text.dataRow) {
      alignment = headingAlignment_;
      font = &nestingFont_;
      labelBottom -= (leading_ + headingMargin_) / 2;
    }
    GLOG_CHECK(AddRegion({labelLeft, currentTop_, dataLeft_, labelBottom}, first, alignment, pen_, *font, 0));
    if (kept > 1) {
      GLOG_CHECK(AddRegion({labelLeft + static_cast<std::int32_t>(continuationIndent_), labelBottom, dataLeft_,
                            currentTop_ - height},
                           rest, alignment, pen_, *font, 0));
    }
    // Dots follow the last printed line, which is in rest when several lines were kept and
    // otherwise is the first line; heading rows get none.
    if (text.dataRow) GLOG_CHECK(AddLeaderDots(text, kept > 1 ? rest : first, kept > 1, height));
    // Cells use the label-derived height, while the rules and the step down use at least least_,
    // so a short row still takes the band's minimum.
    const std::int32_t cellHeight = height;
    height = std::max(height, static_cast<std::int32_t>(least_));
    // A rule at the left of every data column of the page.
    for (std::uint32_t c = 0; c < columns_; ++c) {
      const std::int32_t left = dataLeft_ + static_cast<std::int32_t>(c) * target->columnPitch;
      // Each rule is an empty region with only a left border, one column pitch wide and as high as
      // the row.
      GLOG_CHECK(AddRegion({left, currentTop_, left + target->columnPitch, currentTop_ - height}, "", 0, pen_,
                           labelFont_, GPRNREG_BORDER_LEFT));
    }
    if (text.dataRow) {
      // The first column's cell rect is raised by descent_ at the top, and its bottom is lifted by
      // leading_ plus descent_; the cell part then runs one row, rowIndex_.
      cellOutput_->SetRowRect({dataLeft_, currentTop_ + descent_, dataLeft_ + target->columnPitch,
                               currentTop_ - cellHeight + leading_ + descent_});
      cells_->SetFirstRow(rowIndex_);
      const Status st = cells_->Run();
      if (st != STATUS_OK) return st;
      // Only data rows consume a data row index; heading lines take none, and a failed run returns
      // before this.
      ++rowIndex_;
    }
    currentTop_ -= height;
    return STATUS_OK;
  }

 private:
  // Places leader dots from just after the label's last line to leading_ before the data columns,
  // at the row's bottom. It adds nothing when there is no room.
  Status AddLeaderDots(const GRowText& text, const std::string& rest, bool severalLines, std::int32_t height) {
    // The last line of the label, measured in the label font (selected by the row part).
    const std::size_t lf = rest.rfind('\n');
    const std::string lastLine = lf == std::string::npos ? rest : rest.substr(lf + 1);
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    try {
      GLOG_CHECK(dc_.Pointee()->GetTextSize(lastLine, &w, &h));
    }
    GLOG_CATCH_ALL
    std::int64_t width = w;
    // A continuation line starts continuationIndent_ further right, so its dots must start later
    // too.
    if (severalLines) width += continuationIndent_;
    // d is the dots' offset from bodyLeft_: the text width plus the level indent plus leading_ and
    // a fixed 85, summed in 64 bits.
    const std::int64_t d = width + static_cast<std::int64_t>(levelIndent_) * text.level + leading_ + 85;
    const std::int32_t bottom = currentTop_ - height;
    // No dots are added when their start, plus a leading_ gap, reaches the row-title width.
    if (d + leading_ >= target->rowTitleWidth) return STATUS_OK;
    GWgdiRect rect{bodyLeft_ + static_cast<std::int32_t>(d), bottom + static_cast<std::int32_t>(h),
                   dataLeft_ - leading_, bottom};
    if (rect.right <= rect.left) return STATUS_OK;
    const std::string dots = GTprint_MakeDots(rect.right - rect.left, '.', dotWidth_, pairAdjustment_);
    if (dots.empty()) return STATUS_OK;
    // Right alignment puts the last dot against the data edge, whatever width the dot string
    // leaves unused.
    GLOG_CHECK(AddRegion(rect, dots, GPRNREG_ALIGN_RIGHT | GPRNREG_ALIGN_BOTTOM, pen_, labelFont_, 0));
    return STATUS_OK;
  }

  const GWgdiPen* pen_ = nullptr;
  std::uint32_t levelIndent_ = 0;
  std::uint32_t continuationIndent_ = 0;
  GDataCellPart* cells_ = nullptr;
  GDataCellOutput* cellOutput_ = nullptr;
  // Top of the next row line; it falls by each row's height.
  std::int32_t currentTop_ = 0;
  std::int32_t bodyLeft_ = 0;
  std::int32_t dataLeft_ = 0;
  std::uint32_t least_ = 0;
  std::uint32_t maximum_ = 0;
  // Index of the next data row handed to the cell part.
  std::uint64_t rowIndex_ = 0;
  std::uint32_t columns_ = 0;
  std::uint32_t labelAlignment_ = 0;
  std::uint32_t headingAlignment_ = 0;
  PtrFont labelFont_;
  PtrFont nestingFont_;
  std::int32_t leading_ = 0;
  std::int32_t descent_ = 0;
  std::int32_t headingMargin_ = 0;
  std::int32_t dotWidth_ = 0;
  std::int32_t pairAdjustment_ = 0;
};

}  // namespace

// The row part formats each label of the page's row block and hands it to the generator, which
// lays out the label and runs the cell part for the page's column strip, one row at a time.
Status GTablePrintImpl::PrintDataRegion(std::uint32_t page, PtrPrnreg& list) {
  GTextFormatter labelFormatter;
  GLOG_CHECK(labelFormatter.Attach(dc, true, continuationIndent));
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  GLOG_CHECK(HeightBand(GAREA_ROW_BLOCK, &lower, &upper));
  // Row heights are bounded by the row block's height band; the upper bound is capped at the body
  // height.
  const std::uint32_t maximumRow = std::min<std::uint32_t>(OfHeight(upper), static_cast<std::uint32_t>(metrics.bodyHeight));
  const std::uint32_t leastRow = OfHeight(lower);
  PtrPageInfo rows;
  PtrPageInfo columns;
  GLOG_CHECK(GetRowPage(page, rows));
  GLOG_CHECK(GetColumnPage(page, columns));
  PtrPrintArea labels;
  PtrPrintArea outer;
  PtrPrintArea data;
  GLOG_CHECK(Area(GAREA_LABELS, labels));
  GLOG_CHECK(Area(GAREA_OUTER_LABELS, outer));
  GLOG_CHECK(Area(GAREA_DATA, data));

  // The data cells of the page: its strip's columns, read one row at a time.
  GTextFormatter cellFormatter;
  GLOG_CHECK(cellFormatter.Attach(dc, false, 0));
  GDataCellOutput cellOutput;
  GLOG_CHECK(cellOutput.Attach(&metrics, data, &rulePen, list, dc));
  GDataCellPart cells;
  try {
    // The cell part covers the strip's column count and one row per run; SetFirstRow before each
    // run picks the row.
    GLOG_CHECK(cells.Setup(columns.Pointee()->count, 1, view, data, selectionOnly,
                           static_cast<std::uint32_t>(metrics.columnPitch), dc, &metrics, &cellFormatter, &cellOutput));
  }
  GLOG_CATCH_ALL
  Status st = STATUS_OK;
  try {
    cells.SetFirstRow(GTprint_ComputeFirstIndex(rows.Pointee()->firstItems, rowEntries));
    cells.SetFirstColumn(GTprint_ComputeFirstIndex(columns.Pointee()->firstItems, columnEntries));
    GTableRegionGenerator generator;
    st = generator.Setup(&metrics, labels, outer, levelIndent, continuationIndent, leastRow, maximumRow, &rulePen,
                         list, dc, &cells, &cellOutput);
    if (st == STATUS_OK) {
      GTableRowPart part;
      st = part.Setup(&rowEntries, view, labels, outer, selectionOnly, static_cast<std::uint32_t>(metrics.rowTitleWidth),
                      levelIndent, rows.Pointee(), dc, &metrics, &labelFormatter, &generator);
      if (st == STATUS_OK) {
        st = part.Run();
        // The font is restored even when the run failed; the run's status wins over the restore's.
        const Status back = part.RestoreFont();
        if (st == STATUS_OK) st = back;
      }
    }
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  // The cell part is ended even when the generator, the row part or an exception failed; its own
  // status counts only if nothing failed earlier.
  const Status ended = cells.End();
  if (st == STATUS_OK) st = ended;
  GLOG_CHECK(st);
  return STATUS_OK;
}
