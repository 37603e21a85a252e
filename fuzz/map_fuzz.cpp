// Fuzzes the map components of a table file.
//
//   ./map_fuzz corpus -max_total_time=300
//
// A sound map file (the sample country's map) is made once. Each input replaces some of its map
// components with arbitrary ones: the input is a list of chunks, each a selector byte (which
// component: the link table, the Map Directory, an entry table or an outline), a shape byte
// (element size and rank), a row-width byte and up to 255 bytes of contents. The file is then
// opened as a table and read through everything that reads map components: the link and map-file
// resolution, the items' map indexes, the map collection with every map and entry, hit tests, the
// map library's map list; then an entry, an item and a map are removed. Nothing may crash, and no
// table slot may stay in use.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Log/log.h"
#include "Map/mapfmt.h"
#include "Map/mapfns.h"
#include "Map/orbismap.h"
#include "Nodex/nodex.h"
#include "Nodex/nodexio_p.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"
#include "Qxmap/qxmap.h"
#include "Samples/mapgen.h"
#include "fuzz_engine.h"
#include "fuzz_support.h"

namespace {

constexpr const char* kTarget = "map_fuzz";
std::string g_dir;
std::string g_template;

void Require(bool ok, const char* what) { fuzz::Require(ok, kTarget, what); }

// Writes the chunks of the input over the map components of the file.
void Damage(const std::string& path, const std::uint8_t* data, std::size_t size) {
  NodexHandle f = NODEX_NO_FILE;
  Require(GNodex_Open(path, 0, &f) == STATUS_OK, "open the copy");
  std::size_t at = 0;
  while (at + 4 <= size) {
    const std::uint8_t selector = data[at];
    const std::uint8_t shape = data[at + 1];
    const std::uint8_t widthByte = data[at + 2];
    const std::size_t length = std::min<std::size_t>(data[at + 3], size - at - 4);
    const std::uint8_t* bytes = data + at + 4;
    at += 4 + length;
    static constexpr std::uint32_t kSizes[] = {1, 2, 4, 8};
    const std::uint32_t elementSize = kSizes[shape % 4];
    const std::uint32_t rank = (shape / 4) % 3;
    static constexpr std::int32_t kWidths[] = {MAP_LINK_RECORD, MAP_DIR_RECORD, MAP_ENTRY_RECORD, 0};
    std::int32_t width = kWidths[widthByte % 4];
    if (width == 0) width = widthByte / 4 + 1;
    std::int32_t d1 = 0;
    std::int32_t d2 = 0;
    if (rank == 1) d1 = static_cast<std::int32_t>(length / elementSize);
    if (rank == 2) {
      d2 = width;
      d1 = static_cast<std::int32_t>(length / (elementSize * static_cast<std::size_t>(width)));
      if (shape & 0x80) d1 += 1;  // rows the contents do not fill: zeros
    }
    NodexComponent c;
    if (GNodex_MakeComponent(&c, elementSize, rank, d1, d2) != STATUS_OK) continue;
    const std::size_t room = static_cast<std::size_t>(c.size - (c.elements - c.buffer));
    std::memcpy(c.elements, bytes, std::min(room, length));
    int subfile = MAP_SUBFILE;
    std::int32_t component = 0;
    switch (selector % 4) {
      case 0: subfile = MAP_LINK_SUBFILE; component = MAP_LINK_COMPONENT; break;
      case 1: component = MAP_DIRECTORY_COMPONENT; break;
      default: component = 1 + (selector / 4) % 24; break;  // entry tables and outlines
    }
    (void)GNodex_WriteComponent(f, subfile, component, c);
  }
  Require(GNodex_Close(&f) == STATUS_OK, "close the copy");
}

void ReadMaps(TableHandle h) {
  std::string path;
  std::int32_t field = 0;
  bool linked = false, embedded = false;
  (void)GOrbis_HasMaps(h, &linked, &embedded);
  (void)GOrbis_HasDimensionMaps(h, 0, &linked, &embedded);
  if (GOrbis_GetMapFilePath(h, 0, &path, MAP_PATH_BUFFER) == STATUS_OK)
    Require(path.size() < static_cast<std::size_t>(MAP_PATH_BUFFER), "a path longer than its buffer");
  (void)GOrbis_GetMapLinkField(h, 0, &field);
  for (std::int32_t item = 0; item < 24; ++item) {
    std::int32_t index = 0;
    std::string text;
    if (GOrbis_GetItemMapIndex(h, 0, item, &index, &text, MAP_LINK_TEXT_BUFFER) == STATUS_OK)
      Require(text.size() < static_cast<std::size_t>(MAP_LINK_TEXT_BUFFER), "a link text longer than its buffer");
  }
  std::shared_ptr<GMapCollection> maps;
  bool cached = false;
  if (GOrbis_GetDimensionMaps(h, 0, &maps, &cached) != STATUS_OK) return;
  std::int32_t count = 0;
  (void)maps->GetMapCount(&count);
  bool stop = false;
  (void)maps->ForEachMap(
      [](GMapGroup& map, bool*) {
        std::vector<std::int32_t> keys;
        if (map.CollectEntryKeys(&keys) != STATUS_OK) return STATUS_OK;
        for (const std::int32_t key : keys) {
          std::shared_ptr<GMapRegion> region;
          if (map.GetEntry(key, &region) != STATUS_OK) continue;
          GRect rect;
          (void)region->GetRectangle(&rect);
          const GMapPolygons* polygons = nullptr;
          (void)region->GetPolygons(&polygons);
          bool inside = false;
          (void)region->Contains(GPoint(rect.Left(), rect.Bottom()), 1, &inside);
        }
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{15000, 12000}, std::pair{-32768, 32767}}) {
          std::int32_t key = 0;
          bool found = false;
          (void)map.HitTest(GPoint(x, y), 1, &key, &found);
        }
        return STATUS_OK;
      },
      &stop);
  bool has = false;
  (void)maps->HasEntry(3, &has);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)GLog_Register("marvix.log");
  Require(GOrbis_StartEngineNoStatus() == STATUS_OK, "start");
  GMap_InstallEngineHooks();
  GNodex_SetIoForTest(fuzz::NoSyncIo());
  g_dir = fuzz::NewTempDir(kTarget);
  g_template = g_dir + "/template.qxt";
  Require(GSamples_MakeMap(g_template) == STATUS_OK, "the template map");
  fuzz::WriteSeeds({{"empty", ""}, {"directory", std::string("\x01\x08\x01\x20", 4) + std::string(32, '\x01')}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = g_dir + "/input.qxt";
  const std::string bytes = fuzz::ReadBytes(g_template);
  fuzz::WriteBytes(path, bytes.data(), bytes.size());
  Damage(path, data, size);

  TableHandle h = ORBIS_NO_TABLE;
  if (GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h) == STATUS_OK) {
    ReadMaps(h);
    std::unique_ptr<QxmapWindow> window;
    if (GQxmap_CreateMapWindow(0, path, nullptr, &window) == STATUS_OK) {
      bool has = false;
      (void)GQxmap_EntryHasMap(window.get(), 9, &has);
      (void)GQxmap_ParentHasMap(window.get(), 15, &has);
      std::intptr_t out = 0;
      if (GQxmap_Query(window.get(), 600, 17, &out) == STATUS_OK)
        GQxmap_FreeTextBlock(reinterpret_cast<QxmapTextBlock*>(out));
      Require(GQxmap_DestroyMapWindow(&window) == STATUS_OK, "closing the map window");
    }
    Require(GOrbis_CloseTable(&h) == STATUS_OK, "closing a read-only table failed");
  }
  Require(fuzz::SlotsInUse() == 0, "a read left a slot in use");

  if (GOrbis_OpenTable(path, ORBIS_OPEN_IGNORE_LOCK, &h) == STATUS_OK) {
    ReadMaps(h);
    std::shared_ptr<GMapCollection> maps;
    bool cached = false;
    if (GOrbis_GetDimensionMaps(h, 0, &maps, &cached) == STATUS_OK) {
      std::shared_ptr<GMapGroup> map;
      if (maps->GetMap(10, &map) == STATUS_OK) {
        (void)map->RemoveEntry(2);
        std::shared_ptr<GMapRegion> region;
        if (map->AddEntry(2, GMapGroup::ENTRY_REGION, GPoint(5, 5), &region) == STATUS_OK) {
          std::shared_ptr<GMapArea> area;
          if (region->GetArea(&area) == STATUS_OK) {
            GPoly p;
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{100, 0}, std::pair{0, 100}}) (void)p.AddPoint(GPoint(x, y));
            (void)area->AddPolygon(p);
          }
        }
      }
      map.reset();
      (void)maps->RemoveMap(9);
    }
    maps.reset();
    (void)GOrbis_DeleteItem(h, 0, 3);
    (void)GOrbis_DeleteItem(h, 0, 10);
    (void)GOrbis_SetMapFilePath(h, 0, g_dir + "/other.qxt");
    const Status closed = GOrbis_CloseTable(&h);
    if (closed != STATUS_OK) {
      TableHandle again = h;
      (void)GOrbis_CloseAndDeleteTable(&again);
    }
  }
  Require(fuzz::SlotsInUse() == 0, "a table stayed open");
  return 0;
}
