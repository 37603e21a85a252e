/*
 * Tests MemArray, a growable array kept in one block whose capacity is a multiple of the grow step
 * 10, through its status-returning operations. The helpers Items and Filled copy the contents out
 * and rebuild an array from ints. The tests pin down when the block is kept, replaced or dropped,
 * and that range and zero-count checks run before anything changes. They also check how oversized
 * and failing requests report STATUS_NO_MEMORY and what they leave behind, and that values taken
 * from the array itself survive a resize; Fragile and Shared count live objects for this.
 */
#include "memarr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "tests/trail.h"

namespace {

using containers_test::Trail;
using containers_test::TrailEntry;

class MemArrayTest : public containers_test::TrailTest {};

template <class T>
std::vector<T> Items(const MemArray<T>& a) {
  // The vector is sized to the count first so CopyOut has room to write every item.
  std::vector<T> out(a.GetCount());
  EXPECT_EQ(a.CopyOut(out.data()), STATUS_OK);
  return out;
}

MemArray<int>* Filled(MemArray<int>& a, std::vector<int> values) {
  // AssignCopies of 0 empties the array, keeping a block of 10 as the later tests show, before the
  // values are appended.
  EXPECT_EQ(a.AssignCopies(0, nullptr), STATUS_OK);
  for (int v : values) EXPECT_EQ(a.Append(&v), STATUS_OK);
  return &a;
}

TEST_F(MemArrayTest, CapacityGrowsAndShrinksInStepsOfTen) {
  MemArray<int> a;
  EXPECT_EQ(a.GetCount(), 0u);
  EXPECT_EQ(a.GetCapacity(), 0u);
  EXPECT_EQ(a.GetGrowBy(), 10u);
  EXPECT_EQ(a.GetItems(), nullptr);

  int v = 0;
  // The first append makes a block of 10 slots.
  ASSERT_EQ(a.Append(&v), STATUS_OK);
  EXPECT_EQ(a.GetCapacity(), 10u);
  const int* block = a.GetItems();
  for (v = 1; v < 10; ++v) ASSERT_EQ(a.Append(&v), STATUS_OK);
  EXPECT_EQ(a.GetItems(), block) << "the 10th append keeps the block";
  // The 11th item needs 11 slots, which rounds up to 20.
  ASSERT_EQ(a.Append(&v), STATUS_OK);
  EXPECT_EQ(a.GetCapacity(), 20u);
  // Ten items fit in 10 slots, so removing one shrinks the block back.
  ASSERT_EQ(a.RemoveAt(3, 1), STATUS_OK);
  EXPECT_EQ(a.GetCapacity(), 10u);
  EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10}));

  for (std::uint64_t n : {0u, 1u, 10u, 11u, 20u, 21u, 30u}) {
    // The count is rounded up to a multiple of the step, and 0 still gets one step: 0 and 10 give
    // 10, 11 gives 20, 21 gives 30.
    EXPECT_EQ(MemArray<int>::CapacityFor(n, 10), n == 0 ? 10 : 10 * ((n - 1) / 10 + 1)) << n;
  }
  // 10 items plus 15 copies make 25, which needs 30 slots.
  ASSERT_EQ(a.AppendCopies(15, &v), STATUS_OK);
  EXPECT_EQ(a.GetCount(), 25u);
  EXPECT_EQ(a.GetCapacity(), 30u);
}

TEST_F(MemArrayTest, RemoveAllResetAndEmptyResults) {
  MemArray<int> a;
  // Even on a never-used array, RemoveAll allocates the minimum block.
  ASSERT_EQ(a.RemoveAll(), STATUS_OK);
  EXPECT_EQ(a.GetCapacity(), 10u) << "a new array gets a block";
  EXPECT_NE(a.GetItems(), nullptr);

  Filled(a, {1, 2, 3});
  const int* block = a.GetItems();
  ASSERT_EQ(a.RemoveAll(), STATUS_OK);
  EXPECT_EQ(a.GetItems(), block) << "capacity 10 keeps its block";
  EXPECT_EQ(a.GetCount(), 0u);

  int v = 4;
  ASSERT_EQ(a.AppendCopies(15, &v), STATUS_OK);
  // The 15 items filled a block of 20; emptying the array shrinks it to 10.
  ASSERT_EQ(a.RemoveAll(), STATUS_OK);
  EXPECT_EQ(a.GetCapacity(), 10u);

  // Every way to an empty array leaves a block of 10 slots.
  MemArray<int> b;
  ASSERT_EQ(b.AssignCopies(0, &v), STATUS_OK);
  EXPECT_EQ(b.GetCapacity(), 10u);
  EXPECT_NE(b.GetItems(), nullptr);
  Filled(b, {1, 2, 3});
  ASSERT_EQ(b.Truncate(0), STATUS_OK);
  EXPECT_EQ(b.GetCount(), 0u);
  EXPECT_EQ(b.GetCapacity(), 10u);
  MemArray<int> fresh;
  MemArray<int>* copy = nullptr;
  // Cloning a never-used array yields an empty array that already has a block of 10.
  ASSERT_EQ(fresh.Clone(&copy), STATUS_OK);
  EXPECT_EQ(copy->GetCount(), 0u);
  EXPECT_EQ(copy->GetCapacity(), 10u);
  EXPECT_NE(copy->GetItems(), nullptr);
  delete copy;

  // Reset always makes a fresh block: constructed slots come back empty.
  MemArray<std::string> s;
  const std::string x = "x";
  ASSERT_EQ(s.AppendCopies(3, &x), STATUS_OK);
  ASSERT_EQ(s.RemoveAll(), STATUS_OK);
  EXPECT_EQ(s.GetItems()[0], "x") << "RemoveAll kept the block and its old slots";
  ASSERT_EQ(s.Reset(), STATUS_OK);
  EXPECT_EQ(s.GetCapacity(), 10u);
  EXPECT_EQ(s.GetItems()[0], "");
}

TEST_F(MemArrayTest, InsertRemoveAndTheSlotsPastTheCount) {
  MemArray<std::string> a;
  const std::vector<std::string> ab = {"a", "b"};
  ASSERT_EQ(a.AppendArray(2, ab.data()), STATUS_OK);
  const std::string v = "v";
  // Three copies at position 0 shift a and b to positions 3 and 4.
  ASSERT_EQ(a.InsertAt(0, 3, &v), STATUS_OK);
  EXPECT_EQ(Items(a), (std::vector<std::string>{"v", "v", "v", "a", "b"}));
  const std::string end = "end";
  ASSERT_EQ(a.InsertAt(5, 1, &end), STATUS_OK) << "position = count appends";
  EXPECT_EQ(Items(a).back(), "end");

  const std::vector<std::string> abcd = {"a", "b", "c", "d"};
  ASSERT_EQ(a.AssignCopies(0, &v), STATUS_OK);
  ASSERT_EQ(a.AppendArray(4, abcd.data()), STATUS_OK);
  // Removes b and c, moving d down to index 1.
  ASSERT_EQ(a.RemoveAt(1, 2), STATUS_OK);
  EXPECT_EQ(Items(a), (std::vector<std::string>{"a", "d"}));
  // The vacated slots still hold what they last held.
  EXPECT_EQ(a.GetItems()[2], "c");
  EXPECT_EQ(a.GetItems()[3], "d");
  ASSERT_EQ(a.RemoveAt(1, 1), STATUS_OK);
  EXPECT_EQ(Items(a), (std::vector<std::string>{"a"}));
}

TEST_F(MemArrayTest, TestsRunBeforeAnythingChanges) {
  MemArray<int> a;
  Filled(a, {10, 20, 30});
  int out = -1;
  int v = 99;
  struct Case {
    const char* what;
    Status got;
    Status want;
  };
  // Every call runs on the same array of 10, 20, 30. RemoveAt of 0 gives ZERO_COUNT below the
  // count but INDEX_RANGE at it, so the position is checked first. 1 + UINT32_MAX wraps to 0 in 32
  // bits and is still rejected. Truncate needs a count below the current one.
  const Case cases[] = {
      {"Get at count - 1", a.Get(2, &out), STATUS_OK},
      {"Get at count", a.Get(3, &out), STATUS_INDEX_RANGE},
      {"Set at count", a.Set(3, &v), STATUS_INDEX_RANGE},
      {"InsertAt count + 1", a.InsertAt(4, 1, &v), STATUS_INDEX_RANGE},
      {"InsertAt of 0", a.InsertAt(1, 0, &v), STATUS_ZERO_COUNT},
      {"RemoveAt of 0 below the count", a.RemoveAt(1, 0), STATUS_ZERO_COUNT},
      {"RemoveAt of 0 at the count", a.RemoveAt(3, 0), STATUS_INDEX_RANGE},
      {"RemoveAt past the end", a.RemoveAt(2, 2), STATUS_INDEX_RANGE},
      {"RemoveAt whose end wraps", a.RemoveAt(1, UINT32_MAX), STATUS_INDEX_RANGE},
      {"Truncate to the count", a.Truncate(3), STATUS_INDEX_RANGE},
      {"AppendCopies of 0", a.AppendCopies(0, &v), STATUS_ZERO_COUNT},
      {"AppendArray of 0", a.AppendArray(0, &v), STATUS_ZERO_COUNT},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // out holds 30 from the Get at index 2; the contents and capacity checks show that no rejected
  // call changed the array.
  EXPECT_EQ(out, 30);
  EXPECT_EQ(Items(a), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(a.GetCapacity(), 10u);

  ASSERT_EQ(a.Set(2, &v), STATUS_OK);
  ASSERT_EQ(a.RemoveAt(2, 1), STATUS_OK) << "the last element";
  EXPECT_EQ(Items(a), (std::vector<int>{10, 20}));

  MemArray<int> empty;
  // On an empty array no Truncate target is below the count, and CopyOut with nothing to copy
  // accepts nullptr.
  EXPECT_EQ(empty.Truncate(0), STATUS_INDEX_RANGE);
  EXPECT_EQ(empty.CopyOut(nullptr), STATUS_OK);
  EXPECT_EQ(empty.GetItems(), nullptr);
}

TEST_F(MemArrayTest, AssignFromAndCopies) {
  MemArray<int> big;
  int v = 0;
  for (v = 0; v < 25; ++v) ASSERT_EQ(big.Append(&v), STATUS_OK);
  MemArray<int> small;
  Filled(small, {7, 8, 9});
  // Taking 25 items grows small from 10 slots to 30.
  ASSERT_EQ(small.AssignFrom(&big), STATUS_OK);
  EXPECT_EQ(small.GetCount(), 25u);
  EXPECT_EQ(small.GetCapacity(), 30u);
  EXPECT_EQ(Items(small), Items(big));

  MemArray<int> none;
  Filled(small, {7, 8, 9});
  // Assigning from an empty array leaves count 0 in a block of 10.
  ASSERT_EQ(small.AssignFrom(&none), STATUS_OK);
  EXPECT_EQ(small.GetCount(), 0u);
  EXPECT_EQ(small.GetCapacity(), 10u);

  MemArray<int> n1;
  MemArray<int> n2;
  ASSERT_EQ(n1.AssignFrom(&n2), STATUS_OK);
  EXPECT_EQ(n1.GetItems(), nullptr) << "between two new arrays nothing changes";

  // Self-assignment keeps all 25 items.
  ASSERT_EQ(big.AssignFrom(&big), STATUS_OK);
  EXPECT_EQ(big.GetCount(), 25u);
  EXPECT_EQ(big.GetItems()[24], 24);

  const int* block = big.GetItems();
  // CopyTo from an array onto itself keeps even its block.
  ASSERT_EQ(MemArray<int>::CopyTo(big, big), STATUS_OK);
  EXPECT_EQ(big.GetItems(), block);

  MemArray<int> target;
  Filled(target, {1});
  // Assign replaces the one item with big's 25 and sizes the block to 30.
  ASSERT_EQ(target.Assign(big), STATUS_OK);
  EXPECT_EQ(target.GetCapacity(), 30u);
  EXPECT_EQ(Items(target), Items(big));

  Collection<int>* clone = nullptr;
  // Cloning through the Collection interface yields a MemArray, which is released with Delete.
  ASSERT_EQ(big.Clone(&clone), STATUS_OK);
  EXPECT_EQ(clone->GetCount(), 25u);
  EXPECT_NE(dynamic_cast<MemArray<int>*>(clone), nullptr);
  ASSERT_EQ(clone->Delete(), STATUS_OK);
}

// A collection that fails to read one element: AssignFrom stops there.
class BrokenCollection : public Collection<int> {
 public:
  // Reports n items through count_ and answers Get with index * 100, except at index bad, where it
  // traces STATUS_FAILURE.
  explicit BrokenCollection(std::uint32_t n, std::uint32_t bad) : bad_(bad) { count_ = n; }
  Status Get(std::uint32_t index, int* out) const override {
    if (index == bad_) return GLOG_TRACE(STATUS_FAILURE);
    *out = static_cast<int>(index) * 100;
    return STATUS_OK;
  }
  Status AppendCopies(std::uint32_t, const int*) override { return STATUS_NOT_SUPPORTED; }
  Status Append(const int*) override { return STATUS_NOT_SUPPORTED; }
  Status AppendArray(std::uint32_t, const int*) override { return STATUS_NOT_SUPPORTED; }
  Status AssignFrom(const Collection<int>*) override { return STATUS_NOT_SUPPORTED; }
  Status Clone(Collection<int>**) const override { return STATUS_NOT_SUPPORTED; }
  Status RemoveAt(std::uint32_t, std::uint32_t) override { return STATUS_NOT_SUPPORTED; }
  Status RemoveAll() override { return STATUS_NOT_SUPPORTED; }
  Status CopyOut(int*) const override { return STATUS_NOT_SUPPORTED; }
  Status AssignCopies(std::uint32_t, const int*) override { return STATUS_NOT_SUPPORTED; }
  Status Reset() override { return STATUS_NOT_SUPPORTED; }
  Status InsertAt(std::uint32_t, std::uint32_t, const int*) override {
    return STATUS_NOT_SUPPORTED;
  }
  Status Set(std::uint32_t, const int*) override { return STATUS_NOT_SUPPORTED; }
  Status Truncate(std::uint32_t) override { return STATUS_NOT_SUPPORTED; }

 private:
  std::uint32_t bad_;
};

TEST_F(MemArrayTest, AssignFromStopsAtTheFirstFailingGet) {
  BrokenCollection other(5, 2);
  MemArray<int> a;
  Filled(a, {-1, -1, -1});
  // AssignFrom takes the count 5 first, copies items 0 and 1 as 0 and 100, then stops at index 2
  // and returns its status.
  EXPECT_EQ(a.AssignFrom(&other), STATUS_FAILURE);
  EXPECT_EQ(a.GetCount(), 5u) << "the other's count was taken";
  EXPECT_EQ(a.GetItems()[0], 0);
  EXPECT_EQ(a.GetItems()[1], 100);
  // The trail lists the failing Get first, then the AssignFrom in memarr.h that passed its status
  // on.
  const std::vector<TrailEntry> expected = {{STATUS_FAILURE, "Include/tests/memarr_test.cpp"},
                                            {STATUS_FAILURE, "Include/memarr.h"}};
  EXPECT_EQ(Trail(), expected);
}

TEST_F(MemArrayTest, OversizedRequestsFailWithoutWrapping) {
  MemArray<int> a;
  Filled(a, {1, 2, 3, 4, 5});
  ClearTrail();
  int v = 6;
  // 5 + UINT32_MAX does not fit in 32 bits; the request fails instead of wrapping to a small size,
  // and the items stay as they were.
  EXPECT_EQ(a.AppendCopies(UINT32_MAX, &v), STATUS_NO_MEMORY);
  const std::vector<TrailEntry> expected = {{STATUS_NO_MEMORY, "Include/memarr.h"},
                                            {STATUS_NO_MEMORY, "Include/memarr.h"},
                                            {STATUS_NO_MEMORY, "Include/memarr.h"}};
  EXPECT_EQ(Trail(), expected) << "the storage step, the resize step, the operation";
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 4, 5}));
  // 5 + (UINT32_MAX - 2) also overflows, as do growing by UINT32_MAX and assigning that many
  // copies.
  EXPECT_EQ(a.InsertAt(2, UINT32_MAX - 2, &v), STATUS_NO_MEMORY);
  EXPECT_EQ(a.Grow(UINT32_MAX), STATUS_NO_MEMORY);
  EXPECT_EQ(a.AssignCopies(UINT32_MAX, &v), STATUS_NO_MEMORY);
  EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 4, 5}));
  // Shrink and Grow take amounts: shrinking 5 by 6 is out of range, and 5 - 2 + 1 = 4.
  EXPECT_EQ(a.Shrink(6), STATUS_INDEX_RANGE);
  ASSERT_EQ(a.Shrink(2), STATUS_OK);
  ASSERT_EQ(a.Grow(1), STATUS_OK);
  EXPECT_EQ(a.GetCount(), 4u);
}

// An element whose construction fails once a budget runs out, so storage steps can be failed.
struct Fragile {
  // Only default construction uses the budget: the one made while budget is 0 throws and sets it
  // to -1, so exactly one construction fails, and copies never do.
  Fragile() {
    if (budget >= 0 && budget-- == 0) throw std::bad_alloc();
    ++live;
  }
  Fragile(const Fragile& other) : value(other.value) { ++live; }
  Fragile& operator=(const Fragile&) = default;
  ~Fragile() { --live; }
  int value = 0;
  static inline int budget = -1;  // -1: unlimited
  static inline int live = 0;
};

class MemArrayFailureTest : public MemArrayTest {
 protected:
  void SetUp() override {
    MemArrayTest::SetUp();
    Fragile::budget = -1;
    Fragile::live = 0;
  }
  void TearDown() override {
    Fragile::budget = -1;
    EXPECT_EQ(Fragile::live, 0);
    MemArrayTest::TearDown();
  }
  // The next default construction throws, which the tests use to fail the making of a new block.
  static void FailNextBlock() { Fragile::budget = 0; }
};

TEST_F(MemArrayFailureTest, FailedResizeLeavesTheArrayAsItWas) {
  MemArray<Fragile> a;
  Fragile f;
  for (int i = 0; i < 10; ++i) {
    f.value = i;
    ASSERT_EQ(a.Append(&f), STATUS_OK);
  }
  const Fragile* block = a.GetItems();
  ClearTrail();
  FailNextBlock();
  // The 11th append needs a block of 20 whose slots fail to construct; count, capacity, block and
  // contents are all unchanged.
  EXPECT_EQ(a.Append(&f), STATUS_NO_MEMORY);
  EXPECT_EQ(Trail().size(), 3u);
  EXPECT_EQ(a.GetCount(), 10u);
  EXPECT_EQ(a.GetCapacity(), 10u);
  EXPECT_EQ(a.GetItems(), block);
  EXPECT_EQ(a.GetItems()[9].value, 9);

  FailNextBlock();
  EXPECT_EQ(a.InsertAt(0, 5, &f), STATUS_NO_MEMORY);
  FailNextBlock();
  MemArray<Fragile>* clone = &a;
  EXPECT_EQ(a.Clone(&clone), STATUS_NO_MEMORY);
  EXPECT_EQ(clone, nullptr) << "the typed clone clears its out-pointer";
  // Starts pointing at a, so the check afterward can see it was not written.
  Collection<Fragile>* untouched = &a;
  FailNextBlock();
  EXPECT_EQ(a.Clone(&untouched), STATUS_NO_MEMORY);
  EXPECT_EQ(untouched, &a) << "the collection clone writes *out only on success";
  EXPECT_EQ(a.GetCount(), 10u);
}

TEST_F(MemArrayFailureTest, AssignCopiesAndResetLoseTheOldBlockOnFailure) {
  MemArray<Fragile> a;
  Fragile f;
  ASSERT_EQ(a.AppendCopies(3, &f), STATUS_OK);
  FailNextBlock();
  // AssignCopies has already dropped the old block when the new one fails, leaving count 0,
  // capacity 0 and no block; the next Append still works.
  EXPECT_EQ(a.AssignCopies(4, &f), STATUS_NO_MEMORY);
  EXPECT_EQ(a.GetCount(), 0u);
  EXPECT_EQ(a.GetCapacity(), 0u);
  EXPECT_EQ(a.GetItems(), nullptr);
  ASSERT_EQ(a.Append(&f), STATUS_OK) << "usable again";

  FailNextBlock();
  // Reset likewise ends with no block when its new block fails.
  EXPECT_EQ(a.Reset(), STATUS_NO_MEMORY);
  EXPECT_EQ(a.GetCapacity(), 0u);
  EXPECT_EQ(a.GetItems(), nullptr);

  // CopyTo that cannot make the target's block leaves the target empty without a block.
  MemArray<Fragile> source;
  ASSERT_EQ(source.AppendCopies(2, &f), STATUS_OK);
  ASSERT_EQ(a.AppendCopies(2, &f), STATUS_OK);
  FailNextBlock();
  EXPECT_EQ(a.Assign(source), STATUS_NO_MEMORY);
  EXPECT_EQ(a.GetCount(), 0u);
  EXPECT_EQ(a.GetCapacity(), 0u);
}

TEST_F(MemArrayTest, ValuesFromTheArrayItselfAreCopiedFirst) {
  MemArray<std::string> a;
  const std::string base = "element";
  ASSERT_EQ(a.AppendCopies(10, &base), STATUS_OK);
  // The argument points into the block that the 11th append replaces, yet the new element still
  // reads "element".
  ASSERT_EQ(a.Append(&a.GetItems()[3]), STATUS_OK) << "the block moves under the value";
  EXPECT_EQ(a.GetItems()[10], "element");
  ASSERT_EQ(a.InsertAt(0, 10, &a.GetItems()[10]), STATUS_OK);
  EXPECT_EQ(a.GetItems()[0], "element");
  // The first five items are appended from the array's own block: 21 + 5 = 26.
  ASSERT_EQ(a.AppendArray(5, a.GetItems()), STATUS_OK);
  EXPECT_EQ(a.GetCount(), 26u);
  EXPECT_EQ(a.GetItems()[25], "element");
  // The source element lies inside the block that AssignCopies replaces.
  ASSERT_EQ(a.AssignCopies(3, &a.GetItems()[1]), STATUS_OK);
  EXPECT_EQ(Items(a), (std::vector<std::string>(3, "element")));
}

// Counts live instances so the test can confirm every element's reference is finally released.
class Shared : public RefObject {
 public:
  Shared() { ++live; }
  ~Shared() override { --live; }
  static inline int live = 0;
};

TEST_F(MemArrayTest, SmartPointerElementsShareTheirObjects) {
  Shared::live = 0;
  {
    Ptr<Shared> p;
    ASSERT_EQ(p.Assign(new Shared), STATUS_OK);
    MemArray<Ptr<Shared>> a;
    ASSERT_EQ(a.AppendCopies(12, &p), STATUS_OK);
    // p plus 12 copies make 13 references; the block of 20 leaves 8 empty slots.
    EXPECT_EQ(p.RawPointee()->GetRefCount(), 13u);
    EXPECT_TRUE(a.GetItems()[19].IsEmpty()) << "slots past the count are empty pointers";

    MemArray<Ptr<Shared>>* copy = nullptr;
    // The clone adds 12 more references, giving 25, and deleting it brings the count back to 13.
    ASSERT_EQ(a.Clone(&copy), STATUS_OK);
    EXPECT_EQ(p.RawPointee()->GetRefCount(), 25u);
    delete copy;
    EXPECT_EQ(p.RawPointee()->GetRefCount(), 13u);

    // Removed elements keep their references until the block is replaced.
    ASSERT_EQ(a.Truncate(10), STATUS_OK);
    EXPECT_EQ(p.RawPointee()->GetRefCount(), 11u) << "12 -> 10 moved to a block of 10";
    // RemoveAll keeps the block of 10, so its slots still hold 10 references.
    ASSERT_EQ(a.RemoveAll(), STATUS_OK);
    EXPECT_EQ(p.RawPointee()->GetRefCount(), 11u);
    // Reset replaces the block, releasing those 10 references and leaving only p.
    ASSERT_EQ(a.Reset(), STATUS_OK);
    EXPECT_EQ(p.RawPointee()->GetRefCount(), 1u);
    ASSERT_EQ(a.AppendCopies(3, &p), STATUS_OK);
  }
  EXPECT_EQ(Shared::live, 0);

  Ptr<MemArray<int>> held(PTR_CREATE);
  ASSERT_FALSE(held.IsEmpty()) << "arrays are made by their New";
  int v = 5;
  // The array made through PTR_CREATE can be used at once.
  ASSERT_EQ(held.PointeeRef().Append(&v), STATUS_OK);
}

}  // namespace
