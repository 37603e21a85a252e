// Charts on the real program: population.qxt (Region x Sex x Age x Year) charted as regions by
// years, in every chart type through the options dialog, with the bars, points and slices probed
// for their series colours; the popup menu, the legend dragged to the bottom, a dimension dropped
// on the plot, copy and print.
#include <wx/init.h>

#include <cstdio>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/cmdout.h"

namespace {

using namespace uitest;

std::string Line(const std::string& dump, const std::string& start) {
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(start, 0) == 0) return line;
  }
  return "<missing " + start + ">";
}

class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testenv::NewDir("chart");
    // The table's map file next to it, for a map window of the table.
    testenv::WriteFile(folder_ + "/country.qxt", testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/country.qxt"));
    ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, folder_));
    // Region on the rows, Year on the columns.
    ASSERT_EQ(program_.Request("move 0 0 0"), "ok");
  }
  void TearDown() override {
    QuitProgram(program_);
  }
  // Opens a chart of the selected regions (first to last) by years.
  void OpenChart(int first, int last) {
    ASSERT_EQ(program_.Request("select 0 " + std::to_string(first) + " " + std::to_string(last)), "ok");
    EXPECT_TRUE(HasWord(Field(program_.Request("dump"), "enabled"), "31312"));
    const std::string tabs = Field(program_.Request("dump"), "tabs");
    ASSERT_EQ(program_.Request("command 31312"), "ok");
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "tabs") == tabs; ++i) std::this_thread::sleep_for(50ms);
    for (int i = 0; i < 100 && program_.Request("chart dump").rfind("type", 0) != 0; ++i)
      std::this_thread::sleep_for(50ms);
  }
  // Chooses a type in the options dialog.
  void ChooseType(int control) {
    ASSERT_EQ(program_.Request("command 31313"), "ok");
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "dialog").rfind("3022", 0) != 0; ++i)
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(program_.Request("check " + std::to_string(control) + " 1"), "ok");
    ASSERT_EQ(program_.Request("click ok"), "ok");
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "dialog") != "none"; ++i)
      std::this_thread::sleep_for(50ms);
  }

  wxInitializer wx_;
  Program program_{Resources()};
  std::string folder_;
};

TEST_F(ChartTest, RegionsByYearsInEveryType) {
  struct Type {
    int control;
    const char* name;
  };
  // Several regions: the types of two or more series.
  const Type many[] = {{2364, "GroupBars"},  {2373, "HGroupBars"},   {2365, "StackedLine"}, {2366, "StackedBars"},
                       {2375, "HStackedBars"}, {2367, "DeepBars"},   {2376, "HDeepBars"},   {2359, "LinePlot"},
                       {2369, "HLinePlot"},  {2360, "LineMarker"},   {2370, "HLineMarker"}, {2363, "ScatterPlot"},
                       {2378, "HScatterPlot"}};
  OpenChart(0, 3);
  std::string d = program_.Request("chart dump");
  EXPECT_EQ(Line(d, "type "), "type GroupBars kind 64 style 0") << d;
  EXPECT_EQ(Line(d, "counts "), "counts categories 20 series 4");
  EXPECT_EQ(Line(d, "build "), "build 0");
  EXPECT_EQ(Line(d, "entry 0 "), "entry 0 Northern Highlands");
  EXPECT_NE(Line(d, "title 1 "), "<missing title 1 >");
  EXPECT_EQ(Line(d, "footnote "), "footnote 1");
  // The value axis: from 0 in nice steps past the largest value.
  EXPECT_EQ(Line(d, "yaxis "), "yaxis 0 200000 25000");
  for (const Type& t : many) {
    ChooseType(t.control);
    d = program_.Request("chart dump");
    EXPECT_EQ(Line(d, "type ").substr(5, std::string(t.name).size() + 1), std::string(t.name) + " ") << d;
    EXPECT_EQ(Line(d, "build "), "build 0") << t.name;
    const std::string probe = program_.Request("chart probe");
    int probes = 0, matched = 0;
    std::sscanf(probe.c_str(), "probes %d matched %d", &probes, &matched);
    EXPECT_EQ(matched, probes) << t.name << ": " << probe;
    // Only the deep bars behind the front series go unprobed.
    if (std::string(t.name).find("Deep") == std::string::npos) {
      EXPECT_EQ(probes, 80) << t.name;
    }
  }
  // The popup menu of a many-series chart offers the exchange of series and categories.
  ASSERT_EQ(program_.Request("popup none"), "ok");
  ASSERT_EQ(program_.Request("chart mouse rdown 300 300"), "ok");
  EXPECT_NE(program_.Request("popup").find("31315:"), std::string::npos) << program_.Request("popup");
  EXPECT_EQ(program_.Request("chart slots"), "slots 1");
}

TEST_F(ChartTest, OneRegionInTheOneSeriesTypes) {
  OpenChart(1, 1);
  std::string d = program_.Request("chart dump");
  EXPECT_EQ(Line(d, "type "), "type BarGraph kind 61 style 0") << d;
  EXPECT_EQ(Line(d, "counts "), "counts categories 20 series 0");
  // The one region is a title line. With one series the region is linked: the chart shows the
  // table view's current region.
  EXPECT_EQ(Line(d, "title 0 "), "title 0 Region: Northern Highlands") << d;
  const struct {
    int control;
    const char* name;
    int probes;
  } types[] = {{2379, "HBarGraph", 20}, {2358, "3DBarGraph", 20}, {2368, "3DHBarGraph", 20},
               {2361, "PieChart", 20},  {2362, "3DPieChart", 0},   {2357, "BarGraph", 20}};
  for (const auto& t : types) {
    ChooseType(t.control);
    d = program_.Request("chart dump");
    EXPECT_EQ(Line(d, "type ").substr(5, std::string(t.name).size() + 1), std::string(t.name) + " ") << d;
    const std::string probe = program_.Request("chart probe");
    int probes = 0, matched = 0;
    std::sscanf(probe.c_str(), "probes %d matched %d", &probes, &matched);
    EXPECT_EQ(probes, t.probes) << t.name << ": " << probe;
    EXPECT_EQ(matched, probes) << t.name << ": " << probe;
    if (std::string(t.name) == "PieChart") {
      // A pie lists its categories in the legend and has no axes.
      EXPECT_EQ(Line(d, "entry 19 "), "entry 19 2020") << d;
      EXPECT_EQ(Line(d, "yaxis "), "<missing yaxis >");
    }
  }
  // Without a second series there is nothing to exchange.
  ASSERT_EQ(program_.Request("popup none"), "ok");
  ASSERT_EQ(program_.Request("chart mouse rdown 300 300"), "ok");
  const std::string menu = program_.Request("popup");
  EXPECT_NE(menu.find("31313:"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("31315"), std::string::npos) << menu;
}

TEST_F(ChartTest, LegendDragDroppedDimensionCopyAndPrint) {
  // Sex's two items are selected for the drop below (the table view takes the selection).
  ASSERT_EQ(program_.Request("select 1 0 1"), "ok");
  OpenChart(0, 2);
  std::string d = program_.Request("chart dump");
  EXPECT_EQ(Line(d, "legend place 6"), Line(d, "legend ")) << d;
  // Press on the legend, drag to the bottom edge, release: the legend goes below the plot.
  double l = 0, t = 0, r = 0, b = 0;
  int w = 0, h = 0;
  std::sscanf(Line(d, "legend ").c_str(), "legend place %*d rows %*d area %lf %lf %lf %lf", &l, &t, &r, &b);
  std::sscanf(Line(d, "size ").c_str(), "size %d %d", &w, &h);
  const int lx = static_cast<int>((l + r) / 2 * w), ly = static_cast<int>((t + b) / 2 * h);
  ASSERT_EQ(program_.Request("chart mouse down " + std::to_string(lx) + " " + std::to_string(ly)), "ok");
  ASSERT_EQ(program_.Request("chart mouse move " + std::to_string(w / 2) + " " + std::to_string(h - 3)), "ok");
  ASSERT_EQ(program_.Request("chart mouse up " + std::to_string(w / 2) + " " + std::to_string(h - 3)), "ok");
  for (int i = 0; i < 50 && Line(program_.Request("chart dump"), "legend ").rfind("legend place 3", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  d = program_.Request("chart dump");
  EXPECT_EQ(Line(d, "legend ").substr(0, 21), "legend place 3 rows 1") << d;

  // Sex (two items selected) dropped on the plot becomes the series.
  ASSERT_EQ(program_.Request("chart drop 1 " + std::to_string(w / 2) + " " + std::to_string(h / 2)), "ok");
  d = program_.Request("chart dump");
  EXPECT_EQ(Line(d, "dimensions "), "dimensions category 3 series 1") << d;
  EXPECT_EQ(Line(d, "counts "), "counts categories 20 series 2");
  EXPECT_EQ(Line(d, "entry 1 "), "entry 1 Female");

  // Copy leaves a PNG and an SVG; print writes a one-page PDF.
  ASSERT_EQ(program_.Request("command 31201"), "ok");
  const std::string pdf = folder_ + "/chart.pdf";
  PrintToFile(program_, "print", pdf);
  ASSERT_TRUE(testenv::FileExists(pdf)) << program_.BoxLog();
  const std::string info = testenv::CommandOutput("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  // The document is titled as the chart reads: the table's title, then the chart's title lines.
  EXPECT_NE(info.find("Title:           Population by region, sex and age - "), std::string::npos) << info;
  const std::string text = testenv::CommandOutput("pdftotext '" + pdf + "' -");
  EXPECT_NE(text.find("Female"), std::string::npos) << text;
  EXPECT_NE(text.find("2020"), std::string::npos) << text;
}

TEST_F(ChartTest, TheValueAxisScaleDialog) {
  OpenChart(0, 2);
  std::string d = program_.Request("chart dump");
  int left = 0, top = 0, right = 0, bottom = 0;
  std::sscanf(Line(d, "plot ").c_str(), "plot %d %d %d %d", &left, &top, &right, &bottom);
  // A double click on the value axis opens its scale dialog.
  ASSERT_EQ(program_.Request("chart dclick " + std::to_string(left) + " " + std::to_string((top + bottom) / 2)), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "dialog").rfind("3526", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(program_.Request("dump"), "dialog").substr(0, 4), "3526");
  // A maximum below the minimum and a step of zero are refused; the dialog stays.
  ASSERT_EQ(program_.Request("type 2082 10"), "ok");
  ASSERT_EQ(program_.Request("type 2083 5"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 50 && program_.BoxLog().find("below the minimum") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("The maximum must not be below the minimum."), std::string::npos);
  ASSERT_EQ(program_.Request("type 2082 0"), "ok");
  ASSERT_EQ(program_.Request("type 2083 300000"), "ok");
  ASSERT_EQ(program_.Request("type 2084 0"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 50 && program_.BoxLog().find("greater than zero") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("The step must be greater than zero."), std::string::npos);
  EXPECT_EQ(Field(program_.Request("dump"), "dialog").substr(0, 4), "3526");
  // A good scale turns automatic scaling off and is drawn.
  ASSERT_EQ(program_.Request("type 2084 50000"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "dialog") != "none"; ++i) std::this_thread::sleep_for(50ms);
  d = program_.Request("chart dump");
  EXPECT_EQ(Line(d, "yaxis "), "yaxis 0 300000 50000") << d;
  EXPECT_EQ(Line(d, "valueaxis "), "valueaxis decimals 0 autoscale 0");
}

TEST_F(ChartTest, APercentDistributionClosesTheChartsOfItsTableAndAChartOpensAgain) {
  OpenChart(0, 3);
  ASSERT_EQ(program_.Request("chart slots"), "slots 1");
  ASSERT_EQ(Field(program_.Request("dump"), "tabs"), "2");
  // Back to the table (the first window) and its percent distribution.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  for (int i = 0; i < 100 && program_.Request("chart slots") != "slots 1"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(program_.Request("command 31325"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dialogstate"), "dialog").rfind("none", 0) == 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(program_.Request("click ok"), "ok");
  program_.WaitFor("documents", "2");
  // The chart went before the new table came: the source table and the new one are left.
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "tabs") != "2"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(program_.Request("dump"), "tabs"), "2");
  EXPECT_EQ(program_.Request("chart dump"), "error no chart view");
  EXPECT_EQ(program_.BoxLog(), "");
  // The command is queued: the source table's tab in front shows that it has run.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  ASSERT_EQ(Field(program_.WaitFor("active tab", "1"), "active tab"), "1");
  for (int i = 0; i < 100 && Field(program_.Request("table"), "dimensions") != "4"; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(program_.Request("chart slots"), "slots 0");
  // A chart of the same table opens and builds again.
  OpenChart(0, 3);
  const std::string d = program_.Request("chart dump");
  EXPECT_EQ(Line(d, "build "), "build 0") << d;
  EXPECT_EQ(Line(d, "counts "), "counts categories 20 series 4") << d;
  EXPECT_EQ(program_.Request("chart slots"), "slots 1");
  // The percent distribution lives only in its temporary table: let go of it at the end.
  EXPECT_EQ(program_.Request("answers no,no,no"), "ok");
}

// Items of Sex dragged in Sex's dimension window over the margin and out onto the chart: the chart
// takes Sex as its series, as when the dimension itself is dropped there.
TEST_F(ChartTest, ItemsDraggedFromADimensionWindowOntoTheChart) {
  // Sex becomes current and gets its window; then a chart of four regions by years.
  ASSERT_NO_FATAL_FAILURE(ChooseDimension(program_, 1));
  ASSERT_EQ(Field(program_.Request("table"), "current dimension"), "1");
  ASSERT_EQ(program_.Request("dim open"), "ok");
  OpenChart(0, 3);
  std::string d = program_.Request("chart dump");
  ASSERT_EQ(Line(d, "counts "), "counts categories 20 series 4") << d;
  // Side by side, so that the pointer can leave the dimension window over the chart.
  ASSERT_EQ(program_.Request("command 31801"), "ok");
  int cx = 0, cy = 0, cw = 0, ch = 0, dx = 0, dy = 0, dw = 0, dh = 0;
  for (int i = 0; i < 100; ++i) {
    std::sscanf(program_.Request("chart origin").c_str(), "%d %d %d %d", &cx, &cy, &cw, &ch);
    std::sscanf(program_.Request("dim origin").c_str(), "%d %d %d %d", &dx, &dy, &dw, &dh);
    if (cw > 100 && dw > 50 && (cx >= dx + dw || cx + cw <= dx)) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(cx >= dx + dw || cx + cw <= dx) << "chart " << cx << "," << cw << " items " << dx << "," << dw;
  const std::string dim = program_.Request("dim dump");
  const int h = std::atoi(Word(dim, "lineHeight").c_str());
  const auto lineY = [h](int n) { return h + 4 + n * (h + 3) + (h + 3) / 2; };
  // Down on the margin of the first line, over the second, then out onto the middle of the plot.
  int pl = 0, pt = 0, pr = 0, pb = 0;
  std::sscanf(Line(program_.Request("chart dump"), "plot ").c_str(), "plot %d %d %d %d", &pl, &pt, &pr, &pb);
  const int tx = cx + (pl + pr) / 2 - dx, ty = cy + (pt + pb) / 2 - dy;
  for (const std::string& step : {"down 5 " + std::to_string(lineY(0)), "move 5 " + std::to_string(lineY(1)),
                                  "move " + std::to_string(tx) + " " + std::to_string(ty)})
    ASSERT_EQ(program_.Request("dim mouse " + step), "ok") << step;
  // Outside the window the drag waits for a window to take it.
  EXPECT_EQ(Word(program_.Request("dim dump"), "mode"), "2") << program_.Request("dim dump") << tx << " " << ty;
  ASSERT_EQ(program_.Request("dim mouse up " + std::to_string(tx) + " " + std::to_string(ty)), "ok");
  for (int i = 0; i < 100 && Line(program_.Request("chart dump"), "dimensions ") != "dimensions category 3 series 1"; ++i)
    std::this_thread::sleep_for(50ms);
  d = program_.Request("chart dump");
  EXPECT_EQ(Line(d, "dimensions "), "dimensions category 3 series 1") << d;
  EXPECT_EQ(Line(d, "counts "), "counts categories 20 series 2") << d;
  // The dragged range is Sex's selection.
  EXPECT_EQ(Word(program_.Request("dim dump"), "selection"), "0,1");
}

// With a chart or a map of the table in front, the commands that only the table window carries out
// (move by keys, percent distribution, worksheet, cell information) and the item text commands are
// greyed, and so are the commands on the current dimension's items, decimals, fields and layout:
// they would change the table behind the window and nothing it shows. The table's own settings (time
// series, languages) and the moves to the previous or next item, which the chart and the map follow,
// stay offered. A map shows which items of its own dimension are shown: with that dimension current
// it offers find and the show commands; the chart, whose series and categories were fixed when it
// was made, never does. A selection alone shows in neither: select all is greyed in both. The map
// offers the decimals its labels show, the chart not, and there the Decimals item itself is greyed
// rather than opening onto ten greyed choices; it comes back with the map.
TEST_F(ChartTest, TheTableWindowsOwnCommandsAreGreyedWithAChartOrAMapInFront) {
  const auto expectCommands = [this](const std::string& front, const std::string& tabs, bool itemsShown) {
    SCOPED_TRACE(front);
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "tabs") != tabs; ++i) std::this_thread::sleep_for(50ms);
    const std::string dump = program_.Request("dump");
    const std::string enabled = Field(dump, "enabled");
    EXPECT_EQ(Field(dump, "submenus"), front.rfind("map", 0) == 0 ? "View/Decimals+|" : "View/Decimals-|");
    for (const char* greyed : {"31322", "31325", "31327", "31511", "31106", "31202", "31402", "31413", "31414", "31321",
                               "31506", "31507", "31508", "31505"})
      EXPECT_FALSE(HasWord(enabled, greyed)) << greyed << ": " << enabled;
    for (const char* offered : {"31323", "31611", "32102", "32103"})
      EXPECT_TRUE(HasWord(enabled, offered)) << offered << ": " << enabled;
    for (const char* shown : {"31405", "31407"}) EXPECT_EQ(HasWord(enabled, shown), itemsShown) << shown << ": " << enabled;
    // The map's labels show the decimals; the chart's value axis scales its own numbers.
    EXPECT_EQ(HasWord(enabled, "31302"), front.rfind("map", 0) == 0) << enabled;
  };
  // The table itself offers them.
  const std::string tableDump = program_.Request("dump");
  const std::string table = Field(tableDump, "enabled");
  for (const char* own : {"31325", "31327", "31511", "31402", "31505"}) EXPECT_TRUE(HasWord(table, own)) << own << ": " << table;
  EXPECT_EQ(Field(tableDump, "submenus"), "View/Decimals+|");
  ASSERT_NO_FATAL_FAILURE(ChooseDimension(program_, 0));
  OpenChart(0, 3);
  expectCommands("chart", "2", false);
  // A map of the table's regions, opened from the table.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  program_.WaitFor("active tab", "1");
  ASSERT_EQ(program_.Request("command 31316"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("map"), "map") != "10"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(program_.Request("map"), "map"), "10") << program_.BoxLog();
  expectCommands("map on its regions", "3", true);
  ASSERT_EQ(program_.Request("combo choose 2"), "ok");
  for (int i = 0; i < 100 && HasWord(Field(program_.Request("dump"), "enabled"), "31407"); ++i)
    std::this_thread::sleep_for(50ms);
  expectCommands("map with the ages current", "3", false);
}

}  // namespace
