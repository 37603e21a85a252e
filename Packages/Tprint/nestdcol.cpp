// The data column headings: the labels of the innermost column dimension, one cell per data
// column, the bottom line of the column-heading block.
#include <algorithm>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Tprint/tprint_p.h"

namespace {

// Emits the labels of one column dimension's items in data column order to the text processor it
// was set up with: a measurer during layout, an output when printing a page. Setup and
// SetupForPage differ only in the starting item and the number of cells.
class GColumnHeadingPart : public GPrintedPart {
 public:
  // Prepares one cell for every item of the dimension, starting at item 0. A failure after the
  // base setup restores the font that the base setup selected before returning.
  Status Setup(std::uint32_t level, const GTprintAxisEntry* entry, GViewModel* view, PtrPrintArea& area,
               bool selectionOnly, std::uint32_t cellWidth, PtrWgdi& dc, GTablePrintMetrics* metrics,
               GTextFormatter* formatter, GTextProcessor* processor) {
    GLOG_CHECK(GPrintedPart::Setup(view, selectionOnly, area, dc, metrics, formatter, processor));
    // Every label of this part is wrapped to this cell width.
    const Status st = formatter_->SetWidth(cellWidth);
    if (st != STATUS_OK) {
      (void)RestoreFont();
      return GLOG_TRACE(st);
    }
    entry_ = entry;
    level_ = level;
    headings_ = entry->count;
    first_ = 0;
    return STATUS_OK;
  }
  // Limits the part to one page: page.count cells, starting at the page's first item of this
  // level. It fails with STATUS_INDEX_RANGE when the page record has no entry for the level.
  Status SetupForPage(const GTablePageInfo& page, std::uint32_t level, const GTprintAxisEntry* entry,
                      GViewModel* view, PtrPrintArea& area, bool selectionOnly, std::uint32_t cellWidth, PtrWgdi& dc,
                      GTablePrintMetrics* metrics, GTextFormatter* formatter, GTextProcessor* processor) {
    GLOG_CHECK(Setup(level, entry, view, area, selectionOnly, cellWidth, dc, metrics, formatter, processor));
    if (level >= page.firstItems.size()) {
      (void)RestoreFont();
      return GLOG_TRACE(STATUS_INDEX_RANGE);
    }
    headings_ = page.count;
    first_ = page.firstItems[level];
    return STATUS_OK;
  }
  // Walks headings_ items from first_ and wraps to item 0 after the last item, because the
  // innermost labels repeat once for each outer combination. With count 4, first_ 2 and headings_
  // 5, the items are 2, 3, 0, 1, 2.
  Status Run() override {
    std::uint32_t item = first_;
    for (std::uint32_t k = 0; k < headings_; ++k) {
      std::string label;
      GLOG_CHECK(GTprint_GetItemText(view_, entry_->dimension, entry_->labelField, item, selectionOnly_, &label));
      bool fits = false;
      std::uint32_t width = 0;
      std::uint32_t height = 0;
      std::string formatted;
      std::uint32_t lines = 0;
      GLOG_CHECK(formatter_->Format(label, &fits, &width, &height, &formatted, &lines));
      // Only the final cell is flagged as last. A processor error is returned untraced.
      const Status st = processor_->PutColumnText(formatted, fits, width, height, k + 1 == headings_, level_, lines);
      if (st != STATUS_OK) return st;
      item = item + 1 < entry_->count ? item + 1 : 0;
    }
    // The processor is flushed once, after all cells.
    GLOG_CHECK(processor_->Flush());
    return STATUS_OK;
  }

 private:
  // The dimension whose labels are printed; it is not owned.
  const GTprintAxisEntry* entry_ = nullptr;
  std::uint32_t level_ = 0;
  // The number of cells to emit.
  std::uint32_t headings_ = 0;
  // The item shown by the first cell.
  std::uint32_t first_ = 0;
};

// Records each heading through NoteHeading and widens metrics.columnPitch to the widest formatted
// label.
class GColumnHeadingMeasurer : public GTextMeasurer {
 public:
  Status PutColumnText(const std::string&, bool fits, std::uint32_t width, std::uint32_t height, bool,
                       std::uint32_t level, std::uint32_t lines) override {
    const Status st = NoteHeading(fits, height, level, lines);
    if (st == STATUS_OK) target->columnPitch = std::max(target->columnPitch, static_cast<std::int32_t>(width));
    return st;
  }
};

// Lays the heading cells from left to right, each as wide as the first cell.
class GColumnHeadingOutput : public GTextOutput {
 public:
  const GWgdiPen* pen = nullptr;
  // When set, each label is cut at its first line feed.
  bool cut = false;
  GWgdiRect cell;
  PtrFont font;
  std::uint32_t alignment = 0;
  Status PutColumnText(const std::string& text, bool fits, std::uint32_t, std::uint32_t, bool last, std::uint32_t,
                       std::uint32_t) override {
    // A label that does not fit its cell fails with STATUS_FAILURE.
    if (!fits) return GLOG_TRACE(STATUS_FAILURE);
    std::string shown = text;
    if (cut) GTprint_CutAtLineFeed(&shown);
    // The last cell gets no right border.
    const std::uint32_t borders = last ? GPRNREG_BORDER_BOTTOM : GPRNREG_BORDER_RIGHT | GPRNREG_BORDER_BOTTOM;
    GLOG_CHECK(AddRegion(cell, shown, alignment, pen, font, borders));
    // The width is read before the line is closed. The next cell then starts where this one ends
    // and keeps the same width.
    const std::int32_t width = cell.right - cell.left;
    if (last) GLOG_CHECK(CloseHeadingLine(cell, alignment, pen, font));
    cell.left = cell.right;
    cell.right += width;
    return STATUS_OK;
  }
};

}  // namespace

// Measures the data column headings. The widest label becomes metrics.columnPitch, so this must
// run before PrintColumnHeadings.
Status GTablePrintImpl::MeasureColumnHeadings() {
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  GLOG_CHECK(WidthBand(GAREA_DATA, &lower, &upper));
  // Row titles that leave no room are reported by the data width check after this step.
  const std::int64_t room = metrics.bodyWidth - metrics.rowTitleWidth;
  // Labels wrap at the data area's upper width bound, cut down to the body width left beside the
  // row titles. For example, bodyWidth 1000, rowTitleWidth 300 and a bound of 900 give 700. When
  // no room is left, the bound alone is used.
  const auto width = static_cast<std::uint32_t>(room > 0 ? std::min<std::int64_t>(OfWidth(upper), room) : OfWidth(upper));
  GTextFormatter formatter;
  GLOG_CHECK(formatter.Attach(dc, true, 0));
  GColumnHeadingMeasurer measurer;
  Status st = measurer.BeginPhase(&metrics, &phases);
  if (st != STATUS_OK) return st;
  // At least one column dimension is needed. The phase has already begun when this is checked.
  if (columnEntries.empty()) return GLOG_TRACE(STATUS_INDEX_RANGE);
  PtrPrintArea area;
  GLOG_CHECK(Area(GAREA_COLUMN_HEADINGS, area));
  // Only the innermost column dimension is handled here.
  const auto level = static_cast<std::uint32_t>(columnEntries.size() - 1);
  GColumnHeadingPart part;
  GLOG_CHECK(part.Setup(level, &columnEntries.back(), view, area, selectionOnly, width, dc, &metrics, &formatter,
                        &measurer));
  return part.RunAndRestoreFont();
}

// Prints one column page's data headings into list, using the pitch and heading extents that were
// measured earlier.
Status GTablePrintImpl::PrintColumnHeadings(std::uint32_t page, PtrPrnreg& list) {
  if (columnEntries.empty()) return GLOG_TRACE(STATUS_INDEX_RANGE);
  GTextFormatter formatter;
  GLOG_CHECK(formatter.Attach(dc, true, 0));
  PtrPrintArea area;
  GLOG_CHECK(Area(GAREA_COLUMN_HEADINGS, area));
  const auto level = static_cast<std::uint32_t>(columnEntries.size() - 1);
  GColumnHeadingOutput output;
  GLOG_CHECK(output.Attach(&metrics, list, dc));
  output.pen = &rulePen;
  GLOG_CHECK(GTprint_AreaStyle(area, &output.alignment, output.font));
  output.cut = metrics.cutLines[level];
  // The first cell starts right of the row titles and is columnPitch wide.
  output.cell.left = metrics.bodyLeft + metrics.rowTitleWidth;
  output.cell.right = output.cell.left + metrics.columnPitch;
  // The bottom edge sits headingHeight below bodyTop and the top edge headingExtents[level] above
  // it, which puts this line at the bottom of the heading block.
  output.cell.bottom = metrics.bodyTop - metrics.headingHeight;
  output.cell.top = output.cell.bottom + metrics.headingExtents[level];
  PtrPageInfo columns;
  GLOG_CHECK(GetColumnPage(page, columns));
  GColumnHeadingPart part;
  // The page record is dereferenced inside the try, so its exceptions and those of setup reach
  // GLOG_CATCH_ALL.
  try {
    // Labels are rewrapped to the measured column pitch.
    GLOG_CHECK(part.SetupForPage(*columns.Pointee(), level, &columnEntries.back(), view, area, selectionOnly,
                                 static_cast<std::uint32_t>(metrics.columnPitch), dc, &metrics, &formatter, &output));
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(part.RunAndRestoreFont());
  return STATUS_OK;
}
