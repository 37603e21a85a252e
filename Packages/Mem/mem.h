// Raw blocks of the C heap, for the code that handles bytes rather than objects: the record-file
// layer and its caches, cell and component buffers, the string tree, the string utilities, the
// formula parser. Objects and containers do not come from here.
//
// A block belongs to whoever holds the pointer to it. The calls that create, replace or free a
// block take the address of the caller's pointer, so the pointer always shows the current state:
// null after a free or a failed allocation, the new block after a successful growth, the old block
// (still the caller's to free) after a failed one. Running out of heap is 6080, traced here.
#pragma once

#include <cstdint>

#include "Log/status.h"

// A block of size bytes with unspecified contents. A negative size cannot be served (6080).
[[nodiscard]] Status GMem_Alloc(std::int32_t size, void** block);
// A block of size bytes, all zero.
[[nodiscard]] Status GMem_AllocZero(std::uint32_t size, void** block);
// A zeroed block of count * elementSize bytes; a product that does not fit gives 6080.
[[nodiscard]] Status GMem_AllocArray(std::int32_t count, std::int32_t elementSize, void** block);
// Grows or shrinks the block to newSize bytes, keeping its contents up to the smaller size. On
// failure the pointer and the block are untouched. A size of 0 or less is refused with 6080.
[[nodiscard]] Status GMem_Realloc(std::int32_t newSize, void** block);
// Frees the block (null is allowed) and sets the pointer to null. Cannot fail.
Status GMem_Free(void** block);
// The same; kept for the callers that name it.
Status GMem_FreeIfSet(void** block);
// Copies length bytes front to back. The regions must not overlap. Cannot fail.
Status GMem_Copy(void* destination, const void* source, std::int32_t length);
// Sets length bytes to the low byte of value. Cannot fail.
Status GMem_Fill(void* destination, int value, std::int32_t length);

// Typed forms, so callers need no casts: char* p; GMem_Alloc(n, &p).
template <class T>
[[nodiscard]] Status GMem_Alloc(std::int32_t size, T** block) {
  void* p = nullptr;
  const Status st = GMem_Alloc(size, &p);
  *block = static_cast<T*>(p);
  return st;
}
template <class T>
[[nodiscard]] Status GMem_AllocZero(std::uint32_t size, T** block) {
  void* p = nullptr;
  const Status st = GMem_AllocZero(size, &p);
  *block = static_cast<T*>(p);
  return st;
}
template <class T>
[[nodiscard]] Status GMem_AllocArray(std::int32_t count, std::int32_t elementSize, T** block) {
  void* p = nullptr;
  const Status st = GMem_AllocArray(count, elementSize, &p);
  *block = static_cast<T*>(p);
  return st;
}
template <class T>
[[nodiscard]] Status GMem_Realloc(std::int32_t newSize, T** block) {
  void* p = *block;
  const Status st = GMem_Realloc(newSize, &p);
  *block = static_cast<T*>(p);
  return st;
}
template <class T>
Status GMem_Free(T** block) {
  void* p = *block;
  *block = nullptr;
  return GMem_Free(&p);
}
template <class T>
Status GMem_FreeIfSet(T** block) {
  return GMem_Free(block);
}
