/*
 * Draws the two frames around an owner-drawn list entry and builds the footnote of a chart or a
 * map. Both frame functions go through Frame, which outlines a rectangle with a solid pen and a
 * null brush, so the sample inside the entry is left as it is. Passing the window colour instead
 * of black or grey paints over a frame that was drawn before. The footnote reads the owner's
 * document name and title, then formats text 151 with them.
 */
#include "Marvix/swatch.h"

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/qxfields.h"

namespace {

inline constexpr TextId kFootnoteText{151};

// The null brush keeps the rectangle hollow, so only the edge changes colour.
void Frame(GCanvas& canvas, const GCanvasRect& rect, std::uint32_t colour) {
  canvas.SetPen({colour, 0, GCanvasLineStyle::Solid});
  canvas.SetBrush({0, GCanvasFill::Null});
  canvas.DrawRectangle(rect);
}

}  // namespace

void GMarvix_DrawItemFrame(GCanvas& canvas, const GCanvasRect& rect, bool selected, std::uint32_t windowColour) {
  Frame(canvas, rect, selected ? GCanvas_Rgb(0, 0, 0) : windowColour);
}

void GMarvix_DrawItemFocus(GCanvas& canvas, const GCanvasRect& rect, bool focused, std::uint32_t windowColour) {
  const GCanvasRect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  // When shrinking by one unit on each side leaves no width or no height, nothing is drawn.
  if (inner.Width() <= 0 || inner.Height() <= 0) return;
  Frame(canvas, inner, focused ? GMARVIX_FOCUS_GREY : windowColour);
}

Status GMarvix_FormatChartTitle(const ViewState* vs, std::string* out) {
  // Each of the three pointers must be set, or the call fails before it reads anything.
  if (vs == nullptr || vs->owner == nullptr || out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  std::string document;
  std::string title;
  GLOG_CHECK(GMarvix_GetTitleAndDocumentName(vs->owner, &document, &title, 255));
  GLOG_CHECK(GLangm_FormatText(kFootnoteText, out, document, title));
  return STATUS_OK;
}
