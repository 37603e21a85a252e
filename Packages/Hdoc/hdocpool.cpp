// The block pool of the element model (see hdocpool.h).
#include "Hdoc/hdocpool.h"

#if defined(__SANITIZE_ADDRESS__)
#define HDOC_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HDOC_POOL_OFF 1
#endif
#endif

namespace {

constexpr std::size_t kGrain = 16;     // block sizes are multiples of it
constexpr std::size_t kLargest = 256;  // larger blocks come from the heap
constexpr std::size_t kSizes = kLargest / kGrain;
constexpr std::size_t kChunkBytes = 64 * 1024;
// Chunks an empty pool keeps for the next page: 32 MB, more than the 19 MB of a page of 10^4
// table rows with notes.
constexpr std::size_t kChunksKept = 512;

struct FreeBlock {
  FreeBlock* next;
};

// A chunk starts with its link and gives blocks from kGrain bytes on.
struct Chunk {
  Chunk* next;
};
static_assert(sizeof(Chunk) <= kGrain);

// Trivially destructible and zero at the start, so that the thread's pool needs no set-up and
// stays usable while static objects holding elements are destroyed.
struct Pool {
  FreeBlock* free[kSizes];
  Chunk* chunks;  // in use, the one blocks are carved from first
  Chunk* spare;   // kept from an earlier page
  char* cursor;
  char* end;
  std::size_t blocksInUse;
  std::size_t chunksHeld;
};

thread_local Pool tPool;

void TakeChunk(Pool& pool) {
  Chunk* chunk = pool.spare;
  if (chunk != nullptr) {
    pool.spare = chunk->next;
  } else {
    chunk = static_cast<Chunk*>(::operator new(kChunkBytes));
    ++pool.chunksHeld;
  }
  chunk->next = pool.chunks;
  pool.chunks = chunk;
  pool.cursor = reinterpret_cast<char*>(chunk) + kGrain;
  pool.end = reinterpret_cast<char*>(chunk) + kChunkBytes;
}

// The pool is empty: its chunks become spare, up to kChunksKept; the rest go back to the heap.
void EmptyPool(Pool& pool) noexcept {
  Chunk* chunk = pool.chunks;
  Chunk* spare = pool.spare;
  std::size_t kept = pool.chunksHeld;
  while (chunk != nullptr) {
    Chunk* next = chunk->next;
    if (kept > kChunksKept) {
      ::operator delete(chunk, kChunkBytes);
      --kept;
    } else {
      chunk->next = spare;
      spare = chunk;
    }
    chunk = next;
  }
  pool = Pool{};
  pool.spare = spare;
  pool.chunksHeld = kept;
}

}  // namespace

void* GHdoc_AllocateBlock(std::size_t size) {
#ifdef HDOC_POOL_OFF
  return ::operator new(size);
#else
  if (size > kLargest) return ::operator new(size);
  const std::size_t index = size == 0 ? 0 : (size - 1) / kGrain;
  Pool& pool = tPool;
  if (FreeBlock* block = pool.free[index]) {
    pool.free[index] = block->next;
    ++pool.blocksInUse;
    return block;
  }
  const std::size_t bytes = (index + 1) * kGrain;
  if (static_cast<std::size_t>(pool.end - pool.cursor) < bytes) TakeChunk(pool);
  void* block = pool.cursor;
  pool.cursor += bytes;
  ++pool.blocksInUse;
  return block;
#endif
}

void GHdoc_FreeBlock(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
#ifdef HDOC_POOL_OFF
  ::operator delete(block, size);
#else
  if (size > kLargest) {
    ::operator delete(block, size);
    return;
  }
  const std::size_t index = size == 0 ? 0 : (size - 1) / kGrain;
  Pool& pool = tPool;
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = pool.free[index];
  pool.free[index] = freed;
  if (--pool.blocksInUse == 0) EmptyPool(pool);
#endif
}

std::size_t GHdoc_PoolBlocksInUse() noexcept { return tPool.blocksInUse; }
std::size_t GHdoc_PoolChunksHeld() noexcept { return tPool.chunksHeld; }
