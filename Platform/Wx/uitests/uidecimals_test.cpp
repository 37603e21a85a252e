// Decimals as a person reaches them: a table built from the sample extract with the mean of the
// incomes shows the mean with the decimals of the incomes' cents and two more, and View > Decimals
// sets the measures' decimals and ticks the choice. Summary windows of the
// dimensions of an extract's working table when a dimension is dragged away. A build definition
// file opened as a document: its data source is read first.
#include <cmath>
#include <cstdio>

#include "Samples/extractgen.h"
#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

class ExtractWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testenv::NewDir("uidecimals");
    ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program_, dir_));
    for (int i = 0; i < 100 && BuilderBarRowAt(program_, "REGION").size() != 2; ++i) std::this_thread::sleep_for(50ms);
  }
  void TearDown() override {
    QuitProgram(program_, "no,no,no");
  }
  // A person's drag from the builder bar's row to a point of the table view (client coordinates).
  bool DragToTable(const std::string& name, int x, int y) {
    const std::vector<int> from = BuilderBarRowAt(program_, name);
    const std::vector<int> table = Ints(Field(program_.Request("where"), "table"));
    if (from.size() != 2 || table.size() != 4) return false;
    std::vector<std::string> args = {"mousemove", std::to_string(from[0]), std::to_string(from[1]), "mousedown", "1"};
    for (int step = 1; step <= 4; ++step) {
      args.insert(args.end(), {"sleep", "0.05", "mousemove", std::to_string(from[0] + (table[0] + x - from[0]) * step / 4),
                               std::to_string(from[1] + (table[1] + y - from[1]) * step / 4)});
    }
    args.insert(args.end(), {"sleep", "0.1", "mouseup", "1"});
    return Xdo(args);
  }
  // Waits for the active table view to show n dimensions.
  bool WaitDimensions(const std::string& n) {
    for (int i = 0; i < 100; ++i) {
      if (Field(program_.Request("table"), "dimensions") == n) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // The client point of the label of the dimension in the given area (0 rows, 2 pages), found by
  // the view's own hit test; empty when there is none.
  std::vector<int> LabelOf(int area, int dimension) {
    for (int y = 1; y < 120; y += 2) {
      for (int x : {30, 60, 120}) {
        const std::string hit = program_.Request("hit " + std::to_string(x) + " " + std::to_string(y));
        if (hit.rfind("area=" + std::to_string(area) + " ", 0) == 0 &&
            hit.find(" dimension=" + std::to_string(dimension) + " ") != std::string::npos)
          return {x, y};
      }
    }
    return {};
  }
  std::string Ticked() { return Field(program_.Request("dump"), "ticked"); }

  Program program_{Resources()};
  std::string dir_;
};

// The mean of the incomes per region: its cents and two decimals more, then View > Decimals > 2.
TEST_F(ExtractWindowTest, TheMeanOfABuiltTableShowsItsDecimalsAndThePersonChoosesOthers) {
  ASSERT_TRUE(DragToTable("INCOME", 300, 200));
  std::string d = WaitForDialog(program_, "7280");
  ASSERT_EQ(d.rfind("dialog: 7280", 0), 0u) << d;
  // The methods in table order: the sum, then the mean.
  ASSERT_EQ(program_.Request("choose 7284 1"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  ASSERT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  ASSERT_TRUE(DragToTable("REGION", 50, 100));
  ASSERT_TRUE(WaitDimensions("2"));
  ASSERT_TRUE(DragToTable("SEX", 300, 30));
  ASSERT_TRUE(WaitDimensions("3"));
  ASSERT_EQ(program_.Request("command 31612"), "ok");
  program_.WaitFor("documents", "2");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(WaitDimensions("3"));

  // The current cell (a mean income, weighted, of the table's regions and sexes, totals included)
  // shows its cents and two decimals more.
  std::vector<GSamplesPerson> people;
  ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, GSAMPLES_PERSON_COUNT, &people), STATUS_OK);
  std::string table = program_.Request("table");
  const double shown = std::atof(Field(table, "current value").c_str());
  bool matched = false;
  for (const std::string region : {"", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10"}) {
    for (const std::string sex : {"", "1", "2"}) {
      double sum = 0;
      double weights = 0;
      for (const GSamplesPerson& p : people) {
        if ((!region.empty() && p.region != region) || (!sex.empty() && p.sex != sex) || p.incomeMissing) continue;
        sum += p.income * p.weight;
        weights += p.weight;
      }
      // Weighted by the extract's weight field; the dump writes six significant digits.
      if (weights > 0 && std::fabs(sum / weights - shown) < 0.1) matched = true;
    }
  }
  EXPECT_TRUE(matched) << table;
  EXPECT_EQ(Field(table, "current decimals"), "4") << table;
  ASSERT_EQ(program_.Request("command 31201"), "ok");
  std::string before;
  for (int i = 0; i < 100 && before.find('.') == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
    before = program_.Request("clipboard");
  }
  ASSERT_EQ(before.size() - before.find('.'), 5u) << before;

  // The measures (the page dimension) made current with a click on their box; their Decimals
  // entry 4 is ticked.
  std::vector<int> page;
  for (int dim = 0; dim < 3 && page.empty(); ++dim) page = LabelOf(2, dim);
  ASSERT_EQ(page.size(), 2u) << table;
  ASSERT_TRUE(ClickInTable(program_, page[0], page[1]));
  const std::string pages = Field(program_.Request("table"), "pages");
  for (int i = 0; i < 100 && Field(program_.Request("table"), "current dimension") != pages; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(program_.Request("table"), "current dimension"), pages);
  EXPECT_TRUE(HasWord(Ticked(), "31304")) << program_.Request("dump");
  EXPECT_FALSE(HasWord(Ticked(), "31302"));
  SaveShot(program_, "decimals-built", "shot");

  // The ten entries stand in the menu bar, enabled; entry 2 is chosen as a person does with the
  // keyboard: View, Decimals, 2.
  const std::string enabled = Field(program_.Request("dump"), "enabled");
  for (int id = 31300; id <= 31309; ++id) EXPECT_TRUE(HasWord(enabled, std::to_string(id))) << id;
  ASSERT_TRUE(Xdo({"key", "alt+v"}));
  ASSERT_TRUE(Xdo({"sleep", "0.3", "key", "i"}));
  ASSERT_TRUE(Xdo({"sleep", "0.3", "key", "2"}));
  for (int i = 0; i < 100 && Field(table = program_.Request("table"), "current decimals") != "2"; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(table, "current decimals"), "2") << table;
  EXPECT_TRUE(HasWord(Ticked(), "31302")) << program_.Request("dump");
  EXPECT_FALSE(HasWord(Ticked(), "31304"));
  SaveShot(program_, "decimals-two-table", "tscreen");
  SaveShot(program_, "decimals-two", "shot");

  // What the screen shows, copied: the mean with two decimals.
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", std::atof(before.c_str()));
  ASSERT_EQ(program_.Request("command 31201"), "ok");
  std::string copied;
  for (int i = 0; i < 100 && copied.find(text) == std::string::npos; ++i) {
    std::this_thread::sleep_for(50ms);
    copied = program_.Request("clipboard");
  }
  EXPECT_EQ(copied.substr(0, copied.find_first_of("\r\n")), text) << before << "\n" << copied;
  EXPECT_EQ(program_.BoxLog(), "");
}

// Region and Sex on the extract's working table, the notes pages of both open; Region's label
// dragged onto the builder bar takes it away: its page closes, Sex's follows it to number 0.
TEST_F(ExtractWindowTest, SummaryWindowsFollowADimensionDraggedAway) {
  ASSERT_TRUE(DragToTable("REGION", 50, 100));
  ASSERT_TRUE(WaitDimensions("1"));
  ASSERT_TRUE(DragToTable("SEX", 300, 30));
  ASSERT_TRUE(WaitDimensions("2"));
  for (int dim : {0, 1}) {
    ASSERT_EQ(program_.Request("command 32701"), "ok");
    ASSERT_TRUE(WaitDimensions("2"));
    ASSERT_EQ(program_.Request("combo choose " + std::to_string(dim)), "ok");
    ASSERT_EQ(program_.Request("sview open 2"), "ok");
  }
  std::string list = program_.Request("sview list");
  ASSERT_EQ(Count(list, "summary kind=2 "), 2) << list;
  EXPECT_EQ(Count(list, " dimension=0 "), 1) << list;
  EXPECT_EQ(Count(list, " dimension=1 "), 1) << list;

  // Back on the table: Region current, its label dragged onto the builder bar.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  ASSERT_TRUE(WaitDimensions("2"));
  const std::string rows = Field(program_.Request("table"), "rows");
  ASSERT_EQ(rows, "0");
  std::vector<int> label;
  for (int y = 21; y < 80 && label.empty(); y += 2) {
    const std::string hit = program_.Request("hit 30 " + std::to_string(y));
    if (hit.rfind("area=0 ", 0) == 0 && hit.find(" dimension=-1 ") == std::string::npos) label = {30, y};
  }
  ASSERT_EQ(label.size(), 2u);
  const std::vector<int> where = Ints(Field(program_.Request("where"), "table"));
  const std::vector<int> bar = BuilderBarRowAt(program_, "YEAR");
  ASSERT_EQ(where.size(), 4u);
  ASSERT_EQ(bar.size(), 2u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(where[0] + label[0]), std::to_string(where[1] + label[1]), "mousedown",
                   "1", "sleep", "0.05", "mousemove", std::to_string(where[0] + 200), std::to_string(where[1] + 200),
                   "sleep", "0.05", "mousemove", std::to_string(bar[0]), std::to_string(bar[1] + 200), "sleep", "0.05",
                   "mousemove", std::to_string(bar[0] + 2), std::to_string(bar[1] + 202), "sleep", "0.1", "mouseup",
                   "1"}));
  ASSERT_TRUE(WaitDimensions("1"));
  for (int i = 0; i < 100 && Count(list = program_.Request("sview list"), "summary ") != 1; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(list.rfind("summary kind=2 dimension=0 ", 0), 0u) << list;
  SaveShot(program_, "decimals-summary-follows", "shot");
  // No message box. (Without a window manager the drop on the builder bar can end with a warning
  // beep; the dimension and its windows are gone all the same.)
  std::string boxes = program_.BoxLog();
  for (std::size_t at; (at = boxes.find("beep warning\n")) != std::string::npos;) boxes.erase(at, 13);
  EXPECT_EQ(boxes, "");
}

// A build definition file opened as a document: without a data source the open ends with the
// reader's message, once; with one it says how the file is used. Neither opens a window.
TEST(BuildDefinitionOpenTest, TheDataSourceIsReadBeforeTheFileIsTurnedAway) {
  Program program(Resources());
  program.Start({});
  ASSERT_TRUE(program.WaitReady());
  const std::string dir = testenv::NewDir("uidecimals");
  const std::string none = dir + "/nosource.qxu";
  const std::string some = dir + "/survey.qxu";
  testenv::WriteFile(none, "[Input]\r\nSource=   \r\n[Output]\r\nTable=x.qxt\r\n");
  testenv::WriteFile(some, "[Input]\r\nSource=" + dir + "/person.txt\r\n");
  EXPECT_EQ(program.Request("opendoc " + none), "status 2");
  EXPECT_EQ(Count(program.BoxLog(), "names no data source"), 1) << program.BoxLog();
  EXPECT_EQ(Count(program.BoxLog(), "is a build definition"), 0) << program.BoxLog();
  EXPECT_EQ(program.Request("opendoc " + some), "status 2");
  EXPECT_EQ(Count(program.BoxLog(), some + " is a build definition"), 1) << program.BoxLog();
  EXPECT_EQ(Count(program.BoxLog(), "names no data source"), 1) << program.BoxLog();
  EXPECT_EQ(Field(program.Request("dump"), "documents"), "0");
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

}  // namespace
