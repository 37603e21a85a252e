#include "Posix/memory.h"

#include <gtest/gtest.h>

namespace {

TEST(PosixMemory, ReadsMemAvailableInBytes) {
  std::uint64_t bytes = 0;
  EXPECT_TRUE(GPosix_ParseMemAvailable("MemTotal:       16000000 kB\nMemFree:   100 kB\nMemAvailable:    8000000 kB\n",
                                       &bytes));
  EXPECT_EQ(bytes, 8000000ull * 1024);
  // An older kernel without the line, and a damaged figure.
  EXPECT_FALSE(GPosix_ParseMemAvailable("MemTotal: 16000000 kB\nMemFree: 100 kB\n", &bytes));
  EXPECT_FALSE(GPosix_ParseMemAvailable("MemAvailable: kB\n", &bytes));
  // This machine gives a figure either way.
  bytes = 0;
  ASSERT_EQ(GPosix_GetAvailableMemory(&bytes), STATUS_OK);
  EXPECT_GT(bytes, 0u);
}

}  // namespace
