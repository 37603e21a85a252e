// Finding, sorting, the keyboard pivot, the dimension box and the time-series settings on the real
// program, checked through the table view's state after each step.
#include <wx/image.h>
#include <wx/init.h>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

class FindSortTest : public ::testing::Test {
 protected:
  void Open(const char* name) {
    const std::string table = testenv::NewDir("find") + "/" + name;
    testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/" + name));
    ASSERT_NO_FATAL_FAILURE(StartOnTableFile(program_, table));
  }
  void TearDown() override {
    QuitProgram(program_);
  }
  std::string Table() { return program_.Request("table"); }
  // Runs a menu command and waits for its dialog.
  void OpenDialog(int command, const std::string& name) {
    ASSERT_EQ(program_.Request("command " + std::to_string(command)), "ok");
    std::string state;
    for (int i = 0; i < 100; ++i) {
      state = program_.Request("dialogstate");
      if (state.rfind("dialog: " + name, 0) == 0) return;
      std::this_thread::sleep_for(50ms);
    }
    FAIL() << state;
  }
  // Presses OK and waits until the dialog is gone.
  void Ok() {
    ASSERT_EQ(program_.Request("click ok"), "ok");
    for (int i = 0; i < 100 && program_.Request("dialogstate") != "dialog: none\n"; ++i)
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(program_.Request("dialogstate"), "dialog: none\n");
    // The command that ran the dialog ends before the view takes the next one.
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "command state") != "0"; ++i)
      std::this_thread::sleep_for(50ms);
  }
  void Ask(const std::string& request) { ASSERT_EQ(program_.Request(request), "ok") << request; }
  std::string Control(int id) { return DialogControl(program_, id); }
  std::string Visible() { return Field(Table(), "visible codes"); }
  std::string CurrentItem(int d) {
    const std::string items = Field(Table(), "current items");
    std::istringstream in(items);
    std::string part;
    for (int i = 0; std::getline(in, part, ','); ++i)
      if (i == d) return part;
    return "";
  }

  Program program_{MARVIX_UI_RESOURCES};
};

TEST_F(FindSortTest, FindSortPivotAndTheDimensionBox) {
  Open("population.qxt");
  // The box lists the dimensions by number and follows the current one (it is filled when idle).
  std::string combo;
  for (int i = 0; i < 100 && Field(combo = program_.Request("combo"), "enabled") != "1"; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(combo, "enabled"), "1") << combo;
  EXPECT_EQ(Field(combo, "entry 0"), "Region");
  EXPECT_EQ(Field(combo, "selection"), Field(Table(), "current dimension"));
  Ask("combo choose 0");
  EXPECT_EQ(Field(Table(), "current dimension"), "0");
  for (int i = 0; i < 100 && Field(program_.Request("combo"), "selection") != "0"; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(program_.Request("combo"), "selection"), "0");

  // Narrow by the label: entries are (Cell values), then the listed fields (Code, Name, Area).
  OpenDialog(31405, "3537");
  EXPECT_NE(Control(1212).find("count=4"), std::string::npos) << Control(1212);
  EXPECT_EQ(program_.Request("dialogfit"), "fits");  // the inputs of the cell values, no room for others
  Ask("choose 1212 2");
  EXPECT_EQ(program_.Request("dialogfit"), "fits");
  Ask("type 1229 land");
  Ok();
  EXPECT_EQ(Visible(), "R01,R03");
  // Widen by the label.
  OpenDialog(31405, "3537");
  Ask("choose 1212 2");
  Ask("check 1214 1");
  Ask("type 1229 valley");
  Ok();
  EXPECT_EQ(Visible(), "R01,R03,R07");
  // Narrow by a value range of Area: 5,000 to 20,000 leaves Lakeland (12,780) and New Valley (4,310 is out).
  OpenDialog(31405, "3537");
  Ask("choose 1212 3");
  Ask("check 1213 1");
  Ask("type 1216 5000");
  Ask("type 1217 20000");
  Ok();
  EXPECT_EQ(Visible(), "R03");
  // Everything shown again, then find next over the labels wraps to the start without a question.
  Ask("command 31407");
  for (int i = 0; i < 50 && Visible() != "R01,R02,R03,R04,R05,R06,R07,R08,R09,R10,Total"; ++i)
    std::this_thread::sleep_for(50ms);
  OpenDialog(31405, "3537");
  Ask("choose 1212 2");
  Ask("check 1215 1");
  Ask("type 1229 land");
  Ok();
  const std::string first = CurrentItem(0);
  EXPECT_TRUE(first == "0" || first == "2") << first;
  Ask("command 32003");
  std::this_thread::sleep_for(200ms);
  Ask("command 32003");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(CurrentItem(0), first);  // two more steps over the two matches come back

  // On the cell values each message names the values looked for and the cells compared.
  OpenDialog(31405, "3537");
  Ask("choose 1212 0");
  Ask("check 1213 1");
  Ask("type 1216 100000");
  Ask("type 1217 999999999");
  Ok();
  const std::string cells = " in the cells at Sex: Male, Age: 0 to 14 years, Year: 2001";
  EXPECT_NE(program_.BoxLog().find("The items of Region with a value from 100000 to 999999999" + cells + " are shown."),
            std::string::npos)
      << program_.BoxLog();
  const std::string narrowed = Visible();
  OpenDialog(31405, "3537");
  Ask("choose 1212 0");
  Ask("check 1213 1");
  Ask("type 1216 1");
  Ask("type 1217 2");
  Ok();
  EXPECT_NE(program_.BoxLog().find("No item of Region has a value from 1 to 2" + cells + "."), std::string::npos)
      << program_.BoxLog();
  EXPECT_EQ(Visible(), narrowed);
  Ask("command 31407");
  for (int i = 0; i < 50 && Visible() != "R01,R02,R03,R04,R05,R06,R07,R08,R09,R10,Total"; ++i)
    std::this_thread::sleep_for(50ms);

  // Sort Region by the cells (population), largest first: the total leads.
  OpenDialog(31402, "8560");
  // Every order is shown whole, the longest ("By leading number, ...") of a label field too.
  Ask("choose 8562 2");
  EXPECT_NE(Control(8563).find("count=4"), std::string::npos) << Control(8563);
  EXPECT_EQ(program_.Request("dialogfit"), "fits");
  Ask("choose 8562 0");
  Ask("choose 8563 1");
  Ok();
  EXPECT_EQ(Visible().substr(0, 6), "Total,");

  // Pivot by keys: Region (a page) to the line after Sex.
  EXPECT_EQ(Field(Table(), "pages"), "0,1");
  Ask("command 31322");
  for (int i = 0; i < 50 && Field(Table(), "keyboard move").rfind("1", 0) != 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(Table(), "keyboard move"), "1 2,3");  // the swap with Sex
  Ask("key 9");
  for (int i = 0; i < 50 && Field(Table(), "keyboard move") != "1 2,4"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(Table(), "keyboard move"), "1 2,4");
  Ask("key 13");
  for (int i = 0; i < 50 && Field(Table(), "pages") != "1,0"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(Table(), "pages"), "1,0");
  EXPECT_EQ(Field(Table(), "keyboard move").substr(0, 1), "0");
  // Esc leaves the mode without a move.
  Ask("command 31322");
  std::this_thread::sleep_for(200ms);
  Ask("key 27");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Field(Table(), "pages"), "1,0");
  EXPECT_EQ(Field(Table(), "keyboard move").substr(0, 1), "0");
}

// A table without a time series (the map sample) is searched as any other: the dialog has no
// periodicity to ask for its dates.
TEST_F(FindSortTest, FindInATableWithoutATimeSeries) {
  Open("country.qxt");
  OpenDialog(31405, "3537");
  Ask("choose 1212 2");
  Ask("type 1229 land");
  Ok();
  EXPECT_EQ(Visible(), "R01,R03");
  EXPECT_EQ(program_.BoxLog(), "");
}

TEST_F(FindSortTest, MonthlyAsQuartersAndAsChanges) {
  Open("monthly.qxt");
  for (int i = 0; i < 100 && std::atoi(Field(Table(), "total columns").c_str()) == 0; ++i)
    std::this_thread::sleep_for(50ms);
  const int months = std::atoi(Field(Table(), "total columns").c_str());
  ASSERT_GT(months, 0);
  OpenDialog(31323, "8410");
  EXPECT_NE(Control(1004).find("disabled"), std::string::npos) << Control(1004);  // weekly
  Ask("check 1002 1");  // quarterly
  Ask("check 8420 1");  // the average of the months
  Ok();
  for (int i = 0; i < 50 && std::atoi(Field(Table(), "total columns").c_str()) == months; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(std::atoi(Field(Table(), "total columns").c_str()), months / 3);
  // Changes over a span of twelve months: the table's own periodicity again.
  OpenDialog(31323, "8410");
  Ask("check 8428 1");
  Ask("type 8430 12");
  Ok();
  for (int i = 0; i < 50 && std::atoi(Field(Table(), "total columns").c_str()) != months; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(std::atoi(Field(Table(), "total columns").c_str()), months);
  // A span of 17 is refused and the dialog stays.
  OpenDialog(31323, "8410");
  Ask("type 8430 17");
  Ask("click ok");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(program_.Request("dialogstate").rfind("dialog: 8410", 0), 0u);
  Ask("click cancel");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "command state") != "0"; ++i)
    std::this_thread::sleep_for(50ms);
  // The fiscal year starts in April.
  OpenDialog(31324, "8340");
  Ask("check 8345 1");
  Ok();
}

// A number pasted while the series shows quarters or changes would land, as a level, on the month
// at the same place: Paste is greyed there, and the command sent anyway changes nothing.
TEST_F(FindSortTest, APasteIntoACalculatedSeriesIsRefused) {
  const std::string table = testenv::NewDir("find") + "/monthly.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/monthly.qxt"));
  ASSERT_NO_FATAL_FAILURE(StartOnTableFile(program_, table));
  for (int i = 0; i < 100 && std::atoi(Field(Table(), "total columns").c_str()) == 0; ++i)
    std::this_thread::sleep_for(50ms);
  const std::string before = testenv::ReadFile(table);
  const std::vector<std::vector<std::string>> shows = {{"check 1002 1", "check 8420 1"},  // quarterly averages
                                                       {"check 8427 1"}};                 // changes
  for (const std::vector<std::string>& show : shows) {
    SCOPED_TRACE(show.front());
    OpenDialog(31323, "8410");
    for (const std::string& step : show) Ask(step);
    Ok();
    const std::string first = Field(Table(), "current items");
    Ask("key 316");  // the second period
    for (int i = 0; i < 100 && Field(Table(), "current items") == first; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_NE(Field(Table(), "current items"), first);
    const std::string shown = Field(Table(), "current value");
    EXPECT_TRUE(HasWord(Field(program_.Request("dump"), "disabled"), "31202"));
    const int beeps = std::atoi(Field(program_.Request("dump"), "beeps").c_str());
    Ask("setclipboard 4711.5");
    Ask("command 31202");
    for (int i = 0; i < 100 && std::atoi(Field(program_.Request("dump"), "beeps").c_str()) == beeps; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_EQ(std::atoi(Field(program_.Request("dump"), "beeps").c_str()), beeps + 1);
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "command state") != "0"; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Field(Table(), "current value"), shown);
    EXPECT_TRUE(testenv::ReadFile(table) == before) << "the table file changed";
    // Back to the months as stored.
    OpenDialog(31323, "8410");
    Ask("check 8426 1");
    Ask("check 1003 1");
    Ok();
  }
  // In the table's own levels the paste is offered and taken.
  EXPECT_TRUE(HasWord(Field(program_.Request("dump"), "enabled"), "31202"));
  Ask("setclipboard 4711.5");
  Ask("command 31202");
  for (int i = 0; i < 100 && Field(Table(), "current value") != "4711.5"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(Table(), "current value"), "4711.5");
}

}  // namespace
