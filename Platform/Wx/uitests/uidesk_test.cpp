// The program as a person meets it: real pointer and key events from the X server (xdotool),
// checked through the test control channel.
#include <gtest/gtest.h>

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

}  // namespace
