// The chart of a chart slot in the chart engine (Xgraph/xgraph.h): opening it for the record of
// the view's current slot and the data callback that builds the whole scene from the record
// (blocks, values and labels, scaling, layout, axes, series, legend, title lines and footnote).
//
// A chart is built when it is opened, with the measures of the device it will be painted on, and
// again whenever the record changes (the chart view rebuilds it after a resize or a new setting).
// A chart whose open or build fails gives its slot back, so a failure never uses up a slot.
#pragma once

#include <cstdint>

#include "Canvas/canvas.h"
#include "Chart/chart.h"
#include "Log/status.h"

struct ViewState;

// The plot-area refusal of the engine: the build ends with this status and text 63 pending.
inline constexpr Status GCHART_PLOT_REFUSED = STATUS_FAILURE;

// The failure of a chart that could not be opened: text 63 with the status, unless the failing
// code left a message of its own (a damaged file names itself), which is kept.
[[nodiscard]] Status GMarvix_ChartOpenFailed(Status st);

// Opens the chart of currentChart's slot for the window viewWindow, of width x height device units:
// creates the engine's chart, registers the data callback and builds the scene on device. On
// failure the slot is free again and the pending error text is text 63 or the failing code's own.
[[nodiscard]] Status GMarvix_OpenChartControl(void* viewWindow, ViewState* vs, std::int32_t width,
                                              std::int32_t height, GCanvas& device);
// Destroys the engine's chart of the record (the record and its slot stay).
void GMarvix_CloseChartControl(ChartRecord* record);

// The data callback: builds the scene of record through data on device. Its status goes to the
// record's buildStatus.
[[nodiscard]] Status GMarvix_BuildChart(ViewState* vs, ChartRecord* record, std::int32_t data, GCanvas& device);
// The series by kind. 0, or 5000 when the engine refused one.
[[nodiscard]] Status GMarvix_DrawChartSeries(ChartRecord* record, std::int32_t data);
// The per-series data blocks of a many-series chart drawn series by series.
[[nodiscard]] Status GMarvix_MakeSeriesSets(ChartRecord* record, std::int32_t data);
// New texts for the title lines of a chart whose values were reread.
[[nodiscard]] Status GMarvix_UpdateChartTitleItems(ChartRecord* record);
