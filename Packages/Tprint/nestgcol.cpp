// The group column headings: a line per outer column dimension above the data column headings,
// each label spanning the data columns of its item. A heading cut by a strip boundary is printed
// on every page it reaches, over the columns it covers there.
#include <algorithm>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Tprint/tprint_p.h"

// Returns the smallest number of data columns that any occurrence of item gets on a single page
// strip. Here span is the item's column count, repeats is how often the level's item list recurs,
// and perPage is the number of columns per strip. For example, with span 6, perPage 4, item 1,
// itemsOfLevel 3 and repeats 1: f is 6, s is 1, first is 2, last is 4, so the result is 2. A
// perPage of 0 means there is no strip split.
std::uint64_t GTprint_NarrowestPiece(std::uint64_t span, std::uint64_t repeats, std::uint32_t itemsOfLevel,
                                     std::uint32_t item, std::uint32_t perPage) {
  if (perPage == 0) return span;
  std::uint64_t narrowest = span;
  for (std::uint64_t r = 0; r < repeats; ++r) {
    // f is the flat index of this occurrence's first column, and s is the strip that holds it.
    const std::uint64_t f = (item + r * itemsOfLevel) * span;
    const std::uint64_t s = f / perPage;
    // first is the part of the span that fits on the starting strip.
    const std::uint64_t first = std::min<std::uint64_t>(span, perPage * (s + 1) - f);
    std::uint64_t piece = span;
    if (first < span) {
      // Any strips in between are full and hold perPage columns, so only the first and last pieces
      // can be narrower.
      std::uint64_t last = (span - first) % perPage;
      if (last == 0) last = perPage;
      piece = std::min(first, last);
    }
    narrowest = std::min(narrowest, piece);
  }
  return narrowest;
}

namespace {

// Emits the outer column dimensions' labels one line per level, each cell spanning the data
// columns of its item. Without print, each item is emitted once at its narrowest width. With
// print, the cells follow one page strip, partial cells included.
class GGroupHeadingPart : public GPrintedPart {
 public:
  // Needs at least two entries, which the callers check. span_[k] is the product of the counts
  // below level k and repeats_[k] the product above it. With counts 2, 3, 4, span_ is {12, 4} and
  // repeats_ is {1, 2}.
  Status Setup(const std::vector<GTprintAxisEntry>* entries, GViewModel* view, PtrPrintArea& area,
               bool selectionOnly, bool print, PtrWgdi& dc, GTablePrintMetrics* metrics, GTextFormatter* formatter,
               GTextProcessor* processor) {
    GLOG_CHECK(GPrintedPart::Setup(view, selectionOnly, area, dc, metrics, formatter, processor));
    entries_ = entries;
    print_ = print;
    const std::size_t n = entries->size();
    try {
      span_.assign(n - 1, 1);
      repeats_.assign(n - 1, 1);
      firstRepeat_.assign(n - 1, 0);
      startItem_.assign(n - 1, 0);
      span_[n - 2] = (*entries)[n - 1].count;
      for (std::size_t k = n - 2; k-- > 0;) span_[k] = span_[k + 1] * (*entries)[k + 1].count;
      for (std::size_t k = 1; k + 1 < n; ++k) repeats_[k] = repeats_[k - 1] * (*entries)[k - 1].count;
    } catch (...) {
      (void)RestoreFont();
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    return STATUS_OK;
  }

  // The page record must hold an item for every level, and the strip width must be nonzero,
  // because Run divides by it.
  Status SetupForPage(const GTablePageInfo& page, const std::vector<GTprintAxisEntry>* entries, GViewModel* view,
                      PtrPrintArea& area, bool selectionOnly, PtrWgdi& dc, GTablePrintMetrics* metrics,
                      GTextFormatter* formatter, GTextProcessor* processor) {
    GLOG_CHECK(Setup(entries, view, area, selectionOnly, true, dc, metrics, formatter, processor));
    if (page.firstItems.size() < entries->size() || metrics->columnsPerPage == 0) {
      (void)RestoreFont();
      return GLOG_TRACE(STATUS_INDEX_RANGE);
    }
    // firstRepeat_[k] is the occurrence of level k's item list where the page starts, counted in
    // mixed radix over the outer levels' first items. With counts 2, 3 and firstItems[0] equal to
    // 1, firstRepeat_[1] is 1.
    for (std::size_t k = 1; k < firstRepeat_.size(); ++k)
      firstRepeat_[k] = firstRepeat_[k - 1] * (*entries)[k - 1].count + page.firstItems[k - 1];
    // pageStrip_ is the strip number of the page's first flat column.
    pageStrip_ = GTprint_ComputeFirstIndex(page.firstItems, *entries) / metrics->columnsPerPage;
    pageColumns_ = page.count;
    for (std::size_t k = 0; k < startItem_.size(); ++k) startItem_[k] = page.firstItems[k];
    return STATUS_OK;
  }

  // Levels are emitted in order, and each level's cells are contiguous, which GGroupHeadingOutput
  // relies on.
  Status Run() override {
    const std::uint64_t perPage = metrics_->columnsPerPage;
    const auto pitch = static_cast<std::uint64_t>(metrics_->columnPitch);
    for (std::size_t k = 0; k < span_.size(); ++k) {
      const std::uint32_t items = (*entries_)[k].count;
      if (!print_) {
        for (std::uint32_t i = 0; i < items; ++i) {
          const std::uint64_t piece = GTprint_NarrowestPiece(span_[k], repeats_[k], items, i,
                                                             static_cast<std::uint32_t>(perPage));
          Status st = Put(k, i, pitch * piece, i + 1 == items);
          if (st != STATUS_OK) return st;
        }
        continue;
      }
      bool stop = false;
      // Printing starts at the page's occurrence and item, continues through later items, and
      // stops once the page's columns are covered.
      for (std::uint64_t r = firstRepeat_[k]; r < repeats_[k] && !stop; ++r) {
        for (std::uint32_t i = r == firstRepeat_[k] ? startItem_[k] : 0; i < items && !stop; ++i) {
          const std::uint64_t f = (i + r * items) * span_[k];
          const std::uint64_t s = f / perPage;
          const std::uint64_t first = std::min<std::uint64_t>(span_[k], perPage * (s + 1) - f);
          std::uint64_t columns = first;
          // An occurrence that started on an earlier strip shows only what remains after the
          // columns printed before, at most one strip. For example, with span 12, perPage 5, s 0
          // and pageStrip_ 2, before is 10 and columns is 2.
          if (s != pageStrip_) {
            const std::uint64_t before = (pageStrip_ - s - 1) * perPage + first;
            columns = std::min<std::uint64_t>(perPage, span_[k] > before ? span_[k] - before : 0);
          }
          emitted_ += columns;
          bool last = false;
          // emitted_ is shared across levels, so it is reset when a line ends, and that line's
          // final cell is flagged as last.
          if (emitted_ >= pageColumns_) {
            stop = true;
            emitted_ = 0;
            last = true;
          }
          Status st = Put(k, i, columns * pitch, last);
          if (st != STATUS_OK) return st;
        }
      }
    }
    GLOG_CHECK(processor_->Flush());
    return STATUS_OK;
  }

 private:
  Status Put(std::size_t k, std::uint32_t item, std::uint64_t width, bool last) {
    const GTprintAxisEntry& entry = (*entries_)[k];
    // The width is clamped to the largest positive 32-bit signed value before it is narrowed.
    GLOG_CHECK(formatter_->SetWidth(static_cast<std::uint32_t>(std::min<std::uint64_t>(width, 0x7FFFFFFF))));
    std::string label;
    GLOG_CHECK(GTprint_GetItemText(view_, entry.dimension, entry.labelField, item, selectionOnly_, &label));
    bool fits = false;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    std::string formatted;
    std::uint32_t lines = 0;
    GLOG_CHECK(formatter_->Format(label, &fits, &w, &h, &formatted, &lines));
    // The output needs the cell's own width, not the text's.
    if (print_) w = static_cast<std::uint32_t>(width);
    return processor_->PutColumnText(formatted, fits, w, h, last, static_cast<std::uint32_t>(k), lines);
  }

  bool print_ = false;
  const std::vector<GTprintAxisEntry>* entries_ = nullptr;
  std::vector<std::uint64_t> span_;
  std::vector<std::uint64_t> repeats_;
  std::vector<std::uint64_t> firstRepeat_;
  std::vector<std::uint32_t> startItem_;
  std::uint64_t pageColumns_ = 0;
  std::uint64_t emitted_ = 0;
  std::uint64_t pageStrip_ = 0;
};

// Records only the heading line heights. The column pitch comes from the data headings.
class GGroupHeadingMeasurer : public GTextMeasurer {
 public:
  Status PutColumnText(const std::string&, bool fits, std::uint32_t, std::uint32_t height, bool, std::uint32_t level,
                       std::uint32_t lines) override {
    return NoteHeading(fits, height, level, lines);
  }
};

// Places group heading cells left to right using the widths passed in.
class GGroupHeadingOutput : public GTextOutput {
 public:
  const GWgdiPen* pen = nullptr;
  PtrFont font;
  std::uint32_t alignment = 0;
  Status PutColumnText(const std::string& text, bool fits, std::uint32_t width, std::uint32_t, bool last,
                       std::uint32_t level, std::uint32_t) override {
    if (!fits) return GLOG_TRACE(STATUS_FAILURE);
    std::string shown = text;
    if (target->cutLines[level]) GTprint_CutAtLineFeed(&shown);
    // The first call, and each change of level, returns the cell to the left edge of that level's
    // line. Lines stack down from bodyTop, level 0 on top, each headingExtents tall.
    if (first_ || level != level_) {
      first_ = false;
      level_ = level;
      cell_.left = target->bodyLeft + target->rowTitleWidth;
      cell_.top = target->bodyTop;
      for (std::uint32_t k = 0; k < level; ++k) cell_.top -= target->headingExtents[k];
      cell_.bottom = cell_.top - target->headingExtents[level];
    }
    cell_.right = cell_.left + static_cast<std::int32_t>(width);
    // The last cell of a line gets no right border, and the next cell starts at this cell's right
    // edge.
    const std::uint32_t borders = last ? GPRNREG_BORDER_BOTTOM : GPRNREG_BORDER_RIGHT | GPRNREG_BORDER_BOTTOM;
    GLOG_CHECK(AddRegion(cell_, shown, alignment, pen, font, borders));
    if (last) GLOG_CHECK(CloseHeadingLine(cell_, alignment, pen, font));
    cell_.left = cell_.right;
    return STATUS_OK;
  }

 private:
  // True until the first cell has positioned cell_.
  bool first_ = true;
  std::uint32_t level_ = 0;
  // The cell being placed; its left edge carries over between calls.
  GWgdiRect cell_;
};

}  // namespace

// With fewer than two column dimensions there are no group headings, so nothing is measured and no
// phase begins.
Status GTablePrintImpl::MeasureGroupHeadings() {
  if (columnEntries.size() < 2) return STATUS_OK;
  GTextFormatter formatter;
  GLOG_CHECK(formatter.Attach(dc, true, 0));
  PtrPrintArea area;
  GLOG_CHECK(Area(GAREA_GROUP_HEADINGS, area));
  GGroupHeadingMeasurer measurer;
  Status st = measurer.BeginPhase(&metrics, &phases);
  if (st != STATUS_OK) return st;
  GGroupHeadingPart part;
  GLOG_CHECK(part.Setup(&columnEntries, view, area, selectionOnly, false, dc, &metrics, &formatter, &measurer));
  return part.RunAndRestoreFont();
}

// Prints one column page's group headings into list. Setting up for the page checks that the page
// record covers every level.
Status GTablePrintImpl::PrintGroupHeadings(std::uint32_t page, PtrPrnreg& list) {
  if (columnEntries.size() < 2) return STATUS_OK;
  GTextFormatter formatter;
  GLOG_CHECK(formatter.Attach(dc, true, 0));
  PtrPrintArea area;
  GLOG_CHECK(Area(GAREA_GROUP_HEADINGS, area));
  GGroupHeadingOutput output;
  GLOG_CHECK(output.Attach(&metrics, list, dc));
  output.pen = &rulePen;
  GLOG_CHECK(GTprint_AreaStyle(area, &output.alignment, output.font));
  PtrPageInfo columns;
  GLOG_CHECK(GetColumnPage(page, columns));
  GGroupHeadingPart part;
  try {
    GLOG_CHECK(part.SetupForPage(*columns.Pointee(), &columnEntries, view, area, selectionOnly, dc, &metrics,
                                 &formatter, &output));
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(part.RunAndRestoreFont());
  return STATUS_OK;
}
