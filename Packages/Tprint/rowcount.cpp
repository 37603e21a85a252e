// Row pagination: the row lines stacked into the row area of pages, the outer heading lines
// repeated at the top of each new page, each block of rows kept as a page record.
#include <algorithm>

#include "Log/log.h"
#include "Tprint/tprint_p.h"

namespace {

// Splits the rows into pages. Each line takes room from the row area; a line that does not fit
// opens a new page, which repeats the current outer headings.
class GTableRowCounter : public GTextMeasurer {
 public:
  Status Setup(std::size_t levels, PtrPrintArea& labels, std::uint32_t leastRowHeight, std::uint32_t maximumRowHeight,
               PtrWgdi& dc, GTablePrintMetrics* metrics, GTablePrintPhases* phases) {
    const Status st = BeginPhase(metrics, phases);
    if (st != STATUS_OK) return st;
    room_ = metrics->rowAreaHeight;
    currentItems_.assign(levels, 0);
    headingHeights_.assign(levels, 0);
    least_ = leastRowHeight;
    maximum_ = maximumRowHeight;
    try {
      PtrFont font;
      GLOG_CHECK(labels.Pointee()->GetFont(font));
      std::int32_t margin = 0;
      std::int32_t descent = 0;
      // The label font's leading is kept as spare room in every fit test.
      GLOG_CHECK(GTprint_GetFontMetricsWith(font, *dc.Pointee(), &margin, &leading_, &descent));
    }
    GLOG_CATCH_ALL
    return STATUS_OK;
  }

  // When GTprint_KeptLines keeps fewer lines than the label has, only those lines count: 90 high
  // over 3 lines with 2 kept gives 60. The result is raised to least_. The first line on a new
  // page is placed without a room check.
  Status PutRowText(const GRowText& text) override {
    if (!text.fits) return GLOG_TRACE(STATUS_FAILURE);
    const std::uint32_t lines = std::max<std::uint32_t>(text.lines, 1);
    std::int64_t h = text.height;
    const std::uint32_t kept = GTprint_KeptLines(text.height, lines, maximum_);
    if (kept < lines) h = static_cast<std::int64_t>(kept) * (text.height / lines);
    h = std::max<std::int64_t>(h, least_);
    for (;;) {
      if (newPage_) {
        if (openPending_) {
          openPending_ = false;
          GLOG_CHECK(OpenPage());
          // Opening a page records the current item of each outer level above this line and takes
          // their heading heights from the room.
          for (std::uint32_t l = 0; l < text.level; ++l) {
            page_.Pointee()->firstItems.push_back(currentItems_[l]);
            room_ -= headingHeights_[l];
          }
        }
        page_.Pointee()->firstItems.push_back(text.item);
        Place(text, h);
        // Lines keep going into the page record until its first data row, so firstItems ends with
        // one item per level.
        if (text.dataRow) newPage_ = false;
        return STATUS_OK;
      }
      if (h + leading_ <= room_) {
        Place(text, h);
        return STATUS_OK;
      }
      // The loop runs again and opens the page.
      newPage_ = true;
      openPending_ = true;
    }
  }

  Status Flush() override { return ClosePage(); }

 private:
  void Place(const GRowText& text, std::int64_t h) {
    room_ -= h;
    // A data row counts toward the page. A heading line instead records its item and height for
    // repeating on later pages.
    if (text.dataRow) {
      ++page_.Pointee()->count;
    } else {
      currentItems_[text.level] = text.item;
      headingHeights_[text.level] = h;
    }
  }
  Status ClosePage() {
    // Only pages that hold data rows are kept; page_ is then emptied.
    if (!page_.IsEmpty() && page_.RawPointee()->count != 0) {
      try {
        target->rowPages.push_back(page_);
      } catch (...) {
        return GLOG_TRACE(STATUS_NO_MEMORY);
      }
    }
    GLOG_CHECK(page_.Assign(static_cast<GTablePageInfo*>(nullptr)));
    return STATUS_OK;
  }
  // Each new page starts with the full row area and closes the previous page. A record that cannot
  // be held is deleted.
  Status OpenPage() {
    room_ = target->rowAreaHeight;
    GLOG_CHECK(ClosePage());
    GTablePageInfo* made = nullptr;
    GLOG_CHECK(GTprint_CreatePageInfo(&made));
    const Status held = page_.Assign(made);
    if (held != STATUS_OK) {
      delete made;
      return GLOG_TRACE(held);
    }
    return STATUS_OK;
  }

  // Both flags start set, so the first line opens page 1.
  bool openPending_ = true;
  bool newPage_ = true;
  std::vector<std::uint32_t> currentItems_;
  std::vector<std::int64_t> headingHeights_;
  PtrPageInfo page_;
  std::int64_t room_ = 0;
  std::uint32_t maximum_ = 0;
  std::uint32_t least_ = 0;
  std::int32_t leading_ = 0;
};

}  // namespace

// Builds metrics.rowPages. It reads metrics.rowTitleWidth as the label width, and every row is at
// least dataLineHeight tall.
Status GTablePrintImpl::CountRows() {
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  GLOG_CHECK(HeightBand(GAREA_ROW_BLOCK, &lower, &upper));
  const std::uint32_t maximumRow = std::min<std::uint32_t>(OfHeight(upper), static_cast<std::uint32_t>(metrics.bodyHeight));
  const std::uint32_t leastRow = std::max<std::uint32_t>(OfHeight(lower), static_cast<std::uint32_t>(metrics.dataLineHeight));
  GTextFormatter formatter;
  GLOG_CHECK(formatter.Attach(dc, true, continuationIndent));
  PtrPrintArea labels;
  PtrPrintArea outer;
  GLOG_CHECK(Area(GAREA_LABELS, labels));
  GLOG_CHECK(Area(GAREA_OUTER_LABELS, outer));
  GTableRowCounter counter;
  Status st = counter.Setup(rowEntries.size(), labels, leastRow, maximumRow, dc, &metrics, &phases);
  if (st != STATUS_OK) return st;
  GTableRowPart part;
  GLOG_CHECK(part.Setup(&rowEntries, view, labels, outer, selectionOnly, static_cast<std::uint32_t>(metrics.rowTitleWidth),
                        levelIndent, nullptr, dc, &metrics, &formatter, &counter));
  return part.RunAndRestoreFont();
}
