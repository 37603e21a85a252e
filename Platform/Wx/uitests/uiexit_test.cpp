// The program under a window manager as a user runs it, driven by real keys and clicks, its message
// boxes shown on the screen (MARVIX_SHOWN_BOXES=1) and answered the same way: Exit after a build made
// with the query view open asks once about the temporary table and ends cleanly; a file that is no
// table opened by File > Open gives one box with its reason; Copy in an extract's empty window is
// greyed and says why when it comes anyway, and Paste there is greyed and beeps; no start prints a
// toolkit critical or warning.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

// The toolkit's complaints in a program's standard error.
std::vector<std::string> ToolkitComplaints(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.find("Gtk-CRITICAL") != std::string::npos || line.find("Gtk-WARNING") != std::string::npos)
      out.push_back(line);
  }
  return out;
}

class ExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(manager_.Running()) << "openbox is needed";
    program_.SetEnv("MARVIX_SHOWN_BOXES", "1");
  }
  // The main frame's window, active once the program is up.
  std::string MainWindow() {
    std::string active;
    for (int i = 0; i < 100 && active.empty(); ++i) {
      active = XdoOutput("search --sync --onlyvisible --name '^Marvix Tables$'");
      if (active.empty()) std::this_thread::sleep_for(50ms);
    }
    if (!active.empty()) Xdo({"windowactivate", "--sync", active});
    return active;
  }
  // The menu command reached by keys: Alt with the menu's letter, then the item's letter.
  static bool MenuKeys(const std::string& menu, const std::string& item) {
    return Xdo({"key", "alt+" + menu}) && Xdo({"key", item});
  }

  WindowManager manager_;
  Program program_{Resources()};
};

TEST_F(ExitTest, ExitAfterABuildWithTheQueryViewOpenAsksOnceAndEndsCleanly) {
  ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program_, testenv::NewDir("uiexit")));
  const std::string frame = MainWindow();
  ASSERT_FALSE(frame.empty());
  // The fields made dimensions (the builder bar's drags are tested elsewhere).
  ASSERT_EQ(program_.Request("tie REGION 0 0"), "ok");
  ASSERT_EQ(program_.Request("tie SEX 1 0"), "ok");
  // View > Query view, then back to the extract's tab, Table > Build table.
  ASSERT_TRUE(MenuKeys("v", "q"));
  EXPECT_EQ(Field(program_.WaitFor("tabs", "2"), "tabs"), "2");
  const std::vector<int> tab = Ints(Field(program_.Request("where"), "first tab"));
  ASSERT_EQ(tab.size(), 4u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(tab[0] + tab[2] / 2), std::to_string(tab[1] + tab[3] / 2), "click", "1"}));
  EXPECT_EQ(Field(program_.WaitFor("active tab", "1"), "active tab"), "1");
  ASSERT_TRUE(MenuKeys("t", "b"));
  std::string dump = program_.WaitFor("documents", "2");
  ASSERT_EQ(Field(dump, "documents"), "2") << dump << program_.BoxLog();
  for (int i = 0; i < 200 && Field(program_.Request("dump"), "job") != "0"; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(program_.BoxLog(), "");

  // File > Exit by keys; No by its key in the box on the screen.
  ASSERT_TRUE(MenuKeys("f", "x"));
  ASSERT_TRUE(WaitForBox(program_, 1, frame)) << program_.BoxLog();
  ASSERT_TRUE(Xdo({"key", "alt+n"}));
  EXPECT_EQ(program_.WaitExit(), 0) << program_.StandardError();
  const std::vector<std::string> asked = BoxLines(program_, "[box up]");
  ASSERT_EQ(asked.size(), 1u) << program_.BoxLog();
  EXPECT_NE(asked[0].find("is temporary"), std::string::npos) << asked[0];
  EXPECT_EQ(BoxLines(program_, "[box] -> no:").size(), 1u) << program_.BoxLog();
}

// A dBASE file, a text file and a damaged table chosen in File > Open: one box that names the file
// and what is wrong with it, answered by a click on its button; no question about the error log and
// no log window.
TEST_F(ExitTest, AFileThatIsNoTableOpenedGivesOneBoxWithItsReason) {
  const std::string dir = testenv::NewDir("uiexit");
  testenv::WriteFile(dir + "/people.dbf", std::string("\x03\x7a\x0c\x10garbage", 11));
  testenv::WriteFile(dir + "/notes.txt", "Notes of the survey\n");
  testenv::WriteFile(dir + "/damaged.qxt",
                     testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt").substr(0, 3000));
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, dir));
  const std::string frame = MainWindow();
  ASSERT_FALSE(frame.empty());
  std::size_t boxes = 0;
  for (const char* name : {"people.dbf", "notes.txt", "damaged.qxt"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(program_.Request("dialogs " + dir + "/" + name), "ok");
    ASSERT_TRUE(Xdo({"key", "ctrl+o"}));
    ASSERT_TRUE(WaitForBox(program_, ++boxes, frame)) << program_.BoxLog();
    const std::string said = BoxLines(program_, "[box up]").back();
    EXPECT_NE(said.find(dir + "/" + name), std::string::npos) << said;
    EXPECT_EQ(said.find("could not"), std::string::npos) << said;
    ASSERT_TRUE(Xdo({"key", "Return"}));
    for (int i = 0; i < 100 && BoxLines(program_, "[box] ->").size() < boxes; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(BoxLines(program_, "[box] ->").size(), boxes) << program_.BoxLog();
    EXPECT_EQ(Field(program_.Request("dump"), "documents"), "1");
    EXPECT_EQ(WaitForNoDialog(program_).rfind("dialog: none", 0), 0u);
  }
  EXPECT_EQ(BoxLines(program_, "[box up]").size(), 3u) << program_.BoxLog();
  EXPECT_EQ(program_.Request("quit"), "ok");
  EXPECT_EQ(program_.WaitExit(), 0);
}

// The extract's working window has no cells: Edit > Copy is greyed, Ctrl+C shows nothing, and the
// command forced says in words that there is nothing to copy instead of the generic failure.
TEST_F(ExitTest, CopyInAnExtractsEmptyWindowIsGreyedAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program_, testenv::NewDir("uiexit")));
  const std::string frame = MainWindow();
  ASSERT_FALSE(frame.empty());
  std::string dump;
  for (int i = 0; i < 100; ++i) {
    dump = program_.Request("dump");
    if (!HasWord(Field(dump, "enabled"), "31201")) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(HasWord(Field(dump, "enabled"), "31201")) << dump;
  ASSERT_TRUE(Xdo({"key", "ctrl+c"}));
  EXPECT_EQ(program_.BoxLog(), "");
  ASSERT_EQ(program_.Request("command 31201"), "ok");
  ASSERT_TRUE(WaitForBox(program_, 1, frame)) << program_.BoxLog();
  const std::string said = BoxLines(program_, "[box up]").back();
  EXPECT_NE(said.find("nothing to copy"), std::string::npos) << said;
  ASSERT_TRUE(Xdo({"key", "Return"}));
  for (int i = 0; i < 100 && BoxLines(program_, "[box] ->").empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(BoxLines(program_, "[box up]").size(), 1u) << program_.BoxLog();
  EXPECT_EQ(program_.Request("quit"), "ok");
  EXPECT_EQ(program_.WaitExit(), 0);
}

// Paste has no cell to write there either: greyed, Ctrl+V shows nothing, and the command forced
// beeps and writes nothing instead of the generic failure.
TEST_F(ExitTest, PasteInAnExtractsEmptyWindowIsGreyed) {
  ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program_, testenv::NewDir("uiexit")));
  const std::string frame = MainWindow();
  ASSERT_FALSE(frame.empty());
  ASSERT_EQ(program_.Request("setclipboard 123"), "ok");
  EXPECT_FALSE(EnabledSoon(program_, 31202, false)) << program_.Request("dump");
  ASSERT_TRUE(Xdo({"key", "ctrl+v"}));
  ASSERT_EQ(program_.Request("command 31202"), "ok");
  std::string dump;
  for (int i = 0; i < 100 && Field(dump = program_.Request("dump"), "beeps") == "0"; ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Field(dump, "beeps"), "1") << dump;
  EXPECT_TRUE(BoxLines(program_, "[box").empty()) << program_.BoxLog();
  EXPECT_EQ(program_.Request("quit"), "ok");
  EXPECT_EQ(program_.WaitExit(), 0);
}

// Started with a table and without (the catalogue dialog comes up at start), the program prints no
// toolkit critical or warning on its standard error.
TEST_F(ExitTest, StartsWithoutToolkitComplaints) {
  for (const bool withTable : {true, false}) {
    SCOPED_TRACE(withTable ? "with a table" : "with the catalogue");
    Program program(Resources());
    const std::string dir = testenv::NewDir("uiexit");
    if (withTable) {
      ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program, dir));
    } else {
      program.SetWorkingFolder(dir);
      program.Start({});
      ASSERT_TRUE(program.WaitReady());
      std::string dialog;
      for (int i = 0; i < 100; ++i) {
        dialog = program.Request("dialogstate");
        if (dialog.rfind("dialog: none", 0) != 0) break;
        std::this_thread::sleep_for(50ms);
      }
      ASSERT_EQ(dialog.rfind("dialog: none", 0), std::string::npos) << dialog;
    }
    // The frame has had its decorations and first layout. (A search that meets a window going away
    // ends with nothing: it is asked again.)
    std::string frame;
    for (int i = 0; i < 100 && frame.empty(); ++i) {
      frame = XdoOutput("search --sync --onlyvisible --name '^Marvix Tables$'");
      if (frame.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(frame.empty());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ToolkitComplaints(program.StandardError()), std::vector<std::string>{}) << program.StandardError();
    EXPECT_EQ(program.Request("quit"), "ok");
    EXPECT_EQ(program.WaitExit(), 0);
    EXPECT_EQ(ToolkitComplaints(program.StandardError()), std::vector<std::string>{});
  }
}

}  // namespace
