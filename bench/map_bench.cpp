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
//   Plain     the entry table and every outline read with GNodex_ReadComponent, points summed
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
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("map_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

std::vector<GPoint> Octagon(int col, int row) {
  const int x = col * kPitch, y = row * kPitch, s = kPitch, c = kPitch / 4;
  return {{x + c, y}, {x + s - c, y}, {x + s, y + c}, {x + s, y + s - c},
          {x + s - c, y + s}, {x + c, y + s}, {x, y + s - c}, {x, y + c}};
}

// A map file: item 0 the map, items 1..kSide^2 its regions, written through the record-file
// layer in the layout the map objects write.
void MakeFile(const std::string& path) {
  TableHandle h = ORBIS_NO_TABLE;
  Check(GOrbis_CreateTableWithoutData(path, &h, ORBIS_FORMAT_LONG) == STATUS_OK, "create");
  Check(GOrbis_SetDimensionType(h, 0, ORBIS_DIM_GEOGRAPHIC, 0) == STATUS_OK, "type");
  Check(GOrbis_BuildCodeIndex(h, 0) == STATUS_OK, "index");
  const int regions = kSide * kSide;
  for (int i = 0; i <= regions; ++i) {
    std::int32_t item = -1;
    Check(GOrbis_AddItem(h, 0, "M" + std::to_string(i), &item) == STATUS_OK && item == i, "item");
  }
  NodexHandle f = NODEX_NO_FILE;
  Check(GOrbis_GetComponentFile(h, &f) == STATUS_OK, "file");
  NodexComponent entries;
  Check(GNodex_MakeComponent(&entries, 1, 2, regions, MAP_ENTRY_RECORD) == STATUS_OK, "entries");
  NodexComponent directory;
  Check(GNodex_MakeComponent(&directory, 1, 2, regions + 1, MAP_DIR_RECORD) == STATUS_OK, "directory");
  NodexComponent placeholder;
  Check(GMap_MakeEmptyComponent(&placeholder) == STATUS_OK, "empty");
  Check(GNodex_WriteComponent(f, MAP_SUBFILE, 1, placeholder) == STATUS_OK, "reserve");
  for (int i = 0; i < regions; ++i) {
    MapOutline outline;
    outline.parts.push_back(Octagon(i % kSide, i / kSide));
    NodexComponent c;
    GRect bounds;
    Check(GMap_EncodeOutline(outline, &c, &bounds) == STATUS_OK, "outline");
    std::int32_t component = 0;
    Check(GNodex_AppendComponent(f, MAP_SUBFILE, c, &component) == STATUS_OK, "append");
    MapEntryRecord rec;
    rec.key = static_cast<std::uint16_t>(i + 1);
    rec.value = component;
    rec.rect = bounds;
    rec.kind = MAP_KIND_REGION;
    rec.reserved2 = 0;
    rec.label = GPoint(bounds.Left() + kPitch / 2, bounds.Bottom() + kPitch / 2);
    Check(GMap_EncodeEntryRecord(rec, entries.elements + i * MAP_ENTRY_RECORD) == STATUS_OK, "entry");
    Check(GMap_EncodeDirRecord(MapDirRecord{static_cast<std::uint16_t>(i + 1), 0, 0, GRect()},
                               directory.elements + (i + 1) * MAP_DIR_RECORD) == STATUS_OK, "record");
  }
  Check(GMap_EncodeDirRecord(MapDirRecord{0, MAP_NO_PARENT, 1, GRect(0, kSide * kPitch, kSide * kPitch, 0)},
                             directory.elements) == STATUS_OK, "map record");
  Check(GNodex_WriteComponent(f, MAP_SUBFILE, 1, entries) == STATUS_OK, "write entries");
  Check(GNodex_WriteComponent(f, MAP_SUBFILE, 0, directory) == STATUS_OK, "write directory");
  Check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
}

struct Fixture {
  std::vector<TableHandle> tables;
  Fixture() {
    Check(GOrbis_StartEngineNoStatus() == STATUS_OK, "engine");
    Check(GNodex_SetCacheBudget(1000000) == STATUS_OK, "budget");
    GMap_InstallEngineHooks();
    for (int i = 0; i < kFiles; ++i) {
      const std::string path = Folder() + "/map" + std::to_string(i) + ".qxt";
      if (!std::filesystem::exists(path)) MakeFile(path);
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
        const std::int32_t n = OrbisGet16(outline.elements);
        for (std::int32_t i = 0; i < 2 * n; ++i) points += OrbisGet16(outline.elements + 4 + 2 * i);
      }
    }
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
