// The PDF device's direct text path: its measurements against the wx device's on the same page,
// and what comes out of the file (texts, fonts, pictures drawn through wx in between).
#include "Wx/cairotext.h"

#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/init.h>
#include <wx/log.h>

#include "Log/log.h"
#include "Wx/tests/wxsuite.h"
#include "support/cmdout.h"
#include "support/testenv.h"

namespace {

// An A4 PDF page with a cairo context, the wx device over it in hundredths of a millimetre, and
// both device contexts attached to the two.
class CairoTextTest : public WxSuiteTest {
 protected:
  void SetUp() override {
    path_ = testenv::NewDir("cairotext") + "/page.pdf";
    surface_ = cairo_pdf_surface_create(path_.c_str(), GWX_A4_WIDTH_PT, GWX_A4_HEIGHT_PT);
    cr_ = cairo_create(surface_);
    wxGraphicsContext* gc = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr_);
    ASSERT_NE(gc, nullptr);
    gcdc_ = std::make_unique<wxGCDC>(gc);
    gcdc_->SetUserScale(72.0 / 2540.0, 72.0 / 2540.0);
    fast_ = new GWxCairoWgdiDC();
    ASSERT_EQ(fastPtr_.Assign(fast_), STATUS_OK);
    ASSERT_EQ(fast_->AttachTo(cr_, gcdc_.get(), kWidth, kHeight), STATUS_OK);
    wx_ = new GWxWgdiDC();
    ASSERT_EQ(wxPtr_.Assign(wx_), STATUS_OK);
    ASSERT_EQ(wx_->AttachTo(gcdc_.get(), kWidth, kHeight), STATUS_OK);
  }
  void TearDown() override {
    if (cr_ != nullptr) Finish();
  }
  // Ends the page and the file.
  void Finish() {
    ASSERT_EQ(fast_->DetachFrom(), STATUS_OK);
    (void)wx_->DetachFrom();
    gcdc_.reset();
    cairo_show_page(cr_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    EXPECT_EQ(cairo_surface_status(surface_), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface_);
  }
  PtrFont MakeFont(GWgdiDC& dc, const GWgdiFontDesc& desc, std::int32_t tenths) {
    GWgdiFont* f = nullptr;
    EXPECT_EQ(GWgdi_CreateFont(&f), STATUS_OK);
    PtrFont font;
    EXPECT_EQ(font.Assign(f), STATUS_OK);
    EXPECT_EQ(dc.CreatePointFont(desc, tenths, f), STATUS_OK);
    return font;
  }

  static constexpr std::uint32_t kWidth = 20000;
  static constexpr std::uint32_t kHeight = 28700;
  testenv::LogScope log_;
  std::string path_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::unique_ptr<wxGCDC> gcdc_;
  GWxCairoWgdiDC* fast_ = nullptr;
  PtrWgdi fastPtr_;
  GWxWgdiDC* wx_ = nullptr;
  PtrWgdi wxPtr_;
};

GWgdiFontDesc Desc(const char* face, std::int32_t weight, bool italic, std::int32_t family = 0) {
  GWgdiFontDesc d;
  d.face = face;
  d.weight = weight;
  d.italic = italic;
  d.family = family;
  return d;
}

// The layout measures with one device and the page is drawn with it: the direct path must pick
// the face pango picks, at the same size, so its widths and cells match the wx device's.
TEST_F(CairoTextTest, MeasuresAsTheWxDevice) {
  const struct {
    const char* name;
    GWgdiFontDesc desc;
    std::int32_t tenths;
  } fonts[] = {
      {"regular 8", Desc("Liberation Sans", 400, false), 80},
      {"bold 12", Desc("Liberation Sans", 700, false), 120},
      {"italic 10", Desc("Liberation Sans", 400, true), 100},
      {"alias of a Windows face", Desc("Arial", 400, false), 90},
      {"serif family, no face", Desc("", 400, false, 0x10), 100},
  };
  const char* texts[] = {"Regional population", "1,234,567.89", "Z\xFCrich, f\xE9vrier", "WWW iii", "x"};
  for (const auto& f : fonts) {
    PtrFont fastFont = MakeFont(*fast_, f.desc, f.tenths);
    PtrFont wxFont = MakeFont(*wx_, f.desc, f.tenths);
    ASSERT_EQ(fast_->SelectFont(fastFont.RawPointee()), STATUS_OK);
    ASSERT_EQ(wx_->SelectFont(wxFont.RawPointee()), STATUS_OK);
    GWgdiTextMetrics a;
    GWgdiTextMetrics b;
    ASSERT_EQ(fast_->GetTextMetrics(&a), STATUS_OK);
    ASSERT_EQ(wx_->GetTextMetrics(&b), STATUS_OK);
    EXPECT_NEAR(a.height, b.height, 2) << f.name;
    EXPECT_NEAR(a.ascent, b.ascent, 2) << f.name;
    EXPECT_NEAR(a.averageCharWidth, b.averageCharWidth, 2) << f.name;
    EXPECT_NEAR(a.maxCharWidth, b.maxCharWidth, 2) << f.name;
    EXPECT_EQ(a.externalLeading, b.externalLeading) << f.name;
    for (const char* t : texts) {
      std::uint32_t fw = 0, fh = 0, ww = 0, wh = 0;
      ASSERT_EQ(fast_->GetTextSize(t, &fw, &fh), STATUS_OK);
      ASSERT_EQ(wx_->GetTextSize(t, &ww, &wh), STATUS_OK);
      // Kerning is given up: a few hundredths of a millimetre over a label.
      EXPECT_NEAR(fw, ww, 2 + ww / 100) << f.name << ": " << t;
      EXPECT_NEAR(fh, wh, 2) << f.name << ": " << t;
    }
  }
}

// Texts in several fonts, a tab (drawn through wx), lines and fills, and a picture drawn on the
// wx device between two texts: everything comes out where it was put.
TEST_F(CairoTextTest, PageReadsBack) {
  PtrFont regular = MakeFont(*fast_, Desc("Liberation Sans", 400, false), 100);
  PtrFont bold = MakeFont(*fast_, Desc("Liberation Sans", 700, false), 100);
  GWgdiPen pen;
  ASSERT_EQ(pen.Create(20, 0x000000), STATUS_OK);
  GWgdiBrush brush;
  ASSERT_EQ(brush.Create(0xC0C0C0), STATUS_OK);
  ASSERT_EQ(fast_->SelectPen(&pen), STATUS_OK);
  ASSERT_EQ(fast_->SelectBrush(&brush), STATUS_OK);
  ASSERT_EQ(fast_->SelectFont(regular.RawPointee()), STATUS_OK);
  ASSERT_EQ(fast_->TextOut(2000, 27000, "Population by region"), STATUS_OK);
  ASSERT_EQ(fast_->TextOut(2000, 26000, "f\xE9vrier Z\xFCrich \x80 5"), STATUS_OK);
  ASSERT_EQ(fast_->MovePenTo(2000, 25500), STATUS_OK);
  ASSERT_EQ(fast_->DrawLineTo(18000, 25500), STATUS_OK);
  ASSERT_EQ(fast_->FillRectCurrentBrush({2000, 25000, 3000, 24500}), STATUS_OK);
  ASSERT_EQ(fast_->TextOut(2000, 24000, "Left"), STATUS_OK);
  // A picture through the wx device, at the same height as the text before it: wx must find the
  // context as it left it.
  wxDC* dc = fast_->Device();
  ASSERT_NE(dc, nullptr);
  dc->SetFont(wxFontInfo(10.0 * 2540.0 / dc->GetPPI().y).Family(wxFONTFAMILY_SWISS));
  dc->DrawText("Picture", 10000, kHeight - 24000);
  ASSERT_EQ(fast_->SelectFont(bold.RawPointee()), STATUS_OK);
  ASSERT_EQ(fast_->TextOut(2000, 23000, "Bold\there"), STATUS_OK);
  ASSERT_EQ(fast_->TextOut(2000, 22000, ""), STATUS_OK);
  ASSERT_EQ(fast_->SelectFont(nullptr), STATUS_OK);
  Finish();

  const std::string text = testenv::CommandOutput("pdftotext -layout '" + path_ + "' -");
  const char* expected[] = {"Population by region", "f\xC3\xA9vrier Z\xC3\xBC" "rich \xE2\x82\xAC 5", "Bold", "here"};
  for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << " in\n" << text;
  // The picture's text sits on the line of the text drawn just before it.
  const std::size_t left = text.find("Left");
  ASSERT_NE(left, std::string::npos) << text;
  const std::size_t lineEnd = text.find('\n', left);
  EXPECT_NE(text.substr(left, lineEnd - left).find("Picture"), std::string::npos) << text;
  const std::string fonts = testenv::CommandOutput("pdffonts '" + path_ + "'");
  EXPECT_NE(fonts.find("LiberationSans-Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationSans "), std::string::npos) << fonts;
}

// Texts and lines of one colour are gathered; a line of another colour must still cover the text
// drawn before it and lie under the text drawn after it.
TEST_F(CairoTextTest, PaintingOrderAcrossColours) {
  PtrFont big = MakeFont(*fast_, Desc("Liberation Sans", 700, false), 400);
  GWgdiPen red;
  ASSERT_EQ(red.Create(400, 0x0000FF), STATUS_OK);
  ASSERT_EQ(fast_->SelectPen(&red), STATUS_OK);
  ASSERT_EQ(fast_->SelectFont(big.RawPointee()), STATUS_OK);
  GWgdiTextMetrics tm;
  ASSERT_EQ(fast_->GetTextMetrics(&tm), STATUS_OK);
  // Under the line at the top of the page, over the line lower down.
  const std::int32_t tops[] = {26000, 16000};
  ASSERT_EQ(fast_->TextOut(2000, tops[0], "HHHHHH"), STATUS_OK);
  for (const std::int32_t top : tops) {
    const std::int32_t middle = top - tm.ascent / 2;
    ASSERT_EQ(fast_->MovePenTo(1000, middle), STATUS_OK);
    ASSERT_EQ(fast_->DrawLineTo(19000, middle), STATUS_OK);
  }
  ASSERT_EQ(fast_->TextOut(2000, tops[1], "HHHHHH"), STATUS_OK);
  ASSERT_EQ(fast_->SelectFont(nullptr), STATUS_OK);
  ASSERT_EQ(fast_->SelectPen(nullptr), STATUS_OK);
  Finish();

  // 1 pixel = 1 mm: count the dark and the red pixels on each line's middle row.
  const std::string ppm = path_ + ".ppm";
  ASSERT_EQ(testenv::CommandOutput("pdftoppm -r 25.4 -singlefile '" + path_ + "' '" + path_ + "' && echo ok"), "ok\n");
  const std::string image = testenv::ReadFile(ppm);
  int width = 0;
  int height = 0;
  int offset = 0;
  ASSERT_EQ(std::sscanf(image.c_str(), "P6 %d %d 255%n", &width, &height, &offset), 2);
  ++offset;
  ASSERT_EQ(image.size(), static_cast<std::size_t>(offset + width * height * 3));
  for (const std::int32_t top : tops) {
    const int row = (static_cast<int>(kHeight) - (top - tm.ascent / 2)) / 100;
    int dark = 0;
    int redPixels = 0;
    for (int x = 10; x < 190 && x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(image.data()) + offset + (row * width + x) * 3;
      if (p[0] < 80 && p[1] < 80 && p[2] < 80) ++dark;
      if (p[0] > 200 && p[1] < 80 && p[2] < 80) ++redPixels;
    }
    SCOPED_TRACE(top);
    EXPECT_GT(redPixels, 100);
    if (top == tops[0]) {
      EXPECT_EQ(dark, 0);
    }
    if (top == tops[1]) {
      EXPECT_GT(dark, 10);
    }
  }
}

// An underlined and struck-out font draws its two lines across the whole text, spaces too: below
// the baseline and through the middle of the small letters.
TEST_F(CairoTextTest, UnderlineAndStrikeoutRunAcrossTheText) {
  GWgdiFontDesc lined = Desc("Liberation Sans", 400, false);
  lined.underline = true;
  lined.strikeout = true;
  PtrFont withLines = MakeFont(*fast_, lined, 400);
  PtrFont plain = MakeFont(*fast_, Desc("Liberation Sans", 400, false), 400);
  const std::string text = "x        x";
  const std::int32_t tops[] = {26000, 16000};
  std::uint32_t width = 0;
  std::uint32_t cell = 0;
  GWgdiTextMetrics tm;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(fast_->SelectFont(i == 0 ? withLines.RawPointee() : plain.RawPointee()), STATUS_OK);
    ASSERT_EQ(fast_->GetTextSize(text, &width, &cell), STATUS_OK);
    ASSERT_EQ(fast_->GetTextMetrics(&tm), STATUS_OK);
    ASSERT_EQ(fast_->TextOut(2000, tops[i], text), STATUS_OK);
  }
  ASSERT_EQ(fast_->SelectFont(nullptr), STATUS_OK);
  Finish();

  // 100 pixels an inch: 25.4 units a pixel. The column in the middle of the blanks.
  const std::string ppm = path_ + ".ppm";
  ASSERT_EQ(testenv::CommandOutput("pdftoppm -r 100 -singlefile '" + path_ + "' '" + path_ + "' && echo ok"), "ok\n");
  const std::string image = testenv::ReadFile(ppm);
  int w = 0;
  int h = 0;
  int offset = 0;
  ASSERT_EQ(std::sscanf(image.c_str(), "P6 %d %d 255%n", &w, &h, &offset), 2);
  ++offset;
  const int column = static_cast<int>((2000 + width / 2) / 25.4);
  for (int i = 0; i < 2; ++i) {
    const int first = static_cast<int>((kHeight - tops[i]) / 25.4);
    const int baseline = static_cast<int>((kHeight - tops[i] + tm.ascent) / 25.4);
    const int last = static_cast<int>((kHeight - tops[i] + cell) / 25.4);
    std::vector<int> dark;
    for (int row = first; row <= last && row < h; ++row) {
      const auto* p = reinterpret_cast<const unsigned char*>(image.data()) + offset + (row * w + column) * 3;
      if (p[0] < 100 && p[1] < 100 && p[2] < 100) dark.push_back(row);
    }
    SCOPED_TRACE(i == 0 ? "lined" : "plain");
    if (i == 1) {
      EXPECT_TRUE(dark.empty());
      continue;
    }
    ASSERT_FALSE(dark.empty());
    EXPECT_LT(dark.front(), baseline - 3) << "the strikeout lies above the baseline";
    EXPECT_GE(dark.back(), baseline) << "the underline lies below it";
  }
}

}  // namespace
