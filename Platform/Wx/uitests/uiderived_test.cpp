// Percent distribution and worksheet on the real program: population.qxt's view (Age on the rows,
// Year on the columns, Region and Sex on the pages) becomes a new table in a window of its own,
// whose cells are checked against values computed here from the source table's cells.
#include <cmath>
#include <cstdlib>

#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisgrp.h"
#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

constexpr int kAges = 7, kYears = 20;

class DerivedTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = testenv::NewDir("derived") + "/population.qxt";
    testenv::WriteFile(table_, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
    // The source cells, read here with the engine: region 0, the sexes, every age and year.
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(table_, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
    for (int s = 0; s < 2; ++s)
      for (int a = 0; a < kAges; ++a)
        for (int y = 0; y < kYears; ++y) {
          const std::int32_t items[4] = {0, s, a, y};
          const std::int32_t* lists[4] = {&items[0], &items[1], &items[2], &items[3]};
          std::uint8_t missing = 0;
          ASSERT_EQ(GOrbis_ReadCellsAt(h, nullptr, 1, lists, &cells_[s][a][y], &missing), STATUS_OK);
        }
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    (void)GOrbis_StopEngine();

    program_.Start({table_});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
    for (int i = 0; i < 100 && Field(program_.Request("table"), "pages") != "0,1"; ++i)
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(Field(program_.Request("table"), "rows"), "2");
    ASSERT_EQ(Field(program_.Request("table"), "columns"), "3");
  }
  void TearDown() override {
    // Derived tables still open are let go without saving.
    QuitProgram(program_, "no,no,no");
  }

  // Runs the command, takes the page dimensions listed (positions in the dialog's list), presses
  // OK and waits for the new window.
  void Derive(int command, const std::string& pages, int documents) {
    ASSERT_EQ(program_.Request("command " + std::to_string(command)), "ok");
    std::string state;
    for (int i = 0; i < 100 && Field(state = program_.Request("dialogstate"), "dialog").rfind("none", 0) == 0; ++i)
      std::this_thread::sleep_for(50ms);
    if (!pages.empty()) {
      ASSERT_EQ(program_.Request("choose 1190 " + pages), "ok");
    }
    ASSERT_EQ(program_.Request("click ok"), "ok");
    program_.WaitFor("documents", std::to_string(documents));
    for (int i = 0; i < 100 && Field(program_.Request("table"), "dimensions") == "4" && command == 31325; ++i)
      std::this_thread::sleep_for(50ms);
  }
  // The current cell's value as the table view reads it.
  double Current() {
    std::this_thread::sleep_for(300ms);
    const std::string v = Field(program_.Request("table"), "current value");
    return std::atof(v.c_str());
  }
  void Key(int code) {
    ASSERT_EQ(program_.Request("key " + std::to_string(code)), "ok");
    std::this_thread::sleep_for(200ms);
  }

  Program program_{Resources()};
  std::string table_;
  double cells_[2][kAges][kYears] = {};
};

TEST_F(DerivedTablesTest, CellInformationListsTheCurrentItemOfEveryDimension) {
  ASSERT_EQ(program_.Request("command 31511"), "ok");
  std::string rows;
  for (int i = 0; i < 100 && (rows = program_.Request("cellinfo")).rfind("error", 0) == 0; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(rows.find("row 0: Region|R01 - Northern Highlands\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("row 3: Year|2001\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("row 4: |\n"), std::string::npos) << rows;
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 100 && program_.Request("cellinfo").rfind("error", 0) != 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(program_.Request("cellinfo").rfind("error", 0), 0u);
}

TEST_F(DerivedTablesTest, TheItemNotesCommandEditsTheCurrentLabelsNotes) {
  // The second row label (15 to 24 years): a click makes it current; a double click on a label
  // without notes does nothing, the item-notes command opens the editor.
  // The layout is read again until the click makes the second row (Age, dimension 2, item 1)
  // current: under load the first layout read may come before the window has its size.
  const auto onSecondRow = [this] {
    const std::string t = program_.Request("table");
    const std::vector<int> items = Ints(Field(t, "current items"));
    return Field(t, "current dimension") == "2" && items.size() > 2 && items[2] == 1;
  };
  std::string at;
  for (int attempt = 0; attempt < 5 && (attempt == 0 || !onSecondRow()); ++attempt) {
    const std::string t = program_.Request("table");
    const std::vector<int> origin = Ints(Field(t, "data origin"));
    const int rowHeight = std::atoi(Field(t, "row height").c_str());
    ASSERT_EQ(origin.size(), 2u);
    at = "40 " + std::to_string(origin[1] + rowHeight + rowHeight / 2);
    ASSERT_EQ(program_.Request("mouse down " + at), "ok");
    ASSERT_EQ(program_.Request("mouse up " + at), "ok");
    for (int i = 0; i < 20 && !onSecondRow(); ++i) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(onSecondRow()) << program_.Request("table");
  ASSERT_EQ(program_.Request("mouse dclick " + at), "ok");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(program_.Request("notes").rfind("error", 0), 0u);
  ASSERT_EQ(program_.Request("command 31205"), "ok");
  std::string notes;
  for (int i = 0; i < 100 && (notes = program_.Request("notes")).rfind("error", 0) == 0; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(notes.find("first=15-24\n"), std::string::npos) << notes;
  EXPECT_NE(notes.find("note=\n"), std::string::npos) << notes;
  ASSERT_EQ(program_.Request("type 2340 Young adults"), "ok");
  ASSERT_EQ(program_.Request("click ok"), "ok");
  for (int i = 0; i < 100 && program_.Request("notes").rfind("error", 0) != 0; ++i) std::this_thread::sleep_for(50ms);
  // The item-notes command shows the stored note.
  ASSERT_EQ(program_.Request("command 31205"), "ok");
  for (int i = 0; i < 100 && (notes = program_.Request("notes")).rfind("error", 0) == 0; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(notes.find("note=Young adults\n"), std::string::npos) << notes;
  ASSERT_EQ(program_.Request("click cancel"), "ok");
}

TEST_F(DerivedTablesTest, TheDimensionNotesEditorShowsItsLabelsBesideTheirValues) {
  // The labels are set as the editor opens ("Dimension:", "Description:"); at every opening they
  // stand whole, left of their values.
  for (int open = 1; open <= 2; ++open) {
    ASSERT_EQ(program_.Request("command 31204"), "ok");
    std::string notes;
    for (int i = 0; i < 100 && (notes = program_.Request("notes")).rfind("error", 0) == 0; ++i)
      std::this_thread::sleep_for(50ms);
    EXPECT_EQ(program_.Request("dialogfit"), "fits") << "opening " << open;
    ASSERT_EQ(program_.Request("click cancel"), "ok");
    for (int i = 0; i < 100 && program_.Request("notes").rfind("error", 0) != 0; ++i) std::this_thread::sleep_for(50ms);
  }
}

TEST_F(DerivedTablesTest, PercentDistributionAndWorksheetOpenInWindowsOfTheirOwnWithTheRightCells) {
  // Percent distribution with Region taken whole: Measure, Region, Sex on the pages.
  Derive(31325, "0", 2);
  std::string dump = program_.Request("dump");
  EXPECT_NE(dump.find("document: state=2"), std::string::npos) << dump;
  EXPECT_NE(dump.find("(percent distribution)"), std::string::npos) << dump;
  std::string t = program_.Request("table");
  ASSERT_EQ(Field(t, "dimensions"), "5") << t;
  ASSERT_EQ(Field(t, "pages"), "0,1,2") << t;
  EXPECT_DOUBLE_EQ(Current(), cells_[0][0][0]);
  // The measure page becomes current; its next items are the row, column and grand percentages.
  for (int i = 0; i < 50 && Field(program_.Request("table"), "current dimension") != "0"; ++i) {
    ASSERT_EQ(program_.Request("mouse down 40 10"), "ok");
    ASSERT_EQ(program_.Request("mouse up 40 10"), "ok");
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(Field(program_.Request("table"), "current dimension"), "0");
  double rowTotal[kAges] = {}, columnTotal[kYears] = {}, grand = 0.0;
  for (int a = 0; a < kAges; ++a)
    for (int y = 0; y < kYears; ++y) {
      rowTotal[a] += cells_[0][a][y];
      columnTotal[y] += cells_[0][a][y];
      grand += cells_[0][a][y];
    }
  struct Cell {
    int age, year;
  };
  const Cell probes[] = {{0, 0}, {0, 1}, {1, 1}};
  for (int measure = 1; measure <= 3; ++measure) {
    ASSERT_EQ(program_.Request("command 32103"), "ok");  // next item of the current dimension
    const std::string wanted = std::to_string(measure) + ",";
    for (int i = 0; i < 50 && Field(program_.Request("table"), "current items").rfind(wanted, 0) != 0; ++i)
      std::this_thread::sleep_for(50ms);
    ASSERT_EQ(Field(program_.Request("table"), "current items").rfind(wanted, 0), 0u);
    ASSERT_EQ(program_.Request("key 313 ctrl"), "ok");  // Ctrl+Home
    for (const Cell& c : probes) {
      if (c.year == 1 && c.age == 0) Key(316);  // right
      if (c.age == 1) Key(317);                 // down
      const double v = cells_[0][c.age][c.year];
      const double expected = measure == 1 ? v * 100 / rowTotal[c.age]
                              : measure == 2 ? v * 100 / columnTotal[c.year]
                                             : v * 100 / grand;
      // The dump shows six significant digits.
      EXPECT_NEAR(Current(), expected, std::fabs(expected) * 1e-5) << "measure " << measure << " age " << c.age;
    }
  }
  SaveShot(program_, "derived-percent-window", "tshot");

  // Back to the source window: a worksheet of its view with no page dimension taken whole.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("table"), "dimensions") != "4"; ++i)
    std::this_thread::sleep_for(50ms);
  Derive(31327, "", 3);
  for (int i = 0; i < 100 && program_.Request("dump").find("document: state=1") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  dump = program_.Request("dump");
  EXPECT_NE(dump.find("document: state=1"), std::string::npos) << dump;
  for (int i = 0; i < 100 && Field(program_.Request("table"), "total rows") != "7"; ++i)
    std::this_thread::sleep_for(50ms);
  t = program_.Request("table");
  ASSERT_EQ(Field(t, "dimensions"), "4") << t;
  ASSERT_EQ(Field(t, "total rows"), "7") << t;
  ASSERT_EQ(Field(t, "total columns"), "20") << t;
  EXPECT_DOUBLE_EQ(Current(), cells_[0][0][0]);
  Key(316);
  Key(316);
  Key(317);
  EXPECT_DOUBLE_EQ(Current(), cells_[0][1][2]);
  SaveShot(program_, "derived-worksheet-window", "tshot");

  // The worksheet lives only in its temporary table: closing it asks first; Cancel keeps it, No
  // lets it go.
  ASSERT_EQ(program_.Request("answers cancel"), "ok");
  ASSERT_EQ(program_.Request("command 27602"), "ok");
  for (int i = 0; i < 100 && program_.BoxLog().find("Save it first?") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(program_.BoxLog().find("Save it first?"), std::string::npos) << program_.BoxLog();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Field(program_.Request("dump"), "documents"), "3");
  ASSERT_EQ(program_.Request("answers no"), "ok");
  ASSERT_EQ(program_.Request("command 27602"), "ok");
  program_.WaitFor("documents", "2");
  EXPECT_EQ(Field(program_.Request("dump"), "documents"), "2");
}

// The item windows of a view close before its percent distribution is made.
TEST_F(DerivedTablesTest, PercentDistributionClosesTheItemWindowsFirst) {
  ASSERT_EQ(program_.Request("dim open"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "tabs") != "2"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(program_.Request("dump"), "tabs"), "2");
  const std::string items = Word(program_.Request("dim dump"), "name");
  // Back to the table window, whose menu offers the command.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  for (int i = 0; i < 100 && !HasWord(Field(program_.Request("dump"), "enabled"), "31325"); ++i)
    std::this_thread::sleep_for(50ms);
  Derive(31325, "0", 2);
  std::string dump;
  for (int i = 0; i < 100 && (dump = program_.Request("dump")).find(items + "|") != std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(dump, "tabs"), "2") << dump;
  EXPECT_EQ(Field(dump, "tab labels").find(" " + items + "|"), std::string::npos) << dump;
  EXPECT_NE(dump.find("(percent distribution)"), std::string::npos) << dump;
}

}  // namespace

namespace {

TEST_F(DerivedTablesTest, ExitAndCloseAllAskEveryQuestionBeforeAnyWindowCloses) {
  // The worksheet is the second tab: a question asked while closing in tab order would come after
  // the source table's window had gone.
  Derive(31327, "", 2);
  const auto asked = [this] { return Count(program_.BoxLog(), "Save it first?"); };
  const auto waitAsked = [&](int n) {
    for (int i = 0; i < 100 && asked() < n; ++i) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(300ms);
  };
  // Ctrl+Q, Cancel: both windows stay.
  ASSERT_EQ(program_.Request("answers cancel"), "ok");
  ASSERT_TRUE(Xdo({"key", "ctrl+q"}));
  waitAsked(1);
  EXPECT_EQ(asked(), 1) << program_.BoxLog();
  EXPECT_EQ(Field(program_.Request("dump"), "documents"), "2");
  // Close all, Cancel: the same.
  ASSERT_EQ(program_.Request("command 31804"), "ok");
  waitAsked(2);
  EXPECT_EQ(asked(), 2) << program_.BoxLog();
  EXPECT_EQ(Field(program_.Request("dump"), "documents"), "2");
  // Close all, Yes: the worksheet is saved under the name given, asked about once, and every
  // window closes.
  const std::string saved = testenv::NewDir("derived-saved") + "/worksheet.qxt";
  ASSERT_EQ(program_.Request("answers yes"), "ok");
  ASSERT_EQ(program_.Request("dialogs " + saved), "ok");
  ASSERT_EQ(program_.Request("command 31804"), "ok");
  program_.WaitFor("documents", "0");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Field(program_.Request("dump"), "documents"), "0");
  EXPECT_EQ(asked(), 3) << program_.BoxLog();
  EXPECT_TRUE(testenv::FileExists(saved));
}

}  // namespace

namespace {

TEST(PasteTest, APastedCellReachesTheFileWithTheGroupTotalsThatHoldIt) {
  const std::string table = testenv::NewDir("paste") + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  Program program{Resources()};
  program.Start({table});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  for (int i = 0; i < 100 && Field(program.Request("table"), "pages") != "0,1"; ++i) std::this_thread::sleep_for(50ms);
  // Ctrl+V on the first cell (region R01, the first sex, age and year).
  ASSERT_EQ(program.Request("setclipboard 4711.5"), "ok");
  ASSERT_TRUE(ClickInTable(program, 5, 5));
  ASSERT_EQ(program.Request("key 313 ctrl"), "ok");
  ASSERT_TRUE(Xdo({"key", "ctrl+v"}));
  std::string t;
  for (int i = 0; i < 100 && Field(t = program.Request("table"), "current value") != "4711.5"; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(t, "current value"), "4711.5") << t;
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
  const std::string log = program.LogFile();

  // The file holds the cell and the regions' total summed again.
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(table, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  std::int32_t regions = 0, kind = 0;
  ASSERT_EQ(GOrbis_GetItemCount(h, 0, &regions), STATUS_OK);
  const std::int32_t total = regions - 1;
  ASSERT_EQ(GOrbis_GetGroupType(h, 0, total, &kind), STATUS_OK);
  ASSERT_EQ(kind, 1);
  const auto cell = [&](std::int32_t region) {
    const std::int32_t items[4] = {region, 0, 0, 0};
    const std::int32_t* lists[4] = {&items[0], &items[1], &items[2], &items[3]};
    double v = 0.0;
    std::uint8_t missing = 0;
    EXPECT_EQ(GOrbis_ReadCellsAt(h, nullptr, 1, lists, &v, &missing), STATUS_OK);
    return v;
  };
  EXPECT_EQ(cell(0), 4711.5);
  double sum = 0.0;
  for (std::int32_t r = 0; r < total; ++r) sum += cell(r);
  EXPECT_DOUBLE_EQ(cell(total), sum) << log;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  (void)GOrbis_StopEngine();
}

// Where the decimal symbol is a comma, Ctrl+C puts "8,6" on the clipboard; Ctrl+V in the next cell
// takes it (it beeped and changed nothing). A text with a point is read as before.
TEST(PasteTest, ACellCopiedWithADecimalCommaPastesBack) {
  const std::string table = testenv::NewDir("pastecomma") + "/monthly.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/monthly.qxt"));
  Program program{Resources()};
  testenv::WriteFile(program.Home() + "/win.ini", "[Intl]\nsDecimal=,\nsThousand=.\n");
  ASSERT_NO_FATAL_FAILURE(StartOnTableFile(program, table));
  const std::vector<int> origin = Ints(Field(program.Request("table"), "data origin"));
  ASSERT_EQ(origin.size(), 2u);
  // The unemployment rate of February 2011.
  ASSERT_TRUE(ClickInTable(program, origin[0] + 150, origin[1] + 28));
  std::string t;
  for (int i = 0; i < 100 && Field(t = program.Request("table"), "current cell") != "1,1"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Field(t, "current value"), "8.6") << t;
  ASSERT_TRUE(Xdo({"key", "ctrl+c"}));
  std::string copied;
  for (int i = 0; i < 100 && (copied = program.Request("clipboard")) != "8,6"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(copied, "8,6");
  ASSERT_TRUE(Xdo({"key", "Right"}));
  ASSERT_TRUE(Xdo({"key", "ctrl+v"}));
  for (int i = 0; i < 100 && Field(t = program.Request("table"), "current value") != "8.6"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(t, "current cell"), "1,2") << t;
  EXPECT_EQ(Field(t, "current value"), "8.6") << t;
  ASSERT_EQ(program.Request("setclipboard 7.5"), "ok");
  ASSERT_TRUE(Xdo({"key", "ctrl+v"}));
  for (int i = 0; i < 100 && Field(t = program.Request("table"), "current value") != "7.5"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(t, "current value"), "7.5") << t;
  EXPECT_EQ(Field(program.Request("dump"), "beeps"), "0");
  QuitProgram(program);
}

}  // namespace

namespace {

// With a percent distribution and a worksheet open, each question about a temporary table names
// its table and comes with that table's window in front; closing them all asks once for each.
TEST_F(DerivedTablesTest, TheQuestionAboutATemporaryTableNamesItAndShowsItsWindow) {
  Derive(31325, "", 2);
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "active tab") != "1"; ++i)
    std::this_thread::sleep_for(50ms);
  Derive(31327, "", 3);
  // The source table's window in front: the question must bring the table it names forward.
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "active tab") != "1"; ++i)
    std::this_thread::sleep_for(50ms);
  const std::string source = Field(program_.Request("dump"), "active");
  const auto questions = [this] {
    std::vector<std::string> found;
    const std::string log = program_.BoxLog();
    for (std::size_t at = log.find("The table \""); at != std::string::npos; at = log.find("The table \"", at + 1)) {
      const std::size_t end = log.find("\" is temporary", at);
      if (end != std::string::npos) found.push_back(log.substr(at + 11, end - at - 11));
    }
    return found;
  };
  // Cancel: the window asked about stays in front, and it is the one the question names.
  ASSERT_EQ(program_.Request("answers cancel"), "ok");
  ASSERT_TRUE(Xdo({"key", "ctrl+q"}));
  for (int i = 0; i < 100 && questions().empty(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(questions().size(), 1u) << program_.BoxLog();
  const std::string named = questions()[0];
  EXPECT_NE(named, source);
  std::string dump;
  for (int i = 0; i < 100 && Field(dump = program_.Request("dump"), "active") != named; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(dump, "active"), named) << dump;
  EXPECT_EQ(Field(dump, "documents"), "3");
  // Close all, No to both: each temporary table is asked about once, by its own name.
  ASSERT_EQ(program_.Request("answers no,no"), "ok");
  ASSERT_EQ(program_.Request("command 31804"), "ok");
  program_.WaitFor("documents", "0");
  const std::vector<std::string> asked = questions();
  ASSERT_EQ(asked.size(), 3u) << program_.BoxLog();
  EXPECT_NE(asked[1], asked[2]);
  EXPECT_TRUE(asked[1] == named || asked[2] == named) << program_.BoxLog();
  for (const std::string& title : asked) EXPECT_NE(title.find("("), std::string::npos) << title;
}

}  // namespace
