// Copying a selection as tab-separated text.
#include <gtest/gtest.h>

#include "Kview/tests/kview_fixture.h"
#include "Str/strclass.h"

namespace {

// Stands in for the system clipboard and records what the view writes to it: Open reports
// openStatus, so a test can make opening fail, and SetText keeps the text and counts its calls.
class FakeClipboard : public GKviewClipboard {
 public:
  Status Open() override { return openStatus; }
  Status Empty() override {
    text.clear();
    return STATUS_OK;
  }
  Status SetText(const std::string& t) override {
    text = t;
    ++sets;
    return STATUS_OK;
  }
  Status Close() override { return STATUS_OK; }
  // Set to a failing status to make every copy stop at Open.
  Status openStatus = STATUS_OK;
  // Starts as "untouched", so a test can see that a failed or empty copy never wrote here.
  std::string text = "untouched";
  // Number of SetText calls. An unchanged count proves nothing was written, even where the text
  // would read the same.
  int sets = 0;
};

// Registers clipboard_ before each test and unregisters it in TearDown before the engine fixture
// tears down. clipboard_ lives only as long as the fixture, so the view must not keep pointing at
// it.
class ViewModelCopy : public kviewtest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GKview_SetClipboard(&clipboard_);
  }
  void TearDown() override {
    GKview_SetClipboard(nullptr);
    EngineTest::TearDown();
  }

  // The label of a visible item as the view shows it.
  static std::string Label(const GViewModel& vm, std::int32_t d, std::int32_t v) {
    // Finds which listed field is the label field of dimension d, then reads that field's text for
    // visible item v.
    std::int32_t position = 0;
    EXPECT_EQ(vm.GetLabelField(d, &position), STATUS_OK);
    std::string text;
    EXPECT_EQ(vm.GetListedFieldText(d, position, v, &text), STATUS_OK);
    return text;
  }

  // Reads one cell straight from the table, bypassing the view, as the expected value. items holds
  // one item index per dimension, in dimension order. Each pointer in lists points at one element,
  // so a count of 1 reads a single cell. A missing cell gives "-", as the copy writes it.
  static std::string Cell(TableHandle h, std::vector<std::int32_t> items) {
    std::vector<const std::int32_t*> lists;
    for (const std::int32_t& i : items) lists.push_back(&i);
    double value = 0;
    std::uint8_t missing = 0;
    EXPECT_EQ(GOrbis_ReadCellsAt(h, nullptr, 1, lists.data(), &value, &missing), STATUS_OK);
    if (missing != 0) return "-";
    std::string text;
    EXPECT_EQ(GStr_FormatNumber(&text, value, 0, false, true), STATUS_OK);
    return text;
  }

  FakeClipboard clipboard_;
};

TEST_F(ViewModelCopy, BlockWithPageRowAndColumnLabels) {
  // The expected text is a page line "Region: <item>", then a header with one empty cell per row
  // dimension before the column labels, then one line per row combination.
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  // Page Region; rows Sex (2 items) then Age (3 selected); columns Year (2 selected).
  ASSERT_EQ(vm.SetCurrentDimension(2), STATUS_OK);
  // Moves dimension 1 to position 0 of the rows, inserting rather than swapping, so it becomes the
  // outer row dimension.
  ASSERT_EQ(vm.MoveDimension(1, KVIEW_AXIS_ROWS, 0, true), STATUS_OK);
  // Makes item 4 of dimension 0 the page shown in the first line of the copy.
  ASSERT_EQ(vm.SetCurrentItem(0, 4), STATUS_OK);
  // Ranges are inclusive: items 1 to 3 of dimension 2, and below, items 5 and 6 of dimension 3,
  // matching the loops that build the expected text.
  ASSERT_EQ(vm.AddSelectionRange(2, 1, 3), STATUS_OK);
  ASSERT_EQ(vm.AddSelectionRange(3, 5, 6), STATUS_OK);
  ASSERT_EQ(vm.CopySelection(), STATUS_OK);
  std::string expected = "Region: " + Label(vm, 0, 4) + "\n";
  expected += "\t\t" + Label(vm, 3, 5) + "\t" + Label(vm, 3, 6) + "\n";
  for (std::int32_t s = 0; s < 2; ++s)
    for (std::int32_t a = 1; a <= 3; ++a) {
      // The outer row label is written only on the first inner row of its group; the rows after it
      // start with an empty cell.
      expected += (a == 1 ? Label(vm, 1, s) : "") + "\t" + Label(vm, 2, a) + "\t";
      // Cell items follow dimension order: page item 4, then s, a and the column item.
      expected += Cell(h, {4, s, a, 5}) + "\t" + Cell(h, {4, s, a, 6});
      // Line feeds only separate lines, so the last row (s 1, a 3) has none.
      if (s != 1 || a != 3) expected += "\n";
    }
  EXPECT_EQ(clipboard_.text, expected);
}

TEST_F(ViewModelCopy, WithoutSelectionOnlyTheCurrentCell) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentItem(2, 3), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentItem(3, 9), STATUS_OK);
  ASSERT_EQ(vm.CopySelection(), STATUS_OK);
  // Dimensions 0 and 1 are still at their first item, so the single copied cell is (0, 0, 3, 9),
  // with no tab or line feed around it.
  EXPECT_EQ(clipboard_.text, Cell(h, {0, 0, 3, 9}));
  // A missing cell ("New Valley" before 2004) is written as "-".
  ASSERT_EQ(vm.SetCurrentItem(0, 6), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentItem(3, 0), STATUS_OK);
  ASSERT_EQ(vm.CopySelection(), STATUS_OK);
  EXPECT_EQ(clipboard_.text, "-");
  // Copy all items without a selection gives the whole visible block, as a selection on a page
  // dimension only does.
  ASSERT_EQ(vm.CopySelection(true), STATUS_OK);
  // Kept to compare with the copy below that selects one item on a page dimension.
  const std::string all = clipboard_.text;
  ASSERT_EQ(vm.AddSelectionRange(1, 0, 0), STATUS_OK);
  ASSERT_EQ(vm.CopySelection(), STATUS_OK);
  const std::string& text = clipboard_.text;
  // The single selected item leaves the rows and columns unselected, so the whole visible block is
  // copied. That is the page line, the header, then one line per age group, giving 1 + 1 + (groups
  // - 1) line feeds.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 1 + GSAMPLES_AGE_GROUPS - 1);
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(all, text);
}

TEST_F(ViewModelCopy, LimitsAreStatusesNotTruncation) {
  // A table of 1 by 8192 items, used to find where the view refuses to copy a block.
  const TableHandle h = MakeTable("wide.qxt", {1, 8192}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.AddSelectionRange(1, 0, 8190), STATUS_OK);
  ASSERT_EQ(vm.CopySelection(), STATUS_OK);
  // With 8191 columns, the header has 1 tab for the row-label column plus 8190 between labels. The
  // one row has 1 tab after its label plus 8190 between cells. Total: 8191 + 8190 + 1 = 16382.
  EXPECT_EQ(std::count(clipboard_.text.begin(), clipboard_.text.end(), '\t'), 8191 + 8190 + 1);
  clipboard_.text = "before";
  ASSERT_EQ(vm.AddSelectionRange(1, 8191, 8191), STATUS_OK);
  // Adding the 8192nd column pushes the block past the limit. The copy returns a status instead of
  // writing a shortened text, so the clipboard keeps "before".
  EXPECT_EQ(vm.CopySelection(), KVIEW_BLOCK_TOO_LARGE);
  EXPECT_EQ(clipboard_.text, "before");
}

TEST_F(ViewModelCopy, DimensionLabels) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  // No selection: the current item's text in the current field, without a line end.
  ASSERT_EQ(vm.SetCurrentItem(1, 1), STATUS_OK);
  ASSERT_EQ(vm.CopyDimensionLabels(1), STATUS_OK);
  // With no selection, only the current item's text in the current field is copied, so item 1 of
  // dimension 1 gives "F" with no line end.
  EXPECT_EQ(clipboard_.text, "F");
  // Copy all items without a selection gives what a selection of every item gives.
  ASSERT_EQ(vm.CopyDimensionLabels(1, true), STATUS_OK);
  // Kept to check below that copying all items equals selecting every item.
  const std::string all = clipboard_.text;
  // A selection: the listed fields' names, then one line per selected item, each ending in a line feed.
  ASSERT_EQ(vm.SelectAllItems(1), STATUS_OK);
  ASSERT_EQ(vm.CopyDimensionLabels(1), STATUS_OK);
  std::int32_t listed = 0;
  ASSERT_EQ(vm.GetListedFieldCount(1, &listed), STATUS_OK);
  std::string expected;
  for (std::int32_t p = 0; p < listed; ++p) {
    GDimField field;
    ASSERT_EQ(vm.GetListedField(1, p, &field), STATUS_OK);
    std::string name;
    ASSERT_EQ(field.GetName(&name), STATUS_OK);
    // The header line holds the listed fields' names, separated by tabs and ending in a line feed.
    expected += name + (p + 1 < listed ? "\t" : "\n");
  }
  // Dimension 1 has two items, and each item's line, the last one included, ends in a line feed.
  for (std::int32_t v = 0; v < 2; ++v)
    for (std::int32_t p = 0; p < listed; ++p) {
      std::string text;
      ASSERT_EQ(vm.GetListedFieldText(1, p, v, &text), STATUS_OK);
      expected += text + (p + 1 < listed ? "\t" : "\n");
    }
  EXPECT_EQ(clipboard_.text, expected);
  EXPECT_EQ(all, expected);
  EXPECT_NE(expected.find("Female"), std::string::npos);
  // Nothing visible and no selection: nothing is copied, and that succeeds.
  ASSERT_EQ(vm.ClearSelection(1), STATUS_OK);
  // With no item visible and no selection, both copies do nothing. They still return STATUS_OK,
  // and the SetText count shows the clipboard was never written.
  ASSERT_EQ(vm.HideAllItems(1), STATUS_OK);
  const int sets = clipboard_.sets;
  ASSERT_EQ(vm.CopyDimensionLabels(1), STATUS_OK);
  ASSERT_EQ(vm.CopyDimensionLabels(1, true), STATUS_OK);
  EXPECT_EQ(clipboard_.sets, sets);
}

TEST_F(ViewModelCopy, AClipboardThatCannotOpenLeavesItsText) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  clipboard_.openStatus = STATUS_FAILURE;
  // A failing Open is returned as the copy's status, and the clipboard's text is left as it was.
  EXPECT_EQ(vm.CopySelection(), STATUS_FAILURE);
  EXPECT_EQ(clipboard_.text, "untouched");
  // Even while Open fails, putting an empty text returns STATUS_OK, so having nothing to copy is
  // not reported as a failure.
  EXPECT_EQ(PutTextOnClipboard(""), STATUS_OK);
}

}  // namespace
