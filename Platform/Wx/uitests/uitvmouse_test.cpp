// The table view's mouse on the real program: pivoting by dragging a dimension (with its XOR
// feedback read back from the X server), clicks and item selections, and the three resizes.
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "Wx/uitests/uihelpers.h"
#include "Wx/uitests/uiprogram.h"

namespace {

using namespace uitest;

int Number(const std::string& dump, const std::string& field) { return std::atoi(Field(dump, field).c_str()); }

class TableMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed wx check in the test is a test failure, never a question that waits for an answer.
    FailOnWxChecks();
    wxImage::AddHandler(new wxPNGHandler);
    const std::string table = testenv::NewDir("mouse") + "/population.qxt";
    testenv::WriteFile(table, testenv::ReadFile(std::string(MARVIX_SAMPLES) + "/population.qxt"));
    program_.Start({table});
    ASSERT_TRUE(program_.WaitReady());
    program_.WaitFor("documents", "1");
    for (int i = 0; i < 100 && Field(Table(), "rows") != "2"; ++i) std::this_thread::sleep_for(50ms);
    // The main window is maximised after it is shown: wait until its size holds still.
    std::string client = Field(Table(), "client");
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(150ms);
      const std::string now = Field(Table(), "client");
      if (now == client) break;
      client = now;
    }
    const std::string t = Table();
    ASSERT_EQ(Field(t, "rows"), "2") << t;  // Age on the rows, Year on the columns,
    ASSERT_EQ(Field(t, "columns"), "3");    // Region and Sex on the page line
    ASSERT_EQ(Field(t, "pages"), "0,1");
    h_ = Number(t, "row height");
    const std::string origin = Field(t, "data origin");
    left_ = std::atoi(origin.c_str());
    top_ = std::atoi(origin.substr(origin.find(',') + 1).c_str());
  }
  void TearDown() override {
    QuitProgram(program_);
  }

  std::string Table() { return program_.Request("table"); }
  std::string Drag() { return program_.Request("drag"); }
  void Mouse(const std::string& kind, int x, int y, const std::string& keys = "") {
    ASSERT_EQ(program_.Request("mouse " + kind + " " + std::to_string(x) + " " + std::to_string(y) + " " + keys), "ok");
    // The pointer has reached the point (a drag reads it back).
    const std::string at = std::to_string(x) + "," + std::to_string(y);
    for (int i = 0; i < 20 && Word(Drag(), "pointer") != at; ++i) std::this_thread::sleep_for(25ms);
  }
  void Click(int x, int y, const std::string& keys = "") {
    Mouse("down", x, y, keys);
    Mouse("up", x, y, keys);
  }
  // The table window as the X server shows it.
  wxImage Screen() {
    const std::string png = program_.Request("tscreen");
    wxMemoryInputStream in(png.data(), png.size());
    wxImage image(in, wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(image.IsOk());
    return image;
  }

  wxInitializer wx_;
  Program program_{Resources()};
  int h_ = 0, left_ = 0, top_ = 0;
};

bool SamePixel(const wxImage& a, const wxImage& b, int x, int y) {
  if (x < 0 || y < 0 || x >= a.GetWidth() || y >= a.GetHeight() || x >= b.GetWidth() || y >= b.GetHeight()) {
    ADD_FAILURE() << "no pixel " << x << "," << y;
    return false;
  }
  return a.GetRed(x, y) == b.GetRed(x, y) && a.GetGreen(x, y) == b.GetGreen(x, y) && a.GetBlue(x, y) == b.GetBlue(x, y);
}

// Pixels of the two images that differ inside a rectangle.
int Differing(const wxImage& a, const wxImage& b, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) n += SamePixel(a, b, x, y) ? 0 : 1;
  }
  return n;
}

TEST_F(TableMouseTest, DraggingADimensionPivotsWithFeedbackThatLeavesNoTrace) {
  // Press on the Sex page box: Sex becomes current and its drag starts.
  // The Sex box follows the Region box, whose width depends on the region's label.
  const int sexX = std::atoi(Field(Table(), "page boxes").c_str()) + 20;
  Mouse("down", sexX, h_ / 2);
  EXPECT_EQ(Field(Table(), "current dimension"), "1");
  EXPECT_EQ(Word(Drag(), "mode"), "2");
  const wxImage before = Screen();

  // Between the row labels and the cells: an insertion line, the add cursor.
  const int lineY = top_ + 10 * h_;
  Mouse("move", left_, lineY);
  std::string drag = Drag();
  EXPECT_EQ(Word(drag, "cursor"), "RDRGOBJ_CURSOR_DIM_ADD") << drag;
  EXPECT_EQ(Word(drag, "feedback"), "0,1,1");
  const wxImage line = Screen();
  EXPECT_FALSE(SamePixel(before, line, left_, lineY));
  EXPECT_FALSE(SamePixel(before, line, left_ + 4, lineY));

  // Over the Year label row: the swap cursor and the row inverted; the line is gone.
  const int yearX = left_ + 400, yearY = 2 * h_;
  Mouse("move", yearX, yearY);
  drag = Drag();
  EXPECT_EQ(Word(drag, "cursor"), "RDRGOBJ_CURSOR_DIM_DROP") << drag;
  const wxImage box = Screen();
  EXPECT_FALSE(SamePixel(before, box, yearX, yearY));
  EXPECT_EQ(Differing(before, box, left_ - 5, top_ + h_, left_ + 5, lineY + 20), 0);

  // Back on its own box: the information cursor, and the screen is as before the drag.
  Mouse("move", sexX, h_ / 2);
  EXPECT_EQ(Word(Drag(), "cursor"), "RDRGOBJ_CURSOR_DIM_INFO");
  const wxImage after = Screen();
  ASSERT_EQ(after.GetSize(), before.GetSize());
  EXPECT_EQ(Differing(before, after, 0, 0, after.GetWidth(), after.GetHeight()), 0);

  // Dropped on the insertion line: Sex is the inner row dimension; the drag is over.
  Mouse("move", left_, lineY);
  Mouse("up", left_, lineY);
  const std::string t = Table();
  EXPECT_EQ(Field(t, "rows"), "2,1") << t;
  EXPECT_EQ(Field(t, "pages"), "0");
  EXPECT_EQ(Field(t, "total rows"), "14");
  drag = Drag();
  EXPECT_EQ(Word(drag, "active"), "0");
  EXPECT_EQ(Word(drag, "mode"), "0");
  EXPECT_EQ(Word(drag, "feedback"), "4,-1,0");
  // The screen shows the painted table: no trace of the line where it was drawn.
  const wxImage final = Screen();
  const int newLeft = std::atoi(Field(t, "data origin").c_str());
  ASSERT_GT(final.GetHeight(), lineY + 7);
  for (int x : {left_ - 4, left_, left_ + 4, newLeft}) {
    const std::string painted = program_.Request("pixel " + std::to_string(x) + " " + std::to_string(lineY + 7));
    const std::string shown = std::to_string(final.GetRed(x, lineY + 7)) + " " +
                              std::to_string(final.GetGreen(x, lineY + 7)) + " " +
                              std::to_string(final.GetBlue(x, lineY + 7));
    EXPECT_EQ(shown, painted) << x;
  }

  // The outer row dimension swaps with the column dimension over its label row.
  Mouse("down", 30, top_ - h_ / 2);  // the row-name line: Age's name box
  EXPECT_EQ(Field(Table(), "current dimension"), "2");
  Mouse("move", yearX, yearY);
  EXPECT_EQ(Word(Drag(), "cursor"), "RDRGOBJ_CURSOR_DIM_DROP");
  Mouse("up", yearX, yearY);
  EXPECT_EQ(Field(Table(), "columns"), "2");
  EXPECT_EQ(Field(Table(), "rows"), "3,1");
}

TEST_F(TableMouseTest, ClicksSelectItemsAndCellsAndResizesChangeTheLayout) {
  // A click on an item label makes it current and selects it; a drag over the labels selects a
  // range within its block.
  Click(30, top_ + h_ + h_ / 2);  // 15-24
  std::string t = Table();
  EXPECT_EQ(Field(t, "current dimension"), "2");
  EXPECT_EQ(Field(t, "current cell"), "1,0");
  EXPECT_EQ(Field(t, "selection 2"), "1");
  Mouse("down", 30, top_ + h_ / 2);
  Mouse("move", 30, top_ + 3 * h_ + h_ / 2);
  Mouse("move", 30, top_ + 10 * h_);  // past the block: its last item
  Mouse("up", 30, top_ + 10 * h_);
  t = Table();
  EXPECT_EQ(Field(t, "selection 2"), "0,1,2,3,4,5,6") << t;
  EXPECT_EQ(Field(t, "rows"), "2");  // released inside the labels: no pivot

  // A cell click moves the current cell and clears the selections.
  Click(left_ + 2 * 100 + 50, top_ + 4 * h_ + h_ / 2);
  t = Table();
  EXPECT_EQ(Field(t, "current cell"), "4,2");
  EXPECT_EQ(Field(t, "selection 2"), "-");

  // The data columns: from the first column's right edge; never below 50 pixels.
  const int width = Number(t, "cell width");
  const int edge = left_ + width;
  Mouse("down", edge, top_ - h_ / 2);
  EXPECT_EQ(Word(Drag(), "mode"), "6");
  Mouse("move", edge + 60, top_ - h_ / 2);
  Mouse("up", edge + 60, top_ - h_ / 2);
  EXPECT_EQ(Number(Table(), "cell width"), width + 60);
  Mouse("down", edge + 60, top_ - h_ / 2);
  Mouse("move", left_ + 10, top_ - h_ / 2);
  Mouse("up", left_ + 10, top_ - h_ / 2);
  EXPECT_EQ(Number(Table(), "cell width"), 50);

  // The row label column, at least 10 pixels.
  Mouse("down", left_, top_ + 12 * h_);
  EXPECT_EQ(Word(Drag(), "mode"), "1");
  Mouse("move", left_ + 40, top_ + 12 * h_);
  Mouse("up", left_ + 40, top_ + 12 * h_);
  t = Table();
  EXPECT_EQ(Field(t, "row widths"), std::to_string(left_ + 40)) << t;
  EXPECT_EQ(std::atoi(Field(t, "data origin").c_str()), left_ + 40);
  Mouse("down", left_ + 40, top_ + 12 * h_);
  Mouse("move", 2, top_ + 12 * h_);
  Mouse("up", 2, top_ + 12 * h_);
  EXPECT_EQ(Field(Table(), "row widths"), "10");

  // A page box.
  const int boxes = std::atoi(Field(t, "page boxes").c_str());
  Mouse("down", boxes, h_ / 2);
  EXPECT_EQ(Word(Drag(), "mode"), "12");
  Mouse("move", boxes + 50, h_ / 2);
  Mouse("up", boxes + 50, h_ / 2);
  EXPECT_EQ(Field(Table(), "page boxes").substr(0, Field(Table(), "page boxes").find(',')), std::to_string(boxes + 50));
  EXPECT_EQ(Word(Drag(), "mode"), "0");

  // Hovering over a label column's edge shows the resize cursor.
  Mouse("move", 10, top_ + 12 * h_);
  EXPECT_EQ(Word(Drag(), "windowcursor"), "MoveVertical");
}

}  // namespace
