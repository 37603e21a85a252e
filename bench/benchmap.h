// Map files the map benches generate.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Map/mapfmt.h"
#include "Map/orbismap.h"
#include "Nodex/nodex.h"
#include "Orbis/orbis.h"

// A map file of side x side regions on a grid of cells pitch map units wide: item 0 the map,
// items 1..side^2 its regions row by row, written through the record-file layer in the layout
// the map objects write. outline(col, row) is a region's outline inside its cell; check ends
// the bench when a step fails.
inline void MakeGridMapFile(const std::string& path, int side, int pitch,
                            const std::function<std::vector<GPoint>(int col, int row)>& outline,
                            void (*check)(bool ok, const char* what)) {
  TableHandle h = ORBIS_NO_TABLE;
  check(GOrbis_CreateTableWithoutData(path, &h, ORBIS_FORMAT_LONG) == STATUS_OK, "create");
  check(GOrbis_SetDimensionType(h, 0, ORBIS_DIM_GEOGRAPHIC, 0) == STATUS_OK, "type");
  check(GOrbis_BuildCodeIndex(h, 0) == STATUS_OK, "index");
  const int regions = side * side;
  for (int i = 0; i <= regions; ++i) {
    std::int32_t item = -1;
    check(GOrbis_AddItem(h, 0, "M" + std::to_string(i), &item) == STATUS_OK && item == i, "item");
  }
  NodexHandle f = NODEX_NO_FILE;
  check(GOrbis_GetComponentFile(h, &f) == STATUS_OK, "file");
  NodexComponent entries;
  check(GNodex_MakeComponent(&entries, 1, 2, regions, MAP_ENTRY_RECORD) == STATUS_OK, "entries");
  NodexComponent directory;
  check(GNodex_MakeComponent(&directory, 1, 2, regions + 1, MAP_DIR_RECORD) == STATUS_OK, "directory");
  NodexComponent placeholder;
  check(GMap_MakeEmptyComponent(&placeholder) == STATUS_OK, "empty");
  check(GNodex_WriteComponent(f, MAP_SUBFILE, 1, placeholder) == STATUS_OK, "reserve");
  for (int i = 0; i < regions; ++i) {
    MapOutline shape;
    shape.parts.push_back(outline(i % side, i / side));
    NodexComponent c;
    GRect bounds;
    check(GMap_EncodeOutline(shape, &c, &bounds) == STATUS_OK, "outline");
    std::int32_t component = 0;
    check(GNodex_AppendComponent(f, MAP_SUBFILE, c, &component) == STATUS_OK, "append");
    MapEntryRecord rec;
    rec.key = static_cast<std::uint16_t>(i + 1);
    rec.value = component;
    rec.rect = bounds;
    rec.kind = MAP_KIND_REGION;
    rec.reserved2 = 0;
    rec.label = GPoint(bounds.Left() + pitch / 2, bounds.Bottom() + pitch / 2);
    check(GMap_EncodeEntryRecord(rec, entries.elements + i * MAP_ENTRY_RECORD) == STATUS_OK, "entry");
    check(GMap_EncodeDirRecord(MapDirRecord{static_cast<std::uint16_t>(i + 1), 0, 0, GRect()},
                               directory.elements + (i + 1) * MAP_DIR_RECORD) == STATUS_OK, "record");
  }
  check(GMap_EncodeDirRecord(MapDirRecord{0, MAP_NO_PARENT, 1, GRect(0, side * pitch, side * pitch, 0)},
                             directory.elements) == STATUS_OK, "map record");
  check(GNodex_WriteComponent(f, MAP_SUBFILE, 1, entries) == STATUS_OK, "write entries");
  check(GNodex_WriteComponent(f, MAP_SUBFILE, 0, directory) == STATUS_OK, "write directory");
  check(GOrbis_CloseTable(&h) == STATUS_OK, "close");
}
