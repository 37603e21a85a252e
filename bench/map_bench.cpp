// Maps: reading every entry and outline of a generated map of 10^4 regions through the map
// objects, beside reading the same components plainly through the record-file layer; and hit
// tests of random points.
//
// A map file's directory and entry table are single components (at most 65,500 bytes), so a map
// file holds at most about 4,000 map indexes and a map at most 2,729 entries: the 10^4 regions
// are four map files of 2,500 regions each, a 50 x 50 grid of hexagon-like octagons 600 units
// apart. The files stay open, with the application's component-cache budget.
//
//   Objects   GetMap, then GetEntry and GetPolygons for every key (the map and its entries are
//             made afresh each time: the entry table and every outline are read and decoded)
//   Plain     the entry table and every outline read with GNodex_ReadComponent, its points
//             decoded into a vector kept until the pass ends (as a painter holds its regions), summed
//   HitTest   10^6 random points over one map of 2,500 regions (the map held), HitTest each
//
//   build-bench/bench/map_bench --benchmark_min_time=1
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Map/mapfmt.h"
#include "Map/orbismap.h"
#include "Nodex/nodex.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

#include "benchfiles.h"
#include "benchmap.h"

namespace {

constexpr int kFiles = 4;
constexpr int kSide = 50;  // regions per file: kSide * kSide
constexpr int kPitch = 600;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "map_bench: %s failed\n", what);
    std::exit(1);
  }
}

std::string Folder() {
  static const std::string dir = MakeBenchFolder("map_bench");
  return dir;
}

std::vector<GPoint> Octagon(int col, int row) {
  const int x = col * kPitch, y = row * kPitch, s = kPitch, c = kPitch / 4;
  return {{x + c, y}, {x + s - c, y}, {x + s, y + c}, {x + s, y + s - c},
          {x + s - c, y + s}, {x + c, y + s}, {x, y + s - c}, {x, y + c}};
}

struct Fixture {
  std::vector<TableHandle> tables;
  Fixture() {
    Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine");
    Check(GNodex_SetCacheBudget(1000000) == STATUS_OK, "budget");
    GMap_InstallEngineHooks();
    for (int i = 0; i < kFiles; ++i) {
      const std::string path = Folder() + "/map" + std::to_string(i) + ".qxt";
      if (!std::filesystem::exists(path)) MakeGridMapFile(path, kSide, kPitch, Octagon, Check);
      TableHandle h = ORBIS_NO_TABLE;
      Check(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK, "open");
      tables.push_back(h);
    }
  }
};

Fixture& Files() {
  static Fixture fixture;
  return fixture;
}

void BM_ReadThroughObjects(benchmark::State& state) {
  Fixture& fx = Files();
  std::int64_t points = 0;
  for (auto _ : state) {
    for (TableHandle h : fx.tables) {
      std::shared_ptr<GMapCollection> maps;
      bool cached = false;
      Check(GOrbis_GetDimensionMaps(h, 0, &maps, &cached) == STATUS_OK, "maps");
      std::shared_ptr<GMapGroup> map;
      Check(maps->GetMap(0, &map) == STATUS_OK, "map");
      std::vector<std::int32_t> keys;
      Check(map->CollectEntryKeys(&keys) == STATUS_OK, "keys");
      for (const std::int32_t key : keys) {
        std::shared_ptr<GMapRegion> region;
        Check(map->GetEntry(key, &region) == STATUS_OK, "entry");
        const GMapPolygons* polygons = nullptr;
        Check(region->GetPolygons(&polygons) == STATUS_OK, "polygons");
        for (const auto& poly : *polygons)
          for (const GPoint& p : poly->Points()) points += p.GetX() + p.GetY();
      }
    }
  }
  benchmark::DoNotOptimize(points);
  state.counters["regions"] = kFiles * kSide * kSide;
}
BENCHMARK(BM_ReadThroughObjects)->Unit(benchmark::kMillisecond);

void BM_ReadPlain(benchmark::State& state) {
  Fixture& fx = Files();
  std::int64_t points = 0;
  std::vector<std::vector<GPoint>> outlines;
  for (auto _ : state) {
    for (TableHandle h : fx.tables) {
      NodexHandle f = NODEX_NO_FILE;
      Check(GOrbis_GetComponentFile(h, &f) == STATUS_OK, "file");
      NodexComponent directory;
      Check(GNodex_ReadComponent(f, MAP_SUBFILE, 0, &directory) == STATUS_OK, "directory");
      NodexComponent entries;
      Check(GNodex_ReadComponent(f, MAP_SUBFILE, OrbisGet32(directory.elements + 4), &entries) == STATUS_OK, "entries");
      for (std::int32_t r = 0; r < entries.dimension1; ++r) {
        NodexComponent outline;
        Check(GNodex_ReadComponent(f, MAP_SUBFILE, OrbisGet32(entries.elements + r * MAP_ENTRY_RECORD + 4), &outline) ==
                  STATUS_OK, "outline");
        // The points decoded and held, as a painter or a hit test needs them.
        const std::int32_t n = OrbisGet16(outline.elements);
        std::vector<GPoint>& held = outlines.emplace_back();
        held.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i)
          held.emplace_back(OrbisGet16(outline.elements + 4 + 4 * i), OrbisGet16(outline.elements + 6 + 4 * i));
        for (const GPoint& p : held) points += p.GetX() + p.GetY();
      }
    }
    outlines.clear();
  }
  benchmark::DoNotOptimize(points);
  state.counters["regions"] = kFiles * kSide * kSide;
}
BENCHMARK(BM_ReadPlain)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
  Fixture& fx = Files();
  std::shared_ptr<GMapCollection> maps;
  bool cached = false;
  Check(GOrbis_GetDimensionMaps(fx.tables[0], 0, &maps, &cached) == STATUS_OK, "maps");
  std::shared_ptr<GMapGroup> map;
  Check(maps->GetMap(0, &map) == STATUS_OK, "map");
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(0, kSide * kPitch - 1);
  std::vector<GPoint> points;
  for (int i = 0; i < 1000000; ++i) points.emplace_back(coordinate(random), coordinate(random));
  std::int64_t hits = 0;
  for (auto _ : state) {
    for (const GPoint& p : points) {
      std::int32_t key = 0;
      bool found = false;
      Check(map->HitTest(p, 1, &key, &found) == STATUS_OK, "hit test");
      hits += found ? 1 : 0;
    }
  }
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
