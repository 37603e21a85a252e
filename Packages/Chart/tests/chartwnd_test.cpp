#include <gtest/gtest.h>

#include "Canvas/reccanvas.h"
#include "Chart/chart.h"
#include "Chart/chartwnd.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"
#include "Xgraph/xgraph.h"

namespace {

// Charts of population.qxt (Region x Sex x Age x Year) built into the chart library's scene.
class ChartBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    ASSERT_EQ(GXgraph_Start(), STATUS_OK);
    const std::string dir = testenv::NewDir("chartbuild");
    ASSERT_EQ(GSamples_MakePopulation(dir + "/" + GSAMPLES_POPULATION_FILE), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(dir + "/" + GSAMPLES_POPULATION_FILE, ORBIS_OPEN_READ_ONLY, &table_), STATUS_OK);
    ASSERT_EQ(model_.AttachTable(table_), STATUS_OK);
    ASSERT_EQ(model_.GetViewState(&vs_), STATUS_OK);
    bool found = false;
    ASSERT_EQ(model_.FindDimensionByName("Region", &found, &region_), STATUS_OK);
    ASSERT_EQ(model_.FindDimensionByName("Year", &found, &year_), STATUS_OK);
  }
  void TearDown() override {
    for (std::int32_t i = 0; i < GCHART_SLOTS; ++i) GMarvix_FreeChartSlot(vs_, i);
    GXgraph_Stop();
    (void)model_.Close();
    if (table_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    }
    (void)GOrbis_StopEngine();
    (void)GLangm_Unload();
  }
  // A chart of the selected regions by years, opened at width x height.
  Status Open(std::int32_t width, std::int32_t height, ChartRecord** out) {
    std::int32_t slot = -1;
    GLOG_CHECK(GMarvix_CreateChartRecord(&model_, year_, region_, &slot));
    vs_->currentChart = slot;
    GLOG_CHECK(GMarvix_OpenChartControl(&window_, vs_, width, height, canvas_));
    *out = GMarvix_ChartOfSlot(vs_, slot);
    return STATUS_OK;
  }

  testenv::LogScope log_;
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel model_;
  ViewState* vs_ = nullptr;
  std::int32_t region_ = -1, year_ = -1;
  GRecordCanvas canvas_{96.0};
  int window_ = 0;  // stands for the chart window
};

TEST_F(ChartBuildTest, ManySeriesHaveAxesLegendTitlesAndFootnote) {
  ASSERT_EQ(model_.AddSelectionRange(region_, 0, 2), STATUS_OK);
  ChartRecord* r = nullptr;
  ASSERT_EQ(Open(800, 600, &r), STATUS_OK);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->buildStatus, STATUS_OK);
  EXPECT_NE(r->xAxisItem, 0);
  EXPECT_NE(r->yAxisItem, 0);
  EXPECT_NE(r->seriesItem, 0);  // grouped bars are drawn in one call
  EXPECT_NE(r->legendItem, 0);
  EXPECT_GT(r->legendArea[2], r->legendArea[0]);  // read back from the library
  EXPECT_NE(r->footnoteItem, 0);
  // Sex and Age have title lines; Region (series) and Year (categories) have none. The first line
  // is at the top edge.
  std::int32_t lines = 0;
  for (std::int16_t id : r->titleItems) lines += id != 0 ? 1 : 0;
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(r->titleItems[static_cast<std::size_t>(region_)], 0);
  EXPECT_EQ(r->yAxis.minimum, 0);
  EXPECT_EQ(r->xAxis.maximum, r->categoryCount + 1);
}

TEST_F(ChartBuildTest, APieHasNoAxesAndListsItsCategories) {
  ASSERT_EQ(model_.AddSelectionRange(region_, 1, 1), STATUS_OK);
  std::int32_t slot = -1;
  ASSERT_EQ(GMarvix_CreateChartRecord(&model_, year_, region_, &slot), STATUS_OK);
  ChartRecord* r = GMarvix_ChartOfSlot(vs_, slot);
  r->kind = GCHART_PIE;
  r->style = 0;
  ASSERT_EQ(GMarvix_MakeSeriesAttributes(r), 0);
  vs_->currentChart = slot;
  ASSERT_EQ(GMarvix_OpenChartControl(&window_, vs_, 800, 600, canvas_), STATUS_OK);
  EXPECT_EQ(r->xAxisItem, 0);
  EXPECT_EQ(r->yAxisItem, 0);
  EXPECT_EQ(r->categoryAxisLabelsItem, 0);
  EXPECT_NE(r->legendItem, 0);
  EXPECT_NE(r->seriesItem, 0);
}

TEST_F(ChartBuildTest, FailedOpensGiveTheirSlotBack) {
  ASSERT_EQ(model_.AddSelectionRange(region_, 0, 2), STATUS_OK);
  // A window too small for any plot: the library refuses the plot area, and the failure has a text.
  for (int i = 0; i < GCHART_SLOTS + 1; ++i) {
    ChartRecord* r = nullptr;
    const Status st = Open(30, 20, &r);
    EXPECT_NE(st, STATUS_OK);
    EXPECT_NE(st, 1);
    std::string message;
    ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
    EXPECT_NE(message.find("chart"), std::string::npos) << message;
    EXPECT_EQ(GMarvix_CountChartSlotsInUse(vs_), 0);
  }
  // After nine failures a chart still opens.
  ChartRecord* r = nullptr;
  ASSERT_EQ(Open(800, 600, &r), STATUS_OK);
  EXPECT_EQ(GMarvix_CountChartSlotsInUse(vs_), 1);

  // Too many values for one chart (the build refuses 8192 and more) also gives the slot back.
  std::int32_t slot = -1;
  ASSERT_EQ(GMarvix_CreateChartRecord(&model_, year_, region_, &slot), STATUS_OK);
  ChartRecord* big = GMarvix_ChartOfSlot(vs_, slot);
  big->categoryCount = 3000;
  big->categoryItems.assign(3000, 0);
  vs_->currentChart = slot;
  EXPECT_NE(GMarvix_OpenChartControl(&window_, vs_, 800, 600, canvas_), STATUS_OK);
  EXPECT_EQ(GMarvix_ChartOfSlot(vs_, slot), nullptr);
  EXPECT_EQ(GMarvix_CountChartSlotsInUse(vs_), 1);
}

TEST_F(ChartBuildTest, AFailedOpenKeepsTheMessageOfTheCodeThatFailed) {
  // A damaged table file names itself; the chart's own text comes only when nothing else was said.
  const std::string damaged = "The record file t.qxt is damaged: a component lies outside the file.";
  ASSERT_EQ(GLog_SetMessage(damaged.c_str()), STATUS_OK);
  EXPECT_EQ(GMarvix_ChartOpenFailed(6473), 6473);
  std::string message;
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_EQ(message, damaged);
  ASSERT_EQ(GLog_SetMessage(nullptr), STATUS_OK);
  EXPECT_EQ(GMarvix_ChartOpenFailed(6473), 6473);
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_NE(message.find("chart could not be opened (6473)"), std::string::npos) << message;
}

}  // namespace
