// Print regions drawn on the fake device.
#include "Prnreg/prnreg.h"

#include <gtest/gtest.h>

#include "Wgdi/wgdifake.h"
#include "support/testenv.h"

namespace {

// Each test gets a fake device context with a font and a pen selected into nothing, plus an empty
// region list.
class PrnregTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = new GWgdiFakeDC();
    ASSERT_EQ(dc_.Assign(fake_), STATUS_OK);
    ASSERT_EQ(fake_->AttachTo(), STATUS_OK);
    GWgdiFont* f = nullptr;
    ASSERT_EQ(GWgdi_CreateFont(&f), STATUS_OK);
    ASSERT_EQ(font_.Assign(f), STATUS_OK);
    // The fake's metrics drive every expected position: an average character width of 200, so a
    // quarter inset is 50, and a line height of 400.
    ASSERT_EQ(fake_->CreatePointFont(GWgdiFontDesc{}, 100, f), STATUS_OK);  // 200 x 400
    // The width 35 is what BordersAfterTheText reads back from the drawn lines.
    ASSERT_EQ(pen_.Create(35, 0), STATUS_OK);
    GPrintRegionList* l = nullptr;
    ASSERT_EQ(GPrnreg_CreateRegionList(&l), STATUS_OK);
    ASSERT_EQ(list_.Assign(l), STATUS_OK);
  }
  // Makes a text region, keeps it through a Ptr while it is set with the fixture's pen, no brush
  // and the fixture font, and appends it to list_. The returned raw pointer stays valid because
  // the list holds its own reference.
  GPrintTextRegion* Add(const GWgdiRect& rect, const std::string& text, std::uint32_t align, std::uint32_t borders) {
    GPrintRegion* r = nullptr;
    EXPECT_EQ(GPrnreg_CreateTextRegion(&r), STATUS_OK);
    PtrPrnregItem item;
    EXPECT_EQ(item.Assign(r), STATUS_OK);
    auto* t = static_cast<GPrintTextRegion*>(r);
    EXPECT_EQ(t->Set(rect, text, align, &pen_, nullptr, font_, borders), STATUS_OK);
    EXPECT_EQ(list_.RawPointee()->Add(item), STATUS_OK);
    return t;
  }

  testenv::LogScope log_;
  GWgdiFakeDC* fake_ = nullptr;
  PtrWgdi dc_;
  PtrFont font_;
  GWgdiPen pen_;
  PtrPrnreg list_;
};

TEST_F(PrnregTest, LinePositionsByAlignment) {
  const struct {
    const char* name;
    std::uint32_t align;
    std::int32_t leading;
    std::int32_t x0, y0, y1;
  } cases[] = {
      {"left, top anchored", 0, 0, 100 + 50, 1000, 600},
      {"bottom anchored", GPRNREG_ALIGN_BOTTOM, 0, 150, 1000, 600},
      {"centred", GPRNREG_ALIGN_CENTRE, 0, 100 + (1000 - 200) / 2, 1000, 600},
      {"centre and right is right", GPRNREG_ALIGN_CENTRE | GPRNREG_ALIGN_RIGHT, 0, 1100 - 50 - 200, 1000, 600},
      {"leading", 0, 20, 150, 980, 560},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh list and a cleared record of texts, so only its own two lines
    // are counted.
    fake_->texts.clear();
    GPrintRegionList* l = nullptr;
    ASSERT_EQ(GPrnreg_CreateRegionList(&l), STATUS_OK);
    ASSERT_EQ(list_.Assign(l), STATUS_OK);
    fake_->externalLeading = c.leading;
    Add({100, 1000, 1100, 200}, "a\nb", c.align, 0);
    ASSERT_EQ(list_.RawPointee()->Draw(dc_), STATUS_OK) << c.name;
    ASSERT_EQ(fake_->texts.size(), 2u) << c.name;
    EXPECT_EQ(fake_->texts[0].x, c.x0) << c.name;
    EXPECT_EQ(fake_->texts[0].y, c.y0) << c.name;
    EXPECT_EQ(fake_->texts[1].y, c.y1) << c.name;
    // What was selected before is back.
    EXPECT_EQ(fake_->SelectedFont(), nullptr) << c.name;
    EXPECT_EQ(fake_->SelectedPen(), nullptr) << c.name;
  }
}

TEST_F(PrnregTest, WideCentredLineStickOutEvenlyAndEmptyLastLine) {
  // "abc" is 600 wide in a 200-wide box, so the span is -400. The text has two lines, but its
  // empty second line is skipped.
  Add({100, 1000, 300, 200}, "abc\n", GPRNREG_ALIGN_CENTRE, 0);
  ASSERT_EQ(list_.RawPointee()->Draw(dc_), STATUS_OK);
  // The empty last line writes nothing.
  ASSERT_EQ(fake_->texts.size(), 1u);
  EXPECT_EQ(fake_->texts[0].x, 100 - 200);  // (200 - 600) / 2
}

TEST_F(PrnregTest, EmptyLinesKeepTheirPlace) {
  // Empty lines are skipped without moving the others, top or bottom anchored; an empty region
  // without borders measures nothing.
  Add({100, 1000, 1100, 200}, "\na\n\nb", 0, 0);
  // Bottom-anchored "a\n\nb\n" also has four lines: a at index 0 gives 200 + 4 * 400, and b at
  // index 2 gives 200 + 2 * 400.
  Add({100, 1000, 1100, 200}, "a\n\nb\n", GPRNREG_ALIGN_BOTTOM, 0);
  Add({100, 1000, 1100, 200}, "", 0, 0);
  ASSERT_EQ(list_.RawPointee()->Draw(dc_), STATUS_OK);
  ASSERT_EQ(fake_->texts.size(), 4u);
  EXPECT_EQ(fake_->texts[0].y, 1000 - 400);
  EXPECT_EQ(fake_->texts[1].y, 1000 - 3 * 400);
  EXPECT_EQ(fake_->texts[2].y, 200 + 4 * 400);
  EXPECT_EQ(fake_->texts[3].y, 200 + 2 * 400);
  // Two measurements come from each text region and none from the empty one, which returns before
  // measuring.
  EXPECT_EQ(fake_->measures, 4);
}

TEST_F(PrnregTest, BordersAfterTheText) {
  // 15 sets all four border flags (1 + 2 + 4 + 8).
  Add({0, 800, 400, 0}, "x", 0, 15);
  ASSERT_EQ(list_.RawPointee()->Draw(dc_), STATUS_OK);
  ASSERT_EQ(fake_->lines.size(), 4u);
  // The order of the recorded lines follows the order in which DrawBlock draws the edges.
  EXPECT_EQ(fake_->lines[0].y0, 800);  // top
  EXPECT_EQ(fake_->lines[1].y0, 0);    // bottom
  EXPECT_EQ(fake_->lines[2].x0, 0);    // left
  EXPECT_EQ(fake_->lines[3].x0, 400);  // right
  EXPECT_EQ(fake_->lines[0].width, 35);
}

TEST_F(PrnregTest, Failures) {
  GPrintRegion* r = nullptr;
  ASSERT_EQ(GPrnreg_CreateTextRegion(&r), STATUS_OK);
  PtrPrnregItem unset;
  ASSERT_EQ(unset.Assign(r), STATUS_OK);
  // A region that was created but never set is refused with 5007 before the device is touched.
  EXPECT_EQ(r->Draw(dc_), STATUS_NOT_INITIALISED);
  PtrFont none;
  ASSERT_EQ(static_cast<GPrintTextRegion*>(r)->Set({0, 10, 10, 0}, "x", 0, nullptr, nullptr, none, 0), STATUS_OK);
  // An empty font reference fails when the font is fetched, before any swap, so nothing needs
  // restoring.
  EXPECT_EQ(r->Draw(dc_), STATUS_NULL_POINTER);

  // The second of three regions fails: the first stays drawn, the third is not drawn.
  Add({0, 1000, 1000, 0}, "one", 0, 0);
  Add({0, 1000, 1000, 0}, "two", 0, 0);
  Add({0, 1000, 1000, 0}, "three", 0, 0);
  // The fake is set to fail the second text written: "one" is drawn, "two" fails, and the list
  // never reaches "three".
  fake_->failTextAt = 2;
  EXPECT_EQ(list_.RawPointee()->Draw(dc_), STATUS_FAILURE);
  ASSERT_EQ(fake_->texts.size(), 1u);
  EXPECT_EQ(fake_->texts[0].text, "one");
  // The failed region still put back the font that was selected before it.
  EXPECT_EQ(fake_->SelectedFont(), nullptr);

  // Nothing is measured or drawn on a detached device.
  ASSERT_EQ(fake_->DetachFrom(), STATUS_OK);
  std::uint32_t w = 0, h = 0;
  // Once the fake is detached, its size query fails, and a second detach fails too.
  EXPECT_EQ(fake_->GetSizeHundredthsMm(&w, &h), STATUS_FAILURE);
  EXPECT_EQ(fake_->DetachFrom(), STATUS_FAILURE);
}

TEST(WgdiUnits, PointsToHundredthsTruncate) {
  // 72 points make an inch, which is 2540 hundredths of a millimetre. 50 points give 1763.88,
  // which truncates to 1763, and 1 point gives 35.27, which truncates to 35.
  EXPECT_EQ(GWgdi_PointsToHmm(72), 2540u);
  EXPECT_EQ(GWgdi_PointsToHmm(50), 1763u);  // 1763.8 truncated
  EXPECT_EQ(GWgdi_PointsToHmm(1), 35u);
}

}  // namespace
