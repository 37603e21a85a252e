/*
 * Manages the maps of one geographic dimension of a table through a directory component in the map
 * subfile, holding one fixed-size record per map index: index, parent, entry-table component and
 * rectangle. Open must succeed first. Every operation reads the whole directory from the file
 * again and writes the whole component back after a change. Live GMapGroup objects are cached as
 * weak pointers in groups_, keyed by index, so a held map is shared and cannot be removed.
 * UpdateParents sets each row's parent to the first map whose entries include that row's index.
 */
#include <cstring>

#include "Log/log.h"
#include "Map/mapfns.h"
#include "Map/orbismap.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbismaps.h"

namespace {

// RemoveOrForget zeroes removed rows, so an all-zero row means cleared.
bool IsClearedRecord(const std::uint8_t* p) {
  for (std::int32_t i = 0; i < MAP_DIR_RECORD; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Does no bounds check; callers grow the directory or check the row first.
std::uint8_t* Row(NodexComponent& directory, std::int32_t row) {
  return directory.elements + static_cast<std::ptrdiff_t>(row) * MAP_DIR_RECORD;
}

// A row outside the table reads as an all-zero record, so component 0 also means no map for
// indexes past the end.
MapDirRecord RecordAt(const NodexComponent& directory, std::int32_t row) {
  if (row < 0 || row >= directory.dimension1) return MapDirRecord{0, 0, 0, GRect()};
  return GMap_DecodeDirRecord(directory.elements + static_cast<std::ptrdiff_t>(row) * MAP_DIR_RECORD);
}

// Only grows, to rows records of MAP_DIR_RECORD bytes; a larger directory is left as it is.
Status Grow(NodexComponent* directory, std::int32_t rows) {
  if (directory->dimension1 < rows) GLOG_CHECK(GNodex_ResizeComponent(directory, rows, MAP_DIR_RECORD));
  return STATUS_OK;
}

}  // namespace

Status GMapCollection::CheckOpen() const {
  return open_ && ctx_ != nullptr ? STATUS_OK : GLOG_TRACE(STATUS_NOT_INITIALISED);
}

// A code dimension is changed to geographic. On a read-only context it is opened with noMaps_
// instead, so reads see an empty directory and writes fail with ORBIS_READ_ONLY. Any other type is
// refused.
Status GMapCollection::Open(TableContext* ctx, std::int32_t dimension) {
  if (open_ || ctx == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GOrbis_CheckDimension(ctx, dimension));
  std::int32_t type = 0;
  GLOG_CHECK(GOrbis_GetContextDimensionType(ctx, dimension, &type));
  if (type == ORBIS_DIM_CODE) {
    if (GOrbis_IsContextReadOnly(ctx))
      noMaps_ = true;
    else
      GLOG_CHECK(GOrbis_ChangeDimensionType(ctx, dimension, ORBIS_DIM_GEOGRAPHIC, 0));
  } else if (type != ORBIS_DIM_GEOGRAPHIC) {
    return GLOG_TRACE(ORBIS_WRONG_DIMENSION_TYPE);
  }
  ctx_ = ctx;
  dimension_ = dimension;
  open_ = true;
  return STATUS_OK;
}

Status GMapCollection::GetTable(TableContext** ctx, std::int32_t* dimension) {
  GLOG_CHECK(CheckOpen());
  *ctx = ctx_;
  *dimension = dimension_;
  return STATUS_OK;
}

Status GMapCollection::ReadDirectory(NodexComponent* directory) {
  GLOG_CHECK(CheckOpen());
  bool present = false;
  if (!noMaps_) GLOG_CHECK(GNodex_ComponentExists(GOrbis_GetContextFile(ctx_), MAP_SUBFILE, MAP_DIRECTORY_COMPONENT, &present));
  // Without a stored directory, an empty one is made in memory and not written.
  if (!present) {
    GLOG_CHECK(GNodex_MakeComponent(directory, 1, 2, 0, MAP_DIR_RECORD));
    return STATUS_OK;
  }
  GLOG_CHECK(GNodex_ReadComponent(GOrbis_GetContextFile(ctx_), MAP_SUBFILE, MAP_DIRECTORY_COMPONENT, directory));
  if (!GMap_IsRowTable(*directory, MAP_DIR_RECORD)) return GLOG_TRACE(STATUS_FAILURE);
  // A map's entry table is a component of the subfile after the directory: a number outside it
  // is damage, never a place to read or write.
  std::int32_t count = 0;
  GLOG_CHECK(GNodex_GetComponentCount(GOrbis_GetContextFile(ctx_), MAP_SUBFILE, &count));
  // Every nonzero component must lie after the directory component and below the subfile's
  // component count. With the directory at component 1 and a count of 5, only 2 to 4 pass.
  for (std::int32_t r = 0; r < directory->dimension1; ++r) {
    const std::int32_t component = RecordAt(*directory, r).component;
    if (component != 0 && (component <= MAP_DIRECTORY_COMPONENT || component >= count))
      return GLOG_TRACE(STATUS_FAILURE);
  }
  return STATUS_OK;
}

Status GMapCollection::WriteDirectory(const NodexComponent& directory) {
  GLOG_CHECK(CheckOpen());
  if (noMaps_) return GLOG_TRACE(ORBIS_READ_ONLY);
  GLOG_CHECK(GOrbis_CheckWritable(ctx_));
  GLOG_CHECK(GNodex_WriteComponent(GOrbis_GetContextFile(ctx_), MAP_SUBFILE, MAP_DIRECTORY_COMPONENT, directory));
  return STATUS_OK;
}

Status GMapCollection::IsItemInUse(std::int32_t mapIndex, bool* inUse) const {
  GLOG_CHECK(CheckOpen());
  *inUse = GOrbis_IsContextItemInUse(ctx_, dimension_, mapIndex);
  return STATUS_OK;
}

// An item that is not in use reports no map even if its row still has a component.
Status GMapCollection::HasMap(std::int32_t mapIndex, bool* flag) {
  *flag = false;
  bool inUse = false;
  GLOG_CHECK(IsItemInUse(mapIndex, &inUse));
  if (!inUse) return STATUS_OK;
  NodexComponent directory;
  GLOG_CHECK(ReadDirectory(&directory));
  *flag = RecordAt(directory, mapIndex).component != 0;
  return STATUS_OK;
}

Status GMapCollection::GetMapCount(std::int32_t* count) {
  NodexComponent directory;
  GLOG_CHECK(ReadDirectory(&directory));
  std::int32_t n = 0;
  // Counts rows with a component, whether or not their item is still in use.
  for (std::int32_t r = 0; r < directory.dimension1; ++r) n += RecordAt(directory, r).component != 0 ? 1 : 0;
  *count = n;
  return STATUS_OK;
}

Status GMapCollection::GetMapWorker(std::int32_t mapIndex, std::shared_ptr<GMapGroup>* out) {
  GLOG_CHECK(CheckOpen());
  // operator[] may create an empty slot, so a refused index is erased again. A held group is
  // returned without reading the directory. The rest does not require a component, so AddMap can
  // use it on a fresh row.
  auto& slot = groups_[mapIndex];
  if ((*out = slot.lock()) != nullptr) return STATUS_OK;
  bool inUse = false;
  GLOG_CHECK(IsItemInUse(mapIndex, &inUse));
  if (!inUse) {
    groups_.erase(mapIndex);
    return GLOG_TRACE(MAP_NO_SUCH_MAP);
  }
  NodexComponent directory;
  GLOG_CHECK(ReadDirectory(&directory));
  const MapDirRecord rec = RecordAt(directory, mapIndex);
  auto group = std::make_shared<GMapGroup>();
  GLOG_CHECK(group->Attach(shared_from_this(), rec.rect, rec.component, mapIndex));
  slot = group;
  *out = std::move(group);
  return STATUS_OK;
}

Status GMapCollection::GetMap(std::int32_t mapIndex, std::shared_ptr<GMapGroup>* out) {
  bool has = false;
  GLOG_CHECK(HasMap(mapIndex, &has));
  if (!has) return GLOG_TRACE(MAP_NO_SUCH_MAP);
  GLOG_CHECK(GetMapWorker(mapIndex, out));
  return STATUS_OK;
}

// Order matters: the range, in-use and no-map checks come first. Then the row is grown and
// written, the group is made, and only then are missing parents filled in.
Status GMapCollection::AddMap(std::int32_t mapIndex, std::shared_ptr<GMapGroup>* out) {
  GLOG_CHECK(CheckOpen());
  if (mapIndex < 0 || mapIndex > MAP_MAX_INDEX) return GLOG_TRACE(MAP_OUT_OF_RANGE);
  bool inUse = false;
  GLOG_CHECK(IsItemInUse(mapIndex, &inUse));
  if (!inUse) return GLOG_TRACE(MAP_NO_SUCH_MAP);
  bool has = false;
  GLOG_CHECK(HasMap(mapIndex, &has));
  if (has) return GLOG_TRACE(MAP_EXISTS);
  NodexComponent directory;
  GLOG_CHECK(ReadDirectory(&directory));
  GLOG_CHECK(Grow(&directory, mapIndex + 1));
  // The record starts with component 0 and an empty rectangle; SetMapComponent is the method that
  // writes the component field.
  const MapDirRecord rec{static_cast<std::uint16_t>(mapIndex), MAP_NO_PARENT, 0, GRect()};
  GLOG_CHECK(GMap_EncodeDirRecord(rec, Row(directory, mapIndex)));
  GLOG_CHECK(WriteDirectory(directory));
  std::shared_ptr<GMapGroup> group;
  GLOG_CHECK(GetMapWorker(mapIndex, &group));
  GLOG_CHECK(UpdateParents(false));
  if (out != nullptr) *out = std::move(group);
  return STATUS_OK;
}

// Refused while any caller still holds the map's group. Forget needs only an item in use; remove
// needs a map with a component.
Status GMapCollection::RemoveOrForget(std::int32_t mapIndex, bool forget) {
  GLOG_CHECK(CheckOpen());
  const auto live = groups_.find(mapIndex);
  if (live != groups_.end() && !live->second.expired()) return GLOG_TRACE(MAP_IN_USE);
  if (forget) {
    bool inUse = false;
    GLOG_CHECK(IsItemInUse(mapIndex, &inUse));
    if (!inUse) return GLOG_TRACE(MAP_NO_SUCH_MAP);
  } else {
    bool has = false;
    GLOG_CHECK(HasMap(mapIndex, &has));
    if (!has) return GLOG_TRACE(MAP_NO_SUCH_MAP);
  }
  NodexComponent directory;
  GLOG_CHECK(ReadDirectory(&directory));
  const MapDirRecord rec = RecordAt(directory, mapIndex);
  // Forget leaves a row that has a component untouched, so it only clears reservations.
  if (forget && rec.component != 0) return STATUS_OK;
  GLOG_CHECK(GOrbis_CheckWritable(ctx_));
  if (mapIndex < directory.dimension1) {
    std::memset(Row(directory, mapIndex), 0, MAP_DIR_RECORD);
    GLOG_CHECK(WriteDirectory(directory));
  }
  // With no component left in any row, the whole subfile is deleted. Otherwise the removed map's
  // table is overwritten with an empty component, so other maps' component numbers stay valid.
  bool anyMap = false;
  for (std::int32_t r = 0; r < directory.dimension1 && !anyMap; ++r) anyMap = RecordAt(directory, r).component != 0;
  if (!anyMap) {
    GLOG_CHECK(GNodex_DeleteSubfile(GOrbis_GetContextFile(ctx_), MAP_SUBFILE));
  } else if (rec.component != 0) {
    NodexComponent empty;
    GLOG_CHECK(GMap_MakeEmptyComponent(&empty));
    GLOG_CHECK(GNodex_WriteComponent(GOrbis_GetContextFile(ctx_), MAP_SUBFILE, rec.component, empty));
  }
  groups_.erase(mapIndex);
  // Only a removal recomputes every row's parent; forgetting leaves parents alone.
  if (!forget) GLOG_CHECK(UpdateParents(true));
  return STATUS_OK;
}

Status GMapCollection::RemoveMap(std::int32_t mapIndex) {
  GLOG_CHECK(RemoveOrForget(mapIndex, false));
  return STATUS_OK;
}

Status GMapCollection::ForgetMap(std::int32_t mapIndex) {
  GLOG_CHECK(RemoveOrForget(mapIndex, true));
  return STATUS_OK;
}

Status GMapCollection::ForEachMap(const GMapVisitor& visitor, bool* stop) {
  *stop = false;
  NodexComponent directory;
  GLOG_CHECK(ReadDirectory(&directory));
  // Rows without a component, or whose item is no longer in use, are skipped. *stop is checked
  // before each row.
  for (std::int32_t r = 0; r < directory.dimension1 && !*stop; ++r) {
    if (RecordAt(directory, r).component == 0) continue;
    bool inUse = false;
    GLOG_CHECK(IsItemInUse(r, &inUse));
    if (!inUse) continue;
    std::shared_ptr<GMapGroup> group;
    GLOG_CHECK(GetMapWorker(r, &group));
    GLOG_CHECK(visitor(*group, stop));
  }
  return STATUS_OK;
}

// Stops at the first map in index order whose FindEntry reports the entry. shared_from_this works
// because groups come from make_shared in GetMapWorker. With noMaps_ it reports not found without
// reading.
Status GMapCollection::FindMapOfEntry(std::int32_t entry, std::shared_ptr<GMapGroup>* map, bool* found) {
  *found = false;
  map->reset();
  if (noMaps_) return STATUS_OK;
  bool stop = false;
  GLOG_CHECK(ForEachMap(
      [&](GMapGroup& group, bool* halt) {
        bool has = false;
        GLOG_CHECK(group.FindEntry(entry, &has));
        if (has) {
          *map = group.shared_from_this();
          *found = true;
          *halt = true;
        }
        return STATUS_OK;
      },
      &stop));
  return STATUS_OK;
}

Status GMapCollection::HasEntry(std::int32_t entry, bool* found) {
  std::shared_ptr<GMapGroup> map;
  GLOG_CHECK(FindMapOfEntry(entry, &map, found));
  return STATUS_OK;
}

Status GMapCollection::Clone(std::shared_ptr<GMapCollection>* out) {
  GLOG_CHECK(CreateClone(out));
  return STATUS_OK;
}
Status GMapCollection::CreateClone(std::shared_ptr<GMapCollection>*) { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }

// Writes the 32-bit component at byte 4 of the row. It needs the row to exist and its item to be
// in use, but not an existing component.
Status GMapCollection::SetMapComponent(std::int32_t mapIndex, std::int32_t component) {
  bool inUse = false;
  GLOG_CHECK(IsItemInUse(mapIndex, &inUse));
  NodexComponent directory;
  GLOG_CHECK(ReadDirectory(&directory));
  if (!inUse || mapIndex >= directory.dimension1) return GLOG_TRACE(MAP_NO_SUCH_MAP);
  OrbisPut32(Row(directory, mapIndex) + 4, component);
  GLOG_CHECK(WriteDirectory(directory));
  return STATUS_OK;
}

// The rectangle must pass GMap_RectInShort; other fields of the record are kept.
Status GMapCollection::SetMapRectangle(std::int32_t mapIndex, const GRect& rect) {
  bool has = false;
  GLOG_CHECK(HasMap(mapIndex, &has));
  if (!has) return GLOG_TRACE(MAP_NO_SUCH_MAP);
  if (!GMap_RectInShort(rect)) return GLOG_TRACE(MAP_OUT_OF_RANGE);
  NodexComponent directory;
  GLOG_CHECK(ReadDirectory(&directory));
  MapDirRecord rec = RecordAt(directory, mapIndex);
  rec.rect = rect;
  GLOG_CHECK(GMap_EncodeDirRecord(rec, Row(directory, mapIndex)));
  GLOG_CHECK(WriteDirectory(directory));
  return STATUS_OK;
}

// Makes a reservation record: own index, no parent, component 0. A row that already has a
// component, or already holds that reservation, is left without a write.
Status GMapCollection::ReserveMap(std::int32_t mapIndex) {
  GLOG_CHECK(CheckOpen());
  if (mapIndex < 0 || mapIndex > MAP_MAX_INDEX) return GLOG_TRACE(MAP_OUT_OF_RANGE);
  NodexComponent directory;
  GLOG_CHECK(ReadDirectory(&directory));
  const std::int32_t rows = directory.dimension1;
  MapDirRecord rec = RecordAt(directory, mapIndex);
  if (mapIndex < rows && (rec.component != 0 || (rec.index == mapIndex && rec.parent == MAP_NO_PARENT)))
    return STATUS_OK;
  GLOG_CHECK(Grow(&directory, mapIndex + 1));
  // A row with a component is not rewritten.
  if (rec.component == 0) {
    rec.index = static_cast<std::uint16_t>(mapIndex);
    rec.parent = MAP_NO_PARENT;
    GLOG_CHECK(GMap_EncodeDirRecord(rec, Row(directory, mapIndex)));
  }
  GLOG_CHECK(WriteDirectory(directory));
  return STATUS_OK;
}

Status GMapCollection::UpdateParents(bool all) {
  NodexComponent directory;
  GLOG_CHECK(ReadDirectory(&directory));
  // Which map holds each key: the first in index order.
  std::map<std::int32_t, std::int32_t> holder;
  bool stop = false;
  GLOG_CHECK(ForEachMap(
      [&](GMapGroup& group, bool*) {
        std::int32_t index = 0;
        std::vector<std::int32_t> keys;
        GLOG_CHECK(group.GetIndex(&index));
        GLOG_CHECK(group.CollectEntryKeys(&keys));
        for (const std::int32_t key : keys) holder.emplace(key, index);
        return STATUS_OK;
      },
      &stop));
  bool changed = false;
  for (std::int32_t r = 0; r < directory.dimension1; ++r) {
    std::uint8_t* p = Row(directory, r);
    if (IsClearedRecord(p)) continue;
    const std::uint16_t parent = OrbisGetU16(p + 2);
    // Without all, only rows still lacking a parent are filled; with all, every row that is not
    // cleared is recomputed.
    if (!all && parent != MAP_NO_PARENT) continue;
    const auto it = holder.find(r);
    const std::int32_t next = it == holder.end() ? MAP_NO_PARENT : it->second;
    if (next > MAP_MAX_INDEX) return GLOG_TRACE(MAP_OUT_OF_RANGE);
    if (next != parent) {
      OrbisPut16(p + 2, next);
      changed = true;
    }
  }
  // The directory is written only when a parent actually changed.
  if (changed) GLOG_CHECK(WriteDirectory(directory));
  return STATUS_OK;
}

Status GMapCollection::DeleteAllMaps() {
  GLOG_CHECK(CheckOpen());
  // A use count of exactly 1 means the caller's pointer is the only shared owner of this
  // collection. The directory is then overwritten with an empty component and the collection is
  // closed.
  if (weak_from_this().use_count() != 1) return GLOG_TRACE(MAP_IN_USE);
  GLOG_CHECK(GOrbis_CheckWritable(ctx_));
  NodexComponent empty;
  GLOG_CHECK(GMap_MakeEmptyComponent(&empty));
  GLOG_CHECK(GNodex_WriteComponent(GOrbis_GetContextFile(ctx_), MAP_SUBFILE, MAP_DIRECTORY_COMPONENT, empty));
  Close();
  return STATUS_OK;
}
