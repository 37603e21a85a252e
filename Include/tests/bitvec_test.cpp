/*
 * Tests BitVector, a collection of one-bit items seen through the byte-typed Collection interface,
 * which keeps a count of its set bits. Bits and Recount read the bits one at a time through Get,
 * so each test can check both the content and the count that CountSet reports. Fill rebuilds a
 * vector from a text of '0' and '1' through RemoveAll and Append. The tests cover range and
 * zero-count checks, shifting on insert and remove, truncation, the raw byte form through GetBytes
 * and SetBytes, copying, unsupported whole-array operations, and a vector built without its body.
 */
#include "bitvec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Bitvec/bitvec_p.h"

namespace {

// Passed by address, since the collection's setters take a pointer to the item byte.
const std::uint8_t kOne = 1;
const std::uint8_t kZero = 0;

// The bits as a text of '0' and '1'.
std::string Bits(const BitVector& v) {
  std::uint32_t n = 0;
  EXPECT_EQ(v.GetCount(&n), STATUS_OK);
  std::string text;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Starts at 9, so a Get that writes nothing shows as '?' rather than as a plausible bit.
    std::uint8_t bit = 9;
    EXPECT_EQ(v.Get(i, &bit), STATUS_OK);
    text += bit == 1 ? '1' : bit == 0 ? '0' : '?';
  }
  return text;
}

void Fill(BitVector& v, const std::string& bits) {
  ASSERT_EQ(v.RemoveAll(), STATUS_OK);
  for (char c : bits) {
    const std::uint8_t value = c == '1' ? 0x80 : 0;  // any non-zero byte sets the bit
    ASSERT_EQ(v.Append(&value), STATUS_OK);
  }
}

std::uint32_t SetCount(BitVector& v) {
  // Starts at 99, so a CountSet that writes nothing cannot pass as 0.
  std::uint32_t n = 99;
  EXPECT_EQ(v.CountSet(&n), STATUS_OK);
  return n;
}

// Counts the set bits one by one, to compare with a kept count.
std::uint32_t Recount(const BitVector& v) {
  std::uint32_t n = 0;
  for (char c : Bits(v)) n += c == '1';
  return n;
}

TEST(BitVectorTest, NewVectorIsEmpty) {
  BitVector v;
  std::uint32_t n = 7;
  EXPECT_EQ(v.GetCount(&n), STATUS_OK);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SetCount(v), 0u);
  std::uint8_t bit = 0;
  // An empty vector has no position 0. Through the Collection view it reports 0 items and a growth
  // step of 10.
  EXPECT_EQ(v.Get(0, &bit), STATUS_INDEX_RANGE);
  const Collection<std::uint8_t>& asCollection = v;
  EXPECT_EQ(asCollection.GetCount(), 0u);
  EXPECT_EQ(asCollection.GetGrowBy(), 10u);
}

TEST(BitVectorTest, AssignCopiesKeepsTheCount) {
  BitVector v;
  ASSERT_EQ(v.AssignCopies(10, &kOne), STATUS_OK);
  EXPECT_EQ(Bits(v), "1111111111");
  EXPECT_EQ(SetCount(v), 10u);
  std::uint8_t bit = 0;
  EXPECT_EQ(v.Get(10, &bit), STATUS_INDEX_RANGE);
  // The fill left ones past the bit count; a zero appended there must read 0 and not count.
  ASSERT_EQ(v.Append(&kZero), STATUS_OK);
  EXPECT_EQ(Bits(v), "11111111110");
  EXPECT_EQ(SetCount(v), 10u);
  // Assigning zero copies empties the vector and its set count.
  ASSERT_EQ(v.AssignCopies(0, &kOne), STATUS_OK);
  EXPECT_EQ(Bits(v), "");
  EXPECT_EQ(SetCount(v), 0u);
}

TEST(BitVectorTest, ZeroCounts) {
  BitVector v;
  Fill(v, "101");
  // Appending zero copies is accepted and changes nothing. RemoveAt and InsertAt with a count of 0
  // are refused with STATUS_ZERO_COUNT.
  EXPECT_EQ(v.AppendCopies(0, &kOne), STATUS_OK);
  EXPECT_EQ(v.RemoveAt(0, 0), STATUS_ZERO_COUNT);
  EXPECT_EQ(v.InsertAt(0, 0, &kOne), STATUS_ZERO_COUNT);
  EXPECT_EQ(v.RemoveAt(3, 0), STATUS_INDEX_RANGE);  // the position is tested first
  // Removing two bits from position 2 would run past the third and last bit.
  EXPECT_EQ(v.RemoveAt(2, 2), STATUS_INDEX_RANGE);
  // On three bits, position 3 is the append position (as the InsertAt at 5 of five bits shows
  // later), but 4 is past it.
  EXPECT_EQ(v.InsertAt(4, 1, &kOne), STATUS_INDEX_RANGE);
  EXPECT_EQ(v.Set(3, &kOne), STATUS_INDEX_RANGE);
  EXPECT_EQ(Bits(v), "101");
}

TEST(BitVectorTest, RemoveAtShiftsDownAndRecounts) {
  BitVector v;
  Fill(v, "101101");
  // Removing bits 2 and 3 from 101101 joins "10" and "01" into 1001, and the set count falls from
  // 4 to 2.
  ASSERT_EQ(v.RemoveAt(2, 2), STATUS_OK);
  EXPECT_EQ(Bits(v), "1001");
  EXPECT_EQ(SetCount(v), 2u);
}

TEST(BitVectorTest, InsertAtShiftsUpAndKeepsTheCount) {
  BitVector v;
  Fill(v, "100");
  // Two ones inserted at 1 push "00" up: 1 + 11 + 00. The nine zeros inserted at the front below
  // add length but not set bits, so the count is 4 after the appended one.
  ASSERT_EQ(v.InsertAt(1, 2, &kOne), STATUS_OK);
  EXPECT_EQ(Bits(v), "11100");
  EXPECT_EQ(SetCount(v), 3u);
  ASSERT_EQ(v.InsertAt(5, 1, &kOne), STATUS_OK);  // at the end: appends
  ASSERT_EQ(v.InsertAt(0, 9, &kZero), STATUS_OK);
  EXPECT_EQ(Bits(v), "000000000111001");
  EXPECT_EQ(SetCount(v), 4u);
}

TEST(BitVectorTest, SetCountsOnlyChanges) {
  BitVector v;
  // Set changes the count only when a bit flips. Setting bit 1 to 1 again leaves 1. Bit 0 going
  // from 0 to 1 gives 2. Clearing bit 1 twice lowers the count once, to 1.
  Fill(v, "010");
  ASSERT_EQ(v.Set(1, &kOne), STATUS_OK);
  EXPECT_EQ(SetCount(v), 1u);
  ASSERT_EQ(v.Set(0, &kOne), STATUS_OK);
  EXPECT_EQ(SetCount(v), 2u);
  ASSERT_EQ(v.Set(1, &kZero), STATUS_OK);
  ASSERT_EQ(v.Set(1, &kZero), STATUS_OK);
  EXPECT_EQ(SetCount(v), 1u);
  EXPECT_EQ(Bits(v), "100");
}

TEST(BitVectorTest, TruncateShrinksAndRecounts) {
  BitVector v;
  Fill(v, "11011001110110011101");
  // Twenty bits cut to three leave 110 with two set, and the raw form shrinks to the single byte
  // those three bits need.
  ASSERT_EQ(v.Truncate(3), STATUS_OK);
  EXPECT_EQ(Bits(v), "110");
  EXPECT_EQ(SetCount(v), 2u);
  MemArray<std::uint8_t> raw;
  ASSERT_EQ(v.GetBytes(&raw), STATUS_OK);
  EXPECT_EQ(raw.GetCount(), 1u);
}

TEST(BitVectorTest, TruncatePastTheBitCountIsRefused) {
  BitVector v;
  Fill(v, "101");
  // A length above the bit count is refused and leaves the bits and count alone. Truncating to the
  // count itself or to zero is accepted.
  EXPECT_EQ(v.Truncate(20), STATUS_INDEX_RANGE);
  EXPECT_EQ(Bits(v), "101");
  EXPECT_EQ(SetCount(v), 2u);
  EXPECT_EQ(v.Truncate(3), STATUS_OK);  // to the bit count itself: nothing to cut
  EXPECT_EQ(Bits(v), "101");
  EXPECT_EQ(v.Truncate(0), STATUS_OK);
  EXPECT_EQ(Bits(v), "");
  EXPECT_EQ(SetCount(v), 0u);
}

TEST(BitVectorTest, UnsupportedOperations) {
  BitVector v;
  MemArray<std::uint8_t> other;
  std::uint8_t byte = 1;
  // The whole-array operations AppendArray, AssignFrom and CopyOut all return STATUS_NOT_SUPPORTED
  // on a bit vector.
  EXPECT_EQ(v.AppendArray(1, &byte), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(v.AssignFrom(&other), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(v.CopyOut(&byte), STATUS_NOT_SUPPORTED);
}

TEST(BitVectorTest, AssignAndCloneCopyBitsAndCountingState) {
  BitVector v;
  Fill(v, "1101100111");
  ASSERT_EQ(v.RemoveAt(0, 1), STATUS_OK);  // the set count is stale now
  BitVector copy;
  Fill(copy, "1111111111111111111111");
  // Assign replaces a longer target: the 22 ones become v's nine bits, 101100111, and the set
  // count comes out as 6, the true number of ones.
  ASSERT_EQ(copy.Assign(v), STATUS_OK);
  EXPECT_EQ(Bits(copy), "101100111");
  EXPECT_EQ(SetCount(copy), 6u);
  // Assigning a vector to itself leaves its bits as they were.
  ASSERT_EQ(copy.Assign(copy), STATUS_OK);
  EXPECT_EQ(Bits(copy), "101100111");

  Collection<std::uint8_t>* made = nullptr;
  // Clone hands back a new Collection that the caller owns. The unique_ptr frees it, and the
  // dynamic_cast checks that it is a BitVector.
  ASSERT_EQ(v.Clone(&made), STATUS_OK);
  std::unique_ptr<Collection<std::uint8_t>> clone(made);
  auto* asVector = dynamic_cast<BitVector*>(clone.get());
  ASSERT_NE(asVector, nullptr);
  EXPECT_EQ(Bits(*asVector), "101100111");
  EXPECT_EQ(SetCount(*asVector), 6u);
}

TEST(BitVectorTest, RawBytesInAndOut) {
  BitVector v;
  Fill(v, "1000000001");
  MemArray<std::uint8_t> raw;
  // Bits are packed low-first: bit 0 is the lowest bit of byte 0, so 1000000001 gives byte 0 =
  // 0x01 and puts bit 9 at 0x02 of byte 1. Only that bit of byte 1 is checked, because bits past
  // the count are not required to be zero.
  ASSERT_EQ(v.GetBytes(&raw), STATUS_OK);
  ASSERT_EQ(raw.GetCount(), 2u);
  EXPECT_EQ(raw.GetItems()[0], 0x01);
  EXPECT_EQ(raw.GetItems()[1] & 0x02, 0x02);

  const std::uint8_t bytes[] = {0x0F, 0xF0};
  MemArray<std::uint8_t> source;
  ASSERT_EQ(source.AppendArray(2, bytes), STATUS_OK);
  // Taking 12 bits low-first: 0x0F gives four ones and four zeros, then the low four bits of 0xF0
  // give four more zeros, leaving a set count of 4.
  ASSERT_EQ(v.SetBytes(12, &source), STATUS_OK);
  EXPECT_EQ(Bits(v), "111100000000");
  EXPECT_EQ(SetCount(v), 4u);
  // More bits than the bytes hold would read past them: refused, nothing changed.
  EXPECT_EQ(v.SetBytes(17, &source), STATUS_INDEX_RANGE);
  EXPECT_EQ(Bits(v), "111100000000");
}

// Every kept count matches a recount through a mixed run of operations.
TEST(BitVectorTest, KeptCountMatchesRecount) {
  // Starting from 13 ones, each step picks an append, a middle insert, a Set or a single removal
  // by step % 4, with value 0 on every third step. Each four-step cycle adds at least two bits and
  // removes one, so n never reaches zero and step % n stays a valid position.
  BitVector v;
  ASSERT_EQ(v.AssignCopies(13, &kOne), STATUS_OK);
  for (std::uint32_t step = 0; step < 200; ++step) {
    std::uint32_t n = 0;
    ASSERT_EQ(v.GetCount(&n), STATUS_OK);
    const std::uint8_t value = step % 3 == 0 ? 0 : 1;
    switch (step % 4) {
      case 0: ASSERT_EQ(v.AppendCopies(step % 11 + 1, &value), STATUS_OK); break;
      case 1: ASSERT_EQ(v.InsertAt(n / 2, step % 5 + 1, &value), STATUS_OK); break;
      case 2: ASSERT_EQ(v.Set(step % n, &value), STATUS_OK); break;
      case 3: ASSERT_EQ(v.RemoveAt(step % n, 1), STATUS_OK); break;
    }
    ASSERT_EQ(SetCount(v), Recount(v)) << "step " << step;
  }
}

TEST(BitVectorTest, WithoutBodyEveryOperationFails) {
  // The hook is on only around v's constructor, so v has no body and every call on it fails, while
  // good is built normally.
  BitVector_FailBodyForTest(true);
  BitVector v;
  BitVector_FailBodyForTest(false);
  std::uint32_t n = 0;
  std::uint8_t bit = 0;
  Collection<std::uint8_t>* made = nullptr;
  EXPECT_EQ(v.GetCount(&n), STATUS_FAILURE);
  EXPECT_EQ(v.Append(&kOne), STATUS_FAILURE);
  EXPECT_EQ(v.AssignCopies(3, &kOne), STATUS_FAILURE);
  EXPECT_EQ(v.Get(0, &bit), STATUS_FAILURE);
  EXPECT_EQ(v.Truncate(0), STATUS_FAILURE);
  EXPECT_EQ(v.CountSet(&n), STATUS_FAILURE);
  EXPECT_EQ(v.Clone(&made), STATUS_FAILURE);
  BitVector good;
  // Assigning from a vector without a body returns STATUS_NULL_POINTER.
  EXPECT_EQ(good.Assign(v), STATUS_NULL_POINTER);
}

}  // namespace
