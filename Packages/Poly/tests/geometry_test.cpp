/*
 * Checks that a GRect hit test takes in its low edges and leaves out its high ones. It also checks
 * that GPoly lends one shared point block to nested locks and refuses changes until the matching
 * number of unlocks, that two points are too few to lend, and that copies stay separate.
 */
#include <gtest/gtest.h>

#include "Point/point.h"
#include "Poly/poly.h"
#include "support/testenv.h"

namespace {

TEST(GRectTest, HitTestIsHalfOpen) {
  // Corners (0,10) and (10,0) give x and y each in [0,10): 0 and 9 are inside, 10 and -1 are not.
  const GRect r(GPoint(0, 10), GPoint(10, 0));
  struct Case {
    int x, y;
    bool inside;
  };
  for (const Case& c : {Case{0, 0, true}, Case{9, 9, true}, Case{10, 5, false}, Case{5, 10, false},
                        Case{-1, 5, false}, Case{5, -1, false}}) {
    // Starts opposite to the expected answer, so a Contains that never sets the flag fails the
    // check.
    bool inside = !c.inside;
    ASSERT_EQ(r.Contains(GPoint(c.x, c.y), &inside), STATUS_OK);
    EXPECT_EQ(inside, c.inside) << c.x << "," << c.y;
  }
}

class GPolyTest : public ::testing::Test {
 protected:
  testenv::LogScope log_;
};

TEST_F(GPolyTest, NestedLocksShareOneBlockUntilTheLastUnlock) {
  GPoly p;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(p.AddPoint(GPoint(i, i * i)), STATUS_OK);
  const GPoint* a = nullptr;
  const GPoint* b = nullptr;
  ASSERT_EQ(p.LockPoints(&a), STATUS_OK);
  ASSERT_EQ(p.LockPoints(&b), STATUS_OK);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[2], GPoint(2, 4));
  // Lent points cannot change.
  EXPECT_EQ(p.AddPoint(GPoint(9, 9)), POLY_POINTS_LENT);
  GPoly other;
  EXPECT_EQ(p.CopyFrom(other), POLY_POINTS_LENT);
  std::int32_t count = 0;
  ASSERT_EQ(p.GetPointCount(&count), STATUS_OK);
  EXPECT_EQ(count, 3);
  GPoint stranger;
  // An unlock with a foreign pointer is refused and does not count, so a and b still need one
  // unlock each.
  EXPECT_EQ(p.UnlockPoints(&stranger), POLY_WRONG_BLOCK);
  ASSERT_EQ(p.UnlockPoints(a), STATUS_OK);
  EXPECT_EQ(p.AddPoint(GPoint(9, 9)), POLY_POINTS_LENT);
  ASSERT_EQ(p.UnlockPoints(b), STATUS_OK);
  EXPECT_EQ(p.UnlockPoints(b), POLY_NOT_LOCKED);
  EXPECT_EQ(p.AddPoint(GPoint(9, 9)), STATUS_OK);
}

TEST_F(GPolyTest, TooFewPointsAreNotLentAndCopiesAreIndependent) {
  GPoly p;
  ASSERT_EQ(p.AddPoint(GPoint(1, 1)), STATUS_OK);
  ASSERT_EQ(p.AddPoint(GPoint(2, 2)), STATUS_OK);
  const GPoint* block = nullptr;
  EXPECT_EQ(p.LockPoints(&block), POLY_TOO_FEW_POINTS);
  EXPECT_EQ(block, nullptr);
  GPoly q;
  ASSERT_EQ(q.CopyFrom(p), STATUS_OK);
  ASSERT_EQ(q.CopyFrom(q), STATUS_OK);
  ASSERT_EQ(q.AddPoint(GPoint(3, 3)), STATUS_OK);
  EXPECT_EQ(p.Points().size(), 2u);
  EXPECT_EQ(q.Points().size(), 3u);
  std::shared_ptr<GPoly> clone;
  EXPECT_EQ(p.Clone(&clone), STATUS_NOT_SUPPORTED);
}

}  // namespace
