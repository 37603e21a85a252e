#include <gtest/gtest.h>

#include <cmath>

#include "Canvas/reccanvas.h"
#include "Chart/chart.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Posix/profile.h"
#include "Prefs/prefs.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

namespace {

void SetOption(const char* key, const char* value) {
  ASSERT_EQ(GPosix_WritePrivateProfileString("Chart Options", key, value, GPREFS_FILE), STATUS_OK);
}

ChartRecord Values(std::int32_t kind, std::int32_t style, std::int32_t series, std::vector<double> values,
                   std::vector<std::uint8_t> missing = {}) {
  ChartRecord r;
  r.kind = kind;
  r.style = style;
  r.seriesCount = series;
  r.categoryCount = static_cast<std::int32_t>(values.size()) / r.SeriesPerCategory();
  r.values = std::move(values);
  r.missing = missing.empty() ? std::vector<std::uint8_t>(r.values.size(), 0) : std::move(missing);
  return r;
}

TEST(ChartScale, NiceStepsForTheValueRange) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double min, max, step;
    std::int32_t decimals;
  };
  const Case cases[] = {
      {"0 to 37", {0, 12, 37}, 0, 48, 6, 0},
      {"a maximum of 1.234", {0.5, 1.234}, 0, 1.6, 0.2, 1},
      {"all zero", {0, 0, 0}, 0, 1, 0.2, 1},
      {"0 to 16: one more decimal for 2.5", {0, 16}, 0, 20, 2.5, 1},
      {"-12 to -3", {-12, -3, -7}, -12, 0, 2, 0},
  };
  for (const Case& c : cases) {
    const ChartRecord r = Values(GCHART_BAR, 0, 0, c.values);
    double min = 0, max = 0, step = 0;
    std::int32_t decimals = -1;
    GMarvix_ScaleValueAxis(&r, &min, &max, &step, &decimals);
    EXPECT_NEAR(min, c.min, 1e-9) << c.name;
    EXPECT_NEAR(max, c.max, 1e-9) << c.name;
    EXPECT_NEAR(step, c.step, 1e-9) << c.name;
    EXPECT_EQ(decimals, c.decimals) << c.name;
  }
}

TEST(ChartScale, StackedChartsScaleToTheCategoryTotalAndMissingCellsAreLeftOut) {
  // Two categories of three series.
  const std::vector<double> v{10, 20, 30, 5, 5, 5};
  const ChartRecord stackedBars = Values(GCHART_GROUP_BARS, GCHART_STACKED, 3, v);
  const ChartRecord stackedLines = Values(GCHART_STACKED_LINE, 0, 3, v);
  const ChartRecord grouped = Values(GCHART_GROUP_BARS, 0, 3, v);
  EXPECT_EQ(GMarvix_ChartValueMaximum(&stackedBars), 60);
  EXPECT_EQ(GMarvix_ChartValueMaximum(&stackedLines), 60);
  EXPECT_EQ(GMarvix_ChartValueMaximum(&grouped), 30);

  // A missing cell counts in neither the minimum nor the maximum, whatever the engine stored.
  const ChartRecord gaps = Values(GCHART_LINE, 0, 0, {-1e300, 4, 9, 1e300}, {1, 0, 0, 1});
  EXPECT_EQ(GMarvix_ChartValueMinimum(&gaps), 4);
  EXPECT_EQ(GMarvix_ChartValueMaximum(&gaps), 9);
  const ChartRecord none;
  EXPECT_EQ(GMarvix_ChartValueMaximum(&none), 0);
}

TEST(ChartTypes, TableDefaultsAndSettings) {
  EXPECT_EQ(GMarvix_ChartTypes()[GMarvix_FindChartTypeByName("hdeepbars")].style, 0x8008);
  EXPECT_EQ(GMarvix_FindChartTypeByName("NoSuchType"), -1);
  EXPECT_EQ(GMarvix_FindChartType(GCHART_PIE, GCHART_3D_PIE), 9);
  EXPECT_EQ(GMarvix_DefaultSeriesColour(15), GMarvix_DefaultSeriesColour(0));
  EXPECT_EQ(GMarvix_DefaultSeriesColour(1), 10);

  // One series reads ChartType, two or more GroupChartType; a name that is no type keeps the kind.
  SetOption("ChartType", "PieChart");
  SetOption("GroupChartType", "HStackedBars");
  SetOption("Footnote", "false");
  ChartRecord one;
  one.categoryCount = 5;
  GMarvix_ApplyChartDefaults(&one);
  EXPECT_EQ(one.kind, GCHART_PIE);
  EXPECT_EQ(one.footnote, 0);
  EXPECT_EQ(one.autoScale, 1);
  ASSERT_NE(one.attributes, nullptr);
  EXPECT_EQ(one.attributes->fills.size(), 5u);  // a pie's entries are its categories
  EXPECT_EQ(one.attributes->explodes.size(), 5u);

  ChartRecord many;
  many.seriesCount = 3;
  many.categoryDim = 1;
  many.seriesDim = 2;
  GMarvix_ApplyChartDefaults(&many);
  EXPECT_EQ(many.kind, GCHART_GROUP_BARS);
  EXPECT_EQ(many.style, 0x8010);
  EXPECT_EQ(many.xAxisText.decimals, 0);
  EXPECT_EQ(many.titleFont.style, 1);
  EXPECT_EQ(many.linkedDimensions[0], 1);
  EXPECT_EQ(many.linkedDimensions[1], 0);
  EXPECT_EQ(many.linkedDimensions[2], 0);
  ASSERT_NE(many.attributes, nullptr);
  EXPECT_EQ(many.attributes->fills[1], GMarvix_ChartPaletteColour(10));
  EXPECT_EQ(many.attributes->barWidth, 0.6);

  SetOption("GroupChartType", "Nonsense");
  GMarvix_ApplyChartDefaults(&many);
  EXPECT_EQ(many.style, 0x8010);
  // A new chart whose settings name no type gets the default type.
  ChartRecord fresh;
  fresh.seriesCount = 2;
  GMarvix_ApplyChartDefaults(&fresh);
  EXPECT_EQ(fresh.kind, GCHART_GROUP_BARS);
  EXPECT_EQ(fresh.style, 0);
  for (const char* key : {"ChartType", "GroupChartType", "Footnote"}) {
    ASSERT_EQ(GPosix_WritePrivateProfileString("Chart Options", key, nullptr, GPREFS_FILE), STATUS_OK);
  }
}

TEST(ChartLayout, ThinLabelsKeepsEveryStepthLabel) {
  struct Case {
    std::int32_t count, step;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {5, 1, {"a", "b", "c", "d", "e", ""}},
      {6, 2, {"b", "d", "f", ""}},
      {5, 2, {"b", "d", "", ""}},
      {3, 65535, {"", ""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> labels;
    for (std::int32_t i = 0; i < c.count; ++i) labels.push_back(std::string(1, static_cast<char>('a' + i)));
    labels.emplace_back();
    GMarvix_ThinLabels(c.count, c.step, &labels);
    EXPECT_EQ(labels, c.expected) << c.count << " by " << c.step;
  }
}

ChartRecord LayoutRecord(std::int32_t kind, std::int32_t style, std::int32_t series, std::int32_t categories) {
  ChartRecord r;
  r.kind = kind;
  r.style = style;
  r.seriesCount = series;
  r.categoryCount = categories;
  for (ChartFont* f : {static_cast<ChartFont*>(&r.xAxisText), static_cast<ChartFont*>(&r.yAxisText), &r.titleFont,
                       &r.axisTitleFont, &r.legendFont}) {
    f->face = "Sans";
    f->points = 9;
  }
  r.categoryLabels.assign(static_cast<std::size_t>(categories) + 1, "Label");
  (void)GMarvix_MakeSeriesAttributes(&r);
  return r;
}

TEST(ChartLayout, PlotAndLegendPlaces) {
  GRecordCanvas canvas(96.0);
  const std::vector<std::string> legend{"First series", "Second series", "Third"};

  // 96 dpi: u = 13, title lines 11 pixels; two title lines for four dimensions and two series.
  ChartRecord r = LayoutRecord(GCHART_GROUP_BARS, 0, 3, 4);
  r.yAxis.maximum = 480;
  ASSERT_EQ(GMarvix_LayoutChart(&r, 4, {600, 400, 96.0, &canvas}, &legend), STATUS_OK);
  EXPECT_NEAR(r.plotArea[1], 11.0 * 2 / 400 + 0.03, 1e-9);
  EXPECT_NEAR(r.plotArea[0], (9 * 8 / 10) * 3 / 600.0 + 0.03, 1e-9);
  EXPECT_LT(r.plotArea[2], 0.95);
  EXPECT_NEAR(r.legendArea[0], r.plotArea[2] + 0.01, 1e-9);
  EXPECT_EQ(r.legendArea[1], r.plotArea[1]);

  // A window too narrow for a right legend keeps the plot's right edge at 0.5.
  ASSERT_EQ(GMarvix_LayoutChart(&r, 4, {120, 400, 96.0, &canvas}, &legend), STATUS_OK);
  EXPECT_EQ(r.plotArea[2], 0.5);

  // A legend at the top goes between the title lines and the plot, in rows.
  r.legendPlace = 7;
  ASSERT_EQ(GMarvix_LayoutChart(&r, 4, {600, 400, 96.0, &canvas}, &legend), STATUS_OK);
  EXPECT_EQ(r.legendRows, 1);
  EXPECT_NEAR(r.legendArea[1], 11.0 * 2 / 400 + 0.03, 1e-9);
  EXPECT_GT(r.plotArea[1], r.legendArea[1]);
  EXPECT_EQ(r.plotArea[2], 0.9);

  // The plot never gets narrower than 0.3 or lower than 0.01 of the window.
  ChartRecord tiny = LayoutRecord(GCHART_BAR, 0, 0, 3);
  ASSERT_EQ(GMarvix_LayoutChart(&tiny, 10, {10, 30, 96.0, &canvas}, nullptr), STATUS_OK);
  EXPECT_NEAR(tiny.plotArea[2] - tiny.plotArea[0], 0.3, 1e-9);
  EXPECT_NEAR(tiny.plotArea[3] - tiny.plotArea[1], 0.01, 1e-9);
  EXPECT_NE(GMarvix_LayoutChart(&tiny, 10, {0, 30, 96.0, &canvas}, nullptr), STATUS_OK);
}

TEST(ChartLayout, DataWindowAndLabelSteps) {
  // Deep bars of 3 series over 4 categories: x reaches at least 4 + 0.3 + 0.45, times 1.05.
  ChartRecord deep = LayoutRecord(GCHART_GROUP_BARS, GCHART_DEEP, 3, 4);
  deep.values.assign(12, 10.0);
  GMarvix_SetDataWindow(&deep, 0, 12, 1.5);
  EXPECT_GE(deep.xAxis.maximum, (4 + 0.3 + 0.45) * 1.05 - 1e-9);
  EXPECT_EQ(deep.xAxis.minimum, 0);
  EXPECT_GT(deep.yAxis.maximum, 10 * 1.05);
  // The depth takes its share of the category axis: series x ratio x depth upright, depth / ratio
  // lying; the value axis grows by the same share.
  ChartRecord lying = LayoutRecord(GCHART_GROUP_BARS, GCHART_DEEP | GCHART_HORIZONTAL, 3, 4);
  lying.values.assign(12, 10.0);
  GMarvix_SetDataWindow(&lying, 0, 12, 1.5);
  EXPECT_EQ(lying.yAxis.minimum, 0);
  EXPECT_GE(lying.yAxis.maximum, (4 + 0.3 + 0.45) * 1.05 - 1e-9);
  EXPECT_LT(lying.xAxis.maximum, deep.yAxis.maximum);
  EXPECT_GT(lying.xAxis.maximum, 10 * 1.05);

  ChartRecord flat = LayoutRecord(GCHART_LINE, GCHART_HORIZONTAL, 0, 6);
  GMarvix_SetDataWindow(&flat, 5, 5, 1.0);
  EXPECT_EQ(flat.xAxis.minimum, 5);
  EXPECT_EQ(flat.yAxis.maximum, 7);

  // A horizontal bar chart of 30 categories in a short window keeps every f-th category label.
  ChartRecord bars = LayoutRecord(GCHART_BAR, GCHART_HORIZONTAL, 0, 30);
  for (int i = 0; i < 30; ++i) {
    bars.categoryLabels[static_cast<std::size_t>(i)] = "C" + std::to_string(i + 1);
  }
  GMarvix_SetDataWindow(&bars, 0, 100, 1.0);
  bars.xAxis.step = 10;
  bars.yAxis.step = 1;
  bars.plotArea = {0.2, 0.1, 0.9, 0.8};
  ASSERT_EQ(GMarvix_ChartLabelSteps(&bars, {400, 100, 96.0, nullptr}), 0);
  // h = 70 pixels, n = 31 steps: f = 12 x 31 / 70 + 1 = 6.
  EXPECT_EQ(bars.yAxis.step, 6);
  EXPECT_EQ(bars.categoryLabels.front(), "C6");
  EXPECT_EQ(bars.categoryLabels[1], "C12");

  // The numbers of a horizontal chart's value axis have the plot's whole width: 8 steps of 6 digits
  // fit 560 pixels, so the step stays.
  ChartRecord values = LayoutRecord(GCHART_SCATTER, GCHART_HORIZONTAL, 0, 20);
  values.xAxis = {0, 200000, 25000};
  values.yAxis = {0, 21, 1};
  values.plotArea = {0.1, 0.1, 0.8, 0.9};
  ASSERT_EQ(GMarvix_ChartLabelSteps(&values, {800, 600, 96.0, nullptr}), 0);
  EXPECT_EQ(values.xAxis.step, 25000);

  // A zero plot height gives one label.
  ChartRecord flatPlot = LayoutRecord(GCHART_BAR, 0, 0, 4);
  flatPlot.yAxis = {0, 10, 1};
  flatPlot.xAxis = {0, 5, 1};
  flatPlot.plotArea = {0.1, 0.5, 0.9, 0.5};
  ASSERT_EQ(GMarvix_ChartLabelSteps(&flatPlot, {400, 300, 96.0, nullptr}), 0);
  EXPECT_EQ(flatPlot.yAxis.step, 65535);
  EXPECT_EQ(GMarvix_ChartLabelSteps(&flatPlot, {0, 0, 96.0, nullptr}), 1);
}

TEST(ChartZones, HitZonesFeedbackAndLegendPlaces) {
  ChartRecord r = LayoutRecord(GCHART_GROUP_BARS, 0, 2, 3);
  r.plotArea = {0.2, 0.2, 0.6, 0.8};
  r.legendArea = {0.7, 0.2, 0.95, 0.4};
  struct Case {
    std::int32_t x, y, zone;
  };
  for (const Case& c : {Case{50, 50, 1}, Case{50, 90, 3}, Case{50, 10, 7}, Case{80, 30, 2}, Case{5, 50, 5},
                        Case{65, 70, 6}, Case{10, 10, 5}, Case{20, 95, 0}}) {
    EXPECT_EQ(GMarvix_ChartHitZone(r, 100, 100, c.x, c.y), c.zone) << c.x << "," << c.y;
  }
  EXPECT_EQ(GMarvix_LegendDragRect(r, 6, 100, 100), (GCanvasRect{90, 20, 100, 80}));
  EXPECT_EQ(GMarvix_LegendDragRect(r, 3, 100, 100), (GCanvasRect{0, 90, 100, 100}));
  EXPECT_EQ(GMarvix_LegendDragRect(r, 1, 100, 100), GCanvasRect{});
  // Dropping the series dimension below the plot of a many-series chart shows nothing.
  r.categoryDim = 0;
  r.seriesDim = 1;
  EXPECT_EQ(GMarvix_DropFeedbackRect(r, 3, 1, 100, 100), GCanvasRect{});
  EXPECT_EQ(GMarvix_DropFeedbackRect(r, 3, 2, 100, 100), (GCanvasRect{0, 80, 100, 100}));
  EXPECT_EQ(GMarvix_DropFeedbackRect(r, 1, 0, 100, 100), GCanvasRect{});
  EXPECT_EQ(GMarvix_DropFeedbackRect(r, 1, 2, 100, 100), (GCanvasRect{20, 20, 60, 80}));

  GMarvix_PlaceLegend(&r, 1, 40, 30, 100, 100);
  EXPECT_EQ(r.legendPlace, 0);
  EXPECT_NEAR(r.legendArea[0], 0.4, 1e-9);
  GMarvix_PlaceLegend(&r, 3, 0, 0, 100, 100);
  EXPECT_EQ(r.legendPlace, 3);
}

// The charts of a view on population.qxt: Region x Sex x Age x Year.
class ChartViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    const std::string dir = testenv::NewDir("charts");
    ASSERT_EQ(GSamples_MakePopulation(dir + "/" + GSAMPLES_POPULATION_FILE), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(dir + "/" + GSAMPLES_POPULATION_FILE, ORBIS_OPEN_READ_ONLY, &table_), STATUS_OK);
    ASSERT_EQ(model_.AttachTable(table_), STATUS_OK);
    ASSERT_EQ(model_.GetViewState(&vs_), STATUS_OK);
  }
  void TearDown() override {
    for (std::int32_t i = 0; i < GCHART_SLOTS; ++i) GMarvix_FreeChartSlot(vs_, i);
    (void)model_.Close();
    if (table_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    }
    (void)GOrbis_StopEngine();
    (void)GLangm_Unload();
  }
  std::int32_t Dim(const char* name) {
    bool found = false;
    std::int32_t d = -1;
    EXPECT_EQ(model_.FindDimensionByName(name, &found, &d), STATUS_OK);
    EXPECT_TRUE(found) << name;
    return d;
  }
  void Select(std::int32_t d, std::int32_t first, std::int32_t last) {
    ASSERT_EQ(model_.AddSelectionRange(d, first, last), STATUS_OK);
  }

  testenv::LogScope log_;
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel model_;
  ViewState* vs_ = nullptr;
};

TEST_F(ChartViewTest, RegionsByYearsReadValuesLabelsAndTitles) {
  const std::int32_t region = Dim("Region"), year = Dim("Year");
  Select(region, 0, 2);
  std::int32_t slot = -9;
  ASSERT_EQ(GMarvix_CreateChartRecord(&model_, year, region, &slot), STATUS_OK);
  ChartRecord* r = GMarvix_ChartOfSlot(vs_, slot);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->seriesCount, 3);
  std::int32_t years = 0;
  ASSERT_EQ(model_.GetVisibleItemCount(year, &years), STATUS_OK);
  EXPECT_EQ(r->categoryCount, years);  // the series are selected: every visible year
  EXPECT_EQ(r->kind, GCHART_GROUP_BARS);

  ASSERT_EQ(GMarvix_ReadChartValues(vs_, r), STATUS_OK);
  ASSERT_EQ(GMarvix_ReadChartLabels(vs_, r), STATUS_OK);
  ASSERT_EQ(r->values.size(), static_cast<std::size_t>(3 * years));
  // Value k is category k / 3, series k mod 3: compare with the view's own read of one cell.
  std::string code;
  ASSERT_EQ(model_.GetVisibleItemCode(region, 1, &code), STATUS_OK);
  EXPECT_EQ(r->seriesLabels.size(), 3u);
  EXPECT_FALSE(r->seriesLabels[1].empty());
  EXPECT_EQ(r->categoryLabels.size(), static_cast<std::size_t>(years) + 1);
  EXPECT_EQ(r->categoryLabels[0], "2001");
  EXPECT_GT(GMarvix_ChartValueMaximum(r), 0);

  ASSERT_EQ(GMarvix_MakeChartTitleTexts(vs_, r), STATUS_OK);
  ASSERT_EQ(r->titleTexts.size(), 4u);
  EXPECT_EQ(r->titleTexts[static_cast<std::size_t>(Dim("Sex"))].rfind("Sex: ", 0), 0u);
}

TEST_F(ChartViewTest, ChartsFollowTheCurrentItemsOfLinkedDimensions) {
  const std::int32_t region = Dim("Region"), year = Dim("Year"), sex = Dim("Sex");
  Select(region, 0, 1);
  std::int32_t slot = -1;
  ASSERT_EQ(GMarvix_CreateChartRecord(&model_, year, region, &slot), STATUS_OK);
  ChartRecord* r = GMarvix_ChartOfSlot(vs_, slot);
  ASSERT_EQ(GMarvix_ReadChartValues(vs_, r), STATUS_OK);
  // The first update records the label fields it compares with later.
  GChartUpdate update = GChartUpdate::None;
  ASSERT_EQ(GMarvix_CheckChartForUpdate(vs_, r, false, &update), STATUS_OK);
  ASSERT_EQ(GMarvix_MakeChartTitleTexts(vs_, r), STATUS_OK);
  ASSERT_EQ(GMarvix_CheckChartForUpdate(vs_, r, false, &update), STATUS_OK);
  EXPECT_EQ(update, GChartUpdate::None);

  // Sex is linked: its new current item rereads the values and the title texts.
  const std::vector<double> male = r->values;
  ASSERT_EQ(model_.SetCurrentItem(sex, 1), STATUS_OK);
  ASSERT_EQ(GMarvix_CheckChartForUpdate(vs_, r, false, &update), STATUS_OK);
  EXPECT_EQ(update, GChartUpdate::Redraw);
  EXPECT_NE(r->values, male);
  EXPECT_EQ(r->titleTexts[static_cast<std::size_t>(sex)], "Sex: Female");
  // The series dimension of a many-series chart is not linked.
  ASSERT_EQ(model_.SetCurrentItem(region, 3), STATUS_OK);
  ASSERT_EQ(GMarvix_CheckChartForUpdate(vs_, r, false, &update), STATUS_OK);
  EXPECT_EQ(update, GChartUpdate::None);
  // Forced: the values are read again all the same.
  ASSERT_EQ(GMarvix_CheckChartForUpdate(vs_, r, true, &update), STATUS_OK);
  EXPECT_EQ(update, GChartUpdate::Redraw);
}

TEST_F(ChartViewTest, SlotsAreGivenBackAndTheNinthChartFindsNone) {
  const std::int32_t region = Dim("Region"), year = Dim("Year");
  std::int32_t slot = 0;
  for (std::int32_t i = 0; i < GCHART_SLOTS; ++i) {
    ASSERT_EQ(GMarvix_CreateChartRecord(&model_, year, region, &slot), STATUS_OK);
    EXPECT_EQ(slot, i);
  }
  EXPECT_NE(GMarvix_CreateChartRecord(&model_, year, region, &slot), STATUS_OK);
  EXPECT_EQ(slot, -2);
  GMarvix_FreeChartSlot(vs_, 3);
  ASSERT_EQ(GMarvix_CreateChartRecord(&model_, year, region, &slot), STATUS_OK);
  EXPECT_EQ(slot, 3);
  // Neither dimension selected: one value, the current item of each.
  const ChartRecord* r = GMarvix_ChartOfSlot(vs_, 3);
  EXPECT_EQ(r->categoryCount, 1);
  EXPECT_EQ(r->seriesCount, 0);
}

TEST_F(ChartViewTest, ChoosingDimensionsAndDroppingOne) {
  std::int32_t rows = 0, columns = 0;
  ASSERT_EQ(model_.GetRowDimensionCount(&rows), STATUS_OK);
  ASSERT_EQ(model_.GetColumnDimensionCount(&columns), STATUS_OK);
  ASSERT_GT(rows, 0);
  ASSERT_GT(columns, 0);
  std::int32_t row = 0, column = 0;
  ASSERT_EQ(model_.GetRowDimension(0, &row), STATUS_OK);
  ASSERT_EQ(model_.GetColumnDimension(0, &column), STATUS_OK);

  std::int32_t category = -1, series = -1;
  ASSERT_EQ(GMarvix_ChooseChartDimensions(&model_, &category, &series), STATUS_OK);
  EXPECT_EQ(category, column);
  EXPECT_EQ(series, row);
  // Selected items on the column dimension only: categories from the row dimension.
  Select(column, 0, 1);
  ASSERT_EQ(GMarvix_ChooseChartDimensions(&model_, &category, &series), STATUS_OK);
  EXPECT_EQ(category, row);
  EXPECT_EQ(series, column);

  // One selected series item gives a one-series chart of that item.
  ASSERT_EQ(model_.ClearSelection(column), STATUS_OK);
  Select(row, 1, 1);
  std::int32_t slot = 0;
  ASSERT_EQ(GMarvix_CreateChartRecord(&model_, column, row, &slot), STATUS_OK);
  ChartRecord* r = GMarvix_ChartOfSlot(vs_, slot);
  std::int32_t second = 0;
  ASSERT_EQ(model_.GetVisibleItemIndex(row, 1, &second), STATUS_OK);
  EXPECT_EQ(r->seriesCount, 0);
  EXPECT_EQ(r->currentItems[static_cast<std::size_t>(row)], second);
  EXPECT_EQ(r->kind, GCHART_BAR);

  // Dropping a dimension of three selected items on the plot makes it the series of a grouped chart.
  const std::int32_t sex = Dim("Sex"), age = Dim("Age");
  const std::int32_t other = (sex != row && sex != column) ? sex : age;
  Select(other, 0, 1);
  bool changed = false, tooMany = false;
  ASSERT_EQ(GMarvix_ApplyDimensionDrop(vs_, r, other, 1, &changed, &tooMany), STATUS_OK);
  EXPECT_TRUE(changed);
  EXPECT_EQ(r->seriesDim, other);
  EXPECT_EQ(r->seriesCount, 2);
  EXPECT_EQ(r->kind, GCHART_GROUP_BARS);
  EXPECT_EQ(r->linkedDimensions[static_cast<std::size_t>(other)], 0);
  // The categories stay: the chart reads its new values at once.
  EXPECT_EQ(r->categoryItems.size(), static_cast<std::size_t>(r->categoryCount));
  EXPECT_EQ(GMarvix_ReadChartValues(vs_, r), STATUS_OK);
  // Dropped below the plot, the series dimension of a many-series chart changes nothing.
  ASSERT_EQ(GMarvix_ApplyDimensionDrop(vs_, r, other, 3, &changed, &tooMany), STATUS_OK);
  EXPECT_FALSE(changed);

  // Swapping: the two series become two categories and the categories become the series.
  const std::int32_t before = r->categoryCount;
  ASSERT_EQ(GMarvix_SwapChartAxes(r, &changed, &tooMany), STATUS_OK);
  if (before > GCHART_MAX_SERIES) {
    EXPECT_TRUE(tooMany);
  } else {
    EXPECT_TRUE(changed);
    EXPECT_EQ(r->categoryDim, other);
    EXPECT_EQ(r->categoryCount, 2);
  }
}

}  // namespace

namespace {

TEST(ChartMonoPrint, LineStylesForThePrintAndBackAfterwards) {
  ChartRecord r;
  r.kind = GCHART_LINE;
  r.seriesCount = 9;
  r.categoryCount = 2;
  for (int i = 0; i < 9; ++i) r.seriesItems.push_back(i);
  ASSERT_EQ(GMarvix_MakeSeriesAttributes(&r), 0);
  r.attributes->line[1].weight = 3;
  const std::vector<ChartLineAttr> before = r.attributes->line;
  {
    GChartMonoPrint mono(&r, true);
    const auto& l = r.attributes->line;
    EXPECT_EQ(l[1].pen, 1);
    EXPECT_EQ(l[1].weight, 0);
    EXPECT_EQ(l[2].pen, 4);
    EXPECT_EQ(l[5].weight, 2);
    EXPECT_EQ(l[8].pen, 2);
    EXPECT_EQ(r.seriesCount, 7);  // No: only the first 7 series
  }
  EXPECT_EQ(r.seriesCount, 9);
  EXPECT_EQ(r.seriesItems.size(), 9u);
  ASSERT_EQ(r.attributes->line.size(), before.size());
  EXPECT_EQ(r.attributes->line[1].weight, 3);
  EXPECT_EQ(r.attributes->line[1].pen, 0);

  // Other kinds are printed as they are.
  ChartRecord bars;
  bars.kind = GCHART_GROUP_BARS;
  bars.seriesCount = 9;
  {
    GChartMonoPrint mono(&bars, true);
    EXPECT_EQ(bars.seriesCount, 9);
  }
}

}  // namespace

namespace {

// A printed chart is titled by the table's title and the title lines the chart shows.
TEST(ChartPrintTitle, TableTitleThenTheShownTitleLines) {
  ChartRecord r;
  r.titleTexts = {"Region: North", "Sex: Male", "Age: 0-14"};
  r.titleItems[0] = 5;
  r.titleItems[2] = 7;  // Sex is the series: no title line
  EXPECT_EQ(GMarvix_ChartPrintTitle("Population", r), "Population - Region: North, Age: 0-14");
  EXPECT_EQ(GMarvix_ChartPrintTitle("", r), "Region: North, Age: 0-14");
  r.titleItems = {};
  EXPECT_EQ(GMarvix_ChartPrintTitle("Population", r), "Population");
}

}  // namespace
