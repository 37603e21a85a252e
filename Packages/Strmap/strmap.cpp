/*
 * Implements GStringMap on a std::map. Lookups therefore compare keys exactly, and both walks go
 * in key order. Walk copies each entry into a Pair for the visitor's Visit. WalkUpdate hands the
 * copy to VisitEntry, writes a changed value back, and ends with STATUS_KVMAP_KEY_CHANGED when the
 * key was altered. Copying is refused: Clone passes on CreateCopy's failure.
 */
#include "Strmap/strmap.h"

#include "Log/log.h"

Status GStringMap::New(GStringMap** out) { return GStrmap_Create(out); }

Status GStringMap::Clone(KVMap<std::string, std::string>** out) const {
  if (out != nullptr) *out = nullptr;
  GStringMap* copy = nullptr;
  // Clone's status is CreateCopy's refusal, passed back through GLOG_CHECK, and *out stays null.
  GLOG_CHECK(CreateCopy(&copy));
  return STATUS_OK;
}

Status GStringMap::CreateCopy(GStringMap** out) const {
  if (out != nullptr) *out = nullptr;
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GStringMap::Remove(const std::string& key) {
  // erase returns how many entries it removed; 0 means the key was absent.
  if (pairs_.erase(key) == 0) return GLOG_TRACE(STATUS_NO_ENTRY);
  return STATUS_OK;
}

Status GStringMap::WalkUpdate(Callback<Pair>* visitor, bool* stop) {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  try {
    for (auto& [key, value] : pairs_) {
      Pair pair{key, value};
      GLOG_CHECK(visitor->VisitEntry(&pair, stop));
      // The key is checked before the value is written, so the entry whose key changed keeps its
      // old value. Entries visited earlier keep their changes.
      if (pair.key != key) return GLOG_TRACE(STATUS_KVMAP_KEY_CHANGED);
      if (pair.value != value) value = pair.value;
      if (*stop) break;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GStringMap::Walk(Callback<Pair>* visitor, bool* stop) const {
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  try {
    for (const auto& [key, value] : pairs_) {
      Pair pair{key, value};
      GLOG_CHECK(visitor->Visit(&pair, stop));
      if (*stop) break;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GStringMap::Count(std::uint32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = static_cast<std::uint32_t>(pairs_.size());
  return STATUS_OK;
}

Status GStringMap::Get(const std::string& key, std::string* value, bool* found) const {
  if (value == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const auto it = pairs_.find(key);
  *found = it != pairs_.end();
  // When the key is absent, *value keeps whatever the caller put there.
  if (*found) *value = it->second;
  return STATUS_OK;
}

Status GStringMap::Set(const std::string& key, const std::string& value) {
  try {
    // operator[] adds the key when it is missing and replaces the value otherwise. An allocation
    // exception is handled by GLOG_CATCH_ALL.
    pairs_[key] = value;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GStrmap_Create(GStringMap** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  // *out is nulled first, so it stays null when new throws.
  try {
    *out = new GStringMap();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
