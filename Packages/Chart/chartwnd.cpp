/*
 * Builds the chart engine's scene for a chart record and opens the engine chart for a view window.
 * GMarvix_OpenChartControl closes any earlier chart of the record, creates an engine chart,
 * registers GMarvix_BuildChart as its data callback and builds it once on the given device. The
 * build rereads values and labels, scales and lays out the record, then adds axes, series, legend,
 * title lines and footnote in that order, keeping each engine item id in the record and its status
 * in buildStatus. Series go through GMarvix_DrawChartSeries, which makes one pie, one
 * single-series block, one multi-series block or one block per series. Record values are stored
 * category by category, with one entry per series inside each category.
 */
#include "Chart/chartwnd.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Marvix/swatch.h"
#include "Xgraph/xgraph.h"

namespace {

// Turns an int32 index into a vector index. A negative index becomes a very large size_t, so the
// size checks in DrawOne treat it as out of range.
std::size_t At(std::int32_t i) { return static_cast<std::size_t>(i); }

// The engine's label block: entries of GCHART_LABEL_SIZE bytes, each a zero-terminated text.
std::vector<char> LabelBlock(const std::vector<std::string>& labels) {
  // The block starts zero-filled and each copy stops one byte short of an entry, so every entry
  // ends in a zero byte. With a GCHART_LABEL_SIZE of 16, two labels fill 32 bytes and the second
  // starts at byte 16; a 20-character label keeps its first 15 characters, and byte 15 stays zero.
  std::vector<char> block(labels.size() * GCHART_LABEL_SIZE, '\0');
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string& t = labels[i];
    std::copy_n(t.data(), std::min<std::size_t>(t.size(), GCHART_LABEL_SIZE - 1), block.data() + i * GCHART_LABEL_SIZE);
  }
  return block;
}

// Sets the engine's current text attributes, which the next text item added through data takes. A
// refusal from the engine is returned through GLOG_CHECK.
Status SetText(std::int32_t data, const ChartFont& font) {
  GLOG_CHECK(GXgraph_SetTextAttributes(data, font.colour, font.face.c_str(), font.points, font.style));
  return STATUS_OK;
}

// Single bars count as three-dimensional through GCHART_3D_BARS, grouped bars through GCHART_DEEP.
// Both BarStyle and the flat-horizontal check in GMarvix_BuildChart use this test.
bool ThreeDimensionalBars(const ChartRecord& r) {
  return (r.kind == GCHART_BAR && (r.style & GCHART_3D_BARS) != 0) ||
         (r.kind == GCHART_GROUP_BARS && (r.style & GCHART_DEEP) != 0);
}

// The style flags are added to GXGRAPH_BARS, so a horizontal three-dimensional bar chart gets all
// three flags.
std::int32_t BarStyle(const ChartRecord& r) {
  std::int32_t style = GXGRAPH_BARS;
  if (ThreeDimensionalBars(r)) style += GXGRAPH_BARS_3D;
  if (r.Horizontal()) style += GXGRAPH_BARS_HORIZONTAL;
  return style;
}

// One series of kinds 60 to 63 from block; its item id, 0 when the engine refused it.
GXgraphItem DrawOne(const ChartRecord& r, std::int32_t data, GXgraphBlock block, std::int32_t n) {
  // The caller must have checked attributes for null; GMarvix_DrawChartSeries does so before it
  // reaches this function.
  const ChartAttributes& a = *r.attributes;
  switch (r.kind) {
    case GCHART_LINE: {
      // Line, scatter and line-marker attributes are kept per series. A series index past their
      // end gives 0, which the callers report as a failed series.
      if (At(n) >= a.line.size()) return 0;
      const ChartLineAttr& l = a.line[At(n)];
      // The line attributes are engine state, so they must be set right before the item that takes
      // them up.
      if (GXgraph_SetLineAttributes(data, l.pen, l.weight, l.colour) != STATUS_OK) return 0;
      return GXgraph_Line(data, block, l.flagB, l.flagA);
    }
    case GCHART_BAR:
      // A single-bar chart has one set of bar attributes, and every series index draws with it.
      return GXgraph_Bars(data, block, a.bar.width, GXGRAPH_EDGES_ALL, BarStyle(r), a.bar.fill, a.bar.hatch,
                          a.bar.second);
    case GCHART_SCATTER: {
      if (At(n) >= a.scatter.size()) return 0;
      const ChartScatterAttr& s = a.scatter[At(n)];
      return GXgraph_Markers(data, block, s.marker, s.colour, s.size, s.flagC == 0 ? 1 : 0, s.flagD);
    }
    case GCHART_LINE_MARKER: {
      if (At(n) >= a.lineMarker.size()) return 0;
      const ChartLineMarkerAttr& m = a.lineMarker[At(n)];
      if (GXgraph_SetLineAttributes(data, m.pen, m.weight, m.lineColour) != STATUS_OK) return 0;
      return GXgraph_LineMarkers(data, block, m.marker, m.markerColour, m.size, m.flagE == 0 ? 1 : 0);
    }
    default:
      return 0;
  }
}

}  // namespace

// Returns at once when the sets already exist, so a second call made during the same build reuses
// them. GMarvix_BuildChart calls GMarvix_FreeChartData before each build so that the blocks are
// made again from new values.
Status GMarvix_MakeSeriesSets(ChartRecord* r, std::int32_t data) {
  if (!r->seriesSets.empty()) return STATUS_OK;
  const std::int32_t s = r->seriesCount;
  const std::int32_t n = r->categoryCount;
  r->seriesSets.assign(At(s), 0);
  r->seriesItemIds.assign(At(s), 0);
  std::vector<double> values(At(n));
  std::vector<std::uint8_t> missing(At(n));
  for (std::int32_t i = 0; i < s; ++i) {
    for (std::int32_t c = 0; c < n; ++c) {
      // Picks series i out of the category-major store. With 3 series, category 2 of series 1 is
      // at k = 2*3 + 1 = 7.
      const std::size_t k = At(c) * At(s) + At(i);
      values[At(c)] = r->values[k];
      missing[At(c)] = r->missing[k];
    }
    // For a horizontal chart the values go on x and the category positions on y.
    const bool swap = r->Horizontal();
    r->seriesSets[At(i)] = GXgraph_MakeDataBlock(data, swap ? values.data() : r->positions.data(),
                                                 swap ? r->positions.data() : values.data(), missing.data(), n);
    // The sets made before the refused one stay in seriesSets.
    if (r->seriesSets[At(i)] == 0) return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

// Category c sits at position c+1, so that with the category axis at 0 to categoryCount+1 each
// category has one unit of margin on both sides.
Status GMarvix_DrawChartSeries(ChartRecord* r, std::int32_t data) {
  if (r->attributes == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const ChartAttributes& a = *r->attributes;
  const std::int32_t n = r->categoryCount;
  r->positions.resize(At(n));
  for (std::int32_t i = 0; i < n; ++i) r->positions[At(i)] = i + 1;
  // Grouped bars and stacked lines draw all their series as one engine item from one multi-series
  // block. Their orientation reaches the engine only through BarStyle, so the x and y arrays are
  // not swapped for them.
  const bool multiDraw = r->kind == GCHART_GROUP_BARS || r->kind == GCHART_STACKED_LINE;
  const bool swap = r->Horizontal() && !multiDraw;

  if (!r->ManySeries()) {
    if (r->Pie()) {
      const bool threeD = (r->style & GCHART_3D_PIE) != 0;
      const double h = r->plotArea[3] - r->plotArea[1];
      const double w = r->plotArea[2] - r->plotArea[0];
      // The pie's size comes from the plot area's height h and width w. For example, with h 0.6
      // and w 0.8 a flat pie gets 0.9*min(0.6, 0.8) = 0.54, and a three-dimensional pie gets
      // 0.9*min(0.798, 0.571) ≈ 0.514.
      const double size = threeD ? 0.9 * std::min(1.333 * h, w / 1.4) : 0.9 * std::min(h, w);
      r->seriesItem = GXgraph_Pie(data, r->values.data(), r->missing.data(), n,
                                  threeD ? GXGRAPH_PIE_3D : GXGRAPH_PIE_2D, 0.0, 1, size, 0.5, threeD ? 0.4 : 0.5,
                                  a.fills.data(), a.seconds.data(), a.hatches.data(), a.explodes.data());
    } else {
      r->dataSet = GXgraph_MakeDataBlock(data, swap ? r->values.data() : r->positions.data(),
                                         swap ? r->positions.data() : r->values.data(), r->missing.data(), n);
      if (r->dataSet == 0) return GLOG_TRACE(STATUS_FAILURE);
      // A single series draws with series index 0 of the per-series attributes.
      r->seriesItem = DrawOne(*r, data, r->dataSet, 0);
    }
    if (r->seriesItem == 0) return GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }

  if (multiDraw) {
    // A multi-series block left from an earlier call is reused; it is made only when dataSet is 0.
    if (r->dataSet == 0) {
      r->dataSet = GXgraph_MakeMultiDataBlock(data, r->positions.data(), r->values.data(), r->missing.data(), n,
                                              r->seriesCount);
    }
    if (r->dataSet == 0) return GLOG_TRACE(STATUS_FAILURE);
    if (r->kind == GCHART_GROUP_BARS) {
      const std::int32_t mode = (r->style & GCHART_STACKED) != 0 ? GXGRAPH_MULTI_STACKED
                                : (r->style & GCHART_DEEP) != 0  ? GXGRAPH_MULTI_DEEP
                                                                 : GXGRAPH_MULTI_GROUPED;
      // Grouped bars share the category's bar width among the series: with barWidth 0.8 and 4
      // series, each bar is 0.2 wide. Stacked and deep bars each take the full width.
      const double w = mode == GXGRAPH_MULTI_GROUPED ? a.barWidth / r->seriesCount : a.barWidth;
      r->seriesItem = GXgraph_MultiBars(data, r->dataSet, w, GXGRAPH_EDGES_ALL, BarStyle(*r), mode, a.fills.data(),
                                        a.hatches.data(), a.seconds.data());
    } else {
      r->seriesItem = GXgraph_StackedLines(data, r->dataSet, a.flagB, a.pens.data(), a.thirds.data(),
                                           a.colours.data());
    }
    if (r->seriesItem == 0) return GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }

  // Every other many-series chart gets one block per series and one item per series, with ids kept
  // in seriesItemIds.
  GLOG_CHECK(GMarvix_MakeSeriesSets(r, data));
  for (std::int32_t i = 0; i < r->seriesCount; ++i) {
    r->seriesItemIds[At(i)] = DrawOne(*r, data, r->seriesSets[At(i)], i);
    if (r->seriesItemIds[At(i)] == 0) return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

Status GMarvix_BuildChart(ViewState* vs, ChartRecord* r, std::int32_t data, GCanvas& device) {
  // Every path out of the lambda, including the GLOG_CHECK returns, ends in buildStatus, which
  // Paint checks before it paints.
  auto build = [&]() -> Status {
    GLOG_CHECK(GXgraph_BeginChart(data));
    if (vs == nullptr || vs->owner == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    std::int32_t dimensions = 0;
    GLOG_CHECK(vs->owner->GetDimensionCount(&dimensions));
    // The dimension count is capped at GCHART_DIMENSIONS, the number of title slots that the loop
    // at the end fills.
    dimensions = std::min(dimensions, GCHART_DIMENSIONS);
    r->dataHandle = data;
    // All item ids are reset first, so a build that stops part way leaves 0 for each item it did
    // not make; GMarvix_UpdateChartTitleItems and Describe rely on these zeros.
    r->titleItems = {};
    r->seriesItem = r->xAxisItem = r->yAxisItem = 0;
    r->categoryAxisLabelsItem = r->valueAxisFormatItem = r->axisTitleItem = r->legendItem = r->footnoteItem = 0;

    const std::int32_t a = r->SeriesPerCategory();
    // The product is taken in 64 bits so that a large category count cannot overflow before the
    // limit check.
    if (static_cast<std::int64_t>(a) * r->categoryCount > GCHART_MAX_VALUES) return GLOG_TRACE(STATUS_FAILURE);
    // Blocks of an earlier build go first: the engine's blocks are made again from new values.
    GMarvix_FreeChartData(r, false, false);
    GLOG_CHECK(GMarvix_ReadChartValues(vs, r));
    GLOG_CHECK(GMarvix_ReadChartLabels(vs, r));

    ChartAxis& categoryAxis = r->Horizontal() ? r->yAxis : r->xAxis;
    ChartAxis& valueAxis = r->Horizontal() ? r->xAxis : r->yAxis;
    ChartAxisText& categoryText = r->Horizontal() ? r->yAxisText : r->xAxisText;
    ChartAxisText& valueText = r->Horizontal() ? r->xAxisText : r->yAxisText;
    categoryAxis.minimum = 0;
    // For example, with 5 categories the category axis runs from 0 to 6 with a step of 1, matching
    // positions 1 to 5.
    categoryAxis.maximum = r->categoryCount + 1;
    categoryAxis.step = 1;
    // The value axis is scaled again when autoScale is set, or when it has no limits yet (both
    // minimum and maximum are 0).
    if (r->autoScale != 0 || (valueAxis.minimum == 0 && valueAxis.maximum == 0)) {
      GMarvix_ScaleValueAxis(r, &valueAxis.minimum, &valueAxis.maximum, &valueAxis.step, &valueText.decimals);
    }
    // These copies are taken before GMarvix_SetDataWindow, which may change the axes. The step is
    // restored from vstep, and vmax serves as the data note below.
    const double vmin = valueAxis.minimum;
    const double vmax = valueAxis.maximum;
    const double vstep = valueAxis.step;

    int width = 0, height = 0;
    GLOG_CHECK(GXgraph_GetChartSize(GXgraph_ChartOfData(data), &width, &height));
    const GChartMetrics metrics{width, height, device.PixelsPerInch(), &device};
    // The legend texts the layout measures are the category labels for a pie and the series labels
    // otherwise, the same texts the legend gets below.
    GLOG_CHECK(GMarvix_LayoutChart(r, dimensions, metrics, r->Pie() ? &r->categoryLabels : &r->seriesLabels));
    if (GXgraph_SetPlotArea(data, r->plotArea[0], r->plotArea[1], r->plotArea[2], r->plotArea[3],
                            GXGRAPH_FRAME_ALL) != STATUS_OK) {
      // A plot area the engine refuses (a window too small for it) names its failure.
      return GLangm_SetErrorText(GCHART_TEXT_OPEN_FAILED, GCHART_PLOT_REFUSED, GCHART_PLOT_REFUSED);
    }
    if (!r->Pie()) {
      GCanvasRect plot;
      GLOG_CHECK(GXgraph_GetPlotRect(data, &plot));
      // The plot's width-to-height ratio, taken as 1 when the plot has no height.
      const double ratio = plot.Height() > 0 ? static_cast<double>(plot.Width()) / plot.Height() : 1.0;
      GMarvix_SetDataWindow(r, vmin, vmax, ratio);
      // The value axis keeps its step over a three-dimensional data window.
      valueAxis.step = vstep;
      GLOG_CHECK(GXgraph_SetDataWindow(data, r->xAxis.minimum, r->yAxis.minimum, r->xAxis.maximum, r->yAxis.maximum));
      const bool flatHorizontal = r->Horizontal() && !ThreeDimensionalBars(*r);
      GLOG_CHECK(GXgraph_SetDataNote(data, flatHorizontal ? vmax : r->categoryCount));
      if (GMarvix_ChartLabelSteps(r, metrics) != 0) GLOG_TRACE(STATUS_FAILURE);

      // The engine's line attributes are set again before each axis, so that each axis takes its
      // own weight and colour.
      GLOG_CHECK(GXgraph_SetLineAttributes(data, 0, r->yAxis.lineWeight, r->yAxis.lineColour));
      r->yAxisItem = GXgraph_VerticalAxis(data, r->yAxis.step, r->yAxis.axisOption, GXGRAPH_EDGE_LEFT);
      GLOG_CHECK(GXgraph_SetLineAttributes(data, 0, r->xAxis.lineWeight, r->xAxis.lineColour));
      r->xAxisItem = GXgraph_HorizontalAxis(data, r->xAxis.step, r->xAxis.axisOption, GXGRAPH_EDGE_BOTTOM);
      if (r->xAxisItem == 0 || r->yAxisItem == 0) return GLOG_TRACE(STATUS_FAILURE);
    }
    std::string name;
    // The category dimension's name becomes the title of the category axis.
    GLOG_CHECK(vs->owner->GetDimensionName(r->categoryDim, &name));
    if (!r->Pie()) {
      const int valueCode = r->Horizontal() ? GXGRAPH_AXIS_HORIZONTAL : GXGRAPH_AXIS_VERTICAL;
      const int categoryCode = r->Horizontal() ? GXGRAPH_AXIS_VERTICAL : GXGRAPH_AXIS_HORIZONTAL;
      GLOG_CHECK(SetText(data, valueText));
      r->valueAxisFormatItem = GXgraph_AxisNumbers(data, valueCode, valueText.decimals);
      GLOG_CHECK(SetText(data, categoryText));
      // The label block must outlive the call to GXgraph_AxisTexts, so it is kept as a named
      // local.
      const std::vector<char> labels = LabelBlock(r->categoryLabels);
      r->categoryAxisLabelsItem = GXgraph_AxisTexts(data, categoryCode, labels.data(),
                                                    static_cast<int>(r->categoryLabels.size()), GCHART_LABEL_SIZE);
      GLOG_CHECK(SetText(data, r->axisTitleFont));
      r->axisTitleItem = GXgraph_AxisTitle(data, categoryCode, name.c_str());
      if (r->valueAxisFormatItem == 0 || r->categoryAxisLabelsItem == 0 || r->axisTitleItem == 0) {
        return GLOG_TRACE(STATUS_FAILURE);
      }
    }
    GLOG_CHECK(GMarvix_DrawChartSeries(r, data));

    if (r->HasLegend()) {
      const std::vector<std::string>& texts = r->Pie() ? r->categoryLabels : r->seriesLabels;
      const std::int32_t count = r->Pie() ? r->categoryCount : r->seriesCount;
      const std::vector<char> block = LabelBlock(texts);
      GLOG_CHECK(SetText(data, r->legendFont));
      // Kinds from GCHART_GROUP_BARS upward pass their series item to the legend. Other kinds pass
      // 0.
      const bool bound = r->kind >= GCHART_GROUP_BARS;
      r->legendItem = GXgraph_Legend(data, r->legendArea[0], r->legendArea[1], 0.0, 0, GXGRAPH_FRAME_ALL,
                                     r->legendRows, block.data(), count, bound ? r->seriesItem : 0,
                                     GCHART_LABEL_SIZE);
      if (r->legendItem == 0) return GLOG_TRACE(STATUS_FAILURE);
      // The engine's legend rectangle is read back into legendArea. The title lines below start
      // from its top when the legend is in place 7.
      GLOG_CHECK(GXgraph_GetLegendRect(data, r->legendItem, &r->legendArea[0], &r->legendArea[1], &r->legendArea[2],
                                       &r->legendArea[3]));
    }

    GLOG_CHECK(GMarvix_MakeChartTitleTexts(vs, r));
    GLOG_CHECK(SetText(data, r->titleFont));
    // There is one title line for each dimension that is neither the category dimension nor, with
    // many series, the series dimension. With 4 dimensions and many series, that gives lines = 2.
    const std::int32_t lines = dimensions - (r->ManySeries() ? 2 : 1);
    const double top = (r->legendPlace == 7 && r->legendItem != 0) ? r->legendArea[1] : r->plotArea[1];
    std::int32_t c = 0;
    for (std::int32_t i = 0; i < dimensions && lines > 0; ++i) {
      if (i == r->categoryDim || (r->ManySeries() && i == r->seriesDim)) continue;
      r->titleItems[At(i)] = GXgraph_AddText(data, 0.5, top * c / lines, GXGRAPH_ALIGN_CENTRE | GXGRAPH_ALIGN_TOP, 0,
                                             r->titleTexts[At(i)].c_str());
      if (r->titleItems[At(i)] == 0) return GLOG_TRACE(STATUS_FAILURE);
      ++c;
    }
    if (r->footnote != 0) {
      std::string footnote;
      GLOG_CHECK(GMarvix_FormatChartTitle(vs, &footnote));
      r->footnoteItem = GXgraph_AddText(data, 0.0, 1.0, GXGRAPH_ALIGN_LEFT | GXGRAPH_ALIGN_BOTTOM, GXGRAPH_TEXT_INSIDE,
                                        footnote.c_str());
      if (r->footnoteItem == 0) return GLOG_TRACE(STATUS_FAILURE);
    }
    return STATUS_OK;
  };
  // The status is stored before it is returned, so that a failed build makes Paint show only the
  // white background.
  r->buildStatus = build();
  return r->buildStatus;
}

// Replaces the text of existing title items in place, without a rebuild. Dimensions with no title
// item (id 0) are passed over.
Status GMarvix_UpdateChartTitleItems(ChartRecord* r) {
  for (std::int32_t i = 0; i < GCHART_DIMENSIONS && At(i) < r->titleTexts.size(); ++i) {
    if (r->titleItems[At(i)] != 0) {
      GLOG_CHECK(GXgraph_SetItemText(r->dataHandle, r->titleItems[At(i)], r->titleTexts[At(i)].c_str()));
    }
  }
  return STATUS_OK;
}

// A null record is ignored. Both handles are set to 0, so a second call does not reach the engine
// again, and Paint and Describe see no chart.
void GMarvix_CloseChartControl(ChartRecord* record) {
  if (record == nullptr) return;
  GMarvix_FreeChartData(record, false, false);
  if (record->chartHandle != 0) (void)GXgraph_DestroyChart(record->chartHandle);
  record->chartHandle = 0;
  record->dataHandle = 0;
}

Status GMarvix_ChartOpenFailed(Status st) {
  std::string pending;
  // A message already pending from the failing code is left as it is, so that it is the one shown.
  if (GLog_GetMessage(&pending) == STATUS_OK && !pending.empty()) return st;
  return GLangm_SetErrorText(GCHART_TEXT_OPEN_FAILED, st, st);
}

Status GMarvix_OpenChartControl(void* viewWindow, ViewState* vs, std::int32_t width, std::int32_t height,
                                GCanvas& device) {
  if (vs == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // The chart opened is the record of vs->currentChart, so callers that rebuild a given slot set
  // currentChart first.
  const std::int32_t slot = vs->currentChart;
  ChartRecord* r = GMarvix_ChartOfSlot(vs, slot);
  // Every failure after this point frees the slot and sets the open-failed text, unless a message
  // is already pending.
  auto fail = [&](Status st) {
    // The slot goes back: a chart that could not be opened holds none.
    GMarvix_FreeChartSlot(vs, slot);
    return GMarvix_ChartOpenFailed(st);
  };
  if (r == nullptr) return fail(GLOG_TRACE(STATUS_FAILURE));
  r->viewWindow = viewWindow;
  // An earlier engine chart of the record is destroyed first, so that reopening on a rebuild
  // replaces it rather than leaving it behind.
  GMarvix_CloseChartControl(r);
  // The engine chart is named after the numeric value of the window pointer.
  r->chartHandle = GXgraph_CreateChart(std::to_string(reinterpret_cast<std::uintptr_t>(viewWindow)).c_str(),
                                       viewWindow);
  if (r->chartHandle == 0) return fail(GLOG_TRACE(STATUS_FAILURE));
  const std::int32_t data = GXgraph_RegisterDataCallback(
      r->chartHandle, [vs, r](GXgraphData d, GCanvas& canvas) { return GMarvix_BuildChart(vs, r, d, canvas); });
  if (data == 0) return fail(GLOG_TRACE(STATUS_FAILURE));
  r->dataHandle = data;
  // Both sizes are at least 1, so a collapsed window still gets a chart.
  Status st = GXgraph_SetChartSize(r->chartHandle, std::max(width, 1), std::max(height, 1));
  if (st == STATUS_OK) st = GXgraph_BuildChart(r->chartHandle, device);
  if (st != STATUS_OK) return fail(GLOG_TRACE(st));
  // A successful open clears any pending rebuild mark, so the next paint only paints.
  r->sizePending = 0;
  return STATUS_OK;
}
