// The key-value-map interface.
//
// KVMap<K, V> is a reference-counted object (held through Ptr) that keeps entries by key without
// telling how it stores them: the number-keyed stores of the factory collections, the
// environment-variable map and the string map of the print templates implement it.
//
// Walks hand the visitor one KVPair per entry (a copy of the entry's key and value):
//   - Walk calls the visitor until it sets stop or fails; nothing is stored back;
//   - WalkUpdate stores a value the visitor changed back under its key, and fails with 9291 when
//     the visitor changed the key (the entries visited before keep their new values).
// Which visit operation (Visit or VisitEntry) a walk calls is each implementation's; see
// callbk.h. Over an empty map a walk calls no visitor and returns 0 with *stop false.
#pragma once

#include <cstdint>

#include "Log/log.h"
#include "callbk.h"
#include "ptr.h"

// WalkUpdate: the visitor changed an entry's key.
inline constexpr Status STATUS_KVMAP_KEY_CHANGED = 9291;

template <class K, class V>
struct KVPair {
  K key;
  V value;
};

template <class K, class V>
class KVMap : public RefObject {
 public:
  using Pair = KVPair<K, V>;

  ~KVMap() override = default;

  // A copy of the map for a non-shareable map; the caller owns it. Default: 5012.
  [[nodiscard]] virtual Status Clone(KVMap<K, V>** out) const {
    (void)out;
    return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  }
  // Removes the entry of key; 9290 when there is none.
  [[nodiscard]] virtual Status Remove(const K& key) = 0;
  // See the header comment.
  [[nodiscard]] virtual Status WalkUpdate(Callback<Pair>* visitor, bool* stop) = 0;
  [[nodiscard]] virtual Status Walk(Callback<Pair>* visitor, bool* stop) const = 0;
  // The number of entries.
  [[nodiscard]] virtual Status Count(std::uint32_t* out) const = 0;
  // *found false (and 0 returned) when the key has no entry.
  [[nodiscard]] virtual Status Get(const K& key, V* value, bool* found) const = 0;
  // Stores the entry (what happens to a key already present is each implementation's).
  [[nodiscard]] virtual Status Set(const K& key, const V& value) = 0;
};
