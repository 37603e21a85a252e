// The query view on the real program: person.qxx opened, its query view opened by the frame
// command, source fields dropped on the grid, columns clicked with the mouse, groups split and
// joined by the button and by the keyboard, the coded and numeric dialogs answered through the
// dialog verbs, a column dragged out, and the view's dump read after each step.
#include <wx/init.h>

#include "Wx/uitests/uiquery.h"

namespace {

using namespace uitest;

class QueryViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = testenv::NewDir("qview");
    (void)CopySampleExtract(dir);
    program_.Start({dir + "/person.qxx"});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
    ASSERT_EQ(program_.Request("command 31609"), "ok");
    for (int i = 0; i < 100 && Q().rfind("columns=", 0) != 0; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(Q().rfind("columns=0 ", 0), 0u) << Q();
  }
  void TearDown() override {
    QuitProgram(program_);
  }

  std::string Q() { return program_.Request("qview dump"); }
  std::pair<int, int> Cell(int column, int row) { return QueryCell(program_, column, row); }
  std::string Drop(const std::string& field, int x, int y) {
    return program_.Request("qview dragfield " + field + " " + std::to_string(x) + " " + std::to_string(y));
  }
  std::string DropOnCell(const std::string& field, int column, int row) {
    return DropOnQueryCell(program_, field, column, row);
  }
  // A real click of the first button at a client point of the view.
  void Click(int x, int y, const char* repeat = "1") {
    const std::vector<int> at = Ints(Field(program_.Request("qview where"), "query"));
    ASSERT_EQ(at.size(), 4u);
    ASSERT_TRUE(Xdo({"mousemove", std::to_string(at[0] + x), std::to_string(at[1] + y), "click", "--repeat", repeat,
                     "1"}));
  }
  std::string WaitForDialog(const std::string& name) { return uitest::WaitForDialog(program_, name); }
  std::string WaitForNoDialog() { return uitest::WaitForNoDialog(program_); }
  // The dump once the current column is c.
  std::string WaitCurrent(int c) {
    std::string d;
    for (int i = 0; i < 100; ++i) {
      d = Q();
      if (Word(d, "current") == std::to_string(c)) break;
      std::this_thread::sleep_for(50ms);
    }
    return d;
  }

  wxInitializer wx_;
  Program program_{Resources()};
};

TEST_F(QueryViewTest, TwoGroupsEditedWithDropsClicksKeysAndDialogs) {
  // The first field on the empty query makes the first group; the next one on the first empty
  // column joins it.
  EXPECT_EQ(DropOnCell("REGION", 0, 0), "move 11 drop 6");
  EXPECT_EQ(DropOnCell("SEX", 1, -1), "move 11 drop 6");
  std::string d = Q();
  EXPECT_EQ(Column(d, 0), "REGION coded ends=0 values=10: =\"01\"|=\"02\"|=\"03\"|=\"04\"|=\"05\"|=\"06\"|=\"07\"|"
                          "=\"08\"|=\"09\"|=\"10\"")
      << d;
  EXPECT_EQ(Column(d, 1).substr(0, 26), "SEX coded ends=1 values=2:") << d;
  EXPECT_EQ(Word(d, "current"), "1");
  EXPECT_EQ(Word(d, "modified"), "1");

  // A click makes REGION current; the button (it says "or") splits the group after it.
  auto [x0, y0] = Cell(0, 2);
  Click(x0, y0);
  d = WaitCurrent(0);
  ASSERT_EQ(Word(d, "current"), "0") << d;
  EXPECT_NE(Field(d, "button").find("enabled=1 label=or"), std::string::npos) << d;
  const std::vector<int> button = Ints(Field(program_.Request("qview where"), "button"));
  ASSERT_EQ(button.size(), 4u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(button[0] + button[2] / 2), std::to_string(button[1] + button[3] / 2),
                   "click", "1"}));
  for (int i = 0; i < 100 && Column(Q(), 0).find("ends=1") == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  d = Q();
  EXPECT_EQ(Column(d, 0).substr(0, 19), "REGION coded ends=1") << d;
  EXPECT_NE(Field(d, "button").find("label=and"), std::string::npos) << d;

  // AGE dropped on the strip after REGION ends REGION's group; a field the group has already is
  // refused with a warning and changes nothing.
  int sx = 0, sy = 0;
  {
    const auto [hx, hy] = Cell(0, 3);
    const std::vector<int> grid = Ints(Word(Field(Q(), "layout"), "grid"));
    ASSERT_EQ(grid.size(), 4u);
    sx = grid[0] + std::atoi(Word(Q(), "column").c_str()) - 2;
    sy = hy;
    (void)hx;
  }
  EXPECT_EQ(Drop("AGE", sx, sy), "move 11 drop 6");
  d = Q();
  EXPECT_EQ(Column(d, 1).substr(0, 17), "AGE coded ends=1 ") << d;
  EXPECT_EQ(Column(d, 2).substr(0, 17), "SEX coded ends=1 ") << d;
  EXPECT_EQ(Drop("REGION", sx + std::atoi(Word(d, "column").c_str()), sy), "move 11 drop 5");
  EXPECT_NE(program_.BoxLog().find("already has a constraint on the field REGION"), std::string::npos)
      << program_.BoxLog();
  EXPECT_EQ(Word(Q(), "columns"), "3");

  // INCOME on the first empty column ends the second group; it starts with every value it holds.
  EXPECT_EQ(DropOnCell("INCOME", 3, 1), "move 11 drop 6");
  d = Q();
  EXPECT_EQ(Column(d, 3).rfind("INCOME numeric ends=1 values=1: [", 0), 0u) << d;

  // A double click on a numeric column's heading opens nothing.
  const auto [headX, headY] = Cell(3, -1);
  ASSERT_EQ(program_.Request("qview dclick " + std::to_string(headX) + " " + std::to_string(headY)), "ok");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(program_.Request("dialogstate").rfind("dialog: none", 0), 0u);

  // The coded dialog of SEX: only "2" stays accepted.
  const auto [sexX, sexY] = Cell(2, -1);
  ASSERT_EQ(program_.Request("qview dclick " + std::to_string(sexX) + " " + std::to_string(sexY)), "ok");
  std::string dialog = WaitForDialog("7210");
  ASSERT_EQ(dialog.rfind("dialog: 7210", 0), 0u) << dialog;
  ASSERT_EQ(program_.Request("choose 7212 1"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  WaitForNoDialog();
  d = Q();
  EXPECT_EQ(Column(d, 2), "SEX coded ends=0 values=1: =\"2\"") << d;

  // The numeric dialog on INCOME's first band: a text that is no number keeps it open with a
  // warning; ">= 1000" replaces the band; a row below adds "< 10".
  const auto [incX, incY] = Cell(3, 0);
  ASSERT_EQ(program_.Request("qview dclick " + std::to_string(incX) + " " + std::to_string(incY)), "ok");
  dialog = WaitForDialog("7211");
  ASSERT_EQ(dialog.rfind("dialog: 7211", 0), 0u) << dialog;
  ASSERT_EQ(program_.Request("check 7214 1"), "ok");
  ASSERT_EQ(program_.Request("check 7220 1"), "ok");
  ASSERT_EQ(program_.Request("type 7222 12abc"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 100 && program_.BoxLog().find("is not a number") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("The value is not a number"), std::string::npos) << program_.BoxLog();
  dialog = program_.Request("dialogstate");
  EXPECT_EQ(dialog.rfind("dialog: 7211", 0), 0u) << dialog;
  ASSERT_EQ(program_.Request("type 7222 1000"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  WaitForNoDialog();
  const auto [newX, newY] = Cell(3, 2);
  ASSERT_EQ(program_.Request("qview dclick " + std::to_string(newX) + " " + std::to_string(newY)), "ok");
  dialog = WaitForDialog("7211");
  ASSERT_EQ(program_.Request("check 7217 1"), "ok");
  ASSERT_EQ(program_.Request("type 7222 10"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  WaitForNoDialog();
  d = Q();
  EXPECT_EQ(Column(d, 3), "INCOME numeric ends=1 values=2: >=1000|<10") << d;

  // The keyboard: AGE made current by a click, the space bar on the button (which has the focus)
  // joins the two groups.
  const auto [ax, ay] = Cell(1, 4);
  Click(ax, ay);
  d = WaitCurrent(1);
  ASSERT_EQ(Word(d, "current"), "1") << d;
  EXPECT_NE(Field(d, "button").find("enabled=1 label=and"), std::string::npos) << d;
  ASSERT_TRUE(Xdo({"key", "space"}));
  for (int i = 0; i < 100 && Column(Q(), 1).find("ends=0") == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  d = Q();
  EXPECT_EQ(Column(d, 1).substr(0, 16), "AGE coded ends=0") << d;
  EXPECT_EQ(Column(d, 3).substr(0, 21), "INCOME numeric ends=1") << d;
}

TEST_F(QueryViewTest, AColumnDraggedOutIsDeletedAndTheViewScrolls) {
  const std::vector<int> bin = Ints(program_.Request("qview bin"));
  ASSERT_EQ(bin.size(), 4u);
  // A narrower window shows fewer columns than the six fields make.
  ASSERT_TRUE(Xdo({"search", "--name", "^Marvix", "windowsize", "%@", "640", "600"}));
  for (int i = 0; i < 100 && std::atoi(Word(Q(), "visible").c_str()) > 5; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_LE(std::atoi(Word(Q(), "visible").c_str()), 5) << Q();
  for (const char* f : {"REGION", "SEX", "AGE", "YEAR", "WEIGHT", "INCOME"}) {
    const int columns = std::atoi(Word(Q(), "columns").c_str());
    if (columns == std::atoi(Word(Q(), "visible").c_str())) break;
    EXPECT_EQ(DropOnCell(f, columns, 0), "move 11 drop 6") << f;
  }
  std::string d = Q();
  const int columns = std::atoi(Word(d, "columns").c_str());
  const int visible = std::atoi(Word(d, "visible").c_str());
  ASSERT_GE(columns, visible) << d;
  // As many columns as visible ones: the scroll bar shows all of them.
  EXPECT_EQ(Field(d, "scrollbar"), "shown=1 position=0 range=" + std::to_string(columns)) << d;
  ASSERT_EQ(program_.Request("qview scroll lineright"), "ok");
  d = Q();
  EXPECT_EQ(Word(d, "first"), "1");
  ASSERT_EQ(program_.Request("qview scroll left"), "ok");
  EXPECT_EQ(program_.Request("qview scroll thumb " + std::to_string(columns)), "status 5000");

  // The second column dragged onto the bin goes, and the first column becomes current.
  const std::string second = Column(Q(), 1);
  const auto [x, y] = Cell(1, 0);
  Click(x, y);
  WaitCurrent(1);
  // Pressed again a little later and lower, so that the press is no double click.
  std::this_thread::sleep_for(800ms);
  const auto [px, py] = Cell(1, 3);
  const std::vector<int> at = Ints(Field(program_.Request("qview where"), "query"));
  ASSERT_EQ(at.size(), 4u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(at[0] + px), std::to_string(at[1] + py), "mousedown", "1"}));
  const int bx = bin[0] + bin[2] / 2, by = bin[1] + bin[3] / 2;
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(bx - 5), std::to_string(by - 5)}));
  EXPECT_EQ(Word(Field(Q(), "drag"), "mode"), "18");
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(bx), std::to_string(by), "mouseup", "1"}));
  for (int i = 0; i < 100 && Word(Q(), "columns") != std::to_string(columns - 1); ++i) std::this_thread::sleep_for(50ms);
  d = Q();
  EXPECT_EQ(Word(d, "columns"), std::to_string(columns - 1)) << d;
  EXPECT_EQ(Word(d, "current"), "0");
  EXPECT_NE(Column(d, 1), second) << d;
}

}  // namespace
