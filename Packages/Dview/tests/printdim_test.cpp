// The item list's pages on the fake device.
#include "Dview/printdim.h"

#include <gtest/gtest.h>

#include <map>

#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/nulljob.h"
#include "support/testenv.h"
#include "Wgdi/wgdifake.h"

namespace {

using Pages = std::vector<GItemListPage>;

TEST(PrintDim, PagesDownThenAcross) {
  // Lines start at 2m + 4p = 20 + 400 = 420; the bottom limit 920 leaves 5 lines a page.
  GItemListMetrics m;
  m.unit = 10;
  m.gap = 10;
  m.pitch = 100;
  m.rightLimit = 990;
  m.bottomLimit = 920;
  // Each page is {first field, end field, first item, end item}, with the ends exclusive. Twelve
  // items at 5 lines a page give item ranges 0..5, 5..10 and 10..12. Three 400-wide fields do not
  // fit across the page, so field 2 starts a second band that goes through the items from item 0
  // again. No items or no fields give no pages.
  const struct {
    const char* name;
    std::vector<std::int32_t> widths;
    std::int32_t items;
    Pages pages;
  } cases[] = {
      {"one page", {300, 300}, 4, {{0, 2, 0, 4}}},
      {"down the items", {300, 300}, 12, {{0, 2, 0, 5}, {0, 2, 5, 10}, {0, 2, 10, 12}}},
      {"across in bands, each from the first item",
       {400, 400, 400},
       7,
       {{0, 2, 0, 5}, {0, 2, 5, 7}, {2, 3, 0, 5}, {2, 3, 5, 7}}},
      {"a column wider than the page still prints", {2000, 300}, 3, {{0, 1, 0, 3}, {1, 2, 0, 3}}},
      {"exactly up to the right limit", {490, 490}, 1, {{0, 2, 0, 1}}},
      {"no items", {300}, 0, {}},
      {"no fields", {}, 3, {}},
  };
  for (const auto& c : cases) {
    m.widths = c.widths;
    EXPECT_EQ(GMarvix_PaginateItemList(m, c.items), c.pages) << c.name;
  }
}

// Pages go to a fake device through a recording print device.
class FakeDevice : public GPrintJobDevice {
 public:
  // The fake surface is 8000 high, which is where the heights in the tests below come from (for
  // example 8000 - 60).
  FakeDevice() {
    fake = new GWgdiFakeDC(20000, 8000);
    EXPECT_EQ(dc_.Assign(fake), STATUS_OK);
    EXPECT_EQ(fake->AttachTo(), STATUS_OK);
  }
  Status GetDC(PtrWgdi& out) override { return out.Assign(dc_); }
  Status StartDoc(const std::string&) override {
    events.push_back("start");
    return STATUS_OK;
  }
  Status StartPage() override {
    events.push_back("page");
    return STATUS_OK;
  }
  // Only the start of a page is recorded, so each "page" in events is one printed page.
  Status EndPage() override { return STATUS_OK; }
  Status EndDoc() override {
    events.push_back("end");
    return STATUS_OK;
  }
  Status AbortDoc() override {
    events.push_back("abort");
    return STATUS_OK;
  }
  std::string Describe() const override { return "fake"; }
  GWgdiFakeDC* fake = nullptr;
  std::vector<std::string> events;

 private:
  PtrWgdi dc_;
};

class CountJob : public GNullJobStatus {
 public:
  // Each report is stored as kind * 100 + count, so 3801 is kind 38, count 1. The report whose
  // count equals cancelAt answers cancelled. With cancelAt left at 0, the counts 1 to 3 never
  // match.
  Status ReportCount(std::int32_t kind, std::int32_t done, std::uint32_t) override {
    reports.push_back(kind * 100 + done);
    return done == cancelAt ? STATUS_CANCELLED : STATUS_OK;
  }
  std::vector<std::int32_t> reports;
  std::int32_t cancelAt = 0;
};

class PrintDimPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    texts_.heading = "region.qxt: Regions";
    texts_.pageWord = "Page";
    texts_.dimensionLine = "Dimension: Region";
    texts_.fieldNames = {"Code", "Name"};
    texts_.values = {{}, {}};
    // Thirty items at 10 lines a page make the three pages expected below.
    for (int i = 0; i < 30; ++i) {
      texts_.values[0].push_back("C" + std::to_string(i));
      texts_.values[1].push_back("Region number " + std::to_string(i));
    }
  }
  void TearDown() override { (void)GLangm_Unload(); }
  testenv::LogScope log_;
  GItemListTexts texts_;
};

TEST_F(PrintDimPagesTest, HeadingsColumnsAndLines) {
  FakeDevice device;
  CountJob job;
  ASSERT_EQ(GMarvix_PrintItemList(device, texts_, &job), STATUS_OK);
  // 12 pt: height 480, m 30, p 540; lines from 2m + 4p = 2220 to 8000 - 30: 10 lines a page.
  EXPECT_EQ(device.events, (std::vector<std::string>{"start", "page", "page", "page", "end"}));
  EXPECT_EQ(job.reports, (std::vector<std::int32_t>{3801, 3802, 3803}));
  // The heading is bold (700) at 2m = 60 below the top. The dimension line is one pitch of 540
  // lower. Item values are semi-bold (600) and start 4 pitches below the heading.
  const auto& t = device.fake->texts;
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0].text, "region.qxt: Regions");
  EXPECT_EQ(t[0].weight, 700);
  EXPECT_EQ(t[0].y, 8000 - 60);
  EXPECT_EQ(t[1].text, "Dimension: Region");
  EXPECT_EQ(t[1].y, 8000 - 60 - 540);
  EXPECT_EQ(t[2].text, "Code");
  EXPECT_EQ(t[3].text, "C0");
  EXPECT_EQ(t[3].weight, 600);
  EXPECT_EQ(t[3].y, 8000 - 60 - 4 * 540);
  std::vector<std::string> headings;
  for (const auto& x : t) {
    // Only the later pages carry a page heading, so the first page adds nothing here.
    if (x.text.rfind("Page", 0) == 0) headings.push_back(x.text);
  }
  EXPECT_EQ(headings, (std::vector<std::string>{"Page: 2", "Page: 3"}));
}

TEST_F(PrintDimPagesTest, NumbersEndAtTheColumnsRightAsOnScreen) {
  texts_.fieldNames = {"Code", "N"};
  texts_.values = {{"C0", "C1", "C2"}, {"7", "1234", "56"}};
  texts_.rightAligned = {false, true};
  FakeDevice device;
  ASSERT_EQ(GMarvix_PrintItemList(device, texts_, nullptr), STATUS_OK);
  std::map<std::string, std::int32_t> left;
  for (const auto& t : device.fake->texts) left[t.text] = t.x;
  // Semi-bold characters are 240 wide on the fake device.
  const auto end = [&](const std::string& text) { return left.at(text) + 240 * static_cast<std::int32_t>(text.size()); };
  EXPECT_EQ(left.at("C0"), left.at("C2"));
  EXPECT_EQ(end("7"), end("1234"));
  EXPECT_EQ(end("56"), end("1234"));
  // The widest number fills its column from the left gap, as a left-aligned text would start.
  EXPECT_EQ(left.at("1234"), left.at("N"));
}

TEST_F(PrintDimPagesTest, CancelDropsTheDocument) {
  FakeDevice device;
  CountJob job;
  // The second page's report answers cancelled, so the document is aborted rather than ended.
  job.cancelAt = 2;
  EXPECT_EQ(GMarvix_PrintItemList(device, texts_, &job), STATUS_CANCELLED);
  EXPECT_EQ(device.events.back(), "abort");
}

}  // namespace
