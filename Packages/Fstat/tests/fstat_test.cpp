/*
 * Sets each field of a GFileStatus, reads all three back, then clears it and reads them again.
 */
#include "Fstat/fstat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileStatus, ClearAndRoundTrip) {
  GFileStatus status;
  ASSERT_EQ(status.SetName("pop.qxt"), STATUS_OK);
  // 4000000000 is larger than the largest int32 but fits in uint32 (limit 4294967295), so the size
  // must stay unsigned all the way through.
  ASSERT_EQ(status.SetSize(4000000000u), STATUS_OK);
  GDateTime when;
  ASSERT_EQ(when.Set(2024, 3, 5, 14, 7, 9, GDATETIME_UTC), STATUS_OK);
  ASSERT_EQ(status.SetModifiedTime(when), STATUS_OK);

  std::string name;
  std::uint32_t size = 0;
  GDateTime got;
  std::string text;
  ASSERT_EQ(status.GetShortName(&name), STATUS_OK);
  ASSERT_EQ(status.GetSize(&size), STATUS_OK);
  ASSERT_EQ(status.GetModifiedTime(&got), STATUS_OK);
  ASSERT_EQ(got.FormatText(&text), STATUS_OK);
  EXPECT_EQ(name, "pop.qxt");
  EXPECT_EQ(size, 4000000000u);
  EXPECT_EQ(text, "2024/03/05 14:07:09");

  ASSERT_EQ(status.Clear(), STATUS_OK);
  ASSERT_EQ(status.GetShortName(&name), STATUS_OK);
  ASSERT_EQ(status.GetSize(&size), STATUS_OK);
  ASSERT_EQ(status.GetModifiedTime(&got), STATUS_OK);
  ASSERT_EQ(got.FormatText(&text), STATUS_OK);
  EXPECT_EQ(name, "");
  EXPECT_EQ(size, 0u);
  // The cleared year is formatted without padding, while month and day keep two digits.
  EXPECT_EQ(text, "0/01/01 00:00:00");
  // The cleared time is earlier than any real date.
  EXPECT_TRUE(when.IsLaterThan(got));
}

}  // namespace
