// The base of map objects: the operations every map offers, with the bodies the base gives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Log/status.h"
#include "Point/point.h"

class GMap;
// Gives the new key of an entry (renumbering), or stops the walk.
using GMapRenumberVisitor = std::function<Status(std::int32_t key, std::int32_t* newKey, bool* stop)>;

class GMap {
 public:
  virtual ~GMap() = default;

  // Asks Duplicate.
  [[nodiscard]] virtual Status CloneMap(std::shared_ptr<GMap>* out);
  [[nodiscard]] virtual Status RenumberEntries(const GMapRenumberVisitor& visitor, bool* stop) = 0;
  [[nodiscard]] virtual Status Reserved0();  // 8865
  [[nodiscard]] virtual Status GetIndex(std::int32_t* index) = 0;
  [[nodiscard]] virtual Status GetEntryCount(std::int32_t* count) = 0;
  // Empties keys and adds the key of every used entry.
  [[nodiscard]] virtual Status CollectEntryKeys(std::vector<std::int32_t>* keys) = 0;
  // 2 in the base.
  [[nodiscard]] virtual Status GetKind(std::int32_t* kind);
  [[nodiscard]] virtual Status Reserved1();  // 5012
  [[nodiscard]] virtual Status Reserved2();  // 5012
  [[nodiscard]] virtual Status Reserved3();  // 5012
  [[nodiscard]] virtual Status Duplicate(std::shared_ptr<GMap>* out) = 0;
  // Kind 0: point entries only; kind 1: the others. Mode as GMapArea::Contains.
  [[nodiscard]] virtual Status HitTestKind(const GPoint& point, std::int32_t kind, std::int32_t mode,
                                           std::int32_t* key, bool* found) = 0;
  [[nodiscard]] virtual Status HitTest(const GPoint& point, std::int32_t mode, std::int32_t* key, bool* found) = 0;
};
