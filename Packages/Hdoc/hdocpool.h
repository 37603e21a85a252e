// The memory of the element model: the elements of a page, their child lists, attribute values
// and texts come in blocks of a few sizes carved from large chunks. A page of 10^4 table rows is a
// few hundred thousand small blocks; taken one by one from the heap they cost more to make and to
// give back than the page costs to write.
//
// A freed block goes on a free list of its size and serves the next block of that size. When the
// last block of a thread's pool is freed (the last page and every element made with it are gone)
// the pool keeps up to 32 MB of its chunks for the next page and gives the rest back to the heap:
// memory given back is faulted in again page by page when the next page takes it, which costs
// more than the pool saves. Blocks larger than the largest size (a long child list) come from the
// heap directly.
//
// The pool is per thread, as elements are: their reference counts are not guarded between
// threads either, so an element is made, used and deleted on one thread. Under the address
// sanitizer every block comes from the heap, so that it sees each one.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

// A block of size bytes (std::bad_alloc when none can be had).
[[nodiscard]] void* GHdoc_AllocateBlock(std::size_t size);
// Gives back a block of GHdoc_AllocateBlock with the same size.
void GHdoc_FreeBlock(void* block, std::size_t size) noexcept;
// Blocks taken and not given back, and chunks held, by this thread's pool (for tests).
std::size_t GHdoc_PoolBlocksInUse() noexcept;
std::size_t GHdoc_PoolChunksHeld() noexcept;

// The standard allocator interface over the pool.
template <class T>
struct HdocAllocator {
  using value_type = T;
  HdocAllocator() noexcept = default;
  template <class U>
  HdocAllocator(const HdocAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(GHdoc_AllocateBlock(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { GHdoc_FreeBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const HdocAllocator<U>&) const noexcept {
    return true;
  }
};

// A text of the element model.
using HdocString = std::basic_string<char, std::char_traits<char>, HdocAllocator<char>>;
