// The growable array: the Collection implementation over one contiguous block of slots.
//
// MemArray<T> serves every element type of the system (32-bit values, bytes, std::string, small
// records, Ptr<...>). Its capacity is always a whole number of grow-by steps (10 slots):
// CapacityFor(n) = 10 * ((n - 1) / 10 + 1) for n >= 1 and 10 for n = 0, so a run of appends moves
// the elements to a new block once every ten elements and a shrinking array gives storage back in
// the same steps. A new array has no block (count 0, capacity 0); the first operation that needs
// storage makes a block of at least 10 slots, and from then on the array keeps one.
//
// The block is new T[capacity]: plain types are left uninitialised, class types (strings, smart
// pointers) are default-constructed in every slot and destroyed when the block is freed. Slots at
// and past the count keep whatever they last held until the block is replaced or freed.
// Elements are copied by their assignment; a Ptr element whose assignment fails records the
// failure and the operation goes on.
//
// After a failure: a failed test changes nothing; a failed storage step in a resize leaves the
// array as it was; AssignCopies and Reset free the old block before they make the new one, so
// when that fails the array is left empty and without a block; a failed Clone leaves nothing
// behind. An element's own copy that throws (a string running out of memory) is caught and
// returned as a status; the count then already includes the new slots. Requests whose count or
// block size would not fit in 32 bits (or in memory) fail as an allocation failure (5001).
//
// A value pointer given to an operation may point into the array itself; the value is copied
// before the storage can move.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "Log/log.h"
#include "collect.h"
#include "ptr.h"

template <class T>
class MemArray : public Collection<T> {
 public:
  MemArray() noexcept = default;
  // Frees the block; a failure is recorded and dropped.
  ~MemArray() override;
  MemArray(const MemArray&) = delete;
  MemArray& operator=(const MemArray&) = delete;

  [[nodiscard]] Status AppendCopies(std::uint32_t n, const T* value) override;
  [[nodiscard]] Status Append(const T* value) override;
  [[nodiscard]] Status AppendArray(std::uint32_t n, const T* values) override;
  [[nodiscard]] Status AssignFrom(const Collection<T>* other) override;
  [[nodiscard]] Status Clone(Collection<T>** out) const override;
  [[nodiscard]] Status RemoveAt(std::uint32_t position, std::uint32_t n) override;
  [[nodiscard]] Status RemoveAll() override;
  [[nodiscard]] Status Get(std::uint32_t index, T* out) const override;
  [[nodiscard]] Status CopyOut(T* target) const override;
  [[nodiscard]] Status AssignCopies(std::uint32_t n, const T* value) override;
  [[nodiscard]] Status Reset() override;
  [[nodiscard]] Status InsertAt(std::uint32_t position, std::uint32_t n, const T* value) override;
  [[nodiscard]] Status Set(std::uint32_t index, const T* value) override;
  [[nodiscard]] Status Truncate(std::uint32_t n) override;

  // A new empty array on the heap (count 0 references). 5008 when no object results. The
  // factory that Ptr<MemArray<T>>::CreateNew uses.
  [[nodiscard]] static Status New(MemArray<T>** out);
  // A copy of this array on the heap; *out is null after any failure. The copy that
  // Ptr<MemArray<T>> uses for a non-shareable array.
  [[nodiscard]] Status Clone(MemArray<T>** out) const;
  // Becomes a copy of source (CopyTo).
  [[nodiscard]] Status Assign(const MemArray<T>& source);
  // Makes target a copy of source with a block of CapacityFor(source count); nothing when they
  // are the same array.
  [[nodiscard]] static Status CopyTo(const MemArray<T>& source, MemArray<T>& target);
  // Adds n slots at the end (the caller fills them) / drops n elements from the end
  // (5029 when n exceeds the count).
  [[nodiscard]] Status Grow(std::uint32_t n);
  [[nodiscard]] Status Shrink(std::uint32_t n);
  // capacity := CapacityFor(n), for an array without a block (the storage steps that make one
  // set it first). 5001 when that does not fit in 32 bits; 5000 when the array has a block.
  [[nodiscard]] Status SetCapacityFor(std::uint32_t n);
  // The storage steps: Allocate makes a block of capacity slots (*out null when none results,
  // 5001); Free destroys the block and its elements and sets the count to 0, leaving the
  // capacity to the caller.
  [[nodiscard]] Status Allocate(T** out) const;
  Status Free() noexcept;

  // The slots needed for n elements with the given step (64-bit: never wraps).
  static constexpr std::uint64_t CapacityFor(std::uint64_t n, std::uint32_t growBy) noexcept {
    return n == 0 ? growBy : std::uint64_t{growBy} * ((n - 1) / growBy + 1);
  }

  // The element block (null when the array has none). Valid until the next operation that
  // changes the count or the storage.
  T* GetItems() noexcept { return items_; }
  const T* GetItems() const noexcept { return items_; }

 private:
  using Collection<T>::count_;
  using Collection<T>::capacity_;
  using Collection<T>::growBy_;

  static constexpr std::uint64_t MaxSlots() noexcept {
    return std::min<std::uint64_t>(UINT32_MAX, PTRDIFF_MAX / sizeof(T));
  }

  Status AllocateSlots(std::uint64_t slots, T** out) const;
  // The resize step: count becomes m, the block changes when CapacityFor(m) differs.
  Status Resize(std::uint64_t m);
  bool Overlaps(const T* values, std::uint64_t n) const noexcept;
  // Fills slots [first, first + n) with *value.
  void Fill(std::uint32_t first, std::uint32_t n, const T& value);

  T* items_ = nullptr;
};

template <class T>
MemArray<T>::~MemArray() {
  const Status st = Free();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

template <class T>
bool MemArray<T>::Overlaps(const T* values, std::uint64_t n) const noexcept {
  if (items_ == nullptr || values == nullptr || n == 0) return false;
  const std::less<const T*> less;
  const T* blockEnd = items_ + capacity_;
  // values + n may lie past any object; compare through its first and last element instead.
  const T* last = values + (n - 1);
  return !less(last, items_) && less(values, blockEnd);
}

template <class T>
void MemArray<T>::Fill(std::uint32_t first, std::uint32_t n, const T& value) {
  for (std::uint32_t i = 0; i < n; ++i) items_[first + i] = value;
}

template <class T>
Status MemArray<T>::AllocateSlots(std::uint64_t slots, T** out) const {
  *out = nullptr;
  if (slots > MaxSlots()) return GLOG_TRACE(STATUS_NO_MEMORY);
  try {
    *out = new (std::nothrow) T[static_cast<std::size_t>(slots)];
  } catch (...) {
    *out = nullptr;
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (*out == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Allocate(T** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return AllocateSlots(capacity_, out);
}

template <class T>
Status MemArray<T>::Free() noexcept {
  delete[] items_;
  items_ = nullptr;
  count_ = 0;
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Resize(std::uint64_t m) {
  const std::uint64_t c = CapacityFor(m, growBy_);
  if (items_ != nullptr && c == capacity_) {
    count_ = static_cast<std::uint32_t>(m);
    return STATUS_OK;
  }
  T* block = nullptr;
  const Status st = AllocateSlots(c, &block);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  const std::uint32_t keep = static_cast<std::uint32_t>(std::min<std::uint64_t>(count_, m));
  try {
    for (std::uint32_t i = 0; i < keep; ++i) {
      if constexpr (std::is_nothrow_move_assignable_v<T>) {
        block[i] = std::move(items_[i]);
      } else {
        block[i] = items_[i];
      }
    }
  } catch (...) {
    delete[] block;
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  (void)Free();
  items_ = block;
  capacity_ = static_cast<std::uint32_t>(c);
  count_ = static_cast<std::uint32_t>(m);
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::AppendCopies(std::uint32_t n, const T* value) {
  if (n == 0) return GLOG_TRACE(STATUS_ZERO_COUNT);
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const T copy = *value;
    const std::uint32_t old = count_;
    const Status st = Resize(std::uint64_t{old} + n);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    Fill(old, n, copy);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Append(const T* value) {
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    if (Overlaps(value, 1)) {
      const T copy = *value;
      const Status st = Resize(std::uint64_t{count_} + 1);
      if (st != STATUS_OK) return GLOG_TRACE(st);
      items_[count_ - 1] = copy;
    } else {
      const Status st = Resize(std::uint64_t{count_} + 1);
      if (st != STATUS_OK) return GLOG_TRACE(st);
      items_[count_ - 1] = *value;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::AppendArray(std::uint32_t n, const T* values) {
  if (n == 0) return GLOG_TRACE(STATUS_ZERO_COUNT);
  if (values == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    std::vector<T> copies;
    const T* from = values;
    if (Overlaps(values, n)) {
      copies.assign(values, values + n);
      from = copies.data();
    }
    const std::uint32_t old = count_;
    const Status st = Resize(std::uint64_t{old} + n);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    for (std::uint32_t i = 0; i < n; ++i) items_[old + i] = from[i];
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::AssignFrom(const Collection<T>* other) {
  if (other == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const std::uint32_t m = other->GetCount();
    if (m != count_) {
      const Status st = Resize(m);
      if (st != STATUS_OK) return GLOG_TRACE(st);
    }
    for (std::uint32_t i = 0; i < m; ++i) {
      const Status st = other->Get(i, &items_[i]);
      if (st != STATUS_OK) return GLOG_TRACE(st);
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Clone(Collection<T>** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  MemArray<T>* copy = nullptr;
  const Status st = Clone(&copy);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  *out = copy;
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Clone(MemArray<T>** out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  MemArray<T>* copy = nullptr;
  try {
    copy = new (std::nothrow) MemArray<T>();
  }
  GLOG_CATCH_ALL
  if (copy == nullptr) return GLOG_TRACE(STATUS_NO_MEMORY);
  const Status st = CopyTo(*this, *copy);
  if (st != STATUS_OK) {
    delete copy;
    return GLOG_TRACE(st);
  }
  *out = copy;
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::New(MemArray<T>** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  try {
    *out = new (std::nothrow) MemArray<T>();
  }
  GLOG_CATCH_ALL
  if (*out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Assign(const MemArray<T>& source) {
  const Status st = CopyTo(source, *this);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::CopyTo(const MemArray<T>& source, MemArray<T>& target) {
  if (&source == &target) return STATUS_OK;
  (void)target.Free();
  target.capacity_ = 0;
  const std::uint64_t c = CapacityFor(source.count_, target.growBy_);
  T* block = nullptr;
  Status st = target.AllocateSlots(c, &block);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  try {
    for (std::uint32_t i = 0; i < source.count_; ++i) block[i] = source.items_[i];
  } catch (...) {
    delete[] block;
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  target.items_ = block;
  target.capacity_ = static_cast<std::uint32_t>(c);
  target.count_ = source.count_;
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::RemoveAt(std::uint32_t position, std::uint32_t n) {
  if (position >= count_) return GLOG_TRACE(STATUS_INDEX_RANGE);
  if (std::uint64_t{position} + n > count_) return GLOG_TRACE(STATUS_INDEX_RANGE);
  if (n == 0) return GLOG_TRACE(STATUS_ZERO_COUNT);
  try {
    for (std::uint32_t i = position + n; i < count_; ++i) items_[i - n] = items_[i];
    const Status st = Resize(count_ - n);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::RemoveAll() {
  if (items_ != nullptr && capacity_ == growBy_) {
    count_ = 0;
    return STATUS_OK;
  }
  T* block = nullptr;
  const Status st = AllocateSlots(growBy_, &block);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  (void)Free();
  items_ = block;
  capacity_ = growBy_;
  count_ = 0;
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Get(std::uint32_t index, T* out) const {
  if (index >= count_) return GLOG_TRACE(STATUS_INDEX_RANGE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = items_[index];
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::CopyOut(T* target) const {
  if (count_ == 0) return STATUS_OK;
  if (target == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    for (std::uint32_t i = 0; i < count_; ++i) target[i] = items_[i];
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::AssignCopies(std::uint32_t n, const T* value) {
  if (n != 0 && value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::uint64_t c = CapacityFor(n, growBy_);
  if (c > MaxSlots()) return GLOG_TRACE(STATUS_NO_MEMORY);
  try {
    // The value may live in the block about to be freed.
    const T copy = n != 0 ? *value : T();
    (void)Free();
    capacity_ = static_cast<std::uint32_t>(c);
    Status st = Allocate(&items_);
    if (st != STATUS_OK) {
      capacity_ = 0;
      return GLOG_TRACE(st);
    }
    count_ = n;
    Fill(0, n, copy);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Reset() {
  (void)Free();
  capacity_ = growBy_;
  const Status st = Allocate(&items_);
  if (st != STATUS_OK) {
    capacity_ = 0;
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::InsertAt(std::uint32_t position, std::uint32_t n, const T* value) {
  if (position > count_) return GLOG_TRACE(STATUS_INDEX_RANGE);
  if (n == 0) return GLOG_TRACE(STATUS_ZERO_COUNT);
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    const T copy = *value;
    const std::uint32_t old = count_;
    const Status st = Resize(std::uint64_t{old} + n);
    if (st != STATUS_OK) return GLOG_TRACE(st);
    // Descending, so nothing is overwritten before it has moved.
    for (std::uint32_t i = old; i > position; --i) items_[i - 1 + n] = items_[i - 1];
    Fill(position, n, copy);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Set(std::uint32_t index, const T* value) {
  if (index >= count_) return GLOG_TRACE(STATUS_INDEX_RANGE);
  if (value == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    items_[index] = *value;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Truncate(std::uint32_t n) {
  if (n >= count_) return GLOG_TRACE(STATUS_INDEX_RANGE);
  const Status st = Resize(n);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Grow(std::uint32_t n) {
  const Status st = Resize(std::uint64_t{count_} + n);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::Shrink(std::uint32_t n) {
  if (n > count_) return GLOG_TRACE(STATUS_INDEX_RANGE);
  const Status st = Resize(count_ - n);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

template <class T>
Status MemArray<T>::SetCapacityFor(std::uint32_t n) {
  if (items_ != nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const std::uint64_t c = CapacityFor(n, growBy_);
  if (c > MaxSlots()) return GLOG_TRACE(STATUS_NO_MEMORY);
  capacity_ = static_cast<std::uint32_t>(c);
  return STATUS_OK;
}
