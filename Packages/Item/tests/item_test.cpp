// Item sets: growing, removing, clearing, cloning, counting and the ordered walk.
#include <gtest/gtest.h>

#include <vector>

#include "Item/item.h"
#include "support/testenv.h"

namespace {

// Collects the items it is shown and stops after `stopAfter` of them (0: never).
class Collect : public Callback<int> {
 public:
  explicit Collect(std::size_t stopAfter = 0) : stopAfter_(stopAfter) {}
  Status VisitEntry(int* item, bool* stop) override {
    items.push_back(*item);
    // Setting stop when the collected count reaches stopAfter_ makes ForEach end right after that
    // item.
    if (stopAfter_ != 0 && items.size() == stopAfter_) *stop = true;
    return STATUS_OK;
  }
  std::vector<int> items;

 private:
  std::size_t stopAfter_;
};

// Adding 300 makes 301 bits, so 301 and 400 are out of range for Remove, while 300 can be removed
// twice; the duplicate 5 is counted once, giving 3.
TEST(ItemSetTest, GrowsToTheHighestItemAndWalksInOrder) {
  testenv::LogScope log;
  GItemSet set;
  int count = -1;
  ASSERT_EQ(set.Count(&count), STATUS_OK);
  EXPECT_EQ(count, 0);
  // stop starts true so the test shows that ForEach resets it even when the set is empty and no
  // visit happens.
  bool stop = true;
  Collect none;
  ASSERT_EQ(set.ForEach(&none, &stop), STATUS_OK);
  EXPECT_TRUE(none.items.empty());
  EXPECT_FALSE(stop);

  ASSERT_EQ(set.Add(300), STATUS_OK);
  ASSERT_EQ(set.Add(5), STATUS_OK);
  ASSERT_EQ(set.Add(5), STATUS_OK);
  ASSERT_EQ(set.Add(17), STATUS_OK);
  ASSERT_EQ(set.Count(&count), STATUS_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(set.Remove(400), STATUS_INDEX_RANGE);
  EXPECT_EQ(set.Remove(301), STATUS_INDEX_RANGE);
  ASSERT_EQ(set.Remove(300), STATUS_OK);  // the bit count stays 301
  ASSERT_EQ(set.Remove(300), STATUS_OK);

  Collect all;
  ASSERT_EQ(set.ForEach(&all, &stop), STATUS_OK);
  EXPECT_EQ(all.items, (std::vector<int>{5, 17}));
  // With stopAfter 1 the walk ends after 5 although 17 and 200 follow, and the flag stays set for
  // the caller.
  Collect first(1);
  ASSERT_EQ(set.Add(200), STATUS_OK);
  ASSERT_EQ(set.ForEach(&first, &stop), STATUS_OK);
  EXPECT_EQ(first.items, (std::vector<int>{5}));
  EXPECT_TRUE(stop);
}

// The highest item added is 9, so the set has 10 bits: after Clear, Remove(9) is still in range
// and Remove(10) is not, while the clone keeps its own three items.
TEST(ItemSetTest, ACloneIsIndependentAndClearKeepsTheBitCount) {
  testenv::LogScope log;
  GItemSet set;
  ASSERT_EQ(set.Add(3), STATUS_OK);
  ASSERT_EQ(set.Add(9), STATUS_OK);
  GItemSetBase* clone = nullptr;
  ASSERT_EQ(set.Clone(&clone), STATUS_OK);
  ASSERT_NE(clone, nullptr);
  ASSERT_EQ(clone->Add(40), STATUS_OK);
  int count = 0;
  ASSERT_EQ(set.Count(&count), STATUS_OK);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(clone->Count(&count), STATUS_OK);
  EXPECT_EQ(count, 3);

  ASSERT_EQ(set.Clear(), STATUS_OK);
  ASSERT_EQ(set.Count(&count), STATUS_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(set.Remove(9), STATUS_OK);  // still within the bit count
  EXPECT_EQ(set.Remove(10), STATUS_INDEX_RANGE);
  ASSERT_EQ(clone->Count(&count), STATUS_OK);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(clone->Delete(), STATUS_OK);
}

}  // namespace
