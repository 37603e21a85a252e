// The row lines: the row part that walks them in print order and the measurer that finds the
// width of the row-title column and the height of each nesting level's lines.
#include <algorithm>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Tprint/tprint_p.h"

// Fetches both fonts so that Emit can switch between them. With a single level, every line is a
// data row, so the label area sets the first font; otherwise the first line is a level 0 heading,
// so the outer area sets it.
Status GTableRowPart::Setup(const std::vector<GTprintAxisEntry>* entries, GViewModel* view, PtrPrintArea& labels,
                            PtrPrintArea& outer, bool selectionOnly, std::uint32_t cellWidth,
                            std::uint32_t levelIndent, const GTablePageInfo* page, PtrWgdi& dc,
                            GTablePrintMetrics* metrics, GTextFormatter* formatter, GTextProcessor* processor) {
  if (entries == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  labelFontSelected_ = entries->size() < 2;
  GLOG_CHECK(GPrintedPart::Setup(view, selectionOnly, labelFontSelected_ ? labels : outer, dc, metrics, formatter,
                                 processor));
  entries_ = entries;
  cellWidth_ = cellWidth;
  levelIndent_ = levelIndent;
  page_ = page;
  try {
    GLOG_CHECK(labels.Pointee()->GetFont(labelFont_));
    GLOG_CHECK(outer.Pointee()->GetFont(nestingFont_));
  } catch (...) {
    (void)RestoreFont();
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  return STATUS_OK;
}

// Formats one line: data rows in the label font, heading lines in the nesting font. The font is
// switched only when it changes.
Status GTableRowPart::Emit(std::uint32_t level, std::uint32_t item, bool dataRow) {
  const GTprintAxisEntry& entry = (*entries_)[level];
  const bool wantLabelFont = dataRow;
  if (wantLabelFont != labelFontSelected_) {
    try {
      GLOG_CHECK(dc_.Pointee()->SelectFont(wantLabelFont ? labelFont_.Pointee() : nestingFont_.Pointee()));
    }
    GLOG_CATCH_ALL
    labelFontSelected_ = wantLabelFont;
  }
  // Each level is indented levelIndent_ further, and the label wraps in what is left of the cell.
  // For example, cellWidth_ 100, levelIndent_ 40 and level 3 give an indent of 120: the label
  // wraps at width 0, and the indent is added back to its width.
  const std::uint64_t indent = static_cast<std::uint64_t>(levelIndent_) * level;
  const std::uint32_t width = indent > cellWidth_ ? 0 : cellWidth_ - static_cast<std::uint32_t>(indent);
  GLOG_CHECK(formatter_->SetWidth(width));
  GRowText text;
  GLOG_CHECK(GTprint_GetItemText(view_, entry.dimension, entry.labelField, item, selectionOnly_, &text.label));
  // Trailing spaces are trimmed from data row labels only.
  if (dataRow) {
    while (!text.label.empty() && text.label.back() == ' ') text.label.pop_back();
  }
  std::string formatted;
  GLOG_CHECK(formatter_->Format(text.label, &text.fits, &text.width, &text.height, &formatted, &text.lines));
  text.label = std::move(formatted);
  if (indent > cellWidth_) text.width += static_cast<std::uint32_t>(indent);
  text.dataRow = dataRow;
  text.level = level;
  text.item = item;
  return processor_->PutRowText(text);
}

// Walks the row tree depth first. It emits a heading for each outer level's current item, then the
// innermost items as data rows, then advances the deepest outer level that has a next item, like
// an odometer. With counts 2 and 3, the output is heading 0, rows 0 to 2, heading 1, rows 0 to 2.
Status GTableRowPart::Run() {
  const std::size_t levels = entries_->size();
  if (levels == 0) return GLOG_TRACE(STATUS_ZERO_COUNT);
  std::vector<std::uint32_t> current(levels, 0);
  std::uint64_t remaining = 0;
  // With a page record, the walk starts at the page's first items, repeating their headings, and
  // stops after page_->count data rows. Without a record, it covers every row.
  if (page_ != nullptr) {
    for (std::size_t l = 0; l < levels && l < page_->firstItems.size(); ++l) current[l] = page_->firstItems[l];
    remaining = page_->count;
  }
  const std::size_t last = levels - 1;
  std::size_t level = 0;
  for (;;) {
    if (level < last) {
      const Status st = Emit(static_cast<std::uint32_t>(level), current[level], false);
      if (st != STATUS_OK) return st;
      ++level;
      continue;
    }
    const std::uint32_t count = (*entries_)[last].count;
    for (std::uint32_t item = current[last]; item < count; ++item) {
      if (page_ != nullptr && remaining == 0) break;
      const Status st = Emit(static_cast<std::uint32_t>(last), item, true);
      if (st != STATUS_OK) return st;
      if (page_ != nullptr) --remaining;
    }
    if (page_ != nullptr && remaining == 0) break;
    // Only the first block can start partway through the innermost list.
    current[last] = 0;
    bool advanced = false;
    for (std::size_t l = last; l-- > 0;) {
      if (current[l] + 1 < (*entries_)[l].count) {
        ++current[l];
        // Deeper outer levels restart at item 0, and emitting resumes at the advanced level.
        for (std::size_t m = l + 1; m < last; ++m) current[m] = 0;
        level = l;
        advanced = true;
        break;
      }
    }
    if (!advanced) break;
  }
  GLOG_CHECK(processor_->Flush());
  return STATUS_OK;
}

namespace {

// Finds the row title width and the tallest line at each level. It rejects labels that cannot be
// wrapped or whose single lines are too tall.
class GTableRowMeasurer : public GTextMeasurer {
 public:
  Status Setup(std::size_t levels, std::uint32_t levelIndent, std::uint32_t leastTitleWidth,
               std::uint32_t leastRowHeight, std::uint32_t maximumRowHeight, GTablePrintMetrics* metrics,
               GTablePrintPhases* phases) {
    const Status st = BeginPhase(metrics, phases);
    if (st != STATUS_OK) return st;
    // Every level starts at the least row height.
    lineHeights_.assign(levels, leastRowHeight);
    maximum_ = maximumRowHeight;
    leastTitleWidth_ = leastTitleWidth;
    levelIndent_ = levelIndent;
    return STATUS_OK;
  }
  Status PutRowText(const GRowText& text) override {
    if (!text.fits) return GLangm_SetErrorText(GTPRINT_TEXT_LABEL_TOO_WIDE, STATUS_TPRINT_NOT_WRAPPED);
    // Only a label whose lines are each too tall is rejected. A height of 90 over 3 lines passes a
    // maximum of 40, because each line is 30.
    if (text.height > maximum_ && text.height / std::max<std::uint32_t>(text.lines, 1) > maximum_)
      return GLangm_SetErrorText(GTPRINT_TEXT_LABEL_TOO_HIGH, STATUS_TPRINT_LINE_TOO_HIGH);
    // The title width needed is the level's indent plus the text width.
    const std::uint64_t width = static_cast<std::uint64_t>(levelIndent_) * text.level + text.width;
    target->rowTitleWidth = static_cast<std::int32_t>(
        std::max<std::uint64_t>(static_cast<std::uint64_t>(target->rowTitleWidth), width));
    std::uint32_t& line = lineHeights_[text.level];
    line = std::max(line, text.height);
    return STATUS_OK;
  }
  Status Flush() override {
    // leastRowArea is the sum of the tallest line found at each level.
    target->rowTitleWidth = std::max(target->rowTitleWidth, static_cast<std::int32_t>(leastTitleWidth_));
    std::int64_t sum = 0;
    for (std::uint32_t h : lineHeights_) sum += h;
    target->leastRowArea = static_cast<std::int32_t>(sum);
    return STATUS_OK;
  }

 private:
  std::vector<std::uint32_t> lineHeights_;
  std::uint32_t maximum_ = 0;
  std::uint32_t leastTitleWidth_ = 0;
  std::uint32_t levelIndent_ = 0;
};

}  // namespace

// Measures the rows: it sets metrics.rowTitleWidth and metrics.leastRowArea from every row line.
Status GTablePrintImpl::MeasureRows() {
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  GLOG_CHECK(HeightBand(GAREA_ROW_BLOCK, &lower, &upper));
  // Row heights are capped by the body height and title widths by the body width.
  const std::uint32_t maximumRow = std::min<std::uint32_t>(OfHeight(upper), static_cast<std::uint32_t>(metrics.bodyHeight));
  const std::uint32_t leastRow = OfHeight(lower);
  GLOG_CHECK(WidthBand(GAREA_ROW_BLOCK, &lower, &upper));
  const std::uint32_t greatestTitle = std::min<std::uint32_t>(OfWidth(upper), static_cast<std::uint32_t>(metrics.bodyWidth));
  const std::uint32_t leastTitle = OfWidth(lower);
  GTextFormatter formatter;
  GLOG_CHECK(formatter.Attach(dc, true, continuationIndent));
  GTableRowMeasurer measurer;
  Status st = measurer.Setup(rowEntries.size(), levelIndent, leastTitle, leastRow, maximumRow, &metrics, &phases);
  if (st != STATUS_OK) return st;
  PtrPrintArea labels;
  PtrPrintArea outer;
  GLOG_CHECK(Area(GAREA_LABELS, labels));
  GLOG_CHECK(Area(GAREA_OUTER_LABELS, outer));
  GTableRowPart part;
  // A null page makes the part walk every row. Labels wrap at the greatest allowed title width.
  GLOG_CHECK(part.Setup(&rowEntries, view, labels, outer, selectionOnly, greatestTitle, levelIndent, nullptr, dc,
                        &metrics, &formatter, &measurer));
  return part.RunAndRestoreFont();
}
