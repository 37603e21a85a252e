// Factory collections: registries of shared objects by a 32-bit key.
//
// FactoryCollection<T, S> makes the objects of one kind (Add), hands them out through Ptr<T>, finds
// them again by key while any pointer still holds them (Get, Contains), and forgets each one by
// itself when its last pointer lets it go. The collection does not own its objects: every caller
// that asks for a key gets the same object while it lives, and dropping the last reference frees
// the object and its key together. Keys are compared for equality only.
//
// The key-to-object table lives in a store S, a KVMap<std::uint32_t, std::uintptr_t> made by S's
// factory (Ptr<S>::CreateNew) when the collection is constructed: ColfacArrayMap (keys index an
// array, so they must be small numbers) or ColfacListMap (a list) of the collection-factory package
// (Colfac/colfac.h). A store entry holds the object's address. The store is shared by counted
// references between the collection and every object it made, so it outlives the collection while
// any of those objects lives. Every object that Add registered stays in the store under its own
// key until it is destroyed, and removes its entry then: no entry outlives its object.
//
// Requirements on the element class T: RefObject as a virtual base; a constructor taking a bool
// that says whether it constructs its virtual bases (the collection's objects pass false; here the
// most-derived class always constructs them); a virtual destructor; the copy that Ptr<T> asks for a
// non-shareable object (Ptr.h, PtrTraits).
//
// A collection whose store could not be made answers 5000 to every operation for its whole life
// and writes none of its out values. No exception leaves these operations: a store locked by
// another holder gives 5017.
//
// Moving a run of keys up by one (as for the map collections when a dimension is inserted) goes
// from the highest key down, each key to the one above it, so that every new key is free.
#pragma once

#include <concepts>
#include <cstdint>
#include <new>

#include "Log/log.h"
#include "kvmap.h"
#include "ptr.h"

// Add or RenameKey: the key (the new key) is already in the collection.
inline constexpr Status STATUS_COLFAC_KEY_PRESENT = 9296;
// RenameKey: the old key is not in the collection.
inline constexpr Status STATUS_COLFAC_KEY_MISSING = 9297;

using FactoryKey = std::uint32_t;
using FactoryStoreValue = std::uintptr_t;

template <class T, class S>
class FactoryCollection;

// The class of every object a collection makes: T with its key and a counted reference to the
// store of the collection that made it.
template <class T, class S>
class FactoryCollectionItem final : public T {
 public:
  FactoryCollectionItem() : T(false) {}
  // Removes the object's key from the store (a failure is recorded and destruction goes on), then
  // releases the store (freed with its last reference), then T is destroyed.
  ~FactoryCollectionItem() override;
  FactoryCollectionItem(const FactoryCollectionItem&) = delete;
  FactoryCollectionItem& operator=(const FactoryCollectionItem&) = delete;

  // Sets the key and takes a reference to the store. Always 0 (a failure to take the reference is
  // recorded).
  [[nodiscard]] Status Attach(const FactoryKey& key, const Ptr<S>& store);
  FactoryKey GetKey() const noexcept { return key_; }

 private:
  FactoryKey key_ = 0;
  Ptr<S> store_;
};

template <class T, class S>
class FactoryCollection {
 public:
  using Item = FactoryCollectionItem<T, S>;

  // Makes the store; a failure is recorded and the collection stays without one.
  FactoryCollection();
  // Releases the collection's reference to the store; the objects it made live on.
  virtual ~FactoryCollection() = default;
  FactoryCollection(const FactoryCollection&) = delete;
  FactoryCollection& operator=(const FactoryCollection&) = delete;

  // Makes a new object under key and gives it to *out (whose previous object is released).
  // 9296 when the key is present (nothing changes); 5001 without memory. After any other failure
  // *out is empty and nothing is registered.
  [[nodiscard]] Status Add(const FactoryKey& key, Ptr<T>* out);
  // *found: an object is registered under key; then *out holds it (one more reference). Not found:
  // *out is left as it was.
  [[nodiscard]] Status Get(const FactoryKey& key, Ptr<T>* out, bool* found) const;
  [[nodiscard]] Status Contains(const FactoryKey& key, bool* found) const;
  // Moves the object under oldKey to newKey. 9297 when oldKey is not present, 9296 when newKey is
  // (renaming a key to itself too). A failure leaves the object under oldKey alone.
  [[nodiscard]] Status RenameKey(const FactoryKey& oldKey, const FactoryKey& newKey);

  bool HasStore() const noexcept { return !store_.IsEmpty(); }

 private:
  static FactoryStoreValue AddressOf(Item* item) noexcept {
    return reinterpret_cast<FactoryStoreValue>(item);
  }
  static Item* ItemAt(FactoryStoreValue value) noexcept { return reinterpret_cast<Item*>(value); }

  Ptr<S> store_;
};

// ---- FactoryCollectionItem ----

template <class T, class S>
FactoryCollectionItem<T, S>::~FactoryCollectionItem() {
  if (store_.IsEmpty()) return;
  try {
    const Status st = store_.Pointee()->Remove(key_);
    if (st != STATUS_OK) (void)GLOG_TRACE(st);
  } catch (...) {
    (void)GLog_CaughtToStatus(__FILE__, __LINE__);
  }
}

template <class T, class S>
Status FactoryCollectionItem<T, S>::Attach(const FactoryKey& key, const Ptr<S>& store) {
  key_ = key;
  const Status st = store_.Assign(store);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  return STATUS_OK;
}

// ---- FactoryCollection ----

template <class T, class S>
FactoryCollection<T, S>::FactoryCollection() {
  static_assert(std::derived_from<S, KVMap<FactoryKey, FactoryStoreValue>>,
                "a factory collection's store is a KVMap of keys to addresses");
  static_assert(std::derived_from<T, RefObject>, "the element class is a RefObject");
  const Status st = store_.CreateNew();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

template <class T, class S>
Status FactoryCollection<T, S>::Add(const FactoryKey& key, Ptr<T>* out) {
  if (store_.IsEmpty()) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    S& store = store_.PointeeRef();
    FactoryStoreValue value = 0;
    bool found = false;
    GLOG_CHECK(store.Get(key, &value, &found));
    if (found) return GLOG_TRACE(STATUS_COLFAC_KEY_PRESENT);

    Item* item = new (std::nothrow) Item;
    if (item == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
    (void)item->Attach(key, store_);
    Status st = out->Assign(item);
    if (st != STATUS_OK) {
      // Never held by a pointer: destroyed here (its destructor finds no entry to remove).
      delete item;
      return GLOG_TRACE(st);
    }
    try {
      st = store.Set(key, AddressOf(item));
    } catch (...) {
      st = GLog_CaughtToStatus(__FILE__, __LINE__);
    }
    if (st != STATUS_OK) {
      // An object the store does not hold must not live on: release it.
      (void)GLOG_TRACE(st);
      const Status cleared = out->Assign(static_cast<T*>(nullptr));
      if (cleared != STATUS_OK) (void)GLOG_TRACE(cleared);
      return st;
    }
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

template <class T, class S>
Status FactoryCollection<T, S>::Get(const FactoryKey& key, Ptr<T>* out, bool* found) const {
  if (store_.IsEmpty()) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    FactoryStoreValue value = 0;
    bool present = false;
    GLOG_CHECK(store_.PeekPointeeRef().Get(key, &value, &present));
    *found = present;
    if (present) GLOG_CHECK(out->Assign(ItemAt(value)));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

template <class T, class S>
Status FactoryCollection<T, S>::Contains(const FactoryKey& key, bool* found) const {
  if (store_.IsEmpty()) return GLOG_TRACE(STATUS_FAILURE);
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    FactoryStoreValue value = 0;
    bool present = false;
    GLOG_CHECK(store_.PeekPointeeRef().Get(key, &value, &present));
    *found = present;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

template <class T, class S>
Status FactoryCollection<T, S>::RenameKey(const FactoryKey& oldKey, const FactoryKey& newKey) {
  if (store_.IsEmpty()) return GLOG_TRACE(STATUS_FAILURE);
  try {
    S& store = store_.PointeeRef();
    FactoryStoreValue value = 0;
    bool found = false;
    GLOG_CHECK(store.Get(oldKey, &value, &found));
    if (!found) return GLOG_TRACE(STATUS_COLFAC_KEY_MISSING);
    FactoryStoreValue taken = 0;
    GLOG_CHECK(store.Get(newKey, &taken, &found));
    if (found) return GLOG_TRACE(STATUS_COLFAC_KEY_PRESENT);

    GLOG_CHECK(store.Set(newKey, value));
    const Status st = store.Remove(oldKey);
    if (st != STATUS_OK) {
      // The object must not stay under both keys: its death would remove only one of them and
      // leave the other naming a freed object.
      (void)GLOG_TRACE(st);
      const Status undone = store.Remove(newKey);
      if (undone != STATUS_OK) (void)GLOG_TRACE(undone);
      return st;
    }
    (void)ItemAt(value)->Attach(newKey, store_);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}
