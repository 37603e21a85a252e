// The wx canvas: shapes land where the drawing code put them, in its colours, on a bitmap and in
// the SVG document that Copy offers.
#include "Wx/wxcanvas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "Wx/tests/wxsuite.h"
#include "support/cmdout.h"

namespace {

class WxCanvasTest : public WxSuiteTest {};

void Scene(GCanvas& c) {
  c.SetPen({0, 0, GCanvasLineStyle::Null});
  c.SetBrush({GCanvas_Rgb(255, 0, 0), GCanvasFill::Solid, false, 0});
  c.DrawRectangle({10, 10, 50, 50});
  // A square with a square hole: the hole stays white.
  const GCanvasPoint rings[] = {{60, 10}, {120, 10}, {120, 70}, {60, 70}, {80, 30}, {100, 30}, {100, 50}, {80, 50}};
  const std::size_t counts[] = {4, 4};
  c.SetBrush({GCanvas_Rgb(0, 0, 255), GCanvasFill::Solid, false, 0});
  c.DrawPolyPolygon(rings, counts, 2);
  // A quarter pie from three o'clock to twelve.
  c.SetBrush({GCanvas_Rgb(0, 160, 0), GCanvasFill::Solid, false, 0});
  c.DrawPie({10, 80, 110, 180}, 0, 90);
  GCanvasFont font;
  font.face = "DejaVu Sans";
  c.SetFont(font);
  c.SetTextColour(0);
  c.DrawText("Region", {130, 10});
}

}  // namespace

TEST_F(WxCanvasTest, ShapesOnAPicture) {
  const wxImage image = GWxCanvas_RenderImage(wxSize(200, 200), Scene);
  struct Probe {
    int x, y;
    unsigned char r, g, b;
  };
  const Probe probes[] = {
      {30, 30, 255, 0, 0},    {5, 5, 255, 255, 255},     // rectangle and the white ground
      {65, 15, 0, 0, 255},    {90, 40, 255, 255, 255},   // ring and its hole
      {80, 110, 0, 160, 0},   {40, 110, 255, 255, 255},  // the quarter above right of the centre, not left
      {80, 150, 255, 255, 255},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(image.GetRed(p.x, p.y), p.r) << p.x << "," << p.y;
    EXPECT_EQ(image.GetGreen(p.x, p.y), p.g) << p.x << "," << p.y;
    EXPECT_EQ(image.GetBlue(p.x, p.y), p.b) << p.x << "," << p.y;
  }
  // Some text ink to the right of the shapes.
  int dark = 0;
  for (int y = 10; y < 30; ++y)
    for (int x = 130; x < 200; ++x) dark += image.GetRed(x, y) < 128 ? 1 : 0;
  EXPECT_GT(dark, 20);
}

TEST_F(WxCanvasTest, ClipsComeAndGoOnAPicture) {
  // Drawing goes on after a clip is reset, and a clip keeps what lies outside it untouched.
  const wxImage image = GWxCanvas_RenderImage(wxSize(100, 100), [](GCanvas& c) {
    c.ResetClip();
    c.SetPen(GCanvasPen{0, 0, GCanvasLineStyle::Null});
    c.SetBrush(GCanvasBrush{GCanvas_Rgb(255, 0, 0), GCanvasFill::Solid});
    c.SetClip(GCanvasRect{0, 0, 50, 100});
    c.DrawRectangle(GCanvasRect{0, 0, 100, 50});
    c.ResetClip();
    c.DrawRectangle(GCanvasRect{0, 60, 100, 100});
  });
  EXPECT_EQ(image.GetGreen(25, 25), 0);
  EXPECT_EQ(image.GetGreen(75, 25), 255);
  EXPECT_EQ(image.GetGreen(75, 80), 0);
}

TEST_F(WxCanvasTest, SvgDocumentHoldsTheDrawing) {
  const std::string svg = GWxCanvas_RenderSvg(wxSize(200, 200), Scene);
  ASSERT_NE(svg.find("<svg"), std::string::npos);
  // The shapes in their colours, the ring with its hole, and the text as glyphs.
  EXPECT_NE(svg.find("fill:rgb(100%,0%,0%)"), std::string::npos);
  EXPECT_NE(svg.find("fill-rule:evenodd;fill:rgb(0%,0%,100%)"), std::string::npos);
  EXPECT_NE(svg.find("<use xlink:href=\"#glyph"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST_F(WxCanvasTest, ClipOnAPictureCutsOnlyOutsideItsRectangle) {
  // A clip that is set and reset again leaves the whole picture drawable; while set, only its
  // rectangle takes paint.
  const wxImage image = GWxCanvas_RenderImage(wxSize(100, 100), [](GCanvas& c) {
    c.SetPen({0, 0, GCanvasLineStyle::Null});
    c.SetBrush({GCanvas_Rgb(255, 0, 0), GCanvasFill::Solid, false, 0});
    c.ResetClip();
    c.DrawRectangle({0, 0, 20, 20});
    c.SetClip({40, 40, 60, 60});
    c.DrawRectangle({30, 30, 70, 70});
    c.ResetClip();
    c.DrawRectangle({80, 80, 100, 100});
  });
  EXPECT_EQ(image.GetGreen(10, 10), 0);
  EXPECT_EQ(image.GetGreen(50, 50), 0);
  EXPECT_EQ(image.GetGreen(35, 35), 255);  // cut by the clip
  EXPECT_EQ(image.GetGreen(90, 90), 0);
}

TEST_F(WxCanvasTest, PdfPageHoldsTheDrawingAndFailsCleanly) {
  const std::string folder = ::testing::TempDir();
  const std::string path = folder + "canvas_page.pdf";
  std::remove(path.c_str());
  ASSERT_TRUE(GWxCanvas_RenderPdf(path, wxSize(200, 200), Scene));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char head[5] = {};
  EXPECT_EQ(std::fread(head, 1, 4, f), 4u);
  std::fclose(f);
  EXPECT_STREQ(head, "%PDF");
  // The text of the drawing is on the page.
  const std::string text = testenv::CommandOutput("pdftotext " + path + " - 2>/dev/null");
  EXPECT_NE(text.find("Region"), std::string::npos) << text;
  std::remove(path.c_str());
  // A folder that is not there: no document and nothing left behind.
  EXPECT_FALSE(GWxCanvas_RenderPdf(folder + "no-such-folder/page.pdf", wxSize(200, 200), Scene));
}

TEST_F(WxCanvasTest, UnsmoothedShapesHaveNoBlendedEdges) {
  // A slanted line: smoothed, its edge pixels blend into the ground; unsmoothed, every pixel is
  // either the line's black or the white ground.
  auto blended = [](bool smooth) {
    const wxImage image = GWxCanvas_RenderImage(wxSize(60, 60), [smooth](GCanvas& c) {
      c.SetAntialias(smooth);
      c.SetPen({0, 0, GCanvasLineStyle::Solid});
      c.DrawLine({5, 5}, {55, 30});
    });
    int n = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) n += image.GetRed(x, y) != 0 && image.GetRed(x, y) != 255 ? 1 : 0;
    return n;
  };
  EXPECT_GT(blended(true), 0);
  EXPECT_EQ(blended(false), 0);
}
