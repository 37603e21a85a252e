/*
 * Tests the string tree through its public calls and through BBTreeInspector, a friend that reads
 * the root, count, links, keys and allocated blocks and pools. Each test gets a fresh tree from
 * the fixture, and TearDown switches the allocation failure hook off so one test cannot pass it
 * on. WalkAll gathers a walk into key and value pairs while checking the walk counter, and
 * CheckLinks checks parent links, key order under each node and the node count. The tests cover
 * byte order, equal keys, the rotation shape, the key, length and pool limits, pool packing,
 * failed allocations and Init and Free.
 */
#include "Bbtree/bbtree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Bbtree/bbtree_p.h"

// Reads the shape of a tree.
struct BBTreeInspector {
  const BBTree& tree;
  std::int32_t Root() const { return tree.root_; }
  std::int32_t Count() const { return tree.count_; }
  std::int32_t Left(std::int32_t i) const { return tree.At(i).left; }
  std::int32_t Right(std::int32_t i) const { return tree.At(i).right; }
  std::int32_t Parent(std::int32_t i) const { return tree.At(i).parent; }
  // An absent child (-1) reads as "-" so the shape tests can compare it as a string.
  std::string Key(std::int32_t i) const { return i == -1 ? "-" : tree.KeyOf(i); }
  bool HasBlock(int b) const { return tree.blocks_[b] != nullptr; }
  bool HasPool(int p) const { return tree.pools_[p] != nullptr; }
  // Counts nodes on the longest path, so an empty tree is 0 and a single node is 1.
  int Height(std::int32_t i) const {
    if (i == -1) return 0;
    return 1 + std::max(Height(Left(i)), Height(Right(i)));
  }
  // Links agree both ways and keys are in order; returns the number of nodes seen.
  int CheckLinks(std::int32_t i) const {
    if (i == -1) return 0;
    for (std::int32_t child : {Left(i), Right(i)}) {
      if (child == -1) continue;
      EXPECT_EQ(Parent(child), i);
      if (child == Left(i)) {
        EXPECT_LE(Key(child), Key(i));
      } else {
        EXPECT_GE(Key(child), Key(i));  // a rotation may lift an equal key above another
      }
    }
    // The count lets a caller compare it with the tree's count and so catch a node that is
    // unreachable from the root.
    return 1 + CheckLinks(Left(i)) + CheckLinks(Right(i));
  }
};

namespace {

using Visit = std::pair<std::string, std::int32_t>;

std::vector<Visit> WalkAll(const BBTree& tree) {
  std::vector<Visit> seen;
  // A lambda without captures converts to the plain function pointer BBTreeWalkFn; the vector
  // travels through context.
  auto collect = [](std::int32_t counter, const char* key, std::int32_t value, void* context) -> Status {
    auto* out = static_cast<std::vector<Visit>*>(context);
    // The counter must equal the number of visits so far: 0 first, then one more per visit.
    EXPECT_EQ(counter, static_cast<std::int32_t>(out->size()));
    out->emplace_back(key, value);
    return STATUS_OK;
  };
  EXPECT_EQ(tree.Walk(collect, &seen), STATUS_OK);
  return seen;
}

std::string Numbered(int n) {
  char text[16];
  // Five zero-padded digits make byte order match numeric order; 7 becomes "00007", and the
  // largest key used, 65534, still fits.
  std::snprintf(text, sizeof text, "%05d", n);
  return text;
}

class BBTreeTest : public ::testing::Test {
 protected:
  void TearDown() override { BBTree_FailAllocationsAfterForTest(-1); }
  BBTree tree;
  BBTreeInspector shape{tree};
};

TEST_F(BBTreeTest, WalkVisitsKeysInByteOrderWithCase) {
  // Each value is the key's first character; uppercase sorts first because 'A' is 65 and 'a' is
  // 97.
  for (const char* key : {"b", "a", "c", "B", "A"}) ASSERT_EQ(tree.Insert(key, key[0]), STATUS_OK);
  const std::vector<Visit> expected = {{"A", 'A'}, {"B", 'B'}, {"a", 'a'}, {"b", 'b'}, {"c", 'c'}};
  EXPECT_EQ(WalkAll(tree), expected);
}

TEST_F(BBTreeTest, FindContainsAndLookup) {
  ASSERT_EQ(tree.Insert("A", 1), STATUS_OK);
  ASSERT_EQ(tree.Insert("a", 2), STATUS_OK);
  // The empty key is an ordinary key.
  ASSERT_EQ(tree.Insert("", 3), STATUS_OK);
  std::int32_t value = -7;
  bool found = false;
  EXPECT_EQ(tree.Find("a", &value, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(tree.Lookup("", &value), STATUS_OK);
  EXPECT_EQ(value, 3);

  // Reset to -7 to show that a failed Find leaves the value alone.
  value = -7;
  EXPECT_EQ(tree.Find("b", &value, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(value, -7);
  // "A" is stored, but a longer key that starts with it does not match.
  EXPECT_EQ(tree.Contains("AA", &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(tree.Contains("A", &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(tree.Lookup("b", &value), BBTREE_NOT_FOUND);
  EXPECT_EQ(value, -7);
}

TEST_F(BBTreeTest, BytesAboveAsciiSortAfterIt) {
  // Byte 0xE9 is above 'z' (0x7A) when compared as unsigned, so "fz" walks first.
  ASSERT_EQ(tree.Insert("f\xE9v", 1), STATUS_OK);
  ASSERT_EQ(tree.Insert("fz", 2), STATUS_OK);
  const std::vector<Visit> expected = {{"fz", 2}, {"f\xE9v", 1}};
  EXPECT_EQ(WalkAll(tree), expected);
}

TEST_F(BBTreeTest, EqualKeysAreAllKeptTheLaterFirst) {
  for (std::int32_t v : {1, 2, 3}) ASSERT_EQ(tree.Insert("k", v), STATUS_OK);
  ASSERT_EQ(tree.Insert("j", 0), STATUS_OK);
  // Each equal key goes to the left of the earlier one, so the values come out 3, 2, 1.
  const std::vector<Visit> expected = {{"j", 0}, {"k", 3}, {"k", 2}, {"k", 1}};
  EXPECT_EQ(WalkAll(tree), expected);
  std::int32_t value = 0;
  ASSERT_EQ(tree.Lookup("k", &value), STATUS_OK);
  // Only the range is checked, since the equal key that Lookup meets first depends on the shape.
  EXPECT_GE(value, 1);
  EXPECT_LE(value, 3);
}

// The expected shape has height 4 (03, 05, 06, 07) where 7 keys could fit in 3, because the
// rotation rule balances only approximately.
TEST_F(BBTreeTest, AscendingKeysGiveTheRotationShape) {
  for (int i = 1; i <= 7; ++i) ASSERT_EQ(tree.Insert("0" + std::to_string(i), i), STATUS_OK);
  const std::int32_t root = shape.Root();
  EXPECT_EQ(shape.Key(root), "03");
  const std::int32_t left = shape.Left(root);
  const std::int32_t right = shape.Right(root);
  EXPECT_EQ(shape.Key(left), "02");
  EXPECT_EQ(shape.Key(shape.Left(left)), "01");
  EXPECT_EQ(shape.Key(shape.Right(left)), "-");
  EXPECT_EQ(shape.Key(right), "05");
  EXPECT_EQ(shape.Key(shape.Left(right)), "04");
  const std::int32_t six = shape.Right(right);
  EXPECT_EQ(shape.Key(six), "06");
  EXPECT_EQ(shape.Key(shape.Right(six)), "07");
  EXPECT_EQ(shape.Key(shape.Left(six)), "-");
  EXPECT_EQ(shape.Parent(root), -1);
  EXPECT_EQ(shape.CheckLinks(root), 7);
}

TEST_F(BBTreeTest, HoldsAtMost65535KeysInHeight17) {
  for (int i = 0; i < BBTree::kMaxKeys; ++i) {
    ASSERT_EQ(tree.Insert(Numbered(i), i), STATUS_OK);
    // With 2,048 nodes per block, the second block appears only for the 2,049th key (i == 2048).
    if (i == 2047) {
      EXPECT_FALSE(shape.HasBlock(1));
    } else if (i == 2048) {
      EXPECT_TRUE(shape.HasBlock(1));
    }
  }
  // 65,535 keys need at least 16 levels; the rotation rule gives 17 here.
  EXPECT_EQ(shape.Height(shape.Root()), 17);
  // The 65,536th key is refused and the count stays at the limit.
  EXPECT_EQ(tree.Insert("x", 1), BBTREE_FULL);
  EXPECT_EQ(shape.Count(), BBTree::kMaxKeys);
  EXPECT_EQ(shape.CheckLinks(shape.Root()), BBTree::kMaxKeys);
  bool found = true;
  EXPECT_EQ(tree.Contains("x", &found), STATUS_OK);
  EXPECT_FALSE(found);
  std::int32_t value = 0;
  ASSERT_EQ(tree.Lookup(Numbered(40000), &value), STATUS_OK);
  EXPECT_EQ(value, 40000);

  // Free releases every block and pool, and the tree takes keys again afterwards.
  EXPECT_EQ(tree.Free(), STATUS_OK);
  EXPECT_EQ(shape.Root(), -1);
  EXPECT_FALSE(shape.HasBlock(0));
  EXPECT_FALSE(shape.HasPool(0));
  EXPECT_TRUE(WalkAll(tree).empty());
  EXPECT_EQ(tree.Insert("x", 1), STATUS_OK);
}

TEST_F(BBTreeTest, RandomKeysKeepLinksAndOrder) {
  // A fixed seed keeps the run repeatable; keys from 0 to 1499 repeat about three times each.
  std::mt19937 random(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 5000; ++i) {
    std::string key = std::to_string(random() % 1500);  // many repeats
    keys.push_back(key);
    ASSERT_EQ(tree.Insert(key, i), STATUS_OK);
  }
  EXPECT_EQ(shape.CheckLinks(shape.Root()), 5000);
  EXPECT_LE(shape.Height(shape.Root()), 20);
  std::vector<Visit> walked = WalkAll(tree);
  std::sort(keys.begin(), keys.end());
  ASSERT_EQ(walked.size(), keys.size());
  // Only keys are compared, since the order of values among equal keys is not sorted here.
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(walked[i].first, keys[i]);
}

TEST_F(BBTreeTest, WalkStopsAtTheFirstFailure) {
  for (const char* key : {"a", "b", "c"}) ASSERT_EQ(tree.Insert(key, 0), STATUS_OK);
  int calls = 0;
  auto failSecond = [](std::int32_t counter, const char*, std::int32_t, void* context) -> Status {
    ++*static_cast<int*>(context);
    // Counter 1 is the second visit.
    return counter == 1 ? 5123 : STATUS_OK;
  };
  EXPECT_EQ(tree.Walk(failSecond, &calls), 5123);
  // Two calls show that the third node was never visited.
  EXPECT_EQ(calls, 2);
}

TEST_F(BBTreeTest, KeyTextIsLimitedAndPoolsNeverOverflow) {
  const std::string longest(BBTree::kMaxKeyLength, 'k');
  // 32,767 characters is one over the limit; the refused key leaves no node and allocates no pool.
  EXPECT_EQ(tree.Insert(longest + "k", 1), BBTREE_FULL);
  EXPECT_EQ(shape.Count(), 0);
  EXPECT_FALSE(shape.HasPool(0));

  // Each longest key fills one pool.
  for (int p = 0; p < BBTree::kStringPools; ++p) {
    std::string key = longest;
    // Distinct first characters A to T; each key plus its terminator takes 32,767 bytes, one pool
    // apiece.
    key[0] = static_cast<char>('A' + p);
    ASSERT_EQ(tree.Insert(key, p), STATUS_OK);
  }
  const std::vector<Visit> before = WalkAll(tree);
  EXPECT_EQ(tree.Insert(longest, 99), BBTREE_FULL);
  // Even the empty key needs a terminator byte, and no pool has room for it.
  EXPECT_EQ(tree.Insert("", 99), BBTREE_FULL);
  EXPECT_EQ(shape.Count(), BBTree::kStringPools);
  EXPECT_EQ(WalkAll(tree), before);
}

TEST_F(BBTreeTest, ShortKeysPackIntoPoolsUpToTheLastByte) {
  // 32,767 usable bytes: 4,095 keys of 7 characters take 32,760 of them; the next 7-character
  // key would put its terminator on offset 32,767 and goes to the second pool.
  for (int i = 0; i < 4095; ++i) ASSERT_EQ(tree.Insert("k" + Numbered(i) + "x", i), STATUS_OK);
  EXPECT_FALSE(shape.HasPool(1));
  ASSERT_EQ(tree.Insert("abcdef", 0), STATUS_OK);  // 32,760..32,766 with its terminator
  EXPECT_FALSE(shape.HasPool(1));
  ASSERT_EQ(tree.Insert("", 0), STATUS_OK);  // its terminator alone would land on 32,767
  EXPECT_TRUE(shape.HasPool(1));
  std::int32_t value = -1;
  // A key near the end of the first pool is still found after the second pool opens.
  ASSERT_EQ(tree.Lookup("k04094x", &value), STATUS_OK);
  EXPECT_EQ(value, 4094);
}

TEST_F(BBTreeTest, FailedAllocationLeavesTheTreeAsItWas) {
  BBTree_FailAllocationsAfterForTest(0);  // the node block
  // STATUS_HEAP_EXHAUSTED is the 6080 named in the header.
  EXPECT_EQ(tree.Insert("a", 1), STATUS_HEAP_EXHAUSTED);
  EXPECT_EQ(shape.Count(), 0);
  EXPECT_FALSE(shape.HasBlock(0));

  BBTree_FailAllocationsAfterForTest(1);  // the pool, after the block was had
  EXPECT_EQ(tree.Insert("a", 1), STATUS_HEAP_EXHAUSTED);
  EXPECT_EQ(shape.Count(), 0);
  EXPECT_EQ(shape.Root(), -1);
  // The block taken for the node was given back when the pool failed.
  EXPECT_FALSE(shape.HasBlock(0));
  EXPECT_FALSE(shape.HasPool(0));

  BBTree_FailAllocationsAfterForTest(-1);
  ASSERT_EQ(tree.Insert("a", 1), STATUS_OK);
  const std::vector<Visit> expected = {{"a", 1}};
  EXPECT_EQ(WalkAll(tree), expected);
}

TEST_F(BBTreeTest, InitEmptiesAFilledTree) {
  ASSERT_EQ(tree.Insert("a", 1), STATUS_OK);
  // Init releases storage as well, so block 0 is gone afterwards.
  EXPECT_EQ(tree.Init(), STATUS_OK);
  bool found = true;
  EXPECT_EQ(tree.Contains("a", &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_FALSE(shape.HasBlock(0));
}

}  // namespace
