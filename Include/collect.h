// The indexed-collection interface.
//
// A Collection<T> is a shareable reference-counted object (Ptr<Collection<T>> shares it) holding
// the elements 0 .. count - 1 of one element type. Code that needs only indexed access takes a
// Collection: the sorter sorts any collection, AssignFrom copies from any collection of the same
// element type. MemArray<T> (memarr.h) implements it for every element type; BitVector implements
// the byte collection a second time.
//
// Contract of the operations (every one returns a Status, 0 on success):
//   - values are passed by pointer and copied; the collection never keeps a caller's pointer;
//   - the tests of an operation (5029 index out of range, 5500 zero count) run before anything
//     changes, so a call that fails a test leaves the collection exactly as it was;
//   - a failing storage step returns its status (5001 when memory runs out); what it leaves is
//     told in memarr.h;
//   - only AppendCopies, AppendArray, RemoveAt and InsertAt refuse a zero count (5500).
// The count, capacity and grow-by fields are read without a virtual call (GetCount ...):
// AssignFrom and the sorter take the other collection's count from that field.
#pragma once

#include <cstdint>

#include "Log/log.h"
#include "ptr.h"

template <class T>
class Collection : public RefObject {
 public:
  Collection() noexcept = default;
  ~Collection() override {
    count_ = 0;
    capacity_ = 0;
  }

  // Appends n copies of *value. 5500 when n is 0.
  [[nodiscard]] virtual Status AppendCopies(std::uint32_t n, const T* value) = 0;
  // Appends one copy of *value.
  [[nodiscard]] virtual Status Append(const T* value) = 0;
  // Appends values[0] .. values[n - 1] in order. 5500 when n is 0.
  [[nodiscard]] virtual Status AppendArray(std::uint32_t n, const T* values) = 0;
  // Becomes a copy of other: other's count field, then element i from other's Get(i) in
  // ascending order; the first failing Get stops the copy (the elements copied so far stay).
  [[nodiscard]] virtual Status AssignFrom(const Collection<T>* other) = 0;
  // A new collection of the same concrete type with copies of all elements, count 0 references;
  // the caller owns it. *out is written only on success.
  [[nodiscard]] virtual Status Clone(Collection<T>** out) const = 0;
  // Removes n elements from position on. 5029 when position >= count or position + n > count;
  // 5500 when n is 0.
  [[nodiscard]] virtual Status RemoveAt(std::uint32_t position, std::uint32_t n) = 0;
  // Count becomes 0.
  [[nodiscard]] virtual Status RemoveAll() = 0;
  // Copies element index into *out. 5029 when index >= count.
  [[nodiscard]] virtual Status Get(std::uint32_t index, T* out) const = 0;
  // Copies all elements into target[0] .. target[count - 1]; the caller provides the room.
  [[nodiscard]] virtual Status CopyOut(T* target) const = 0;
  // Replaces the contents by n copies of *value; n may be 0.
  [[nodiscard]] virtual Status AssignCopies(std::uint32_t n, const T* value) = 0;
  // Count becomes 0 with fresh storage.
  [[nodiscard]] virtual Status Reset() = 0;
  // Inserts n copies of *value before element position (position = count appends).
  // 5029 when position > count; 5500 when n is 0.
  [[nodiscard]] virtual Status InsertAt(std::uint32_t position, std::uint32_t n,
                                        const T* value) = 0;
  // Copies *value into element index. 5029 when index >= count.
  [[nodiscard]] virtual Status Set(std::uint32_t index, const T* value) = 0;
  // Keeps the first n elements. 5029 when n >= count.
  [[nodiscard]] virtual Status Truncate(std::uint32_t n) = 0;

  std::uint32_t GetCount() const noexcept { return count_; }
  std::uint32_t GetCapacity() const noexcept { return capacity_; }
  std::uint32_t GetGrowBy() const noexcept { return growBy_; }

 protected:
  Collection(const Collection& other) noexcept : RefObject(other) {}
  Collection& operator=(const Collection&) noexcept { return *this; }

  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 0;
  std::uint32_t growBy_ = 10;
};
