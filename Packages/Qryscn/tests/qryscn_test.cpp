// The query screen on a canvas of fixed metrics: its layout figures, the hit test with and without
// group strips, the narrowing a strip brings, and the guards of its operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Qryscn/qryscn.h"
#include "support/testenv.h"

namespace {

// Text 16 pixels high, 7 wide a character; dialog units 8 by 16; scroll bar 15 high. It records
// the fills and inversions.
class FakeCanvas : public GQueryCanvas {
 public:
  Status TextMetrics(int* height, int* averageWidth) override {
    ++metrics;
    *height = 16;
    *averageWidth = 7;
    return STATUS_OK;
  }
  Status TextExtent(const std::string& text, int* width, int* height) override {
    *width = 7 * static_cast<int>(text.size());
    *height = 16;
    return STATUS_OK;
  }
  Status DialogBaseUnits(int* x, int* y) override {
    *x = 8;
    *y = 16;
    return STATUS_OK;
  }
  Status ScrollBarHeight(int* height) override {
    *height = 15;
    return STATUS_OK;
  }
  Status Fill(const GQueryRect& rect, GQueryBrush) override {
    fills.push_back(rect);
    return STATUS_OK;
  }
  Status Rectangle(const GQueryRect&, GQueryPen, GQueryBrush) override { return STATUS_OK; }
  Status Line(int, int, int, int, GQueryPen) override { return STATUS_OK; }
  Status Text(const GQueryRect& rect, int, int, const std::string& text, GQueryBrush) override {
    texts.push_back(text);
    textRects.push_back(rect);
    return STATUS_OK;
  }
  Status Invert(const GQueryRect& rect) override {
    inverted.push_back(rect);
    return STATUS_OK;
  }
  int metrics = 0;
  std::vector<GQueryRect> fills, inverted, textRects;
  std::vector<std::string> texts;
};

class QryscnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    screen_.SetClientRect({0, 0, 600, 400});
    ASSERT_EQ(screen_.BeginDraw(&canvas_), STATUS_OK);
  }
  void TearDown() override {
    if (screen_.IsDrawing()) {
      EXPECT_EQ(screen_.EndDraw(), STATUS_OK);
    }
    (void)GLangm_Unload();
  }
  GQueryScreenRegion Hit(int x, int y) {
    GQueryScreenRegion r;
    EXPECT_EQ(screen_.HitTest(x, y, &r), STATUS_OK);
    return r;
  }
  std::string Where(int x, int y) {
    const GQueryScreenRegion r = Hit(x, y);
    std::int32_t column = -1, row = -1;
    if (r.GetKind() != GQRYSCN_OUTSIDE) {
      EXPECT_EQ(r.GetColumn(&column), STATUS_OK);
    }
    if (r.GetKind() == GQRYSCN_CELL) {
      EXPECT_EQ(r.GetRow(&row), STATUS_OK);
    }
    return std::to_string(r.GetKind()) + "/" + std::to_string(column) + "/" + std::to_string(row);
  }

  testenv::LogScope log_;
  FakeCanvas canvas_;
  GQueryScreen screen_;
};

TEST_F(QryscnTest, LayoutFollowsTheFontAndTheClientArea) {
  std::int32_t columns = 0, rows = 0;
  ASSERT_EQ(screen_.GetVisibleColumnCount(&columns), STATUS_OK);
  ASSERT_EQ(screen_.GetValueRowCount(&rows), STATUS_OK);
  // Row 16*5/4 = 20, column 15*7+10 = 115, heading 16+10 = 26, strip ("or" is 14 wide) 7, bottom
  // band 15 + 20 + 10 = 45: (400-45-26)/20 = 16 grid rows, (600-120)/115 = 4 columns.
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(rows, 15);
  const GQueryScreen::Layout& l = screen_.GetLayout();
  EXPECT_EQ(l.grid, (GQueryRect{60, 26, 520, 346}));
  GQueryRect bar, button;
  ASSERT_EQ(screen_.GetScrollBarRect(&bar), STATUS_OK);
  ASSERT_EQ(screen_.GetButtonRect(&button), STATUS_OK);
  EXPECT_EQ(bar, (GQueryRect{59, 346, 521, 361}));
  EXPECT_EQ(button, (GQueryRect{265, 366, 315, 391}));

  // Too low for three rows, too narrow for a column: three rows and one column all the same.
  screen_.SetClientRect({0, 0, 50, 40});
  ASSERT_EQ(screen_.GetVisibleColumnCount(&columns), STATUS_OK);
  ASSERT_EQ(screen_.GetValueRowCount(&rows), STATUS_OK);
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(rows, 2);
  // Wide enough for more columns than the screen keeps: it keeps its thirty.
  screen_.SetClientRect({0, 0, 5000, 400});
  ASSERT_EQ(screen_.GetVisibleColumnCount(&columns), STATUS_OK);
  EXPECT_EQ(columns, GQRYSCN_MAX_COLUMNS);
}

TEST_F(QryscnTest, HitTestFindsHeadingsCellsAndDrawnStrips) {
  ASSERT_EQ(screen_.DrawFrame(), STATUS_OK);
  EXPECT_EQ(Where(59, 100), "0/-1/-1");   // left of the grid
  EXPECT_EQ(Where(520, 100), "0/-1/-1");  // the right edge is outside
  EXPECT_EQ(Where(100, 25), "0/-1/-1");   // above
  EXPECT_EQ(Where(60, 26), "2/0/-1");
  EXPECT_EQ(Where(174, 45), "2/0/-1");
  EXPECT_EQ(Where(175, 46), "1/1/0");
  EXPECT_EQ(Where(300, 345), "1/2/14");
  // No strip drawn: the strip's place is the column's.
  EXPECT_EQ(Where(172, 100), "1/0/2");
  ASSERT_EQ(screen_.DrawGroupBoundary(0), STATUS_OK);
  ASSERT_EQ(screen_.DrawGroupBoundary(3), STATUS_OK);
  EXPECT_EQ(Where(168, 100), "3/0/-1");  // 175 - 7
  EXPECT_EQ(Where(167, 30), "2/0/-1");
  // The last visible column never answers a strip.
  EXPECT_EQ(Where(519, 100), "1/3/2");
}

TEST_F(QryscnTest, AStripNarrowsItsColumnsHeadingCellsAndInversion) {
  ASSERT_EQ(screen_.DrawFrame(), STATUS_OK);
  ASSERT_EQ(screen_.InvertColumn(1), STATUS_OK);
  ASSERT_EQ(screen_.DrawGroupBoundary(1), STATUS_OK);
  ASSERT_EQ(screen_.InvertColumn(1), STATUS_OK);
  ASSERT_EQ(screen_.InvertBoundary(1), STATUS_OK);
  ASSERT_EQ(canvas_.inverted.size(), 3u);
  EXPECT_EQ(canvas_.inverted[0], (GQueryRect{176, 27, 290, 346}));
  EXPECT_EQ(canvas_.inverted[1], (GQueryRect{176, 27, 283, 346}));
  EXPECT_EQ(canvas_.inverted[2], (GQueryRect{284, 26, 290, 346}));
  canvas_.textRects.clear();
  ASSERT_EQ(screen_.DrawHeading(1, "AGE"), STATUS_OK);
  ASSERT_EQ(screen_.DrawCellText(0, 1, "=3"), STATUS_OK);
  EXPECT_EQ(canvas_.textRects[0].right, 283);
  EXPECT_EQ(canvas_.textRects[1], (GQueryRect{179, 48, 283, 66}));
  // The connector stands centred on the strip, above the grid.
  EXPECT_EQ(screen_.DrawFrame(), STATUS_OK);  // a new frame forgets the strips
  ASSERT_EQ(screen_.InvertColumn(1), STATUS_OK);
  EXPECT_EQ(canvas_.inverted.back().right, 290);
}

TEST_F(QryscnTest, OperationsCheckTheirPassColumnAndRow) {
  std::int32_t rows = 0;
  ASSERT_EQ(screen_.GetValueRowCount(&rows), STATUS_OK);
  EXPECT_EQ(screen_.DrawCellText(rows - 1, 0, "x"), STATUS_OK);
  EXPECT_EQ(screen_.DrawCellText(rows, 0, "x"), STATUS_QRYSCN_BAD_ROW);
  EXPECT_EQ(screen_.ClearCell(-1, 0), STATUS_QRYSCN_BAD_ROW);
  EXPECT_EQ(screen_.DrawHeading(4, "x"), STATUS_QRYSCN_BAD_COLUMN);
  EXPECT_EQ(screen_.InvertBoundary(-1), STATUS_QRYSCN_BAD_COLUMN);
  EXPECT_EQ(screen_.BeginDraw(&canvas_), STATUS_FAILURE);
  ASSERT_EQ(screen_.EndDraw(), STATUS_OK);
  EXPECT_EQ(screen_.DrawFrame(), STATUS_QRYSCN_NOT_DRAWING);
  EXPECT_EQ(screen_.GetValueRowCount(&rows), STATUS_QRYSCN_NOT_DRAWING);
  // The hit test reads the last layout outside a pass.
  EXPECT_EQ(Where(60, 26), "2/0/-1");

  GQueryScreenRegion region;
  std::int32_t v = 0;
  EXPECT_EQ(region.GetColumn(&v), STATUS_QRYSCN_BAD_REGION);
  EXPECT_EQ(region.SetHeadingOrBoundary(GQRYSCN_CELL, 1), STATUS_QRYSCN_BAD_REGION);
  ASSERT_EQ(region.SetHeadingOrBoundary(GQRYSCN_HEADING, 1), STATUS_OK);
  EXPECT_EQ(region.GetRow(&v), STATUS_QRYSCN_BAD_REGION);
}

TEST_F(QryscnTest, OnlyAChangeMakesTheLayoutAgain) {
  std::int32_t n = 0;
  ASSERT_EQ(screen_.GetVisibleColumnCount(&n), STATUS_OK);
  const int before = canvas_.metrics;
  screen_.SetLanguage(1);
  screen_.SetLanguage(0);  // 0 is English too
  screen_.SetClientRect({0, 0, 600, 400});
  ASSERT_EQ(screen_.GetVisibleColumnCount(&n), STATUS_OK);
  EXPECT_EQ(canvas_.metrics, before);
  screen_.SetLanguage(2);
  (void)screen_.GetVisibleColumnCount(&n);
  EXPECT_EQ(canvas_.metrics, before + 1);
}

TEST(QryscnRegion, DropMarksCompareByPlaceNotRow) {
  GQueryScreenRegion outside, a, b, strip;
  a.SetCell(2, 1);
  b.SetCell(5, 1);
  ASSERT_EQ(strip.SetHeadingOrBoundary(GQRYSCN_BOUNDARY, 1), STATUS_OK);
  GQueryScreenRegion heading;
  ASSERT_EQ(heading.SetHeadingOrBoundary(GQRYSCN_HEADING, 1), STATUS_OK);
  EXPECT_TRUE(outside.SameMark(GQueryScreenRegion()));
  EXPECT_TRUE(a.SameMark(b));
  EXPECT_TRUE(a.SameMark(heading));
  EXPECT_FALSE(a.SameMark(strip));
  EXPECT_FALSE(a.SameMark(outside));
  b.SetCell(0, 2);
  EXPECT_FALSE(a.SameMark(b));
}

}  // namespace
