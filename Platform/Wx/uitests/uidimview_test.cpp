// The dimension view on the real program: Region's window opened from the table view, scrolled,
// selected over the margin, a column resized, an item moved and codes and labels pasted; the table
// view follows the selection and the labels.
#include <algorithm>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

class DimensionViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FailOnWxChecks();
    wxImage::AddHandler(new wxPNGHandler);
    ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program_, testenv::NewDir("dimview")));
    // Region's page box (the first one, 90 wide on the page line): Region becomes current.
    ASSERT_EQ(program_.Request("mouse down 40 10"), "ok");
    ASSERT_EQ(program_.Request("mouse up 40 10"), "ok");
    ASSERT_EQ(Field(program_.Request("table"), "current dimension"), "0");
    // Shift+Enter in the table view opens the current dimension's window.
    ASSERT_EQ(program_.Request("key 13 shift"), "ok");
    for (int i = 0; i < 100 && Field(program_.Request("dump"), "tabs") != "2"; ++i) std::this_thread::sleep_for(50ms);
    const std::string d = Dim();
    ASSERT_EQ(Word(d, "name"), "Region") << d;
    h_ = std::atoi(Word(d, "lineHeight").c_str());
  }
  void TearDown() override {
    QuitProgram(program_);
  }

  std::string Dim() { return program_.Request("dim dump"); }
  // The middle of line n of the list.
  int LineY(int n) const { return h_ + 4 + n * (h_ + 3) + (h_ + 3) / 2; }
  void Mouse(const std::string& kind, int x, int y, const std::string& keys = "") {
    ASSERT_EQ(program_.Request("dim mouse " + kind + " " + std::to_string(x) + " " + std::to_string(y) + " " + keys),
              "ok");
  }

  wxInitializer wx_;
  Program program_{Resources()};
  int h_ = 13;
};

TEST_F(DimensionViewTest, ListsScrollsAndSelectsWithTheTableViewFollowing) {
  std::string d = Dim();
  EXPECT_EQ(Word(d, "items"), "11");
  EXPECT_EQ(Word(d, "margin"), "30");
  EXPECT_NE(d.find("fields=Code:80|Name:"), std::string::npos) << d;
  EXPECT_EQ(ItemLine(d, 0).substr(0, 4), "R01|");

  // Scrolling a line, then back.
  ASSERT_EQ(program_.Request("dim scroll v linedown"), "ok");
  EXPECT_EQ(Word(Dim(), "top"), "1");
  ASSERT_EQ(program_.Request("dim scroll v lineup"), "ok");
  EXPECT_EQ(Word(Dim(), "top"), "0");

  // Down twice, then a drag over the margin from line 2 to line 4 selects three items.
  ASSERT_EQ(program_.Request("dim key down"), "ok");
  EXPECT_EQ(Word(Dim(), "current"), "1");
  Mouse("down", 15, LineY(2));
  Mouse("move", 15, LineY(4));
  EXPECT_EQ(Word(Dim(), "mode"), "9");
  // The band is drawn while dragging: a cell of line 3 is black.
  EXPECT_EQ(program_.Request("dim pixel 200 " + std::to_string(LineY(3))), "0 0 0");
  Mouse("up", 15, LineY(4));
  d = Dim();
  EXPECT_EQ(Word(d, "selection"), "2,3,4") << d;
  EXPECT_EQ(Field(program_.Request("table"), "selection 0"), "2,3,4");
  // A Ctrl-drag over a selected line removes it.
  Mouse("down", 15, LineY(3), "ctrl");
  EXPECT_EQ(Word(Dim(), "mode"), "10");
  Mouse("up", 15, LineY(3), "ctrl");
  EXPECT_EQ(Word(Dim(), "selection"), "2,4");

  // Hide the selected items from the menu: both windows show nine regions.
  EXPECT_TRUE(HasWord(Field(program_.Request("dump"), "enabled"), "31503"));
  ASSERT_EQ(program_.Request("command 31503"), "ok");
  for (int i = 0; i < 40 && Word(Dim(), "items") != "9"; ++i) std::this_thread::sleep_for(25ms);
  d = Dim();
  EXPECT_EQ(Word(d, "items"), "9") << d;
  EXPECT_EQ(ItemLine(d, 2).substr(0, 4), "R04|") << d;
  EXPECT_EQ(Field(program_.Request("table"), "selection 0"), "-");
  // Show all brings them back.
  ASSERT_EQ(program_.Request("command 31407"), "ok");
  for (int i = 0; i < 40 && Word(Dim(), "items") != "11"; ++i) std::this_thread::sleep_for(25ms);
  EXPECT_EQ(Word(Dim(), "items"), "11");
}

TEST_F(DimensionViewTest, ResizesMovesAndPastes) {
  // The border of Code (80 wide, right of the 30-pixel margin) is dragged 40 pixels right.
  Mouse("down", 110, 8);
  EXPECT_EQ(Word(Dim(), "mode"), "8");
  Mouse("move", 150, 8);
  Mouse("up", 150, 8);
  EXPECT_NE(Dim().find("fields=Code:120|"), std::string::npos) << Dim();

  // Shift and drag: the fifth region moves above the second.
  Mouse("down", 60, LineY(4), "shift");
  EXPECT_EQ(Word(Dim(), "mode"), "11");
  Mouse("move", 60, h_ + 4 + (h_ + 3));
  Mouse("up", 60, h_ + 4 + (h_ + 3));
  std::string d = Dim();
  EXPECT_EQ(ItemLine(d, 1).substr(0, 4), "R05|") << d;
  EXPECT_EQ(ItemLine(d, 2).substr(0, 4), "R02|") << d;
  EXPECT_EQ(Word(d, "current"), "1");

  // A label pasted into the Name column of the current item.
  ASSERT_EQ(program_.Request("dim key right"), "ok");
  ASSERT_EQ(program_.Request("setclipboard Far North"), "ok");
  ASSERT_EQ(program_.Request("dim paste"), "ok");
  EXPECT_EQ(ItemLine(Dim(), 1).substr(0, 14), "R05|Far North|");
  // A code with stray blanks is written normalised; one of 17 characters is refused.
  ASSERT_EQ(program_.Request("dim key left"), "ok");
  ASSERT_EQ(program_.Request("setclipboard   N   05  "), "ok");
  ASSERT_EQ(program_.Request("dim paste"), "ok");
  EXPECT_EQ(ItemLine(Dim(), 1).substr(0, 5), "N 05|");
  ASSERT_EQ(program_.Request("setclipboard ABCDEFGHIJKLMNOPQ"), "ok");
  EXPECT_NE(program_.Request("dim paste"), "ok");
  EXPECT_EQ(ItemLine(Dim(), 1).substr(0, 5), "N 05|");
}

// Dimension > Item fields: the chosen fields are the item list's columns; the labels show the one
// label field, which passes to the next shown label field when its own is hidden.
TEST_F(DimensionViewTest, ChosenItemFieldsAreColumnsAndTheLabelsFollowTheLabelField) {
  EXPECT_NE(Dim().find("fields=Code:80|Name:"), std::string::npos) << Dim();
  EXPECT_EQ(Field(program_.Request("dump"), "pane 2"), "Northern Highlands");
  auto choose = [this](const std::string& lines) {
    ASSERT_EQ(program_.Request("command 31418"), "ok");
    WaitForDialog(program_, "8445");
    ASSERT_EQ(program_.Request("choose 8447 " + lines), "ok");
    ASSERT_EQ(program_.Request("click ok"), "ok");
    WaitForNoDialog(program_);
  };
  // Code and Area only: two columns, and the labels are the codes.
  choose("0 2");
  std::string d = Dim();
  EXPECT_NE(d.find("fields=Code:80|Area:"), std::string::npos) << d;
  EXPECT_EQ(d.find("Name:"), std::string::npos) << d;
  EXPECT_EQ(ItemLine(d, 0).substr(0, 4), "R01|");
  // The status line takes the new label at an idle moment.
  EXPECT_EQ(Field(program_.WaitFor("pane 2", "R01"), "pane 2"), "R01");
  // All three: three columns; the label is one field's text, not two joined.
  choose("0 1 2");
  d = Dim();
  EXPECT_NE(d.find("fields=Code:80|Name:"), std::string::npos) << d;
  EXPECT_NE(d.find("|Area:"), std::string::npos) << d;
  EXPECT_EQ(ItemLine(d, 0).substr(0, 23), "R01|Northern Highlands|");
  const std::string label = Field(program_.Request("dump"), "pane 2");
  EXPECT_TRUE(label == "R01" || label == "Northern Highlands") << label;
}

// Numbers stand at the right end of their cells, codes and labels at the left: the ink of the
// second line's Area cell ends at the cell's right edge, its Code cell's starts at the left edge.
TEST_F(DimensionViewTest, NumbersStandAtTheRightOfTheirCells) {
  const std::string png = program_.Request("dim shot");
  wxMemoryInputStream stream(png.data(), png.size());
  const wxImage image(stream, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(image.IsOk());
  // The room left of and right of the dark pixels of a cell of line 1 (not the current line).
  const auto margins = [&](int field) {
    std::istringstream rect(program_.Request("dim cellrect " + std::to_string(field) + " 1"));
    std::string shown;
    int left = 0, top = 0, right = 0, bottom = 0;
    rect >> shown >> left >> top >> right >> bottom;
    EXPECT_EQ(shown, "shown");
    int first = right, last = left;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (image.GetRed(x, y) < 100) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    EXPECT_LT(first, last) << "no text in field " << field;
    return std::make_pair(first - left, right - last);
  };
  const auto [codeLeft, codeRight] = margins(0);
  EXPECT_LE(codeLeft, 6);
  EXPECT_GT(codeRight, 20);
  const auto [areaLeft, areaRight] = margins(2);
  EXPECT_GT(areaLeft, 20);
  EXPECT_LE(areaRight, 6);
}

// The right-button menu's "Copy all items", offered where nothing is selected, copies every visible
// item: in the dimension window the listed fields' names and a line per region, in the table the
// whole block with its labels (both copied the current item or cell alone).
TEST_F(DimensionViewTest, CopyAllItemsFromTheRightButtonCopiesEveryItem) {
  const auto copied = [&](const std::string& prefix, int x, int y) {
    EXPECT_EQ(program_.Request("setclipboard none"), "ok");
    EXPECT_EQ(program_.Request("popup 31201"), "ok");
    EXPECT_EQ(program_.Request(prefix + "mouse rdown " + std::to_string(x) + " " + std::to_string(y)), "ok");
    EXPECT_NE(program_.Request("popup").find("31201:Copy all items"), std::string::npos) << program_.Request("popup");
    std::string clip;
    for (int i = 0; i < 100 && (clip.empty() || clip == "none"); ++i) {
      std::this_thread::sleep_for(50ms);
      clip = program_.Request("clipboard");
    }
    return clip;
  };
  ASSERT_EQ(Word(Dim(), "selection"), "");
  std::string clip = copied("dim ", 200, LineY(1));
  EXPECT_EQ(std::count(clip.begin(), clip.end(), '\n'), 1 + 11) << clip;
  EXPECT_EQ(clip.rfind("Code\tName", 0), 0u) << clip;
  EXPECT_NE(clip.find("R01\t"), std::string::npos) << clip;

  const std::string dimTab = Field(program_.Request("dump"), "active tab");
  ASSERT_EQ(program_.Request("command 32701"), "ok");
  for (int i = 0; i < 100 && Field(program_.Request("dump"), "active tab") == dimTab; ++i)
    std::this_thread::sleep_for(20ms);
  ASSERT_NE(Field(program_.Request("dump"), "active tab"), dimTab);
  clip = copied("", 300, 110);
  const std::string table = program_.Request("table");
  const int rows = std::atoi(Field(table, "total rows").c_str());
  EXPECT_GT(rows, 1) << table;
  EXPECT_GE(std::count(clip.begin(), clip.end(), '\n'), rows) << clip;
  EXPECT_NE(clip.find("Region: "), std::string::npos) << clip;
}

// Ctrl+End in a list longer than the window makes the last item current and scrolls it into view;
// Ctrl+Home goes back to the first.
TEST(DimensionViewKeysTest, CtrlEndShowsTheLastItemOfALongList) {
  Program program(Resources());
  const std::string table = testenv::NewDir("dimend") + "/monthly.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/monthly.qxt"));
  ASSERT_NO_FATAL_FAILURE(StartOnTableFile(program, table));
  ASSERT_NO_FATAL_FAILURE(ChooseDimension(program, 1));
  ASSERT_EQ(program.Request("dim open"), "ok");
  std::string d = program.Request("dim dump");
  ASSERT_EQ(Word(d, "name"), "Month") << d;
  const int items = std::atoi(Word(d, "items").c_str());
  const int page = std::atoi(Word(d, "page").c_str());
  ASSERT_GT(page, 0) << d;
  ASSERT_LT(page, items) << d;

  ASSERT_EQ(program.Request("dim key end ctrl"), "ok");
  d = program.Request("dim dump");
  EXPECT_EQ(Word(d, "current"), std::to_string(items - 1)) << d;
  const int top = std::atoi(Word(d, "top").c_str());
  EXPECT_LE(top, items - 1) << d;
  EXPECT_GT(top + page, items - 1) << d;

  ASSERT_EQ(program.Request("dim key home ctrl"), "ok");
  d = program.Request("dim dump");
  EXPECT_EQ(Word(d, "current"), "0") << d;
  EXPECT_EQ(Word(d, "top"), "0") << d;
  QuitProgram(program);
}

// A period's code pasted with Ctrl+V that is no date says so, whatever is wrong with it: a month
// name the language lacks said "The command could not be completed." and offered the error log.
TEST(DimensionViewPasteTest, APeriodCodeThatIsNoDateSaysSo) {
  Program program(Resources());
  const std::string table = testenv::NewDir("dimdate") + "/monthly.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/monthly.qxt"));
  ASSERT_NO_FATAL_FAILURE(StartOnTableFile(program, table));
  ASSERT_NO_FATAL_FAILURE(ChooseDimension(program, 1));
  ASSERT_EQ(program.Request("dim open"), "ok");
  for (int i = 0; i < 100 && Field(program.Request("dump"), "view focus") != "1"; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(ItemLine(program.Request("dim dump"), 0), "Jan2011");
  const std::string unread = "The date could not be read.";
  int expected = 0;
  for (const char* text : {"Jan20x1", "Xyz2011"}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(program.Request(std::string("setclipboard ") + text), "ok");
    ASSERT_TRUE(Xdo({"key", "ctrl+v"}));
    ++expected;
    for (int i = 0; i < 100 && Count(program.BoxLog(), unread) < expected; ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Count(program.BoxLog(), unread), expected) << program.BoxLog();
  }
  EXPECT_EQ(Count(program.BoxLog(), "could not be completed"), 0) << program.BoxLog();
  EXPECT_EQ(ItemLine(program.Request("dim dump"), 0), "Jan2011");
  QuitProgram(program);
}

// A dimension window in front with nothing happening uses no processor time: it set its scroll
// bars on every paint, which asked for the next paint, and so used half a processor while shown.
TEST(DimensionViewIdleTest, AWindowLeftAloneDoesNotPaintWithoutEnd) {
  Program program(Resources());
  const std::string table = testenv::NewDir("dimidle") + "/population.qxt";
  testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
  ASSERT_NO_FATAL_FAILURE(StartOnTableFile(program, table));
  ASSERT_EQ(program.Request("dim open"), "ok");
  for (int i = 0; i < 100 && Field(program.Request("dump"), "tabs") != "2"; ++i) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(1s);
  // The process's user and system time in clock ticks, from /proc.
  const auto ticks = [&] {
    std::istringstream in(testenv::ReadFile("/proc/" + std::to_string(program.Pid()) + "/stat"));
    std::string field;
    long total = 0;
    for (int k = 1; k <= 15 && in >> field; ++k) {
      if (k == 14 || k == 15) total += std::atol(field.c_str());
    }
    return total;
  };
  const long before = ticks();
  std::this_thread::sleep_for(2s);
  const long used = ticks() - before;
  EXPECT_LT(used, 20) << "clock ticks in two idle seconds";
  QuitProgram(program);
}

// With the AutoTile preference on, the dimension window opened beside the table window tiles the
// windows: both are shown, side by side.
TEST(AutoTileTest, ASecondWindowTiles) {
  for (const bool autoTile : {true, false}) {
    Program program(Resources());
    testenv::WriteFile(program.root() + "/home/mvxt5.ini",
                       std::string("[UserPreferences]\r\nAutoTile=") + (autoTile ? "True" : "False") + "\r\n");
    ASSERT_NO_FATAL_FAILURE(StartOnPopulation(program, testenv::NewDir("autotile")));
    ASSERT_EQ(program.Request("dim open"), "ok");
    std::string rects;
    for (int i = 0; i < 100; ++i) {
      rects = Field(program.Request("dump"), "tab rects");
      if (autoTile ? rects.find("0,0,0,0") == std::string::npos : rects.find("0,0,0,0") != std::string::npos) break;
      std::this_thread::sleep_for(50ms);
    }
    // Tiled, no window is hidden behind another; else only the tab in front is shown.
    EXPECT_EQ(rects.find("0,0,0,0") == std::string::npos, autoTile) << rects;
    EXPECT_EQ(program.Request("quit"), "ok");
    EXPECT_EQ(program.WaitExit(), 0);
  }
}

}  // namespace
