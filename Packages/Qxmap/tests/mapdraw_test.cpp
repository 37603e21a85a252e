// Showing, classing and drawing a map on the recording canvas, the legend, labels, the mouse and
// saving label anchors.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Canvas/reccanvas.h"
#include "Map/tests/map_testutil.h"
#include "Qxmap/qxmap.h"
#include "Samples/mapgen.h"
#include "Samples/samplegen.h"

namespace {

// Number texts need the language texts: the map fixture loads them.
class QxmapPlain : public maptest::MapTest {};

QxmapArea Valued(std::int32_t key, double value, bool missing = false) {
  QxmapArea a;
  a.key = key;
  a.value = value;
  a.missing = missing ? 1 : 0;
  a.hasValue = 1;
  return a;
}

QxmapWindowData WithMode(std::int32_t mode) {
  QxmapWindowData d;
  d.options = static_cast<std::uint16_t>((d.options & ~QXMAP_OPT_PAINT_MODE) | mode);
  return d;
}

TEST_F(QxmapPlain, BreaksOfEachPaintMode) {
  // The missing value (stored as 5, as a missing cell may be) takes no part in the breaks.
  const std::vector<QxmapArea> areas = {Valued(1, 10), Valued(2, 20), Valued(3, 30), Valued(4, 5, true)};
  struct Case {
    std::int32_t mode;
    double low, high;
  } cases[] = {
      {1, 10, 30},
      {3, 20, 20},
      {4, 10, 30},
      {5, 10, 30},
      {6, 10, 30},  // modes above 5 class as Bilinear
      {7, 10, 30},
  };
  for (const Case& c : cases) {
    QxmapWindowData d = WithMode(c.mode);
    GQxmap_ComputeBreaks(&d, areas);
    EXPECT_DOUBLE_EQ(d.mean, 20) << c.mode;
    EXPECT_DOUBLE_EQ(d.lowBreak, c.low) << c.mode;
    EXPECT_DOUBLE_EQ(d.highBreak, c.high) << c.mode;
  }
  QxmapWindowData sd = WithMode(2);
  GQxmap_ComputeBreaks(&sd, areas);
  const double s = std::sqrt((1400.0 - 3600.0 / 3) / 2);
  EXPECT_NEAR(sd.lowBreak, 20 - s, 1e-9);
  EXPECT_NEAR(sd.highBreak, 20 + s, 1e-9);
}

// A missing value is painted white in every paint mode that colours areas, never in the colour
// of a class or of the scale; a present 0 keeps its class colour.
TEST_F(QxmapPlain, MissingAreasArePaintedWhite) {
  for (const std::int32_t mode : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(mode);
    std::vector<QxmapArea> areas = {Valued(1, 0), Valued(2, 20), Valued(3, 0, true)};
    QxmapWindowData d = WithMode(mode);
    d.classColours = {GCanvas_Rgb(255, 0, 0), GCanvas_Rgb(0, 255, 0), GCanvas_Rgb(0, 0, 255)};
    for (std::size_t k = 0; k < 3; ++k) d.classBrushes[k] = QxmapBrush{d.classColours[k], 0};
    GQxmap_ComputeBreaks(&d, areas);
    for (QxmapArea& a : areas) {
      a.recolour = 1;
      a.itemVisible = 1;
    }
    EXPECT_EQ(GQxmap_ChooseBrush(d, &areas[2]).colour, GCanvas_Rgb(255, 255, 255));
    EXPECT_NE(GQxmap_ChooseBrush(d, &areas[0]).colour, GCanvas_Rgb(255, 255, 255));
  }
}

TEST_F(QxmapPlain, StdDevWithoutSpreadIsZeroNeverNan) {
  // One area divides by n - 1 = 0; equal large values leave a variance below 0 after rounding.
  const std::vector<std::vector<QxmapArea>> sets = {
      {Valued(1, 42)},
      {Valued(1, 0.1), Valued(2, 0.1), Valued(3, 0.1)},
      {Valued(1, 123456.789), Valued(2, 123456.789), Valued(3, 123456.789)},
  };
  for (const auto& areas : sets) {
    QxmapWindowData d = WithMode(2);
    GQxmap_ComputeBreaks(&d, areas);
    EXPECT_FALSE(std::isnan(d.lowBreak));
    EXPECT_DOUBLE_EQ(d.lowBreak, d.mean);
    EXPECT_DOUBLE_EQ(d.highBreak, d.mean);
    EXPECT_EQ(GQxmap_ClassOf(d, d.mean), 1);
  }
}

TEST_F(QxmapPlain, ClassesAndColours) {
  QxmapWindowData d;
  d.lowBreak = 10;
  d.highBreak = 20;
  d.mean = 15;
  EXPECT_EQ(GQxmap_ClassOf(d, 10), 0);
  EXPECT_EQ(GQxmap_ClassOf(d, 10.5), 1);
  EXPECT_EQ(GQxmap_ClassOf(d, 20), 2);
  // Equal breaks: the mean is the middle class.
  d.lowBreak = d.highBreak = d.mean = 15;
  EXPECT_EQ(GQxmap_ClassOf(d, 15), 1);
  EXPECT_EQ(GQxmap_ClassOf(d, 16), 2);
  EXPECT_EQ(GQxmap_ClassOf(d, 14), 0);
  // Linear mixes low to high colour; equal breaks give the medium colour.
  d.classColours = {GCanvas_Rgb(0, 0, 0), GCanvas_Rgb(0, 255, 0), GCanvas_Rgb(200, 100, 255)};
  EXPECT_EQ(GQxmap_LinearColour(d, 15), GCanvas_Rgb(0, 255, 0));
  d.lowBreak = 0;
  d.highBreak = 20;
  d.mean = 10;
  EXPECT_EQ(GQxmap_LinearColour(d, 10), GCanvas_Rgb(100, 50, 128));
  EXPECT_EQ(GQxmap_LinearColour(d, 20), GCanvas_Rgb(200, 100, 255));
  // Bilinear: low to medium below the mean, medium to high above.
  EXPECT_EQ(GQxmap_BilinearColour(d, 5), GCanvas_Rgb(0, 128, 0));
  EXPECT_EQ(GQxmap_BilinearColour(d, 10), GCanvas_Rgb(0, 255, 0));
  EXPECT_EQ(GQxmap_BilinearColour(d, 20), GCanvas_Rgb(200, 100, 255));
}

TEST_F(QxmapPlain, NiceScaleAndRowTexts) {
  double lo = 0.5, hi = 3.7;
  std::int32_t decimals = -1;
  GQxmap_NiceScale(&lo, &hi, 3, &decimals);
  EXPECT_DOUBLE_EQ(lo, 0);
  EXPECT_DOUBLE_EQ(hi, 4);
  EXPECT_EQ(decimals, 0);
  QxmapWindowData linear = WithMode(4);
  std::vector<std::string> rows;
  for (int row = 0; row < 4; ++row) {
    std::string t;
    ASSERT_EQ(GQxmap_FormatLegendText(linear, &t, lo, hi, decimals, row, 4), STATUS_OK);
    rows.push_back(t);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"0", "1", "3", "4"}));

  QxmapWindowData classes = WithMode(1);
  classes.lowBreak = 10;
  classes.highBreak = 20;
  rows.clear();
  for (int row = 0; row < 3; ++row) {
    std::string t;
    ASSERT_EQ(GQxmap_FormatLegendText(classes, &t, 0, 30, 0, row, 3), STATUS_OK);
    rows.push_back(t);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"0 <= x <= 10", "10 < x < 20", "20 <= x <= 30"}));
  QxmapWindowData average = WithMode(3);
  average.lowBreak = average.highBreak = average.mean = 12.5;
  std::string middle;
  ASSERT_EQ(GQxmap_FormatLegendText(average, &middle, 0, 30, 0, 1, 3), STATUS_OK);
  EXPECT_EQ(middle, "x = 12.50000");

  // Nothing to show: all missing in a continuous mode, or no area with a key.
  double a = 0, b = 0;
  EXPECT_FALSE(GQxmap_LegendRange(linear, {Valued(1, 5, true), Valued(2, 7, true)}, &a, &b));
  EXPECT_FALSE(GQxmap_LegendRange(classes, {Valued(-1, 5), Valued(0xFFFE, 3)}, &a, &b));
  EXPECT_TRUE(GQxmap_LegendRange(classes, {Valued(1, 5, true), Valued(2, 7), Valued(3, 9)}, &a, &b));
  EXPECT_DOUBLE_EQ(a, 7);  // the missing value is no 0
  EXPECT_DOUBLE_EQ(b, 9);
}

// A shape block of rings (client pixels): each ring a list of x, y pairs.
std::vector<std::int32_t> Shape(const std::vector<std::vector<std::int32_t>>& rings) {
  std::int32_t points = 0;
  for (const auto& r : rings) points += static_cast<std::int32_t>(r.size() / 2);
  const auto parts = static_cast<std::int32_t>(rings.size());
  std::vector<std::int32_t> s{QXMAP_SHAPE_MAGIC, 0, points, parts};
  for (const auto& r : rings) s.insert(s.end(), r.begin(), r.end());
  if (parts > 1)
    for (const auto& r : rings) s.push_back(static_cast<std::int32_t>(r.size() / 2));
  s[1] = static_cast<std::int32_t>(4 * s.size());
  return s;
}

std::vector<std::int32_t> Square(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  return {l, t, r, t, r, b, l, b};
}

bool Overlaps(const QxmapRect& a, const QxmapRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool CentreIn(const QxmapRect& r, const std::vector<std::int32_t>& shape) {
  return GQxmap_PointInShape(shape, QxmapPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

TEST(QxmapLabelPlacement, LabelsMoveOffEachOtherInsideTheirAreasOrAreNotShown) {
  const QxmapRect map{0, 0, 400, 300};
  // A ring around an enclave, both labels anchored at the enclave's middle (the ring's anchor
  // lies in its hole): the enclave keeps its place, the ring's label goes into the ring.
  const auto enclave = Shape({Square(100, 100, 300, 200)});
  const auto ring = Shape({Square(20, 20, 380, 280), Square(100, 200, 300, 100)});
  std::vector<QxmapLabelSpot> spots = {{QxmapRect{170, 140, 230, 160}, &ring}, {QxmapRect{170, 140, 230, 160}, &enclave}};
  GQxmap_PlaceLabels(&spots, map);
  EXPECT_TRUE(spots[0].shown && spots[1].shown);
  EXPECT_EQ(spots[1].box, (QxmapRect{170, 140, 230, 160}));
  EXPECT_FALSE(Overlaps(spots[0].box, spots[1].box));
  EXPECT_TRUE(CentreIn(spots[0].box, ring));
  EXPECT_FALSE(CentreIn(spots[0].box, enclave));
  // The nearest free place where the whole box fits: just above or below the enclave.
  EXPECT_TRUE(spots[0].box.bottom <= 100 || spots[0].box.top >= 200) << spots[0].box.top;
  EXPECT_LE(std::min(std::abs(spots[0].box.bottom - 100), std::abs(spots[0].box.top - 200)), 40);

  // Two neighbours anchored at one point of the eastern area: the east keeps its place, the west
  // moves into its own area.
  const auto west = Shape({Square(0, 0, 200, 300)});
  const auto east = Shape({Square(200, 0, 400, 300)});
  spots = {{QxmapRect{180, 140, 240, 160}, &west}, {QxmapRect{180, 140, 240, 160}, &east}};
  GQxmap_PlaceLabels(&spots, map);
  EXPECT_TRUE(spots[0].shown && spots[1].shown);
  EXPECT_EQ(spots[1].box, (QxmapRect{180, 140, 240, 160}));
  EXPECT_FALSE(Overlaps(spots[0].box, spots[1].box));
  EXPECT_TRUE(CentreIn(spots[0].box, west));

  // An area too small for any free place: its label is not drawn over the neighbour's.
  const auto tiny = Shape({Square(190, 140, 210, 160)});
  spots = {{QxmapRect{120, 130, 220, 170}, &west}, {QxmapRect{180, 145, 220, 155}, &tiny}};
  GQxmap_PlaceLabels(&spots, map);
  EXPECT_TRUE(spots[0].shown);
  EXPECT_FALSE(spots[1].shown);

  // A label the user put somewhere stays there, even over another's anchor; the other moves.
  spots = {{QxmapRect{50, 50, 110, 70}, &west}, {QxmapRect{60, 55, 120, 75}, &west, true}};
  GQxmap_PlaceLabels(&spots, map);
  EXPECT_EQ(spots[1].box, (QxmapRect{60, 55, 120, 75}));
  EXPECT_TRUE(spots[0].shown);
  EXPECT_FALSE(Overlaps(spots[0].box, spots[1].box));

  // A city's label goes beside its point, inside the map rectangle.
  const std::vector<std::int32_t> city{QXMAP_SHAPE_MAGIC, 32, 1, 1, 390, 100, 3, 0};
  spots = {{QxmapRect{391, 98, 400, 120}, &east}, {QxmapRect{390, 100, 440, 115}, &city}};
  GQxmap_PlaceLabels(&spots, map);
  ASSERT_TRUE(spots[1].shown);
  EXPECT_EQ(spots[1].box, (QxmapRect{340, 100, 390, 115}));

  // The legend in the top left corner: a label anchored under it moves off it, inside its area;
  // one the user put there stays.
  const QxmapRect legend{0, 0, 120, 80};
  spots = {{QxmapRect{40, 30, 100, 50}, &west}, {QxmapRect{250, 30, 310, 50}, &east}};
  GQxmap_PlaceLabels(&spots, map, {legend});
  EXPECT_TRUE(spots[0].shown && spots[1].shown);
  EXPECT_FALSE(Overlaps(spots[0].box, legend)) << spots[0].box.left << "," << spots[0].box.top;
  EXPECT_TRUE(CentreIn(spots[0].box, west));
  EXPECT_EQ(spots[1].box, (QxmapRect{250, 30, 310, 50}));
  spots = {{QxmapRect{40, 30, 100, 50}, &west, true}};
  GQxmap_PlaceLabels(&spots, map, {legend});
  EXPECT_EQ(spots[0].box, (QxmapRect{40, 30, 100, 50}));
}

TEST_F(QxmapPlain, LinesStayInsideTheRecord) {
  QxmapLabel label;
  GQxmap_SetLabelLines(&label, "A\rB");
  EXPECT_EQ(label.lines, (std::vector<std::string>{"A", "B"}));
  GQxmap_SetLabelLines(&label, "A\r\rB");  // an empty line ends the text
  EXPECT_EQ(label.lines, (std::vector<std::string>{"A"}));
  // Ten title lines of 59 characters: whole lines as long as they fit 256 bytes (4 x 60 + 1).
  std::string title;
  for (int i = 0; i < 10; ++i) title += std::string(59, static_cast<char>('a' + i)) + "\r";
  GQxmap_SetLabelLines(&label, title.c_str());
  ASSERT_EQ(label.lines.size(), 4u);
  EXPECT_EQ(label.lines[3], std::string(59, 'd'));
  std::size_t bytes = 1;
  for (const auto& l : label.lines) bytes += l.size() + 1;
  EXPECT_LE(bytes, static_cast<std::size_t>(QXMAP_LABEL_RECORD));
  // A line longer than a length byte counts keeps its first 127 characters.
  const std::string longLine(300, 'x');
  GQxmap_SetLabelLines(&label, longLine.c_str());
  ASSERT_EQ(label.lines.size(), 1u);
  EXPECT_EQ(label.lines[0].size(), 127u);
}

// The sample country on a 640 x 480 map window.
class QxmapMapTest : public maptest::MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    ASSERT_EQ(GSamples_MakeMap(Path(GSAMPLES_MAP_FILE)), STATUS_OK);
    const QxmapRect place{0, 0, 640, 480};
    ASSERT_EQ(GQxmap_CreateMapWindow(0, Path(GSAMPLES_MAP_FILE), &place, &window_), STATUS_OK);
    window_->notify = [this](const QxmapNotice& n) { notices_.push_back(n); };
    std::int32_t key = -1;
    ASSERT_EQ(GQxmap_ShowMap(window_.get(), GSAMPLES_MAP_COUNTRY, &key), STATUS_OK);
    EXPECT_EQ(key, GSAMPLES_MAP_COUNTRY);
    // Every area gets its item's index as its value, as the view would give it.
    for (QxmapArea& a : window_->areas->areas) {
      a.hasValue = a.key >= 0 ? 1 : 0;
      a.value = a.key;
    }
    Paint();
  }
  void TearDown() override {
    EXPECT_EQ(GQxmap_DestroyMapWindow(&window_), STATUS_OK);
    MapTest::TearDown();
  }
  void Paint() {
    canvas_.Clear();
    ASSERT_EQ(GQxmap_PaintMap(window_.get(), canvas_), STATUS_OK);
  }
  QxmapArea* Area(std::int32_t key) {
    for (QxmapArea& a : window_->areas->areas)
      if (a.key == key) return &a;
    return nullptr;
  }
  // A point inside the area's shape: the middle of the first crossing of a line through it.
  QxmapPoint Inside(const QxmapArea& a) {
    const auto& s = a.shape;
    if (s[2] == 1 && s[3] == 1) return QxmapPoint{s[4], s[5]};
    std::int32_t top = s[5], bottom = s[5];
    for (std::int32_t i = 0; i < s[2]; ++i) {
      top = std::min(top, s[5 + 2 * i]);
      bottom = std::max(bottom, s[5 + 2 * i]);
    }
    for (std::int32_t y = top + 1; y < bottom; ++y)
      for (std::int32_t x = 0; x < 640; ++x)
        if (GQxmap_PointInShape(s, QxmapPoint{x, y})) return QxmapPoint{x + 1, y + 1};
    return QxmapPoint{-1, -1};
  }
  std::unique_ptr<QxmapWindow> window_;
  std::vector<QxmapNotice> notices_;
  GRecordCanvas canvas_;
};

TEST_F(QxmapMapTest, ShowsTheGroupWithCitiesFirstAndAnchorsInsideTheExtent) {
  const QxmapWindowData& d = *window_->data;
  EXPECT_EQ(d.cityCount, GSAMPLES_MAP_CITIES);
  for (std::int32_t i = 0; i < d.cityCount; ++i) EXPECT_EQ(window_->areas->areas[static_cast<std::size_t>(i)].kind, 2);
  for (const QxmapArea& a : window_->areas->areas) {
    EXPECT_GE(a.labelAnchor.x, d.extent.left + 5);
    EXPECT_LE(a.labelAnchor.x, d.extent.right - 5);
    EXPECT_GE(a.labelAnchor.y, d.extent.bottom + 5);
    EXPECT_LE(a.labelAnchor.y, d.extent.top - 5);
  }
  EXPECT_EQ(d.selectedKey, GSAMPLES_MAP_COUNTRY);
  // A district has no map of its own: its parent's map is shown and the district selected.
  std::int32_t key = -1;
  ASSERT_EQ(GQxmap_ShowMap(window_.get(), GSAMPLES_MAP_FIRST_DISTRICT, &key), STATUS_OK);
  EXPECT_EQ(key, GSAMPLES_MAP_SUBMAP_REGION);
  EXPECT_EQ(window_->data->selectedKey, GSAMPLES_MAP_FIRST_DISTRICT);
  // The map that contains the metropolitan area, although it has a map of its own.
  ASSERT_EQ(GQxmap_ShowMap(window_.get(), ~GSAMPLES_MAP_SUBMAP_REGION, &key), STATUS_OK);
  EXPECT_EQ(key, GSAMPLES_MAP_COUNTRY);
  EXPECT_EQ(GQxmap_ShowMap(window_.get(), 999, &key), STATUS_FAILURE);
}

TEST_F(QxmapMapTest, PaintDrawsClassesHolesIslandsHatchesAndWhite) {
  // HighLow over 0 .. 19 values; one item hidden in the view, one without a value.
  Area(GSAMPLES_MAP_HOLED_REGION)->itemVisible = 0;
  Area(GSAMPLES_MAP_ISLANDS_REGION)->hasValue = 0;
  for (std::int32_t c = 0; c < GSAMPLES_MAP_CITIES; ++c) Area(GSAMPLES_MAP_FIRST_CITY + c)->hasValue = 0;
  window_->data->options = static_cast<std::uint16_t>((window_->data->options & ~7) | 1 | QXMAP_OPT_CITIES);
  window_->data->flags |= QXMAP_FLAG_PAINT_MODE | QXMAP_FLAG_COLOURS;
  window_->data->relayout = true;
  Paint();
  const QxmapWindowData& d = *window_->data;
  const auto& records = canvas_.Records();
  auto fillOf = [&](const std::vector<std::int32_t>& shape) -> const GRecord* {
    for (const GRecord& r : records) {
      if ((r.kind == GRecordKind::Polygon || r.kind == GRecordKind::PolyPolygon) && r.brush.fill != GCanvasFill::Null &&
          !r.points.empty() && r.points[0].x == shape[4] && r.points[0].y == shape[5])
        return &r;
    }
    return nullptr;
  };
  const QxmapArea& holed = *Area(GSAMPLES_MAP_HOLED_REGION);
  const GRecord* h = fillOf(holed.shape);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->kind, GRecordKind::PolyPolygon);  // the metropolitan area is its hole
  EXPECT_EQ(h->brush.fill, GCanvasFill::DiagonalCross);
  const GRecord* islands = fillOf(Area(GSAMPLES_MAP_ISLANDS_REGION)->shape);
  ASSERT_NE(islands, nullptr);
  EXPECT_EQ(islands->counts.size(), 3u);
  EXPECT_EQ(islands->brush.colour, 0xFFFFFFu);
  // The top and bottom of the value range take the high and low class brushes.
  const QxmapArea* top = nullptr;
  const QxmapArea* low = Area(0);
  for (const QxmapArea& a : window_->areas->areas)
    if (a.kind != 2 && a.hasValue != 0 && (top == nullptr || a.value > top->value)) top = &a;
  ASSERT_NE(fillOf(top->shape), nullptr);
  EXPECT_EQ(fillOf(top->shape)->brush.colour, d.classColours[2]);
  EXPECT_EQ(fillOf(low->shape)->brush.colour, d.classColours[0]);
  // Cities are drawn while they are on, as circles.
  std::size_t ellipses = 0;
  for (const GRecord& r : records) ellipses += r.kind == GRecordKind::Ellipse ? 1 : 0;
  EXPECT_EQ(ellipses, static_cast<std::size_t>(GSAMPLES_MAP_CITIES));
  window_->data->options &= static_cast<std::uint16_t>(~QXMAP_OPT_CITIES);
  window_->data->relayout = true;
  Paint();
  ellipses = 0;
  for (const GRecord& r : canvas_.Records()) ellipses += r.kind == GRecordKind::Ellipse ? 1 : 0;
  EXPECT_EQ(ellipses, 0u);
  // The legend lists the classes.
  std::vector<std::string> rows;
  ASSERT_EQ(GQxmap_LegendRows(window_.get(), &rows), STATUS_OK);
  ASSERT_EQ(rows.size(), 3u);
  // HighLow: the low class is the minimum alone.
  EXPECT_EQ(rows[0], "x = 0");
  EXPECT_EQ(rows[1].find(" < x < ") != std::string::npos, true) << rows[1];
  EXPECT_TRUE(window_->legendShown);
}

TEST_F(QxmapMapTest, ClicksSelectAndZoomAndTheBandZooms) {
  QxmapArea& target = *Area(1);
  const QxmapPoint p = Inside(target);
  ASSERT_GE(p.x, 0);
  std::int32_t key = -2;
  ASSERT_EQ(GQxmap_HitTest(window_.get(), p, &key), STATUS_OK);
  EXPECT_EQ(key, 1);
  ASSERT_EQ(GQxmap_LeftDown(window_.get(), p, 0, false), STATUS_OK);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].message, QXMAP_MSG_CLICK);
  EXPECT_EQ(notices_[0].lParam, (std::uint32_t{GSAMPLES_MAP_COUNTRY} << 16) | 1u);
  EXPECT_EQ(window_->data->selectedKey, 1);
  // An area whose item the view does not show reports no key.
  target.hasValue = 0;
  ASSERT_EQ(GQxmap_HitTest(window_.get(), p, &key), STATUS_OK);
  EXPECT_EQ(key, -1);
  target.hasValue = 1;
  // Unlinked maps ignore clicks but still zoom with a band of 2 pixels (a shift-click).
  window_->data->options &= static_cast<std::uint16_t>(~QXMAP_OPT_LINKED);
  notices_.clear();
  ASSERT_EQ(GQxmap_LeftDown(window_.get(), p, 0, false), STATUS_OK);
  EXPECT_TRUE(notices_.empty());
  ASSERT_EQ(GQxmap_LeftDown(window_.get(), p, QXMAP_MK_SHIFT, false), STATUS_OK);
  ASSERT_EQ(GQxmap_MouseMove(window_.get(), QxmapPoint{p.x + 2, p.y + 2}, QXMAP_MK_SHIFT), STATUS_OK);
  ASSERT_EQ(GQxmap_LeftUp(window_.get(), QxmapPoint{p.x + 2, p.y + 2}, QXMAP_MK_SHIFT), STATUS_OK);
  const QxmapRect b = target.bounds;
  EXPECT_EQ(window_->data->extent, (QxmapRect{b.left - 100, b.top + 100, b.right + 100, b.bottom - 100}));
  // A band over part of the map becomes the extent.
  Paint();
  const QxmapRect m = window_->data->mapRect;
  ASSERT_EQ(GQxmap_LeftDown(window_.get(), QxmapPoint{m.left + 10, m.top + 10}, QXMAP_MK_SHIFT, false), STATUS_OK);
  ASSERT_EQ(GQxmap_MouseMove(window_.get(), QxmapPoint{m.left + 60, m.top + 40}, QXMAP_MK_SHIFT), STATUS_OK);
  QxmapRect feedback;
  ASSERT_TRUE(GQxmap_DragFeedback(window_.get(), &feedback));
  EXPECT_EQ(feedback, (QxmapRect{m.left + 10, m.top + 10, m.left + 60, m.top + 40}));
  QxmapPoint corner{m.left + 10, m.top + 10};
  ASSERT_EQ(GQxmap_ClientToMap(*window_->data, &corner), STATUS_OK);
  ASSERT_EQ(GQxmap_LeftUp(window_.get(), QxmapPoint{m.left + 60, m.top + 40}, QXMAP_MK_SHIFT), STATUS_OK);
  EXPECT_EQ(window_->data->extent.left, corner.x);
  EXPECT_EQ(window_->data->extent.top, corner.y);
  EXPECT_FALSE(GQxmap_DragFeedback(window_.get(), &feedback));
}

TEST_F(QxmapMapTest, LabelsShowNamesAndValuesAndMoveWithShift) {
  window_->data->options |= QXMAP_OPT_LABEL_NAME | QXMAP_OPT_LABEL_VALUE | 0x0700;
  window_->data->flags |= QXMAP_FLAG_LABEL_TEXTS | QXMAP_FLAG_LABEL_VISIBILITY;
  std::strcpy(Area(1)->name, "Northfield");
  Area(2)->missing = 1;
  Paint();
  EXPECT_EQ(Area(1)->label.lines, (std::vector<std::string>{"Northfield", "1.00"}));
  EXPECT_EQ(Area(2)->label.lines.back(), "-");
  // NonZero labels only areas with a present value other than 0.
  window_->data->options |= 0x0800;
  window_->data->flags |= QXMAP_FLAG_LABEL_VISIBILITY;
  Paint();
  EXPECT_EQ(Area(0)->labelHidden, 1);
  EXPECT_EQ(Area(2)->labelHidden, 1);
  EXPECT_EQ(Area(1)->labelHidden, 0);
  // Shift-drag the label 10 pixels to the left: its anchor moves in map units and must be saved.
  for (QxmapArea& a : window_->areas->areas)
    if (a.key != 1) a.hasValue = 0;
  window_->data->flags |= QXMAP_FLAG_LABEL_VISIBILITY;
  Paint();
  const QxmapRect r = GQxmap_LabelRect(Area(1)->label);
  const QxmapPoint at{r.left + 2, r.top + 2};
  ASSERT_EQ(GQxmap_LeftDown(window_.get(), at, QXMAP_MK_SHIFT, false), STATUS_OK);
  ASSERT_EQ(GQxmap_MouseMove(window_.get(), QxmapPoint{at.x - 10, at.y}, QXMAP_MK_SHIFT), STATUS_OK);
  ASSERT_EQ(GQxmap_LeftUp(window_.get(), QxmapPoint{at.x - 10, at.y}, QXMAP_MK_SHIFT), STATUS_OK);
  EXPECT_EQ(GQxmap_LabelRect(Area(1)->label).left, r.left - 10);
  EXPECT_EQ(Area(1)->labelMoved, 1);
  EXPECT_NE(window_->data->options & QXMAP_OPT_ANCHORS_MOVED, 0);
  // A drop that leaves the label partly outside the map rectangle leaves it in place.
  const QxmapRect moved = GQxmap_LabelRect(Area(1)->label);
  ASSERT_EQ(GQxmap_LeftDown(window_.get(), QxmapPoint{moved.left + 2, moved.top + 2}, QXMAP_MK_SHIFT, false), STATUS_OK);
  ASSERT_EQ(GQxmap_LeftUp(window_.get(), QxmapPoint{moved.left + 2, -500}, QXMAP_MK_SHIFT), STATUS_OK);
  EXPECT_EQ(GQxmap_LabelRect(Area(1)->label), moved);
}

// The framed label boxes of a drawing: grey-framed solid rectangles.
std::vector<QxmapRect> LabelBoxes(const GRecordCanvas& canvas) {
  std::vector<QxmapRect> out;
  for (const GRecord& r : canvas.Records())
    if (r.kind == GRecordKind::Rectangle && r.brush.fill == GCanvasFill::Solid && r.pen.colour == 0x808080 &&
        r.pen.style != GCanvasLineStyle::Null)
      out.push_back(QxmapRect{r.rect.left, r.rect.top, r.rect.right, r.rect.bottom});
  return out;
}

TEST_F(QxmapMapTest, LabelsCoverNoOtherOnScreenAndInPrintAndTheCapitalsShows) {
  // Names and values on every area; the capital's anchor lies in its hole, on the enclave's.
  window_->data->options |= QXMAP_OPT_LABEL_NAME | QXMAP_OPT_LABEL_VALUE | 0x0700;
  window_->data->flags |= QXMAP_FLAG_LABEL_TEXTS | QXMAP_FLAG_LABEL_VISIBILITY;
  for (QxmapArea& a : window_->areas->areas) a.value = 1234567.5 + a.key;
  ASSERT_EQ(GQxmap_Command(nullptr, 1301, 1, 0), STATUS_OK);
  Paint();
  ASSERT_EQ(GQxmap_Command(nullptr, 1301, 0, 0), STATUS_OK);
  const QxmapArea& capital = *Area(GSAMPLES_MAP_HOLED_REGION);
  // Numbers group their thousands as the table's cells do.
  EXPECT_EQ(capital.label.lines.back(), "1,234,571.50");
  EXPECT_FALSE(capital.label.covered);
  const QxmapRect c = GQxmap_LabelRect(capital.label);
  EXPECT_TRUE(GQxmap_PointInShape(capital.shape, QxmapPoint{(c.left + c.right) / 2, (c.top + c.bottom) / 2}));
  EXPECT_FALSE(Area(GSAMPLES_MAP_SUBMAP_REGION)->label.covered);
  std::size_t regions = 0;
  for (const QxmapArea& a : window_->areas->areas) regions += a.kind != 2 && a.hasValue != 0 ? 1 : 0;
  const std::vector<QxmapRect> boxes = LabelBoxes(canvas_);
  EXPECT_EQ(boxes.size(), regions);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(Overlaps(boxes[i], boxes[j])) << i << " " << j;
  // The printed page places its own labels (its text is smaller against the map) the same way.
  GRecordCanvas page(300.0);
  ASSERT_EQ(GQxmap_PrintJob(window_.get(), page, GCanvasSize{2400, 3300}), STATUS_OK);
  const std::vector<QxmapRect> printed = LabelBoxes(page);
  EXPECT_EQ(printed.size(), regions);
  for (std::size_t i = 0; i < printed.size(); ++i)
    for (std::size_t j = i + 1; j < printed.size(); ++j) EXPECT_FALSE(Overlaps(printed[i], printed[j])) << i << " " << j;
}

TEST_F(QxmapMapTest, SavedAnchorsAreClampedTo16Bits) {
  // After zooming far out a moved anchor can lie outside what 16 bits hold.
  Area(1)->labelAnchor = QxmapPoint{70000, -70000};
  Area(1)->labelMoved = 1;
  window_->data->options |= QXMAP_OPT_ANCHORS_MOVED;
  bool readOnly = true, can = false;
  ASSERT_EQ(GQxmap_CanSaveLabelPositions(window_.get(), &readOnly, &can), STATUS_OK);
  ASSERT_FALSE(readOnly);
  ASSERT_TRUE(can);
  ASSERT_EQ(GQxmap_SaveLabelPositions(window_.get()), STATUS_OK);
  EXPECT_EQ(window_->data->options & QXMAP_OPT_ANCHORS_MOVED, 0);
  std::int32_t key = -1;
  ASSERT_EQ(GQxmap_ClearMap(window_.get()), STATUS_OK);
  ASSERT_EQ(GQxmap_ShowMap(window_.get(), GSAMPLES_MAP_COUNTRY, &key), STATUS_OK);
  // Read back, the anchor is clamped to 32767 / -32768 and then pulled inside the extent.
  const QxmapRect e = window_->data->extent;
  EXPECT_EQ(Area(1)->labelAnchor, (QxmapPoint{std::min(32767, e.right - 5), std::max(-32768, e.bottom + 5)}));
  // Protected maps refuse to save.
  ASSERT_EQ(GQxmap_Command(window_.get(), 1700, 1, 0), STATUS_OK);
  EXPECT_EQ(GQxmap_SaveLabelPositions(window_.get()), STATUS_FAILURE);
}

TEST_F(QxmapMapTest, PrintedPageHoldsMapLegendAndFootnote) {
  ASSERT_EQ(GQxmap_Command(window_.get(), 250, 1, reinterpret_cast<std::intptr_t>("Source: census")), STATUS_OK);
  ASSERT_EQ(GQxmap_Command(window_.get(), 200, 0, reinterpret_cast<std::intptr_t>("Region: Total")), STATUS_OK);
  const QxmapRect extent = window_->data->extent;
  const std::int32_t selected = window_->data->selectedKey;
  window_->data->options = static_cast<std::uint16_t>((window_->data->options & ~7) | 1);
  window_->data->flags |= QXMAP_FLAG_PAINT_MODE;
  Paint();
  GRecordCanvas page(300.0);
  ASSERT_EQ(GQxmap_PrintJob(window_.get(), page, GCanvasSize{2400, 3300}), STATUS_OK);
  const std::string dump = page.Dump();
  EXPECT_NE(dump.find("\"Source: census\""), std::string::npos);
  EXPECT_NE(dump.find("\"Region: Total\""), std::string::npos);
  EXPECT_NE(dump.find("polypolygon"), std::string::npos);
  EXPECT_NE(dump.find(" < x < "), std::string::npos);
  // A legend dragged to the window's right edge is printed inside the printed map.
  window_->legend = QxmapRect{600, 10, 640, 60};
  window_->legendMoved = true;
  page.Clear();
  ASSERT_EQ(GQxmap_PrintJob(window_.get(), page, GCanvasSize{2400, 3300}), STATUS_OK);
  std::int32_t mapRight = 0, legendRight = 0;
  for (const GRecord& r : page.Records()) {
    if (r.kind == GRecordKind::Rectangle && r.brush.fill == GCanvasFill::Null) mapRight = std::max(mapRight, r.rect.right);
    if (r.kind == GRecordKind::Line) legendRight = std::max(legendRight, std::max(r.points[0].x, r.points[1].x));
  }
  EXPECT_GT(mapRight, 0);
  EXPECT_LE(legendRight, mapRight);
  // The screen keeps its extent and selection.
  EXPECT_EQ(window_->data->extent, extent);
  EXPECT_EQ(window_->data->selectedKey, selected);
}

TEST_F(QxmapMapTest, APrintTicksForEveryRegionAndACancelStopsIt) {
  ASSERT_EQ(GQxmap_Command(window_.get(), 200, 0, reinterpret_cast<std::intptr_t>("Region: Total")), STATUS_OK);
  Paint();
  const auto regions = static_cast<std::int64_t>(window_->areas->areas.size()) - window_->data->cityCount;
  ASSERT_GT(regions, 2);
  GRecordCanvas page(300.0);
  std::vector<std::int32_t> ticks;
  ASSERT_EQ(GQxmap_PrintJob(window_.get(), page, GCanvasSize{2400, 3300},
                             [&ticks](std::int32_t every) {
                               ticks.push_back(every);
                               return STATUS_OK;
                             }),
            STATUS_OK);
  EXPECT_EQ(std::count(ticks.begin(), ticks.end(), 1), regions);
  // Cancelled at the third region: nothing more is drawn (no title, no legend) and the answer is 2.
  page.Clear();
  int calls = 0;
  EXPECT_EQ(GQxmap_PrintJob(window_.get(), page, GCanvasSize{2400, 3300},
                             [&calls](std::int32_t) { return ++calls == 3 ? STATUS_CANCELLED : STATUS_OK; }),
            STATUS_CANCELLED);
  EXPECT_EQ(calls, 3);
  const std::string dump = page.Dump();
  EXPECT_EQ(dump.find("\"Region: Total\""), std::string::npos);
  EXPECT_EQ(dump.find(" < x < "), std::string::npos);
  // Any other failure of the tick ends the print with it too.
  EXPECT_EQ(GQxmap_PrintJob(window_.get(), page, GCanvasSize{2400, 3300},
                             [](std::int32_t) { return STATUS_FAILURE; }),
            STATUS_FAILURE);
}

}  // namespace
