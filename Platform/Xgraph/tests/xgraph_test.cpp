// The chart library: scenes built through the operations land on the recording canvas at the
// computed places, missing values leave gaps, the legend and the hit test answer what was drawn.
#include "Xgraph/xgraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Canvas/reccanvas.h"
#include "Env/env.h"

namespace {

constexpr std::uint32_t kRed = GCanvas_Rgb(255, 0, 0);
constexpr std::uint32_t kBlue = GCanvas_Rgb(0, 0, 255);
constexpr std::uint32_t kGreen = GCanvas_Rgb(0, 255, 0);
constexpr std::uint32_t kWhite = GCanvas_Rgb(255, 255, 255);

// 42-byte label entries as the program keeps them.
std::vector<char> Labels(const std::vector<std::string>& texts) {
  std::vector<char> block(texts.size() * 42, '\0');
  for (std::size_t i = 0; i < texts.size(); ++i) std::strncpy(&block[i * 42], texts[i].c_str(), 41);
  return block;
}

// A 400 x 300 chart whose plot is (0.1, 0.1) to (0.9, 0.9): 40..360 across and 30..270 down.
// With the data window x 0..4 and y 0..10: X(x) = 40 + 80 x, Y(y) = 270 - 24 y.
class XgraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GXgraph_Start(), STATUS_OK);
    chart_ = GXgraph_CreateChart("Chart 1", &window_);
    ASSERT_NE(chart_, 0);
    ASSERT_EQ(GXgraph_SetChartSize(chart_, 400, 300), STATUS_OK);
  }
  void TearDown() override { GXgraph_Stop(); }

  // Builds the scene with body after the plot area and the data window; then paints it.
  Status Build(const std::function<Status(GXgraphData)>& body, double xmax = 4.0, double ymax = 10.0) {
    data_ = GXgraph_RegisterDataCallback(chart_, [&, xmax, ymax](GXgraphData data, GCanvas&) {
      if (Status s = GXgraph_BeginChart(data)) return s;
      if (Status s = GXgraph_SetPlotArea(data, 0.1, 0.1, 0.9, 0.9, GXGRAPH_FRAME_ALL)) return s;
      if (Status s = GXgraph_SetDataWindow(data, 0.0, 0.0, xmax, ymax)) return s;
      return body(data);
    });
    EXPECT_NE(data_, 0);
    const Status status = GXgraph_BuildChart(chart_, device_);
    canvas_.Clear();
    GXgraph_Paint(chart_, canvas_);
    return status;
  }

  // The records of one kind and fill colour (the ground and the plot frame are white).
  std::vector<GRecord> Shapes(GRecordKind kind, std::uint32_t fill) const {
    std::vector<GRecord> out;
    for (const GRecord& r : canvas_.Records()) {
      if (r.kind == kind && r.brush.fill != GCanvasFill::Null && r.brush.colour == fill) out.push_back(r);
    }
    return out;
  }
  std::vector<GRecord> Of(GRecordKind kind) const {
    std::vector<GRecord> out;
    for (const GRecord& r : canvas_.Records()) {
      if (r.kind == kind) out.push_back(r);
    }
    return out;
  }
  const GRecord* Text(const std::string& text) const {
    for (const GRecord& r : canvas_.Records()) {
      if (r.kind == GRecordKind::Text && r.text == text) return &r;
    }
    return nullptr;
  }

  int window_ = 0;
  GXgraphChart chart_ = 0;
  GXgraphData data_ = 0;
  GRecordCanvas device_{96.0};
  GRecordCanvas canvas_{96.0};
};

const double kX[] = {1, 2, 3, 4};

TEST_F(XgraphTest, BarsStandAtTheirCategoriesAndMissingValuesLeaveGaps) {
  const double y[] = {2, 5, 7, 10};
  const std::uint8_t missing[] = {0, 0, 1, 0};
  GXgraphItem bars = 0;
  ASSERT_EQ(Build([&](GXgraphData d) {
              const GXgraphBlock block = GXgraph_MakeDataBlock(d, kX, y, missing, 4);
              bars = GXgraph_Bars(d, block, 0.5, 0, GXGRAPH_BARS, kRed, -1, 0);
              return bars != 0 ? STATUS_OK : STATUS_FAILURE;
            }),
            STATUS_OK);
  const auto rects = Shapes(GRecordKind::Rectangle, kRed);
  ASSERT_EQ(rects.size(), 3u);  // the missing third value draws nothing
  EXPECT_EQ(rects[0].rect, (GCanvasRect{100, 222, 140, 270}));
  EXPECT_EQ(rects[1].rect, (GCanvasRect{180, 150, 220, 270}));
  EXPECT_EQ(rects[2].rect, (GCanvasRect{340, 30, 380, 270}));

  int category = -2, series = -2;
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 200, 200, &category, &series), bars);
  EXPECT_EQ(category, 1);
  EXPECT_EQ(series, 0);
  EXPECT_EQ(GXgraph_ItemKind(chart_, bars), GXGRAPH_KIND_BARS);
  // Over the gap of the missing value nothing answers.
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 280, 260, &category, &series), 0);
  EXPECT_EQ(category, -1);
}

TEST_F(XgraphTest, HorizontalBarsTakeTheirPositionsFromY) {
  // Categories on the vertical axis: the program gives (value, position) pairs.
  const double values[] = {1, 3};
  const double positions[] = {1, 2};
  ASSERT_EQ(Build(
                [&](GXgraphData d) {
                  const GXgraphBlock block = GXgraph_MakeDataBlock(d, values, positions, nullptr, 2);
                  return GXgraph_Bars(d, block, 1.0, 0, GXGRAPH_BARS + GXGRAPH_BARS_HORIZONTAL, kRed, -1, 0) != 0
                             ? STATUS_OK
                             : STATUS_FAILURE;
                },
                4.0, 3.0),
            STATUS_OK);
  // Y(y) = 270 - 80 y here.
  const auto rects = Shapes(GRecordKind::Rectangle, kRed);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].rect, (GCanvasRect{40, 150, 120, 230}));
  EXPECT_EQ(rects[1].rect, (GCanvasRect{40, 70, 280, 150}));
}

TEST_F(XgraphTest, SeveralSeriesOfBarsGroupedStackedAndDeep) {
  // Two categories of two series, category-major: (1, 4) then (2, missing).
  const double x[] = {1, 2};
  const double y[] = {1, 4, 2, 3};
  const std::uint8_t missing[] = {0, 0, 0, 1};
  const std::uint32_t fills[] = {kRed, kBlue};
  const int hatches[] = {-1, -1};
  const int seconds[] = {0, 0};
  struct Case {
    int mode;
    double width;
    std::vector<GCanvasRect> red, blue;
  };
  const Case cases[] = {
      // side by side, each 0.4 wide around the category
      {GXGRAPH_MULTI_GROUPED, 0.4, {{88, 246, 120, 270}, {168, 222, 200, 270}}, {{120, 174, 152, 270}}},
      // blue on top of red; the missing value adds nothing
      {GXGRAPH_MULTI_STACKED, 0.6, {{96, 246, 144, 270}, {176, 222, 224, 270}}, {{96, 150, 144, 246}}},
      // blue one step back: moved right and up by 0.25 x 0.6 category units (12 units)
      {GXGRAPH_MULTI_DEEP, 0.6, {{96, 246, 144, 270}, {176, 222, 224, 270}}, {{108, 162, 156, 258}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(Build([&](GXgraphData d) {
                const GXgraphBlock block = GXgraph_MakeMultiDataBlock(d, x, y, missing, 2, 2);
                return GXgraph_MultiBars(d, block, c.width, 0, GXGRAPH_BARS, c.mode, fills, hatches, seconds) != 0
                           ? STATUS_OK
                           : STATUS_FAILURE;
              }),
              STATUS_OK);
    std::vector<GCanvasRect> red, blue;
    for (const GRecord& r : Shapes(GRecordKind::Rectangle, kRed)) red.push_back(r.rect);
    for (const GRecord& r : Shapes(GRecordKind::Rectangle, kBlue)) blue.push_back(r.rect);
    EXPECT_EQ(red, c.red);
    EXPECT_EQ(blue, c.blue);
  }
  // In the stacked chart the upper part of the first category is series 1.
  ASSERT_EQ(Build([&](GXgraphData d) {
              const GXgraphBlock block = GXgraph_MakeMultiDataBlock(d, x, y, missing, 2, 2);
              return GXgraph_MultiBars(d, block, 0.6, 0, GXGRAPH_BARS, GXGRAPH_MULTI_STACKED, fills, hatches,
                                       seconds) != 0
                         ? STATUS_OK
                         : STATUS_FAILURE;
            }),
            STATUS_OK);
  int category = -1, series = -1;
  EXPECT_NE(GXgraph_HitTestAt(chart_, 120, 200, &category, &series), 0);
  EXPECT_EQ(category, 0);
  EXPECT_EQ(series, 1);
}

TEST_F(XgraphTest, ThreeDimensionalBarsShowTopAndSide) {
  const double y[] = {5};
  ASSERT_EQ(Build([&](GXgraphData d) {
              const GXgraphBlock block = GXgraph_MakeDataBlock(d, kX, y, nullptr, 1);
              return GXgraph_Bars(d, block, 0.5, GXGRAPH_EDGES_ALL, GXGRAPH_BARS + GXGRAPH_BARS_3D, kRed, -1, 0) != 0
                         ? STATUS_OK
                         : STATUS_FAILURE;
            }),
            STATUS_OK);
  // Front face, then the top and the side 0.25 x 0.5 category units (10 units) deep.
  ASSERT_EQ(Shapes(GRecordKind::Rectangle, kRed).size(), 1u);
  const auto faces = Of(GRecordKind::Polygon);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].points, (std::vector<GCanvasPoint>{{100, 150}, {110, 140}, {150, 140}, {140, 150}}));
  EXPECT_EQ(faces[1].points, (std::vector<GCanvasPoint>{{140, 150}, {150, 140}, {150, 260}, {140, 270}}));
  EXPECT_EQ(faces[1].pen.colour, 0u);
}

TEST_F(XgraphTest, LinesBreakAtMissingValuesAndMarkersSkipThem) {
  const double y[] = {1, 2, 3, 4};
  const std::uint8_t missing[] = {0, 0, 1, 0};
  GXgraphItem line = 0;
  ASSERT_EQ(Build([&](GXgraphData d) {
              const GXgraphBlock block = GXgraph_MakeDataBlock(d, kX, y, missing, 4);
              GXgraph_SetLineAttributes(d, 1, 2, 12);
              line = GXgraph_LineMarkers(d, block, GXGRAPH_MARKER_BOX, 9, 2, 0);
              return line != 0 ? STATUS_OK : STATUS_FAILURE;
            }),
            STATUS_OK);
  const auto lines = Of(GRecordKind::Polyline);
  ASSERT_EQ(lines.size(), 1u);  // points 1 and 2; point 4 stands alone
  EXPECT_EQ(lines[0].points, (std::vector<GCanvasPoint>{{120, 246}, {200, 222}}));
  EXPECT_EQ(lines[0].pen.style, GCanvasLineStyle::Dash);
  EXPECT_EQ(lines[0].pen.colour, kRed);
  EXPECT_EQ(lines[0].pen.width, 3);  // 2 points at 96 per inch
  const auto markers = Shapes(GRecordKind::Rectangle, kBlue);
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(markers[2].rect.left + markers[2].rect.right, 2 * 360 + 1);  // centred on X(4) = 360

  int category = -1, series = -1;
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 165, 232, &category, &series), line);  // on the segment, nearer point 1
  EXPECT_EQ(category, 1);
  EXPECT_EQ(GXgraph_ItemKind(chart_, line), GXGRAPH_KIND_LINES);
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 280, 200, &category, &series), 0);  // across the gap
}

TEST_F(XgraphTest, DenseLinesKeepEachColumnsExtremesAndClipOnlyWhatReachesOut) {
  // 400 points over 320 columns: x 0.01 apart is 0.8 of a unit. A spike at one point must stay.
  std::vector<double> x(400), y(400, 5.0);
  for (int i = 0; i < 400; ++i) x[i] = 0.01 * (i + 1);
  y[200] = 9.5;
  ASSERT_EQ(Build([&](GXgraphData d) {
              const GXgraphBlock block = GXgraph_MakeDataBlock(d, x.data(), y.data(), nullptr, 400);
              return GXgraph_Line(d, block, 0, 0) != 0 ? STATUS_OK : STATUS_FAILURE;
            }),
            STATUS_OK);
  std::size_t points = 0;
  int top = 1000;
  for (const GRecord& r : Of(GRecordKind::Polyline)) {
    points += r.points.size();
    for (const GCanvasPoint& p : r.points) top = std::min(top, p.y);
  }
  EXPECT_EQ(top, 270 - 228);  // Y(9.5)
  EXPECT_LE(points, 2u * 321u + 400u / 47u);  // two a column, pieces sharing their ends
  EXPECT_TRUE(Of(GRecordKind::Clip).empty());

  // The same up the vertical axis (a horizontal chart: positions 1..1000 on y over 240 rows).
  std::vector<double> positions(1000), values(1000, 5.0);
  for (int i = 0; i < 1000; ++i) {
    positions[i] = i + 1;
    values[i] = 2 + i % 7;  // a different column at every point
  }
  values[500] = 9.5;
  ASSERT_EQ(Build(
                [&](GXgraphData d) {
                  const GXgraphBlock block = GXgraph_MakeDataBlock(d, values.data(), positions.data(), nullptr, 1000);
                  return GXgraph_Line(d, block, 0, 0) != 0 ? STATUS_OK : STATUS_FAILURE;
                },
                10.0, 1001.0),
            STATUS_OK);
  points = 0;
  int right = 0;
  for (const GRecord& r : Of(GRecordKind::Polyline)) {
    points += r.points.size();
    for (const GCanvasPoint& p : r.points) right = std::max(right, p.x);
  }
  EXPECT_EQ(right, 40 + 304);  // X(9.5) with x 0..10 over 320 units
  EXPECT_LE(points, 2u * 241u + 1000u / 47u);

  // A value above the data window: the line is clipped to the plot.
  y[10] = 12.0;
  ASSERT_EQ(Build([&](GXgraphData d) {
              const GXgraphBlock block = GXgraph_MakeDataBlock(d, x.data(), y.data(), nullptr, 400);
              return GXgraph_Line(d, block, 0, 0) != 0 ? STATUS_OK : STATUS_FAILURE;
            }),
            STATUS_OK);
  const auto clips = Of(GRecordKind::Clip);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].rect, (GCanvasRect{40, 30, 361, 271}));
}

TEST_F(XgraphTest, ScatterMarkersHollowOrFilledJoinedOrNot) {
  const double y[] = {1, 2, 3, 4};
  const std::uint8_t missing[] = {0, 1, 0, 0};
  struct Case {
    int hollow, joined;
    std::size_t polylines;
    GCanvasFill fill;
  };
  for (const Case c : {Case{0, 0, 0, GCanvasFill::Solid}, Case{1, 1, 2, GCanvasFill::Null}}) {
    GXgraphItem item = 0;
    ASSERT_EQ(Build([&](GXgraphData d) {
                const GXgraphBlock block = GXgraph_MakeDataBlock(d, kX, y, missing, 4);
                item = GXgraph_Markers(d, block, GXGRAPH_MARKER_DIAMOND, 13, 3, c.hollow, c.joined);
                return item != 0 ? STATUS_OK : STATUS_FAILURE;
              }),
              STATUS_OK);
    // Diamonds of half-width 3 points (4 units) around (120, 246), (280, 198) and (360, 174).
    const auto diamonds = Of(GRecordKind::Polygon);
    ASSERT_EQ(diamonds.size(), 3u);
    EXPECT_EQ(diamonds[1].points,
              (std::vector<GCanvasPoint>{{280, 194}, {284, 198}, {280, 202}, {276, 198}}));
    EXPECT_EQ(diamonds[1].pen.colour, GCanvas_Rgb(255, 0, 255));
    EXPECT_EQ(diamonds[1].brush.fill, c.fill);
    // Joined: the point before the gap stands alone, the two after it are one line.
    std::size_t polylines = Of(GRecordKind::Polyline).size();
    EXPECT_EQ(polylines + (c.joined ? 1 : 0), c.polylines) << c.joined;
    int category = -1, series = -1;
    EXPECT_EQ(GXgraph_HitTestAt(chart_, 282, 199, &category, &series), item);
    EXPECT_EQ(category, 2);
  }
}

TEST_F(XgraphTest, StackedLinesStandOnTheSeriesBelow) {
  const double x[] = {1, 2};
  const double y[] = {1, 2, 3, 1};
  const int pens[] = {0, 0};
  const int weights[] = {0, 0};
  const int colours[] = {12, 9};
  ASSERT_EQ(Build([&](GXgraphData d) {
              const GXgraphBlock block = GXgraph_MakeMultiDataBlock(d, x, y, nullptr, 2, 2);
              return GXgraph_StackedLines(d, block, 0, pens, weights, colours) != 0 ? STATUS_OK : STATUS_FAILURE;
            }),
            STATUS_OK);
  const auto lines = Of(GRecordKind::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].points, (std::vector<GCanvasPoint>{{120, 246}, {200, 198}}));
  EXPECT_EQ(lines[1].points, (std::vector<GCanvasPoint>{{120, 198}, {200, 174}}));  // 1 + 2, 3 + 1
  EXPECT_EQ(lines[1].pen.colour, kBlue);
}

TEST_F(XgraphTest, AxesTickAtEveryStepWithNumbersAndThinnedTexts) {
  const auto labels = Labels({"North", "East", ""});
  GXgraphItem yAxis = 0, xAxis = 0, numbers = 0, texts = 0, title = 0;
  ASSERT_EQ(Build([&](GXgraphData d) {
              GXgraph_SetLineAttributes(d, 0, 0, 0);
              yAxis = GXgraph_VerticalAxis(d, 2.5, 0, GXGRAPH_EDGE_LEFT);
              xAxis = GXgraph_HorizontalAxis(d, 2.0, 0, GXGRAPH_EDGE_BOTTOM);
              GXgraph_SetTextAttributes(d, 0, "Arial", 10.0, 0);
              numbers = GXgraph_AxisNumbers(d, GXGRAPH_AXIS_VERTICAL, 1);
              texts = GXgraph_AxisTexts(d, GXGRAPH_AXIS_HORIZONTAL, labels.data(), 3);
              title = GXgraph_AxisTitle(d, GXGRAPH_AXIS_HORIZONTAL, "Region");
              return yAxis && xAxis && numbers && texts && title ? STATUS_OK : STATUS_FAILURE;
            }),
            STATUS_OK);
  // Numbers 0.0 .. 10.0 centred on Y(v), their right edge a tick (3 points) and a gap (2 points)
  // left of the axis; 10 points at 96 per inch: cells 15 units high, 8 units a character.
  const char* expected[] = {"0.0", "2.5", "5.0", "7.5", "10.0"};
  for (int k = 0; k < 5; ++k) {
    const GRecord* r = Text(expected[k]);
    ASSERT_NE(r, nullptr) << expected[k];
    const int width = static_cast<int>(std::strlen(expected[k])) * 8;
    EXPECT_NEAR(r->points[0].x, 40 - 6.7 - width, 1);
    EXPECT_NEAR(r->points[0].y, 270 - 60 * k - 7, 1);
  }
  // The category axis's step is 2: label k stands at x = 2 (k + 1), the empty entry is not drawn.
  const GRecord* north = Text("North");
  const GRecord* east = Text("East");
  ASSERT_TRUE(north && east);
  EXPECT_EQ(north->points[0].x, 200 - 20);
  EXPECT_EQ(east->points[0].x, 360 - 16);
  EXPECT_NEAR(north->points[0].y, 270 + 6.7, 1);
  // The title below the labels, centred on the plot.
  const GRecord* region = Text("Region");
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->points[0].x, 200 - 24);
  EXPECT_GT(region->points[0].y, north->points[0].y + 15);
  // Ticks: the vertical axis has 5 and the horizontal 3 besides the two axis lines.
  EXPECT_EQ(Of(GRecordKind::Line).size(), 2u + 5u + 3u);

  int category = 0, series = 0;
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 40, 100, &category, &series), yAxis);
  EXPECT_EQ(GXgraph_ItemKind(chart_, yAxis), GXGRAPH_KIND_AXIS);
  EXPECT_EQ(GXgraph_HitTestAt(chart_, north->points[0].x + 2, 280, &category, &series), texts);
  EXPECT_EQ(GXgraph_ItemKind(chart_, texts), GXGRAPH_KIND_AXIS_LABELS);
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 20, 150, &category, &series), numbers);
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 200, region->points[0].y + 5, &category, &series), title);
  EXPECT_EQ(GXgraph_ItemKind(chart_, title), GXGRAPH_KIND_TITLE);
}

TEST_F(XgraphTest, AxisNumbersGroupTheirThousandsWhenAsked) {
  ASSERT_EQ(GEnv_Init(), STATUS_OK);  // the user's number symbols
  for (const bool group : {true, false}) {
    GXgraph_SetNumberGrouping(group);
    ASSERT_EQ(Build(
                  [&](GXgraphData d) {
                    GXgraph_VerticalAxis(d, 500000.0, 0, GXGRAPH_EDGE_LEFT);
                    GXgraph_SetTextAttributes(d, 0, "Arial", 10.0, 0);
                    return GXgraph_AxisNumbers(d, GXGRAPH_AXIS_VERTICAL, 0) != 0 ? STATUS_OK : STATUS_FAILURE;
                  },
                  4.0, 2000000.0),
              STATUS_OK);
    EXPECT_NE(Text(group ? "1,500,000" : "1500000"), nullptr) << group;
    EXPECT_NE(Text("0"), nullptr);
  }
}

TEST_F(XgraphTest, PieSlicesFollowTheValuesAndSkipMissingOnes) {
  const double values[] = {1, 5, 1, 2};
  const std::uint8_t missing[] = {0, 1, 0, 0};
  const std::uint32_t fills[] = {kRed, kGreen, kBlue, kGreen};
  const int seconds[] = {0, 0, 0, 0};
  const int hatches[] = {-1, -1, -1, 3};
  const double explode[] = {0, 0, 0, 0.5};
  GXgraphItem pie = 0;
  ASSERT_EQ(Build([&](GXgraphData d) {
              pie = GXgraph_Pie(d, values, missing, 4, GXGRAPH_PIE_2D, 0.0, 1, 0.5, 0.5, 0.5, fills, seconds,
                                hatches, explode);
              return pie != 0 ? STATUS_OK : STATUS_FAILURE;
            }),
            STATUS_OK);
  // Diameter 0.5 x 300 around the plot's centre (200, 150): a quarter, a quarter and a half,
  // the half moved out by half the radius along its middle (270 degrees: straight down).
  const auto slices = Of(GRecordKind::Pie);
  ASSERT_EQ(slices.size(), 3u);
  EXPECT_EQ(slices[0].rect, (GCanvasRect{125, 75, 275, 225}));
  EXPECT_DOUBLE_EQ(slices[0].start, 0.0);
  EXPECT_DOUBLE_EQ(slices[0].end, 90.0);
  EXPECT_EQ(slices[1].brush.colour, kBlue);
  EXPECT_DOUBLE_EQ(slices[1].end, 180.0);
  EXPECT_EQ(slices[2].rect, (GCanvasRect{125, 113, 275, 263}));
  EXPECT_EQ(slices[2].brush.fill, GCanvasFill::ForwardDiagonal);

  int category = -1, series = -1;
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 150, 120, &category, &series), pie);  // above left: the second slice
  EXPECT_EQ(category, 2);
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 200, 250, &category, &series), pie);
  EXPECT_EQ(category, 3);
  EXPECT_EQ(GXgraph_ItemKind(chart_, pie), GXGRAPH_KIND_SLICES);
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 130, 80, &category, &series), 0);  // outside the circle

  // Three-dimensional: an ellipse 1.4 times as wide as the diameter and 0.75 as high, its rim
  // (0.1 of the diameter deep) under the front half: here the half slice facing the viewer.
  ASSERT_EQ(Build([&](GXgraphData d) {
              pie = GXgraph_Pie(d, values, missing, 4, GXGRAPH_PIE_3D, 0.0, 1, 0.5, 0.5, 0.5, fills, seconds,
                                hatches, explode);
              return pie != 0 ? STATUS_OK : STATUS_FAILURE;
            }),
            STATUS_OK);
  const auto tops = Of(GRecordKind::Pie);
  ASSERT_EQ(tops.size(), 3u);
  EXPECT_EQ(tops[0].rect, (GCanvasRect{95, 94, 305, 206}));  // 105 by 56.25 around (200, 150)
  const auto rims = Of(GRecordKind::Polygon);
  ASSERT_EQ(rims.size(), 1u);
  int lowest = 0;
  for (const GCanvasPoint& p : rims[0].points) lowest = std::max(lowest, p.y);
  EXPECT_EQ(lowest, 150 + 28 + 56 + 15);  // moved out by 28, the height radius down and 15 deep
}

TEST_F(XgraphTest, LegendRectangleIsReadBackAndItsEntriesAnswerHits) {
  const double x[] = {1, 2};
  const double y[] = {1, 2, 3, 4};
  const std::uint32_t fills[] = {kRed, kBlue};
  const int hatches[] = {-1, -1};
  const int seconds[] = {0, 0};
  const auto texts = Labels({"Men", "Women"});
  GXgraphItem legend = 0;
  double l = 0, t = 0, r = 0, b = 0;
  ASSERT_EQ(Build([&](GXgraphData d) {
              const GXgraphBlock block = GXgraph_MakeMultiDataBlock(d, x, y, nullptr, 2, 2);
              const GXgraphItem bars =
                  GXgraph_MultiBars(d, block, 0.3, 0, GXGRAPH_BARS, GXGRAPH_MULTI_GROUPED, fills, hatches, seconds);
              GXgraph_SetTextAttributes(d, 0, "Arial", 10.0, 0);
              legend = GXgraph_Legend(d, 0.75, 0.5, 0.0, 0, GXGRAPH_FRAME_ALL, 0, texts.data(), 2, bars);
              // Read back inside the build, as the program lays out the rest after it.
              return GXgraph_GetLegendRect(d, legend, &l, &t, &r, &b);
            }),
            STATUS_OK);
  // Two entries of 15-unit text cells with a 15-unit swatch and 5 units of padding: from
  // (300, 150) 5 + 15 + 5 + "Women" (40) + 5 across and 5 + 2 x 17.5 + 2.5 down.
  EXPECT_DOUBLE_EQ(l, 0.75);
  EXPECT_DOUBLE_EQ(t, 0.5);
  EXPECT_NEAR(r * 400, 300 + 5 + 15 + 5 + 40 + 5, 1e-9);
  EXPECT_NEAR(b * 300, 150 + 5 + 2 * 17.5 + 2.5, 1e-9);
  // Swatches in the series' fills beside the texts.
  const GRecord* women = Text("Women");
  ASSERT_NE(women, nullptr);
  const auto swatches = Shapes(GRecordKind::Rectangle, kBlue);
  ASSERT_FALSE(swatches.empty());
  EXPECT_LT(swatches.back().rect.right, women->points[0].x);
  EXPECT_NEAR(swatches.back().rect.top, women->points[0].y, 1);

  int category = -1, series = -1;
  EXPECT_EQ(GXgraph_HitTestAt(chart_, women->points[0].x + 5, women->points[0].y + 5, &category, &series), legend);
  EXPECT_EQ(series, 1);
  EXPECT_EQ(GXgraph_ItemKind(chart_, legend), GXGRAPH_KIND_LEGEND);
  // The stored mouse position serves the hit test as well.
  ASSERT_EQ(GXgraph_SetMousePosition(chart_, women->points[0].x + 5, women->points[0].y + 5), STATUS_OK);
  EXPECT_EQ(GXgraph_HitTest(chart_, &category, &series), legend);
}

TEST_F(XgraphTest, LegendInRowsWrapsAtTheChartsRightEdge) {
  // Entries of 15 + 5 + 24 units and 10 apart, side by side from x 205: three fit before 396,
  // the fourth starts a second row.
  const auto texts = Labels({"AAA", "BBB", "CCC", "DDD"});
  double l = 0, t = 0, r = 0, b = 0;
  ASSERT_EQ(Build([&](GXgraphData d) {
              GXgraph_SetTextAttributes(d, 0, "Arial", 10.0, 0);
              const GXgraphItem legend = GXgraph_Legend(d, 0.5, 0.0, 0.0, 0, GXGRAPH_FRAME_LINE, 1, texts.data(), 4, 0);
              return GXgraph_GetLegendRect(d, legend, &l, &t, &r, &b);
            }),
            STATUS_OK);
  const GRecord* first = Text("AAA");
  const GRecord* third = Text("CCC");
  const GRecord* fourth = Text("DDD");
  ASSERT_TRUE(first && third && fourth);
  EXPECT_EQ(third->points[0].y, first->points[0].y);
  EXPECT_GT(third->points[0].x, first->points[0].x);
  EXPECT_EQ(fourth->points[0].x, first->points[0].x);
  EXPECT_GT(fourth->points[0].y, first->points[0].y);
  EXPECT_LE(r, 0.99);
  EXPECT_NEAR(b * 300, 5 + 2 * 17.5 + 2.5, 1e-9);
}

TEST_F(XgraphTest, UprightAxisTitleStandsClearOfTheLabels) {
  // Categories up the vertical axis with their title turned upright left of them.
  const auto labels = Labels({"Northern region", "East"});
  GXgraphItem title = 0;
  ASSERT_EQ(Build([&](GXgraphData d) {
              GXgraph_SetPlotArea(d, 0.5, 0.1, 0.9, 0.9, GXGRAPH_FRAME_ALL);
              GXgraph_VerticalAxis(d, 4.0, 0, GXGRAPH_EDGE_LEFT);
              GXgraph_SetTextAttributes(d, 0, "Arial", 10.0, 0);
              GXgraph_AxisTexts(d, GXGRAPH_AXIS_VERTICAL, labels.data(), 2);
              title = GXgraph_AxisTitle(d, GXGRAPH_AXIS_VERTICAL, "Region");
              return title != 0 ? STATUS_OK : STATUS_FAILURE;
            }),
            STATUS_OK);
  const GRecord* region = Text("Region");
  const GRecord* north = Text("Northern region");
  ASSERT_TRUE(region && north);
  EXPECT_DOUBLE_EQ(region->start, 90.0);
  // Turned about its top left: the cell spans x .. x + 15 and reaches up from y.
  EXPECT_LE(region->points[0].x + 15, north->points[0].x);
  EXPECT_NEAR(region->points[0].y - 48 / 2.0, 150, 1);  // centred on the plot's height
  int category = 0, series = 0;
  EXPECT_EQ(GXgraph_HitTestAt(chart_, region->points[0].x + 7, 150, &category, &series), title);
}

TEST_F(XgraphTest, FreeTextsAlignAndTakeNewTexts) {
  GXgraphItem title = 0, footnote = 0;
  ASSERT_EQ(Build([&](GXgraphData d) {
              GXgraph_SetTextAttributes(d, 12, "Arial", 10.0, GXGRAPH_TEXT_BOLD);
              title = GXgraph_AddText(d, 0.5, 0.0, GXGRAPH_ALIGN_CENTRE | GXGRAPH_ALIGN_TOP, 0, "Sex: Men");
              footnote = GXgraph_AddText(d, 0.0, 1.0, GXGRAPH_ALIGN_LEFT | GXGRAPH_ALIGN_BOTTOM,
                                         GXGRAPH_TEXT_INSIDE, "population.qxt");
              return title && footnote ? STATUS_OK : STATUS_FAILURE;
            }),
            STATUS_OK);
  const GRecord* t = Text("Sex: Men");
  const GRecord* f = Text("population.qxt");
  ASSERT_TRUE(t && f);
  EXPECT_EQ(t->points[0], (GCanvasPoint{200 - 32, 0}));
  EXPECT_TRUE(t->font.bold);
  EXPECT_EQ(t->textColour, kRed);
  EXPECT_EQ(f->points[0], (GCanvasPoint{0, 300 - 15}));

  ASSERT_EQ(GXgraph_SetItemText(data_, title, "Sex: Women"), STATUS_OK);
  canvas_.Clear();
  GXgraph_Paint(chart_, canvas_);
  ASSERT_NE(Text("Sex: Women"), nullptr);
  EXPECT_EQ(Text("Sex: Women")->points[0].x, 200 - 40);
  int category = 0, series = 0;
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 200, 5, &category, &series), title);
  EXPECT_EQ(GXgraph_HitTestAt(chart_, 200, 100, &category, &series), 0);
}

TEST_F(XgraphTest, DrawingIntoALargerTargetKeepsTheProportions) {
  const double y[] = {5};
  ASSERT_EQ(Build([&](GXgraphData d) {
              const GXgraphBlock block = GXgraph_MakeDataBlock(d, kX, y, nullptr, 1);
              GXgraph_SetTextAttributes(d, 0, "Arial", 10.0, 0);
              GXgraph_AddText(d, 0.0, 0.0, GXGRAPH_ALIGN_LEFT | GXGRAPH_ALIGN_TOP, 0, "T");
              return GXgraph_Bars(d, block, 0.5, 0, GXGRAPH_BARS, kRed, -1, 0) != 0 ? STATUS_OK : STATUS_FAILURE;
            }),
            STATUS_OK);
  // A page at 600 units per inch: twice the chart's size, offset by (100, 50).
  GRecordCanvas page(600.0);
  ASSERT_EQ(GXgraph_Draw(chart_, page, {100, 50, 900, 650}), STATUS_OK);
  std::vector<GCanvasRect> bars;
  double points = 0;
  for (const GRecord& r : page.Records()) {
    if (r.kind == GRecordKind::Rectangle && r.brush.colour == kRed) bars.push_back(r.rect);
    if (r.kind == GRecordKind::Text) points = r.font.points;
  }
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_EQ(bars[0], (GCanvasRect{100 + 200, 50 + 300, 100 + 280, 50 + 540}));
  // 10 points on a 96-per-inch chart, twice as large, on a 600-per-inch page.
  EXPECT_NEAR(points, 10.0 * 2 * 96 / 600, 1e-9);
}

TEST_F(XgraphTest, RefusalsChangeNothing) {
  ASSERT_EQ(Build([&](GXgraphData d) {
              struct Area {
                double l, t, r, b;
              };
              for (const Area a : {Area{0.5, 0.1, 0.5, 0.9}, Area{0.1, 0.9, 0.9, 0.1}, Area{-0.1, 0, 1, 1},
                                   Area{0, 0, 1.2, 1}, Area{NAN, 0, 1, 1}}) {
                EXPECT_EQ(GXgraph_SetPlotArea(d, a.l, a.t, a.r, a.b, 0), GXGRAPH_STATUS_BAD_VALUE);
              }
              EXPECT_EQ(GXgraph_SetDataWindow(d, 1, 0, 1, 1), GXGRAPH_STATUS_BAD_VALUE);
              EXPECT_EQ(GXgraph_SetDataWindow(d, 0, 0, 1, INFINITY), GXGRAPH_STATUS_BAD_VALUE);
              GCanvasRect plot;
              EXPECT_EQ(GXgraph_GetPlotRect(d, &plot), STATUS_OK);
              EXPECT_EQ(plot, (GCanvasRect{40, 30, 360, 270}));

              const double y[] = {1};
              const GXgraphBlock one = GXgraph_MakeDataBlock(d, kX, y, nullptr, 1);
              const GXgraphBlock many = GXgraph_MakeMultiDataBlock(d, kX, kX, nullptr, 2, 2);
              EXPECT_EQ(GXgraph_MakeDataBlock(d, kX, nullptr, nullptr, 1), 0);
              EXPECT_EQ(GXgraph_MakeDataBlock(d, kX, y, nullptr, 0), 0);
              EXPECT_EQ(GXgraph_MakeMultiDataBlock(d, kX, y, nullptr, 1 << 20, 1 << 20), 0);  // never read
              EXPECT_EQ(GXgraph_Line(d, many, 0, 0), 0);  // one series only
              EXPECT_EQ(GXgraph_Line(d, 9999, 0, 0), 0);
              EXPECT_EQ(GXgraph_Bars(d, one, 0.0, 0, GXGRAPH_BARS, kRed, -1, 0), 0);
              EXPECT_EQ(GXgraph_MultiBars(d, many, 0.5, 0, GXGRAPH_BARS, 0, nullptr, nullptr, nullptr), 0);
              EXPECT_EQ(GXgraph_VerticalAxis(d, 0.0, 0, GXGRAPH_EDGE_LEFT), 0);
              EXPECT_EQ(GXgraph_VerticalAxis(d, 1e-9, 0, GXGRAPH_EDGE_LEFT), 0);  // a billion ticks
              EXPECT_EQ(GXgraph_AxisNumbers(d, GXGRAPH_AXIS_VERTICAL, 0), 0);     // no axis yet
              const GXgraphItem line = GXgraph_Line(d, one, 0, 0);
              EXPECT_EQ(GXgraph_SetItemText(d, line, "x"), GXGRAPH_STATUS_BAD_VALUE);
              EXPECT_EQ(GXgraph_SetItemText(d, 77, "x"), GXGRAPH_STATUS_BAD_HANDLE);
              EXPECT_EQ(GXgraph_GetLegendRect(d, line, nullptr, nullptr, nullptr, nullptr), GXGRAPH_STATUS_BAD_VALUE);
              EXPECT_EQ(GXgraph_FreeDataBlock(one), STATUS_OK);
              EXPECT_EQ(GXgraph_FreeDataBlock(one), GXGRAPH_STATUS_BAD_HANDLE);
              return STATUS_OK;
            }),
            STATUS_OK);
  // A failing build reports its status; what was made before stays.
  EXPECT_EQ(Build([&](GXgraphData d) {
              GXgraph_AddText(d, 0.5, 0.5, 0, 0, "kept");
              return STATUS_NO_MEMORY;
            }),
            STATUS_NO_MEMORY);
  EXPECT_NE(Text("kept"), nullptr);
}

TEST_F(XgraphTest, HandlesWindowsAndTheLibraryLife) {
  const GXgraphData data = GXgraph_RegisterDataCallback(chart_, [](GXgraphData, GCanvas&) { return STATUS_OK; });
  ASSERT_NE(data, 0);
  EXPECT_EQ(GXgraph_WindowOfChart(chart_), &window_);
  EXPECT_EQ(GXgraph_WindowOfData(data), &window_);
  EXPECT_EQ(GXgraph_DataOfWindow(&window_), data);
  EXPECT_EQ(GXgraph_ChartOfData(data), chart_);
  EXPECT_EQ(GXgraph_RegisterDataCallback(chart_, {}), 0);
  EXPECT_EQ(GXgraph_Start(), GXGRAPH_STATUS_BAD_VALUE);  // already started
  EXPECT_EQ(GXgraph_SetChartSize(chart_, 0, 10), GXGRAPH_STATUS_BAD_VALUE);

  // A chart's blocks go with it.
  const double y[] = {1};
  const GXgraphBlock block = GXgraph_MakeDataBlock(data, kX, y, nullptr, 1);
  ASSERT_NE(block, 0);
  ASSERT_EQ(GXgraph_DestroyChart(chart_), STATUS_OK);
  EXPECT_EQ(GXgraph_FreeDataBlock(block), GXGRAPH_STATUS_BAD_HANDLE);
  EXPECT_EQ(GXgraph_DestroyChart(chart_), GXGRAPH_STATUS_BAD_HANDLE);
  EXPECT_EQ(GXgraph_DataOfWindow(&window_), 0);
  GRecordCanvas canvas;
  EXPECT_EQ(GXgraph_BuildChart(chart_, canvas), GXGRAPH_STATUS_BAD_HANDLE);

  // After stop nothing answers; a new start begins afresh.
  GXgraph_Stop();
  EXPECT_FALSE(GXgraph_IsStarted());
  EXPECT_EQ(GXgraph_CreateChart("c", nullptr), 0);
  ASSERT_EQ(GXgraph_Start(), STATUS_OK);
  EXPECT_NE(GXgraph_CreateChart("c", nullptr), 0);
}

TEST_F(XgraphTest, PrintAndCopyGoThroughThePlatformHooks) {
  EXPECT_EQ(GXgraph_Copy(chart_), GXGRAPH_STATUS_NO_HOOK);
  EXPECT_EQ(GXgraph_Print(chart_), GXGRAPH_STATUS_NO_HOOK);
  GXgraph_Stop();
  int copied = 0;
  std::string printedTitle;
  GXgraphPlatform platform;
  platform.copy = [&](int w, int h, const GXgraphDraw& draw) {
    GRecordCanvas picture;
    draw(picture);
    copied = w * 10000 + h;
    return !picture.Records().empty();
  };
  platform.print = [&](const std::string& title, int, int, const GXgraphDraw&) {
    printedTitle = title;
    return STATUS_CANCELLED;
  };
  ASSERT_EQ(GXgraph_Start(platform), STATUS_OK);
  const GXgraphChart chart = GXgraph_CreateChart("Population", nullptr);
  GXgraph_SetChartSize(chart, 320, 200);
  EXPECT_EQ(GXgraph_Copy(chart), STATUS_OK);
  EXPECT_EQ(copied, 320 * 10000 + 200);
  EXPECT_EQ(GXgraph_Print(chart), STATUS_CANCELLED);
  EXPECT_EQ(printedTitle, "Population");
  EXPECT_EQ(GXgraph_Copy(chart + 1), GXGRAPH_STATUS_BAD_HANDLE);
}

TEST_F(XgraphTest, SceneDescriptionGivesWhereEachBarSliceAndTextLies) {
  const double y[] = {2, 5};
  const std::uint8_t missing[] = {0, 1};
  const double values[] = {1, 3};
  const std::uint32_t fills[] = {kBlue, kGreen};
  const int zeros[] = {0, 0};
  const int hatches[] = {-1, -1};
  const double explode[] = {0, 0};
  const auto texts = Labels({"Men", "Women"});
  ASSERT_EQ(Build([&](GXgraphData d) {
              const GXgraphBlock block = GXgraph_MakeDataBlock(d, kX, y, missing, 2);
              GXgraph_Bars(d, block, 0.5, 0, GXGRAPH_BARS, kRed, -1, 0);
              GXgraph_Pie(d, values, nullptr, 2, GXGRAPH_PIE_2D, 0.0, 1, 0.2, 0.8, 0.2, fills, zeros, hatches, explode);
              GXgraph_SetTextAttributes(d, 0, "Arial", 10.0, 0);
              GXgraph_Legend(d, 0.0, 0.0, 0.0, 0, 0, 0, texts.data(), 2, 0);
              GXgraph_AddText(d, 0.5, 0.0, 6, 0, "Title");
              return STATUS_OK;
            }),
            STATUS_OK);
  const std::string scene = GXgraph_DescribeScene(chart_);
  for (const char* line : {"size 400x300\n", "plot 40,30 360,270\n", "window x 0..4 y 0..10\n",
                           "item 1 kind 2 bars\n  bar 0 0 100,222 140,270 #FF0000\n", "item 2 kind 20 pie\n",
                           "  slice 1 90..360 probe 283,91 #00FF00\n", "item 3 kind 3 legend\n",
                           "  entry 1 \"Women\"\n", "item 4 kind 12 text\n  text 180,0 220,15 \"Title\"\n"}) {
    EXPECT_NE(scene.find(line), std::string::npos) << line << "\nin\n" << scene;
  }
  EXPECT_EQ(scene.find("bar 1 0"), std::string::npos);  // the missing value
  EXPECT_EQ(GXgraph_DescribeScene(chart_ + 1), "");
}

TEST(XgraphPalette, IndicesAndColoursRoundTrip) {
  for (int i = 0; i < GXGRAPH_PALETTE_SIZE; ++i) {
    EXPECT_EQ(GXgraph_PaletteIndex(GXgraph_PaletteRgb(i)), i) << i;
  }
  // The default series colours of the program come first: red, green, blue.
  EXPECT_EQ(GXgraph_PaletteRgb(12), GCanvas_Rgb(255, 0, 0));
  EXPECT_EQ(GXgraph_PaletteRgb(10), GCanvas_Rgb(0, 255, 0));
  EXPECT_EQ(GXgraph_PaletteRgb(9), GCanvas_Rgb(0, 0, 255));
  EXPECT_EQ(GXgraph_PaletteIndex(GCanvas_Rgb(250, 10, 5)), 12);  // nearest
  EXPECT_EQ(GXgraph_PaletteRgb(20), 0u);
  EXPECT_EQ(GXgraph_PaletteRgb(-1), 0u);
}

}  // namespace
