/*
 * Implements two maps from a 32-bit key to a pointer-sized value: one keeps values in a growable
 * array indexed by the key, with 0 marking an empty slot, and the other keeps {key, value} entries
 * in a linked list searched from the front. Each store builds its container in its constructor
 * through MakeContainer. Because a constructor cannot report failure, a store whose allocation
 * failed keeps a null container, and every method checks for that first and answers
 * STATUS_FAILURE. Both factory functions go through CreateStore, which deletes such a store
 * instead of handing it out. A test-only counter can force the next container allocations to fail.
 */
#include "Colfac/colfac.h"

#include <new>

#include "Colfac/colfac_p.h"

namespace {

// The number of upcoming MakeContainer calls that still have to fail;
// GColfac_FailContainersForTest sets it and each forced failure counts it down by one, so 2 fails
// exactly the next two store constructions.
int g_failContainers = 0;

// A new container, or null when memory runs out (or a test asked for a failure).
template <class C>
std::unique_ptr<C> MakeContainer() {
  // The forced failure is taken before any allocation, so a test sees the same null result as a
  // real out-of-memory case.
  if (g_failContainers > 0) {
    --g_failContainers;
    return nullptr;
  }
  // nothrow new returns null when allocation fails, but an exception thrown by the container's own
  // constructor still propagates; the catch logs it and turns it into the same null result.
  try {
    return std::unique_ptr<C>(new (std::nothrow) C);
  } catch (...) {
    (void)GLog_CaughtToStatus(__FILE__, __LINE__);
    return nullptr;
  }
}

// Makes a store; a store that could not make its container is no store.
template <class S>
Status CreateStore(S** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  S* store = nullptr;
  try {
    store = new (std::nothrow) S;
  } catch (...) {
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (store == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  // A missing container is only visible here, because the store's constructor cannot return a
  // status; deleting the store keeps half-made stores away from callers.
  if (!store->HasContainer()) {
    delete store;
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  *out = store;
  return STATUS_OK;
}

}  // namespace

// Negative counts are clamped to 0, which ends any pending forced failures.
void GColfac_FailContainersForTest(int count) { g_failContainers = count < 0 ? 0 : count; }

Status GColfac_CreateArrayMap(ColfacArrayMap** out) {
  // The store type is deduced from the type of out.
  GLOG_CHECK(CreateStore(out));
  return STATUS_OK;
}

Status GColfac_CreateListMap(ColfacListMap** out) {
  GLOG_CHECK(CreateStore(out));
  return STATUS_OK;
}

// ---- ColfacArrayMap ----

ColfacArrayMap::ColfacArrayMap() : array_(MakeContainer<MemArray<ColfacValue>>()) {
  // The failure is only traced; the object still exists, but every method answers STATUS_FAILURE
  // and CreateStore refuses to hand it out.
  if (array_ == nullptr) (void)GLOG_TRACE(STATUS_NO_MEMORY);
}

ColfacArrayMap::~ColfacArrayMap() = default;

Status ColfacArrayMap::Clone(ColfacMap** out) const {
  (void)out;
  if (array_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status ColfacArrayMap::Clone(ColfacArrayMap** out) const {
  (void)out;
  if (array_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status ColfacArrayMap::Remove(const ColfacKey& key) {
  if (array_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  // Keys at or beyond the entry count were never stored, so they count as absent rather than as an
  // array error.
  if (key >= array_->GetCount()) return GLOG_TRACE(STATUS_NO_ENTRY);
  ColfacValue value = 0;
  GLOG_CHECK(array_->Get(key, &value));
  // 0 marks an empty slot, so removing a key that was already removed or never set reports
  // STATUS_NO_ENTRY.
  if (value == 0) return GLOG_TRACE(STATUS_NO_ENTRY);
  const ColfacValue empty = 0;
  // The slot is emptied rather than dropped: the array never shrinks and Count stays the same.
  GLOG_CHECK(array_->Set(key, &empty));
  return STATUS_OK;
}

Status ColfacArrayMap::WalkUpdate(Callback<Pair>* visitor, bool* stop) {
  (void)visitor;
  (void)stop;
  if (array_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status ColfacArrayMap::Walk(Callback<Pair>* visitor, bool* stop) const {
  (void)visitor;
  (void)stop;
  if (array_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status ColfacArrayMap::Count(std::uint32_t* out) const {
  if (array_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = array_->GetCount();
  return STATUS_OK;
}

Status ColfacArrayMap::Get(const ColfacKey& key, ColfacValue* value, bool* found) const {
  if (array_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (value == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  *value = 0;
  // A key beyond the array is an ordinary miss; the outputs were already set to not found and
  // value 0.
  if (key >= array_->GetCount()) return STATUS_OK;
  GLOG_CHECK(array_->Get(key, value));
  *found = *value != 0;
  return STATUS_OK;
}

Status ColfacArrayMap::Set(const ColfacKey& key, const ColfacValue& value) {
  if (array_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  ColfacValue current = 0;
  bool found = false;
  GLOG_CHECK(Get(key, &current, &found));
  // Unlike the list store, this store refuses a present key instead of overwriting it; the caller
  // must Remove the key first.
  if (found) return GLOG_TRACE(STATUS_FAILURE);
  const std::uint32_t count = array_->GetCount();
  if (key >= count) {
    // Entries count .. key; a key of 4294967295 would need more entries than a count can hold.
    const std::uint64_t missing = std::uint64_t{key} + 1 - count;
    if (missing > UINT32_MAX) return GLOG_TRACE(STATUS_NO_MEMORY);
    const ColfacValue empty = 0;
    GLOG_CHECK(array_->AppendCopies(static_cast<std::uint32_t>(missing), &empty));
  }
  GLOG_CHECK(array_->Set(key, &value));
  return STATUS_OK;
}

// ---- ColfacListMap ----

namespace {

// Points at the first entry with the key; found false when there is none.
Status FindEntry(const DLListOf<ColfacListMap::Entry>& list, ColfacKey key, bool* found,
                 DLListCursorOf<ColfacListMap::Entry>* at) {
  *found = false;
  // Each step goes into a separate cursor, so at moves on only when another entry exists; callers
  // read at only when found is true.
  DLListCursorOf<ColfacListMap::Entry> next;
  bool more = false;
  GLOG_CHECK(list.GetFirstInto(&more, *at));
  ColfacListMap::Entry entry;
  while (more) {
    GLOG_CHECK(at->GetItem(entry));
    // The first matching entry wins; Set overwrites a found entry instead of appending, so Set
    // alone never creates a second entry for a key.
    if (entry.key == key) {
      *found = true;
      return STATUS_OK;
    }
    GLOG_CHECK(at->GetNextInto(&more, next));
    if (more) *at = next;
  }
  return STATUS_OK;
}

}  // namespace

ColfacListMap::ColfacListMap() : list_(MakeContainer<DLListOf<Entry>>()) {
  if (list_ == nullptr) (void)GLOG_TRACE(STATUS_NO_MEMORY);
}

ColfacListMap::~ColfacListMap() = default;

Status ColfacListMap::Clone(ColfacMap** out) const {
  (void)out;
  if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status ColfacListMap::Clone(ColfacListMap** out) const {
  (void)out;
  if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status ColfacListMap::Remove(const ColfacKey& key) {
  if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  try {
    DLListCursorOf<Entry> at;
    bool found = false;
    GLOG_CHECK(FindEntry(*list_, key, &found, &at));
    if (!found) return GLOG_TRACE(STATUS_NO_ENTRY);
    // The cursor from FindEntry sits on the matching entry, so exactly that entry is unlinked.
    GLOG_CHECK(at.RemoveNode());
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status ColfacListMap::WalkUpdate(Callback<Pair>* visitor, bool* stop) {
  (void)visitor;
  (void)stop;
  if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status ColfacListMap::Walk(Callback<Pair>* visitor, bool* stop) const {
  (void)visitor;
  (void)stop;
  if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status ColfacListMap::Count(std::uint32_t* out) const {
  if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The list counts in a signed 32-bit value, which is converted to unsigned for the interface.
  std::int32_t count = 0;
  GLOG_CHECK(list_->Count(&count));
  *out = static_cast<std::uint32_t>(count);
  return STATUS_OK;
}

Status ColfacListMap::Get(const ColfacKey& key, ColfacValue* value, bool* found) const {
  if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (value == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  *value = 0;
  try {
    DLListCursorOf<Entry> at;
    bool present = false;
    GLOG_CHECK(FindEntry(*list_, key, &present, &at));
    if (!present) return STATUS_OK;
    Entry entry;
    GLOG_CHECK(at.GetItem(entry));
    *value = entry.value;
    *found = true;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status ColfacListMap::Set(const ColfacKey& key, const ColfacValue& value) {
  if (list_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  try {
    DLListCursorOf<Entry> at;
    bool present = false;
    GLOG_CHECK(FindEntry(*list_, key, &present, &at));
    // An existing key keeps its place in the list and only its value changes; a new key goes to
    // the end, which keeps entries in the order they were first added.
    const Entry entry{key, value};
    if (present) {
      GLOG_CHECK(at.SetItem(entry));
    } else {
      GLOG_CHECK(list_->Append(entry));
    }
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}
