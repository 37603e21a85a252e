// Frequency tables: one 32-bit count per index 0 .. size - 1 (the item indices of a field), kept
// in pages of 8192 counts that are allocated only when one of their indices is first written, so a
// table over a wide code range costs memory only for the ranges that occur.
//
// GFrequency counts every index below its size. GSparseFrequency admits only the indices that an
// index source named when it was loaded (8991 for any other); its size is set only by loading.
//
// Every operation returns a Status and traces its failure. 5000: the constructor could not
// allocate the table's store (or, for the sparse table, its body); 5007: no page table yet (before
// Resize) or a sparse table that is not loaded; 5029: an index at or past the size. A failed
// allocation inside an operation gives 5001 and leaves the table as it was.
#pragma once

#include <cstdint>
#include <memory>

#include "Log/status.h"

inline constexpr Status STATUS_FREQ_NOT_LOADED_INDEX = 8991;
inline constexpr std::uint32_t GFREQ_PAGE_COUNTS = 8192;
inline constexpr unsigned GFREQ_PAGE_SHIFT = 13;

class GFrequencyVisitor {
 public:
  virtual ~GFrequencyVisitor() = default;
  // Set *stop to end the walk after this call; a failure ends it too and is returned.
  [[nodiscard]] virtual Status Visit(std::uint32_t index, std::uint32_t count, bool* stop) = 0;
};

// The indices a sparse table is loaded from; walked twice.
class GIndexSource {
 public:
  virtual ~GIndexSource() = default;
  // *end = true when no index is left.
  [[nodiscard]] virtual Status Next(std::uint32_t* index, bool* end) = 0;
  [[nodiscard]] virtual Status Restart() = 0;
};

class GFrequency {
 public:
  GFrequency();
  virtual ~GFrequency();
  GFrequency(const GFrequency&) = delete;
  GFrequency& operator=(const GFrequency&) = delete;

  // Visits every index below the size in ascending order (counts of unwritten pages as 0).
  [[nodiscard]] virtual Status ForEach(GFrequencyVisitor* visitor, bool* stop);
  [[nodiscard]] virtual Status Get(std::uint32_t index, std::uint32_t* count) const;
  [[nodiscard]] virtual Status Increment(std::uint32_t index);
  // Frees every page and sizes the (empty) page table for size indices.
  [[nodiscard]] virtual Status Resize(std::uint32_t size);
  // Zero-fills the allocated pages; they stay allocated.
  [[nodiscard]] virtual Status ResetCounts();
  [[nodiscard]] virtual Status Set(std::uint32_t index, std::uint32_t count);
  // Frees every page and the page table (back to not sized).
  [[nodiscard]] virtual Status Free();

  // For tests: the entries of the page table and how many pages are allocated.
  std::uint32_t PageTableLength() const;
  std::uint32_t AllocatedPages() const;

 protected:
  struct Store;
  [[nodiscard]] Status CheckIndex(std::uint32_t index) const;
  [[nodiscard]] Status PageFor(std::uint32_t index, std::uint32_t** page);
  [[nodiscard]] Status PlainForEach(GFrequencyVisitor* visitor, bool* stop);
  std::unique_ptr<Store> store_;
};

class GSparseFrequency : public GFrequency {
 public:
  GSparseFrequency();
  ~GSparseFrequency() override;

  // Visits only the loaded indices, in ascending order.
  [[nodiscard]] Status ForEach(GFrequencyVisitor* visitor, bool* stop) override;
  [[nodiscard]] Status Get(std::uint32_t index, std::uint32_t* count) const override;
  [[nodiscard]] Status Increment(std::uint32_t index) override;
  // 5012: the size comes from loading only.
  [[nodiscard]] Status Resize(std::uint32_t size) override;
  [[nodiscard]] Status ResetCounts() override;
  [[nodiscard]] Status Set(std::uint32_t index, std::uint32_t count) override;
  // Back to not loaded; pages and bits stay until the next load.
  [[nodiscard]] Status Unload();
  [[nodiscard]] Status Free() override { return Unload(); }

  // Whether the index was loaded: 5007 not loaded, 5029 past the last loaded index.
  [[nodiscard]] Status TestIndex(std::uint32_t index, bool* present) const;
  // Walks the source twice (5000 when the two walks disagree about the number of indices); the
  // table then admits exactly those indices, all with count 0, and is sized largest + 1 (0 for an
  // empty source). Any failure leaves the table not loaded.
  [[nodiscard]] Status LoadFromEnumerator(GIndexSource* source);

 private:
  struct Body;
  [[nodiscard]] Status CheckLoaded(std::uint32_t index) const;
  std::unique_ptr<Body> body_;
};
