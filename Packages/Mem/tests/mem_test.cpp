/*
 * Unit tests of the Mem wrappers: zeroed allocation, contents kept across growth and shrink,
 * failures that are traced and leave the pointer as the header states, and the zero-length and
 * low-byte edges of copy and fill.
 */
#include "Mem/mem.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Log/log.h"
#include "Log/log_p.h"
#include "support/testenv.h"

namespace {

TEST(Mem, AllocZeroClearsEveryByte) {
  for (std::uint32_t size : {1u, 3u, 7u, 4097u}) {
    unsigned char* block = nullptr;
    ASSERT_EQ(GMem_AllocZero(size, &block), STATUS_OK);
    ASSERT_NE(block, nullptr);
    for (std::uint32_t i = 0; i < size; ++i) ASSERT_EQ(block[i], 0) << size << " at " << i;
    EXPECT_EQ(GMem_Free(&block), STATUS_OK);
    EXPECT_EQ(block, nullptr);
  }
  int* array = nullptr;
  ASSERT_EQ(GMem_AllocArray(5, static_cast<std::int32_t>(sizeof(int)), &array), STATUS_OK);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(array[i], 0);
  EXPECT_EQ(GMem_FreeIfSet(&array), STATUS_OK);
  EXPECT_EQ(array, nullptr);
}

TEST(Mem, ReallocKeepsTheContents) {
  char* block = nullptr;
  ASSERT_EQ(GMem_Alloc(4, &block), STATUS_OK);
  std::memcpy(block, "abcd", 4);
  ASSERT_EQ(GMem_Realloc(100000, &block), STATUS_OK);
  EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
  ASSERT_EQ(GMem_Realloc(2, &block), STATUS_OK);
  EXPECT_EQ(std::memcmp(block, "ab", 2), 0);
  (void)GMem_Free(&block);
}

TEST(Mem, FailuresAreTracedAndLeaveThePointerAsTheContractSays) {
  testenv::LogScope log;
  (void)GLog_Clear();
  // A non-null sentinel, so the test can see the failed call reset the pointer to null.
  void* block = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(GMem_Alloc(-1, &block), STATUS_HEAP_EXHAUSTED);
  EXPECT_EQ(block, nullptr);
  block = reinterpret_cast<void*>(0x1);
  // 0x10000 * 0x10000 exceeds INT32_MAX, so the size check refuses it before calloc is reached.
  EXPECT_EQ(GMem_AllocArray(0x10000, 0x10000, &block), STATUS_HEAP_EXHAUSTED);
  EXPECT_EQ(block, nullptr);
  // The log was cleared at the start, so exactly the two failures above are recorded, the earliest
  // one traced in mem.cpp.
  ASSERT_EQ(GLog_EntryCountForTest(), 2);
  EXPECT_STREQ(GLog_EntryForTest(GLog_OrderForTest(0)).sourcePath, "Packages/Mem/mem.cpp");

  // A refused growth leaves the caller's block in place.
  char* kept = nullptr;
  ASSERT_EQ(GMem_Alloc(3, &kept), STATUS_OK);
  char* before = kept;
  // A size of 0 is refused before realloc runs, so the block stays the caller's and is freed
  // below.
  EXPECT_EQ(GMem_Realloc(0, &kept), STATUS_HEAP_EXHAUSTED);
  EXPECT_EQ(kept, before);
  (void)GMem_Free(&kept);
  (void)GLog_Clear();
}

TEST(Mem, FreeCopyAndFillEdges) {
  void* none = nullptr;
  EXPECT_EQ(GMem_Free(&none), STATUS_OK);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(GMem_FreeIfSet(&none), STATUS_OK);

  unsigned char buf[4] = {1, 2, 3, 4};
  const unsigned char src[4] = {9, 9, 9, 9};
  EXPECT_EQ(GMem_Copy(buf, src, 0), STATUS_OK);
  EXPECT_EQ(GMem_Fill(buf, 0, 0), STATUS_OK);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[3], 4);
  // 0x1FF fills with its low byte 0xFF; only three bytes are written, so buf[3] keeps 4.
  EXPECT_EQ(GMem_Fill(buf, 0x1FF, 3), STATUS_OK);
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[2], 0xFF);
  EXPECT_EQ(buf[3], 4);
  // Copies two bytes to buf + 1, leaving buf[0] and buf[3] as they were.
  EXPECT_EQ(GMem_Copy(buf + 1, src, 2), STATUS_OK);
  EXPECT_EQ(buf[0], 0xFF);
  EXPECT_EQ(buf[1], 9);
  EXPECT_EQ(buf[2], 9);
  EXPECT_EQ(buf[3], 4);
}

}  // namespace
