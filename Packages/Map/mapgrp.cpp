/*
 * Manages one map of a collection: a table of fixed-size entry records, one per map object, kept
 * in a component of the map subfile and loaded lazily by LoadTable. Every edit changes the table
 * in memory and then writes the whole table back through WriteTable, which also rebuilds the
 * sorted key index and drops the hit grid, so lookups after an edit see the current rows.
 * GMapRegion objects for entries are handed out through a cache of weak references kept sorted by
 * key, and an entry whose object is still alive cannot be removed. Point entries are kept at the
 * front of the table, smallest first, because hit tests return the first match in table order.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Log/log.h"
#include "Map/orbismap.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbismaps.h"

// A record counts as used when its value is nonzero or it is a region, so a region without an
// outline still occupies its row, while a point whose value (its size) is 0 marks a free row; this
// is why SetPointSize refuses 0.
bool GMap_IsEntryUsed(const MapEntryRecord& record) {
  return record.value != 0 || record.kind == MAP_KIND_REGION;
}

namespace {

// Keys are map indexes from 0 to MAP_MAX_INDEX; the wide parameter lets a caller's or visitor's
// value be tested before it is narrowed to the record's 16-bit key.
bool InKeyRange(std::int64_t key) { return key >= 0 && key <= MAP_MAX_INDEX; }

// In a list of (key, value) pairs sorted by key, the first pair whose key is not below the key.
template <class Pairs>
auto FirstOfKey(Pairs& pairs, std::int32_t key) {
  // Used for both rowOfKey_ and entries_, which must stay sorted by key for this search to be
  // valid.
  return std::lower_bound(pairs.begin(), pairs.end(), key, [](const auto& e, std::int32_t k) { return e.first < k; });
}

// Whether the entry's bounding box can hold the point at all (the first step of its own test).
bool MayHit(const MapEntryRecord& r, const GPoint& p) {
  // A point can hit only within the square of half-side size around its centre (the rectangle's
  // left and top), which holds the circle GMap_CityContains tests; the size is read as unsigned,
  // as in OrderPoints.
  if (r.kind == MAP_KIND_POINT) {
    const std::int64_t size = static_cast<std::uint32_t>(r.value);
    return std::abs(std::int64_t{p.GetX()} - r.rect.Left()) <= size &&
           std::abs(std::int64_t{p.GetY()} - r.rect.Top()) <= size;
  }
  // For other kinds the bounding rectangle decides; a failing Contains leaves inside false, so the
  // entry is skipped.
  bool inside = false;
  (void)r.rect.Contains(p, &inside);
  return inside;
}

}  // namespace

Status GMapGroup::CheckAttached() const { return attached_ ? STATUS_OK : GLOG_TRACE(STATUS_NOT_INITIALISED); }

Status GMapGroup::Attach(const std::shared_ptr<GMapCollection>& owner, const GRect& rect, std::int32_t component,
                         std::int32_t mapIndex) {
  // Attach may run once. Component 0 is accepted and means the map has no table in the file yet,
  // so LoadTable starts an empty one and the first WriteTable appends it.
  if (attached_ || owner == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (component < 0) return GLOG_TRACE(STATUS_FAILURE);
  rect_ = rect;
  owner_ = owner;
  component_ = component;
  index_ = mapIndex;
  attached_ = true;
  return STATUS_OK;
}

// No bounds check: callers pass rows below Rows() of the loaded table.
MapEntryRecord GMapGroup::Record(std::int32_t row) const {
  return GMap_DecodeEntryRecord(table_.elements + static_cast<std::ptrdiff_t>(row) * MAP_ENTRY_RECORD);
}

// Runs after every load and successful write. Resetting grid_ also drops its decoded outlines, so
// the next hit test rebuilds from the new rows. Example: keys 5, 3, 5 in rows 0, 1, 2 give pairs
// (3,1), (5,0), (5,2), and RowOfKey(5) returns row 0.
void GMapGroup::Reindex() {
  grid_ = HitGrid{};
  rowOfKey_.clear();
  rowOfKey_.reserve(static_cast<std::size_t>(Rows()));
  for (std::int32_t r = 0; r < Rows(); ++r) {
    const MapEntryRecord rec = Record(r);
    if (GMap_IsEntryUsed(rec)) rowOfKey_.emplace_back(rec.key, r);
  }
  // By key, then by row: the first row of a key is the one found.
  if (!std::is_sorted(rowOfKey_.begin(), rowOfKey_.end())) std::sort(rowOfKey_.begin(), rowOfKey_.end());
}

std::int32_t GMapGroup::RowOfKey(std::int32_t key) const {
  const auto it = FirstOfKey(rowOfKey_, key);
  return it != rowOfKey_.end() && it->first == key ? it->second : -1;
}

Status GMapGroup::LoadTable() {
  GLOG_CHECK(CheckAttached());
  if (loaded_) return STATUS_OK;
  if (component_ == 0) {
    // An unsaved map gets an in-memory table of zero rows, each row MAP_ENTRY_RECORD bytes wide.
    GLOG_CHECK(GNodex_MakeComponent(&table_, 1, 2, 0, MAP_ENTRY_RECORD));
  } else {
    TableContext* ctx = nullptr;
    std::int32_t dimension = 0;
    GLOG_CHECK(owner_->GetTable(&ctx, &dimension));
    GLOG_CHECK(GNodex_ReadComponent(GOrbis_GetContextFile(ctx), MAP_SUBFILE, component_, &table_));
    // A component of another shape is freed and refused, and loaded_ stays false so the next call
    // reads it again.
    if (!GMap_IsRowTable(table_, MAP_ENTRY_RECORD)) {
      (void)GNodex_FreeComponent(&table_);
      return GLOG_TRACE(STATUS_FAILURE);
    }
  }
  loaded_ = true;
  Reindex();
  return STATUS_OK;
}

// Every caller has already gone through LoadTable, which did the attach check.
Status GMapGroup::WriteTable() {
  TableContext* ctx = nullptr;
  std::int32_t dimension = 0;
  Status st = owner_->GetTable(&ctx, &dimension);
  if (st == STATUS_OK) st = GOrbis_CheckWritable(ctx);
  if (st == STATUS_OK) {
    if (component_ != 0) {
      st = GNodex_WriteComponent(GOrbis_GetContextFile(ctx), MAP_SUBFILE, component_, table_);
    } else {
      // The first write of an unsaved map appends its table and records the new component with the
      // collection under this map's index.
      std::int32_t component = 0;
      st = GNodex_AppendComponent(GOrbis_GetContextFile(ctx), MAP_SUBFILE, table_, &component);
      if (st == STATUS_OK) {
        component_ = component;
        st = owner_->SetMapComponent(index_, component);
      }
    }
  }
  if (st != STATUS_OK) {
    loaded_ = false;  // the copy in memory may differ from the file: read it again next time
    (void)GNodex_FreeComponent(&table_);
    return GLOG_TRACE(st);
  }
  Reindex();
  return STATUS_OK;
}

Status GMapGroup::FindRow(std::int32_t key, std::int32_t* row) {
  GLOG_CHECK(LoadTable());
  *row = RowOfKey(key);
  if (*row < 0) return GLOG_TRACE(MAP_NO_SUCH_ENTRY);
  return STATUS_OK;
}

// change works on a decoded copy and can refuse by returning an error before the table is touched;
// on success the whole table is written, not just the row.
Status GMapGroup::UpdateRecord(std::int32_t key, const std::function<Status(MapEntryRecord*)>& change) {
  std::int32_t row = 0;
  GLOG_CHECK(FindRow(key, &row));
  MapEntryRecord rec = Record(row);
  GLOG_CHECK(change(&rec));
  std::uint8_t bytes[MAP_ENTRY_RECORD];
  GLOG_CHECK(GMap_EncodeEntryRecord(rec, bytes));
  std::memcpy(table_.elements + static_cast<std::ptrdiff_t>(row) * MAP_ENTRY_RECORD, bytes, MAP_ENTRY_RECORD);
  GLOG_CHECK(WriteTable());
  return STATUS_OK;
}

// Returns the live object for the row's key when one exists; otherwise makes a new GMapRegion and
// stores a weak reference at the key's sorted position, reusing an expired slot. The cache owns
// nothing, so an object lives only while callers keep it.
Status GMapGroup::EntryObject(std::int32_t row, std::shared_ptr<GMapRegion>* out) {
  const MapEntryRecord rec = Record(row);
  const std::int32_t key = rec.key;
  const auto slot = FirstOfKey(entries_, key);
  const bool known = slot != entries_.end() && slot->first == key;
  if (known && (*out = slot->second.lock()) != nullptr) return STATUS_OK;
  auto region = std::make_shared<GMapRegion>();
  GLOG_CHECK(region->Attach(shared_from_this(), rec, key));
  // The insertion can throw on allocation, which is why it is guarded.
  try {
    if (known)
      slot->second = region;
    else
      entries_.emplace(slot, key, region);
  }
  GLOG_CATCH_ALL
  *out = std::move(region);
  return STATUS_OK;
}

// Point entries go to the front of the table in ascending order of size.
Status GMapGroup::OrderPoints() {
  GLOG_CHECK(LoadTable());
  std::vector<std::int32_t> points;
  std::vector<std::int32_t> others;
  std::int32_t used = 0;
  // Free rows go with the non-point rows, so used points also move ahead of free rows.
  for (std::int32_t r = 0; r < Rows(); ++r) {
    const MapEntryRecord rec = Record(r);
    used += GMap_IsEntryUsed(rec) ? 1 : 0;
    (GMap_IsEntryUsed(rec) && rec.kind == MAP_KIND_POINT ? points : others).push_back(r);
  }
  // Nothing to order with at most one used entry or no point entry.
  if (used <= 1 || points.empty()) return STATUS_OK;
  // stable_sort keeps equal sizes in table order. Example: a region in row 0 and points of size 8
  // and 3 in rows 1 and 2 give the new order 2, 1, 0.
  std::stable_sort(points.begin(), points.end(), [&](std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(Record(a).value) < static_cast<std::uint32_t>(Record(b).value);
  });
  points.insert(points.end(), others.begin(), others.end());
  bool moved = false;
  // points now lists, for each new row, the old row it takes; as points and others hold every row
  // once, the table keeps its size.
  for (std::int32_t r = 0; r < Rows(); ++r) moved = moved || points[static_cast<std::size_t>(r)] != r;
  if (!moved) return STATUS_OK;
  // Rows are copied out first because the permutation reads rows that earlier copies would
  // overwrite. Cached GMapRegion objects hold keys, not rows, and WriteTable rebuilds the key
  // index.
  std::vector<std::uint8_t> copy(table_.elements, table_.elements + static_cast<std::ptrdiff_t>(Rows()) * MAP_ENTRY_RECORD);
  for (std::int32_t r = 0; r < Rows(); ++r)
    std::memcpy(table_.elements + static_cast<std::ptrdiff_t>(r) * MAP_ENTRY_RECORD,
                copy.data() + static_cast<std::ptrdiff_t>(points[static_cast<std::size_t>(r)]) * MAP_ENTRY_RECORD,
                MAP_ENTRY_RECORD);
  GLOG_CHECK(WriteTable());
  return STATUS_OK;
}

// The union of the rectangles of the entries that have a place (points, regions with an outline).
Status GMapGroup::RecomputeRectangle() {
  GLOG_CHECK(LoadTable());
  bool any = false;
  std::int32_t l = 0, t = 0, r = 0, b = 0;
  for (std::int32_t row = 0; row < Rows(); ++row) {
    const MapEntryRecord rec = Record(row);
    // Entries with value 0 have no place: free rows and regions without an outline. A point
    // contributes only its centre, not its size.
    if (rec.value == 0) continue;
    if (!any) {
      l = rec.rect.Left(), t = rec.rect.Top(), r = rec.rect.Right(), b = rec.rect.Bottom();
      any = true;
    } else {
      l = std::min(l, rec.rect.Left());
      t = std::max(t, rec.rect.Top());
      r = std::max(r, rec.rect.Right());
      b = std::min(b, rec.rect.Bottom());
    }
  }
  // With no placed entry the stored rectangle is left as it was.
  if (!any) return STATUS_OK;
  const GRect rect(l, t, r, b);
  // Only a changed rectangle is written to the collection.
  if (rect == rect_) return STATUS_OK;
  GLOG_CHECK(owner_->SetMapRectangle(index_, rect));
  rect_ = rect;
  return STATUS_OK;
}

Status GMapGroup::AddEntry(std::int32_t key, std::int32_t kind, const GPoint& point,
                           std::shared_ptr<GMapRegion>* out) {
  GLOG_CHECK(LoadTable());
  // A map cannot hold its own index as an entry, and a key may belong to only one map of the
  // collection, which FindMapOfEntry checks across all of them.
  if (key == index_) return GLOG_TRACE(MAP_ENTRY_REFUSED);
  if (!InKeyRange(key)) return GLOG_TRACE(MAP_OUT_OF_RANGE);
  if (kind != ENTRY_POINT && kind != ENTRY_REGION) return GLOG_TRACE(STATUS_FAILURE);
  if (RowOfKey(key) >= 0) return GLOG_TRACE(MAP_ENTRY_EXISTS);
  std::shared_ptr<GMapGroup> holder;
  bool found = false;
  GLOG_CHECK(owner_->FindMapOfEntry(key, &holder, &found));
  if (found) return GLOG_TRACE(MAP_ENTRY_EXISTS);
  holder.reset();

  MapEntryRecord rec;
  rec.reserved = -1;
  rec.key = static_cast<std::uint16_t>(key);
  rec.label = point;
  // A new point gets size MAP_POINT_SIZE and a degenerate rectangle at the point; a new region has
  // no outline (value 0) and stays used through its kind.
  if (kind == ENTRY_POINT) {
    rec.kind = MAP_KIND_POINT;
    rec.value = MAP_POINT_SIZE;
    rec.rect = GRect(point, point);
  } else {
    rec.kind = MAP_KIND_REGION;
    rec.value = 0;
    rec.reserved2 = 0;
  }
  std::uint8_t bytes[MAP_ENTRY_RECORD];
  GLOG_CHECK(GMap_EncodeEntryRecord(rec, bytes));
  std::int32_t row = -1;
  // The first free row is reused; only a full table grows by one row.
  for (std::int32_t r = 0; r < Rows() && row < 0; ++r)
    if (!GMap_IsEntryUsed(Record(r))) row = r;
  if (row < 0) {
    row = Rows();
    GLOG_CHECK(GNodex_ResizeComponent(&table_, row + 1, MAP_ENTRY_RECORD));
  }
  std::memcpy(table_.elements + static_cast<std::ptrdiff_t>(row) * MAP_ENTRY_RECORD, bytes, MAP_ENTRY_RECORD);
  GLOG_CHECK(WriteTable());

  std::shared_ptr<GMapRegion> region;
  // The object is made before OrderPoints may move the row; it holds the key, so the move does not
  // affect it.
  GLOG_CHECK(EntryObject(row, &region));
  // These collection updates run after the entry is already saved to the file.
  GLOG_CHECK(owner_->ReserveMap(key));
  GLOG_CHECK(owner_->UpdateParents(false));
  GLOG_CHECK(OrderPoints());
  if (kind == ENTRY_REGION) GLOG_CHECK(RecomputeRectangle());
  if (out != nullptr) *out = std::move(region);
  return STATUS_OK;
}

Status GMapGroup::RemoveEntry(std::int32_t key) {
  GLOG_CHECK(LoadTable());
  const auto live = FirstOfKey(entries_, key);
  // An entry whose GMapRegion is still alive is refused; callers must release their objects first.
  if (live != entries_.end() && live->first == key && !live->second.expired()) return GLOG_TRACE(MAP_ENTRY_REFUSED);
  std::int32_t row = 0;
  GLOG_CHECK(FindRow(key, &row));
  const MapEntryRecord rec = Record(row);
  TableContext* ctx = nullptr;
  std::int32_t dimension = 0;
  GLOG_CHECK(owner_->GetTable(&ctx, &dimension));
  // Writability is checked before the row is zeroed, so a read-only table leaves memory unchanged.
  GLOG_CHECK(GOrbis_CheckWritable(ctx));
  std::memset(table_.elements + static_cast<std::ptrdiff_t>(row) * MAP_ENTRY_RECORD, 0, MAP_ENTRY_RECORD);
  GLOG_CHECK(WriteTable());
  // A region's outline component is overwritten with an empty component; rec was read before
  // zeroing, so it still names that component.
  if (rec.kind != MAP_KIND_POINT && rec.value > 0) {
    NodexComponent empty;
    GLOG_CHECK(GMap_MakeEmptyComponent(&empty));
    GLOG_CHECK(GNodex_WriteComponent(GOrbis_GetContextFile(ctx), MAP_SUBFILE, rec.value, empty));
  }
  // Drops the cache slot for the key, which can only be expired here.
  const auto gone = FirstOfKey(entries_, key);
  if (gone != entries_.end() && gone->first == key) entries_.erase(gone);
  GLOG_CHECK(owner_->UpdateParents(true));
  GLOG_CHECK(RecomputeRectangle());
  return STATUS_OK;
}

// The visitor gets each used key in table order and may change it or set stop, which ends the loop
// after that row. Changes go to a copy, so a key out of range leaves the table as it was.
Status GMapGroup::RenumberEntries(const GMapRenumberVisitor& visitor, bool* stop) {
  GLOG_CHECK(LoadTable());
  *stop = false;
  NodexComponent next;
  GLOG_CHECK(GNodex_CopyComponent(&next, table_));
  bool changed = false;
  for (std::int32_t r = 0; r < Rows() && !*stop; ++r) {
    const MapEntryRecord rec = Record(r);
    if (!GMap_IsEntryUsed(rec)) continue;
    std::int32_t key = rec.key;
    GLOG_CHECK(visitor(rec.key, &key, stop));
    if (!InKeyRange(key)) return GLOG_TRACE(MAP_OUT_OF_RANGE);
    if (key != rec.key) {
      // The 16-bit key sits at offset 2 of the record.
      OrbisPut16(next.elements + static_cast<std::ptrdiff_t>(r) * MAP_ENTRY_RECORD + 2, key);
      changed = true;
    }
  }
  if (!changed) return STATUS_OK;
  std::swap(table_, next);
  // The cache is cleared because its slots and objects carry the old keys.
  entries_.clear();
  GLOG_CHECK(WriteTable());
  return STATUS_OK;
}

Status GMapGroup::GetIndex(std::int32_t* index) {
  GLOG_CHECK(CheckAttached());
  *index = index_;
  return STATUS_OK;
}

Status GMapGroup::GetEntryCount(std::int32_t* count) {
  GLOG_CHECK(LoadTable());
  std::int32_t n = 0;
  for (std::int32_t r = 0; r < Rows(); ++r) n += GMap_IsEntryUsed(Record(r)) ? 1 : 0;
  *count = n;
  return STATUS_OK;
}

Status GMapGroup::CollectEntryKeys(std::vector<std::int32_t>* keys) {
  GLOG_CHECK(LoadTable());
  keys->clear();
  for (std::int32_t r = 0; r < Rows(); ++r) {
    const MapEntryRecord rec = Record(r);
    if (GMap_IsEntryUsed(rec)) keys->push_back(rec.key);
  }
  return STATUS_OK;
}

Status GMapGroup::Duplicate(std::shared_ptr<GMap>*) {
  std::shared_ptr<GMapGroup> group;
  GLOG_CHECK(Clone(&group));
  return STATUS_OK;
}
Status GMapGroup::Clone(std::shared_ptr<GMapGroup>* out) {
  GLOG_CHECK(CreateClone(out));
  return STATUS_OK;
}
Status GMapGroup::CreateClone(std::shared_ptr<GMapGroup>*) { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }

namespace {

// The box in which an entry can hold a point: a region's rectangle, a city's square.
void EntryBox(const MapEntryRecord& r, std::int64_t* x0, std::int64_t* y0, std::int64_t* x1, std::int64_t* y1) {
  // Uses the same bounds as MayHit, so the grid leaves out no entry MayHit would accept.
  if (r.kind == MAP_KIND_POINT) {
    const std::int64_t size = static_cast<std::uint32_t>(r.value);
    *x0 = r.rect.Left() - size, *x1 = r.rect.Left() + size;
    *y0 = r.rect.Top() - size, *y1 = r.rect.Top() + size;
  } else {
    *x0 = r.rect.Left(), *x1 = r.rect.Right();
    *y0 = r.rect.Bottom(), *y1 = r.rect.Top();
  }
}

}  // namespace

// Copies every record so grid rows equal table rows, then bounds the boxes of used entries. The
// grid has ceil(sqrt(n)) cells per side, 1 to 128, for n entries with a box. A cell size is (span
// + side) / side, more than span / side, so the largest coordinate lands in the last cell: 10
// entries spanning x 0..99 give side 4, width 25, and x 99 falls in column 3.
void GMapGroup::BuildHitGrid() {
  HitGrid g;
  g.built = true;
  g.records.reserve(static_cast<std::size_t>(Rows()));
  std::vector<std::int32_t> used;
  std::int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
  for (std::int32_t r = 0; r < Rows(); ++r) {
    g.records.push_back(Record(r));
    const MapEntryRecord& rec = g.records.back();
    if (!GMap_IsEntryUsed(rec)) continue;
    std::int64_t x0, y0, x1, y1;
    EntryBox(rec, &x0, &y0, &x1, &y1);
    if (x1 < x0 || y1 < y0) continue;  // can hold no point
    if (used.empty()) {
      minX = x0, minY = y0, maxX = x1, maxY = y1;
    } else {
      minX = std::min(minX, x0), minY = std::min(minY, y0), maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
    }
    used.push_back(r);
  }
  if (!used.empty()) {
    const auto side = static_cast<std::int32_t>(
        std::clamp(std::ceil(std::sqrt(static_cast<double>(used.size()))), 1.0, 128.0));
    g.columns = g.lines = side;
    g.left = minX;
    g.bottom = minY;
    g.cellWidth = std::max<std::int64_t>(1, (maxX - minX + side) / side);
    g.cellHeight = std::max<std::int64_t>(1, (maxY - minY + side) / side);
    g.cells.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (const std::int32_t r : used) {
      std::int64_t x0, y0, x1, y1;
      EntryBox(g.records[static_cast<std::size_t>(r)], &x0, &y0, &x1, &y1);
      const std::int64_t c0 = (x0 - g.left) / g.cellWidth, c1 = (x1 - g.left) / g.cellWidth;
      const std::int64_t l0 = (y0 - g.bottom) / g.cellHeight, l1 = (y1 - g.bottom) / g.cellHeight;
      // An entry covering more than a quarter of the cells plus one (more than 5 of 16 at side 4)
      // goes to everywhere instead of into each cell.
      if ((c1 - c0 + 1) * (l1 - l0 + 1) > std::int64_t{side} * side / 4 + 1) {
        g.everywhere.push_back(r);
        continue;
      }
      // Rows are added in ascending order, so each cell list, like everywhere, is sorted by row,
      // which the merge in HitTestKind relies on.
      for (std::int64_t l = l0; l <= l1; ++l)
        for (std::int64_t c = c0; c <= c1; ++c) g.cells[static_cast<std::size_t>(l * side + c)].push_back(r);
    }
  }
  // Outlines are decoded per row on first use by GridContains and live until the grid is reset.
  g.outlines.resize(g.records.size());
  grid_ = std::move(g);
}

// The entry's own test (GMapRegion::Contains) on the grid's copy of its record and outline.
Status GMapGroup::GridContains(std::int32_t row, const GPoint& point, std::int32_t mode, bool* inside) {
  const MapEntryRecord& rec = grid_.records[static_cast<std::size_t>(row)];
  if (rec.kind == MAP_KIND_POINT) {
    // A point record must have a degenerate rectangle, as GMapRegion::Attach also requires.
    if (rec.rect.Left() != rec.rect.Right() || rec.rect.Top() != rec.rect.Bottom()) return GLOG_TRACE(STATUS_FAILURE);
    *inside = GMap_CityContains(GPoint(rec.rect.Left(), rec.rect.Top()), rec.value, point);
    return STATUS_OK;
  }
  *inside = false;
  if (rec.value < 0) return GLOG_TRACE(STATUS_FAILURE);
  // A region without an outline contains nothing.
  if (rec.value == 0) return STATUS_OK;
  auto& outline = grid_.outlines[static_cast<std::size_t>(row)];
  if (outline == nullptr) {
    TableContext* ctx = nullptr;
    std::int32_t dimension = 0;
    GLOG_CHECK(owner_->GetTable(&ctx, &dimension));
    NodexComponent c;
    GLOG_CHECK(GNodex_ReadComponent(GOrbis_GetContextFile(ctx), MAP_SUBFILE, rec.value, &c));
    auto decoded = std::make_unique<MapOutline>();
    GLOG_CHECK(GMap_DecodeOutline(c, decoded.get()));
    outline = std::move(decoded);
  }
  GLOG_CHECK(GMap_OutlineContains(*outline, point, mode, inside));
  return STATUS_OK;
}

// kind -1 takes every entry, otherwise only points (ENTRY_POINT) or only non-points. The first hit
// in table order is returned, and since OrderPoints keeps points first by size, a smaller point
// wins over a larger one and over regions.
Status GMapGroup::HitTestKind(const GPoint& point, std::int32_t kind, std::int32_t mode, std::int32_t* key,
                              bool* found) {
  GLOG_CHECK(LoadTable());
  *found = false;
  if (!grid_.built) BuildHitGrid();
  // Division truncates toward zero, so a point just left of the grid would get column 0 (left 0,
  // width 25, x -1 gives 0); the comparisons with left and bottom exclude it. When columns is 0 no
  // entry has a box, and c is -1 without dividing.
  const std::int64_t c = grid_.columns == 0 ? -1 : (point.GetX() - grid_.left) / grid_.cellWidth;
  const std::int64_t l = grid_.lines == 0 ? -1 : (point.GetY() - grid_.bottom) / grid_.cellHeight;
  static const std::vector<std::int32_t> kNone;
  const bool inGrid = point.GetX() >= grid_.left && point.GetY() >= grid_.bottom && c >= 0 && c < grid_.columns &&
                      l >= 0 && l < grid_.lines;
  const std::vector<std::int32_t>& cell = inGrid ? grid_.cells[static_cast<std::size_t>(l * grid_.columns + c)] : kNone;
  // The rows of the cell and those everywhere, merged in table order.
  std::size_t i = 0, j = 0;
  while (i < cell.size() || j < grid_.everywhere.size()) {
    std::int32_t r = 0;
    if (j >= grid_.everywhere.size() || (i < cell.size() && cell[i] < grid_.everywhere[j]))
      r = cell[i++];
    else
      r = grid_.everywhere[j++];
    const MapEntryRecord& rec = grid_.records[static_cast<std::size_t>(r)];
    if (kind >= 0 && (rec.kind == MAP_KIND_POINT) != (kind == ENTRY_POINT)) continue;
    if (!MayHit(rec, point)) continue;
    bool inside = false;
    GLOG_CHECK(GridContains(r, point, mode, &inside));
    if (inside) {
      *key = rec.key;
      *found = true;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}

Status GMapGroup::HitTest(const GPoint& point, std::int32_t mode, std::int32_t* key, bool* found) {
  GLOG_CHECK(HitTestKind(point, -1, mode, key, found));
  return STATUS_OK;
}

Status GMapGroup::GetRectangle(GRect* out) {
  GLOG_CHECK(CheckAttached());
  *out = rect_;
  return STATUS_OK;
}

Status GMapGroup::GetEntry(std::int32_t key, std::shared_ptr<GMapRegion>* out) {
  std::int32_t row = 0;
  GLOG_CHECK(FindRow(key, &row));
  GLOG_CHECK(EntryObject(row, out));
  return STATUS_OK;
}

Status GMapGroup::FindEntry(std::int32_t key, bool* found) {
  GLOG_CHECK(LoadTable());
  *found = RowOfKey(key) >= 0;
  return STATUS_OK;
}

Status GMapGroup::GetTable(TableContext** ctx, std::int32_t* dimension) {
  GLOG_CHECK(CheckAttached());
  GLOG_CHECK(owner_->GetTable(ctx, dimension));
  return STATUS_OK;
}

// Used when a region gains or loses its outline component; the collection is told again that the
// key is in use and parents are updated.
Status GMapGroup::SetEntryComponent(std::int32_t key, std::int32_t component) {
  GLOG_CHECK(UpdateRecord(key, [&](MapEntryRecord* rec) {
    rec->value = component;
    return STATUS_OK;
  }));
  GLOG_CHECK(owner_->ReserveMap(key));
  GLOG_CHECK(owner_->UpdateParents(false));
  return STATUS_OK;
}

Status GMapGroup::SetEntryRectangle(std::int32_t key, const GRect& rect) {
  // The rectangle must fit the record's short coordinates. Point entries keep the rectangle
  // SetPointPosition gives them, so for them only the checks run.
  if (!GMap_RectInShort(rect)) return GLOG_TRACE(MAP_OUT_OF_RANGE);
  std::int32_t row = 0;
  GLOG_CHECK(FindRow(key, &row));
  if (Record(row).kind == MAP_KIND_POINT) return STATUS_OK;
  GLOG_CHECK(UpdateRecord(key, [&](MapEntryRecord* rec) {
    rec->rect = rect;
    return STATUS_OK;
  }));
  GLOG_CHECK(RecomputeRectangle());
  return STATUS_OK;
}

Status GMapGroup::SetEntryLabel(std::int32_t key, const GPoint& point) {
  // Only the label changes; the group rectangle does not depend on it.
  GLOG_CHECK(UpdateRecord(key, [&](MapEntryRecord* rec) {
    rec->label = point;
    return STATUS_OK;
  }));
  return STATUS_OK;
}

Status GMapGroup::SetPointPosition(std::int32_t key, const GPoint& point) {
  GLOG_CHECK(UpdateRecord(key, [&](MapEntryRecord* rec) {
    // Refused from inside the change, so nothing is written for a region.
    if (rec->kind != MAP_KIND_POINT) return GLOG_TRACE(STATUS_FAILURE);
    rec->rect = GRect(point, point);
    return STATUS_OK;
  }));
  GLOG_CHECK(RecomputeRectangle());
  return STATUS_OK;
}

Status GMapGroup::SetPointSize(std::int32_t key, std::int32_t size) {
  // A size of 0 would make the point count as a free row.
  if (size == 0) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(UpdateRecord(key, [&](MapEntryRecord* rec) {
    if (rec->kind != MAP_KIND_POINT) return GLOG_TRACE(STATUS_FAILURE);
    rec->value = size;
    return STATUS_OK;
  }));
  // Rows are reordered because points are kept sorted by size.
  GLOG_CHECK(OrderPoints());
  return STATUS_OK;
}
