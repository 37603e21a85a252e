// Frequency tables: lazily allocated pages, the sparse table's admitted indices and its loading.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Freq/freq.h"

namespace {

// Records each visit in order and sets *stop at index stopAt_; the default UINT32_MAX never stops
// the walk over any table these tests make.
class Recorder : public GFrequencyVisitor {
 public:
  explicit Recorder(std::uint32_t stopAt = UINT32_MAX) : stopAt_(stopAt) {}
  Status Visit(std::uint32_t index, std::uint32_t count, bool* stop) override {
    seen.emplace_back(index, count);
    if (index == stopAt_) *stop = true;
    return STATUS_OK;
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;

 private:
  std::uint32_t stopAt_;
};

class ListSource : public GIndexSource {
 public:
  explicit ListSource(std::vector<std::uint32_t> first, std::vector<std::uint32_t> later = {}, bool same = true)
      : first_(std::move(first)), later_(std::move(later)), same_(same) {}
  Status Next(std::uint32_t* index, bool* end) override {
    // LoadFromEnumerator restarts before each walk, so restarts_ is 2 on the second walk; only
    // then, and only when same_ is false, does the source switch to later_.
    const auto& list = (restarts_ > 1 && !same_) ? later_ : first_;
    *end = at_ >= list.size();
    if (!*end) *index = list[at_++];
    return STATUS_OK;
  }
  Status Restart() override {
    ++restarts_;
    at_ = 0;
    return STATUS_OK;
  }

 private:
  std::vector<std::uint32_t> first_, later_;
  bool same_;
  int restarts_ = 0;
  std::size_t at_ = 0;
};

TEST(Frequency, NotSizedRefusesAccess) {
  GFrequency f;
  std::uint32_t count = 9;
  EXPECT_EQ(f.Get(0, &count), STATUS_NOT_INITIALISED);
  EXPECT_EQ(f.Increment(0), STATUS_NOT_INITIALISED);
  EXPECT_EQ(f.ResetCounts(), STATUS_NOT_INITIALISED);
  Recorder r;
  bool stop = false;
  EXPECT_EQ(f.ForEach(&r, &stop), STATUS_NOT_INITIALISED);
  // Free before any Resize is fine.
  EXPECT_EQ(f.Free(), STATUS_OK);
}

TEST(Frequency, PagesAreAllocatedOnlyWhereWritten) {
  GFrequency f;
  // Resize(0) makes a sized table with no pages, so index 0 is out of range rather than not
  // initialised.
  ASSERT_EQ(f.Resize(0), STATUS_OK);
  std::uint32_t count = 0;
  EXPECT_EQ(f.PageTableLength(), 0u);
  EXPECT_EQ(f.Get(0, &count), STATUS_INDEX_RANGE);

  ASSERT_EQ(f.Resize(8193), STATUS_OK);
  EXPECT_EQ(f.PageTableLength(), 2u);
  // Index 8192 lies in page 1 of the two, so only that page is allocated and index 5 in page 0
  // reads 0.
  ASSERT_EQ(f.Increment(8192), STATUS_OK);
  EXPECT_EQ(f.AllocatedPages(), 1u);
  ASSERT_EQ(f.Get(5, &count), STATUS_OK);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(f.Get(8192, &count), STATUS_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(f.Increment(8193), STATUS_INDEX_RANGE);

  ASSERT_EQ(f.Set(8192, 40), STATUS_OK);
  ASSERT_EQ(f.Increment(8192), STATUS_OK);
  ASSERT_EQ(f.Get(8192, &count), STATUS_OK);
  EXPECT_EQ(count, 41u);

  // Reset keeps pages but zeroes them; Resize drops them.
  ASSERT_EQ(f.ResetCounts(), STATUS_OK);
  EXPECT_EQ(f.AllocatedPages(), 1u);
  ASSERT_EQ(f.Get(8192, &count), STATUS_OK);
  EXPECT_EQ(count, 0u);
  // 16384 needs exactly the same 2 pages, but Resize still drops the allocated one.
  ASSERT_EQ(f.Resize(16384), STATUS_OK);
  EXPECT_EQ(f.PageTableLength(), 2u);
  EXPECT_EQ(f.AllocatedPages(), 0u);
}

TEST(Frequency, ForEachVisitsEveryIndexAndStops) {
  GFrequency f;
  ASSERT_EQ(f.Resize(4), STATUS_OK);
  ASSERT_EQ(f.Set(2, 7), STATUS_OK);
  Recorder all;
  // Starts true to show ForEach clears *stop before the walk.
  bool stop = true;
  ASSERT_EQ(f.ForEach(&all, &stop), STATUS_OK);
  EXPECT_FALSE(stop);
  EXPECT_EQ(all.seen, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 0}, {1, 0}, {2, 7}, {3, 0}}));
  Recorder some(1);
  // Stopping at index 1 leaves two visits, 0 and 1.
  ASSERT_EQ(f.ForEach(&some, &stop), STATUS_OK);
  EXPECT_TRUE(stop);
  EXPECT_EQ(some.seen.size(), 2u);
}

TEST(SparseFrequency, AdmitsOnlyLoadedIndices) {
  GSparseFrequency f;
  // Indices 7 and 3 give bits 0 to 7; index 4 is in range but not loaded, and 8 is past the range.
  ListSource source({7, 3});
  ASSERT_EQ(f.LoadFromEnumerator(&source), STATUS_OK);
  std::uint32_t count = 5;
  ASSERT_EQ(f.Get(3, &count), STATUS_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(f.Get(4, &count), STATUS_FREQ_NOT_LOADED_INDEX);
  EXPECT_EQ(f.Increment(4), STATUS_FREQ_NOT_LOADED_INDEX);
  EXPECT_EQ(f.Get(8, &count), STATUS_INDEX_RANGE);
  ASSERT_EQ(f.Increment(7), STATUS_OK);
  ASSERT_EQ(f.Increment(7), STATUS_OK);
  Recorder r;
  bool stop = false;
  ASSERT_EQ(f.ForEach(&r, &stop), STATUS_OK);
  EXPECT_EQ(r.seen, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 0}, {7, 2}}));
  EXPECT_EQ(f.Resize(10), STATUS_NOT_SUPPORTED);

  // Unloaded, it refuses access; a new load discards the counts.
  ASSERT_EQ(f.Unload(), STATUS_OK);
  EXPECT_EQ(f.Get(3, &count), STATUS_NOT_INITIALISED);
  EXPECT_EQ(f.ForEach(&r, &stop), STATUS_NOT_INITIALISED);
  // The source restarts itself, and the new load resizes the base table, so the earlier count of 2
  // at index 7 is gone.
  ASSERT_EQ(f.LoadFromEnumerator(&source), STATUS_OK);
  ASSERT_EQ(f.Get(7, &count), STATUS_OK);
  EXPECT_EQ(count, 0u);
}

TEST(SparseFrequency, EmptySourceAndUnstableSource) {
  GSparseFrequency f;
  ListSource empty({});
  ASSERT_EQ(f.LoadFromEnumerator(&empty), STATUS_OK);
  Recorder r;
  bool stop = false;
  ASSERT_EQ(f.ForEach(&r, &stop), STATUS_OK);
  EXPECT_TRUE(r.seen.empty());
  bool present = true;
  // An empty source leaves a single clear bit, so index 0 tests as present false without error.
  ASSERT_EQ(f.TestIndex(0, &present), STATUS_OK);
  EXPECT_FALSE(present);
  std::uint32_t count = 0;
  EXPECT_EQ(f.Get(0, &count), STATUS_FREQ_NOT_LOADED_INDEX);

  // A source that gives another number of indices (or a larger one) on its second walk.
  for (auto* changing : {new ListSource({1, 2}, {1}, false), new ListSource({1, 2}, {1, 5}, false)}) {
    GSparseFrequency g;
    EXPECT_EQ(g.LoadFromEnumerator(changing), STATUS_FAILURE);
    EXPECT_EQ(g.Get(1, &count), STATUS_NOT_INITIALISED);
    delete changing;
  }
  EXPECT_EQ(f.LoadFromEnumerator(nullptr), STATUS_NULL_POINTER);
}

}  // namespace
