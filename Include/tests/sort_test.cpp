/*
 * Tests Sorter, which orders a MemArray of Rec through a SortComparator shared with the fixture's
 * Ptr. ByKey counts its Compare calls and can fail at a chosen one, and Recording logs every Set
 * index and can fail a chosen Get. Together they let tests check the order of exchanges, not only
 * the result. The tests cover selection up to seven elements, a middle pivot from eight, sizes
 * around those bounds, locking of the shared comparator, and how a failure at each level ends the
 * sort with a trace.
 */
#include "sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "memarr.h"
#include "tests/trail.h"

namespace {

using containers_test::Trail;
using containers_test::TrailEntry;

// An element with a sort key and a tag that tells elements with equal keys apart.
struct Rec {
  std::uint32_t key = 0;
  int tag = 0;
};

class ByKey : public SortComparator<Rec> {
 public:
  // The sorter shares this ByKey rather than copying it, so refusing to clone never shows up in
  // the tests.
  Status Clone(SortComparator<Rec>** out) const override {
    (void)out;
    return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  }
  Status Compare(const Rec* a, const Rec* b, int* order) override {
    ++calls;
    // calls is raised before the check. With failAtCall 5 the fifth Compare fails; 0 means never.
    if (failAtCall != 0 && calls == failAtCall) return GLOG_TRACE(STATUS_FAILURE);
    *order = a->key < b->key ? SORT_BEFORE : a->key > b->key ? SORT_AFTER : SORT_EQUAL;
    return STATUS_OK;
  }
  int calls = 0;
  int failAtCall = 0;
};

// An array that records the index of every Set, and can fail one Get.
class Recording : public MemArray<Rec> {
 public:
  Status Set(std::uint32_t index, const Rec* value) override {
    sets.push_back(index);
    return MemArray<Rec>::Set(index, value);
  }
  Status Get(std::uint32_t index, Rec* out) const override {
    // gets is raised before the comparison, so failAtGet 1 fails the first Get and 0 never
    // matches.
    if (++gets == failAtGet) return GLOG_TRACE(STATUS_INDEX_RANGE);
    return MemArray<Rec>::Get(index, out);
  }
  std::vector<std::uint32_t> sets;
  // It is mutable because Get is const.
  mutable int gets = 0;
  int failAtGet = 0;
};

class SorterTest : public containers_test::TrailTest {
 protected:
  void SetUp() override {
    TrailTest::SetUp();
    // Each test gets a fresh ByKey, held by comparator and shared with the sorter.
    ASSERT_EQ(comparator.Assign(new ByKey), STATUS_OK);
    ASSERT_EQ(sorter.SetComparator(comparator), STATUS_OK);
  }
  // The downcast holds because SetUp assigns a ByKey.
  ByKey& Comparator() { return static_cast<ByKey&>(comparator.PointeeRef()); }
  static void Fill(MemArray<Rec>& a, const std::vector<std::uint32_t>& keys) {
    // The array is emptied first so one array can be refilled. Each tag is the record's original
    // index.
    ASSERT_EQ(a.AssignCopies(0, nullptr), STATUS_OK);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const Rec r{keys[i], static_cast<int>(i)};
      ASSERT_EQ(a.Append(&r), STATUS_OK);
    }
  }
  static std::vector<std::uint32_t> Keys(const MemArray<Rec>& a) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < a.GetCount(); ++i) out.push_back(a.GetItems()[i].key);
    return out;
  }
  static std::vector<int> Tags(const MemArray<Rec>& a) {
    std::vector<int> out;
    for (std::uint32_t i = 0; i < a.GetCount(); ++i) out.push_back(a.GetItems()[i].tag);
    return out;
  }

  Ptr<SortComparator<Rec>> comparator;
  Sorter<Rec> sorter;
};

TEST_F(SorterTest, WithoutComparatorNothingIsSorted) {
  Sorter<Rec> bare;
  MemArray<Rec> empty;
  EXPECT_EQ(bare.Sort(&empty), STATUS_SORT_NO_COMPARATOR);
  Ptr<SortComparator<Rec>> none;
  // An empty comparator is refused and the sorter stays without one.
  EXPECT_EQ(bare.SetComparator(none), STATUS_NULL_POINTER);
  EXPECT_EQ(bare.Sort(&empty), STATUS_SORT_NO_COMPARATOR);
}

TEST_F(SorterTest, ShortCollectionsAreLeftAlone) {
  Recording a;
  // Arrays of zero and one element need no Compare and no Set.
  EXPECT_EQ(sorter.Sort(&a), STATUS_OK);
  Fill(a, {5});
  EXPECT_EQ(sorter.Sort(&a), STATUS_OK);
  EXPECT_EQ(Comparator().calls, 0);
  EXPECT_TRUE(a.sets.empty());
}

TEST_F(SorterTest, SelectionUpToSevenPartitionFromEight) {
  Recording seven;
  Fill(seven, {3, 1, 4, 9, 5, 2, 6});
  ASSERT_EQ(sorter.Sort(&seven), STATUS_OK);
  EXPECT_EQ(Keys(seven), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 9}));
  ASSERT_GE(seven.sets.size(), 2u);
  // With seven elements, the largest key, 9 at index 3, is exchanged with index 6 first.
  EXPECT_EQ(seven.sets[0], 3u) << "the largest element first goes to the end";
  EXPECT_EQ(seven.sets[1], 6u);

  Recording eight;
  Fill(eight, {3, 1, 4, 9, 5, 2, 6, 0});
  ASSERT_EQ(sorter.Sort(&eight), STATUS_OK);
  EXPECT_EQ(Keys(eight), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 9}));
  ASSERT_GE(eight.sets.size(), 2u);
  // With eight elements, index 8 / 2 = 4 is exchanged with index 0 first.
  EXPECT_EQ(eight.sets[0], 4u) << "the middle element becomes the pivot";
  EXPECT_EQ(eight.sets[1], 0u);
}

TEST_F(SorterTest, AllEqualElementsOnlyExchangeTheMiddleWithTheFirst) {
  MemArray<Rec> a;
  Fill(a, std::vector<std::uint32_t>(8, 42));
  ASSERT_EQ(sorter.Sort(&a), STATUS_OK);
  // With equal keys, the only exchange is index 4 with 0; for 1000 records it is index 500 with 0.
  EXPECT_EQ(Tags(a), (std::vector<int>{4, 1, 2, 3, 0, 5, 6, 7}));

  Fill(a, std::vector<std::uint32_t>(1000, 7));
  ASSERT_EQ(sorter.Sort(&a), STATUS_OK);
  EXPECT_EQ(a.GetItems()[0].tag, 500);
  EXPECT_EQ(a.GetItems()[500].tag, 0);
}

TEST_F(SorterTest, SortsAscendingWhateverTheInput) {
  std::mt19937 random(12345);
  MemArray<Rec> a;
  // The sizes sit on both sides of the 7/8 bound. Sorted tags forming 0..n-1 prove the result is a
  // permutation of the input.
  for (std::uint32_t n : {2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 100u, 1000u, 5000u}) {
    std::vector<std::uint32_t> ascending(n);
    for (std::uint32_t i = 0; i < n; ++i) ascending[i] = i;
    std::vector<std::uint32_t> descending(ascending.rbegin(), ascending.rend());
    std::vector<std::uint32_t> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<std::uint32_t> fewKeys(n);
    for (auto& k : fewKeys) k = random() % 4;
    for (const auto* input : {&ascending, &descending, &shuffled, &fewKeys}) {
      Fill(a, *input);
      ASSERT_EQ(sorter.Sort(&a), STATUS_OK);
      std::vector<std::uint32_t> want = *input;
      std::sort(want.begin(), want.end());
      ASSERT_EQ(Keys(a), want) << "n " << n;
      std::vector<int> tags = Tags(a);
      std::sort(tags.begin(), tags.end());
      for (std::uint32_t i = 0; i < n; ++i) ASSERT_EQ(tags[i], static_cast<int>(i));
    }
  }
  EXPECT_TRUE(Trail().empty());
}

TEST_F(SorterTest, FailuresEndTheSortAtEachLevel) {
  MemArray<Rec> a;
  Fill(a, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
  Comparator().failAtCall = 5;
  EXPECT_EQ(sorter.Sort(&a), STATUS_FAILURE);
  // The trail holds three entries, oldest first: ByKey's trace from this file, then sort.h's scan,
  // then the sort.
  EXPECT_EQ(Trail().size(), 3u) << "the comparator, the scan, the sort";
  EXPECT_EQ(Trail()[0].path, "Include/tests/sort_test.cpp");
  EXPECT_EQ(Trail()[1].path, "Include/sort.h");

  Comparator().failAtCall = 0;
  ClearTrail();
  Recording r;
  Fill(r, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
  r.failAtGet = 1;  // the first Get is the swap of the pivot
  EXPECT_EQ(sorter.Sort(&r), STATUS_INDEX_RANGE);
  EXPECT_EQ(Trail().size(), 3u) << "the element access, the swap, the sort";
  // The failing Get comes before any Set, so the array is unchanged.
  EXPECT_TRUE(r.sets.empty());
}

TEST_F(SorterTest, LockedComparatorFailsTheSort) {
  Ptr<SortComparator<Rec>> other(comparator);
  // Locking the shared comparator through another pointer makes Sort fail with
  // STATUS_ACCESS_DENIED until it is unlocked.
  ASSERT_EQ(other.Lock(), STATUS_OK);
  MemArray<Rec> a;
  Fill(a, {2, 1});
  EXPECT_EQ(sorter.Sort(&a), STATUS_ACCESS_DENIED);
  ASSERT_EQ(other.Unlock(), STATUS_OK);
  EXPECT_EQ(sorter.Sort(&a), STATUS_OK);
  EXPECT_EQ(Keys(a), (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
