/*
 * Runs the page printer through its life. Begin makes a fresh template and opens the factory
 * level. LayOutPage turns the margins into the page rectangle, makes the pen and fonts, and does a
 * measuring pass that checks every enabled area fits. PrintAreas repeats that placement for each
 * page and adds text regions to the caller's list. EndLayout and End undo these steps in reverse.
 * space_ is shared by every placement pass: each pass resets it to page_, each placed area shrinks
 * it, and what is left is the body rectangle.
 */
#include <algorithm>
#include <array>
#include <cstdlib>

#include "Gprint/gprint.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Pgfac/pgfac.h"

// A destructor cannot return a status, so an End failure here is only traced.
GPagePrinter::~GPagePrinter() {
  if (begun_) {
    const Status st = End();
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  }
}

// The device and page number are ignored: once laid out, every page number is reported as present.
Status GPagePrinter::HasPage(PtrWgdi&, std::uint32_t, bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!laidOut_) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  *out = true;
  return STATUS_OK;
}

Status GPagePrinter::Begin() {
  if (begun_) return GLOG_TRACE(STATUS_PGFAC_BEGUN);
  begun_ = false;
  GLOG_CHECK(GPageFactory::Begin());
  Status st = STATUS_OK;
  try {
    GPageTemplate* pageTemplate = nullptr;
    st = GGprint_CreatePageTemplate(&pageTemplate);
    if (st == STATUS_OK) {
      // Until Assign succeeds the holder does not own the new template, so it is deleted by hand.
      st = template_.Assign(pageTemplate);
      if (st != STATUS_OK) delete pageTemplate;
    }
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  // The factory level opened above is ended again and begun_ stays false, so a later Begin can be
  // tried.
  if (st != STATUS_OK) {
    const Status ended = GPageFactory::End();
    if (ended != STATUS_OK) (void)GLOG_TRACE(ended);
    return GLOG_TRACE(st);
  }
  begun_ = true;
  laidOut_ = false;
  return STATUS_OK;
}

Status GPagePrinter::SetPageTemplate(GPageTemplate* pageTemplate) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (pageTemplate == template_.RawPointee()) return STATUS_OK;
  GLOG_CHECK(template_.Assign(pageTemplate));
  return STATUS_OK;
}

Status GPagePrinter::GetBodyRect(GWgdiRect* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!laidOut_) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  *out = space_;
  return STATUS_OK;
}

Status GPagePrinter::LayOutPage(PtrWgdi& dc, const GFieldSource* fields, GJobStatusBase* status) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (laidOut_) return GLOG_TRACE(STATUS_PGFAC_LAID_OUT);
  try {
    GWgdiDC* device = dc.Pointee();
    GPageTemplate* pageTemplate = template_.Pointee();
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    GLOG_CHECK(device->GetSizeHundredthsMm(&width, &height));
    std::uint32_t margin[4] = {0, 0, 0, 0};
    for (std::uint32_t i = 0; i < 4; ++i) {
      std::int32_t points = 0;
      GLOG_CHECK(pageTemplate->GetMargin(i, &points));
      // Margins are stored in points and converted to hundredths of a millimetre. Index 0 is the
      // bottom, 1 left, 2 right and 3 top.
      margin[i] = GWgdi_PointsToHmm(static_cast<std::uint32_t>(points));
    }
    // Working in 64 bits lets a margin larger than the page give a negative edge, which the next
    // check rejects. Example: width 21000, height 29700 and every margin 2000 give left 2000,
    // right 19000, bottom 2000, top 27700.
    const auto w = static_cast<std::int64_t>(width);
    const auto h = static_cast<std::int64_t>(height);
    const std::int64_t left = margin[1];
    const std::int64_t top = h - margin[3];
    const std::int64_t right = w - margin[2];
    const std::int64_t bottom = margin[0];
    if (left >= right || bottom >= top) return GLOG_TRACE(STATUS_FAILURE);
    page_ = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
             static_cast<std::int32_t>(bottom)};

    // From here on, every failure also ends the factory layout opened by this call.
    GLOG_CHECK(GPageFactory::LayOut(dc, status));
    // The pen is made only if it does not exist yet. It is then shared by every area and page
    // until EndLayout.
    Status st = pen_.IsCreated() ? STATUS_OK : pen_.Create(35, 0);
    if (st != STATUS_OK) {
      const Status undo = GPageFactory::EndLayout();
      if (undo != STATUS_OK) (void)GLOG_TRACE(undo);
      return GLOG_TRACE(STATUS_FAILURE);
    }
    // Records whether CreateFonts succeeded, so the cleanup releases fonts only when they were
    // made.
    bool fonts = false;
    st = pageTemplate->CreateFonts(dc);
    if (st == STATUS_OK) {
      fonts = true;
      GPrintRegionList* scratch = nullptr;
      st = GPrnreg_CreateRegionList(&scratch);
      if (st == STATUS_OK) {
        PtrPrnreg list;
        st = list.Assign(scratch);
        if (st != STATUS_OK) {
          delete scratch;
        } else {
          // Measuring pass: draw is false, so nothing is added to the scratch list. It only
          // reports areas that do not fit and leaves space_ as the body rectangle.
          st = PlacePageAreas(dc, 0, fields, list, false);
        }
      }
    }
    if (st != STATUS_OK) {
      if (fonts) {
        const Status undo = pageTemplate->ReleaseFonts();
        if (undo != STATUS_OK) (void)GLOG_TRACE(undo);
      }
      // The pen is deleted on failure even if it existed before this call.
      if (pen_.IsCreated()) (void)pen_.Delete();
      const Status undo = GPageFactory::EndLayout();
      if (undo != STATUS_OK) (void)GLOG_TRACE(undo);
      return GLOG_TRACE(st);
    }
  }
  GLOG_CATCH_ALL
  laidOut_ = true;
  return STATUS_OK;
}

Status GPagePrinter::PrintAreas(PtrWgdi& dc, std::uint32_t page, const GFieldSource* fields, PtrPrnreg& list) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!laidOut_) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  GLOG_CHECK(PlacePageAreas(dc, page, fields, list, true));
  return STATUS_OK;
}

Status GPagePrinter::PlacePageAreas(PtrWgdi& dc, std::uint32_t page, const GFieldSource* fields, PtrPrnreg& list,
                                    bool draw) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  try {
    // Each pass starts from the full page rectangle, so the measuring pass and every printing pass
    // cut the areas from the same space.
    space_ = page_;
    bool header = false;
    bool footer = false;
    bool master = false;
    GLOG_CHECK(template_.Pointee()->GetAreaSwitches(&header, &footer, &master));
    bool notFitted = false;
    // The header needs both its own switch and the master switch. The footer below works the same
    // way. The title is always placed.
    if (master && header) {
      GLOG_CHECK(PlaceTemplateArea(GAREA_HEADER, list, dc, fields, page, draw, &notFitted));
      // The returned status is the error text's id plus one.
      if (notFitted) return GLangm_SetErrorText(GGPRINT_TEXT_HEADER_TOO_BIG, STATUS_GPRINT_HEADER_TOO_BIG);
    }
    // The title is always formatted as page 0, whatever page is being printed.
    GLOG_CHECK(PlaceTemplateArea(GAREA_TITLE, list, dc, fields, 0, draw, &notFitted));
    if (notFitted) return GLangm_SetErrorText(GGPRINT_TEXT_TITLE_TOO_BIG, STATUS_GPRINT_TITLE_TOO_BIG);
    if (master && footer) {
      GLOG_CHECK(PlaceTemplateArea(GAREA_FOOTER, list, dc, fields, page, draw, &notFitted));
      if (notFitted) return GLangm_SetErrorText(GGPRINT_TEXT_FOOTER_TOO_BIG, STATUS_GPRINT_FOOTER_TOO_BIG);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GPagePrinter::PlaceTemplateArea(std::uint32_t number, PtrPrnreg& list, PtrWgdi& dc, const GFieldSource* fields,
                                       std::uint32_t page, bool draw, bool* notFitted) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  try {
    GPageTemplate* pageTemplate = template_.Pointee();
    PtrPrintArea area;
    GLOG_CHECK(pageTemplate->GetArea(number, area));
    std::string text;
    GLOG_CHECK(pageTemplate->FormatAreaText(number, static_cast<std::int32_t>(page), fields, &text));
    GLOG_CHECK(PlaceArea(dc, list, area, &space_, text, &pen_, draw, notFitted));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GPagePrinter::PlaceArea(PtrWgdi& dcPtr, PtrPrnreg& list, PtrPrintArea& areaPtr, GWgdiRect* space,
                               const std::string& text, const GWgdiPen* pen, bool draw, bool* notFitted) {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (space == nullptr || notFitted == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *notFitted = false;
  try {
    GWgdiDC* dc = dcPtr.Pointee();
    PrintArea* area = areaPtr.Pointee();
    // With y growing upward, top is above bottom. llabs gives sizes that do not depend on which
    // edge is larger.
    const std::int64_t spaceWidth = std::llabs(static_cast<std::int64_t>(space->right) - space->left);
    const std::int64_t spaceHeight = std::llabs(static_cast<std::int64_t>(space->top) - space->bottom);

    PtrFont font;
    GLOG_CHECK(area->GetFont(font));
    GWgdiFont* previous = nullptr;
    // The area's font is selected for wrapping and metrics. After this point the previous font is
    // restored before any return.
    GLOG_CHECK(dc->SwapFont(font.Pointee(), &previous));
    GWrapResult wrap;
    Status st = GGprint_WrapText(*dc, text, 0, static_cast<std::uint32_t>(spaceWidth), &wrap);
    // Not fitted means not even one character fits the width. This is reported through notFitted
    // with STATUS_OK.
    if (st == STATUS_OK && !wrap.fits) *notFitted = true;
    if (st == STATUS_OK && wrap.fits) {
      GWgdiTextMetrics tm;
      st = dc->GetTextMetrics(&tm);
      // External leading is added once per line. Example: 3 lines with leading 40 add 120.
      if (st == STATUS_OK) wrap.height += static_cast<std::uint32_t>(tm.externalLeading) * wrap.lines;
    }
    const Status restored = dc->SelectFont(previous);
    // A wrapping or metrics error wins over an error from restoring the font.
    if (st == STATUS_OK) st = restored;
    GLOG_CHECK(st);
    if (*notFitted) return STATUS_OK;

    std::array<std::uint16_t, 4> sides{};
    GLOG_CHECK(area->GetFrameSides(&sides));
    const std::uint32_t half = pen != nullptr ? static_cast<std::uint32_t>(pen->Width()) / 2 : 0;
    std::uint32_t borders = 0;
    std::uint32_t textWidth = wrap.width;
    std::uint32_t textHeight = wrap.height;
    // Only the low byte of a side's value decides whether it is framed. Each framed top or bottom
    // side adds half the pen width to the height. Example: pen width 35 gives half 17, so framing
    // top and bottom adds 34.
    if ((sides[GAREA_SIDE_LEFT] & 0xFF) != 0) {
      borders |= GPRNREG_BORDER_LEFT;
      textWidth += half;
    }
    if ((sides[GAREA_SIDE_RIGHT] & 0xFF) != 0) {
      borders |= GPRNREG_BORDER_RIGHT;
      textWidth += half;
    }
    if ((sides[GAREA_SIDE_TOP] & 0xFF) != 0) {
      borders |= GPRNREG_BORDER_TOP;
      textHeight += half;
    }
    if ((sides[GAREA_SIDE_BOTTOM] & 0xFF) != 0) {
      borders |= GPRNREG_BORDER_BOTTOM;
      textHeight += half;
    }
    (void)textWidth;

    BandRangeULong range;
    GLOG_CHECK(area->GetHeightRange(&range));
    std::uint32_t lower = 0;
    std::uint32_t upper = 0;
    GLOG_CHECK(range.GetLower(&lower));
    GLOG_CHECK(range.GetUpper(&upper));
    const auto available = static_cast<std::uint64_t>(spaceHeight);
    // The range bounds are percentages of the remaining space's height. Example: height 20000 with
    // range 5 to 20 gives least 1000 and greatest 4000. A text of 1200 is placed 1200 high; a text
    // of 5000 does not fit.
    const std::uint64_t least = lower * available / 100;
    const std::uint64_t greatest = upper * available / 100;
    if (greatest < textHeight) {
      *notFitted = true;
      return STATUS_OK;
    }
    // The area is never lower than the range's lower bound.
    const auto h = static_cast<std::int64_t>(std::max<std::uint64_t>(textHeight, least));

    std::int32_t placement = 0;
    GLOG_CHECK(area->GetPlacement(&placement));
    GWgdiRect rect;
    // A top area is cut off the top of the space. Example: top 27700, bottom 2000 and h 1200 give
    // an area from 27700 to 26500, and the space's top becomes 26500. If h would reach the bottom,
    // the area takes the whole space and the space collapses to zero height.
    if (placement == GAREA_PLACE_TOP) {
      if (space->bottom < space->top - h) {
        rect = {space->left, space->top, space->right, static_cast<std::int32_t>(space->top - h)};
        space->top = static_cast<std::int32_t>(space->top - h);
      } else {
        rect = *space;
        space->top = space->bottom;
      }
    } else if (placement == GAREA_PLACE_BOTTOM) {
      // Mirrors the top case from the bottom edge upward.
      if (space->bottom + h < space->top) {
        rect = {space->left, static_cast<std::int32_t>(space->bottom + h), space->right, space->bottom};
        space->bottom = static_cast<std::int32_t>(space->bottom + h);
      } else {
        rect = *space;
        space->bottom = space->top;
      }
    } else {
      return GLOG_TRACE(STATUS_FAILURE);
    }

    // space is already updated at this point, so a measuring pass shrinks the space exactly as a
    // drawing pass does.
    if (draw) {
      std::int32_t alignment = 0;
      GLOG_CHECK(area->GetAlignment(&alignment));
      std::uint32_t flags = 0;
      if (alignment == GAREA_ALIGN_CENTRE) {
        flags = GPRNREG_ALIGN_CENTRE;
      } else if (alignment == GAREA_ALIGN_RIGHT) {
        flags = GPRNREG_ALIGN_RIGHT;
      } else if (alignment != GAREA_ALIGN_LEFT) {
        return GLOG_TRACE(STATUS_FAILURE);
      }
      // A collapsed rectangle, such as one left after an earlier area took the whole space, adds
      // no region.
      const bool empty = rect.left == rect.right || rect.top == rect.bottom;
      if (!empty) {
        GPrintRegion* created = nullptr;
        GLOG_CHECK(GPrnreg_CreateTextRegion(&created));
        PtrPrnregItem region;
        const Status held = region.Assign(created);
        // If the holder fails to take the new region, it does not own it, so it is deleted here.
        if (held != STATUS_OK) {
          delete created;
          return GLOG_TRACE(held);
        }
        GLOG_CHECK(static_cast<GPrintTextRegion*>(created)->Set(rect, wrap.wrapped, flags, pen, nullptr, font, borders));
        GLOG_CHECK(list.Pointee()->Add(region));
      }
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GPagePrinter::EndLayout() {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (!laidOut_) return GLOG_TRACE(STATUS_PGFAC_NOT_LAID_OUT);
  // Cleared before the releases, so the printer counts as not laid out even when a later step
  // fails.
  laidOut_ = false;
  if (pen_.Delete() != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
  try {
    GLOG_CHECK(template_.Pointee()->ReleaseFonts());
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(GPageFactory::EndLayout());
  return STATUS_OK;
}

Status GPagePrinter::End() {
  if (!begun_) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // A layout in force is ended first, so the pen and fonts are released before the factory level.
  // begun_ is cleared only when both steps succeed.
  if (laidOut_) GLOG_CHECK(EndLayout());
  GLOG_CHECK(GPageFactory::End());
  begun_ = false;
  return STATUS_OK;
}
