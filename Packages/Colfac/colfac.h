// The key-value stores behind the factory collections (Include/colfac.h): maps from a 32-bit
// unsigned key to a value, used through the KVMap interface and held through Ptr.
//
// A value is pointer-sized: the factory collections keep the address of each live object under its
// key, and an address does not fit in 32 bits here.
//
// ColfacArrayMap keeps one growable array indexed by the key: the entry at index k is the value
// stored under key k, and 0 means no entry. Keys must therefore be small numbers (the array grows to
// the largest key used plus one and never shrinks), and the value 0 cannot be stored: a key set to 0
// stays absent.
//
// ColfacListMap keeps a linked list of {key, value} entries in the order they were added; any value,
// 0 included, can be stored, and every lookup walks the list.
//
// Each store makes its container when it is constructed. When that fails (out of memory) the failure
// is traced and the store stays without one; every operation of such a store then answers 5000.
// The factories hand out only stores that have their container.
//
// Walk, WalkUpdate and the interface's Clone are not offered (5012); neither is the copy that Ptr
// asks for a store that is not shareable (stores are always shareable).
#pragma once

#include <cstdint>
#include <memory>

#include "Log/log.h"
#include "dllist.h"
#include "kvmap.h"
#include "memarr.h"

using ColfacKey = std::uint32_t;
using ColfacValue = std::uintptr_t;
using ColfacMap = KVMap<ColfacKey, ColfacValue>;

class ColfacArrayMap;
class ColfacListMap;

// A new empty store (shareable, count 0 references; the caller hands it to a Ptr). 5001 when
// memory runs out, *out is then null. The factories that Ptr::CreateNew calls for these stores.
[[nodiscard]] Status GColfac_CreateArrayMap(ColfacArrayMap** out);
[[nodiscard]] Status GColfac_CreateListMap(ColfacListMap** out);

class ColfacArrayMap : public ColfacMap {
 public:
  ColfacArrayMap();
  ~ColfacArrayMap() override;
  ColfacArrayMap(const ColfacArrayMap&) = delete;
  ColfacArrayMap& operator=(const ColfacArrayMap&) = delete;

  // 5012 (5000 without the array).
  [[nodiscard]] Status Clone(ColfacMap** out) const override;
  [[nodiscard]] Status Clone(ColfacArrayMap** out) const;
  // 9290 when the key is not below the entry count or its entry is 0; else the entry becomes 0.
  [[nodiscard]] Status Remove(const ColfacKey& key) override;
  // 5012 (5000 without the array).
  [[nodiscard]] Status WalkUpdate(Callback<Pair>* visitor, bool* stop) override;
  [[nodiscard]] Status Walk(Callback<Pair>* visitor, bool* stop) const override;
  // The number of entries of the array, empty ones included.
  [[nodiscard]] Status Count(std::uint32_t* out) const override;
  // found false and value 0 for a key not below the entry count; otherwise the entry, found when
  // it is not 0.
  [[nodiscard]] Status Get(const ColfacKey& key, ColfacValue* value, bool* found) const override;
  // 5000 when the key is present; otherwise the array is extended with empty entries up to and
  // including index key and value is stored there (a failure leaves the array as it was).
  [[nodiscard]] Status Set(const ColfacKey& key, const ColfacValue& value) override;

  bool HasContainer() const noexcept { return array_ != nullptr; }
  // Ptr<ColfacArrayMap>::CreateNew makes its stores here.
  [[nodiscard]] static Status New(ColfacArrayMap** out) { return GColfac_CreateArrayMap(out); }

 private:
  std::unique_ptr<MemArray<ColfacValue>> array_;
};

class ColfacListMap : public ColfacMap {
 public:
  struct Entry {
    ColfacKey key = 0;
    ColfacValue value = 0;
  };

  ColfacListMap();
  ~ColfacListMap() override;
  ColfacListMap(const ColfacListMap&) = delete;
  ColfacListMap& operator=(const ColfacListMap&) = delete;

  // 5012 (5000 without the list).
  [[nodiscard]] Status Clone(ColfacMap** out) const override;
  [[nodiscard]] Status Clone(ColfacListMap** out) const;
  // 9290 when no entry has the key; otherwise that entry is unlinked and freed.
  [[nodiscard]] Status Remove(const ColfacKey& key) override;
  // 5012 (5000 without the list).
  [[nodiscard]] Status WalkUpdate(Callback<Pair>* visitor, bool* stop) override;
  [[nodiscard]] Status Walk(Callback<Pair>* visitor, bool* stop) const override;
  // The number of entries.
  [[nodiscard]] Status Count(std::uint32_t* out) const override;
  // The value of the first entry with the key; found false and value 0 when there is none.
  [[nodiscard]] Status Get(const ColfacKey& key, ColfacValue* value, bool* found) const override;
  // Overwrites the value of the entry with the key, else appends a new entry.
  [[nodiscard]] Status Set(const ColfacKey& key, const ColfacValue& value) override;

  bool HasContainer() const noexcept { return list_ != nullptr; }
  [[nodiscard]] static Status New(ColfacListMap** out) { return GColfac_CreateListMap(out); }

 private:
  std::unique_ptr<DLListOf<Entry>> list_;
};
