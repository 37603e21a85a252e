// What a first-time user met on the builder road and the documentation side: a table in a folder
// whose name has spaces and letters beyond ASCII, and File > Print in a table window after an
// extract's empty working window had been in front; and under a window manager with real keys,
// dialogs left with Escape whatever control their start greys; each menu's and dialog's letters, and
// the keyboard in a window brought to the front.
#include <sys/stat.h>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

class UserWalkTest : public ::testing::Test {
 protected:
  void TearDown() override {
    QuitProgram(program_, "no,no,no");
  }
  bool EnabledSoon(int id, bool wanted) { return uitest::EnabledSoon(program_, id, wanted); }

  Program program_{Resources()};
};

// The folder's name is UTF-8 on disk, as the file chooser and the command line give it; the file
// opens from the command line and again through the Open command's last step.
TEST_F(UserWalkTest, ATableInAFolderNamedWithSpacesAndAccentsOpens) {
  const std::string folder = testenv::NewDir("uiuserwalk") + "/donn\xC3\xA9" "es d'\xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, folder));
  const std::string dump = program_.Request("dump");
  ASSERT_EQ(Field(dump, "documents"), "1") << dump << program_.BoxLog();
  EXPECT_EQ(program_.BoxLog(), "");
  EXPECT_EQ(program_.Request("opendoc " + folder + "/population.qxt"), "ok");
}

// An extract's working window without dimensions greys Print; the table window brought to the
// front again offers it.
TEST_F(UserWalkTest, PrintFollowsTheWindowInFront) {
  const std::string dir = testenv::NewDir("uiuserwalk");
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, dir));
  EXPECT_TRUE(EnabledSoon(31109, true));
  ASSERT_EQ(program_.Request("open " + CopySampleExtract(dir)), "ok");
  program_.WaitFor("documents", "2");
  EXPECT_FALSE(EnabledSoon(31109, false));
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  EXPECT_EQ(Field(program_.WaitFor("active tab", "1"), "active tab"), "1");
  EXPECT_TRUE(EnabledSoon(31109, true)) << program_.Request("dump");
}

// The dimension window's right button offers Show all items while items are hidden, and not when
// every item shows (it did nothing there).
TEST_F(UserWalkTest, TheDimensionWindowOffersShowAllOnlyWithItemsHidden) {
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, testenv::NewDir("uiuserwalk")));
  ASSERT_EQ(program_.Request("command 31311"), "ok");
  program_.WaitFor("tabs", "2");
  const std::vector<int> origin = Ints(program_.Request("dim origin"));
  ASSERT_EQ(origin.size(), 4u);
  // The right button on the first item's line, the menu answered without being shown; its entries.
  const auto rightClick = [&](const std::string& before) {
    EXPECT_EQ(program_.Request("popup none"), "ok");
    EXPECT_TRUE(Xdo({"mousemove", std::to_string(origin[0] + 60), std::to_string(origin[1] + 25), "click", "3"}));
    std::string menu;
    for (int i = 0; i < 40 && ((menu = program_.Request("popup")).empty() || menu == before); ++i)
      std::this_thread::sleep_for(50ms);
    return menu;
  };
  const std::string shown = rightClick("");
  EXPECT_EQ(shown.find("31407:"), std::string::npos) << shown;
  EXPECT_NE(shown.find("31201:"), std::string::npos) << shown;
  // The first item selected by its line number and hidden: Show all items is offered.
  ASSERT_TRUE(Xdo({"mousemove", std::to_string(origin[0] + 10), std::to_string(origin[1] + 25), "click", "1"}));
  ASSERT_TRUE(EnabledSoon(31503, true));
  ASSERT_EQ(program_.Request("command 31503"), "ok");
  for (int i = 0; i < 40 && Word(program_.Request("dim dump"), "items") != "6"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(Word(program_.Request("dim dump"), "items"), "6");
  const std::string hidden = rightClick(shown);
  EXPECT_NE(hidden.find("31407:"), std::string::npos) << hidden;
}

// Dialogs under a window manager, closed by Escape pressed on the keyboard.
class KeysTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(manager_.Running()) << "openbox is needed"; }
  void TearDown() override { QuitProgram(program_, "no,no,no"); }

  // Runs a command and waits for its dialog; then Escape, pressed on the keyboard, must close it.
  void EscapeCloses(int command, const std::string& dialog) {
    ASSERT_EQ(program_.Request("command " + std::to_string(command)), "ok");
    const std::string up = WaitForDialog(program_, dialog);
    ASSERT_EQ(up.rfind("dialog: " + dialog, 0), 0u) << command << ": " << up;
    // The window manager gives the dialog the keyboard first.
    for (int i = 0; i < 100 && XdoOutput("getactivewindow") == frame_; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(Xdo({"key", "Escape"}));
    const bool closed = Field(WaitForNoDialog(program_), "dialog") == "none";
    EXPECT_TRUE(closed) << "Escape left dialog " << dialog << " open";
    if (!closed) (void)program_.Request("click cancel");
  }

  WindowManager manager_;
  Program program_{Resources()};
  std::string frame_;
};

// Edit field on a code field greys the name: the focus must still be in the dialog.
TEST_F(KeysTest, EscapeClosesEditFieldOnACodeField) {
  ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, testenv::NewDir("uikeys")));
  frame_ = XdoOutput("getactivewindow");
  ASSERT_EQ(program_.Request("command 31311"), "ok");
  program_.WaitFor("tabs", "2");
  ASSERT_TRUE(EnabledSoon(program_, 31416, true));
  ASSERT_NO_FATAL_FAILURE(EscapeCloses(31416, "3515"));
  // A field whose name can change (the label field, one to the right) keeps the focus on its name.
  ASSERT_EQ(program_.Request("key 316"), "ok");
  ASSERT_NO_FATAL_FAILURE(EscapeCloses(31416, "3515"));
}

// Table languages on a table without languages greys the list that would have the focus: the
// first language has it.
TEST_F(KeysTest, EscapeClosesTableLanguagesOfATableWithoutLanguages) {
  const std::string table = testenv::NewDir("uikeys") + "/country.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/country.qxt"));
  ASSERT_NO_FATAL_FAILURE(StartOnTableFile(program_, table));
  frame_ = XdoOutput("getactivewindow");
  ASSERT_TRUE(EnabledSoon(program_, 31611, true));
  ASSERT_NO_FATAL_FAILURE(EscapeCloses(31611, "7350"));
}


// The keys of a person who does not reach for the mouse: each menu's letters and a dialog's letters
// do what they name, and a window brought to the front takes the keys its view handles.
class KeyboardOnlyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(manager_.Running()) << "openbox is needed";
    ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, testenv::NewDir("uikeysonly")));
    // The window manager gives the main window the keyboard.
    for (int i = 0; i < 100 && (frame_ = XdoOutput("getactivewindow")).empty(); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(frame_.empty());
    // Keys pressed before the table's window has the keyboard go nowhere.
    ASSERT_EQ(Field(program_.WaitFor("view focus", "1"), "view focus"), "1");
  }
  void TearDown() override { QuitProgram(program_, "no,no,no"); }

  // Alt with the menu's letter, then the item's letter.
  static bool MenuKeys(const std::string& menu, const std::string& item) {
    return Xdo({"key", "alt+" + menu}) && Xdo({"sleep", "0.3", "key", item});
  }
  std::string ActiveTab() { return Field(program_.Request("dump"), "active tab"); }
  std::string WaitActiveTab(const std::string& tab) { return Field(program_.WaitFor("active tab", tab), "active tab"); }
  // The dimension window's current item once it is no longer before, or after two seconds.
  std::string WaitDimCurrentMoved(const std::string& before) {
    std::string now;
    for (int i = 0; i < 40 && (now = Word(program_.Request("dim dump"), "current")) == before; ++i)
      std::this_thread::sleep_for(50ms);
    return now;
  }

  WindowManager manager_;
  Program program_{Resources()};
  std::string frame_;
};

// Every letter shown once in its menu: a letter two items shared only moved between them.
TEST_F(KeyboardOnlyTest, EachMenuLetterReachesItsCommand) {
  struct Case {
    const char* menu;
    const char* item;
    const char* dialog;
  };
  const Case cases[] = {
      {"v", "k", "3579"},  // View > Worksheet (the letter of Dimension window was its too)
      {"d", "f", "3537"},  // Dimension > Find (Item fields had its letter)
      {"d", "t", "8445"},  // Dimension > Item fields
      {"d", "o", "3027"},  // Dimension > Dimension properties (Apply profile had its letter)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu) + " " + c.item);
    ASSERT_TRUE(MenuKeys(c.menu, c.item));
    const std::string up = WaitForDialog(program_, c.dialog);
    EXPECT_EQ(up.rfind(std::string("dialog: ") + c.dialog, 0), 0u) << up;
    if (up.rfind("dialog: none", 0) == 0) {
      // The menu stayed open on the letter's first item.
      ASSERT_TRUE(Xdo({"key", "Escape", "Escape"}));
      continue;
    }
    for (int i = 0; i < 100 && XdoOutput("getactivewindow") == frame_; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(Xdo({"key", "Escape"}));
    ASSERT_EQ(Field(WaitForNoDialog(program_), "dialog"), "none");
  }
  // A dialog's letters: the group's kind of cells by Alt and its letter.
  ASSERT_TRUE(MenuKeys("i", "g"));
  ASSERT_EQ(WaitForDialog(program_, "6340").rfind("dialog: 6340", 0), 0u);
  for (int i = 0; i < 100 && XdoOutput("getactivewindow") == frame_; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(Xdo({"key", "alt+e"}));
  EXPECT_NE(DialogControl(program_, 6341).find("checked=1"), std::string::npos) << program_.Request("dialogstate");
  ASSERT_TRUE(Xdo({"key", "alt+s"}));
  EXPECT_NE(DialogControl(program_, 6340).find("checked=1"), std::string::npos) << program_.Request("dialogstate");
  ASSERT_TRUE(Xdo({"key", "Escape"}));
  EXPECT_EQ(Field(WaitForNoDialog(program_), "dialog"), "none");
}

// The dimension window opened by Shift+Enter in the table takes the arrows at once; so does the one
// a chart's Shift+Enter brings to the front, and the chart takes its Shift+Enter once it is open.
TEST_F(KeyboardOnlyTest, AWindowBroughtToTheFrontTakesTheKeys) {
  ASSERT_TRUE(Xdo({"key", "shift+Return"}));
  ASSERT_EQ(WaitActiveTab("2"), "2");
  const std::string first = Word(program_.Request("dim dump"), "current");
  ASSERT_TRUE(Xdo({"key", "Down"}));
  const std::string second = WaitDimCurrentMoved(first);
  EXPECT_NE(second, first) << program_.Request("dim dump");
  // Back to the table by the window list, and a chart of it by the View menu.
  ASSERT_TRUE(MenuKeys("w", "1"));
  ASSERT_EQ(WaitActiveTab("1"), "1");
  ASSERT_TRUE(MenuKeys("v", "c"));
  ASSERT_EQ(Field(program_.WaitFor("tabs", "3"), "active tab"), "3");
  ASSERT_TRUE(Xdo({"key", "shift+Return"}));
  EXPECT_EQ(WaitActiveTab("2"), "2");
  ASSERT_TRUE(Xdo({"key", "Down"}));
  EXPECT_NE(WaitDimCurrentMoved(second), second) << program_.Request("dim dump");
}

}  // namespace
