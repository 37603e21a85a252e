// The map of the sample country and the population table's link to it.
#include <cmath>
#include <set>

#include "Orbis/orbiscell.h"
#include "Orbis/orbisval.h"
#include "Samples/mapgen.h"
#include "Samples/samplegen.h"
#include "map_testutil.h"

namespace {

using maptest::MapTest;

// Twice the signed area of a polygon (counter-clockwise positive).
std::int64_t Shoelace2(const std::vector<GPoint>& p) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const GPoint& a = p[i];
    // The modulo wraps the last vertex back to the first, so the closing edge is counted without
    // the polygon repeating its start point.
    const GPoint& b = p[(i + 1) % p.size()];
    // Each coordinate is widened to 64 bits before multiplying. For example, the square (0,0),
    // (2,0), (2,2), (0,2) adds 0 + 4 + 4 + 0 = 8, which is twice its area of 4.
    sum += std::int64_t{a.GetX()} * b.GetY() - std::int64_t{b.GetX()} * a.GetY();
  }
  return sum;
}

using Edge = std::pair<std::pair<int, int>, std::pair<int, int>>;
// Collects every edge of every polygon as an unordered segment. The smaller endpoint always goes
// first, so a border walked one way by a region and the other way by its neighbour gives the same
// set element.
std::set<Edge> Edges(const GMapPolygons& polygons) {
  std::set<Edge> out;
  for (const auto& poly : polygons) {
    const auto& p = poly->Points();
    for (std::size_t i = 0; i < p.size(); ++i) {
      std::pair<int, int> a{p[i].GetX(), p[i].GetY()};
      std::pair<int, int> b{p[(i + 1) % p.size()].GetX(), p[(i + 1) % p.size()].GetY()};
      out.insert(a < b ? Edge{a, b} : Edge{b, a});
    }
  }
  return out;
}

// Before each test, the sample tables and then the sample map are written into the fixture's
// directory, and both writes must report success.
class SampleMapTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    ASSERT_EQ(GSamples_WriteSamples(dir_, false), STATUS_OK);
    ASSERT_EQ(GSamples_WriteMap(dir_), STATUS_OK);
  }
};

TEST_F(SampleMapTest, RegionsAreLinkedToTheirOutlines) {
  TableHandle pop = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(Path(GSAMPLES_POPULATION_FILE), ORBIS_OPEN_READ_ONLY, &pop), STATUS_OK);
  std::string path;
  // The population table's first dimension must name the sample map file as its map.
  ASSERT_EQ(GOrbis_GetMapFilePath(pop, 0, &path, MAP_PATH_BUFFER), STATUS_OK);
  EXPECT_EQ(path, Path(GSAMPLES_MAP_FILE));
  std::int32_t areaField = -1;
  // The Area field's text is the reference each region's polygon area is measured against below.
  ASSERT_EQ(GOrbis_FindFieldByName(pop, 0, "Area", &areaField), STATUS_OK);

  TableHandle map = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &map), STATUS_OK);
  auto maps = Maps(map);
  std::shared_ptr<GMapGroup> country;
  ASSERT_EQ(maps->GetMap(GSAMPLES_MAP_COUNTRY, &country), STATUS_OK);

  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(pop, 0, &count), STATUS_OK);
  // There is one edge set per region, indexed by the item's map index, so every region index
  // reached must be below GSAMPLES_REGIONS.
  std::vector<std::set<Edge>> edges(GSAMPLES_REGIONS);
  for (std::int32_t item = 0; item < count; ++item) {
    std::int32_t index = -99;
    std::string code;
    ASSERT_EQ(GOrbis_GetItemMapIndex(pop, 0, item, &index, &code, MAP_LINK_TEXT_BUFFER), STATUS_OK);
    std::int32_t mapItem = -1;
    // The link text is looked up as a code in the map file, and the item it finds must be the same
    // index the population item stores.
    ASSERT_EQ(GOrbis_GetItemByCode(map, 0, code, &mapItem), STATUS_OK) << code;
    EXPECT_EQ(index, mapItem) << code;
    // The total row links to the country map entry rather than to a region, so the area, part and
    // edge checks skip it.
    if (code == GSAMPLES_TOTAL_CODE) {
      EXPECT_EQ(index, GSAMPLES_MAP_COUNTRY);
      continue;
    }
    std::shared_ptr<GMapRegion> region;
    ASSERT_EQ(country->GetEntry(index, &region), STATUS_OK) << code;
    const GMapPolygons* polygons = nullptr;
    ASSERT_EQ(region->GetPolygons(&polygons), STATUS_OK);
    std::int64_t twice = 0;
    for (const auto& poly : *polygons) twice += Shoelace2(poly->Points());
    std::string areaText;
    ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(pop, 0, areaField, item, &areaText, 32), STATUS_OK);
    // Halving gives the map area, and dividing by the table's area gives map units per area unit.
    // For example, twice = 2000 and an Area of "10" give a ratio of 100, which must be within 1%
    // of GSAMPLES_MAP_UNITS_PER_KM2.
    const double ratio = static_cast<double>(twice) / 2 / std::stod(areaText);
    EXPECT_NEAR(ratio / GSAMPLES_MAP_UNITS_PER_KM2, 1.0, 0.01) << code;
    // The edges are kept so the neighbour checks after the loop can compare the borders of any two
    // regions.
    edges[static_cast<std::size_t>(index)] = Edges(*polygons);
    const std::size_t parts = polygons->size();
    // Part counts by region: the island region has three polygons, the holed region two, and every
    // other region exactly one.
    if (index == GSAMPLES_MAP_ISLANDS_REGION) {
      EXPECT_EQ(parts, 3u);
    } else if (index == GSAMPLES_MAP_HOLED_REGION) {
      EXPECT_EQ(parts, 2u);
    } else {
      EXPECT_EQ(parts, 1u) << code;
    }
  }
  // Neighbours share their border points: west-east in a row, north-south across the rows, and
  // the capital's hole is the metropolitan area's outline.
  auto shares = [&](int a, int b) {
    for (const Edge& e : edges[static_cast<std::size_t>(a)])
      if (edges[static_cast<std::size_t>(b)].contains(e)) return true;
    return false;
  };
  // Each pair is expected to share an edge. The pair 0 and 8 is expected not to, so the check
  // cannot pass for every pair.
  for (const auto& [a, b] : std::vector<std::pair<int, int>>{{0, 7}, {7, 1}, {3, 6}, {6, 4}, {4, 2}, {2, 8}, {0, 3},
                                                             {1, 8}, {4, 9}})
    EXPECT_TRUE(shares(a, b)) << a << " and " << b;
  EXPECT_FALSE(shares(0, 8));
  ASSERT_EQ(GOrbis_CloseTable(&map), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&pop), STATUS_OK);
}

TEST_F(SampleMapTest, CitiesHolesAndTheSubMapAnswerHitTests) {
  TableHandle map = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(Path(GSAMPLES_MAP_FILE), ORBIS_OPEN_READ_ONLY, &map), STATUS_OK);
  auto maps = Maps(map);
  std::shared_ptr<GMapGroup> country;
  std::shared_ptr<GMapGroup> metro;
  ASSERT_EQ(maps->GetMap(GSAMPLES_MAP_COUNTRY, &country), STATUS_OK);
  ASSERT_EQ(maps->GetMap(GSAMPLES_MAP_SUBMAP_REGION, &metro), STATUS_OK);
  std::int32_t count = 0;
  ASSERT_EQ(maps->GetMapCount(&count), STATUS_OK);
  // There are two maps: the country map and the metropolitan sub-map.
  EXPECT_EQ(count, 2);
  ASSERT_EQ(metro->GetEntryCount(&count), STATUS_OK);
  // The sub-map holds one entry per district.
  EXPECT_EQ(count, GSAMPLES_MAP_DISTRICTS);

  // The enclave's middle is in the capital's hole: the metropolitan area, not the capital.
  GRect enclave;
  ASSERT_EQ(metro->GetRectangle(&enclave), STATUS_OK);
  // The enclave's centre, moved 50 units lower on each axis.
  const GPoint middle((enclave.Left() + enclave.Right()) / 2 - 50, (enclave.Top() + enclave.Bottom()) / 2 - 50);
  std::int32_t key = -1;
  bool found = false;
  // Only region entries may answer, so no city symbol can claim the point. In mode 1 holes are
  // empty, so the capital does not answer and the metropolitan region does.
  ASSERT_EQ(country->HitTestKind(middle, GMapGroup::ENTRY_REGION, 1, &key, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(key, GSAMPLES_MAP_SUBMAP_REGION);
  // On the sub-map, the same point falls in the third district.
  ASSERT_EQ(metro->HitTest(middle, 1, &key, &found), STATUS_OK);
  EXPECT_EQ(key, GSAMPLES_MAP_FIRST_DISTRICT + 2);
  // Just outside the hole, inside the capital's ring.
  ASSERT_EQ(country->HitTest(GPoint(enclave.Left() - 100, enclave.Bottom() + 10), 1, &key, &found), STATUS_OK);
  EXPECT_EQ(key, GSAMPLES_MAP_HOLED_REGION);
  // Each city is a symbol that a click on it finds.
  for (std::int32_t c = 0; c < GSAMPLES_MAP_CITIES; ++c) {
    std::shared_ptr<GMapRegion> region;
    ASSERT_EQ(country->GetEntry(GSAMPLES_MAP_FIRST_CITY + c, &region), STATUS_OK);
    std::int32_t kind = -1;
    ASSERT_EQ(region->GetKind(&kind), STATUS_OK);
    EXPECT_EQ(kind, GMapRegion::KIND_POINT);
    GPoint at;
    ASSERT_EQ(region->GetPoint(&at, nullptr), STATUS_OK);
    // The click is 5 units right of the city point and must still find the city rather than the
    // region beneath it.
    ASSERT_EQ(country->HitTest(GPoint(at.GetX() + 5, at.GetY()), 1, &key, &found), STATUS_OK);
    EXPECT_EQ(key, GSAMPLES_MAP_FIRST_CITY + c);
  }
  // The directory ties the sub-map to the country map.
  const NodexComponent dir = Read(map, MAP_SUBFILE, 0);
  // Directory records are fixed-size rows indexed by map item. The sub-map's row names the country
  // as its parent, the first district's row names the sub-map, and the country's row has no
  // parent.
  EXPECT_EQ(GMap_DecodeDirRecord(dir.elements + GSAMPLES_MAP_SUBMAP_REGION * MAP_DIR_RECORD).parent,
            GSAMPLES_MAP_COUNTRY);
  EXPECT_EQ(GMap_DecodeDirRecord(dir.elements + GSAMPLES_MAP_FIRST_DISTRICT * MAP_DIR_RECORD).parent,
            GSAMPLES_MAP_SUBMAP_REGION);
  EXPECT_EQ(GMap_DecodeDirRecord(dir.elements + GSAMPLES_MAP_COUNTRY * MAP_DIR_RECORD).parent, MAP_NO_PARENT);
  ASSERT_EQ(GOrbis_CloseTable(&map), STATUS_OK);
}

// The map file opened as a table of its own: every item names its own place on the maps by its
// code, and its cell holds the object's area.
TEST_F(SampleMapTest, TheMapFileOpenedAloneLinksEachItemToItsOwnPlaceAndHoldsTheAreas) {
  TableHandle map = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(Path(GSAMPLES_MAP_FILE), ORBIS_OPEN_READ_ONLY, &map), STATUS_OK);
  std::string path;
  ASSERT_EQ(GOrbis_GetMapFilePath(map, 0, &path, MAP_PATH_BUFFER), STATUS_OK);
  EXPECT_EQ(path, Path(GSAMPLES_MAP_FILE));
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(map, 0, &count), STATUS_OK);
  // The map file has one item per map object with the districts last, so the count is the first
  // district's index plus the number of districts.
  ASSERT_EQ(count, GSAMPLES_MAP_FIRST_DISTRICT + GSAMPLES_MAP_DISTRICTS);
  std::vector<std::int32_t> items(static_cast<std::size_t>(count));
  for (std::int32_t k = 0; k < count; ++k) {
    items[static_cast<std::size_t>(k)] = k;
    std::int32_t index = -99;
    std::string link, code;
    ASSERT_EQ(GOrbis_GetItemMapIndex(map, 0, k, &index, &link, MAP_LINK_TEXT_BUFFER), STATUS_OK);
    ASSERT_EQ(GOrbis_GetItemCodeText(map, 0, 0, k, &code, 16), STATUS_OK);
    // Each item's map index is its own item number, and its link text is its own code.
    EXPECT_EQ(index, k) << code;
    EXPECT_EQ(link, code);
  }
  std::vector<double> values(items.size());
  std::vector<std::uint8_t> missing(items.size());
  // A single list covers every item of the one dimension, so values[k] is item k's cell.
  const std::int32_t* lists[] = {items.data()};
  ASSERT_EQ(GOrbis_ReadCellsAt(map, nullptr, count, lists, values.data(), missing.data()), STATUS_OK);
  double regions = 0, districts = 0;
  for (std::int32_t r = 0; r < GSAMPLES_REGIONS; ++r) {
    // Each region's cell must equal its sample area exactly, not just approximately.
    EXPECT_EQ(values[static_cast<std::size_t>(r)], GSamples_RegionArea(r)) << r;
    regions += GSamples_RegionArea(r);
  }
  // The country item's cell is the exact sum of the region areas.
  EXPECT_EQ(values[GSAMPLES_MAP_COUNTRY], regions);
  for (std::int32_t d = 0; d < GSAMPLES_MAP_DISTRICTS; ++d)
    districts += values[static_cast<std::size_t>(GSAMPLES_MAP_FIRST_DISTRICT + d)];
  // The districts add up to the metropolitan region's area only within 2, not exactly.
  EXPECT_NEAR(districts, GSamples_RegionArea(GSAMPLES_MAP_SUBMAP_REGION), 2.0);
  for (std::int32_t k = 0; k < count; ++k) {
    // City items are points, so their cells are expected to be missing, and every other item's
    // cell present.
    const bool city = k >= GSAMPLES_MAP_FIRST_CITY && k < GSAMPLES_MAP_FIRST_CITY + GSAMPLES_MAP_CITIES;
    EXPECT_EQ(missing[static_cast<std::size_t>(k)], city ? 1 : 0) << k;
  }
  ASSERT_EQ(GOrbis_CloseTable(&map), STATUS_OK);
}

TEST_F(SampleMapTest, TheValidatorPassesTheMapAndTheLinkedTable) {
  for (const char* name : {GSAMPLES_MAP_FILE, GSAMPLES_POPULATION_FILE}) {
    bool valid = false;
    // The report is written next to each file and printed when validation fails.
    const std::string report = Path(std::string(name) + ".txt");
    ASSERT_EQ(GOrbis_ValidateTableFile(Path(name), &valid, report), STATUS_OK);
    EXPECT_TRUE(valid) << testenv::ReadFile(report);
  }
}

}  // namespace
