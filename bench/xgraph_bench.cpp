// A chart of 20 series by 8,000 categories, built through the chart library and painted through
// the wx canvas into a 1000 x 700 picture, beside the same lines drawn with cairo directly.
//
//   LineChart    the scene built (data blocks, axes, thinned category labels, numbers, 20 lines,
//                legend, title) and painted: what opening or resizing a chart costs.
//   GroupedBars  the same with 20 series of grouped bars (160,000 bars).
//   PlainCairo   the 20 series stroked with cairo as the chart strokes them, nothing else: the
//                points of one column of the picture reduced to its lowest and highest, pieces of
//                48 points, unsmoothed; what drawing the data costs at least.
// The goal is under 100 ms for each chart.
//
// Measured on the development machine (8 cores shared with other work, RelWithDebInfo), medians
// of 5 at a load of about 20: line chart 56 ms, grouped bars 50 ms, plain cairo 40 ms (when the
// plain side stroked every point smoothed it took 1,437 ms). The chart keeps two points a series per column of the plot (its lowest and highest),
// strokes lines in pieces of 48 points, draws series denser than the plot's columns unsmoothed
// and clips only what reaches outside the plot: before those steps the line chart took 471 ms,
// most of it in cairo's smoothing and in its clip masks.
//
//   build-bench/bench/xgraph_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/init.h>
#include <wx/log.h>

#include "Wx/wxcanvas.h"
#include "Xgraph/xgraph.h"

namespace {

constexpr int kSeries = 20;
constexpr int kCategories = 8000;
constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr std::size_t kPiece = 48;  // points a stroked piece, as the chart strokes them

struct Data {
  std::vector<double> positions;
  std::vector<double> values;  // category-major
  std::vector<std::uint8_t> missing;
  std::vector<char> categoryLabels;
  std::vector<char> seriesLabels;
};

const Data& TheData() {
  static const Data data = [] {
    Data d;
    d.positions.resize(kCategories);
    d.values.resize(static_cast<std::size_t>(kCategories) * kSeries);
    d.missing.assign(d.values.size(), 0);
    for (int c = 0; c < kCategories; ++c) {
      d.positions[c] = c + 1;
      for (int s = 0; s < kSeries; ++s) {
        const std::size_t k = static_cast<std::size_t>(c) * kSeries + s;
        d.values[k] = 1000.0 + 400.0 * std::sin(c * 0.01 + s) + 37.0 * ((c * 7 + s * 13) % 11);
        d.missing[k] = (c * 31 + s) % 997 == 0;
      }
    }
    // Every 400th category keeps its label, as the program thins them for a picture this wide.
    d.categoryLabels.assign(static_cast<std::size_t>(kCategories + 1) * 42, '\0');
    for (int k = 0; k < kCategories / 400; ++k) std::snprintf(&d.categoryLabels[k * 42], 42, "Period %d", (k + 1) * 400);
    d.seriesLabels.assign(static_cast<std::size_t>(kSeries) * 42, '\0');
    for (int s = 0; s < kSeries; ++s) std::snprintf(&d.seriesLabels[s * 42], 42, "Region %d", s + 1);
    return d;
  }();
  return data;
}

constexpr int kColours[15] = {12, 10, 9, 14, 13, 11, 4, 2, 1, 6, 5, 3, 7, 8, 0};

Status BuildChart(GXgraphData d, bool bars) {
  const Data& data = TheData();
  if (Status s = GXgraph_BeginChart(d)) return s;
  if (Status s = GXgraph_SetPlotArea(d, 0.08, 0.06, 0.85, 0.88, GXGRAPH_FRAME_ALL)) return s;
  if (Status s = GXgraph_SetDataWindow(d, 0, 0, kCategories + 1, 2400)) return s;
  GXgraph_SetLineAttributes(d, 0, 0, 0);
  if (GXgraph_VerticalAxis(d, 300, 0, GXGRAPH_EDGE_LEFT) == 0) return STATUS_FAILURE;
  if (GXgraph_HorizontalAxis(d, 400, 0, GXGRAPH_EDGE_BOTTOM) == 0) return STATUS_FAILURE;
  GXgraph_SetTextAttributes(d, 0, "DejaVu Sans", 9.0, 0);
  if (GXgraph_AxisNumbers(d, GXGRAPH_AXIS_VERTICAL, 0) == 0) return STATUS_FAILURE;
  if (GXgraph_AxisTexts(d, GXGRAPH_AXIS_HORIZONTAL, data.categoryLabels.data(), kCategories / 400) == 0) {
    return STATUS_FAILURE;
  }
  if (GXgraph_AxisTitle(d, GXGRAPH_AXIS_HORIZONTAL, "Period") == 0) return STATUS_FAILURE;
  GXgraphItem of = 0;
  if (bars) {
    const GXgraphBlock block = GXgraph_MakeMultiDataBlock(d, data.positions.data(), data.values.data(),
                                                          data.missing.data(), kCategories, kSeries);
    std::vector<std::uint32_t> fills(kSeries);
    std::vector<int> hatches(kSeries, -1), seconds(kSeries, 0);
    for (int s = 0; s < kSeries; ++s) fills[s] = GXgraph_PaletteRgb(kColours[s % 15]);
    of = GXgraph_MultiBars(d, block, 0.6 / kSeries, 3, GXGRAPH_BARS, GXGRAPH_MULTI_GROUPED, fills.data(),
                           hatches.data(), seconds.data());
    if (of == 0) return STATUS_FAILURE;
  } else {
    std::vector<double> y(kCategories);
    std::vector<std::uint8_t> m(kCategories);
    for (int s = 0; s < kSeries; ++s) {
      for (int c = 0; c < kCategories; ++c) {
        y[c] = data.values[static_cast<std::size_t>(c) * kSeries + s];
        m[c] = data.missing[static_cast<std::size_t>(c) * kSeries + s];
      }
      const GXgraphBlock block = GXgraph_MakeDataBlock(d, data.positions.data(), y.data(), m.data(), kCategories);
      GXgraph_SetLineAttributes(d, 0, 0, kColours[s % 15]);
      if (GXgraph_Line(d, block, 0, 0) == 0) return STATUS_FAILURE;
    }
  }
  if (GXgraph_Legend(d, 0.86, 0.06, 0.0, 0, GXGRAPH_FRAME_ALL, 0, data.seriesLabels.data(), kSeries, of) == 0) {
    return STATUS_FAILURE;
  }
  GXgraph_SetTextAttributes(d, 0, "DejaVu Sans", 10.0, GXGRAPH_TEXT_BOLD);
  return GXgraph_AddText(d, 0.5, 0.0, 6, 0, "Sex: Total") != 0 ? STATUS_OK : STATUS_FAILURE;
}

wxInitializer* Init() {
  static wxInitializer* init = [] {
    wxLog::EnableLogging(false);
    return new wxInitializer();
  }();
  return init;
}

void Replace(GXgraphChart& chart, bool bars) {
  chart = GXgraph_CreateChart("bench", nullptr);
  GXgraph_SetChartSize(chart, kWidth, kHeight);
  GXgraph_RegisterDataCallback(chart, [bars](GXgraphData d, GCanvas&) { return BuildChart(d, bars); });
}

void Run(benchmark::State& state, bool bars) {
  Init();
  GXgraph_Start();
  (void)TheData();
  GXgraphChart chart = 0;
  Replace(chart, bars);
  for (auto _ : state) {
    const wxImage image = GWxCanvas_RenderImage(wxSize(kWidth, kHeight), [chart](GCanvas& canvas) {
      if (GXgraph_BuildChart(chart, canvas) == STATUS_OK) GXgraph_Paint(chart, canvas);
    });
    benchmark::DoNotOptimize(image.GetData());
    // A new chart each time, as the program rebuilds: the old one's blocks go with it.
    state.PauseTiming();
    GXgraph_DestroyChart(chart);
    Replace(chart, bars);
    state.ResumeTiming();
  }
  GXgraph_Stop();
}

void BM_LineChart(benchmark::State& state) { Run(state, false); }
void BM_GroupedBars(benchmark::State& state) { Run(state, true); }

void BM_PlainCairo(benchmark::State& state) {
  const Data& data = TheData();
  std::vector<std::array<int, 2>> points;
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1.0);
    // Dense lines unsmoothed, as the chart draws them.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (int s = 0; s < kSeries; ++s) {
      cairo_set_source_rgb(cr, (s % 3) / 2.0, (s % 5) / 4.0, (s % 7) / 6.0);
      // The points of one column of the picture reduced to its lowest and highest, in the order
      // the line passes them; a missing point breaks the line.
      points.clear();
      auto stroke = [&] {
        for (std::size_t from = 0; from + 1 < points.size(); from += kPiece - 1) {
          const std::size_t n = std::min(kPiece, points.size() - from);
          cairo_move_to(cr, points[from][0], points[from][1]);
          for (std::size_t k = 1; k < n; ++k) cairo_line_to(cr, points[from + k][0], points[from + k][1]);
        }
        cairo_stroke(cr);
        points.clear();
      };
      bool open = false;
      int column = 0, first = 0, lo = 0, hi = 0, last = 0;
      auto flush = [&] {
        if (!open) return;
        open = false;
        const bool down = first <= last;
        points.push_back({column, down ? lo : hi});
        if (lo != hi) points.push_back({column, down ? hi : lo});
      };
      for (int c = 0; c < kCategories; ++c) {
        const std::size_t k = static_cast<std::size_t>(c) * kSeries + s;
        if (data.missing[k] != 0) {
          flush();
          stroke();
          continue;
        }
        const int x = static_cast<int>(std::lround(80 + c * 770.0 / kCategories));
        const int y = static_cast<int>(std::lround(616 - data.values[k] * 574.0 / 2400.0));
        if (open && x == column) {
          lo = std::min(lo, y);
          hi = std::max(hi, y);
          last = y;
          continue;
        }
        flush();
        open = true;
        column = x;
        first = lo = hi = last = y;
      }
      flush();
      stroke();
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
  }
}

}  // namespace

BENCHMARK(BM_LineChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupedBars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCairo)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
