// The marks shared by the owner-drawn lists of the chart and map dialogs, and the footnote text
// of charts and maps.
//
// A list entry is drawn as its sample (a colour, a pen style, a hatch, a marker) inside an outer
// frame and a focus frame: the outer frame is black when the entry is selected and in the window
// colour otherwise; the focus frame lies one unit inside it, grey (0x808080) when the entry has
// the focus and in the window colour otherwise. Drawing both with "off" erases them, so a list
// redraws only the frame whose state changed.
#pragma once

#include <string>

#include "Canvas/canvas.h"
#include "Log/status.h"

struct ViewState;

inline constexpr std::uint32_t GMARVIX_FOCUS_GREY = 0x808080;

// The outer frame on the edge of rect.
void GMarvix_DrawItemFrame(GCanvas& canvas, const GCanvasRect& rect, bool selected, std::uint32_t windowColour);
// The focus frame one unit inside rect.
void GMarvix_DrawItemFocus(GCanvas& canvas, const GCanvasRect& rect, bool focused, std::uint32_t windowColour);

// The footnote of a chart or a map: text 151 with the document name and the table title of the
// view (document name first). 5000 without a view model behind vs.
[[nodiscard]] Status GMarvix_FormatChartTitle(const ViewState* vs, std::string* out);
