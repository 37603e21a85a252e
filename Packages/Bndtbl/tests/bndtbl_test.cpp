// Automatic bands: the worked ranges, and the bands appended to a table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Bndtbl/bndtbl.h"
#include "Log/log.h"

namespace {

// Traced case: 10 values from 0 to 1 aim at 4 bands, giving width 0.25, unit 0.1, step 0.25 and
// trunc(1/0.25 + 1) = 5 bands. Without fractional steps the step rises to 1, which gives trunc(1/1
// + 1) = 2 bands.
TEST(BndtblTest, ComputesTheRangeOfTheWorkedCases) {
  struct Case {
    bool fractional;
    std::uint32_t count;
    double minimum, maximum;
    double start, step;
    std::uint32_t bands;
  };
  const std::vector<Case> cases = {
      {true, 100, 5, 99, 0, 15, 7},
      {false, 100, 5, 99, 0, 15, 7},
      {true, 10, 0, 1, 0, 0.25, 5},
      {false, 10, 0, 1, 0, 1, 2},
      {true, 1000, -250, 250, -250, 50, 11},  // k = 12, w = 41.67, step 50
      {true, 1, 3, 8, 0, 5, 2},               // one value: one band aimed at, w = 5
      {true, 0, 3, 3, 3, 0, 1},               // minimum equal to maximum
      {true, 50, 7, 7, 7, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " values from " << c.minimum << " to " << c.maximum);
    double start = -1, step = -1;
    std::uint32_t bands = 0;
    // The function must write all three outputs. Start and step are preset to -1 so that an
    // unwritten output fails the check.
    ASSERT_EQ(GBndtbl_ComputeRange(c.fractional, c.count, c.minimum, c.maximum, &start, &step, &bands), STATUS_OK);
    EXPECT_DOUBLE_EQ(start, c.start);
    EXPECT_DOUBLE_EQ(step, c.step);
    EXPECT_EQ(bands, c.bands);
  }
}

// Both refusals come from the width check: 5 to 4 gives a negative width, and +inf to -inf gives a
// width of -inf.
TEST(BndtblTest, RefusesAMaximumBelowTheMinimumAndARangeOfNoValues) {
  double start = 0, step = 0;
  std::uint32_t bands = 0;
  EXPECT_EQ(GBndtbl_ComputeRange(true, 10, 5, 4, &start, &step, &bands), STATUS_FAILURE);
  // The statistics of a field with no defined value: smallest +inf, largest -inf.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(GBndtbl_ComputeRange(true, 10, inf, -inf, &start, &step, &bands), STATUS_FAILURE);
  (void)GLog_Clear();
}

// The 100-value case from 5 to 99 gives 7 bands from 0 in steps of 15. The walk checks each band's
// label, closed lower bound and open upper bound in key order.
TEST(BndtblTest, AppendsLabelledBandsWhoseLastHoldsTheMaximum) {
  BandTable<Band> table;
  ASSERT_EQ(GBndtbl_AddAutomaticBands(&table, true, 100, 5, 99), STATUS_OK);
  std::int32_t count = 0;
  ASSERT_EQ(table.GetCount(&count), STATUS_OK);
  ASSERT_EQ(count, 7);
  bool found = false;
  Band band;
  std::uint32_t key = 0;
  ASSERT_EQ(table.GetFirstBand(&found, &band, &key), STATUS_OK);
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(found);
    std::string label;
    ASSERT_EQ(band.GetLabel(&label), STATUS_OK);
    EXPECT_EQ(label, std::to_string(i));
    double lower = 0;
    ASSERT_EQ(band.GetLower(&lower), STATUS_OK);
    EXPECT_EQ(band.GetLowerKind(), BAND_CLOSED);
    EXPECT_DOUBLE_EQ(lower, 15.0 * i);
    if (i < 6) {
      double upper = 0;
      ASSERT_EQ(band.GetUpper(&upper), STATUS_OK);
      EXPECT_EQ(band.GetUpperKind(), BAND_OPEN);
      EXPECT_DOUBLE_EQ(upper, 15.0 * (i + 1));
    } else {
      EXPECT_FALSE(band.HasUpper());
    }
    ASSERT_EQ(table.GetNextBand(&found, &band, &key), STATUS_OK);
  }
  // After the seventh band the walk finds no more bands.
  EXPECT_FALSE(found);
  // Every value of the range, the maximum included, lies in one band; the largest double too.
  for (const double v : {5.0, 14.999, 15.0, 89.9, 90.0, 99.0, 1.7976931348623157e308}) {
    ASSERT_EQ(table.FindValue(v, &found, &band, &key), STATUS_OK);
    EXPECT_TRUE(found) << v;
  }
}

// Equal minimum and maximum return before the step-1 floor is applied. So even without fractional
// steps there is one band from the value, with step 0 and no upper bound.
TEST(BndtblTest, OneBandUpwardWhenAllValuesAreEqual) {
  BandTable<Band> table;
  ASSERT_EQ(GBndtbl_AddAutomaticBands(&table, false, 30, 42, 42), STATUS_OK);
  bool found = false;
  Band band;
  std::uint32_t key = 0;
  ASSERT_EQ(table.GetFirstBand(&found, &band, &key), STATUS_OK);
  ASSERT_TRUE(found);
  double lower = 0;
  ASSERT_EQ(band.GetLower(&lower), STATUS_OK);
  EXPECT_EQ(lower, 42);
  EXPECT_FALSE(band.HasUpper());
  std::int32_t count = 0;
  ASSERT_EQ(table.GetCount(&count), STATUS_OK);
  EXPECT_EQ(count, 1);
}

}  // namespace
