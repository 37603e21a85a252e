/*
 * Builds the sample map file and links it to the population table. LayOut computes integer
 * polygons: mainland regions as strips in two rows, sized so that each strip's area follows its
 * region's area. An enclave is cut out of the holed region as a hole; it is split into four
 * districts, and three isles sit off the west coast. Fill creates one geographic dimension whose
 * items are the regions, the total, the cities and the districts in that order; it adds a country
 * map and a submap of the enclave, points each item at its own map entry and writes each item's
 * area. GSamples_WriteMap builds the file in a temporary directory, renames it into place, then
 * gives every population item the map entry that has its code.
 */
#include "Samples/mapgen.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "Log/log.h"
#include "Map/mapfns.h"
#include "Map/orbismap.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbismaps.h"
#include "Orbis/orbisview.h"
#include "Samples/samplegen.h"

namespace {

using Points = std::vector<GPoint>;

struct MapItem {
  const char* code;
  const char* label;
};

constexpr MapItem kCities[GSAMPLES_MAP_CITIES] = {
    {"C01", "Port Aster"}, {"C02", "Highmoor"}, {"C03", "Lindenfeld"}, {"C04", "Saltgate"}};
constexpr MapItem kDistricts[GSAMPLES_MAP_DISTRICTS] = {
    {"R10A", "Old Town"}, {"R10B", "Harbour"}, {"R10C", "University"}, {"R10D", "Riverside"}};

// The mainland is two rows of regions side by side, west to east; "Capital Region" (R05) and the
// enclave "Metropolitan Area" (R10) share one place in the south row.
constexpr std::int32_t kNorthRow[] = {0, 7, 1};
// Entries are region indexes in west-to-east order; LayOut indexes Shapes::regions by them.
constexpr std::int32_t kSouthRow[] = {3, 6, 4, 2, 8};
constexpr std::int32_t kMainlandLeft = 6000;
constexpr std::int32_t kMainlandBottom = 2000;
constexpr std::int32_t kMainlandWidth = 24000;
// Gap in map units between the enclave and each side of the capital's strip.
constexpr std::int32_t kEnclaveMargin = 200;

std::int64_t Area(std::int32_t region) {
  std::int64_t a = GSamples_RegionArea(region);
  // The holed region is laid out with the enclave's area included, so that once the hole is cut
  // its strip keeps about its own area.
  if (region == GSAMPLES_MAP_HOLED_REGION) a += GSamples_RegionArea(GSAMPLES_MAP_SUBMAP_REGION);
  return a * GSAMPLES_MAP_UNITS_PER_KM2;
}

struct Shapes {
  // One list of parts per region; a part is one polygon, and a region may have several (isles, or
  // a strip plus its hole).
  std::vector<std::vector<Points>> regions = std::vector<std::vector<Points>>(GSAMPLES_REGIONS);
  std::vector<Points> districts;
  std::vector<GPoint> cities;
};

struct Row {
  std::int32_t bottom = 0;
  std::int32_t top = 0;
  // Has one more entry than the row has regions.
  std::vector<std::int32_t> cuts;  // x of each border, west coast first
};

Row LayRow(std::span<const std::int32_t> regions, std::int32_t bottom, std::int32_t height) {
  Row row;
  row.bottom = bottom;
  row.top = bottom + height;
  std::int64_t sum = 0;
  row.cuts.push_back(kMainlandLeft);
  for (const std::int32_t r : regions) {
    // Each border is placed at the running area divided by the row height. For example, with a
    // height of 2000, a region of 6,000,000 units ends 3000 to the east of the previous border.
    // The last border lands near kMainlandLeft + kMainlandWidth, apart from rounding.
    sum += Area(r);
    row.cuts.push_back(kMainlandLeft + static_cast<std::int32_t>(std::llround(static_cast<double>(sum) / height)));
  }
  return row;
}

std::int32_t RowHeight(std::span<const std::int32_t> regions) {
  std::int64_t sum = 0;
  for (const std::int32_t r : regions) sum += Area(r);
  // The row's total area divided by the fixed mainland width, so that the strips of both rows span
  // about the same width.
  return static_cast<std::int32_t>(std::llround(static_cast<double>(sum) / kMainlandWidth));
}

// A strip of a row, counter-clockwise, with every border point of the other row that lies on its
// shared edge, so that neighbours share their border exactly.
Points Strip(std::int32_t left, std::int32_t right, std::int32_t bottom, std::int32_t top,
             const std::vector<std::int32_t>& cutsBelow, const std::vector<std::int32_t>& cutsAbove) {
  Points p;
  p.emplace_back(left, bottom);
  for (const std::int32_t x : cutsBelow)
    if (x > left && x < right) p.emplace_back(x, bottom);
  p.emplace_back(right, bottom);
  p.emplace_back(right, top);
  for (auto it = cutsAbove.rbegin(); it != cutsAbove.rend(); ++it)
    if (*it > left && *it < right) p.emplace_back(*it, top);
  p.emplace_back(left, top);
  return p;
}

Points Rectangle(std::int32_t left, std::int32_t bottom, std::int32_t right, std::int32_t top) {
  return {GPoint(left, bottom), GPoint(right, bottom), GPoint(right, top), GPoint(left, top)};
}

Shapes LayOut() {
  Shapes s;
  const std::int32_t southHeight = RowHeight(kSouthRow);
  const std::int32_t northHeight = RowHeight(kNorthRow);
  const Row south = LayRow(kSouthRow, kMainlandBottom, southHeight);
  const Row north = LayRow(kNorthRow, kMainlandBottom + southHeight, northHeight);
  // North strips take the south row's borders on their bottom edge; south strips take the north
  // row's borders on their top edge.
  for (std::size_t i = 0; i < std::size(kNorthRow); ++i)
    s.regions[static_cast<std::size_t>(kNorthRow[i])].push_back(
        Strip(north.cuts[i], north.cuts[i + 1], north.bottom, north.top, south.cuts, {}));
  for (std::size_t i = 0; i < std::size(kSouthRow); ++i)
    s.regions[static_cast<std::size_t>(kSouthRow[i])].push_back(
        Strip(south.cuts[i], south.cuts[i + 1], south.bottom, south.top, {}, north.cuts));

  // The enclave: a rectangle inside the capital's strip, a hole of the capital (clockwise).
  const auto& capital = s.regions[GSAMPLES_MAP_HOLED_REGION][0];
  std::int32_t left = capital.front().GetX(), right = left;
  for (const GPoint& p : capital) right = std::max(right, p.GetX());
  // The enclave keeps kEnclaveMargin clear on both sides of the capital's strip. Its height then
  // follows from its area, and it is centred vertically within the south row.
  const std::int32_t width = right - left - 2 * kEnclaveMargin;
  const std::int64_t enclaveArea = std::int64_t{GSamples_RegionArea(GSAMPLES_MAP_SUBMAP_REGION)} * GSAMPLES_MAP_UNITS_PER_KM2;
  const auto height = static_cast<std::int32_t>(std::llround(static_cast<double>(enclaveArea) / width));
  const std::int32_t eLeft = left + kEnclaveMargin;
  const std::int32_t eBottom = south.bottom + (southHeight - height) / 2;
  Points enclave = Rectangle(eLeft, eBottom, eLeft + width, eBottom + height);
  s.regions[GSAMPLES_MAP_SUBMAP_REGION].push_back(enclave);
  // The same rectangle in reverse order becomes a clockwise second part of the capital, which acts
  // as its hole.
  s.regions[GSAMPLES_MAP_HOLED_REGION].push_back(Points(enclave.rbegin(), enclave.rend()));
  // Its districts: the four quarters.
  const std::int32_t midX = eLeft + width / 2;
  const std::int32_t midY = eBottom + height / 2;
  // The quarters come in the order top-left, top-right, bottom-left, bottom-right; district d
  // takes item GSAMPLES_MAP_FIRST_DISTRICT + d.
  s.districts = {Rectangle(eLeft, midY, midX, eBottom + height), Rectangle(midX, midY, eLeft + width, eBottom + height),
                 Rectangle(eLeft, eBottom, midX, midY), Rectangle(midX, eBottom, eLeft + width, midY)};

  // The isles off the west coast: half, three tenths and a fifth of the region.
  const std::int64_t isles = std::int64_t{GSamples_RegionArea(GSAMPLES_MAP_ISLANDS_REGION)} * GSAMPLES_MAP_UNITS_PER_KM2;
  constexpr std::int32_t kIsleWidth = 4000;
  std::int32_t bottom = 3000;
  std::int64_t done = 0;
  for (const int tenths : {5, 3, 2}) {
    // The last isle takes what is left, so the three shares add up exactly. For example,
    // 10,000,003 units split into 5,000,001, 3,000,000 and 2,000,002.
    const std::int64_t share = tenths == 2 ? isles - done : isles * tenths / 10;
    done += share;
    const auto h = static_cast<std::int32_t>(std::llround(static_cast<double>(share) / kIsleWidth));
    s.regions[GSAMPLES_MAP_ISLANDS_REGION].push_back(Rectangle(1000, bottom, 1000 + kIsleWidth, bottom + h));
    // The isles are stacked northward from y = 3000, 4000 units wide at x = 1000, with 1000 units
    // between them.
    bottom += h + 1000;
  }

  // Cities: in the enclave, the highlands, the plains and on the largest isle.
  s.cities = {GPoint(midX + 300, midY + 300), GPoint(north.cuts[0] + 3000, north.top - 3000),
              GPoint(south.cuts[0] + 2500, south.bottom + 2500), GPoint(3000, 5000)};
  return s;
}

// The bounding box of a part.
struct Bounds {
  std::int64_t x0, x1, y0, y1;
};

Bounds BoundsOf(const Points& p) {
  // Expects at least one point; it starts from the first one.
  Bounds b{p[0].GetX(), p[0].GetX(), p[0].GetY(), p[0].GetY()};
  for (const GPoint& q : p) {
    b.x0 = std::min<std::int64_t>(b.x0, q.GetX());
    b.x1 = std::max<std::int64_t>(b.x1, q.GetX());
    b.y0 = std::min<std::int64_t>(b.y0, q.GetY());
    b.y1 = std::max<std::int64_t>(b.y1, q.GetY());
  }
  return b;
}

GPoint Centre(const Points& p) {
  const Bounds b = BoundsOf(p);
  // The midpoint of the bounding box, used as the label point of an area.
  return GPoint(static_cast<std::int32_t>((b.x0 + b.x1) / 2), static_cast<std::int32_t>((b.y0 + b.y1) / 2));
}

Status AddArea(GMapGroup& map, std::int32_t key, const std::vector<Points>& parts, const GPoint& label) {
  std::shared_ptr<GMapRegion> region;
  GLOG_CHECK(map.AddEntry(key, GMapGroup::ENTRY_REGION, label, &region));
  std::shared_ptr<GMapArea> area;
  GLOG_CHECK(region->GetArea(&area));
  // Each part becomes one polygon in the entry's area; the holed region gets its strip and its
  // reversed enclave.
  for (const Points& part : parts) {
    GPoly poly;
    for (const GPoint& p : part) GLOG_CHECK(poly.AddPoint(p));
    GLOG_CHECK(area->AddPolygon(poly));
  }
  return STATUS_OK;
}

// The cells: each object's area in square kilometres. A region's is its "Area" of the population
// table, the country's their sum, a district's its rectangle's; a city is a point and has none.
Status WriteAreas(TableHandle h, const Shapes& s, std::int32_t items) {
  std::vector<std::int32_t> item;
  std::vector<double> value;
  std::vector<std::uint8_t> missing;
  double country = 0.0;
  for (std::int32_t k = 0; k < items; ++k) {
    double area = 0.0;
    bool none = false;
    // Regions come first in item order, so country has summed all of them by the time the total
    // item is reached. A region's value is its own area without the enclave, unlike Area.
    if (k < GSAMPLES_REGIONS) {
      area = GSamples_RegionArea(k);
      country += area;
    } else if (k == GSAMPLES_MAP_COUNTRY) {
      area = country;
    } else if (k >= GSAMPLES_MAP_FIRST_DISTRICT) {
      const Bounds b = BoundsOf(s.districts[static_cast<std::size_t>(k - GSAMPLES_MAP_FIRST_DISTRICT)]);
      // The rectangle's area in map units, converted back to whole square kilometres.
      area = std::round(static_cast<double>((b.x1 - b.x0) * (b.y1 - b.y0)) / GSAMPLES_MAP_UNITS_PER_KM2);
    } else {
      // Cities are points, so their cells are marked missing.
      none = true;
    }
    item.push_back(k);
    value.push_back(area);
    missing.push_back(none ? 1 : 0);
  }
  // One item list, because the table has a single dimension.
  const std::int32_t* lists[] = {item.data()};
  GLOG_CHECK(GOrbis_SetMissingMode(h, 1, 0));
  GLOG_CHECK(GOrbis_WriteCellsAt(h, items, lists, value.data(), missing.data()));
  return STATUS_OK;
}

Status Fill(TableHandle h) {
  GLOG_CHECK(GOrbis_SetTableTitle(h, 0, "Area in square kilometres"));
  GLOG_CHECK(GOrbis_InsertDimension(h, "Region", 0));
  GLOG_CHECK(GOrbis_SetDimensionType(h, 0, ORBIS_DIM_GEOGRAPHIC, 0));
  std::vector<MapItem> items;
  for (const GSampleItem& r : GSamples_Regions()) items.push_back({r.code, r.label});
  items.push_back({GSAMPLES_TOTAL_CODE, "Total"});
  items.insert(items.end(), std::begin(kCities), std::end(kCities));
  items.insert(items.end(), std::begin(kDistricts), std::end(kDistricts));
  std::int32_t name = 0;
  GLOG_CHECK(GOrbis_AddField(h, 0, "Name", ORBIS_FIELD_TEXT, &name));
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::int32_t item = -1;
    GLOG_CHECK(GOrbis_AddItem(h, 0, items[i].code, &item));
    // Map keys, map indexes and cell items all use item positions, so any item that does not land
    // at its own index ends the build.
    if (item != static_cast<std::int32_t>(i)) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(GOrbis_SetItemFieldText(h, 0, name, item, items[i].label));
  }
  GLOG_CHECK(GOrbis_SetLabelField(h, 0, 0, name));

  const Shapes s = LayOut();
  std::shared_ptr<GMapCollection> maps;
  bool cached = false;
  GLOG_CHECK(GOrbis_GetDimensionMaps(h, 0, &maps, &cached));
  std::shared_ptr<GMapGroup> country;
  // The country map carries every region's area and the city points; the enclave's districts go on
  // a separate map keyed by the enclave region.
  GLOG_CHECK(maps->AddMap(GSAMPLES_MAP_COUNTRY, &country));
  for (std::int32_t r = 0; r < GSAMPLES_REGIONS; ++r)
    GLOG_CHECK(AddArea(*country, r, s.regions[static_cast<std::size_t>(r)], Centre(s.regions[static_cast<std::size_t>(r)][0])));
  for (std::int32_t c = 0; c < GSAMPLES_MAP_CITIES; ++c) {
    std::shared_ptr<GMapRegion> city;
    const GPoint& at = s.cities[static_cast<std::size_t>(c)];
    GLOG_CHECK(country->AddEntry(GSAMPLES_MAP_FIRST_CITY + c, GMapGroup::ENTRY_POINT, at, &city));
    std::shared_ptr<GMapCity> symbol;
    GLOG_CHECK(city->GetCity(&symbol));
    // The first city is drawn larger than the other three.
    GLOG_CHECK(symbol->SetSize(c == 0 ? 400 : 150));
  }
  std::shared_ptr<GMapGroup> metro;
  GLOG_CHECK(maps->AddMap(GSAMPLES_MAP_SUBMAP_REGION, &metro));
  for (std::int32_t d = 0; d < GSAMPLES_MAP_DISTRICTS; ++d) {
    const Points& part = s.districts[static_cast<std::size_t>(d)];
    GLOG_CHECK(AddArea(*metro, GSAMPLES_MAP_FIRST_DISTRICT + d, {part}, Centre(part)));
  }
  // Each item names its own place on the maps, so the file shows its maps as a table too.
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(h, 0, &ctx));
  GLOG_CHECK(GOrbis_AddMapIndexField(ctx, 0));
  const auto count = static_cast<std::int32_t>(items.size());
  // Item k names entry k on the maps, as every item was added at its own index.
  for (std::int32_t k = 0; k < count; ++k) GLOG_CHECK(GOrbis_SetItemMapIndex(h, 0, k, k));
  GLOG_CHECK(WriteAreas(h, s, count));
  return STATUS_OK;
}

// The engine for the length of one call, as the table generators do.
class EngineScope {
 public:
  // The hooks are installed even when the start fails.
  EngineScope() : status_(GOrbis_StartEngineNoStatus()) { GMap_InstallEngineHooks(); }
  ~EngineScope() {
    // The engine is stopped only if this scope started it.
    if (status_ == STATUS_OK) (void)GOrbis_StopEngine();
  }
  Status status() const { return status_; }

 private:
  Status status_;
};

struct LinkState {
  TableHandle table;
  TableHandle map;
};

Status LinkItem(std::int32_t item, void* user, bool* stop) {
  *stop = false;
  auto* state = static_cast<LinkState*>(user);
  std::string code;
  GLOG_CHECK(GOrbis_GetItemCodeText(state->table, 0, 0, item, &code, 16));
  std::int32_t mapItem = -1;
  bool found = false;
  // An item whose code is not on the map gets index -1.
  GLOG_CHECK(GOrbis_ScanItemByCode(state->map, 0, code, &mapItem, &found));
  GLOG_CHECK(GOrbis_SetItemMapIndex(state->table, 0, item, found ? mapItem : -1));
  return STATUS_OK;
}

}  // namespace

Status GSamples_MakeMap(const std::string& path) {
  EngineScope engine;
  GLOG_CHECK(engine.status());
  TableHandle h = ORBIS_NO_TABLE;
  GLOG_CHECK(GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG));
  Status st = Fill(h);
  if (st != STATUS_OK) {
    (void)GOrbis_CloseAndDeleteTable(&h);
    return GLOG_TRACE(st);
  }
  GLOG_CHECK(GOrbis_CloseTable(&h));
  return STATUS_OK;
}

Status GSamples_LinkMap(const std::string& tablePath, const std::string& mapPath) {
  EngineScope engine;
  GLOG_CHECK(engine.status());
  LinkState state{ORBIS_NO_TABLE, ORBIS_NO_TABLE};
  // The map file is only read; the table is opened for changes.
  GLOG_CHECK(GOrbis_OpenTable(mapPath, ORBIS_OPEN_READ_ONLY, &state.map));
  Status st = GOrbis_OpenTable(tablePath, 0, &state.table);
  if (st == STATUS_OK) st = GOrbis_SetMapFilePath(state.table, 0, mapPath);
  if (st == STATUS_OK) st = GOrbis_SetMapLinkField(state.table, 0, 0);
  bool stop = false;
  if (st == STATUS_OK) st = GOrbis_ForEachItem(state.table, 0, LinkItem, &state, &stop);
  // The table is closed only if it was opened, and the first error stays the one returned.
  if (state.table != ORBIS_NO_TABLE) {
    const Status closed = GOrbis_CloseTable(&state.table);
    if (st == STATUS_OK) st = closed;
  }
  const Status closed = GOrbis_CloseTable(&state.map);
  if (st == STATUS_OK) st = closed;
  return st == STATUS_OK ? STATUS_OK : GLOG_TRACE(st);
}

Status GSamples_WriteMap(const std::string& folder) {
  std::string work = folder + "/.mkmap.XXXXXX";
  // The work directory sits inside folder, so the rename below stays on one file system and never
  // leaves a partial map file under the final name.
  if (::mkdtemp(work.data()) == nullptr) return GLOG_TRACE_SYSTEM(errno);
  const std::string made = work + "/" + GSAMPLES_MAP_FILE;
  const std::string target = folder + "/" + GSAMPLES_MAP_FILE;
  Status st = GSamples_MakeMap(made);
  if (st == STATUS_OK && std::rename(made.c_str(), target.c_str()) != 0) st = GLOG_TRACE_SYSTEM(errno);
  // On failure the made file is removed so that rmdir can remove the work directory; an rmdir
  // error counts only when nothing failed before it.
  if (st != STATUS_OK) (void)::unlink(made.c_str());
  if (::rmdir(work.c_str()) != 0 && st == STATUS_OK) st = GLOG_TRACE_SYSTEM(errno);
  GLOG_CHECK(st);
  // Linking runs only after the map is in place, and only against the population table in the same
  // folder.
  GLOG_CHECK(GSamples_LinkMap(folder + "/" + GSAMPLES_POPULATION_FILE, target));
  return STATUS_OK;
}
