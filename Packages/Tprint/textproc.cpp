/*
 * Measures and formats cell text on a device context, and turns placed text into print regions for
 * table printing. GTextFormatter is attached to a device context; SetWidth then reads the font's
 * margin and leading and fixes the usable width that Format wraps against. Format reports the
 * text's extent with side margins and per-line leading added. GTextMeasurer and GTextOutput point
 * a pass at the layout metrics: the first advances the progress phases, the second collects
 * regions into a print list. GPrintedPart swaps the print area's font into the device context
 * until RestoreFont selects the previous one again, and free routines supply item labels, font
 * figures and the line, dot and justification rules.
 */
#include <algorithm>
#include <cmath>

#include "Kview/kview.h"
#include "Log/log.h"
#include "Tprint/tprint_p.h"

// --- Formatter -----------------------------------------------------------------------------------

Status GTextFormatter::Attach(PtrWgdi& dc, bool wrap, std::uint32_t continuationIndent) {
  GLOG_CHECK(dc_.Assign(dc));
  wrap_ = wrap;
  indent_ = continuationIndent;
  return STATUS_OK;
}

// Font figures that cannot be read leave the previous margin and leading in place, yet the width
// is still applied before the failure is returned. Example: margin 10 and width 100 give a usable
// width of 80; width 20 leaves no room inside both margins, so usable_ becomes 0 and cellWidth_
// keeps its old value.
Status GTextFormatter::SetWidth(std::uint32_t width) {
  std::int32_t margin = 0;
  std::int32_t leading = 0;
  std::int32_t descent = 0;
  Status st = STATUS_OK;
  try {
    st = GTprint_GetFontMetrics(*dc_.Pointee(), &margin, &leading, &descent);
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (st == STATUS_OK) {
    margin_ = margin;
    leading_ = leading;
  }
  if (2 * static_cast<std::int64_t>(margin_) < static_cast<std::int64_t>(width)) {
    cellWidth_ = width;
    usable_ = width - 2 * static_cast<std::uint32_t>(margin_);
  } else {
    usable_ = 0;
  }
  if (st != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// Text wider than the usable width is wrapped only when wrapping is on; otherwise it stays one
// line and counts as fitting. The reported extent adds both side margins to the width and one
// leading per line to the height, e.g. a 3-line wrap 300 high with leading 20 reports 360.
Status GTextFormatter::Format(const std::string& text, bool* fits, std::uint32_t* width, std::uint32_t* height,
                              std::string* formatted, std::uint32_t* lines) {
  if (fits == nullptr || width == nullptr || height == nullptr || formatted == nullptr || lines == nullptr)
    return GLOG_TRACE(STATUS_NULL_POINTER);
  *fits = false;
  try {
    GWgdiDC& dc = *dc_.Pointee();
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    GLOG_CHECK(dc.GetTextSize(text, &w, &h));
    if (wrap_ && usable_ < w) {
      GWrapResult wrap;
      GLOG_CHECK(GGprint_WrapText(dc, text, indent_, usable_, &wrap));
      *fits = wrap.fits;
      *formatted = std::move(wrap.wrapped);
      *lines = wrap.lines;
      w = wrap.width;
      h = wrap.height;
    } else {
      *fits = true;
      *lines = 1;
      *formatted = text;
    }
    *height = h + static_cast<std::uint32_t>(leading_) * *lines;
    *width = w + 2 * static_cast<std::uint32_t>(margin_);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Does the same measurement as Format for callers that need only the fit and the extent; the
// wrapped text and line count are dropped.
Status GTextFormatter::FormatExtent(const std::string& text, bool* fits, std::uint32_t* width,
                                    std::uint32_t* height) {
  std::string formatted;
  std::uint32_t lines = 0;
  GLOG_CHECK(Format(text, fits, width, height, &formatted, &lines));
  return STATUS_OK;
}

// Gives the bare text extent, without the margins and leading that Format and AddMargins add.
Status GTextFormatter::Measure(const std::string& text, std::uint32_t* width, std::uint32_t* height) {
  try {
    GLOG_CHECK(dc_.Pointee()->GetTextSize(text, width, height));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Adds the margins and leading of a single line to a size from Measure, matching what Format
// reports for unwrapped text.
void GTextFormatter::AddMargins(std::uint32_t* width, std::uint32_t* height) const {
  *width += 2 * static_cast<std::uint32_t>(margin_);
  *height += static_cast<std::uint32_t>(leading_);
}

// --- Processors ----------------------------------------------------------------------------------

Status GTextMeasurer::BeginCountedPhase(GTablePrintMetrics* metrics, GTablePrintPhases* phases,
                                        std::uint64_t steps) {
  if (metrics == nullptr || phases == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  target = metrics;
  const Status st = phases->NextCounted(steps);
  // A cancellation is passed up untraced, so a user stopping the job is not logged as an error;
  // other failures are traced.
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  return STATUS_OK;
}

Status GTextMeasurer::BeginPhase(GTablePrintMetrics* metrics, GTablePrintPhases* phases) {
  if (metrics == nullptr || phases == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  target = metrics;
  const Status st = phases->Next();
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  return STATUS_OK;
}

// The output pass shares the layout metrics and holds counted references to the region list and
// device context that AddRegion writes to.
Status GTextOutput::Attach(GTablePrintMetrics* metrics, PtrPrnreg& list, PtrWgdi& dc) {
  if (metrics == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  target = metrics;
  GLOG_CHECK(list_.Assign(list));
  GLOG_CHECK(dc_.Assign(dc));
  return STATUS_OK;
}

Status GTextOutput::AddRegion(const GWgdiRect& rect, const std::string& text, std::uint32_t alignment,
                              const GWgdiPen* pen, PtrFont& font, std::uint32_t borders) {
  try {
    GPrintRegion* made = nullptr;
    GLOG_CHECK(GPrnreg_CreateTextRegion(&made));
    PtrPrnregItem region;
    // Until the counted pointer has taken the new region nothing owns it, so a failed Assign
    // deletes it here; after that the pointer releases it on every return path.
    const Status held = region.Assign(made);
    if (held != STATUS_OK) {
      delete made;
      return GLOG_TRACE(held);
    }
    // The region is filled before it is added, so a failed Set never reaches the list.
    GLOG_CHECK(static_cast<GPrintTextRegion*>(made)->Set(rect, text, alignment, pen, nullptr, font, borders));
    GLOG_CHECK(list_.Pointee()->Add(region));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// --- Printed part --------------------------------------------------------------------------------

Status GPrintedPart::Setup(GViewModel* view, bool selectionOnly, PtrPrintArea& area, PtrWgdi& dc,
                           GTablePrintMetrics* metrics, GTextFormatter* formatter, GTextProcessor* processor) {
  // The view, metrics, formatter and processor are stored as given, as plain pointers; the print
  // area's font is then selected into the device context, and the font it replaced is remembered
  // for RestoreFont.
  view_ = view;
  selectionOnly_ = selectionOnly;
  metrics_ = metrics;
  formatter_ = formatter;
  processor_ = processor;
  try {
    GLOG_CHECK(dc_.Assign(dc));
    GLOG_CHECK(area.Pointee()->GetFont(font_));
    GWgdiFont* previous = nullptr;
    GLOG_CHECK(dc_.Pointee()->SwapFont(font_.Pointee(), &previous));
    previous_ = previous;
    // Set only after the swap succeeded, so RestoreFont does nothing when Setup failed earlier.
    swapped_ = true;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GPrintedPart::RestoreFont() {
  if (!swapped_ || dc_.IsEmpty()) return STATUS_OK;
  // Cleared before the old font is selected, so a failed restore is not attempted again and a
  // second call does nothing.
  swapped_ = false;
  try {
    GLOG_CHECK(dc_.Pointee()->SelectFont(previous_));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// --- Shared routines -----------------------------------------------------------------------------

Status GTprint_GetItemText(GViewModel* view, std::int32_t dimension, std::int32_t field, std::uint32_t position,
                           bool selectionOnly, std::string* out) {
  if (view == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (dimension == GTPRINT_NO_DIMENSION) {
    out->clear();
    return STATUS_OK;
  }
  // With selectionOnly and a non-empty selection, position counts selected items and is mapped to
  // the visible position stored there, e.g. selection {4, 9} turns position 1 into 9. An empty
  // selection leaves position as the visible position, and a position past the selection's end
  // yields STATUS_INDEX_RANGE.
  auto visible = static_cast<std::int32_t>(position);
  if (selectionOnly) {
    ViewState* vs = nullptr;
    GLOG_CHECK(view->GetViewState(&vs));
    const std::vector<std::int32_t>& selection = vs->selections[static_cast<std::size_t>(dimension)];
    if (!selection.empty()) {
      if (position >= selection.size()) return GLOG_TRACE(STATUS_INDEX_RANGE);
      visible = selection[position];
    }
  }
  GLOG_CHECK(view->GetListedFieldText(dimension, field, visible, out));
  return STATUS_OK;
}

Status GTprint_GetFontMetrics(GWgdiDC& dc, std::int32_t* margin, std::int32_t* leading, std::int32_t* descent) {
  GWgdiTextMetrics tm;
  // The margin is half the average character width, the leading is the font's external leading and
  // the descent is the height below the ascent; the outputs stay untouched when the metrics cannot
  // be read.
  if (dc.GetTextMetrics(&tm) != STATUS_OK) return GLOG_TRACE(STATUS_FAILURE);
  *margin = tm.averageCharWidth / 2;
  *leading = tm.externalLeading;
  *descent = tm.height - tm.ascent;
  return STATUS_OK;
}

Status GTprint_GetFontMetricsWith(PtrFont& font, GWgdiDC& dc, std::int32_t* margin, std::int32_t* leading,
                                  std::int32_t* descent) {
  try {
    GWgdiFont* previous = nullptr;
    GLOG_CHECK(dc.SwapFont(font.Pointee(), &previous));
    Status st = GTprint_GetFontMetrics(dc, margin, leading, descent);
    // The previous font is put back even when measuring failed, and a measuring error takes
    // precedence over a restore error.
    const Status back = dc.SelectFont(previous);
    if (st == STATUS_OK) st = back;
    GLOG_CHECK(st);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GTprint_JustificationToAlignment(std::int32_t justification, std::uint32_t* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // On failure, *out is left as it was.
  if (justification < 0 || justification > 2) return GLOG_TRACE(STATUS_FAILURE);
  *out = static_cast<std::uint32_t>(justification);
  return STATUS_OK;
}

std::uint32_t GTprint_KeptLines(std::uint32_t height, std::uint32_t lines, std::uint32_t maximum) {
  if (lines == 0 || height <= maximum) return lines;
  // The line height is taken as the average height / lines. Example: 500 over 5 lines is 100 a
  // line, so a maximum of 120 keeps 1 line; height 100 in 1 line with maximum 50 gives 0, which is
  // raised to 1.
  const std::uint32_t line = height / lines;
  // A height smaller than the line count would make the line height 0 and divide by zero below;
  // such a label keeps all its lines.
  if (line == 0) return lines;
  return std::clamp<std::uint32_t>(maximum / line, 1, lines);
}

std::string GTprint_KeepLines(std::uint32_t n, const std::string& text) {
  std::size_t at = 0;
  for (std::uint32_t k = 0; k < n; ++k) {
    // Each search resumes just after the previous line feed. For "a\nb\nc\nd" and n 2 the feeds
    // are at 1 and 3, giving "a\nb"; n 0 yields an empty string.
    at = text.find('\n', k == 0 ? 0 : at + 1);
    if (at == std::string::npos) return text;
  }
  return n == 0 ? std::string() : text.substr(0, at);
}

void GTprint_SplitFirstLine(const std::string& text, std::string* first, std::string* rest) {
  const std::size_t lf = text.find('\n');
  if (lf == std::string::npos) {
    *first = text;
    rest->clear();
    return;
  }
  *first = text.substr(0, lf);
  *rest = text.substr(lf + 1);
  while (!rest->empty() && (rest->back() == '\n' || rest->back() == '\r')) rest->pop_back();
}

void GTprint_CutAtLineFeed(std::string* text) {
  const std::size_t lf = text->find('\n');
  if (lf != std::string::npos) text->erase(lf);
}

std::string GTprint_MakeDots(std::int32_t width, char dot, std::int32_t dotWidth, std::int32_t pairAdjustment) {
  if (dotWidth <= 0 || width < dotWidth) return {};
  // The first dot takes its full width and each further dot takes dotWidth + pairAdjustment,
  // floored at 1 so that a large negative adjustment cannot divide by zero. Example: width 1000,
  // dot 100 and adjustment -20 give (1000 - 100) / 80 + 1 = 12 dots.
  const std::int32_t step = std::max(1, dotWidth + pairAdjustment);
  return std::string(static_cast<std::size_t>((width - dotWidth) / step + 1), dot);
}
