// The map object model on a small map file:
//   item 0 ALL: the country map, rect (0, 1000, 1000, 0)
//   1 A square (0,0)-(500,500); 2 B square (500,0)-(1000,500) with the hole (600,100)-(900,400);
//   3 C triangle (500,500) (1000,500) (750,1000); 4 T city at (750,750); 5 N rectangle
//   (0,500)-(500,1000) with a map of its own holding 6 N1 (0,500)-(250,1000) and 7 N2.
#include <filesystem>
#include <map>

#include "map_testutil.h"

namespace {

using maptest::MapTest;
using maptest::Poly;

class MapObjectTest : public MapTest {
 protected:
  // N becomes an entry of the country map before the map on item 5 is created. Entries 6 and 7
  // then belong to N's map, which is why the country map later refuses key 6.
  void Build(TableHandle h) {
    auto maps = Maps(h);
    std::shared_ptr<GMapGroup> all;
    ASSERT_EQ(maps->AddMap(0, &all), STATUS_OK);
    AddArea(*all, 1, {{{0, 0}, {500, 0}, {500, 500}, {0, 500}}});
    AddArea(*all, 2, {{{500, 0}, {1000, 0}, {1000, 500}, {500, 500}},
                      {{600, 100}, {600, 400}, {900, 400}, {900, 100}}});
    AddArea(*all, 3, {{{500, 500}, {1000, 500}, {750, 1000}}});
    std::shared_ptr<GMapRegion> city;
    // A point entry takes its position from the GPoint argument. Regions pass (0,0) and get their
    // shape from polygons.
    ASSERT_EQ(all->AddEntry(4, GMapGroup::ENTRY_POINT, GPoint(750, 750), &city), STATUS_OK);
    AddArea(*all, 5, {{{0, 500}, {500, 500}, {500, 1000}, {0, 1000}}});
    std::shared_ptr<GMapGroup> north;
    ASSERT_EQ(maps->AddMap(5, &north), STATUS_OK);
    AddArea(*north, 6, {{{0, 500}, {250, 500}, {250, 1000}, {0, 1000}}});
    AddArea(*north, 7, {{{250, 500}, {500, 500}, {500, 1000}, {250, 1000}}});
  }

  using Points = std::vector<std::pair<int, int>>;
  // Each inner list becomes one polygon of the region, in order. B's second ring is the one the
  // hit tests treat as a hole.
  static void AddArea(GMapGroup& map, std::int32_t key, const std::vector<Points>& parts) {
    std::shared_ptr<GMapRegion> region;
    ASSERT_EQ(map.AddEntry(key, GMapGroup::ENTRY_REGION, GPoint(0, 0), &region), STATUS_OK);
    std::shared_ptr<GMapArea> area;
    ASSERT_EQ(region->GetArea(&area), STATUS_OK);
    for (const Points& points : parts) {
      GPoly p;
      for (const auto& [x, y] : points) ASSERT_EQ(p.AddPoint(GPoint(x, y)), STATUS_OK);
      ASSERT_EQ(area->AddPolygon(p), STATUS_OK);
    }
  }

  // Reads every component of the map subfile as raw bytes, keyed by component number, so tests can
  // compare the whole stored map before and after an operation.
  static std::map<std::int32_t, std::vector<std::uint8_t>> MapComponents(TableHandle h) {
    std::map<std::int32_t, std::vector<std::uint8_t>> out;
    std::int32_t count = 0;
    EXPECT_EQ(GNodex_GetComponentCount(File(h), MAP_SUBFILE, &count), STATUS_OK);
    for (std::int32_t c = 0; c < count; ++c) out[c] = maptest::Raw(Read(h, MAP_SUBFILE, c));
    return out;
  }

  // Component 0 of the map subfile is the directory: one fixed-size record per item, found at
  // index times MAP_DIR_RECORD. The index must be below the row count in dimension1.
  static MapDirRecord DirRecord(TableHandle h, std::int32_t index) {
    const NodexComponent dir = Read(h, MAP_SUBFILE, 0);
    EXPECT_LT(index, dir.dimension1);
    return GMap_DecodeDirRecord(dir.elements + index * MAP_DIR_RECORD);
  }

  // Sorted so comparisons do not depend on the order entries are stored in.
  static std::vector<std::int32_t> Keys(GMapGroup& map) {
    std::vector<std::int32_t> keys;
    EXPECT_EQ(map.CollectEntryKeys(&keys), STATUS_OK);
    std::sort(keys.begin(), keys.end());
    return keys;
  }
};

TEST_F(MapObjectTest, HitTestsFindPartsHolesAndCities) {
  TableHandle h = MakeMapTable("m.qxt", 8);
  Build(h);
  std::shared_ptr<GMapGroup> all;
  ASSERT_EQ(Maps(h)->GetMap(0, &all), STATUS_OK);
  // mode is passed straight to HitTest, and key is checked only when a hit is expected.
  struct Case {
    int x, y, mode;
    bool found;
    std::int32_t key;
  };
  // The city cases bracket its reach. (756,758) lies 6 and 8 from the city, distance 10, and hits.
  // (757,758) is about 10.6 away and finds the triangle.
  const Case cases[] = {
      {250, 250, 1, true, 1},   // inside A
      {550, 250, 1, true, 2},   // in B's outer part
      {750, 250, 1, false, 0},  // in B's hole: nothing there
      {750, 250, 0, true, 2},   // mode 0 does not make holes
      {0, 0, 1, true, 1},       // the left and bottom edges belong to the rectangle
      {1000, 250, 1, false, 0}, // the right edge does not
      {750, 750, 1, true, 4},   // the city comes before the triangle it lies in
      {756, 758, 1, true, 4},   // distance 10: on the city
      {757, 758, 1, true, 3},   // just off it: the triangle
      {250, 750, 1, true, 5},
  };
  for (const Case& c : cases) {
    std::int32_t key = -1;
    // found starts as the opposite of the expected answer, so a call that never writes it fails
    // the check.
    bool found = !c.found;
    ASSERT_EQ(all->HitTest(GPoint(c.x, c.y), c.mode, &key, &found), STATUS_OK);
    EXPECT_EQ(found, c.found) << c.x << "," << c.y;
    if (c.found) {
      EXPECT_EQ(key, c.key) << c.x << "," << c.y;
    }
  }
  std::int32_t key = -1;
  bool found = false;
  // Limited to region entries, the point on the city finds the triangle beneath it.
  ASSERT_EQ(all->HitTestKind(GPoint(750, 750), GMapGroup::ENTRY_REGION, 1, &key, &found), STATUS_OK);
  EXPECT_EQ(key, 3);
  // Mode 2 is refused rather than treated like 0 or 1.
  EXPECT_EQ(all->HitTest(GPoint(550, 250), 2, &key, &found), STATUS_FAILURE);

  GRect rect;
  ASSERT_EQ(all->GetRectangle(&rect), STATUS_OK);
  EXPECT_EQ(rect, GRect(0, 1000, 1000, 0));
  // Parents: the entries of a map point at it; the country map has none.
  EXPECT_EQ(DirRecord(h, 0).parent, MAP_NO_PARENT);
  for (int i : {1, 2, 3, 4, 5}) EXPECT_EQ(DirRecord(h, i).parent, 0) << i;
  for (int i : {6, 7}) EXPECT_EQ(DirRecord(h, i).parent, 5) << i;
  // GRect arguments run left, top, right, bottom, with top the larger y. N spans x 0..500 and y
  // 500..1000, giving (0, 1000, 500, 500).
  EXPECT_EQ(DirRecord(h, 5).rect, GRect(0, 1000, 500, 500));
  bool has = false;
  // The collection finds key 7 although it is an entry of N's map, not of the country map.
  ASSERT_EQ(Maps(h)->HasEntry(7, &has), STATUS_OK);
  EXPECT_TRUE(has);
  std::int32_t count = 0;
  ASSERT_EQ(Maps(h)->GetMapCount(&count), STATUS_OK);
  EXPECT_EQ(count, 2);
}

TEST_F(MapObjectTest, MapComponentsSurviveCloseAndReopenByteForByte) {
  TableHandle h = MakeMapTable("m.qxt", 8);
  Build(h);
  const auto before = MapComponents(h);
  // The city sorts to the front of the country's entry table, written in the entry record's layout.
  const MapDirRecord country = DirRecord(h, 0);
  const std::vector<std::uint8_t>& entries = before.at(country.component);
  // The first entry record is compared byte for byte with a fixed layout, so any change to how
  // entry records are encoded or sorted fails here.
  EXPECT_EQ(std::vector<std::uint8_t>(entries.begin(), entries.begin() + MAP_ENTRY_RECORD),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 4, 0, 10, 0, 0, 0, 0xEE, 2, 0xEE, 2, 0xEE, 2, 0xEE, 2, 2, 0, 0, 0,
                                       0xEE, 2, 0xEE, 2}));
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(Path("m.qxt"), 0, &h), STATUS_OK);
  // Closing and reopening rewrites nothing: every component reads back identical.
  EXPECT_EQ(MapComponents(h), before);

  std::shared_ptr<GMapGroup> all;
  ASSERT_EQ(Maps(h)->GetMap(0, &all), STATUS_OK);
  EXPECT_EQ(Keys(*all), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  std::shared_ptr<GMapRegion> b;
  ASSERT_EQ(all->GetEntry(2, &b), STATUS_OK);
  std::shared_ptr<GMapArea> area;
  ASSERT_EQ(b->GetArea(&area), STATUS_OK);
  std::int32_t parts = 0;
  ASSERT_EQ(area->GetPolygonCount(&parts), STATUS_OK);
  EXPECT_EQ(parts, 2);
  std::shared_ptr<GPoly> hole;
  ASSERT_EQ(area->GetPolygon(1, &hole), STATUS_OK);
  // The hole keeps its vertex order through the save: its third point is still (900, 400), as
  // Build added it.
  EXPECT_EQ(hole->Points()[2], GPoint(900, 400));
  std::shared_ptr<GMapCity> city;
  // A region entry refuses to be read as a city.
  EXPECT_EQ(b->GetCity(&city), MAP_WRONG_REGION_KIND);
}

TEST_F(MapObjectTest, MapsAndEntriesRefuseWhatWouldBreakThem) {
  TableHandle h = MakeMapTable("m.qxt", 8);
  Build(h);
  auto maps = Maps(h);
  std::shared_ptr<GMapGroup> all;
  ASSERT_EQ(maps->GetMap(0, &all), STATUS_OK);
  std::shared_ptr<GMapGroup> again;
  // Item 0 already has a map.
  EXPECT_EQ(maps->AddMap(0, &again), MAP_EXISTS);
  EXPECT_EQ(maps->AddMap(65536, &again), MAP_OUT_OF_RANGE);
  EXPECT_EQ(maps->AddMap(40, &again), MAP_NO_SUCH_MAP);  // not an item
  // Refused while all holds the country map. The removal test later removes map 0 once no handle
  // to it is held.
  EXPECT_EQ(maps->RemoveMap(0), MAP_IN_USE);
  // Item 3 is an entry, not a map.
  EXPECT_EQ(maps->GetMap(3, &again), MAP_NO_SUCH_MAP);

  std::shared_ptr<GMapRegion> region;
  // Item 0 is the map itself and cannot be its own entry.
  EXPECT_EQ(all->AddEntry(0, GMapGroup::ENTRY_REGION, GPoint(0, 0), &region), MAP_ENTRY_REFUSED);
  EXPECT_EQ(all->AddEntry(6, GMapGroup::ENTRY_REGION, GPoint(0, 0), &region), MAP_ENTRY_EXISTS);  // on N's map
  // Key 1 already has an entry, whatever kind is requested.
  EXPECT_EQ(all->AddEntry(1, GMapGroup::ENTRY_POINT, GPoint(0, 0), &region), MAP_ENTRY_EXISTS);
  // 7 is not an entry kind, so the call fails.
  EXPECT_EQ(all->AddEntry(9, 7, GPoint(0, 0), &region), STATUS_FAILURE);
  // Key 6 is an entry of N's map, not of the country map.
  EXPECT_EQ(all->RemoveEntry(6), MAP_NO_SUCH_ENTRY);
  ASSERT_EQ(all->GetEntry(1, &region), STATUS_OK);
  // Removal is refused because region holds entry 1.
  EXPECT_EQ(all->RemoveEntry(1), MAP_ENTRY_REFUSED);

  std::shared_ptr<GMapArea> area;
  ASSERT_EQ(region->GetArea(&area), STATUS_OK);
  // Two points are too few for a polygon.
  EXPECT_EQ(area->AddPolygon(Poly({{0, 0}, {1, 1}})), MAP_POLYGON_TOO_SMALL);
  // Region 1 has only polygon 0. Index 1 is refused both for removal and for insertion, so
  // InsertPolygon does not append.
  EXPECT_EQ(area->RemovePolygon(1), MAP_BAD_POLYGON_INDEX);
  EXPECT_EQ(area->InsertPolygon(1, Poly({{0, 0}, {1, 1}, {1, 0}})), MAP_BAD_POLYGON_INDEX);
  // Both out-of-range calls must be refused before anything is written: the components match byte
  // for byte afterwards.
  const auto before = MapComponents(h);
  EXPECT_EQ(area->AddPolygon(Poly({{0, 0}, {40000, 0}, {0, 5}})), MAP_OUT_OF_RANGE);
  EXPECT_EQ(region->SetLabel(GPoint(0, -40000)), MAP_OUT_OF_RANGE);
  EXPECT_EQ(MapComponents(h), before);

  std::shared_ptr<GMapRegion> point;
  ASSERT_EQ(all->GetEntry(4, &point), STATUS_OK);
  std::shared_ptr<GMapCity> city;
  ASSERT_EQ(point->GetCity(&city), STATUS_OK);
  // A city size of zero is refused.
  EXPECT_EQ(city->SetSize(0), MAP_CITY_SIZE_ZERO);
  EXPECT_EQ(point->GetArea(&area), MAP_WRONG_REGION_KIND);
  ASSERT_EQ(city->SetSize(25), STATUS_OK);
  bool inside = false;
  // With size 25, (770,765) lies 20 and 15 from the city at (750,750), a distance of exactly 25,
  // and counts as inside.
  ASSERT_EQ(city->Contains(GPoint(770, 765), &inside), STATUS_OK);
  EXPECT_TRUE(inside);
}

TEST_F(MapObjectTest, EntriesTakenInAnyOrderAreTheirKeysAndOneObjectWhileHeld) {
  TableHandle h = MakeMapTable("m.qxt", 8);
  Build(h);
  std::shared_ptr<GMapGroup> all;
  ASSERT_EQ(Maps(h)->GetMap(0, &all), STATUS_OK);
  // A city's rectangle is the single point it stands on.
  const std::map<std::int32_t, GRect> rects = {{1, GRect(0, 500, 500, 0)},
                                               {2, GRect(500, 500, 1000, 0)},
                                               {3, GRect(500, 1000, 1000, 500)},
                                               {4, GRect(GPoint(750, 750), GPoint(750, 750))},
                                               {5, GRect(0, 1000, 500, 500)}};
  const auto expectKey = [&](const std::shared_ptr<GMapRegion>& region, std::int32_t key) {
    GRect rect;
    ASSERT_EQ(region->GetRectangle(&rect), STATUS_OK);
    EXPECT_EQ(rect, rects.at(key)) << key;
  };
  std::map<std::int32_t, std::shared_ptr<GMapRegion>> held;
  for (const std::int32_t key : {5, 1, 4, 3, 2}) {
    // held[key] creates the map slot and GetEntry fills it. Keys are taken out of order so the
    // key-to-entry mapping cannot depend on storage order.
    ASSERT_EQ(all->GetEntry(key, &held[key]), STATUS_OK);
    expectKey(held[key], key);
  }
  for (const std::int32_t key : {2, 3, 4, 5, 1}) {
    std::shared_ptr<GMapRegion> again;
    ASSERT_EQ(all->GetEntry(key, &again), STATUS_OK);
    // Asking again while a handle is held returns the same object, not a new one.
    EXPECT_EQ(again, held[key]) << key;
  }
  // Let go of, an entry is made afresh; removed, it is gone and the others stay as they were.
  held.erase(3);
  std::shared_ptr<GMapRegion> three;
  ASSERT_EQ(all->GetEntry(3, &three), STATUS_OK);
  expectKey(three, 3);
  // Refused while three holds entry 3.
  EXPECT_EQ(all->RemoveEntry(3), MAP_ENTRY_REFUSED);
  three.reset();
  ASSERT_EQ(all->RemoveEntry(3), STATUS_OK);
  EXPECT_EQ(all->GetEntry(3, &three), MAP_NO_SUCH_ENTRY);
  for (const auto& [key, region] : held) {
    std::shared_ptr<GMapRegion> again;
    ASSERT_EQ(all->GetEntry(key, &again), STATUS_OK);
    EXPECT_EQ(again, region) << key;
  }
}

TEST_F(MapObjectTest, RemovingEntriesPolygonsAndMapsLeavesNothingBehind) {
  TableHandle h = MakeMapTable("m.qxt", 8);
  Build(h);
  auto maps = Maps(h);
  {
    std::shared_ptr<GMapGroup> north;
    ASSERT_EQ(maps->GetMap(5, &north), STATUS_OK);
    std::shared_ptr<GMapRegion> n2;
    ASSERT_EQ(north->GetEntry(7, &n2), STATUS_OK);
    std::shared_ptr<GMapArea> area;
    ASSERT_EQ(n2->GetArea(&area), STATUS_OK);
    // The second record of N's entry table is taken as N2's, and its value names N2's outline
    // component.
    const std::int32_t outline = GMap_DecodeEntryRecord(Read(h, MAP_SUBFILE, DirRecord(h, 5).component).elements +
                                                        MAP_ENTRY_RECORD).value;
    ASSERT_GT(outline, 0);
    ASSERT_EQ(area->RemovePolygon(0), STATUS_OK);  // the last one: the outline is emptied
    EXPECT_TRUE(GMap_IsEmptyComponent(Read(h, MAP_SUBFILE, outline)));
    // Both handles are dropped first, since a held entry cannot be removed.
    n2.reset();
    area.reset();
    ASSERT_EQ(north->RemoveEntry(7), STATUS_OK);
    ASSERT_EQ(north->RemoveEntry(6), STATUS_OK);
    GRect rect;
    ASSERT_EQ(north->GetRectangle(&rect), STATUS_OK);
    // GRect keeps N1's extent because nothing is recomputed once the map is empty.
    EXPECT_EQ(rect, GRect(0, 1000, 250, 500));  // as N1 left it: no entry is left to recompute from
    std::int32_t count = -1;
    ASSERT_EQ(north->GetEntryCount(&count), STATUS_OK);
    EXPECT_EQ(count, 0);
    // A new entry takes the first cleared slot; a new region is not a free slot.
    std::shared_ptr<GMapRegion> r;
    ASSERT_EQ(north->AddEntry(6, GMapGroup::ENTRY_REGION, GPoint(1, 1), &r), STATUS_OK);
    ASSERT_EQ(north->AddEntry(7, GMapGroup::ENTRY_REGION, GPoint(2, 2), &r), STATUS_OK);
    // N's entry table still has two rows: both new entries reused the cleared rows instead of
    // growing it.
    EXPECT_EQ(Read(h, MAP_SUBFILE, DirRecord(h, 5).component).dimension1, 2);
    ASSERT_EQ(north->GetEntryCount(&count), STATUS_OK);
    EXPECT_EQ(count, 2);
  }
  // Removing N's map clears the parent of its former entries' directory records.
  ASSERT_EQ(maps->RemoveMap(5), STATUS_OK);
  EXPECT_EQ(DirRecord(h, 6).parent, MAP_NO_PARENT);
  ASSERT_EQ(maps->RemoveMap(0), STATUS_OK);  // the last map: subfile 10 goes
  bool linked = true, embedded = true;
  // Only the embedded flag is checked. linked is read but not compared.
  ASSERT_EQ(GOrbis_HasMaps(h, &linked, &embedded), STATUS_OK);
  EXPECT_FALSE(embedded);
  std::int32_t count = 0;
  ASSERT_EQ(GNodex_GetComponentCount(File(h), MAP_SUBFILE, &count), STATUS_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(MapObjectTest, DeletedItemsTakeTheirEntriesAndMapsAlong) {
  TableHandle h = MakeMapTable("m.qxt", 8);
  Build(h);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 2), STATUS_OK);  // B
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 5), STATUS_OK);  // N, with its map
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(Path("m.qxt"), 0, &h), STATUS_OK);
  auto maps = Maps(h);
  std::int32_t count = 0;
  ASSERT_EQ(maps->GetMapCount(&count), STATUS_OK);
  EXPECT_EQ(count, 1);
  std::shared_ptr<GMapGroup> all;
  ASSERT_EQ(maps->GetMap(0, &all), STATUS_OK);
  // B's entry went with item 2, and N's entry and map with item 5.
  EXPECT_EQ(Keys(*all), (std::vector<std::int32_t>{1, 3, 4}));
  for (std::int32_t key : Keys(*all)) {
    std::string code;
    ASSERT_EQ(GOrbis_GetItemCodeText(h, 0, 0, key, &code, 16), STATUS_OK);
    // Each remaining key still names the item whose code is built from that key.
    EXPECT_EQ(code, "I0" + std::to_string(key));
  }
  EXPECT_EQ(DirRecord(h, 6).parent, MAP_NO_PARENT);
  std::int32_t key = -1;
  bool found = true;
  // B's square is gone: the point that lay inside it now finds nothing.
  ASSERT_EQ(all->HitTest(GPoint(550, 250), 1, &key, &found), STATUS_OK);
  EXPECT_FALSE(found);
}

TEST_F(MapObjectTest, DimensionsMovingKeepTheMapsWithTheirDimension) {
  TableHandle h = MakeMapTable("m.qxt", 8);
  Build(h);
  // Inserting a dimension at 0 moves the coded dimension, and its cached map collection, to index
  // 1.
  ASSERT_EQ(GOrbis_InsertDimension(h, "Sex", 0), STATUS_OK);
  std::shared_ptr<GMapCollection> moved;
  bool found = false;
  ASSERT_EQ(GOrbis_GetDimensionMaps(h, 1, &moved, &found), STATUS_OK);
  EXPECT_TRUE(found);  // the cached collection moved with its dimension
  std::shared_ptr<GMapGroup> all;
  ASSERT_EQ(moved->GetMap(0, &all), STATUS_OK);
  all.reset();
  ASSERT_EQ(GOrbis_DeleteDimension(h, 0), STATUS_OK);  // a code dimension: the maps stay
  std::int32_t count = 0;
  ASSERT_EQ(moved->GetMapCount(&count), STATUS_OK);
  EXPECT_EQ(count, 2);

  ASSERT_EQ(GOrbis_InsertDimension(h, "Sex", 1), STATUS_OK);
  // Deleting the coded dimension itself is refused while moved still holds its map collection.
  EXPECT_EQ(GOrbis_DeleteDimension(h, 0), MAP_DIMENSION_IN_USE);  // still held here
  ASSERT_EQ(moved->GetMapCount(&count), STATUS_OK);
  EXPECT_EQ(count, 2);
  moved.reset();
  // Once the collection is released, the delete succeeds and the embedded maps go with it.
  ASSERT_EQ(GOrbis_DeleteDimension(h, 0), STATUS_OK);
  bool linked = true, embedded = true;
  ASSERT_EQ(GOrbis_HasMaps(h, &linked, &embedded), STATUS_OK);
  EXPECT_FALSE(embedded);
}

TEST_F(MapObjectTest, DamagedComponentsAreRefused) {
  TableHandle h = MakeMapTable("m.qxt", 8);
  Build(h);
  // The country's directory record names the component holding its entry table.
  const std::int32_t table = DirRecord(h, 0).component;
  const NodexComponent entries = Read(h, MAP_SUBFILE, table);
  // The second entry record's value is the component of an outline.
  const std::int32_t outline = GMap_DecodeEntryRecord(entries.elements + MAP_ENTRY_RECORD).value;
  ASSERT_GT(outline, 0);
  auto maps = Maps(h);
  // An outline whose counts disagree with its length.
  Write(h, MAP_SUBFILE, outline, 2, 1, 5, 0, {3, 0, 1, 0});
  std::shared_ptr<GMapGroup> all;
  ASSERT_EQ(maps->GetMap(0, &all), STATUS_OK);
  const std::int32_t key = GMap_DecodeEntryRecord(entries.elements + MAP_ENTRY_RECORD).key;
  std::shared_ptr<GMapRegion> region;
  // The map itself still opens. The damage shows only when that entry's outline is read.
  EXPECT_EQ(all->GetEntry(key, &region), STATUS_FAILURE);
  all.reset();
  // An entry table of 23-byte rows, then a directory of 15-byte rows.
  Write(h, MAP_SUBFILE, table, 1, 2, 2, 23);
  ASSERT_EQ(maps->GetMap(0, &all), STATUS_OK);
  std::int32_t count = 0;
  EXPECT_EQ(all->GetEntryCount(&count), STATUS_FAILURE);
  all.reset();
  Write(h, MAP_SUBFILE, 0, 1, 2, 8, 15);
  // Either damaged directory shape makes the map count fail instead of returning a wrong number.
  EXPECT_EQ(maps->GetMapCount(&count), STATUS_FAILURE);
  Write(h, MAP_SUBFILE, 0, 2, 1, 0, 0);
  EXPECT_EQ(maps->GetMapCount(&count), STATUS_FAILURE);
}

TEST_F(MapObjectTest, AReadOnlyCodeDimensionHasNoMaps) {
  TableHandle h = MakeMapTable("m.qxt", 3);
  ASSERT_EQ(GOrbis_SetDimensionType(h, 0, ORBIS_DIM_CODE, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(Path("m.qxt"), ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  auto maps = Maps(h);
  ASSERT_NE(maps, nullptr);
  std::int32_t count = -1;
  ASSERT_EQ(maps->GetMapCount(&count), STATUS_OK);
  EXPECT_EQ(count, 0);
  std::shared_ptr<GMapGroup> map;
  // On a read-only table the collection exists but is empty and refuses additions.
  EXPECT_EQ(maps->AddMap(0, &map), ORBIS_READ_ONLY);
  // A collection outlives its table only as a closed object.
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  EXPECT_EQ(maps->GetMapCount(&count), STATUS_NOT_INITIALISED);
}

}  // namespace

namespace {

// A directory record naming an entry table far past the map components (a damaged file) is refused
// when the directory is read: deleting the item of that map fails and the file is not grown to the
// number it names.
TEST_F(MapObjectTest, AMapNumberPastItsComponentsIsRefusedNotFollowed) {
  TableHandle h = MakeMapTable("damaged.qxt", 8);
  Build(h);
  std::int32_t count = 0;
  ASSERT_EQ(GNodex_GetComponentCount(File(h), MAP_SUBFILE, &count), STATUS_OK);
  // Three bad component numbers are tried: a very large one, one just past the last component, and
  // a negative one.
  for (const std::int32_t damaged : {570359809, count, -3}) {
    SCOPED_TRACE(damaged);
    NodexComponent dir = Read(h, MAP_SUBFILE, 0);
    // Record 5 is N's directory record, whose map Build gave an entry table of its own.
    MapDirRecord rec = GMap_DecodeDirRecord(dir.elements + 5 * MAP_DIR_RECORD);
    rec.component = damaged;
    ASSERT_EQ(GMap_EncodeDirRecord(rec, dir.elements + 5 * MAP_DIR_RECORD), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(File(h), MAP_SUBFILE, 0, dir), STATUS_OK);
    EXPECT_NE(GOrbis_DeleteItem(h, 0, 5), STATUS_OK);
    std::int32_t after = 0;
    ASSERT_EQ(GNodex_GetComponentCount(File(h), MAP_SUBFILE, &after), STATUS_OK);
    // The subfile's component count is unchanged after each refusal.
    EXPECT_EQ(after, count);
  }
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // The file stays under 1 MiB, so no damaged number made it grow.
  EXPECT_LT(std::filesystem::file_size(Path("damaged.qxt")), 1u << 20);
}

}  // namespace
