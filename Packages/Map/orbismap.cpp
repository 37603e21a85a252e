// The table's cache of map collections and the hooks through which the engine keeps the maps in
// step with item and dimension changes.
#include <map>

#include "Log/log.h"
#include "Map/mapfns.h"
#include "Map/orbismap.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbismaps.h"

namespace {

// Per table context: the map collection of each dimension opened so far, keyed by dimension
// number; the destructor closes every cached collection.
class MapHolder : public OrbisMapHolder {
 public:
  ~MapHolder() override {
    for (auto& [dimension, collection] : byDimension) collection->Close();
  }
  std::map<std::int32_t, std::shared_ptr<GMapCollection>> byDimension;
};

Status GetHolder(TableContext* ctx, MapHolder** out) {
  // Hooks are installed before each lookup so the engine makes holders through
  // EngineHooks::MakeHolder, which the downcast below relies on.
  GMap_InstallEngineHooks();
  OrbisMapHolder* holder = nullptr;
  GLOG_CHECK(GOrbis_GetMapHolder(ctx, &holder));
  *out = static_cast<MapHolder*>(holder);
  if (*out == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// found reports whether the collection was already cached, not whether the dimension has maps; an
// uncached collection is opened and cached before it is returned.
Status GetCollection(TableContext* ctx, std::int32_t dimension, std::shared_ptr<GMapCollection>* out, bool* found) {
  MapHolder* holder = nullptr;
  GLOG_CHECK(GetHolder(ctx, &holder));
  const auto it = holder->byDimension.find(dimension);
  *found = it != holder->byDimension.end();
  if (*found) {
    *out = it->second;
    return STATUS_OK;
  }
  auto collection = std::make_shared<GMapCollection>();
  GLOG_CHECK(collection->Open(ctx, dimension));
  holder->byDimension.emplace(dimension, collection);
  *out = std::move(collection);
  return STATUS_OK;
}

class EngineHooks : public GOrbisMapHooks {
 public:
  Status MakeHolder(TableContext*, std::unique_ptr<OrbisMapHolder>* out) override {
    *out = std::make_unique<MapHolder>();
    return STATUS_OK;
  }

  // Only a geographic dimension whose maps are the table's own is changed: the item's entry is
  // removed from whichever map holds it, then the map the item itself indexes, if any.
  Status RemoveItemMaps(TableContext* ctx, std::int32_t dimension, std::int32_t item) override {
    std::int32_t type = 0;
    GLOG_CHECK(GOrbis_GetContextDimensionType(ctx, dimension, &type));
    if (type != ORBIS_DIM_GEOGRAPHIC) return STATUS_OK;
    bool own = false;
    GLOG_CHECK(GOrbis_HasMapDirectory(GOrbis_GetContextFile(ctx), &own));
    if (!own) return STATUS_OK;
    std::shared_ptr<GMapCollection> collection;
    bool cached = false;
    GLOG_CHECK(GetCollection(ctx, dimension, &collection, &cached));
    {
      std::shared_ptr<GMapGroup> map;
      bool found = false;
      GLOG_CHECK(collection->FindMapOfEntry(item, &map, &found));
      if (found) GLOG_CHECK(map->RemoveEntry(item));
    }
    bool isMap = false;
    GLOG_CHECK(collection->HasMap(item, &isMap));
    if (isMap) GLOG_CHECK(collection->RemoveMap(item));
    return STATUS_OK;
  }

  Status ShiftDimensionMaps(TableContext* ctx, std::int32_t dimension, bool insert) override {
    MapHolder* holder = nullptr;
    // On insert, cached collections at or after the new dimension move up by one; without a holder
    // nothing is cached.
    if (insert) {
      if (!GOrbis_HasMapHolder(ctx)) return STATUS_OK;
      GLOG_CHECK(GetHolder(ctx, &holder));
      std::map<std::int32_t, std::shared_ptr<GMapCollection>> moved;
      for (auto& [key, collection] : holder->byDimension) {
        const std::int32_t next = key >= dimension ? key + 1 : key;
        collection->SetDimension(next);
        moved.emplace(next, std::move(collection));
      }
      holder->byDimension = std::move(moved);
      return STATUS_OK;
    }
    // A deleted geographic dimension takes the table's own maps with it.
    bool own = false;
    GLOG_CHECK(GOrbis_HasMapDirectory(GOrbis_GetContextFile(ctx), &own));
    std::int32_t type = 0;
    GLOG_CHECK(GOrbis_GetContextDimensionType(ctx, dimension, &type));
    if (own && type == ORBIS_DIM_GEOGRAPHIC) {
      GLOG_CHECK(GetHolder(ctx, &holder));
      const auto it = holder->byDimension.find(dimension);
      // A collection also held outside the holder is in use elsewhere and blocks the deletion.
      if (it != holder->byDimension.end() && it->second.use_count() > 1) return GLOG_TRACE(MAP_DIMENSION_IN_USE);
      std::shared_ptr<GMapCollection> collection;
      bool cached = false;
      // Opens the collection if it was not cached, so DeleteAllMaps can run through the holder's
      // entry.
      GLOG_CHECK(GetCollection(ctx, dimension, &collection, &cached));
      collection.reset();
      GLOG_CHECK(holder->byDimension[dimension]->DeleteAllMaps());
    }
    if (!GOrbis_HasMapHolder(ctx)) return STATUS_OK;
    GLOG_CHECK(GetHolder(ctx, &holder));
    std::map<std::int32_t, std::shared_ptr<GMapCollection>> moved;
    // Example: cached dimensions 1, 3 and 4 with 3 deleted: 1 stays, 3 is closed and dropped, 4
    // becomes 3.
    for (auto& [key, collection] : holder->byDimension) {
      if (key == dimension) {
        collection->Close();
        continue;
      }
      const std::int32_t next = key > dimension ? key - 1 : key;
      collection->SetDimension(next);
      moved.emplace(next, std::move(collection));
    }
    holder->byDimension = std::move(moved);
    return STATUS_OK;
  }
};

EngineHooks g_hooks;

}  // namespace

void GMap_InstallEngineHooks() {
  // Installs the hooks on first use; later calls find them in place.
  if (GOrbis_GetMapHooks() != &g_hooks) GOrbis_SetMapHooks(&g_hooks);
}

Status GOrbis_GetDimensionMaps(TableHandle handle, std::int32_t dimension, std::shared_ptr<GMapCollection>* out,
                               bool* found) {
  // Both outputs are required.
  if (out == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  TableContext* ctx = nullptr;
  GLOG_CHECK(GOrbis_GetContextForDimension(handle, dimension, &ctx));
  GLOG_CHECK(GetCollection(ctx, dimension, out, found));
  return STATUS_OK;
}
