/*
 * Tests GDateTime against fixed expectations: fields kept and formatted as given, field-by-field
 * comparison, the trail entry on differing flags, Assign, SetFromTime and SetToNow. SetToNow reads
 * a clock that is replaced through GDate_SetClockForTest. The fixture resets the log before and
 * after each test and restores the system clock, so a replaced clock or a leftover entry cannot
 * leak into the next test.
 */
#include "Date/date.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "Date/date_p.h"
#include "Log/log_p.h"
#include "support/testenv.h"

namespace {

std::string Text(const GDateTime& value) {
  std::string text;
  EXPECT_EQ(value.FormatText(&text), STATUS_OK);
  return text;
}

// The flag defaults to UTC, so values built here compare with no trail entry unless a test passes
// another flag.
GDateTime Make(std::int32_t y, std::int32_t mo, std::int32_t d, std::int32_t h, std::int32_t mi, std::int32_t s,
               std::uint8_t flag = GDATETIME_UTC) {
  GDateTime value;
  EXPECT_EQ(value.Set(y, mo, d, h, mi, s, flag), STATUS_OK);
  return value;
}

class DateTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { GLog_ResetForTest(); }
  void TearDown() override {
    // Done in TearDown so the clock is restored even when an assertion ends the test early.
    GDate_SetClockForTest(nullptr);
    GLog_ResetForTest();
  }
};

TEST_F(DateTimeTest, FieldsAndText) {
  const GDateTime value = Make(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(Text(value), "2024/03/05 14:07:09");
  std::int32_t f[6] = {};
  ASSERT_EQ(value.GetFields(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5]), STATUS_OK);
  EXPECT_EQ(f[0], 2024);
  EXPECT_EQ(f[5], 9);
  // Fields take any value and are kept as given.
  EXPECT_EQ(Text(Make(-5, 13, 99, 24, 60, -1)), "-5/13/99 24:60:-1");
  // The int32 minimum is the widest value each field can print, 11 characters, which checks that
  // no part of the text is cut.
  const std::int32_t big = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(Text(Make(big, big, big, big, big, big)),
            "-2147483648/-2147483648/-2147483648 -2147483648:-2147483648:-2147483648");
  EXPECT_EQ(Text(GDateTime()), "0/00/00 00:00:00");
}

TEST_F(DateTimeTest, ClearedFileTimeIsEarlierThanAnyRealDate) {
  const GDateTime cleared = Make(0, 1, 1, 0, 0, 0, 0);
  EXPECT_EQ(Text(cleared), "0/01/01 00:00:00");
  const GDateTime real = Make(1, 1, 1, 0, 0, 0, 0);
  // Decided at the year, 0 against 1, before the equal later fields are reached.
  EXPECT_EQ(cleared.Compare(real), -1);
  EXPECT_TRUE(real.IsLaterThan(cleared));
}

TEST_F(DateTimeTest, FieldsDecideInOrder) {
  const GDateTime base = Make(2000, 6, 15, 12, 30, 30);
  struct Case {
    GDateTime other;
    int expected;
  } cases[] = {
      {Make(2000, 6, 15, 12, 30, 30), 0},  {Make(2001, 1, 1, 0, 0, 0), -1},  {Make(1999, 12, 31, 23, 59, 59), 1},
      {Make(2000, 7, 1, 0, 0, 0), -1},     {Make(2000, 6, 14, 23, 59, 59), 1}, {Make(2000, 6, 15, 13, 0, 0), -1},
      {Make(2000, 6, 15, 12, 29, 59), 1},  {Make(2000, 6, 15, 12, 30, 31), -1},
  };
  // Each case is also compared the other way round to check that the sign flips, e.g. 2000/06/14
  // 23:59:59 is earlier at the day even though its hour, minute and second are larger.
  for (const Case& c : cases) {
    EXPECT_EQ(base.Compare(c.other), c.expected) << Text(c.other);
    EXPECT_EQ(c.other.Compare(base), -c.expected) << Text(c.other);
    EXPECT_EQ(base.IsLaterThan(c.other), c.expected == 1) << Text(c.other);
  }
}

TEST_F(DateTimeTest, DifferentFlagsCompareEqualAndLeaveOneEntry) {
  testenv::LogScope log;
  const GDateTime local = Make(2000, 1, 1, 0, 0, 0, GDATETIME_LOCAL);
  const GDateTime utc = Make(2000, 1, 1, 0, 0, 0, GDATETIME_UTC);
  EXPECT_EQ(GLog_EntryCountForTest(), 0);
  EXPECT_EQ(local.Compare(utc), 0);
  ASSERT_EQ(GLog_EntryCountForTest(), 1);
  // The entry is the one Compare left, as its source path shows.
  const GLogEntryView entry = GLog_EntryForTest(GLog_OrderForTest(0));
  EXPECT_EQ(entry.status, STATUS_FAILURE);
  EXPECT_STREQ(entry.sourcePath, "Packages/Date/date.cpp");
  // Equal flags add no second entry.
  EXPECT_EQ(local.Compare(Make(2000, 1, 1, 0, 0, 0, GDATETIME_LOCAL)), 0);
  EXPECT_EQ(GLog_EntryCountForTest(), 1);
}

TEST_F(DateTimeTest, AssignCopiesEverything) {
  const GDateTime source = Make(2010, 10, 10, 10, 10, 10, GDATETIME_LOCAL);
  GDateTime copy = Make(1990, 1, 1, 0, 0, 0, GDATETIME_UTC);
  ASSERT_EQ(copy.Assign(source), STATUS_OK);
  EXPECT_EQ(Text(copy), "2010/10/10 10:10:10");
  EXPECT_FALSE(copy.IsLaterThan(source));
  EXPECT_FALSE(source.IsLaterThan(copy));
  // The flag came along: comparing leaves no entry.
  testenv::LogScope log;
  EXPECT_EQ(copy.Compare(source), 0);
  EXPECT_EQ(GLog_EntryCountForTest(), 0);
  // Assigning a value to itself must leave it unchanged.
  ASSERT_EQ(copy.Assign(copy), STATUS_OK);
  EXPECT_EQ(Text(copy), "2010/10/10 10:10:10");
}

TEST_F(DateTimeTest, FromTime) {
  GDateTime value;
  ASSERT_EQ(value.SetFromTime(0, false), STATUS_OK);
  EXPECT_EQ(Text(value), "1970/01/01 00:00:00");
  // 951782400 is 11016 days of 86400 seconds after 1970/01/01, the start of 2000/02/29, and 3723
  // adds 1 hour, 2 minutes and 3 seconds, so the result also exercises a leap day.
  ASSERT_EQ(value.SetFromTime(951782400 + 3723, false), STATUS_OK);
  EXPECT_EQ(Text(value), "2000/02/29 01:02:03");
  // Tests run with TZ=UTC, so local time is UTC here; only the flag differs.
  GDateTime local;
  ASSERT_EQ(local.SetFromTime(951782400 + 3723, true), STATUS_OK);
  EXPECT_EQ(Text(local), "2000/02/29 01:02:03");

  value = Make(1, 2, 3, 4, 5, 6);
  // The largest time_t cannot be turned into a year that fits, so the call fails with 5000 and the
  // earlier fields stay.
  EXPECT_EQ(value.SetFromTime(std::numeric_limits<std::time_t>::max(), false), STATUS_FAILURE);
  EXPECT_EQ(Text(value), "1/02/03 04:05:06");  // left as it was
}

TEST_F(DateTimeTest, Now) {
  // Under TZ=UTC, 1700000000 seconds is 2023/11/14 22:13:20; with flag 1 it matches the same
  // instant read by SetFromTime as UTC.
  GDate_SetClockForTest([] { return static_cast<std::time_t>(1700000000); });
  GDateTime now;
  ASSERT_EQ(now.SetToNow(), STATUS_OK);
  EXPECT_EQ(Text(now), "2023/11/14 22:13:20");
  // Marked like the UTC file times it is compared with.
  testenv::LogScope log;
  GDateTime fileTime;
  ASSERT_EQ(fileTime.SetFromTime(1700000000, false), STATUS_OK);
  EXPECT_EQ(now.Compare(fileTime), 0);
  EXPECT_EQ(GLog_EntryCountForTest(), 0);

  // -1 is the failure value of std::time, and the maximum overflows the year; both give 6758 and
  // keep the previous value.
  GDate_SetClockForTest([] { return static_cast<std::time_t>(-1); });
  EXPECT_EQ(now.SetToNow(), STATUS_DATE_NOW_FAILED);
  GDate_SetClockForTest([] { return std::numeric_limits<std::time_t>::max(); });
  EXPECT_EQ(now.SetToNow(), STATUS_DATE_NOW_FAILED);
  EXPECT_EQ(Text(now), "2023/11/14 22:13:20");

  // Restores the real clock; only a lower bound on the year can be checked.
  GDate_SetClockForTest(nullptr);
  ASSERT_EQ(now.SetToNow(), STATUS_OK);
  std::int32_t year = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
  ASSERT_EQ(now.GetFields(&year, &m, &d, &h, &mi, &s), STATUS_OK);
  EXPECT_GE(year, 2024);
}

}  // namespace
