// How a table view keeps its chart and map windows in step: the calls the table view, the base
// view and the view commands make on the charts (Chart/cview.h, Chart/chart.h) and the maps
// (Mapview/map.h) of a view state, without knowing those windows. The chart and map views carry
// them out.
#pragma once

#include <cstdint>

#include "Log/status.h"

struct ViewState;
class wxWindow;

// The number of chart slots of the view state that hold a chart.
std::int32_t GMarvix_CountChartSlotsInUse(const ViewState* vs);
// Closes every chart window of the table view (its structure is about to change).
[[nodiscard]] Status GMarvix_CloseChartWindows(ViewState* vs);
// A selection drag of a dimension window released outside it at the screen point x, y: when a
// chart window of the view state is shown there, the chart takes the dimension as a dropped
// dimension at that point. *dropped tells whether a chart took it.
[[nodiscard]] Status GMarvix_DropItemsOnChart(ViewState* vs, std::int32_t dimension, int x, int y, bool* dropped);
// After the time-series settings changed: new item lists, then every chart opens again.
[[nodiscard]] Status GMarvix_ReloadChartItems(ViewState* vs);
// The charts of a table view follow its changes: a changed current item of a linked dimension
// rereads the values (a pie is rebuilt), a changed label field rebuilds the chart; force redraws.
[[nodiscard]] Status GMarvix_UpdateChartWindows(ViewState* vs, bool force);
// Whether a map window of the view state is open.
bool GMarvix_HasMapWindows(const ViewState* vs);
// The items of the geographic dimension changed: every map on it is linked again and redrawn.
[[nodiscard]] Status GMarvix_RematchMapAreas(ViewState* vs);
// After a group expansion on dimension: every map of the view state on it shows the map around its
// own area, whose item becomes current in the view of viewWindow.
[[nodiscard]] Status GMarvix_SelectMapsOfDimension(ViewState* vs, wxWindow* viewWindow, std::int32_t dimension);
// Brings the linked maps of the view up to date (slot -1: all); unless forced only when a current
// item moved since the last refresh.
[[nodiscard]] Status GMarvix_UpdateMapWindows(ViewState* vs, std::int32_t slot, bool force);
