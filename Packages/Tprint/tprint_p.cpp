/*
 * Lays out a view model's table for printing and then hands out its pages. LayOut runs Prepare,
 * which counts the row and column dimension items and reads the device size in hundredths of a
 * millimetre. It then runs a fixed list of steps that convert spacing, set the body, measure,
 * check widths, split the columns into strips, fit the headings and count rows, all writing into
 * the shared metrics. Pages are numbered from 1, one for each pair of row block and column strip,
 * with the strip varying fastest. PrintPage fills a region list for one page from its data region,
 * row title and headings.
 */
#include "Tprint/tprint_p.h"

#include <algorithm>
#include <cmath>

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"

GTablePrintImpl::GTablePrintImpl() = default;
// The pen is released only if it was created, so an object whose pen is gone skips the delete.
GTablePrintImpl::~GTablePrintImpl() {
  if (rulePen.IsCreated()) (void)rulePen.Delete();
}

// Looks up the print area of the given number in the options; the try block hands an exception
// from the options object to GLOG_CATCH_ALL instead of letting it leave the method.
Status GTablePrintImpl::Area(std::uint32_t number, PtrPrintArea& out) const {
  try {
    GLOG_CHECK(options.Pointee()->GetArea(number, out));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

namespace {

// Reads the lower and upper bound of an area's height range (height true) or width range; the
// bounds are read after the try, once the range has been filled.
Status AreaBand(const GTablePrintImpl& impl, std::uint32_t number, bool height, std::uint32_t* lower,
            std::uint32_t* upper) {
  PtrPrintArea area;
  GLOG_CHECK(impl.Area(number, area));
  BandRangeULong range;
  try {
    if (height) {
      GLOG_CHECK(area.Pointee()->GetHeightRange(&range));
    } else {
      GLOG_CHECK(area.Pointee()->GetWidthRange(&range));
    }
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(range.GetLower(lower));
  GLOG_CHECK(range.GetUpper(upper));
  return STATUS_OK;
}

}  // namespace

Status GTablePrintImpl::HeightBand(std::uint32_t number, std::uint32_t* lower, std::uint32_t* upper) const {
  return AreaBand(*this, number, true, lower, upper);
}

Status GTablePrintImpl::WidthBand(std::uint32_t number, std::uint32_t* lower, std::uint32_t* upper) const {
  return AreaBand(*this, number, false, lower, upper);
}

// The 64-bit product keeps large sizes from overflowing before the division: a device height of
// 29700 at 20 percent gives 29700*20/100 = 5940, truncated toward zero.
std::uint32_t GTablePrintImpl::OfHeight(std::uint32_t percent) const {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(metrics.deviceHeight) * percent / 100);
}

std::uint32_t GTablePrintImpl::OfWidth(std::uint32_t percent) const {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(metrics.deviceWidth) * percent / 100);
}

// Runs one whole layout pass. The rule pen is rebuilt and the phase tracker restarted first, so a
// repeated call starts fresh instead of on the previous pass's pen and phases.
Status GTablePrintImpl::LayOut(const GWgdiRect& body, GViewModel* model, bool selection, PtrWgdi& device,
                               GJobStatusBase* status) {
  if (rulePen.IsCreated()) (void)rulePen.Delete();
  if (rulePen.Create(35, 0) != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
  if (phases.IsRunning()) (void)phases.Stop();
  // A failing start does not return at once; it is carried in st, so the steps are skipped and the
  // cleanup below still runs.
  Status st = phases.Start(status);
  using Step = Status (GTablePrintImpl::*)();
  // The order matters because later steps read figures that earlier ones set: CheckDataWidth needs
  // the row title width, PaginateColumns the data width, FitHeadings the heading extents and
  // CheckRowArea the heading height. The null entry marks where SetBody runs, since it alone takes
  // an argument and cannot be held as a Step.
  static constexpr Step kSteps[] = {
      &GTablePrintImpl::ConvertSpacing,        nullptr,
      &GTablePrintImpl::MeasureDataColumns,    &GTablePrintImpl::MeasureRowTitleWidth,
      &GTablePrintImpl::MeasureRows,           &GTablePrintImpl::MeasureColumnHeadings,
      &GTablePrintImpl::MeasureRowTitleHeight, &GTablePrintImpl::CheckDataWidth,
      &GTablePrintImpl::PaginateColumns,       &GTablePrintImpl::MeasureGroupHeadings,
      &GTablePrintImpl::FitHeadings,           &GTablePrintImpl::CheckRowArea,
      &GTablePrintImpl::CountRows,
  };
  if (st == STATUS_OK) st = Prepare(model, selection, device);
  for (Step step : kSteps) {
    if (st != STATUS_OK) break;
    st = step == nullptr ? SetBody(body) : (this->*step)();
  }
  // The phases are stopped whether or not a step failed; a stop failure is returned only when
  // everything before it succeeded, so the first failure wins.
  if (phases.IsRunning()) {
    const Status stopped = phases.Stop();
    if (st == STATUS_OK) st = stopped;
  }
  // After a failure the pen is deleted, so a failed layout holds no pen.
  if (st != STATUS_OK) {
    if (rulePen.Delete() != STATUS_OK) (void)GLOG_TRACE(STATUS_FAILURE);
    return st;
  }
  laidOut = true;
  return STATUS_OK;
}

Status GTablePrintImpl::DropLayout() {
  // Only the pen is released here; the metrics keep their figures until the next Prepare resets
  // them.
  if (rulePen.IsCreated() && rulePen.Delete() != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Dimensions with no items are dropped, so counts 3, 0 and 4 give two entries and a total of 12,
// and an axis with no dimensions gives no entries and a total of 1. The outputs are written only
// after the whole axis was read, so a failure leaves them as they were.
Status GTprint_CountAxisItems(std::int32_t axis, std::int32_t dimensionCount, GViewModel* view, bool selectionOnly,
                              std::vector<GTprintAxisEntry>* entries, std::uint64_t* total) {
  if (view == nullptr || entries == nullptr || total == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::vector<GTprintAxisEntry> found;
    std::uint64_t product = 1;
    for (std::int32_t position = 0; position < dimensionCount; ++position) {
      GTprintAxisEntry entry;
      GLOG_CHECK(view->GetAxisDimension(axis, position, &entry.dimension));
      std::int32_t count = 0;
      if (selectionOnly) {
        GLOG_CHECK(view->GetSelectedItemCount(entry.dimension, &count));
      } else {
        GLOG_CHECK(view->GetVisibleItemCount(entry.dimension, &count));
      }
      if (count <= 0) continue;
      entry.count = static_cast<std::uint32_t>(count);
      GLOG_CHECK(view->GetLabelFieldChecked(entry.dimension, &entry.labelField));
      product *= entry.count;
      found.push_back(entry);
    }
    *entries = std::move(found);
    *total = product;
  } catch (...) {
    // Any exception from the loop, not only one from allocation, is reported as STATUS_NO_MEMORY.
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

// Resets the metrics and records the view, the selection mode and the device; the device size is
// the scale that OfHeight and OfWidth use. Row entries come from axis 0 and column entries from
// axis 1.
Status GTablePrintImpl::Prepare(GViewModel* model, bool selection, PtrWgdi& device) {
  selectionOnly = selection;
  view = model;
  metrics = GTablePrintMetrics{};
  try {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    GLOG_CHECK(device.Pointee()->GetSizeHundredthsMm(&width, &height));
    metrics.deviceWidth = static_cast<std::int32_t>(width);
    metrics.deviceHeight = static_cast<std::int32_t>(height);
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(dc.Assign(device));
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  GLOG_CHECK(view->GetRowDimensionCount(&rows));
  GLOG_CHECK(GTprint_CountAxisItems(0, rows, view, selectionOnly, &rowEntries, &metrics.totalRows));
  if (rows == 0) {
    // A view without a row dimension shows its cells as one row without a label: it prints so.
    try {
      rowEntries.push_back(GTprintAxisEntry{1, GTPRINT_NO_DIMENSION, 0});
    }
    GLOG_CATCH_ALL
    metrics.totalRows = 1;
  }
  GLOG_CHECK(view->GetColumnDimensionCount(&columns));
  GLOG_CHECK(GTprint_CountAxisItems(1, columns, view, selectionOnly, &columnEntries, &metrics.totalColumns));
  // Each column dimension level gets one heading extent, one least extent and one cut flag, all
  // zero; FitHeadings walks these per level.
  metrics.headingExtents.assign(columnEntries.size(), 0);
  metrics.minimumExtents.assign(columnEntries.size(), 0);
  metrics.cutLines.assign(columnEntries.size(), false);
  return STATUS_OK;
}

// Turns the row block's two gaps from points into hundredths of a millimetre: 12 points gives
// 12*100*25.4/72 = 423.3, stored as 423, and a negative gap becomes 0.
Status GTablePrintImpl::ConvertSpacing() {
  PtrPrintArea area;
  GLOG_CHECK(Area(GAREA_ROW_BLOCK, area));
  std::int32_t first = 0;
  std::int32_t second = 0;
  try {
    GLOG_CHECK(area.Pointee()->GetGaps(&first, &second));
  }
  GLOG_CATCH_ALL
  const auto convert = [](std::int32_t points) {
    return static_cast<std::uint32_t>(std::max(0.0, points * 100.0 * 25.4 * (1.0 / 72.0)));
  };
  levelIndent = convert(first);
  continuationIndent = convert(second);
  return STATUS_OK;
}

// Normalises the rectangle whichever corners were given. The top is the larger y, so y grows
// upward; left 1900 with right 100 gives bodyLeft 100 and bodyWidth 1800.
Status GTablePrintImpl::SetBody(const GWgdiRect& body) {
  const std::int32_t left = std::min(body.left, body.right);
  const std::int32_t right = std::max(body.left, body.right);
  const std::int32_t top = std::max(body.top, body.bottom);
  const std::int32_t bottom = std::min(body.top, body.bottom);
  metrics.bodyLeft = left;
  metrics.bodyTop = top;
  metrics.bodyWidth = right - left;
  metrics.bodyHeight = top - bottom;
  return STATUS_OK;
}

// The row title must be strictly narrower than the body; an equal or wider title gives
// STATUS_TPRINT_NO_COLUMN.
Status GTablePrintImpl::CheckDataWidth() {
  if (metrics.rowTitleWidth < metrics.bodyWidth) {
    metrics.dataWidth = metrics.bodyWidth - metrics.rowTitleWidth;
    return STATUS_OK;
  }
  return GLangm_SetErrorText(GTPRINT_TEXT_NO_COLUMN, STATUS_TPRINT_NO_COLUMN);
}

// Splits the columns into strips of columnsPerPage and gives each strip's first column as one item
// per level, read as mixed-radix digits with the innermost level last. With counts 3 and 4, 12
// columns and 5 per page there are three strips; strip 1 starts at column 5, so level 1 gets
// (5/1)%4 = 1 and level 0 gets (5/4)%3 = 1. The strip counts are 5, 5 and 12-10 = 2, and either
// count being zero gives no strips.
std::vector<GTprintStrip> GTprint_PaginateColumns(const std::vector<GTprintAxisEntry>& entries,
                                                  std::uint64_t totalColumns, std::uint32_t columnsPerPage) {
  std::vector<GTprintStrip> strips;
  if (columnsPerPage == 0 || totalColumns == 0) return strips;
  const std::uint64_t count = (totalColumns + columnsPerPage - 1) / columnsPerPage;
  for (std::uint64_t s = 0; s < count; ++s) {
    GTprintStrip strip;
    strip.firstItems.assign(entries.size(), 0);
    std::uint64_t h = 1;
    // Levels are walked from the innermost outward; h is the number of columns one step of level l
    // spans.
    for (std::size_t l = entries.size(); l-- > 0;) {
      strip.firstItems[l] = static_cast<std::uint32_t>((s * columnsPerPage / h) % entries[l].count);
      h *= entries[l].count;
    }
    strip.count = s + 1 < count ? columnsPerPage
                                : static_cast<std::uint32_t>(totalColumns - (count - 1) * columnsPerPage);
    strips.push_back(std::move(strip));
  }
  return strips;
}

Status GTablePrintImpl::PaginateColumns() {
  // A pitch of 0 fits no column (nothing sets it so; a division by it is never made).
  if (metrics.columnPitch <= 0 || metrics.dataWidth <= 0)
    return GLangm_SetErrorText(GTPRINT_TEXT_NO_COLUMN, STATUS_TPRINT_NO_COLUMN);
  // Only whole columns fit: a data width of 1800 at a pitch of 250 takes 7 per page, and a pitch
  // wider than the data width leaves 0, which is an error.
  metrics.columnsPerPage = static_cast<std::uint32_t>(metrics.dataWidth / metrics.columnPitch);
  if (metrics.columnsPerPage == 0) return GLangm_SetErrorText(GTPRINT_TEXT_NO_COLUMN, STATUS_TPRINT_NO_COLUMN);
  try {
    for (GTprintStrip& strip : GTprint_PaginateColumns(columnEntries, metrics.totalColumns, metrics.columnsPerPage)) {
      GTablePageInfo* made = nullptr;
      GLOG_CHECK(GTprint_CreatePageInfo(&made));
      made->firstItems = std::move(strip.firstItems);
      made->count = strip.count;
      PtrPageInfo page;
      const Status held = page.Assign(made);
      // If the holder does not take the record it is deleted here; after a successful Assign this
      // method no longer deletes it.
      if (held != STATUS_OK) {
        delete made;
        return GLOG_TRACE(held);
      }
      metrics.columnPages.push_back(page);
    }
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  return STATUS_OK;
}

// Makes the heading lines fit in the smaller of the heading block's upper height band and the body
// height. From the first level on, each line is cut to its least extent until the total fits:
// extents 400 and 300 with least extents of 150 and 500 allowed become 150 and 300, total 450,
// with the first line marked cut.
Status GTablePrintImpl::FitHeadings() {
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  GLOG_CHECK(HeightBand(GAREA_HEADING_BLOCK, &lower, &upper));
  const std::int64_t allowed = std::min<std::int64_t>(OfHeight(upper), metrics.bodyHeight);
  std::int64_t total = 0;
  for (std::int32_t e : metrics.headingExtents) total += e;
  for (std::size_t i = 0; i < metrics.headingExtents.size() && total > allowed; ++i) {
    total = total - metrics.headingExtents[i] + metrics.minimumExtents[i];
    metrics.headingExtents[i] = metrics.minimumExtents[i];
    metrics.cutLines[i] = true;
  }
  if (total > allowed) return GLangm_SetErrorText(GTPRINT_TEXT_HEADINGS_TOO_HIGH, STATUS_TPRINT_TOO_HIGH);
  const auto lines = static_cast<std::int64_t>(metrics.headingExtents.size());
  // A total short of a heading height already set is raised to it, the shortfall spread evenly
  // with the remainder on the last line: 300 and 200 against 505 get 2 each and the last 1 more,
  // giving 302 and 203.
  if (total < metrics.headingHeight && lines > 0) {
    const std::int64_t difference = metrics.headingHeight - total;
    for (std::int32_t& e : metrics.headingExtents) e += static_cast<std::int32_t>(difference / lines);
    metrics.headingExtents.back() += static_cast<std::int32_t>(difference % lines);
    total = metrics.headingHeight;
  }
  metrics.headingHeight = static_cast<std::int32_t>(std::max<std::int64_t>(total, metrics.headingHeight));
  if (metrics.headingHeight > metrics.bodyHeight)
    return GLangm_SetErrorText(GTPRINT_TEXT_BLOCK_TOO_HIGH, STATUS_TPRINT_HEADINGS_TOO_HIGH);
  return STATUS_OK;
}

// The rows get what the headings leave of the body, and that must be strictly more than the least
// row area.
Status GTablePrintImpl::CheckRowArea() {
  const std::int32_t rest = metrics.bodyHeight - metrics.headingHeight;
  if (rest > metrics.leastRowArea) {
    metrics.rowAreaHeight = rest;
    return STATUS_OK;
  }
  return GLangm_SetErrorText(GTPRINT_TEXT_LABEL_TOO_HIGH, STATUS_TPRINT_NO_ROWS);
}

// Reverses the strip decoding: items 1 and 1 with counts 3 and 4 give 1*1 + 1*4 = 5. Only as many
// levels as both vectors hold are used.
std::uint64_t GTprint_ComputeFirstIndex(const std::vector<std::uint32_t>& firstItems,
                                        const std::vector<GTprintAxisEntry>& entries) {
  std::uint64_t index = 0;
  std::uint64_t stride = 1;
  for (std::size_t l = std::min(firstItems.size(), entries.size()); l-- > 0;) {
    index += firstItems[l] * stride;
    stride *= entries[l].count;
  }
  return index;
}

// Every row block is printed with every column strip, so the count is their product, capped at the
// largest 32-bit value.
Status GTablePrintImpl::GetPageCount(std::uint32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::uint64_t count = static_cast<std::uint64_t>(metrics.rowPages.size()) * metrics.columnPages.size();
  *out = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 0xFFFFFFFFu));
  return STATUS_OK;
}

// Page numbers run from 1 to the count, so page 0 never exists.
Status GTablePrintImpl::HasPage(std::uint32_t page, bool* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::uint32_t count = 0;
  GLOG_CHECK(GetPageCount(&count));
  *out = page >= 1 && page <= count;
  return STATUS_OK;
}

// Pages pass through all column strips of one row block before the next block: with 3 strips, page
// 5 uses strip (5-1)%3 = 1.
Status GTablePrintImpl::GetColumnPage(std::uint32_t page, PtrPageInfo& out) const {
  if (page == 0 || metrics.columnPages.empty()) return GLOG_TRACE(STATUS_TPRINT_NO_PAGE);
  GLOG_CHECK(out.Assign(metrics.columnPages[(page - 1) % metrics.columnPages.size()]));
  return STATUS_OK;
}

// With 3 strips, page 5 falls in row block (5-1)/3 = 1; a block past the last one gives
// STATUS_TPRINT_NO_PAGE.
Status GTablePrintImpl::GetRowPage(std::uint32_t page, PtrPageInfo& out) const {
  if (page == 0 || metrics.columnPages.empty()) return GLOG_TRACE(STATUS_TPRINT_NO_PAGE);
  const std::size_t block = (page - 1) / metrics.columnPages.size();
  if (block >= metrics.rowPages.size()) return GLOG_TRACE(STATUS_TPRINT_NO_PAGE);
  GLOG_CHECK(out.Assign(metrics.rowPages[block]));
  return STATUS_OK;
}

// A missing page returns STATUS_TPRINT_NO_PAGE untraced. Otherwise the data, row title, column
// headings and group headings are added to the list in that order, and the first failure ends the
// page.
Status GTablePrintImpl::PrintPage(std::uint32_t page, PtrPrnreg& list) {
  bool exists = false;
  GLOG_CHECK(HasPage(page, &exists));
  if (!exists) return STATUS_TPRINT_NO_PAGE;
  GLOG_CHECK(PrintDataRegion(page, list));
  GLOG_CHECK(PrintRowTitle(list));
  GLOG_CHECK(PrintColumnHeadings(page, list));
  GLOG_CHECK(PrintGroupHeadings(page, list));
  return STATUS_OK;
}
