// The engine's object model of the maps a table holds itself (its own Map Directory, subfile 10):
// a GMapCollection per geographic dimension, one GMapGroup per map, one GMapRegion per entry of a
// map, seen as a GMapCity (a point with a size) or a GMapArea (polygons).
//
// Ownership. The open table keeps one collection per dimension in a cache (GOrbis_GetDimensionMaps)
// for as long as the table is open; closing the table closes the collection, and every later call
// on it or on its maps and entries gives 5007. A collection hands out each map as one shared
// object while someone holds it (the map remembers its collection), and a map each entry the same
// way; an object that is held cannot be removed (5668 map, 5671 entry). A held map keeps a copy of
// its entry table: it is the one writer of that table while it lives.
//
// Every change is written through the record-file layer at once; a read-only table gives 5593 and
// changes nothing. Coordinates and keys are stored in 16 bits (5030 outside). Map indexes and
// entry keys are item indexes of the dimension.
//
// Item and dimension changes: the engine calls the hooks registered by GMap_InstallEngineHooks
// before it deletes an item (its entry leaves the map that holds it, and its own map goes) and
// before it inserts or deletes a dimension (the cache follows; a deleted geographic dimension
// takes the table's own maps with it, 5602 while they are held).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Log/status.h"
#include "Map/map.h"
#include "Map/mapfmt.h"
#include "Orbis/orbis.h"
#include "Poly/poly.h"

struct TableContext;
class GMapCollection;
class GMapGroup;
class GMapRegion;
class GMapCity;
class GMapArea;

using GMapPolygons = std::vector<std::shared_ptr<GPoly>>;

// --- Regions, cities and areas -------------------------------------------------------------------

class GMapRegion : public std::enable_shared_from_this<GMapRegion> {
 public:
  static constexpr std::int32_t KIND_POINT = 0;
  static constexpr std::int32_t KIND_AREA = 1;

  // Primary operations.
  [[nodiscard]] Status Clone(std::shared_ptr<GMapRegion>* out);
  [[nodiscard]] Status GetArea(std::shared_ptr<GMapArea>* out);  // 8734 for a point region
  [[nodiscard]] Status GetCity(std::shared_ptr<GMapCity>* out);  // 8734 for an area region
  [[nodiscard]] Status GetLabel(GPoint* out);
  [[nodiscard]] Status GetKind(std::int32_t* kind);
  [[nodiscard]] Status SetLabel(const GPoint& point);
  [[nodiscard]] Status CreateClone(std::shared_ptr<GMapRegion>* out);
  // Shape operations (through the area and the city).
  [[nodiscard]] Status AddPolygon(const GPoly& polygon);
  [[nodiscard]] Status RemovePolygon(std::int32_t index);
  [[nodiscard]] Status GetPolygons(const GMapPolygons** out);
  [[nodiscard]] Status InsertPolygon(std::int32_t index, const GPoly& polygon);
  [[nodiscard]] Status GetPoint(GPoint* point, std::int32_t* size);
  [[nodiscard]] Status SetPoint(const GPoint& point);
  [[nodiscard]] Status SetSize(std::int32_t size);

  // Takes its state from a copy of the entry record; an area region reads its outline.
  [[nodiscard]] Status Attach(const std::shared_ptr<GMapGroup>& owner, const MapEntryRecord& record,
                              std::int32_t key);
  [[nodiscard]] Status Contains(const GPoint& point, std::int32_t mode, bool* inside);
  [[nodiscard]] Status GetRectangle(GRect* out);

 private:
  friend class GMapArea;
  friend class GMapCity;
  [[nodiscard]] Status SavePolygons(GMapPolygons polygons);
  [[nodiscard]] Status CheckAttached() const;

  bool attached_ = false;
  GRect rect_;
  GPoint label_;
  std::shared_ptr<GMapGroup> owner_;
  std::int32_t key_ = 0;
  std::int32_t kind_ = KIND_AREA;
  GMapPolygons polygons_;
  std::weak_ptr<GMapArea> area_;
  std::weak_ptr<GMapCity> city_;
  std::int32_t outline_ = 0;
  GPoint point_;
  std::int32_t size_ = 0;
};

class GMapCity {
 public:
  [[nodiscard]] Status GetPosition(GPoint* out);
  [[nodiscard]] Status GetSize(std::int32_t* out);
  [[nodiscard]] Status SetPosition(const GPoint& point);
  [[nodiscard]] Status SetSize(std::int32_t size);  // 8915 for 0
  [[nodiscard]] Status Clone(std::shared_ptr<GMapCity>* out);
  [[nodiscard]] Status CreateClone(std::shared_ptr<GMapCity>* out);

  [[nodiscard]] Status Attach(const std::shared_ptr<GMapRegion>& region);
  // Inside when the distance to the position is at most the size.
  [[nodiscard]] Status Contains(const GPoint& point, bool* inside);

 private:
  bool attached_ = false;
  std::shared_ptr<GMapRegion> region_;
};

// Walks the polygons of an area: called with each in order until it sets stop.
using GMapPolygonVisitor = std::function<Status(const GPoly& polygon, bool* stop)>;

class GMapArea {
 public:
  [[nodiscard]] Status AddPolygon(const GPoly& polygon);  // 8730 below 3 points
  [[nodiscard]] Status Clone(std::shared_ptr<GMapArea>* out);
  [[nodiscard]] Status ForEachPolygon(const GMapPolygonVisitor& visitor, bool* stop);
  [[nodiscard]] Status RemovePolygon(std::int32_t index);  // 8731 out of range
  [[nodiscard]] Status GetPolygon(std::int32_t index, std::shared_ptr<GPoly>* copy);
  [[nodiscard]] Status GetPolygonCount(std::int32_t* count);
  [[nodiscard]] Status InsertPolygon(std::int32_t index, const GPoly& polygon);
  [[nodiscard]] Status CreateClone(std::shared_ptr<GMapArea>* out);

  [[nodiscard]] Status Attach(const std::shared_ptr<GMapRegion>& region);
  // Even-odd rule over the polygons. Mode 0 stops at the first polygon that holds the point;
  // mode 1 walks them all, so polygons inside others are holes. 5000 for another mode.
  [[nodiscard]] Status Contains(const GPoint& point, std::int32_t mode, bool* inside);

 private:
  bool attached_ = false;
  std::shared_ptr<GMapRegion> region_;
};

// The even-odd crossing test of one polygon: toggles *inside when a ray to the right of the
// point crosses an edge (half-open in y, so an edge lying at the point's height never counts).
void GMap_CrossingTest(const std::vector<GPoint>& polygon, const GPoint& point, bool* inside);
// The even-odd rule over polygons in order (modes as GMapArea::Contains).
[[nodiscard]] Status GMap_PolygonsContain(const GMapPolygons& polygons, const GPoint& point, std::int32_t mode,
                                          bool* inside);
[[nodiscard]] Status GMap_OutlineContains(const MapOutline& outline, const GPoint& point, std::int32_t mode,
                                          bool* inside);
// Whether a city of that size at centre holds the point (distance at most the size, unsigned).
bool GMap_CityContains(const GPoint& centre, std::int32_t size, const GPoint& point);

// --- Map groups ----------------------------------------------------------------------------------

class GMapGroup : public GMap, public std::enable_shared_from_this<GMapGroup> {
 public:
  static constexpr std::int32_t ENTRY_POINT = 0;
  static constexpr std::int32_t ENTRY_REGION = 1;

  Status RenumberEntries(const GMapRenumberVisitor& visitor, bool* stop) override;
  Status GetIndex(std::int32_t* index) override;
  Status GetEntryCount(std::int32_t* count) override;
  Status CollectEntryKeys(std::vector<std::int32_t>* keys) override;
  Status Duplicate(std::shared_ptr<GMap>* out) override;
  Status HitTestKind(const GPoint& point, std::int32_t kind, std::int32_t mode, std::int32_t* key,
                     bool* found) override;
  Status HitTest(const GPoint& point, std::int32_t mode, std::int32_t* key, bool* found) override;

  // Adds a point (kind 0) or region (kind 1) entry and hands out its object.
  [[nodiscard]] Status AddEntry(std::int32_t key, std::int32_t kind, const GPoint& point,
                                std::shared_ptr<GMapRegion>* out);
  [[nodiscard]] Status Clone(std::shared_ptr<GMapGroup>* out);
  [[nodiscard]] Status RemoveEntry(std::int32_t key);
  [[nodiscard]] Status GetRectangle(GRect* out);
  [[nodiscard]] Status GetEntry(std::int32_t key, std::shared_ptr<GMapRegion>* out);
  [[nodiscard]] Status FindEntry(std::int32_t key, bool* found);
  [[nodiscard]] Status CreateClone(std::shared_ptr<GMapGroup>* out);

  // Owner operations, called by the map's entries.
  [[nodiscard]] Status GetTable(TableContext** ctx, std::int32_t* dimension);
  [[nodiscard]] Status SetEntryComponent(std::int32_t key, std::int32_t component);
  [[nodiscard]] Status SetEntryRectangle(std::int32_t key, const GRect& rect);
  [[nodiscard]] Status SetEntryLabel(std::int32_t key, const GPoint& point);
  [[nodiscard]] Status SetPointPosition(std::int32_t key, const GPoint& point);
  [[nodiscard]] Status SetPointSize(std::int32_t key, std::int32_t size);

  [[nodiscard]] Status Attach(const std::shared_ptr<GMapCollection>& owner, const GRect& rect, std::int32_t component,
                              std::int32_t mapIndex);

 private:
  [[nodiscard]] Status CheckAttached() const;
  [[nodiscard]] Status LoadTable();
  [[nodiscard]] Status WriteTable();
  [[nodiscard]] Status FindRow(std::int32_t key, std::int32_t* row);
  // The row of the key in rowOfKey_, or -1.
  std::int32_t RowOfKey(std::int32_t key) const;
  [[nodiscard]] Status UpdateRecord(std::int32_t key, const std::function<Status(MapEntryRecord*)>& change);
  [[nodiscard]] Status OrderPoints();
  [[nodiscard]] Status RecomputeRectangle();
  [[nodiscard]] Status EntryObject(std::int32_t row, std::shared_ptr<GMapRegion>* out);
  std::int32_t Rows() const { return loaded_ ? table_.dimension1 : 0; }
  MapEntryRecord Record(std::int32_t row) const;
  void Reindex();
  void BuildHitGrid();

  // Rows of the used entries by the cells of a grid over their boxes, each list in table order,
  // so that a hit test looks only at the entries that can hold the point; rebuilt after a change.
  struct HitGrid {
    bool built = false;
    std::int64_t left = 0, bottom = 0, cellWidth = 1, cellHeight = 1;
    std::int32_t columns = 0, lines = 0;
    std::vector<std::vector<std::int32_t>> cells;
    std::vector<std::int32_t> everywhere;  // rows whose box covers much of the grid
    std::vector<MapEntryRecord> records;   // decoded, by row
    std::vector<std::unique_ptr<MapOutline>> outlines;  // by row, read when first needed
  };
  [[nodiscard]] Status GridContains(std::int32_t row, const GPoint& point, std::int32_t mode, bool* inside);

  bool attached_ = false;
  GRect rect_;
  std::shared_ptr<GMapCollection> owner_;
  std::int32_t index_ = 0;
  // The entry objects handed out, by key in ascending order (a map's entries are mostly read in
  // key order, so a new one goes at the end).
  std::vector<std::pair<std::int32_t, std::weak_ptr<GMapRegion>>> entries_;
  std::int32_t component_ = 0;
  bool loaded_ = false;
  NodexComponent table_;
  // The row of each used entry, by key in ascending order; the first row wins where a damaged
  // table holds a key twice.
  std::vector<std::pair<std::int32_t, std::int32_t>> rowOfKey_;
  HitGrid grid_;
};

// Whether an entry record is in use: a free slot holds 0 at offset 4 and is not a region (a new
// region keeps component 0 until its outline is first written).
bool GMap_IsEntryUsed(const MapEntryRecord& record);

// --- Map collection ----------------------------------------------------------------------------

using GMapVisitor = std::function<Status(GMapGroup& map, bool* stop)>;

class GMapCollection : public std::enable_shared_from_this<GMapCollection> {
 public:
  [[nodiscard]] Status AddMap(std::int32_t mapIndex, std::shared_ptr<GMapGroup>* out);
  [[nodiscard]] Status Clone(std::shared_ptr<GMapCollection>* out);
  [[nodiscard]] Status RemoveMap(std::int32_t mapIndex);
  [[nodiscard]] Status ForEachMap(const GMapVisitor& visitor, bool* stop);
  [[nodiscard]] Status FindMapOfEntry(std::int32_t entry, std::shared_ptr<GMapGroup>* map, bool* found);
  [[nodiscard]] Status GetMap(std::int32_t mapIndex, std::shared_ptr<GMapGroup>* out);
  [[nodiscard]] Status GetMapCount(std::int32_t* count);
  [[nodiscard]] Status HasEntry(std::int32_t entry, bool* found);
  [[nodiscard]] Status HasMap(std::int32_t mapIndex, bool* flag);
  [[nodiscard]] Status CreateClone(std::shared_ptr<GMapCollection>* out);

  // Owner operations, called by the maps.
  [[nodiscard]] Status SetMapComponent(std::int32_t mapIndex, std::int32_t component);
  [[nodiscard]] Status ForgetMap(std::int32_t mapIndex);
  [[nodiscard]] Status GetTable(TableContext** ctx, std::int32_t* dimension);
  [[nodiscard]] Status SetMapRectangle(std::int32_t mapIndex, const GRect& rect);
  [[nodiscard]] Status ReserveMap(std::int32_t mapIndex);
  [[nodiscard]] Status UpdateParents(bool all);

  // A code dimension becomes geographic (unless the table is read-only: then it has no maps);
  // 5629 for a time series, 5000 when already open.
  [[nodiscard]] Status Open(TableContext* ctx, std::int32_t dimension);
  // Writes the empty component as the Map Directory and closes the collection. 5668 while anyone
  // but the table's cache holds the collection.
  [[nodiscard]] Status DeleteAllMaps();
  // The table is going away (or the dimension moved): later calls give 5007.
  void Close() { open_ = false; ctx_ = nullptr; }
  void SetDimension(std::int32_t dimension) { dimension_ = dimension; }

 private:
  [[nodiscard]] Status CheckOpen() const;
  [[nodiscard]] Status ReadDirectory(NodexComponent* directory);
  [[nodiscard]] Status WriteDirectory(const NodexComponent& directory);
  [[nodiscard]] Status IsItemInUse(std::int32_t mapIndex, bool* inUse) const;
  [[nodiscard]] Status GetMapWorker(std::int32_t mapIndex, std::shared_ptr<GMapGroup>* out);
  [[nodiscard]] Status RemoveOrForget(std::int32_t mapIndex, bool forget);

  bool open_ = false;
  bool noMaps_ = false;
  std::map<std::int32_t, std::weak_ptr<GMapGroup>> groups_;
  TableContext* ctx_ = nullptr;
  std::int32_t dimension_ = 0;
};

// --- Engine entry points -----------------------------------------------------------------------

// Registers the engine hooks that keep maps in step with item and dimension changes (once; later
// calls do nothing). Programs that change tables with maps call it at start-up.
void GMap_InstallEngineHooks();
// The dimension's collection from the table's cache, made and opened on first use (found true
// when it was cached already).
[[nodiscard]] Status GOrbis_GetDimensionMaps(TableHandle handle, std::int32_t dimension,
                                             std::shared_ptr<GMapCollection>* out, bool* found);
