// The recording canvas: what charts and maps draw, as their tests read it.
#include "Canvas/reccanvas.h"

#include <gtest/gtest.h>

// Each case makes a fresh canvas. At 600 ppi a 12 pt font has em 12 x 600 / 72 = 100, so
// characters are 60 wide, "Region" is 360 wide and the cell is 120 high.
TEST(RecordCanvas, FixedMetricsFollowTheResolution) {
  struct Case {
    double ppi;
    double points;
    GCanvasFontMetrics metrics;
    GCanvasSize extent;  // of "Region"
  };
  // In the last case em rounds to 0 and is raised to 1, so the descent 1 / 5 is 0 and a character
  // still takes round(0.6) = 1 unit.
  const Case cases[] = {
      {96.0, 10.0, {15, 13, 2, 8}, {48, 15}},   // em 13.33 -> 13
      {72.0, 10.0, {12, 10, 2, 6}, {36, 12}},
      {600.0, 12.0, {120, 100, 20, 60}, {360, 120}},
      {96.0, 0.1, {1, 1, 0, 1}, {6, 1}},  // the smallest font is still one unit
  };
  for (const Case& c : cases) {
    GRecordCanvas canvas(c.ppi);
    GCanvasFont font;
    font.points = c.points;
    canvas.SetFont(font);
    EXPECT_EQ(canvas.GetFontMetrics(), c.metrics) << c.ppi << " " << c.points;
    EXPECT_EQ(canvas.GetTextExtent("Region"), c.extent) << c.ppi << " " << c.points;
  }
}

// A later SetPen or SetBrush must leave earlier records unchanged, while shapes drawn after it
// share the new state.
TEST(RecordCanvas, DumpKeepsTheStateEachShapeWasDrawnIn) {
  GRecordCanvas canvas;
  canvas.SetPen({GCanvas_Rgb(0, 0, 0), 0, GCanvasLineStyle::Solid});
  canvas.SetBrush({GCanvas_Rgb(255, 0, 0), GCanvasFill::Solid, false, 0});
  canvas.DrawRectangle({10, 20, 110, 80});
  canvas.SetPen({0, 0, GCanvasLineStyle::Null});
  canvas.SetBrush({GCanvas_Rgb(0, 0, 255), GCanvasFill::DiagonalCross, true, GCanvas_Rgb(255, 255, 255)});
  const GCanvasPoint rings[] = {{0, 0}, {10, 0}, {10, 10}, {2, 2}, {4, 2}, {4, 4}};
  const std::size_t counts[] = {3, 3};
  canvas.DrawPolyPolygon(rings, counts, 2);
  canvas.DrawPie({0, 0, 100, 100}, 90, 180.5);
  GCanvasFont font;
  font.bold = true;
  canvas.SetFont(font);
  canvas.SetTextColour(GCanvas_Rgb(0x12, 0x34, 0x56));
  // The font is a default one with only bold set; the expected dump shows it as Arial at 10
  // points.
  canvas.DrawText("Population", {12, 4});
  canvas.DrawText("Years", {5, 90}, 90);
  canvas.SetClip({1, 2, 3, 4});
  canvas.ResetClip();
  EXPECT_EQ(canvas.Dump(),
            "rect 10,20 110,80 pen #000000/0/solid brush #FF0000/solid\n"
            "polypolygon (0,0 10,0 10,10) | (2,2 4,2 4,4) pen null brush #0000FF/diagcross/on#FFFFFF\n"
            "pie 0,0 100,100 90..180.5 pen null brush #0000FF/diagcross/on#FFFFFF\n"
            "text 12,4 \"Population\" font Arial/10/b colour #123456\n"
            "text 5,90 \"Years\" angle 90 font Arial/10/b colour #123456\n"
            "clip 1,2 3,4\n"
            "noclip\n");
  // There are seven records, one per draw or clip call, and the poly-polygon's six points stay in
  // one flat list.
  ASSERT_EQ(canvas.Records().size(), 7u);
  EXPECT_EQ(canvas.Records()[1].points.size(), 6u);
}
