// The child windows as a person tells them apart: the query view's tab says what it is, and the
// Window menu reaches every window, the tenth and later through "More windows...".
#include <gtest/gtest.h>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"
#include "support/testenv.h"

namespace {

using namespace uitest;

std::vector<std::string> TabLabels(const std::string& dump) {
  std::vector<std::string> out;
  std::string rest = Field(dump, "tab labels");
  for (std::size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1)) {
    std::string label = rest.substr(0, bar);
    if (!label.empty() && label.front() == ' ') label.erase(0, 1);
    out.push_back(label);
  }
  return out;
}

TEST(WindowsTest, TheQueryViewsTabIsNotTheTablesTitle) {
  Program program{Resources()};
  ASSERT_NO_FATAL_FAILURE(StartOnPersonExtract(program, testenv::NewDir("windows-query")));
  ASSERT_EQ(program.Request("command 31609"), "ok");
  program.WaitFor("tabs", "2");
  const std::vector<std::string> labels = TabLabels(program.Request("dump"));
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_NE(labels[0], labels[1]);
  EXPECT_EQ(labels[1], labels[0] + " - Query");
  EXPECT_EQ(program.Request("answers no,no"), "ok");
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

TEST(WindowsTest, MoreWindowsReachesTheTenthWindow) {
  // Ten tables, each in its window.
  const std::string dir = testenv::NewDir("windows-ten");
  const std::string sample = testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt");
  std::vector<std::string> files;
  for (int i = 1; i <= 10; ++i) {
    files.push_back(dir + "/table" + std::to_string(i) + ".qxt");
    testenv::WriteFile(files.back(), sample);
  }
  Program program{Resources()};
  program.Start(files);
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("tabs", "10");
  // The list names nine windows and offers the rest through the dialog.
  std::string dump;
  for (int i = 0; i < 100 && !HasWord(Field(dump = program.Request("dump"), "enabled"), "32710"); ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(HasWord(Field(dump, "enabled"), "32709")) << dump;
  ASSERT_TRUE(HasWord(Field(dump, "enabled"), "32710")) << dump;
  ASSERT_EQ(program.Request("command 32701"), "ok");
  program.WaitFor("active tab", "1");
  // The dialog lists every window with the one in front chosen; End and Enter take the last.
  ASSERT_EQ(program.Request("command 32710"), "ok");
  const std::string state = WaitForDialog(program, "windowlist");
  ASSERT_NE(state.find("windowlist"), std::string::npos) << state;
  // The keys go to the list as a window manager would send them: to the dialog in front.
  ASSERT_TRUE(Xdo({"search", "--name", "^Windows$", "windowfocus", "--sync"}));
  ASSERT_TRUE(Xdo({"key", "End"}));
  ASSERT_TRUE(Xdo({"key", "Return"}));
  WaitForNoDialog(program);
  dump = program.WaitFor("active tab", "10");
  EXPECT_EQ(Field(dump, "active tab"), "10") << dump;
  // Escape leaves the window in front as it was.
  ASSERT_EQ(program.Request("command 32710"), "ok");
  WaitForDialog(program, "windowlist");
  ASSERT_TRUE(Xdo({"search", "--name", "^Windows$", "windowfocus", "--sync"}));
  ASSERT_TRUE(Xdo({"key", "Escape"}));
  WaitForNoDialog(program);
  EXPECT_EQ(Field(program.Request("dump"), "active tab"), "10");
  // With nine windows the list holds them all and offers no more.
  ASSERT_EQ(program.Request("command 27602"), "ok");
  program.WaitFor("tabs", "9");
  for (int i = 0; i < 100 && HasWord(Field(dump = program.Request("dump"), "enabled"), "32710"); ++i)
    std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(HasWord(Field(dump, "enabled"), "32710")) << dump;
  EXPECT_TRUE(program.BoxLog().empty()) << program.BoxLog();
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

}  // namespace

namespace {

// View > Table summary page, and its source from the Folder row on once it shows it (empty when it
// never does).
std::string SummaryFromTheFolderRow(Program& program) {
  EXPECT_EQ(program.Request("command 31105"), "ok");
  std::string page;
  for (int i = 0; i < 200 && (page = program.Request("sview source")).find("Folder") == std::string::npos; ++i)
    std::this_thread::sleep_for(50ms);
  const std::size_t row = page.find("Folder");
  return row == std::string::npos ? std::string() : page.substr(row);
}

// A table named relative to the folder the program starts in keeps its folder: the table
// summary's Folder row shows it.
TEST(WindowsTest, ATableOpenedByARelativeNameShowsItsFolderInTheSummary) {
  const std::string dir = testenv::NewDir("windows-relative");
  testenv::WriteFile(dir + "/population.qxt", testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  Program program{Resources()};
  program.SetWorkingFolder(dir);
  program.Start({"population.qxt"});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  const std::string rows = SummaryFromTheFolderRow(program);
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(rows.find(dir), std::string::npos) << rows.substr(0, 200);
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

// A table without a title is named by its file; a name beyond ASCII, as the file system spells it
// (UTF-8), shows its own letters on the tabs of the table and of its windows and in the summary's
// folder and file name, not two letters for each of them.
TEST(WindowsTest, AFileNameBeyondAsciiShowsItsLettersOnTheTabsAndInTheSummary) {
  const std::string dir = testenv::NewDir("windows-name") + "/caf\xC3\xA9";
  ::mkdir(dir.c_str(), 0700);
  const std::string path = dir + "/m\xC3\xB6nthly.qxt";
  testenv::WriteFile(path, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/monthly.qxt"));
  Program program{Resources()};
  program.Start({path});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  ASSERT_EQ(program.Request("command 31311"), "ok");
  const std::string dump = program.WaitFor("tabs", "2");
  // The dump gives a tab's label in the program's code page: 0xF6 is the o with two dots.
  const std::vector<std::string> labels = TabLabels(dump);
  ASSERT_EQ(labels.size(), 2u) << dump;
  EXPECT_EQ(labels[0], "m\xF6nthly.qxt");
  EXPECT_EQ(labels[1], "m\xF6nthly.qxt - Series");
  // The summary page is code page 1252, its letters beyond ASCII written as their numbers there.
  ASSERT_EQ(program.Request("command 32701"), "ok");
  program.WaitFor("active tab", "1");
  const std::string rows = SummaryFromTheFolderRow(program).substr(0, 400);
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(rows.find("/caf&#233;/"), std::string::npos) << rows;
  EXPECT_NE(rows.find("m&#246;nthly.qxt"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("&#195;"), std::string::npos) << rows;
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

// A table whose path is longer than the program opens is refused with that reason, from the
// command line and from File > Open, as a missing file is; it was taken for a file of no known kind
// ("is not a table"), or said not to open with no reason and the start ended.
TEST(WindowsTest, ATableWhosePathIsTooLongIsRefusedWithTheReason) {
  std::string dir = testenv::NewDir("windows-long");
  while (dir.size() < 300) {
    dir += "/a_folder_with_a_long_name";
    ::mkdir(dir.c_str(), 0700);
  }
  const std::string path = dir + "/population.qxt";
  testenv::WriteFile(path, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  const std::string reason = "cannot be opened: its path has " + std::to_string(path.size()) + " characters";
  Program program{Resources()};
  program.Start({path});
  const auto boxes = [&program] { return BoxLines(program, "[box]"); };
  for (int i = 0; i < 100 && boxes().empty(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(program.WaitReady()) << program.BoxLog();
  ASSERT_EQ(boxes().size(), 1u) << program.BoxLog();
  EXPECT_NE(boxes()[0].find(reason), std::string::npos) << boxes()[0];
  EXPECT_EQ(Field(program.Request("dump"), "documents"), "0");
  ASSERT_EQ(program.Request("dialogs " + path), "ok");
  ASSERT_EQ(program.Request("command 27601"), "ok");
  for (int i = 0; i < 100 && boxes().size() < 2; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(boxes().size(), 2u) << program.BoxLog();
  EXPECT_NE(boxes()[1].find(reason), std::string::npos) << boxes()[1];
  EXPECT_EQ(Field(program.Request("dump"), "documents"), "0");
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

// Window > Close all by keys closes every window; with none left it is greyed, as Tile and Cascade
// are, and a table opened offers it again.
TEST(WindowsTest, CloseAllIsGreyedWithNoWindowOpen) {
  const std::string dir = testenv::NewDir("windows-closeall");
  Program program{Resources()};
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program, dir));
  ASSERT_EQ(program.Request("command 31312"), "ok");
  program.WaitFor("tabs", "2");
  EXPECT_TRUE(EnabledSoon(program, 31804, true));
  ASSERT_TRUE(Xdo({"search", "--name", "^Marvix Tables$", "windowfocus", "--sync"}));
  ASSERT_TRUE(Xdo({"key", "alt+w"}));
  ASSERT_TRUE(Xdo({"key", "l"}));
  const std::string dump = program.WaitFor("documents", "0");
  ASSERT_EQ(Field(dump, "tabs"), "0") << dump;
  EXPECT_FALSE(EnabledSoon(program, 31804, false));
  EXPECT_FALSE(EnabledSoon(program, 31801, false));
  EXPECT_EQ(program.Request("open " + dir + "/population.qxt"), "ok");
  program.WaitFor("documents", "1");
  EXPECT_TRUE(EnabledSoon(program, 31804, true));
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

// Ctrl+W on a temporary table's window asks about the table before any of its windows closes:
// Cancel leaves the table with its chart, No closes both, and the question comes once each time.
TEST(WindowsTest, CancelAtClosingATemporaryTableKeepsItsOtherWindows) {
  Program program{Resources()};
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program, testenv::NewDir("windows-cancel")));
  ASSERT_EQ(program.Request("command 31325"), "ok");
  WaitForDialog(program, "3015");
  ASSERT_EQ(program.Request("click ok"), "ok");
  program.WaitFor("documents", "2");
  ASSERT_EQ(program.Request("command 31312"), "ok");
  program.WaitFor("tabs", "3");
  // The percent distribution's own window in front (Window > 2).
  ASSERT_EQ(program.Request("command 32702"), "ok");
  program.WaitFor("active tab", "2");
  const auto questions = [&program] { return BoxLines(program, "[box] yes-no-cancel question").size(); };
  const auto closeByKeys = [&program, &questions](const std::string& answer, std::size_t asked) {
    EXPECT_EQ(program.Request("answers " + answer), "ok");
    EXPECT_TRUE(Xdo({"search", "--name", "^Marvix Tables$", "windowfocus", "--sync"}));
    EXPECT_TRUE(Xdo({"key", "ctrl+w"}));
    for (int i = 0; i < 100 && questions() < asked; ++i) std::this_thread::sleep_for(50ms);
  };
  closeByKeys("cancel", 1);
  ASSERT_EQ(questions(), 1u) << program.BoxLog();
  std::this_thread::sleep_for(300ms);
  std::string dump = program.Request("dump");
  EXPECT_EQ(Field(dump, "documents"), "2") << dump;
  const std::vector<std::string> kept = TabLabels(dump);
  ASSERT_EQ(kept.size(), 3u) << dump;
  EXPECT_EQ(kept[2], kept[1] + " - Chart");
  closeByKeys("no", 2);
  dump = program.WaitFor("tabs", "1");
  EXPECT_EQ(Field(dump, "documents"), "1") << dump;
  EXPECT_EQ(questions(), 2u) << program.BoxLog();
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

}  // namespace

namespace {

// The menu is shared by every window: Cell information, greyed in a summary window, is offered
// again as soon as the table's tab is clicked.
TEST(WindowsTest, CellInformationIsOfferedAgainInTheTableWindow) {
  const std::string dir = testenv::NewDir("windows-cellinfo");
  testenv::WriteFile(dir + "/population.qxt", testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  Program program{Resources()};
  program.Start({dir + "/population.qxt"});
  ASSERT_TRUE(program.WaitReady());
  program.WaitFor("documents", "1");
  const auto offered = [&program] { return HasWord(Field(program.Request("dump"), "enabled"), "31511"); };
  for (int i = 0; i < 100 && !offered(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(offered());
  ASSERT_EQ(program.Request("command 31105"), "ok");
  program.WaitFor("tabs", "2");
  for (int i = 0; i < 100 && offered(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(offered());
  const std::vector<int> tab = Ints(Field(program.Request("where"), "first tab"));
  ASSERT_EQ(tab.size(), 4u);
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(tab[0] + tab[2] / 2), std::to_string(tab[1] + tab[3] / 2), "click", "1"}));
  program.WaitFor("active tab", "1");
  for (int i = 0; i < 100 && !offered(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(offered());
  EXPECT_EQ(program.Request("quit"), "ok");
  EXPECT_EQ(program.WaitExit(), 0);
}

}  // namespace
