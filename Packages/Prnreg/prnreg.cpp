/*
 * Implements the page display list. Set stores a rectangle, text, flags, a font reference and
 * unowned pen and brush pointers in a text region. Draw swaps that font, pen and brush into the
 * device, has DrawBlock write the lines and then the border edges, and selects back what was there
 * before. The list holds shared references and draws them in order, stopping at the first failure.
 * Clone is refused by both types, and the create functions hand out new objects as raw pointers.
 */
#include "Prnreg/prnreg.h"

#include <algorithm>

#include "Log/log.h"

Status GPrintRegion::Clone(GPrintRegion** out) const {
  // *out is cleared first, so a caller never keeps a stale pointer from the refused clone.
  if (out != nullptr) *out = nullptr;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GPrintTextRegion::Set(const GWgdiRect& rect, const std::string& text, std::uint32_t alignment,
                             const GWgdiPen* pen, const GWgdiBrush* brush, PtrFont& font, std::uint32_t borders) {
  try {
    rect_ = rect;
    text_ = text;
    alignment_ = alignment;
    pen_ = pen;
    GLOG_CHECK(font_.Assign(font));
    brush_ = brush;
    borders_ = borders;
    // set_ is raised only after the font reference is taken, so a failed Assign leaves a never-set
    // region refused by Draw.
    set_ = true;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GPrintTextRegion::Draw(PtrWgdi& dcPtr) {
  if (!set_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  try {
    GWgdiFont* font = font_.Pointee();
    GWgdiDC* dc = dcPtr.Pointee();
    GWgdiFont* previousFont = nullptr;
    // If the font swap fails, nothing has been changed yet, so the method returns at once.
    GLOG_CHECK(dc->SwapFont(font, &previousFont));
    Status st = STATUS_OK;
    const GWgdiPen* previousPen = nullptr;
    const GWgdiBrush* previousBrush = nullptr;
    st = dc->SwapPen(pen_, &previousPen);
    if (st == STATUS_OK) {
      st = dc->SwapBrush(brush_, &previousBrush);
      if (st == STATUS_OK) {
        st = DrawBlock(*dc);
        // The brush goes back even when DrawBlock failed; the first error is kept over any later
        // restore error.
        const Status back = dc->SelectBrush(previousBrush);
        if (st == STATUS_OK) st = back;
      }
      // Each restore runs only when its swap succeeded, unwinding in reverse order: brush, pen,
      // then font.
      const Status back = dc->SelectPen(previousPen);
      if (st == STATUS_OK) st = back;
    }
    const Status back = dc->SelectFont(previousFont);
    if (st == STATUS_OK) st = back;
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GPrintTextRegion::DrawBlock(GWgdiDC& dc) {
  // The lines of text, split at line feeds. An empty line writes nothing, so it is neither
  // measured nor written; a text of one line (nearly every region) is used as it stands.
  if (text_.empty() && borders_ == 0) return STATUS_OK;
  // Lines are line feeds plus one. For example, "a\nb" gives 2, and "abc\n" gives 2 with an empty
  // last line.
  const auto n = static_cast<std::int32_t>(std::count(text_.begin(), text_.end(), '\n')) + 1;
  GWgdiTextMetrics tm;
  GLOG_CHECK(dc.GetTextMetrics(&tm));
  const std::int32_t a = tm.averageCharWidth;
  const std::int32_t e = tm.externalLeading;
  std::string piece;
  std::size_t start = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    // A single line skips the search and the copy and refers to text_ itself.
    std::size_t lf = n == 1 ? std::string::npos : text_.find('\n', start);
    if (lf == std::string::npos) lf = text_.size();
    if (n > 1) piece.assign(text_, start, lf - start);
    const std::string& line = n == 1 ? text_ : piece;
    start = lf + 1;
    // A skipped empty line still uses up its index i, so the lines after it keep their places.
    if (line.empty()) continue;
    std::uint32_t uw = 0;
    std::uint32_t uh = 0;
    GLOG_CHECK(dc.GetTextSize(line, &uw, &uh));
    const auto w = static_cast<std::int32_t>(uw);
    const auto h = static_cast<std::int32_t>(uh);
    std::int32_t x = 0;
    if ((alignment_ & GPRNREG_ALIGN_RIGHT) != 0) {
      // The line is inset a quarter of the average character width from the right edge. For
      // example, with right 1100, width 200 and a 200: 1100 - 50 - 200 = 850.
      x = rect_.right - a / 4 - w;
    } else if ((alignment_ & GPRNREG_ALIGN_CENTRE) != 0) {
      const std::int32_t span = rect_.right - rect_.left - w;
      // A negative span is halved rounding down rather than toward zero. For example, a span of -3
      // gives -2, so an overwide line sticks out evenly, with any odd unit on the left.
      x = rect_.left + (span >= 0 ? span / 2 : -((-span + 1) / 2));
    } else {
      x = rect_.left + a / 4;
    }
    // With y growing upward, line i sits (e + h) * i below the top. Bottom-anchored lines are
    // counted up from the bottom instead. For example, with top 1000, bottom 200, h 400, e 0 and
    // two lines, both ways give 1000 and 600.
    const std::int32_t y = (alignment_ & GPRNREG_ALIGN_BOTTOM) != 0 ? rect_.bottom + (e + h) * (n - i) - e
                                                                   : rect_.top - (e + h) * i - e;
    GLOG_CHECK(dc.TextOut(x, y, line));
  }
  // The border lines.
  if ((borders_ & GPRNREG_BORDER_TOP) != 0) {
    // The edges are drawn after the text, in the order top, bottom, left, right.
    GLOG_CHECK(dc.MovePenTo(rect_.left, rect_.top));
    GLOG_CHECK(dc.DrawLineTo(rect_.right, rect_.top));
  }
  if ((borders_ & GPRNREG_BORDER_BOTTOM) != 0) {
    GLOG_CHECK(dc.MovePenTo(rect_.right, rect_.bottom));
    GLOG_CHECK(dc.DrawLineTo(rect_.left, rect_.bottom));
  }
  if ((borders_ & GPRNREG_BORDER_LEFT) != 0) {
    GLOG_CHECK(dc.MovePenTo(rect_.left, rect_.top));
    GLOG_CHECK(dc.DrawLineTo(rect_.left, rect_.bottom));
  }
  if ((borders_ & GPRNREG_BORDER_RIGHT) != 0) {
    GLOG_CHECK(dc.MovePenTo(rect_.right, rect_.bottom));
    GLOG_CHECK(dc.DrawLineTo(rect_.right, rect_.top));
  }
  return STATUS_OK;
}

Status GPrintRegionList::Clone(GPrintRegionList** out) const {
  if (out != nullptr) *out = nullptr;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GPrintRegionList::Add(PtrPrnregItem& region) {
  // An empty pointer is refused before anything is appended.
  if (region.IsEmpty()) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    regions_.emplace_back();
    GLOG_CHECK(regions_.back().Assign(region));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GPrintRegionList::Draw(PtrWgdi& dc) {
  for (PtrPrnregItem& region : regions_) {
    GPrintRegion* r = region.RawPointee();
    // A failure stops the loop, and the regions drawn before it stay on the device.
    GLOG_CHECK(r->Draw(dc));
  }
  return STATUS_OK;
}

Status GPrnreg_CreateTextRegion(GPrintRegion** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  try {
    *out = new GPrintTextRegion();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GPrnreg_CreateRegionList(GPrintRegionList** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  try {
    *out = new GPrintRegionList();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
