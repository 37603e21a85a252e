/*
 * Tests the bounded ranges BandRangeDouble and BandRangeULong and the labelled Band. Each test
 * sets ends through SetBounds, SetLower or SetUpper with an end kind, then reads them back through
 * GetLower, GetUpper and Contains. Holds wraps Contains, so a failing status is recorded as a test
 * failure while the membership answer is still returned. The tests pin down which end pairs are
 * refused, that a refused call leaves the band as it was, how each end kind decides membership,
 * and that copying a Band carries its bounds, label, missing flag and value.
 */
#include "band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// out starts false, so a Contains that fails without writing reads as outside, while the EXPECT
// records the bad status.
bool Holds(const BandRangeDouble& band, double v) {
  bool out = false;
  EXPECT_EQ(band.Contains(v, &out), STATUS_OK);
  return out;
}

TEST(BandTest, ShapeRules) {
  // Each row gives both ends and the status SetBounds must return. Equal bounds are accepted only
  // when both ends are closed, making a single point. A lower above the upper is refused.
  // BAND_NONE on either end is refused with BAND_UNBOUNDED.
  const struct {
    std::int32_t lowerKind;
    double lower;
    std::int32_t upperKind;
    double upper;
    Status status;
  } cases[] = {
      {BAND_CLOSED, 5, BAND_CLOSED, 5, STATUS_OK},   {BAND_OPEN, 5, BAND_CLOSED, 5, BAND_BAD_SHAPE},
      {BAND_CLOSED, 5, BAND_OPEN, 5, BAND_BAD_SHAPE}, {BAND_OPEN, 5, BAND_OPEN, 5, BAND_BAD_SHAPE},
      {BAND_CLOSED, 6, BAND_CLOSED, 5, BAND_BAD_SHAPE}, {BAND_OPEN, 0, BAND_OPEN, 1, STATUS_OK},
      {BAND_NONE, 0, BAND_CLOSED, 1, BAND_UNBOUNDED}, {BAND_CLOSED, 0, BAND_NONE, 1, BAND_UNBOUNDED},
  };
  for (const auto& c : cases) {
    BandRangeDouble band;
    // Every case starts from the known band [-1,100], so the checks below can tell a refused call,
    // which keeps -1 and 100, from an accepted one.
    ASSERT_EQ(band.SetBounds(BAND_CLOSED, -1, BAND_CLOSED, 100), STATUS_OK);
    EXPECT_EQ(band.SetBounds(c.lowerKind, c.lower, c.upperKind, c.upper), c.status)
        << c.lowerKind << " " << c.lower << " " << c.upperKind << " " << c.upper;
    double lower = 0, upper = 0;
    ASSERT_EQ(band.GetLower(&lower), STATUS_OK);
    ASSERT_EQ(band.GetUpper(&upper), STATUS_OK);
    EXPECT_EQ(lower, c.status == STATUS_OK ? c.lower : -1);  // a refused pair changes nothing
    EXPECT_EQ(upper, c.status == STATUS_OK ? c.upper : 100);
  }
  // The single-point band [5,5] holds 5 only; values 0.001 away on either side fall outside.
  BandRangeDouble one;
  ASSERT_EQ(one.SetBounds(BAND_CLOSED, 5, BAND_CLOSED, 5), STATUS_OK);
  EXPECT_TRUE(Holds(one, 5));
  EXPECT_FALSE(Holds(one, 4.999));
  EXPECT_FALSE(Holds(one, 5.001));
}

TEST(BandTest, SettersTestTheOtherEnd) {
  BandRangeDouble band;
  // With only an open upper end at 10, a closed lower at 10 would give [10,10), which holds
  // nothing, so it is refused like a lower of 11.
  ASSERT_EQ(band.SetUpper(BAND_OPEN, 10), STATUS_OK);
  EXPECT_EQ(band.SetLower(BAND_CLOSED, 10), BAND_BAD_SHAPE);
  EXPECT_EQ(band.SetLower(BAND_CLOSED, 11), BAND_BAD_SHAPE);
  // A BAND_NONE lower is refused, and the band stays unbounded below, so even -1e300 lies inside.
  EXPECT_EQ(band.SetLower(BAND_NONE, 0), BAND_UNBOUNDED);
  EXPECT_FALSE(band.HasLower());  // still unbounded below
  EXPECT_TRUE(Holds(band, -1e300));
  ASSERT_EQ(band.SetLower(BAND_CLOSED, 3), STATUS_OK);
  // An upper of 2 below the lower of 3 is refused, and the upper stays at 10.
  EXPECT_EQ(band.SetUpper(BAND_CLOSED, 2), BAND_BAD_SHAPE);
  double upper = 0;
  ASSERT_EQ(band.GetUpper(&upper), STATUS_OK);
  EXPECT_EQ(upper, 10);

  // Order is judged by unsigned value even above the signed 32-bit limit: 4000000000 cannot be a
  // lower end under 5, and 3000000000 lies inside [5,4000000000].
  BandRangeULong pages;
  EXPECT_EQ(pages.SetBounds(BAND_CLOSED, 4000000000u, BAND_CLOSED, 5u), BAND_BAD_SHAPE);
  ASSERT_EQ(pages.SetBounds(BAND_CLOSED, 5u, BAND_CLOSED, 4000000000u), STATUS_OK);
  bool in = false;
  ASSERT_EQ(pages.Contains(3000000000u, &in), STATUS_OK);
  EXPECT_TRUE(in);
}

TEST(BandTest, ContainsByEndKinds) {
  // A default band has no ends and holds every value tried, down to -1e308.
  BandRangeDouble all;
  EXPECT_TRUE(Holds(all, 0));
  EXPECT_TRUE(Holds(all, -1e308));

  BandRangeDouble halfOpen;
  ASSERT_EQ(halfOpen.SetBounds(BAND_CLOSED, 0, BAND_OPEN, 10), STATUS_OK);
  EXPECT_TRUE(Holds(halfOpen, 0));
  EXPECT_TRUE(Holds(halfOpen, 9.999));
  EXPECT_FALSE(Holds(halfOpen, 10));
  // NaN is reported outside even though neither end of the band is crossed.
  EXPECT_FALSE(Holds(halfOpen, kNaN));

  BandRangeDouble openClosed;
  ASSERT_EQ(openClosed.SetBounds(BAND_OPEN, 0, BAND_CLOSED, 10), STATUS_OK);
  EXPECT_TRUE(Holds(openClosed, 10));
  EXPECT_FALSE(Holds(openClosed, 0));

  BandRangeDouble fromThree;
  ASSERT_EQ(fromThree.SetLower(BAND_CLOSED, 3), STATUS_OK);
  double upper = 0;
  // An end that was never set gives BAND_UNBOUNDED from its getter rather than a value.
  EXPECT_EQ(fromThree.GetUpper(&upper), BAND_UNBOUNDED);
  EXPECT_TRUE(Holds(fromThree, 1e300));
  EXPECT_FALSE(Holds(fromThree, 2.5));

  BandRangeDouble strange;
  ASSERT_EQ(strange.SetLower(7, 0), STATUS_OK);  // only kind 2 is refused by the setters
  bool in = false;
  // Contains cannot judge an end of unknown kind 7, so it fails instead of answering.
  EXPECT_EQ(strange.Contains(1, &in), STATUS_FAILURE);
}

TEST(BandTest, MissingValuesBand) {
  // A band marked missing holds neither 0 nor 1, whatever its label and value.
  Band missing;
  ASSERT_EQ(missing.SetMissing(0), STATUS_OK);
  ASSERT_EQ(missing.SetLabel("[Missing values]"), STATUS_OK);
  missing.SetValue(4);
  EXPECT_TRUE(missing.IsMissing());
  EXPECT_FALSE(Holds(missing, 0));
  EXPECT_FALSE(Holds(missing, 1));

  Band copy;
  ASSERT_EQ(copy.SetBounds(BAND_CLOSED, 1, BAND_CLOSED, 2), STATUS_OK);
  // CopyTo overwrites a target that already has the bounds [1,2], bringing over the missing flag,
  // label and value.
  ASSERT_EQ(Band::CopyTo(missing, copy), STATUS_OK);
  EXPECT_TRUE(copy.IsMissing());
  std::string label;
  ASSERT_EQ(copy.GetLabel(&label), STATUS_OK);
  EXPECT_EQ(label, "[Missing values]");
  EXPECT_EQ(copy.GetValue(), 4);
}

TEST(BandTest, CopyReplacesBoundsLabelAndValue) {
  Band source;
  ASSERT_EQ(source.SetUpper(BAND_OPEN, -3), STATUS_OK);  // (-inf, -3)
  ASSERT_EQ(source.SetLabel("low"), STATUS_OK);
  source.SetValue(7);
  Band target;
  ASSERT_EQ(target.SetBounds(BAND_CLOSED, 0, BAND_CLOSED, 10), STATUS_OK);
  target = source;  // the old lower bound 0 must not refuse the new upper -3
  EXPECT_FALSE(target.HasLower());
  double upper = 0;
  ASSERT_EQ(target.GetUpper(&upper), STATUS_OK);
  EXPECT_EQ(upper, -3);
  EXPECT_EQ(target.GetUpperKind(), BAND_OPEN);
  EXPECT_EQ(target.GetValue(), 7);
  // Copy construction keeps the label and the open upper end: -4 is inside and -3 is not.
  const Band constructed(source);
  std::string label;
  ASSERT_EQ(constructed.GetLabel(&label), STATUS_OK);
  EXPECT_EQ(label, "low");
  EXPECT_TRUE(Holds(constructed, -4));
  EXPECT_FALSE(Holds(constructed, -3));
  // A new Band starts with value 0.
  EXPECT_EQ(Band().GetValue(), 0);
}

}  // namespace
