// The item dialogs on the real program: the dimension list, a group defined from two selected
// ages, an item inserted, a field added, renamed and deleted in the dimension window, the table
// window's right-button menu, and periods inserted into a monthly series; the table and dimension
// windows are checked after each step.
#include <wx/init.h>
#include <wx/string.h>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

class ItemDialogsTest : public ::testing::Test {
 protected:
  void Start(const std::string& sample) {
    FailOnWxChecks();
    const std::string table = testenv::NewDir("items") + "/" + sample;
    table_ = table;
    testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/" + sample));
    program_.Start({table});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
    // The rows are counted at the first layout, which may come after the table's dump first answers.
    for (int i = 0; i < 200; ++i) {
      const std::string rows = Field(program_.Request("table"), "total rows");
      if (rows != "<missing total rows>" && rows != "0") break;
      std::this_thread::sleep_for(50ms);
    }
  }
  void TearDown() override {
    QuitProgram(program_);
  }

  std::string Table() { return program_.Request("table"); }
  std::string Dim() { return program_.Request("dim dump"); }
  // Runs a menu command and waits for the dialog of that kind.
  std::string Open(const std::string& command, const std::string& kind) {
    EXPECT_EQ(program_.Request("command " + command), "ok");
    std::string dump;
    for (int i = 0; i < 100; ++i) {
      dump = program_.Request("itemdlg " + kind);
      if (dump != "error none") break;
      std::this_thread::sleep_for(50ms);
    }
    return dump;
  }
  // Waits for a field of the dialog's dump to take a value (clicks arrive as queued events).
  std::string WaitDialog(const std::string& kind, const std::string& field, const std::string& value) {
    std::string dump;
    for (int i = 0; i < 100; ++i) {
      dump = program_.Request("itemdlg " + kind);
      if (Field(dump, field) == value) break;
      std::this_thread::sleep_for(25ms);
    }
    return dump;
  }
  // Presses OK and waits for the dialog to go.
  void Ok() {
    ASSERT_EQ(program_.Request("click ok"), "ok");
    program_.WaitFor("dialog", "none");
  }
  void WaitTable(const std::string& field, const std::string& value) {
    for (int i = 0; i < 100 && Field(Table(), field) != value; ++i) std::this_thread::sleep_for(25ms);
  }
  int BoxCount(const std::string& text) { return Count(program_.BoxLog(), text); }

  wxInitializer wx_;
  Program program_{Resources()};
  std::string table_;  // the copy of the sample the program works on
};

TEST_F(ItemDialogsTest, GroupsInsertsFieldsAndTheContextMenu) {
  Start("population.qxt");
  // The dimension list: one line per dimension with its description, the current one selected;
  // a double click picks Region, OK on the third line brings Age back.
  std::string d = Open("31321", "dimlist");
  EXPECT_EQ(Field(d, "selected"), "2") << d;
  EXPECT_EQ(Field(d, "line 0"), "Region: Region of residence");
  EXPECT_EQ(Field(d, "line 3"), "Year: Calendar year, population at 1 January");
  ASSERT_EQ(program_.Request("activate 2332 0"), "ok");
  program_.WaitFor("dialog", "none");
  EXPECT_EQ(Field(Table(), "current dimension"), "0");
  Open("31321", "dimlist");
  ASSERT_EQ(program_.Request("choose 2332 2"), "ok");
  Ok();
  EXPECT_EQ(Field(Table(), "current dimension"), "2");

  // Two ages selected over their labels (rows 1 and 2) become the members of a summed group.
  ASSERT_EQ(program_.Request("mouse down 50 90"), "ok");
  ASSERT_EQ(program_.Request("mouse move 50 110"), "ok");
  ASSERT_EQ(program_.Request("mouse up 50 110"), "ok");
  ASSERT_EQ(Field(Table(), "selection 2"), "1,2");
  d = Open("31508", "group");
  EXPECT_EQ(Field(d, "dimension"), "Age") << d;
  EXPECT_EQ(Field(d, "members"), "15-24|25-34");
  EXPECT_EQ(Field(d, "ok enabled"), "0");
  // The formula kind needs a formula: the members go in with " + " between them.
  ASSERT_EQ(program_.Request("type 6345 Youth"), "ok");
  ASSERT_EQ(program_.Request("check 6342 1"), "ok");
  EXPECT_EQ(Field(program_.Request("itemdlg group"), "ok enabled"), "0");
  ASSERT_EQ(program_.Request("choose 6347 0"), "ok");
  ASSERT_EQ(program_.Request("click 6346"), "ok");
  WaitDialog("group", "formula", "[15-24]");
  ASSERT_EQ(program_.Request("choose 6347 1"), "ok");
  ASSERT_EQ(program_.Request("click 6346"), "ok");
  d = WaitDialog("group", "formula", "[15-24] + [25-34]");
  EXPECT_EQ(Field(d, "formula"), "[15-24] + [25-34]") << d;
  EXPECT_EQ(Field(d, "ok enabled"), "1");
  // Back to a summed group; its cells are calculated when the user agrees.
  ASSERT_EQ(program_.Request("check 6340 1"), "ok");
  ASSERT_EQ(program_.Request("answers yes"), "ok");
  Ok();
  WaitTable("total rows", "8");
  std::string t = Table();
  EXPECT_EQ(Field(t, "current cell"), "7,0");
  EXPECT_EQ(Field(t, "current value"), "237659") << t;  // 118,344 + 119,315
  EXPECT_EQ(BoxCount("The groups of the table are calculated."), 1) << program_.BoxLog();

  // Age's window lists the group; an item is inserted before it with a normalised code.
  ASSERT_EQ(program_.Request("key 13 shift"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "tabs") != "2"; ++i) std::this_thread::sleep_for(50ms);
  d = Dim();
  ASSERT_EQ(Word(d, "name"), "Age") << d;
  EXPECT_EQ(ItemLine(d, 7).substr(0, 6), "Youth|") << d;
  d = Open("31506", "insert");
  EXPECT_EQ(Field(d, "title"), "Insert Item - Age") << d;
  EXPECT_EQ(Field(d, "before"), "0");
  // No code: refused in words, the dialog stays.
  ASSERT_EQ(program_.Request("type 9335    "), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 40 && BoxCount("Please type a code for the new item.") == 0; ++i) std::this_thread::sleep_for(25ms);
  EXPECT_EQ(BoxCount("Please type a code for the new item."), 1) << program_.BoxLog();
  EXPECT_NE(program_.Request("itemdlg insert"), "error none");
  ASSERT_EQ(program_.Request("type 9335   N   99 "), "ok");
  ASSERT_EQ(program_.Request("check 9336 1"), "ok");
  Ok();
  for (int i = 0; i < 40 && Word(Dim(), "items") != "9"; ++i) std::this_thread::sleep_for(25ms);
  d = Dim();
  EXPECT_EQ(Word(d, "items"), "9") << d;
  EXPECT_EQ(ItemLine(d, 7).substr(0, 9), "N 99|N 99") << d;
  EXPECT_EQ(ItemLine(d, 8).substr(0, 6), "Youth|") << d;
  // The same code again is refused and nothing is added.
  Open("31506", "insert");
  ASSERT_EQ(program_.Request("type 9335 N 99"), "ok");
  Ok();
  EXPECT_EQ(BoxCount("The dimension has an item with the code \"N 99\" already."), 1) << program_.BoxLog();
  EXPECT_EQ(Word(Dim(), "items"), "9");

  // A field added from the menu: a name starting with '_' is refused first.
  d = Open("31414", "field");
  EXPECT_EQ(Field(d, "type"), "Label") << d;
  EXPECT_EQ(Field(d, "band"), "0(hidden)");
  EXPECT_EQ(Field(d, "types").find("Code"), std::string::npos) << d;
  ASSERT_EQ(program_.Request("type 2019 _note"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 40 && BoxCount("must not start with '_'") == 0; ++i) std::this_thread::sleep_for(25ms);
  EXPECT_EQ(Field(program_.Request("dump"), "dialog"), "3501 Add Field");
  ASSERT_EQ(program_.Request("type 2019 Remark"), "ok");
  Ok();
  for (int i = 0; i < 40 && Word(Dim(), "fields").find("Remark") == std::string::npos; ++i)
    std::this_thread::sleep_for(25ms);
  EXPECT_NE(Word(Dim(), "fields").find("|Remark:"), std::string::npos) << Dim();

  // The label column renamed: clearing its label flag is refused before anything is written.
  ASSERT_EQ(program_.Request("dim key right"), "ok");
  d = Open("31416", "field");
  EXPECT_EQ(Field(d, "name"), "Name") << d;
  ASSERT_EQ(program_.Request("type 2165 Title"), "ok");
  ASSERT_EQ(program_.Request("check 2164 0"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 40 && BoxCount("must stay a label field") == 0; ++i) std::this_thread::sleep_for(25ms);
  EXPECT_EQ(BoxCount("must stay a label field"), 1) << program_.BoxLog();
  EXPECT_EQ(Field(program_.Request("dump"), "dialog"), "3515 Edit Field");
  EXPECT_NE(Word(Dim(), "fields").find("|Name:"), std::string::npos) << Dim();
  ASSERT_EQ(program_.Request("check 2164 1"), "ok");
  Ok();
  for (int i = 0; i < 40 && Word(Dim(), "fields").find("Title") == std::string::npos; ++i)
    std::this_thread::sleep_for(25ms);
  EXPECT_NE(Word(Dim(), "fields").find("|Title:"), std::string::npos) << Dim();
  // The new field deleted again from its column, after the question.
  ASSERT_EQ(program_.Request("dim key right"), "ok");
  ASSERT_EQ(program_.Request("answers ok"), "ok");
  ASSERT_EQ(program_.Request("command 31415"), "ok");
  for (int i = 0; i < 40 && Word(Dim(), "fields").find("Remark") != std::string::npos; ++i)
    std::this_thread::sleep_for(25ms);
  EXPECT_EQ(Word(Dim(), "fields").find("Remark"), std::string::npos) << Dim();
  EXPECT_EQ(BoxCount("Delete the field \"Remark\" with its texts?"), 1) << program_.BoxLog();

  // Back in the table window (the first of the Window menu), which shows the new item too.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  WaitTable("total rows", "9");
  EXPECT_EQ(Field(Table(), "total rows"), "9");
  // The right button on a selected age label keeps the selection and offers what can be done;
  // Hide removes both ages from both windows.
  ASSERT_EQ(program_.Request("mouse down 50 90"), "ok");
  ASSERT_EQ(program_.Request("mouse move 50 110"), "ok");
  ASSERT_EQ(program_.Request("mouse up 50 110"), "ok");
  ASSERT_EQ(program_.Request("popup 31503"), "ok");
  ASSERT_EQ(program_.Request("mouse rdown 50 90"), "ok");
  WaitTable("total rows", "7");
  EXPECT_EQ(program_.Request("popup"),
            "31502:Show only the selected items|31503:Hide the selected items|31312:Chart|-|"
            "31201:Copy the selected items|-|"
            "31109:Print the items...");
  EXPECT_EQ(Field(Table(), "total rows"), "7");
  for (int i = 0; i < 40 && Word(Dim(), "items") != "7"; ++i) std::this_thread::sleep_for(25ms);
  EXPECT_EQ(Word(Dim(), "items"), "7");
  // On a cell that is not selected the button clicks first; Show all brings the ages back.
  ASSERT_EQ(program_.Request("popup 31407"), "ok");
  ASSERT_EQ(program_.Request("mouse rdown 300 110"), "ok");
  WaitTable("total rows", "9");
  EXPECT_EQ(program_.Request("popup"), "31407:Show all items|31312:Chart|-|31201:Copy all items|-|31109:Print the items...");
  // The click made 45-54 (the third line while two ages were hidden) current; it stays current.
  EXPECT_EQ(Field(Table(), "current cell"), "4,1");
  for (int i = 0; i < 40 && Word(Dim(), "items") != "9"; ++i) std::this_thread::sleep_for(25ms);
  EXPECT_EQ(Word(Dim(), "items"), "9");

  // Missing cells in calculations switched twice says so each time; the next language changes
  // the language the table is shown in.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(program_.Request("command 32001"), "ok");
  for (int i = 0; i < 40 && BoxCount("Missing cells now count as zero") == 0; ++i) std::this_thread::sleep_for(25ms);
  EXPECT_EQ(BoxCount("now gives a missing result"), 1) << program_.BoxLog();
  EXPECT_EQ(BoxCount("Missing cells now count as zero"), 1) << program_.BoxLog();
  const std::string before = Field(program_.Request("dump"), "pane 5");
  ASSERT_EQ(program_.Request("command 31310"), "ok");
  for (int i = 0; i < 40 && Field(program_.Request("dump"), "pane 5") == before; ++i) std::this_thread::sleep_for(25ms);
  EXPECT_NE(Field(program_.Request("dump"), "pane 5"), before);
}

// Age's item slots are all taken once an item is inserted; the item deleted again frees its slot
// with the command's commit, and the next item inserted takes it (it was refused with "The command
// could not be completed." until the file was opened again).
TEST_F(ItemDialogsTest, AnItemInsertedAfterOneWasDeletedTakesItsPlace) {
  ASSERT_NO_FATAL_FAILURE(Start("population.qxt"));
  ASSERT_EQ(Field(Table(), "total rows"), "7");  // the seven ages
  ASSERT_EQ(program_.Request("answers ok,ok"), "ok");  // both deletions
  for (const char* code : {"New", "Next"}) {
    SCOPED_TRACE(code);
    Open("31506", "insert");
    ASSERT_EQ(program_.Request(std::string("type 9335 ") + code), "ok");
    Ok();
    WaitTable("total rows", "8");
    ASSERT_EQ(Field(Table(), "total rows"), "8") << program_.BoxLog();
    ASSERT_EQ(program_.Request("command 31507"), "ok");
    WaitTable("total rows", "7");
    ASSERT_EQ(Field(Table(), "total rows"), "7") << program_.BoxLog();
  }
  EXPECT_EQ(program_.BoxLog().find("could not be completed"), std::string::npos) << program_.BoxLog();
}

// The arrows keep moving the current cell after a command that ran a job: a number pasted with
// Ctrl+V (its group totals are computed again) and an item inserted through its dialog with real
// keys. The job's window took the keys from the table and left them with no window.
TEST_F(ItemDialogsTest, TheArrowsMoveTheCurrentCellAfterAPasteAndAnInsertedItem) {
  ASSERT_NO_FATAL_FAILURE(Start("population.qxt"));
  const std::vector<int> origin = Ints(Field(Table(), "data origin"));
  ASSERT_EQ(origin.size(), 2u);
  ASSERT_TRUE(ClickInTable(program_, origin[0] + 250, origin[1] + 8));
  WaitTable("current cell", "0,2");
  ASSERT_EQ(Field(Table(), "current cell"), "0,2");

  ASSERT_EQ(program_.Request("setclipboard 4711"), "ok");
  ASSERT_TRUE(Xdo({"key", "ctrl+v"}));
  WaitTable("current value", "4711");
  ASSERT_EQ(Field(Table(), "current value"), "4711");
  ASSERT_TRUE(Xdo({"key", "Right"}));
  WaitTable("current cell", "0,3");
  EXPECT_EQ(Field(Table(), "current cell"), "0,3");

  Open("31506", "insert");
  ASSERT_TRUE(Xdo({"type", "New"}));
  ASSERT_TRUE(Xdo({"key", "Return"}));
  WaitTable("total rows", "8");
  ASSERT_EQ(Field(Table(), "current cell"), "1,3") << program_.BoxLog();
  ASSERT_TRUE(Xdo({"key", "Down"}));
  WaitTable("current cell", "2,3");
  EXPECT_EQ(Field(Table(), "current cell"), "2,3");
}

// A group whose cells are kept as stored holds nothing yet when it is defined under a new code:
// its cells read missing (they read 0, a value nobody stored), as a summed group's do until the
// groups are calculated.
TEST_F(ItemDialogsTest, ANewGroupStartsWithMissingCells) {
  ASSERT_NO_FATAL_FAILURE(Start("population.qxt"));
  for (const auto& [kind, code] : {std::pair<const char*, const char*>{"6341", "Kept"}, {"6340", "Summed"}}) {
    SCOPED_TRACE(code);
    ASSERT_EQ(program_.Request("select 2 1 2"), "ok");
    Open("31508", "group");
    ASSERT_EQ(program_.Request(std::string("type 6345 ") + code), "ok");
    ASSERT_EQ(program_.Request(std::string("check ") + kind + " 1"), "ok");
    ASSERT_EQ(program_.Request("answers no"), "ok");  // the summed group is not calculated now
    Ok();
    WaitTable("current value", "0 missing");
    const std::string t = Table();
    EXPECT_EQ(Field(t, "visible codes").find(code) != std::string::npos, true) << t;
    EXPECT_EQ(Field(t, "current value"), "0 missing") << t;
  }
}

// Items > Expand group shows the level of groups above the current item and drops the selection,
// whatever else is selected: with the current region alone selected, and with the whole Region
// dimension selected and the last region current (by its menu keys), it shows the total.
TEST_F(ItemDialogsTest, ExpandGroupShowsTheLevelAboveTheCurrentItem) {
  Start("population.qxt");
  ASSERT_NO_FATAL_FAILURE(ChooseDimension(program_, 0));
  WaitTable("current dimension", "0");
  ASSERT_EQ(Field(Table(), "current items").rfind("0,", 0), 0u) << Table();
  ASSERT_EQ(program_.Request("select 0 0 0"), "ok");
  ASSERT_TRUE(EnabledSoon(program_, 31410, true));
  ASSERT_EQ(program_.Request("command 31410"), "ok");
  WaitTable("visible codes", "Total");
  EXPECT_EQ(Field(Table(), "selection 0"), "-");

  // Everything shown and selected, the last region current.
  std::string all;
  for (int r = 1; r <= 10; ++r) all += (r < 10 ? "R0" : "R") + std::to_string(r) + ",";
  ASSERT_EQ(program_.Request("command 31407"), "ok");
  WaitTable("visible codes", all + "Total");
  ASSERT_EQ(program_.Request("command 31505"), "ok");
  WaitTable("selection 0", "0,1,2,3,4,5,6,7,8,9,10");
  while (Field(Table(), "current items").rfind("9,", 0) != 0) {
    const std::string current = Field(Table(), "current items");
    ASSERT_EQ(program_.Request("command 32102"), "ok");
    for (int i = 0; i < 100 && Field(Table(), "current items") == current; ++i) std::this_thread::sleep_for(25ms);
    ASSERT_NE(Field(Table(), "current items"), current);
  }
  ASSERT_TRUE(EnabledSoon(program_, 31410, true));
  ASSERT_TRUE(Xdo({"key", "alt+i"}));
  ASSERT_TRUE(Xdo({"key", "x"}));
  WaitTable("visible codes", "Total");
  const std::string t = Table();
  EXPECT_EQ(Field(t, "visible codes"), "Total") << t;
  EXPECT_EQ(Field(t, "selection 0"), "-") << t;
  EXPECT_EQ(Field(program_.Request("dump"), "dialog"), "none");
}

TEST_F(ItemDialogsTest, PeriodsTakeTheirDateLabels) {
  Start("monthly.qxt");
  Open("31321", "dimlist");
  ASSERT_EQ(program_.Request("choose 2332 1"), "ok");
  Ok();
  ASSERT_EQ(Field(Table(), "current dimension"), "1");
  // The series ends in December 2020: both dates start in January 2021; months only.
  std::string d = Open("31506", "periods");
  EXPECT_EQ(Field(d, "periodicity"), "12") << d;
  EXPECT_EQ(Field(d, "first"), "2021 1 (off)");
  EXPECT_EQ(Field(d, "last"), "2021 1 (off)");
  // A year that is no number is said once, and the dialog stays.
  ASSERT_EQ(program_.Request("type 2072 20x1"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 40 && BoxCount("Please type a number.") == 0; ++i) std::this_thread::sleep_for(25ms);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(BoxCount("Please type a number."), 1) << program_.BoxLog();
  EXPECT_EQ(Field(program_.Request("dump"), "dialog"), "3037 Insert Periods");
  // A last date before the first is refused; March gives three months.
  ASSERT_EQ(program_.Request("type 2072 2022"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 40 && BoxCount("The last date lies before the first date.") == 0; ++i)
    std::this_thread::sleep_for(25ms);
  EXPECT_EQ(BoxCount("The last date lies before the first date."), 1) << program_.BoxLog();
  EXPECT_EQ(Field(program_.Request("dump"), "dialog"), "3037 Insert Periods");
  ASSERT_EQ(program_.Request("type 2072 2021"), "ok");
  ASSERT_EQ(program_.Request("choose 2077 2"), "ok");
  Ok();
  WaitTable("total columns", "123");
  EXPECT_EQ(Field(Table(), "total columns"), "123");
  ASSERT_EQ(program_.Request("key 13 shift"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "tabs") != "2"; ++i) std::this_thread::sleep_for(50ms);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(program_.Request("dim scroll v pagedown"), "ok");
  d = Dim();
  EXPECT_EQ(ItemLine(d, 120), "Jan2021") << d;
  EXPECT_EQ(ItemLine(d, 122), "Mar2021") << d;
  // The same range again adds nothing and says so.
  d = Open("31506", "periods");
  EXPECT_EQ(Field(d, "first"), "2021 4 (off)") << d;
  ASSERT_EQ(program_.Request("choose 2073 0"), "ok");
  ASSERT_EQ(program_.Request("choose 2077 2"), "ok");
  Ok();
  for (int i = 0; i < 40 && BoxCount("Every period between the two dates exists already.") == 0; ++i)
    std::this_thread::sleep_for(25ms);
  EXPECT_EQ(BoxCount("Every period between the two dates exists already."), 1) << program_.BoxLog();
  EXPECT_EQ(Field(Table(), "total columns"), "123");
}


// A range of periods that reaches past the engine's window around the series (2000 periods) is
// refused whole: the periods before the window's end were added to the file while the view kept
// its 120 months, and came back at the next open.
TEST_F(ItemDialogsTest, PeriodsPastTheWindowAddNothing) {
  Start("monthly.qxt");
  Open("31321", "dimlist");
  ASSERT_EQ(program_.Request("choose 2332 1"), "ok");
  Ok();
  ASSERT_EQ(Field(Table(), "current dimension"), "1");
  Open("31506", "periods");
  ASSERT_EQ(program_.Request("type 2076 2400"), "ok");
  Ok();
  for (int i = 0; i < 100 && BoxCount("2000 periods") == 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(BoxCount("A date may lie at most 2000 periods away from the dates of the series."), 1) << program_.BoxLog();
  EXPECT_EQ(Field(Table(), "total columns"), "120");

  // Opened again, the table has its 120 months, and the next month still goes in.
  ASSERT_EQ(program_.Request("command 27602"), "ok");
  program_.WaitFor("documents", "0");
  ASSERT_EQ(program_.Request("open " + table_), "ok");
  program_.WaitFor("documents", "1");
  WaitTable("total columns", "120");
  EXPECT_EQ(Field(Table(), "total columns"), "120");
  Open("31321", "dimlist");
  ASSERT_EQ(program_.Request("choose 2332 1"), "ok");
  Ok();
  const std::string d = Open("31506", "periods");
  EXPECT_EQ(Field(d, "first"), "2021 1 (off)") << d;
  Ok();
  WaitTable("total columns", "121");
  EXPECT_EQ(Field(Table(), "total columns"), "121") << program_.BoxLog();
}

}  // namespace

namespace {

// A profile saved from the current dimension is applied from the list dialog. That dialog's Select
// button carries the template's own number: the dialog, its list and Help stay usable, and Select
// comes on once a profile is chosen.
TEST_F(ItemDialogsTest, AProfileIsSavedAndAppliedThroughItsDialogs) {
  Start("population.qxt");
  auto waitState = [&](const std::string& text) {
    std::string state;
    for (int i = 0; i < 100 && (state = program_.Request("dialogstate")).find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(50ms);
    return state;
  };
  ASSERT_EQ(program_.Request("command 31420"), "ok");
  ASSERT_NE(waitState("control 6232").find("control 6232"), std::string::npos);
  ASSERT_EQ(program_.Request("type 6232 young"), "ok");
  Ok();
  ASSERT_EQ(program_.Request("command 31419"), "ok");
  std::string state = waitState("control 6222");
  EXPECT_NE(state.find("control 6222 wxListBox enabled"), std::string::npos) << state;
  EXPECT_NE(state.find("control 6220 wxButton disabled"), std::string::npos) << state;
  ASSERT_EQ(program_.Request("choose 6222 0"), "ok");
  state = waitState("control 6220 wxButton enabled");
  EXPECT_NE(state.find("control 6220 wxButton enabled"), std::string::npos) << state;
  EXPECT_NE(state.find("control 6225 wxButton enabled"), std::string::npos) << state;
  ASSERT_EQ(program_.Request("click 6220"), "ok");
  EXPECT_EQ(Field(program_.WaitFor("dialog", "none"), "dialog"), "none");
}

}  // namespace
