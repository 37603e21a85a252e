// Painting maps: a generated map of 2,500 regions with 10^6 outline points (400 a region), coloured
// continuously, painted by the map library through the canvas into a 1,000 x 800 picture, beside
// the same polygons and colours drawn with plain wxDC calls into the same kind of picture; and four
// such maps in four windows (four map windows, four pictures), beside four plain drawings.
//
//   Repaint   the map already laid out (shapes kept in pixels): what every paint of a window costs
//   Layout    a paint after a resize: every outline converted to pixels again
//   Plain     wxDC::DrawPolygon of the pixel outlines with one solid brush per region
//
// Goal: within 1.3 times the plain drawing and under 100 ms a map.
//
//   xvfb-run -a build-bench/bench/mapdraw_bench --benchmark_min_time=1
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/app.h>
#include <wx/init.h>

#include "Langm/langm.h"
#include "Map/mapfmt.h"
#include "Map/orbismap.h"
#include "Nodex/nodex.h"
#include "Orbis/orbis.h"
#include "Qxmap/qxmap.h"
#include "Wx/wxcanvas.h"

#include "benchfiles.h"
#include "benchmap.h"

namespace {

constexpr int kSide = 50;      // regions: kSide * kSide
constexpr int kPitch = 600;    // map units between region centres
constexpr int kPoints = 400;   // points of each outline
constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr int kMaps = 4;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "mapdraw_bench: %s failed\n", what);
    std::exit(1);
  }
}

std::string Folder() {
  static const std::string dir = MakeBenchFolder("mapdraw_bench");
  return dir;
}

// A wavy ring of kPoints points inside its grid cell.
std::vector<GPoint> Ring(int col, int row) {
  std::vector<GPoint> out;
  const double cx = col * kPitch + kPitch / 2.0, cy = row * kPitch + kPitch / 2.0;
  for (int i = 0; i < kPoints; ++i) {
    const double a = 2 * M_PI * i / kPoints;
    const double r = kPitch * (0.42 + 0.05 * std::sin(7 * a));
    out.emplace_back(static_cast<int>(std::lround(cx + r * std::cos(a))), static_cast<int>(std::lround(cy + r * std::sin(a))));
  }
  return out;
}

struct Fixture {
  std::vector<std::unique_ptr<QxmapWindow>> maps;
  Fixture() {
    // The legend's numbers are written with the separators of the language bundle.
    ::setenv("MARVIX_RESOURCES", MARVIX_BENCH_BUNDLES, 0);
    Check(GLangm_Load(GLANGM_PREFIX) == STATUS_OK, "language bundles");
    Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine");
    Check(GNodex_SetCacheBudget(1000000) == STATUS_OK, "budget");
    GMap_InstallEngineHooks();
    const std::string path = Folder() + "/map.qxt";
    if (!std::filesystem::exists(path)) MakeGridMapFile(path, kSide, kPitch, Ring, Check);
    for (int m = 0; m < kMaps; ++m) {
      const QxmapRect place{0, 0, kWidth, kHeight};
      std::unique_ptr<QxmapWindow> w;
      Check(GQxmap_CreateMapWindow(0, path, &place, &w) == STATUS_OK, "window");
      std::int32_t key = -1;
      Check(GQxmap_ShowMap(w.get(), 0, &key) == STATUS_OK, "show");
      // Bilinear colours, no labels, the values the view would give.
      w->data->options = static_cast<std::uint16_t>((w->data->options & ~(QXMAP_OPT_PAINT_MODE | 0x0030)) | 5);
      for (QxmapArea& a : w->areas->areas) {
        a.hasValue = 1;
        a.value = a.key * (m + 1);
      }
      maps.push_back(std::move(w));
    }
  }
};

Fixture& Maps() {
  static Fixture fixture;
  return fixture;
}

void Paint(QxmapWindow* w, wxBitmap& bitmap) {
  wxMemoryDC dc(bitmap);
  GWxCanvas canvas(dc, 96.0);
  Check(GQxmap_PaintMap(w, canvas) == STATUS_OK, "paint");
}

// The plain side: the same pixel outlines and colours, drawn straight into a wxDC.
void PlainPaint(QxmapWindow* w, wxBitmap& bitmap) {
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(wxPen(wxColour(128, 128, 128)));
  std::vector<wxPoint> points;
  for (const QxmapArea& a : w->areas->areas) {
    const auto& s = a.shape;
    if (s.size() < 4) continue;
    points.resize(static_cast<std::size_t>(s[2]));
    for (int i = 0; i < s[2]; ++i) points[static_cast<std::size_t>(i)] = wxPoint(s[4 + 2 * i], s[5 + 2 * i]);
    dc.SetBrush(wxBrush(wxColour(a.colour & 0xFF, (a.colour >> 8) & 0xFF, (a.colour >> 16) & 0xFF)));
    dc.DrawPolygon(static_cast<int>(points.size()), points.data());
  }
}

void BM_RepaintOneMap(benchmark::State& state) {
  Fixture& fx = Maps();
  wxBitmap bitmap(kWidth, kHeight, 24);
  Paint(fx.maps[0].get(), bitmap);  // laid out once
  for (auto _ : state) Paint(fx.maps[0].get(), bitmap);
}
BENCHMARK(BM_RepaintOneMap)->Unit(benchmark::kMillisecond);

void BM_PlainOneMap(benchmark::State& state) {
  Fixture& fx = Maps();
  wxBitmap bitmap(kWidth, kHeight, 24);
  Paint(fx.maps[0].get(), bitmap);
  for (auto _ : state) PlainPaint(fx.maps[0].get(), bitmap);
}
BENCHMARK(BM_PlainOneMap)->Unit(benchmark::kMillisecond);

void BM_LayoutAndPaintOneMap(benchmark::State& state) {
  Fixture& fx = Maps();
  wxBitmap bitmap(kWidth, kHeight, 24);
  for (auto _ : state) {
    fx.maps[0]->data->relayout = true;
    Paint(fx.maps[0].get(), bitmap);
  }
}
BENCHMARK(BM_LayoutAndPaintOneMap)->Unit(benchmark::kMillisecond);

void BM_RepaintFourMaps(benchmark::State& state) {
  Fixture& fx = Maps();
  std::vector<wxBitmap> bitmaps(kMaps, wxBitmap(kWidth, kHeight, 24));
  for (int m = 0; m < kMaps; ++m) Paint(fx.maps[static_cast<std::size_t>(m)].get(), bitmaps[static_cast<std::size_t>(m)]);
  for (auto _ : state)
    for (int m = 0; m < kMaps; ++m) Paint(fx.maps[static_cast<std::size_t>(m)].get(), bitmaps[static_cast<std::size_t>(m)]);
}
BENCHMARK(BM_RepaintFourMaps)->Unit(benchmark::kMillisecond);

void BM_PlainFourMaps(benchmark::State& state) {
  Fixture& fx = Maps();
  std::vector<wxBitmap> bitmaps(kMaps, wxBitmap(kWidth, kHeight, 24));
  for (int m = 0; m < kMaps; ++m) Paint(fx.maps[static_cast<std::size_t>(m)].get(), bitmaps[static_cast<std::size_t>(m)]);
  for (auto _ : state)
    for (int m = 0; m < kMaps; ++m)
      PlainPaint(fx.maps[static_cast<std::size_t>(m)].get(), bitmaps[static_cast<std::size_t>(m)]);
}
BENCHMARK(BM_PlainFourMaps)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Bitmaps need the toolkit started as a program would.
  wxApp::SetInstance(new wxApp);
  int wxArgc = 1;
  Check(wxEntryStart(wxArgc, argv), "wx");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
