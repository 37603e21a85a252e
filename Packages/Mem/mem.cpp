/*
 * Thin wrappers over malloc, calloc, realloc and free. Each failure is reported as a traced
 * STATUS_HEAP_EXHAUSTED, and the caller's pointer is kept current: null after a free or a failed
 * allocation.
 */
#include "Mem/mem.h"

#include <cstdlib>
#include <cstring>

#include "Log/log.h"

// *block is cleared first, so every failure path leaves it null.
Status GMem_Alloc(std::int32_t size, void** block) {
  *block = nullptr;
  if (size < 0) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  // malloc(0) may answer null; a zero-size block is still a block.
  void* p = std::malloc(size == 0 ? 1 : static_cast<std::size_t>(size));
  if (p == nullptr) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  *block = p;
  return STATUS_OK;
}

// The size is unsigned, so only a failed calloc is refused.
Status GMem_AllocZero(std::uint32_t size, void** block) {
  *block = nullptr;
  void* p = std::calloc(size == 0 ? 1 : static_cast<std::size_t>(size), 1);
  if (p == nullptr) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  *block = p;
  return STATUS_OK;
}

Status GMem_AllocArray(std::int32_t count, std::int32_t elementSize, void** block) {
  *block = nullptr;
  if (count < 0 || elementSize < 0) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  // The product is taken in size_t, so it cannot wrap before the check: 0x10000 * 0x10000 is
  // 4294967296, which is above INT32_MAX and refused.
  const std::size_t n = static_cast<std::size_t>(count) * static_cast<std::size_t>(elementSize);
  if (n > static_cast<std::size_t>(INT32_MAX)) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  void* p = std::calloc(n == 0 ? 1 : n, 1);
  if (p == nullptr) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  *block = p;
  return STATUS_OK;
}

Status GMem_Realloc(std::int32_t newSize, void** block) {
  if (newSize <= 0) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  // realloc keeps the old block when it fails, so *block is written only on success.
  void* p = std::realloc(*block, static_cast<std::size_t>(newSize));
  if (p == nullptr) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  *block = p;
  return STATUS_OK;
}

Status GMem_Free(void** block) {
  std::free(*block);
  *block = nullptr;
  return STATUS_OK;
}

Status GMem_FreeIfSet(void** block) {
  if (*block != nullptr) std::free(*block);
  *block = nullptr;
  return STATUS_OK;
}

Status GMem_Copy(void* destination, const void* source, std::int32_t length) {
  if (length > 0) std::memcpy(destination, source, static_cast<std::size_t>(length));
  return STATUS_OK;
}

Status GMem_Fill(void* destination, int value, std::int32_t length) {
  // Only the low byte counts, so 0x1FF fills with 0xFF; a length of 0 or less writes nothing.
  if (length > 0) std::memset(destination, value & 0xFF, static_cast<std::size_t>(length));
  return STATUS_OK;
}
