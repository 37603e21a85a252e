// A chart of the chart library painted through the wx canvas into a picture: the bars and slices
// have their colours where the scene put them, and a missing value leaves the ground showing.
#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "Wx/tests/wxsuite.h"
#include "Wx/wxcanvas.h"
#include "Xgraph/xgraph.h"

namespace {

class XgraphWxTest : public WxSuiteTest {
 protected:
  void SetUp() override { ASSERT_EQ(GXgraph_Start(), STATUS_OK); }
  void TearDown() override { GXgraph_Stop(); }
};

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

Rgb At(const wxImage& image, int x, int y) { return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}; }

void PrintTo(const Rgb& c, std::ostream* os) { *os << c.r << "," << c.g << "," << c.b; }

TEST_F(XgraphWxTest, BarsAndSlicesInTheirColoursOnAPicture) {
  const GXgraphChart chart = GXgraph_CreateChart("bars", nullptr);
  ASSERT_EQ(GXgraph_SetChartSize(chart, 400, 300), STATUS_OK);
  // Plot 40..360 by 30..270; x 0..4, y 0..10: bars at x 1, 2 (missing) and 3; a pie at the top
  // right outside the plot's bars.
  const double x[] = {1, 2, 3};
  const double y[] = {5, 8, 10};
  const std::uint8_t missing[] = {0, 1, 0};
  const double slices[] = {1, 1};
  const std::uint32_t fills[] = {GCanvas_Rgb(0, 0, 255), GCanvas_Rgb(0, 255, 0)};
  const int seconds[] = {0, 0};
  const int hatches[] = {-1, -1};
  const double explode[] = {0, 0};
  ASSERT_NE(GXgraph_RegisterDataCallback(chart,
                                         [&](GXgraphData d, GCanvas&) {
                                           GXgraph_BeginChart(d);
                                           GXgraph_SetPlotArea(d, 0.1, 0.1, 0.9, 0.9, GXGRAPH_FRAME_ALL);
                                           GXgraph_SetDataWindow(d, 0, 0, 4, 10);
                                           const GXgraphBlock block = GXgraph_MakeDataBlock(d, x, y, missing, 3);
                                           if (GXgraph_Bars(d, block, 0.5, 1, GXGRAPH_BARS, GCanvas_Rgb(255, 0, 0), -1,
                                                            0) == 0) {
                                             return STATUS_FAILURE;
                                           }
                                           // Centred at (320, 78), 60 across.
                                           return GXgraph_Pie(d, slices, nullptr, 2, GXGRAPH_PIE_2D, 0.0, 1, 0.2, 0.875,
                                                              0.2, fills, seconds, hatches, explode) != 0
                                                      ? STATUS_OK
                                                      : STATUS_FAILURE;
                                         }),
            0);
  const wxImage image = GWxCanvas_RenderImage(wxSize(400, 300), [chart](GCanvas& canvas) {
    ASSERT_EQ(GXgraph_BuildChart(chart, canvas), STATUS_OK);
    ASSERT_EQ(GXgraph_Paint(chart, canvas), STATUS_OK);
  });
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(At(image, 120, 200), (Rgb{255, 0, 0}));    // the first bar: 100..140 across, 150..270 down
  EXPECT_EQ(At(image, 120, 140), (Rgb{255, 255, 255}));  // above it
  EXPECT_EQ(At(image, 200, 200), (Rgb{255, 255, 255}));  // the missing second value
  EXPECT_EQ(At(image, 280, 100), (Rgb{255, 0, 0}));    // the third bar reaches the top
  EXPECT_EQ(At(image, 335, 70), (Rgb{0, 0, 255}));     // the pie's first half is above its centre
  EXPECT_EQ(At(image, 335, 90), (Rgb{0, 255, 0}));
}

}  // namespace
