// The page framework on the fake device: wrapping, field substitution, areas, templates and the
// page printer.
#include "Gprint/gprint.h"

#include <gtest/gtest.h>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/nulljob.h"
#include "Strmap/strmap.h"
#include "Wgdi/wgdifake.h"
#include "support/testenv.h"

namespace {

// A fake device attached and holding a 10-point font: characters 200 wide, lines 400 high.
struct Device {
  // The device is 20000 by 28000 units, and the font is made at 100 tenths, which is 10 points.
  Device() {
    GWgdiFakeDC* dc = new GWgdiFakeDC(20000, 28000);
    EXPECT_EQ(ptr.Assign(dc), STATUS_OK);
    EXPECT_EQ(dc->AttachTo(), STATUS_OK);
    fake = dc;
    EXPECT_EQ(dc->CreatePointFont(GWgdiFontDesc{}, 100, &font), STATUS_OK);
    EXPECT_EQ(dc->SelectFont(&font), STATUS_OK);
  }
  PtrWgdi ptr;
  GWgdiFakeDC* fake = nullptr;
  GWgdiFont font;
};

struct WrapCase {
  const char* name;
  std::string text;
  std::uint32_t indent;
  std::uint32_t width;
  bool fits;
  std::string wrapped;
  std::uint32_t lines;
  std::uint32_t textWidth;
  std::uint32_t height;
};

TEST(GprintWrap, TableOfCases) {
  testenv::LogScope log;
  // A width of 1000 holds five characters of 200 units, so "abcde" fills one line and a sixth
  // character starts the next. Each line adds 400 to the height.
  const WrapCase cases[] = {
      {"empty text is one empty line", "", 0, 1000, true, "", 1, 0, 400},
      {"exactly the width is one line", "abcde", 0, 1000, true, "abcde", 1, 1000, 400},
      {"third word goes down", "ab cd ef", 0, 1000, true, "ab cd\nef", 2, 1000, 800},
      {"long word split by characters", "abcdefgh", 0, 1000, true, "abcde\nfgh", 2, 1000, 800},
      {"long word after a short one", "ab cdefghijk", 0, 1000, true, "ab\ncdefg\nhijk", 3, 1000, 1200},
      {"width zero does not fit", "a", 0, 0, false, "", 0, 0, 0},
      {"narrower than a character", "abc", 0, 199, false, "", 0, 0, 0},
      {"indent narrows later lines", "aaaa bbbb", 200, 1000, true, "aaaa\nbbbb", 2, 1000, 800},
      {"indent not below the width", "aaaa bbbb", 1000, 1000, false, "aaaa\n", 1, 800, 400},
      {"two paragraphs", "abc\nabcd", 0, 1000, true, "abc\nabcd", 2, 800, 800},
      {"trailing line feed keeps no empty line", "ab\n", 0, 1000, true, "ab\n", 1, 400, 400},
      {"leading line feed gives an empty line", "\nab", 0, 1000, true, "\nab", 2, 400, 800},
  };
  for (const WrapCase& c : cases) {
    // Each case gets a fresh device, so no selection or state leaks between cases.
    Device d;
    GWrapResult r;
    ASSERT_EQ(GGprint_WrapText(*d.fake, c.text, c.indent, c.width, &r), STATUS_OK) << c.name;
    EXPECT_EQ(r.fits, c.fits) << c.name;
    EXPECT_EQ(r.wrapped, c.wrapped) << c.name;
    EXPECT_EQ(r.lines, c.lines) << c.name;
    EXPECT_EQ(r.width, c.textWidth) << c.name;
    EXPECT_EQ(r.height, c.height) << c.name;
  }
}

TEST(GprintWrap, ParagraphThatDoesNotFitClearsTheText) {
  testenv::LogScope log;
  Device d;
  GWrapResult r;
  // A width of 100 is narrower than one character, so the second paragraph cannot fit, and the
  // result is empty rather than partial.
  ASSERT_EQ(GGprint_WrapText(*d.fake, "ab\nabc", 0, 100, &r), STATUS_OK);
  EXPECT_FALSE(r.fits);
  EXPECT_EQ(r.wrapped, "");
}

class GprintTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language texts are loaded so that Begin can fetch the page word; TearDown unloads them.
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    GPageTemplate* t = nullptr;
    ASSERT_EQ(GGprint_CreatePageTemplate(&t), STATUS_OK);
    ASSERT_EQ(tpl_.Assign(t), STATUS_OK);
    GStringMap* m = nullptr;
    ASSERT_EQ(GStrmap_Create(&m), STATUS_OK);
    ASSERT_EQ(map_.Assign(m), STATUS_OK);
  }
  void TearDown() override { (void)GLangm_Unload(); }

  testenv::LogScope log_;
  PtrPageTemplate tpl_;
  PtrStrmap map_;
};

TEST_F(GprintTemplateTest, NewTemplateHasThreeAreasFooterAndMasterOn) {
  GPageTemplate& t = *tpl_.RawPointee();
  EXPECT_EQ(t.AreaCount(), 3u);
  bool header = true, footer = false, master = false;
  ASSERT_EQ(t.GetAreaSwitches(&header, &footer, &master), STATUS_OK);
  EXPECT_FALSE(header);
  EXPECT_TRUE(footer);
  EXPECT_TRUE(master);
  for (std::uint32_t i = 0; i < 4; ++i) {
    std::int32_t m = -1;
    ASSERT_EQ(t.GetMargin(i, &m), STATUS_OK);
    EXPECT_EQ(m, 0);
  }
  std::int32_t m = 0;
  EXPECT_EQ(t.GetMargin(4, &m), STATUS_INDEX_RANGE);
  std::string out;
  // Before Begin the text phase is closed, so formatting is refused.
  EXPECT_EQ(t.FormatAreaText(GAREA_FOOTER, 1, nullptr, &out), STATUS_NOT_INITIALISED);
  PrintAreaRecord one{};
  // The count and record count differ, so no area is added.
  EXPECT_EQ(t.AddAreas(2, &one, 1), STATUS_FAILURE);
  EXPECT_EQ(t.AreaCount(), 3u);
}

TEST_F(GprintTemplateTest, BeginGivesHeaderAndFooterThePageText) {
  GPageTemplate& t = *tpl_.RawPointee();
  // Language 0 supplies "Page", and Begin gives header and footer "Page {PageNum}".
  ASSERT_EQ(t.Begin(0), STATUS_OK);
  std::string text;
  ASSERT_EQ(t.FormatAreaText(GAREA_FOOTER, 7, nullptr, &text), STATUS_OK);
  EXPECT_EQ(text, "Page 7");
  ASSERT_EQ(t.FormatAreaText(GAREA_HEADER, 2, nullptr, &text), STATUS_OK);
  EXPECT_EQ(text, "Page 2");
  ASSERT_EQ(t.FormatAreaText(GAREA_TITLE, 2, nullptr, &text), STATUS_OK);
  // The title keeps the empty text InitArea gave it.
  EXPECT_EQ(text, "");
  ASSERT_EQ(t.End(), STATUS_OK);
  // End closed the phase, so a second End finds it not open.
  EXPECT_EQ(t.End(), STATUS_NOT_INITIALISED);
}

TEST_F(GprintTemplateTest, FieldSubstitution) {
  GPageTemplate& t = *tpl_.RawPointee();
  ASSERT_EQ(t.Begin(0), STATUS_OK);
  GStringMap& m = *map_.RawPointee();
  ASSERT_EQ(m.Set("Title", "Region {PageNum}"), STATUS_OK);
  ASSERT_EQ(m.Set("Author", "Office"), STATUS_OK);
  // These cases show several rules. PageNum matches in any case. "{title}" stays because map names
  // keep their case. The Title value's own {PageNum} is not rescanned. Unknown, empty and unclosed
  // names stay as written.
  const struct {
    std::string text;
    std::int32_t page;
    std::string expected;
  } cases[] = {
      {"no braces", 3, "no braces"},
      {"{PageNum}/{pagenum}/{PAGENUM}", 4, "4/4/4"},
      {"title page {PageNum}", 0, "title page 0"},
      {"{} {Title}", 1, "{} Region {PageNum}"},
      {"{Nope} {Author}", 1, "{Nope} Office"},
      {"open {Author", 1, "open {Author"},
      {"{a{Author}", 1, "{a{Author}"},
      {"{Author}{Author}", 1, "OfficeOffice"},
      {"{title}", 1, "{title}"},
      {"{PageNum}", -5, "-5"},
  };
  for (const auto& c : cases) {
    std::string out;
    ASSERT_EQ(t.SubstituteFields(c.text, c.page, &m, &out), STATUS_OK) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST_F(GprintTemplateTest, FontsAreMadeOnceAndReleased) {
  Device d;
  GPageTemplate& t = *tpl_.RawPointee();
  // The title is 12 points bold, and header and footer are 8 points each.
  ASSERT_EQ(t.CreateFonts(d.ptr), STATUS_OK);
  // The pre-check finds the fonts from the first call, so this call fails and then releases them.
  EXPECT_EQ(t.CreateFonts(d.ptr), STATUS_TEMPLATE_FONT_EXISTS);
  // The failed second call released the fonts of the first.
  PtrPrintArea area;
  ASSERT_EQ(t.GetArea(GAREA_TITLE, area), STATUS_OK);
  PtrFont font;
  EXPECT_EQ(area.RawPointee()->GetFont(font), STATUS_AREA_NOT_SET);
  ASSERT_EQ(t.CreateFonts(d.ptr), STATUS_OK);
  ASSERT_EQ(area.RawPointee()->GetFont(font), STATUS_OK);
  // The title's 12 points become 120 tenths.
  EXPECT_EQ(font.RawPointee()->PointTenths(), 120);
  EXPECT_EQ(font.RawPointee()->Desc().weight, 700);
  EXPECT_EQ(t.ReleaseFonts(), STATUS_OK);
}

TEST(GprintArea, MasksGuardEveryAttribute) {
  testenv::LogScope log;
  PtrPrintArea ptr;
  PrintArea* a = nullptr;
  ASSERT_EQ(GGprint_CreateArea(&a), STATUS_OK);
  ASSERT_EQ(ptr.Assign(a), STATUS_OK);
  std::int32_t v = 0;
  EXPECT_EQ(a->GetAlignment(&v), STATUS_AREA_NOT_SET);
  EXPECT_EQ(a->SetAlignment(1), STATUS_AREA_NOT_ALLOWED);
  // This is the mask InitArea gives every area, which has no gaps bit, so SetGaps below is
  // refused.
  ASSERT_EQ(a->SetAllowedMask(0x1cbf), STATUS_OK);
  EXPECT_EQ(a->SetGaps(1, 2), STATUS_AREA_NOT_ALLOWED);
  // Side 4 is beyond bottom (3).
  EXPECT_EQ(a->SetFrameSide(4, 1, 0), STATUS_FAILURE);
  ASSERT_EQ(a->SetFrameSide(0, 1, 0), STATUS_OK);
  std::uint32_t mask = 0;
  ASSERT_EQ(a->GetSetMask(&mask), STATUS_OK);
  EXPECT_EQ(mask, GAREA_FRAME_LEFT);
  std::array<std::uint16_t, 4> sides{};
  EXPECT_EQ(a->GetFrameSides(&sides), STATUS_AREA_NOT_SET);
  ASSERT_EQ(a->SetFrameSide(3, 1, 2), STATUS_OK);
  ASSERT_EQ(a->GetSetMask(&mask), STATUS_OK);
  EXPECT_EQ(mask, GAREA_FRAME_LEFT | GAREA_FRAME_BOTTOM);
  PrintArea* copy = nullptr;
  EXPECT_EQ(a->Clone(&copy), STATUS_NOT_SUPPORTED);
}

// A page printer of a fixed number of pages whose body holds one line per page.
class ThreePages : public GPagePrinter {
 public:
  // The page is printed through the template's areas, using whatever field source the test
  // attached.
  Status PrintPage(PtrWgdi& dc, std::uint32_t page, PtrPrnreg& list) override {
    return PrintAreas(dc, page, fields, list);
  }
  Status GetPageCount(std::uint32_t* out) override {
    *out = 3;
    return STATUS_OK;
  }
  const GFieldSource* fields = nullptr;
};

class GprintPagePrinterTest : public GprintTemplateTest {
 protected:
  // The printer and the template's text phase are both begun, so area texts can be formatted
  // during layout.
  Status Layout(ThreePages& p) {
    GLOG_CHECK(p.Begin());
    GLOG_CHECK(p.Template()->Begin(0));
    return STATUS_OK;
  }
  Status PrintList(ThreePages& p, std::uint32_t page, PtrPrnreg& list) {
    GPrintRegionList* l = nullptr;
    // A fresh region list per call, so the counts seen are for one page only.
    GLOG_CHECK(GPrnreg_CreateRegionList(&l));
    GLOG_CHECK(list.Assign(l));
    GLOG_CHECK(p.PrintPage(dev_.ptr, page, list));
    return STATUS_OK;
  }
  Device dev_;
  GNullJobStatus job_;
};

TEST_F(GprintPagePrinterTest, AreasAndBodyOfAPage) {
  ThreePages p;
  ASSERT_EQ(Layout(p), STATUS_OK);
  GPageTemplate& t = *p.Template();
  // Each 36-point margin becomes 1270 units, so the page runs from 1270 to 18730 across (20000 -
  // 1270) and from 1270 to 26730 up (28000 - 1270).
  for (std::uint32_t i = 0; i < 4; ++i) ASSERT_EQ(t.SetMargin(i, 36), STATUS_OK);  // 1270
  // With the header on, the header, title and footer all take space.
  ASSERT_EQ(t.SetAreaSwitches(true, true, true), STATUS_OK);
  PtrPrintArea area;
  ASSERT_EQ(t.GetArea(GAREA_HEADER, area), STATUS_OK);
  // The header's "Page {PageNum}" is replaced; "{Title}" resolves through the map to "Region".
  ASSERT_EQ(area.RawPointee()->SetText("{Title}"), STATUS_OK);
  ASSERT_EQ(t.GetArea(GAREA_TITLE, area), STATUS_OK);
  ASSERT_EQ(area.RawPointee()->SetText("Items {PageNum}"), STATUS_OK);
  ASSERT_EQ(map_.RawPointee()->Set("Title", "Region"), STATUS_OK);
  p.fields = map_.RawPointee();

  EXPECT_EQ(p.GetBodyRect(nullptr), STATUS_NULL_POINTER);
  ASSERT_EQ(p.LayOutPage(dev_.ptr, p.fields, &job_), STATUS_OK);
  // Layout is made once, and a second call is refused until the layout ends.
  EXPECT_EQ(p.LayOutPage(dev_.ptr, p.fields, &job_), STATUS_PGFAC_LAID_OUT);
  GWgdiRect body;
  ASSERT_EQ(p.GetBodyRect(&body), STATUS_OK);
  // Header 8 pt (320 high), title 12 pt bold (480), footer 8 pt (320), page 1270..18730 x 1270..26730.
  EXPECT_EQ(body, (GWgdiRect{1270, 26730 - 320 - 480, 18730, 1270 + 320}));

  PtrPrnreg list;
  ASSERT_EQ(PrintList(p, 2, list), STATUS_OK);
  // The regions come in the order header, title, footer.
  ASSERT_EQ(list.RawPointee()->Count(), 3u);
  auto* header = static_cast<GPrintTextRegion*>(list.RawPointee()->At(0));
  auto* title = static_cast<GPrintTextRegion*>(list.RawPointee()->At(1));
  auto* footer = static_cast<GPrintTextRegion*>(list.RawPointee()->At(2));
  EXPECT_EQ(header->Text(), "Region");
  // The header fills the top 320 units, from 26730 down to 26410.
  EXPECT_EQ(header->Rect(), (GWgdiRect{1270, 26730, 18730, 26730 - 320}));
  EXPECT_EQ(header->Alignment(), GPRNREG_ALIGN_RIGHT);
  EXPECT_EQ(title->Text(), "Items 0");  // the title is always placed as page 0
  EXPECT_EQ(title->Alignment(), GPRNREG_ALIGN_CENTRE);
  EXPECT_EQ(footer->Text(), "Page 2");
  // The footer fills the bottom 320 units, from 1590 down to 1270.
  EXPECT_EQ(footer->Rect(), (GWgdiRect{1270, 1270 + 320, 18730, 1270}));

  ASSERT_EQ(list.RawPointee()->Draw(dev_.ptr), STATUS_OK);
  ASSERT_EQ(dev_.fake->texts.size(), 3u);
  // Right-aligned: right - a/4 - w, with a = 160 for 8 pt.
  EXPECT_EQ(dev_.fake->texts[2].x, 18730 - 40 - 6 * 160);
  // The text is drawn at the footer's upper edge, 1590.
  EXPECT_EQ(dev_.fake->texts[2].y, 1270 + 320);
  ASSERT_EQ(p.End(), STATUS_OK);
}

TEST_F(GprintPagePrinterTest, FooterPrintsByDefaultAndHeaderNot) {
  ThreePages p;
  ASSERT_EQ(Layout(p), STATUS_OK);
  // Default switches are used: footer on, header off.
  ASSERT_EQ(p.LayOutPage(dev_.ptr, nullptr, &job_), STATUS_OK);
  PtrPrnreg list;
  ASSERT_EQ(PrintList(p, 3, list), STATUS_OK);
  // The title is empty but still one line high; then the footer.
  ASSERT_EQ(list.RawPointee()->Count(), 2u);
  EXPECT_EQ(static_cast<GPrintTextRegion*>(list.RawPointee()->At(1))->Text(), "Page 3");
}

TEST_F(GprintPagePrinterTest, LayoutFailures) {
  {
    ThreePages p;
    ASSERT_EQ(Layout(p), STATUS_OK);
    ASSERT_EQ(p.Template()->SetMargin(1, 300), STATUS_OK);  // 10583 + 10583 > 20000
    ASSERT_EQ(p.Template()->SetMargin(2, 300), STATUS_OK);
    // The two 300-point margins of 10583 units each exceed the 20000-unit width, so layout fails
    // and leaves the printer not laid out.
    EXPECT_EQ(p.LayOutPage(dev_.ptr, nullptr, &job_), STATUS_FAILURE);
    EXPECT_FALSE(p.IsLaidOut());
  }
  {
    // A title taller than the page gives 10044, with its text pending, and undoes the layout.
    ThreePages p;
    ASSERT_EQ(Layout(p), STATUS_OK);
    PtrPrintArea area;
    ASSERT_EQ(p.Template()->GetArea(GAREA_TITLE, area), STATUS_OK);
    std::string tall(200, 'x');
    // Every odd position becomes a line feed, giving 100 lines of "x". At 480 units per 12-point
    // title line that is 48000, beyond the 28000-unit page.
    for (std::size_t i = 1; i < tall.size(); i += 2) tall[i] = '\n';
    ASSERT_EQ(area.RawPointee()->SetText(tall), STATUS_OK);
    EXPECT_EQ(p.LayOutPage(dev_.ptr, nullptr, &job_), STATUS_GPRINT_TITLE_TOO_BIG);
    std::string message;
    // The failure leaves a readable message in the log for the caller.
    ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
    EXPECT_EQ(message, "The title does not fit on the page.");
    EXPECT_FALSE(p.IsLaidOut());
    GWgdiRect body;
    EXPECT_EQ(p.GetBodyRect(&body), STATUS_PGFAC_NOT_LAID_OUT);
    // Fonts were released: a new layout can make them again.
    ASSERT_EQ(area.RawPointee()->SetText("short"), STATUS_OK);
    // A short title now fits, which shows the failed layout released its fonts.
    EXPECT_EQ(p.LayOutPage(dev_.ptr, nullptr, &job_), STATUS_OK);
  }
}

TEST_F(GprintPagePrinterTest, LeastHeightAndWholeSpace) {
  ThreePages p;
  ASSERT_EQ(Layout(p), STATUS_OK);
  PtrPrintArea area;
  ASSERT_EQ(p.Template()->GetArea(GAREA_TITLE, area), STATUS_OK);
  BandRangeULong range;
  ASSERT_EQ(range.SetBounds(BAND_CLOSED, 150, BAND_CLOSED, 200), STATUS_OK);
  ASSERT_EQ(area.RawPointee()->SetHeightRange(range), STATUS_OK);
  // With the footer on, nothing is left for it.
  EXPECT_EQ(p.LayOutPage(dev_.ptr, nullptr, &job_), STATUS_GPRINT_FOOTER_TOO_BIG);
  // With footer and master off, only the title competes for the space left.
  ASSERT_EQ(p.Template()->SetAreaSwitches(false, true, false), STATUS_OK);
  ASSERT_EQ(p.LayOutPage(dev_.ptr, nullptr, &job_), STATUS_OK);
  GWgdiRect body;
  ASSERT_EQ(p.GetBodyRect(&body), STATUS_OK);
  // The title's height range made it take every unit left, leaving an empty body.
  EXPECT_EQ(body.top, body.bottom);  // the title took the whole space left
}

TEST_F(GprintTemplateTest, StatesOfTheFactoryLevels) {
  ThreePages p;
  GNullJobStatus job;
  GJobStatusBase* status = nullptr;
  // Nothing has been begun yet.
  EXPECT_EQ(p.GetJobStatus(&status), STATUS_NOT_INITIALISED);
  ASSERT_EQ(p.Begin(), STATUS_OK);
  // Begin is accepted once per session.
  EXPECT_EQ(p.Begin(), STATUS_PGFAC_BEGUN);
  EXPECT_EQ(p.GetJobStatus(&status), STATUS_PGFAC_NOT_LAID_OUT);
  Device d;
  ASSERT_EQ(p.Template()->Begin(0), STATUS_OK);
  // A null job status is refused.
  EXPECT_EQ(p.LayOutPage(d.ptr, nullptr, nullptr), STATUS_NULL_POINTER);
  ASSERT_EQ(p.LayOutPage(d.ptr, nullptr, &job), STATUS_OK);
  ASSERT_EQ(p.GetJobStatus(&status), STATUS_OK);
  EXPECT_EQ(status, &job);
  bool has = false;
  // The printer reports page 99 as present, well past its page count of 3.
  ASSERT_EQ(p.HasPage(d.ptr, 99, &has), STATUS_OK);
  EXPECT_TRUE(has);
  ASSERT_EQ(p.EndLayout(), STATUS_OK);
  // EndLayout drops the layout, so the job status is gone again.
  EXPECT_EQ(p.GetJobStatus(&status), STATUS_PGFAC_NOT_LAID_OUT);
  ASSERT_EQ(p.LayOutPage(d.ptr, nullptr, &job), STATUS_OK);
  // End also ends the layout made just before, as the two checks below confirm.
  ASSERT_EQ(p.End(), STATUS_OK);  // ends the layout too
  EXPECT_FALSE(p.IsBegun());
  EXPECT_FALSE(p.IsLaidOut());
}

}  // namespace
