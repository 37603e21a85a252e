// The program as a person meets it: real pointer and key events from the X server (xdotool),
// checked through the test control channel.
#include <gtest/gtest.h>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/testenv.h"

namespace {

using namespace uitest;

std::string CopySample(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  testenv::WriteFile(path, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/" + name));
  return path;
}

// The centre of a cell (counted from the first visible one) in the table window.
std::vector<int> CellCentre(Program& program, int row, int column) {
  const std::vector<int> r = Ints(program.Request("cellrect " + std::to_string(row) + " " + std::to_string(column)));
  if (r.size() != 4) return {0, 0};
  return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
}

// Waits until the active table view has painted its cells (its layout is known from then on).
bool WaitPainted(Program& program) {
  for (int i = 0; i < 100; ++i) {
    const std::string drawn = Field(program.Request("table"), "drawn");
    if (drawn.find("<missing") == std::string::npos && drawn != "0,0") return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::string CurrentCell(Program& program) { return Field(program.Request("table"), "current cell"); }

TEST(DeskTest, ArrowKeysAfterAClickKeepMovingTheCurrentCell) {
  Program program(Resources());
  const std::string dir = testenv::NewDir("desk");
  program.Start({CopySample(dir, "population.qxt")});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  ASSERT_TRUE(WaitPainted(program));

  const std::vector<int> cell = CellCentre(program, 2, 1);
  ASSERT_TRUE(ClickInTable(program, cell[0], cell[1]));
  ASSERT_EQ(CurrentCell(program), "2,1");
  // Five presses, five moves: the grid keeps the keyboard.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Xdo({"key", "Right"}));
  EXPECT_EQ(CurrentCell(program), "2,6");
  ASSERT_TRUE(Xdo({"key", "shift+Down", "shift+Down", "Left"}));
  EXPECT_EQ(CurrentCell(program), "4,5");
  ASSERT_TRUE(Xdo({"key", "Home"}));
  EXPECT_EQ(CurrentCell(program), "4,0");
  // Tab leaves the keyboard with the grid: the arrows go on moving the current cell.
  ASSERT_TRUE(Xdo({"key", "Tab", "Tab"}));
  EXPECT_EQ(Field(program.Request("dump"), "view focus"), "1");
  ASSERT_TRUE(Xdo({"key", "Right"}));
  EXPECT_EQ(CurrentCell(program), "4,1");

  // The start and the table's tab made the toolkit no complaint.
  const std::string err = program.StandardError();
  EXPECT_EQ(err.find("CRITICAL"), std::string::npos) << err;
  EXPECT_EQ(err.find("invalid cast"), std::string::npos) << err;
}

std::pair<int, int> FirstVisible(Program& program) {
  const std::vector<int> v = Ints(Field(program.Request("table"), "first visible"));
  return v.size() == 2 ? std::pair{v[0], v[1]} : std::pair{-1, -1};
}

TEST(DeskTest, EndKeysAndWheelsKeepTheCurrentCellAndTheLastPageInView) {
  // The monthly sample: 4 series down (they all fit), 120 months across.
  Program program(Resources());
  const std::string dir = testenv::NewDir("desk");
  program.Start({CopySample(dir, "monthly.qxt")});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  ASSERT_TRUE(WaitPainted(program));
  const std::vector<int> cell = CellCentre(program, 1, 1);
  ASSERT_TRUE(ClickInTable(program, cell[0], cell[1]));
  std::string t = program.Request("table");
  ASSERT_EQ(Field(t, "current cell"), "1,1");
  const int columns = std::atoi(Field(t, "total columns").c_str());
  const int fullColumns = std::atoi(Field(t, "full columns").c_str());
  ASSERT_EQ(columns, 120);
  ASSERT_LT(fullColumns, columns);

  // End goes to the last column of the row, which comes into view; the rows stay; no tip is left.
  ASSERT_TRUE(Xdo({"key", "End"}));
  t = program.Request("table");
  EXPECT_EQ(Field(t, "current cell"), "1,119") << t;
  EXPECT_EQ(FirstVisible(program), (std::pair{0, columns - fullColumns})) << t;
  EXPECT_EQ(Field(t, "tip").rfind("0", 0), 0u) << t;
  ASSERT_TRUE(Xdo({"key", "ctrl+End"}));
  t = program.Request("table");
  EXPECT_EQ(Field(t, "current cell"), "3,119") << t;
  EXPECT_EQ(FirstVisible(program).first, 0) << t;
  EXPECT_EQ(Field(t, "tip").rfind("0", 0), 0u) << t;
  ASSERT_TRUE(Xdo({"key", "ctrl+Home"}));
  EXPECT_EQ(FirstVisible(program), (std::pair{0, 0}));

  // The wheel cannot scroll rows that all fit out of sight.
  ASSERT_TRUE(Xdo({"click", "--repeat", "4", "--delay", "30", "5"}));
  EXPECT_EQ(FirstVisible(program), (std::pair{0, 0}));
  // The horizontal wheel (buttons 6 and 7) and Shift with the wheel scroll the columns.
  ASSERT_TRUE(Xdo({"click", "--repeat", "3", "--delay", "30", "7"}));
  EXPECT_EQ(FirstVisible(program), (std::pair{0, 3}));
  ASSERT_TRUE(Xdo({"click", "6"}));
  EXPECT_EQ(FirstVisible(program), (std::pair{0, 2}));
  ASSERT_TRUE(Xdo({"keydown", "shift", "click", "--repeat", "2", "--delay", "30", "5", "keyup", "shift"}));
  EXPECT_EQ(FirstVisible(program), (std::pair{0, 4}));
  // The thumb at the far end shows the last full page.
  EXPECT_EQ(program.Request("scroll h thumb 10000"), "ok");
  EXPECT_EQ(FirstVisible(program), (std::pair{0, columns - fullColumns}));
}

TEST(DeskTest, EveryWayOfClosingATableAfterClicksLeavesTheProgramUp) {
  Program program(Resources());
  const std::string dir = testenv::NewDir("desk");
  const std::string population = CopySample(dir, "population.qxt");
  const std::string monthly = CopySample(dir, "monthly.qxt");
  const std::string country = CopySample(dir, "country.qxt");
  program.Start({population, monthly, country});
  ASSERT_TRUE(program.WaitReady());
  ASSERT_EQ(Field(program.WaitFor("documents", "3"), "documents"), "3");

  auto clickGrid = [&] {
    ASSERT_TRUE(WaitPainted(program));
    const std::vector<int> cell = CellCentre(program, 0, 1);
    ASSERT_TRUE(ClickInTable(program, cell[0], cell[1]));
    ASSERT_EQ(CurrentCell(program), "0,1");
  };

  // Ctrl+W closes the active table.
  clickGrid();
  ASSERT_TRUE(Xdo({"key", "ctrl+w"}));
  EXPECT_EQ(Field(program.WaitFor("documents", "2"), "documents"), "2");

  // File > Close, from the menu opened by the keyboard (the menu takes the focus from the grid).
  clickGrid();
  ASSERT_TRUE(Xdo({"key", "alt+f"}));
  ASSERT_TRUE(Xdo({"key", "c"}));
  EXPECT_EQ(Field(program.WaitFor("documents", "1"), "documents"), "1");

  // The tab's close button.
  clickGrid();
  const std::vector<int> tab = Ints(Field(program.Request("where"), "tab"));
  ASSERT_EQ(tab.size(), 4u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(tab[0] + tab[2] - 10), std::to_string(tab[1] + tab[3] / 2), "click", "1"}));
  std::string dump = program.WaitFor("documents", "0");
  EXPECT_EQ(Field(dump, "documents"), "0");
  EXPECT_EQ(Field(dump, "menu"), "3563") << "the menu without a document comes back";

  // Window > Close all closes every table.
  EXPECT_EQ(program.Request("open " + population), "ok");
  EXPECT_EQ(program.Request("open " + monthly), "ok");
  program.WaitFor("documents", "2");
  clickGrid();
  ASSERT_TRUE(Xdo({"key", "alt+w"}));
  ASSERT_TRUE(Xdo({"key", "l"}));
  EXPECT_EQ(Field(program.WaitFor("documents", "0"), "documents"), "0");

  // Still up, and Ctrl+Q ends it cleanly.
  EXPECT_EQ(Field(program.Request("dump"), "title"), "Marvix Tables");
  ASSERT_TRUE(Xdo({"mousemove", "300", "300"}));
  ASSERT_TRUE(Xdo({"key", "ctrl+q"}));
  EXPECT_EQ(program.WaitExit(), 0);
}

TEST(DeskTest, RestoringTheMaximisedWindowGivesAWindowWithTheTable) {
  WindowManager manager;
  ASSERT_TRUE(manager.Running()) << "openbox is needed";
  Program program(Resources());
  const std::string dir = testenv::NewDir("desk");
  program.Start({CopySample(dir, "population.qxt")});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  ASSERT_TRUE(WaitPainted(program));
  std::string dump;
  for (int i = 0; i < 40 && Field(dump, "size") != "1280x1024"; ++i) {
    std::this_thread::sleep_for(50ms);
    dump = program.Request("dump");
  }
  ASSERT_EQ(Field(dump, "size"), "1280x1024") << "the program starts maximised";
  // A double click on the title bar restores the window.
  ASSERT_TRUE(Xdo({"mousemove", "640", "8", "click", "--repeat", "2", "--delay", "80", "1"}));
  for (int i = 0; i < 40 && Field(dump, "size") != "1024x768"; ++i) {
    std::this_thread::sleep_for(50ms);
    dump = program.Request("dump");
  }
  EXPECT_EQ(Field(dump, "size"), "1024x768");
  ASSERT_TRUE(WaitPainted(program));
  const std::vector<int> client = Ints(Field(program.Request("table"), "client"));
  ASSERT_EQ(client.size(), 2u);
  EXPECT_GT(client[0], 800);
  EXPECT_GT(client[1], 400);
}

// Files handed over by a second start open as tabs, beside the panes the user made; a window
// minimised when they arrive comes back with every pane drawn and at work; Cascade makes the panes
// tabs again.
TEST(DeskTest, HandedOverFilesOpenAsTabsAndThePanesSurviveMinimising) {
  WindowManager manager;
  ASSERT_TRUE(manager.Running()) << "openbox is needed";
  Program program(Resources());
  const std::string dir = testenv::NewDir("desk");
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program, dir));
  ASSERT_TRUE(WaitPainted(program));
  const auto handOver = [&](const std::string& name, const char* documents) {
    Program second(Resources(), program.runtime());
    second.Start({CopySample(dir, name)});
    EXPECT_EQ(second.WaitExit(), 0);
    return program.WaitFor("documents", documents);
  };
  std::string dump = handOver("monthly.qxt", "2");
  EXPECT_EQ(Field(dump, "documents"), "2");
  EXPECT_EQ(Field(dump, "tab panes"), "1") << dump;

  ASSERT_EQ(program.Request("command 31801"), "ok");
  EXPECT_EQ(Field(program.WaitFor("tab panes", "2"), "tab panes"), "2");
  ASSERT_TRUE(Xdo({"search", "--name", "^Marvix Tables$", "windowminimize"}));
  EXPECT_EQ(Field(program.WaitFor("iconized", "1"), "iconized"), "1");
  dump = handOver("country.qxt", "3");
  EXPECT_EQ(Field(program.WaitFor("iconized", "0"), "iconized"), "0");
  std::this_thread::sleep_for(500ms);
  dump = program.Request("dump");
  // The new tab joined a pane; the tab in front of each pane has its full size.
  EXPECT_EQ(Field(dump, "tab panes"), "2") << dump;
  const std::string rects = Field(dump, "tab rects");
  std::vector<std::vector<int>> sized;
  std::istringstream in(rects);
  for (std::string one; std::getline(in, one, '|');) {
    const std::vector<int> r = Ints(one);
    if (r.size() != 4) continue;
    // A tab behind another is not on the screen (all 0); one in front has its pane's size.
    if (r[2] > 300 && r[3] > 300) sized.push_back(r);
    else EXPECT_EQ(r, std::vector<int>(4, 0)) << dump;
  }
  ASSERT_EQ(sized.size(), 2u) << dump;
  // A click into the left pane's table makes its window the active one.
  const std::vector<int>& left = sized[0][0] < sized[1][0] ? sized[0] : sized[1];
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(left[0] + left[2] / 2), std::to_string(left[1] + left[3] / 2), "click", "1"}));
  EXPECT_EQ(Field(program.WaitFor("active tab", "1"), "active tab"), "1");

  ASSERT_EQ(program.Request("command 31802"), "ok");
  EXPECT_EQ(Field(program.WaitFor("tab panes", "1"), "tab panes"), "1");
  EXPECT_EQ(Field(program.Request("dump"), "tabs"), "3");
  ASSERT_TRUE(Xdo({"key", "ctrl+q"}));
  EXPECT_EQ(program.WaitExit(), 0);
}

}  // namespace
