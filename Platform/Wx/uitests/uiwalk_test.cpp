// Every enabled menu command of the table, dimension, chart, map, summary, extract and query windows,
// run one after the other on the real program: each must reach a window that carries it out (none
// may fall through to nobody), and each must show a dialog, a message or a file dialog, or change
// what the program shows; in the summary, query, chart and map windows a message must say what
// failed, and in the chart and map windows the change must be one the window in front shows (its
// picture, its tab, the status bar), not the table's behind it. Dialogs are answered with Cancel,
// boxes and file dialogs by their default.
#include <algorithm>
#include <set>

#include <wx/init.h>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "Wx/uitests/uiquery.h"

namespace {

using namespace uitest;

// Commands the walk does not run: they end the program or close the window under test (their own
// tests have them), pick a window from the window list, or open a documentation page, whose web
// view loads on its own time with a progress window over the commands after it (the summary
// window's tests have them).
bool Skipped(int id) {
  return id == 27602 || id == 27665 || id == 31804 || (id >= 32701 && id <= 32709) || id == 31105 || id == 31401 ||
         id == 31501 || id == 31601 || id == 31606;
}

class MenuWalkTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The walk may have left a changed worksheet: it is not kept.
    EXPECT_EQ(program_.Request("answers no,no,no,no,no,no"), "ok");
    EXPECT_EQ(program_.Request("quit"), "ok");
    const int exit = program_.WaitExit();
    EXPECT_EQ(exit, 0) << (exit == -1 ? program_.Request("dump") : program_.BoxLog());
  }

  // What the program shows: the main window's dump (its tabs, panes, menus and documents), the
  // window's own dump, the boxes and file dialogs shown, help and the clipboard. With inWindow the
  // menus' states are left out: a command that only changed the table behind a chart or a map
  // changes what its menus offer and nothing the window shows.
  std::string Snapshot(const std::string& windowVerb, bool inWindow = false) {
    std::string dump = program_.Request("dump");
    // The enabled lists follow from the rest; the unhandled list is checked on its own.
    std::string kept;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
      bool menus = false;
      for (const char* field : {"enabled:", "disabled:", "ticked:", "tools:"}) menus = menus || line.rfind(field, 0) == 0;
      if (line.rfind("unhandled:", 0) != 0 && !(inWindow && menus)) kept += line + "\n";
    }
    return kept + program_.Request(windowVerb) + program_.BoxLog() + program_.Request("help") +
           program_.Request("clipboard") + (windowVerb == "map" ? program_.Request("map clipboard") : "");
  }

  // The 1-based place of the active tab in the window list.
  int ActiveTab() { return std::atoi(Field(program_.Request("dump"), "active tab").c_str()); }

  // Runs every enabled command of the window in front; gives the commands that showed nothing and
  // changed nothing. With sayWhat, a command that fails must say what failed: the generic texts are
  // failures. With inWindow, only what the window in front shows counts as a change (Snapshot).
  std::vector<int> Walk(const std::string& windowVerb, const std::set<int>& quiet, const std::set<int>& skipped = {},
                        bool sayWhat = false, bool inWindow = false) {
    const std::string start = program_.Request("dump");
    const int home = ActiveTab();
    EXPECT_GT(home, 0) << start;
    std::vector<int> enabled = Ints(Field(start, "enabled"));
    std::vector<int> silent;
    for (int id : enabled) {
      if (Skipped(id) || skipped.count(id) != 0) continue;
      // Back to the window under test, where the command may have been greyed meanwhile.
      if (ActiveTab() != home) {
        EXPECT_EQ(program_.Request("command " + std::to_string(32700 + home)), "ok");
        for (int i = 0; i < 100 && ActiveTab() != home; ++i) std::this_thread::sleep_for(20ms);
      }
      std::string dump = program_.Request("dump");
      if (!HasWord(Field(dump, "enabled"), std::to_string(id))) continue;
      const std::string unhandled = Field(dump, "unhandled");
      // A copy is seen on a clipboard that held something else (an earlier program's picture may
      // be there).
      if (id == 31201) {
        EXPECT_EQ(program_.Request("setclipboard walk"), "ok");
      }
      const std::string before = Snapshot(windowVerb, inWindow);
      const std::size_t boxesBefore = program_.BoxLog().size();
      EXPECT_EQ(program_.Request("command " + std::to_string(id)), "ok");
      bool seen = false;
      for (int i = 0; i < 60 && !seen; ++i) {
        std::this_thread::sleep_for(50ms);
        dump = program_.Request("dump");
        seen = Field(dump, "dialog") != "none" || Snapshot(windowVerb, inWindow) != before;
      }
      // Dialogs (one may open another) are cancelled.
      (void)program_.Request("help close");
      for (int i = 0; i < 100 && Field(dump, "dialog") != "none"; ++i) {
        // A box of facts has only its OK.
        if (program_.Request("click cancel") != "ok") (void)program_.Request("click ok");
        std::this_thread::sleep_for(100ms);
        dump = program_.Request("dump");
      }
      EXPECT_EQ(Field(dump, "dialog"), "none") << id;
      // A command that waits for keys (move by keys) is left with Escape.
      if (Field(dump, "command state") != "0") {
        (void)program_.Request("key 27");
        for (int i = 0; i < 50 && Field(dump, "command state") != "0"; ++i) {
          std::this_thread::sleep_for(50ms);
          dump = program_.Request("dump");
        }
      }
      const std::string boxes = program_.BoxLog().substr(std::min(boxesBefore, program_.BoxLog().size()));
      for (const char* generic : {"The command could not be completed.", "could not complete its start-up or an action"})
        if (sayWhat) EXPECT_EQ(boxes.find(generic), std::string::npos) << "command " << id << " in " << windowVerb << ": " << boxes;
      EXPECT_EQ(Field(dump, "unhandled"), unhandled) << "command " << id << " reached no window in " << windowVerb;
      if (!seen && quiet.count(id) == 0) silent.push_back(id);
    }
    return silent;
  }

  std::string Folder() {
    if (folder_.empty()) {
      folder_ = testenv::NewDir("walk");
      for (const char* name : {"population.qxt", "country.qxt"})
        testenv::WriteFile(folder_ + "/" + name, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/" + name));
    }
    return folder_;
  }

  void StartOnTable() {
    program_.Start({Folder() + "/population.qxt"});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
    for (int i = 0; i < 100 && Field(program_.Request("table"), "pages") != "0,1"; ++i)
      std::this_thread::sleep_for(50ms);
  }

  // Opens a window by its command and waits until it is in front.
  void Open(int command, const std::string& tabs) {
    ASSERT_EQ(program_.Request("command " + std::to_string(command)), "ok");
    program_.WaitFor("tabs", tabs);
    std::this_thread::sleep_for(300ms);
  }

  wxInitializer wx_;
  Program program_{Resources()};
  std::string folder_;
};

// Commands that may rightly show nothing in the state the walk reaches them in: the decimals already
// chosen, a language that is the only one, a window in front already, all items shown, the copy
// just made pasted back in place, the whole map shown already, the view stored in the table file.
const std::set<int> kQuiet = {31300, 31301, 31302, 31303, 31304, 31305, 31306, 31307, 31308, 31309,
                              31801, 31802, 31310, 32101, 31407, 31408, 31202, 31320, 31329};
// In a chart or a map only the decimals the dimension shows already may show nothing: any other
// choice of decimals must change what the window shows, or not be offered there.
const std::set<int> kQuietInWindow = [] {
  std::set<int> quiet = kQuiet;
  for (int id = 31301; id <= 31309; ++id) quiet.erase(id);
  return quiet;
}();

TEST_F(MenuWalkTest, TableWindow) {
  ASSERT_NO_FATAL_FAILURE(StartOnTable());
  EXPECT_EQ(Walk("table", kQuiet), std::vector<int>{});
}

TEST_F(MenuWalkTest, DimensionWindow) {
  ASSERT_NO_FATAL_FAILURE(StartOnTable());
  ASSERT_NO_FATAL_FAILURE(Open(31311, "2"));
  EXPECT_EQ(Walk("dim dump", kQuiet), std::vector<int>{});
}

// A chart and a map offer only what works in them: every command they leave enabled shows something
// in the window in front or says what failed. The map is walked with another dimension current and
// with its own, whose hidden items it shows.
TEST_F(MenuWalkTest, ChartWindow) {
  ASSERT_NO_FATAL_FAILURE(StartOnTable());
  ASSERT_NO_FATAL_FAILURE(Open(31312, "2"));
  EXPECT_EQ(Walk("chart dump", kQuietInWindow, {}, true, true), std::vector<int>{});
}

TEST_F(MenuWalkTest, MapWindow) {
  ASSERT_NO_FATAL_FAILURE(StartOnTable());
  ASSERT_NO_FATAL_FAILURE(Open(31316, "2"));
  EXPECT_EQ(Walk("map", kQuietInWindow, {}, true, true), std::vector<int>{});
}

TEST_F(MenuWalkTest, MapWindowOnItsDimension) {
  ASSERT_NO_FATAL_FAILURE(StartOnTable());
  ASSERT_NO_FATAL_FAILURE(ChooseDimension(program_, 0));
  ASSERT_NO_FATAL_FAILURE(Open(31316, "2"));
  EXPECT_TRUE(HasWord(Field(program_.Request("dump"), "enabled"), "31407"));
  EXPECT_EQ(Walk("map", kQuietInWindow, {}, true, true), std::vector<int>{});
}

// The summary window once its page has loaded: its pages' own commands are skipped, as above, and
// so is its print, which opens the web engine's own print dialog (no answer of the test channel
// reaches it).
TEST_F(MenuWalkTest, SummaryWindow) {
  ASSERT_NO_FATAL_FAILURE(StartOnTable());
  ASSERT_NO_FATAL_FAILURE(Open(31105, "2"));
  std::string dump;
  for (int i = 0; i < 200; ++i) {
    dump = program_.Request("sview dump");
    if (Field(dump, "kind") == "1" && Field(dump, "state") == "done" && Field(dump, "tracking").empty()) break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(Field(dump, "state"), "done") << dump;
  EXPECT_EQ(Walk("sview dump", kQuiet, {31109}, true), std::vector<int>{});
}

TEST_F(MenuWalkTest, ExtractWindows) {
  const std::string folder = testenv::NewDir("walkext");
  ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program_, folder));
  EXPECT_EQ(Walk("table", kQuiet), std::vector<int>{});
  ASSERT_NO_FATAL_FAILURE(Open(31609, "2"));
  EXPECT_EQ(Walk("qview dump", kQuiet, {}, true), std::vector<int>{});
}

// The query window holding a constraint, with the table's dimensions tied to fields, so that the
// commands on a query and the build have something to work on.
TEST_F(MenuWalkTest, QueryWindowWithAQuery) {
  const std::string folder = testenv::NewDir("walkquery");
  ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program_, folder));
  ASSERT_EQ(program_.Request("tie REGION 0 0"), "ok");
  ASSERT_EQ(program_.Request("tie SEX 1 0"), "ok");
  ASSERT_NO_FATAL_FAILURE(Open(31609, "2"));
  for (int i = 0; i < 100 && program_.Request("qview dump").rfind("columns=", 0) != 0; ++i)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(DropOnQueryCell(program_, "AGE", 0, 0), "move 11 drop 6");
  EXPECT_EQ(Walk("qview dump", kQuiet, {}, true), std::vector<int>{});
}

// The tabs tell the windows of one table apart; Tile splits them into panes side by side and
// Cascade brings them back as tabs of one pane, every window still there.
TEST_F(MenuWalkTest, TabsTellWindowsApartAndCascadeUndoesTile) {
  ASSERT_NO_FATAL_FAILURE(StartOnTable());
  const std::string title = Field(program_.Request("dump"), "active");
  ASSERT_NO_FATAL_FAILURE(Open(31311, "2"));
  program_.WaitFor("active tab", "2");
  const std::string dimension = Word(program_.Request("dim dump"), "name");
  EXPECT_EQ(program_.Request("command 32701"), "ok");
  program_.WaitFor("active tab", "1");
  ASSERT_NO_FATAL_FAILURE(Open(31312, "3"));
  EXPECT_EQ(program_.Request("command 32701"), "ok");
  program_.WaitFor("active tab", "1");
  ASSERT_NO_FATAL_FAILURE(Open(31316, "4"));
  const std::string labels = Field(program_.Request("dump"), "tab labels");
  EXPECT_EQ(labels.rfind(title + "|", 0), 0u) << labels;
  EXPECT_NE(labels.find(" " + title + " - Chart|"), std::string::npos) << labels;
  EXPECT_NE(labels.find(" " + title + " - Map|"), std::string::npos) << labels;
  EXPECT_NE(labels.find(" " + title + " - " + dimension), std::string::npos) << labels;

  EXPECT_EQ(program_.Request("command 32701"), "ok");
  program_.WaitFor("active tab", "1");
  EXPECT_EQ(program_.Request("command 31801"), "ok");
  EXPECT_EQ(Field(program_.WaitFor("tab panes", "4"), "tab panes"), "4");
  EXPECT_EQ(program_.Request("command 31802"), "ok");
  const std::string after = program_.WaitFor("tab panes", "1");
  EXPECT_EQ(Field(after, "tab panes"), "1");
  EXPECT_EQ(Field(after, "tabs"), "4");
  EXPECT_EQ(Field(after, "tab labels"), labels);
  // Every window can still be brought to the front.
  for (int tab = 1; tab <= 4; ++tab) {
    EXPECT_EQ(program_.Request("command " + std::to_string(32700 + tab)), "ok");
    EXPECT_EQ(Field(program_.WaitFor("active tab", std::to_string(tab)), "active tab"), std::to_string(tab));
  }
}

}  // namespace
