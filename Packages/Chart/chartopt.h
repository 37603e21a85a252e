// The chart dialogs without their windows: the options dialog's record, its enabled types and the
// defaults it stores in "Chart Options" of mvxt5.ini; the value-axis scale dialog's fields; the
// element dialogs' record of one series or slice; the linked dimensions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Chart/chart.h"
#include "Log/status.h"

inline constexpr TextId GCHART_TEXT_MAX_BELOW_MIN{67};
inline constexpr TextId GCHART_TEXT_STEP_NOT_POSITIVE{68};

// --- Options dialog ----------------------------------------------------------------------------

struct GChartOptionsRecord {
  std::int32_t autoScale = 0;
  std::int32_t footnote = 0;
  std::int32_t typeIndex = -1;  // row of the type table
  std::int32_t seriesCount = 0;
};

// Whether the type's button is enabled for a chart of seriesCount series.
bool GMarvix_ChartTypeOffered(std::int32_t row, std::int32_t seriesCount);
// The record of a chart; 5000 when its kind and style are no row of the type table.
[[nodiscard]] Status GMarvix_InitChartOptions(const ChartRecord& chart, GChartOptionsRecord* out);
// Copies the dialog's choice into the chart; a new type frees the data and makes new attributes.
// changed: the chart must be rebuilt.
void GMarvix_ApplyChartOptions(ChartRecord* chart, const GChartOptionsRecord& options, bool* changed);
// Writes ChartType (GroupChartType with two or more series), AutoScale and Footnote; 1 at the
// first write that fails.
int GMarvix_SaveChartDefaults(const GChartOptionsRecord& options);

// --- Scale dialog --------------------------------------------------------------------------------

struct GChartScaleFields {
  std::string minimum, maximum, step, option;
};
// Controls of the scale dialog.
inline constexpr int GCHART_SCALE_MIN = 2082;
inline constexpr int GCHART_SCALE_MAX = 2083;
inline constexpr int GCHART_SCALE_STEP = 2084;
inline constexpr int GCHART_SCALE_OPTION = 2085;
inline constexpr int GCHART_SCALE_AUTO = 2086;

GChartScaleFields GMarvix_FormatScaleFields(const ChartAxis& axis);
// Reads the fields into axis. A refused field leaves axis as it was and names the control to focus
// and the text to show: an invalid number (64), a maximum below the minimum (67), a typed step of
// zero or less (68). An empty field counts as 0; a maximum equal to the minimum becomes minimum + 1;
// an empty step, or one larger than the range, becomes the range.
bool GMarvix_ReadScaleFields(const GChartScaleFields& fields, ChartAxis* axis, int* badControl, TextId* text);

// --- Element dialogs -----------------------------------------------------------------------------

// Which dialog a series element of a chart opens.
enum class GChartElementDialog { None, Line, Bar, Scatter, LineMarker, Pie };
GChartElementDialog GMarvix_ElementDialogOfKind(std::int32_t kind);

// The single-record view of the attributes of series (or slice) index that the element dialogs
// edit; for the kinds that keep arrays it is filled from the arrays at the index and written back.
struct GChartElement {
  ChartLineAttr line;
  ChartBarAttr bar;
  ChartScatterAttr scatter;
  ChartLineMarkerAttr lineMarker;
  double explode = 0.0;
};
[[nodiscard]] Status GMarvix_GetChartElement(const ChartRecord& chart, std::int32_t index, GChartElement* out);
[[nodiscard]] Status GMarvix_SetChartElement(ChartRecord* chart, std::int32_t index, const GChartElement& element);
// The explode combo: entry trunc(fraction x 100) / 10 of 0%, 10%, ... 100%; back as entry x 0.1.
std::int32_t GMarvix_ExplodeEntry(double fraction);

// --- Linked dimensions ---------------------------------------------------------------------------

// Which boxes of the linked-dimensions dialog are enabled: not the category dimension and, with two
// or more series, not the series dimension.
bool GMarvix_LinkEditable(const ChartRecord& chart, std::int32_t dimension);
