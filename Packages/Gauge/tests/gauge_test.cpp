/*
 * Checks the counted registration and the layout arithmetic of the gauge without a display.
 */
#include "Gauge/gauge.h"

#include <gtest/gtest.h>

#include "support/testenv.h"

namespace {

// The registration globals are shared by the whole process, so this test releases every
// registration it makes and ends with the count at 0.
TEST(GaugeTest, RegistrationIsCountedPerModule) {
  testenv::LogScope log;
  ASSERT_EQ(GGauge_Register(1), STATUS_OK);
  ASSERT_EQ(GGauge_Register(1), STATUS_OK);
  EXPECT_EQ(GGauge_Register(2), STATUS_FAILURE);  // another module while registered
  EXPECT_EQ(GGauge_UseCount(), 2u);
  ASSERT_EQ(GGauge_Unregister(), STATUS_OK);
  ASSERT_EQ(GGauge_Unregister(), STATUS_OK);
  EXPECT_EQ(GGauge_RegisteredModule(), 0);
  EXPECT_EQ(GGauge_Unregister(), STATUS_FAILURE);
  ASSERT_EQ(GGauge_Register(2), STATUS_OK);  // free again for any module
  ASSERT_EQ(GGauge_Unregister(), STATUS_OK);
}

TEST(GaugeTest, TheBarIsDrawnOnlyWhenWiderThanThreePixels) {
  struct Case {
    int right, percent, fill;
    bool bar;
  } cases[] = {{101, 50, 50, true}, {101, 3, 3, false}, {101, 4, 4, true}, {9, 50, 4, true}, {8, 50, 3, false},
               {201, 100, 200, true}, {101, 0, 0, false}};
  // Right 8 at 50% gives 7*0.5=3.5, truncated to 3, which is one short of a bar; right 9 gives 4,
  // so the bar is drawn.
  for (const Case& c : cases) {
    const GGaugeLayout lay = GGauge_Layout(0, 0, c.right, 20, c.percent, 20, 13);
    EXPECT_EQ(lay.fillWidth, c.fill) << c.right << " " << c.percent;
    EXPECT_EQ(lay.drawBar, c.bar) << c.right << " " << c.percent;
  }
}

TEST(GaugeTest, TheTextIsCentredAndNeverAboveTheTop) {
  const GGaugeLayout a = GGauge_Layout(0, 0, 201, 21, 50, 30, 13);
  EXPECT_EQ(a.text, "50%");
  EXPECT_EQ(a.textX, (201 - 2) / 2 - 15);
  // Case a draws the bar, so tt=2 and bb=21-3=18.
  EXPECT_EQ(a.textY, 2 + (18 - 13 - 2) / 2);
  const GGaugeLayout b = GGauge_Layout(0, 0, 201, 5, 2, 30, 13);  // a gauge lower than its text
  EXPECT_EQ(b.textY, 0);
}

}  // namespace
