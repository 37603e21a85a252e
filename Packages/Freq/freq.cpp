/*
 * Implements the paged frequency tables: GFrequency keeps a Store whose page table holds pages of
 * 8192 counts, allocated zeroed on first write, and GSparseFrequency adds a Body whose bit vector
 * marks the indices a source named. Writes go through CheckIndex, which refuses a table before
 * Resize or an index past the size, then PageFor, which finds or allocates the page; reads treat a
 * missing page as zeros without allocating. The sparse table checks its bit for an index first and
 * then calls the GFrequency versions directly. Loading walks the source twice, first to count
 * indices and find the largest, then to set their bits, and only then resizes the base table.
 */
#include "Freq/freq.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Log/log.h"
#include "bitvec.h"

struct GFrequency::Store {
  // Kept apart from size because Resize(0) gives size 0 yet a sized table, which answers
  // INDEX_RANGE rather than NOT_INITIALISED.
  bool sized = false;  // a page table exists (after Resize)
  std::uint32_t size = 0;
  std::vector<std::unique_ptr<std::uint32_t[]>> pages;  // null until written
};

GFrequency::GFrequency() {
  // With nothrow a failed allocation leaves store_ null, and each method then returns
  // STATUS_FAILURE instead of throwing.
  store_.reset(new (std::nothrow) Store);
  if (!store_) (void)GLOG_TRACE(STATUS_NO_MEMORY);
}

GFrequency::~GFrequency() = default;

Status GFrequency::CheckIndex(std::uint32_t index) const {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  if (!store_->sized) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (index >= store_->size) return GLOG_TRACE(STATUS_INDEX_RANGE);
  return STATUS_OK;
}

Status GFrequency::PageFor(std::uint32_t index, std::uint32_t** page) {
  GLOG_CHECK(CheckIndex(index));
  // The high bits choose the page and the low 13 bits the count within it; index 8192 is page 1,
  // offset 0.
  auto& slot = store_->pages[index >> GFREQ_PAGE_SHIFT];
  if (!slot) {
    // The trailing () zero-fills the new page, so its untouched counts read as 0 just as a missing
    // page does.
    slot.reset(new (std::nothrow) std::uint32_t[GFREQ_PAGE_COUNTS]());
    if (!slot) return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  *page = slot.get();
  return STATUS_OK;
}

Status GFrequency::PlainForEach(GFrequencyVisitor* visitor, bool* stop) {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  if (!store_->sized) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  // *stop is tested before each visit, so a visitor that sets it ends the walk after that call; a
  // missing page is reported as count 0 and is not allocated.
  for (std::uint32_t i = 0; i < store_->size && !*stop; ++i) {
    const auto& page = store_->pages[i >> GFREQ_PAGE_SHIFT];
    const std::uint32_t count = page ? page[i & (GFREQ_PAGE_COUNTS - 1)] : 0;
    const Status st = visitor->Visit(i, count, stop);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GFrequency::ForEach(GFrequencyVisitor* visitor, bool* stop) { return PlainForEach(visitor, stop); }

Status GFrequency::Get(std::uint32_t index, std::uint32_t* count) const {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(CheckIndex(index));
  const auto& page = store_->pages[index >> GFREQ_PAGE_SHIFT];
  *count = page ? page[index & (GFREQ_PAGE_COUNTS - 1)] : 0;
  return STATUS_OK;
}

Status GFrequency::Increment(std::uint32_t index) {
  std::uint32_t* page = nullptr;
  GLOG_CHECK(PageFor(index, &page));
  // A count at UINT32_MAX wraps to 0 under unsigned arithmetic.
  ++page[index & (GFREQ_PAGE_COUNTS - 1)];
  return STATUS_OK;
}

Status GFrequency::Set(std::uint32_t index, std::uint32_t count) {
  std::uint32_t* page = nullptr;
  GLOG_CHECK(PageFor(index, &page));
  page[index & (GFREQ_PAGE_COUNTS - 1)] = count;
  return STATUS_OK;
}

Status GFrequency::Resize(std::uint32_t size) {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  // Rounds up: 8193 indices need 2 pages, 8192 need 1, and 0 need none.
  const std::uint32_t pageCount = size / GFREQ_PAGE_COUNTS + (size % GFREQ_PAGE_COUNTS != 0 ? 1 : 0);
  std::vector<std::unique_ptr<std::uint32_t[]>> table;
  // The new table is built in a local first, so a failed allocation leaves the old pages, size and
  // sized flag as they were.
  try {
    table.resize(pageCount);
  } catch (const std::bad_alloc&) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  // Moving the new table in frees every old page, so all previous counts are lost.
  store_->pages = std::move(table);
  store_->size = size;
  store_->sized = true;
  return STATUS_OK;
}

Status GFrequency::ResetCounts() {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  if (!store_->sized) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  for (auto& page : store_->pages) {
    // Pages never allocated already read as 0, so only allocated pages are filled and they stay
    // allocated.
    if (page) std::fill(page.get(), page.get() + GFREQ_PAGE_COUNTS, 0u);
  }
  return STATUS_OK;
}

Status GFrequency::Free() {
  if (!store_) return GLOG_TRACE(STATUS_FAILURE);
  store_->pages.clear();
  // shrink_to_fit also gives back the table's own storage; Free succeeds on a table that was never
  // sized.
  store_->pages.shrink_to_fit();
  store_->size = 0;
  store_->sized = false;
  return STATUS_OK;
}

std::uint32_t GFrequency::PageTableLength() const {
  return store_ ? static_cast<std::uint32_t>(store_->pages.size()) : 0;
}

std::uint32_t GFrequency::AllocatedPages() const {
  if (!store_) return 0;
  return static_cast<std::uint32_t>(
      std::count_if(store_->pages.begin(), store_->pages.end(), [](const auto& p) { return p != nullptr; }));
}

// --- Sparse table --------------------------------------------------------------------------------

struct GSparseFrequency::Body {
  // False until LoadFromEnumerator finishes; Unload clears it without touching bits or pages.
  bool loaded = false;
  // One bit per index 0 .. largest, 1 where the source named the index.
  BitVector present;
};

GSparseFrequency::GSparseFrequency() {
  body_.reset(new (std::nothrow) Body);
  if (!body_) (void)GLOG_TRACE(STATUS_NO_MEMORY);
}

GSparseFrequency::~GSparseFrequency() = default;

Status GSparseFrequency::TestIndex(std::uint32_t index, bool* present) const {
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  if (present == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!body_->loaded) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  std::uint32_t bits = 0;
  GLOG_CHECK(body_->present.GetCount(&bits));
  // The bit count is largest + 1; for an empty source it is 1 with bit 0 clear, so index 0 tests
  // as not present.
  if (index >= bits) return GLOG_TRACE(STATUS_INDEX_RANGE);
  std::uint8_t bit = 0;
  GLOG_CHECK(body_->present.Get(index, &bit));
  *present = bit != 0;
  return STATUS_OK;
}

Status GSparseFrequency::CheckLoaded(std::uint32_t index) const {
  bool present = false;
  GLOG_CHECK(TestIndex(index, &present));
  if (!present) return GLOG_TRACE(STATUS_FREQ_NOT_LOADED_INDEX);
  return STATUS_OK;
}

Status GSparseFrequency::Get(std::uint32_t index, std::uint32_t* count) const {
  GLOG_CHECK(CheckLoaded(index));
  // The qualified call skips virtual dispatch and reaches the base version, which checks the range
  // against a size equal to the bit count.
  return GFrequency::Get(index, count);
}

Status GSparseFrequency::Increment(std::uint32_t index) {
  GLOG_CHECK(CheckLoaded(index));
  return GFrequency::Increment(index);
}

Status GSparseFrequency::Set(std::uint32_t index, std::uint32_t count) {
  GLOG_CHECK(CheckLoaded(index));
  return GFrequency::Set(index, count);
}

Status GSparseFrequency::Resize(std::uint32_t) {
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  // The size can come only from LoadFromEnumerator, so the call is refused without changing
  // anything.
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GSparseFrequency::ResetCounts() {
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  if (!body_->loaded) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  // Zeroes only the pages; the loaded bits stay.
  return GFrequency::ResetCounts();
}

Status GSparseFrequency::Unload() {
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  // Pages and bits stay until the next load replaces them.
  body_->loaded = false;
  return STATUS_OK;
}

Status GSparseFrequency::ForEach(GFrequencyVisitor* visitor, bool* stop) {
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  if (!body_->loaded) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  if (visitor == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  std::uint32_t bits = 0;
  GLOG_CHECK(body_->present.GetCount(&bits));
  // Unset bits are skipped, so only named indices are visited, in ascending order whatever order
  // the source gave them in.
  for (std::uint32_t i = 0; i < bits && !*stop; ++i) {
    std::uint8_t bit = 0;
    GLOG_CHECK(body_->present.Get(i, &bit));
    if (bit == 0) continue;
    std::uint32_t count = 0;
    GLOG_CHECK(GFrequency::Get(i, &count));
    const Status st = visitor->Visit(i, count, stop);
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GSparseFrequency::LoadFromEnumerator(GIndexSource* source) {
  if (!body_) return GLOG_TRACE(STATUS_FAILURE);
  if (source == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Cleared first so any early return below leaves the table not loaded.
  body_->loaded = false;
  std::uint32_t given = 0;
  std::uint32_t largest = 0;
  GLOG_CHECK(source->Restart());
  for (;;) {
    std::uint32_t index = 0;
    bool end = false;
    GLOG_CHECK(source->Next(&index, &end));
    if (end) break;
    ++given;
    // Duplicates are counted in given but set the same bit; both walks count them alike.
    largest = std::max(largest, index);
  }
  // largest + 1 would wrap to 0, so the top index cannot be admitted.
  if (largest == UINT32_MAX) return GLOG_TRACE(STATUS_INDEX_RANGE);
  const std::uint8_t zero = 0;
  const std::uint8_t one = 1;
  // An empty source leaves largest at 0, so one clear bit is made.
  GLOG_CHECK(body_->present.AssignCopies(largest + 1, &zero));
  GLOG_CHECK(source->Restart());
  std::uint32_t again = 0;
  for (;;) {
    std::uint32_t index = 0;
    bool end = false;
    GLOG_CHECK(source->Next(&index, &end));
    if (end) break;
    ++again;
    // An index past the first walk's largest also means the source changed between the walks.
    if (index > largest) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(body_->present.Set(index, &one));
  }
  // Fewer or more indices on the second walk mean the source changed between walks.
  if (again != given) return GLOG_TRACE(STATUS_FAILURE);
  // Resizing drops every earlier page, so all admitted counts start at 0; an empty source sizes
  // the base table to 0.
  GLOG_CHECK(GFrequency::Resize(given == 0 ? 0 : largest + 1));
  body_->loaded = true;
  return STATUS_OK;
}
