// Saving a view as a table file: the new table reopened holds the view's items, fields, groups,
// notes (whole) and cells.

#include <string>
#include <vector>

#include "Export/exptable.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbislang.h"
#include "export_fixture.h"
#include "Samples/samplegen.h"
#include "Tscalc/tscalc.h"

namespace exporttest {
namespace {

// Fixture helpers that read a saved table back through the engine calls, so that each check
// compares what was written with what the engine returns on reopening.
class ExportTable : public ExportTest {
 protected:
  // Collects the text of field 0 for the item numbers 0 to 63 in dimension d, skipping numbers
  // whose read fails and stopping once count codes are held. Item numbers may therefore have gaps:
  // a table whose items sit at 0 and 2 still yields two codes. Dimensions with more than 64 item
  // numbers are cut short.
  static std::vector<std::string> Codes(TableHandle h, std::int32_t d) {
    std::int32_t count = 0;
    EXPECT_EQ(GOrbis_GetItemCount(h, d, &count), STATUS_OK);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < 64 && static_cast<std::int32_t>(out.size()) < count; ++i) {
      std::string code;
      if (GOrbis_GetFieldTextCurrentLanguage(h, d, 0, i, &code, 255) == STATUS_OK) out.push_back(code);
    }
    return out;
  }
  // Reads one cell whose coordinates are given in order, one item per dimension. Each pointer in
  // lists addresses an element of the by-value items vector, so the pointers stay valid only
  // during this call. A nonzero flag marks the cell as missing.
  static double Cell(TableHandle h, std::vector<std::int32_t> items, bool* missing) {
    std::vector<const std::int32_t*> lists;
    for (const std::int32_t& i : items) lists.push_back(&i);
    double value = 0;
    std::uint8_t flag = 0;
    EXPECT_EQ(GOrbis_ReadCellsAt(h, nullptr, 1, lists.data(), &value, &flag), STATUS_OK);
    *missing = flag != 0;
    return value;
  }
};

TEST_F(ExportTable, ReopensWithTheViewsItemsFieldsGroupsNotesAndCells) {
  // A group of both areas; the view shows Area, Sex and the selected years 0 and 2.
  std::int32_t total = 0;
  ASSERT_EQ(GOrbis_AddItem(table_, 0, "TOT", &total), STATUS_OK);
  const std::int32_t members[] = {0, 1};
  ASSERT_EQ(GOrbis_DefineGroup(table_, 0, total, 1, 2, members, 0), STATUS_OK);
  std::int32_t extra = 0;
  // HIDDEN is visible in the view, yet the Sex selection below covers only items 0 and 1, so the
  // saved Sex dimension must leave HIDDEN out.
  ASSERT_EQ(GOrbis_AddItem(table_, 1, "HIDDEN", &extra), STATUS_OK);
  // The notes are long, about 40000 characters, so the save has to carry them whole and not cut
  // them. The saved notes must end with this text and must also name the source table.
  const std::string notes = std::string(40000, 'n') + "end";
  ASSERT_EQ(GOrbis_SetTableNotes(table_, LanguageNumber{}, notes), STATUS_OK);
  // The view is reloaded so that it sees TOT and HIDDEN before its layout is set.
  ASSERT_EQ(vm_.ReloadView(), STATUS_OK);
  ViewState* vs = nullptr;
  ASSERT_EQ(vm_.GetViewState(&vs), STATUS_OK);
  // The layout puts Area and Sex on the rows, Year in the column and Kind as the only page. The
  // other page slots are cleared to -1.
  vs->rowCount = 2;
  vs->rows[0] = 0;
  vs->rows[1] = 1;
  vs->columnCount = 1;
  vs->columns[0] = 2;
  vs->pages.fill(-1);
  vs->pages[0] = 3;
  // Kind's current item is 1. When the page dimension is dropped, only the cells at this item are
  // saved, so every expected value uses Kind 1.
  ASSERT_EQ(vm_.SetCurrentItem(3, 1), STATUS_OK);
  ASSERT_EQ(vm_.AddSelectionRange(2, 0, 0), STATUS_OK);
  ASSERT_EQ(vm_.AddSelectionRange(2, 2, 2), STATUS_OK);
  std::int32_t hiddenAt = -1;
  ASSERT_EQ(vm_.FindVisibleItemByCode(1, "HIDDEN", &hiddenAt), STATUS_OK);
  ASSERT_EQ(vm_.AddSelectionRange(1, 0, 1), STATUS_OK);  // Sex: the two first, not HIDDEN

  const std::string target = Path("saved.qxt");
  // An existing file at the target path makes each save replace a file rather than create one.
  std::ofstream(target) << "old";
  for (const bool keepPages : {true, false}) {
    SCOPED_TRACE(keepPages ? "pages kept" : "pages dropped");
    GSaveTableOptions options;
    options.keepPageDimensions = keepPages;
    ASSERT_EQ(GExport_SaveViewAsTable(&vm_, target, options), STATUS_OK);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(target, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
    std::int32_t dims = 0;
    ASSERT_EQ(GOrbis_GetDimensionCount(h, &dims), STATUS_OK);
    // Keeping the page adds Kind as a fourth dimension. Dropping it leaves the three shown
    // dimensions.
    EXPECT_EQ(dims, keepPages ? 4 : 3);
    EXPECT_EQ(Codes(h, 0), (std::vector<std::string>{"C0", "C1", "TOT"}));
    EXPECT_EQ(Codes(h, 1), (std::vector<std::string>{"C0", "C1"}));
    EXPECT_EQ(Codes(h, 2), (std::vector<std::string>{"C0", "C2"}));
    std::string label;
    std::int32_t field = 0;
    ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "Label", &field), STATUS_OK);
    ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(h, 0, field, 1, &label, 255), STATUS_OK);
    EXPECT_EQ(label, labels_[0][1]);
    bool isGroup = false;
    std::int32_t kind = 0, count = 0;
    ASSERT_EQ(GOrbis_GetGroupInfo(h, 0, total, &isGroup, &kind, &count), STATUS_OK);
    EXPECT_TRUE(isGroup);
    EXPECT_EQ(count, 2);
    std::int32_t length = 0;
    ASSERT_EQ(GOrbis_GetTableNotesLength(h, LanguageNumber{}, &length), STATUS_OK);
    std::string saved;
    ASSERT_EQ(GOrbis_GetTableNotes(h, LanguageNumber{}, &saved, length), STATUS_OK);
    EXPECT_EQ(saved.substr(saved.size() - notes.size()), notes);
    EXPECT_NE(saved.find("fixture.qxt"), std::string::npos);
    // Cells of the view: with the page kept every Kind; dropped, the current one ("Part").
    for (std::int32_t a = 0; a < 2; ++a)
      for (std::int32_t y : {0, 2}) {
        bool missing = false;
        // The saved cells are read at the view table's item numbers, so year 2 is read at 2 even
        // though only two years were saved.
        const double v = keepPages ? Cell(h, {a, 0, y, 1}, &missing) : Cell(h, {a, 0, y}, &missing);
        EXPECT_EQ(v, Value(a, 0, y, 1));
        EXPECT_FALSE(missing);
        if (keepPages) {
          // The fixture's cell at Area 1, Sex 0, Year 2, Kind 0 is expected to be missing: it
          // reads back as 0 with the flag set. Every other cell must keep its value.
          EXPECT_EQ(Cell(h, {a, 0, y, 0}, &missing), a == 1 && y == 2 ? 0.0 : Value(a, 0, y, 0));
          EXPECT_EQ(missing, a == 1 && y == 2);
        }
      }
    // The file has to be closed before the next pass saves to it again. The last check shows that
    // a table open in this program is refused as a target.
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
  // The table open in this program is refused, with nothing written.
  EXPECT_EQ(GExport_SaveViewAsTable(&vm_, Path("fixture.qxt"), GSaveTableOptions{}), STATUS_CANCELLED);
}

}  // namespace
}  // namespace exporttest

namespace exporttest {
namespace {

// A series the view shows at a coarser periodicity is saved as that series: one item per period
// shown, at the view's periodicity, each holding the period's value as the view reads it; a moving
// average is not saved.
TEST_F(ExportTable, ASeriesShownQuarterlyIsSavedAsQuarters) {
  const std::string monthly = Path("monthly.qxt");
  ASSERT_EQ(GSamples_MakeMonthly(monthly), STATUS_OK);
  TableHandle source = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(monthly, ORBIS_OPEN_READ_ONLY, &source), STATUS_OK);
  // Kind 0 shows the months as quarters averaged over each quarter. Kind 1 switches the series
  // kind, and the save must still write the plain months.
  for (const std::int32_t kind : {0, 1}) {
    SCOPED_TRACE(kind);
    // A fresh view model for each kind keeps the first pass's periodicity and base from reaching
    // the second pass.
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(source), STATUS_OK);
    std::int32_t periods = GSAMPLES_MONTHS;
    if (kind == 0) {
      ASSERT_EQ(vm.SetTimeSeriesPeriodicity(4), STATUS_OK);
      ASSERT_EQ(vm.SetTimeSeriesBase(GTSCALC_BASE_AVERAGE), STATUS_OK);
      // Integer division by three: only whole quarters are expected in the saved table.
      periods = GSAMPLES_MONTHS / 3;
    } else {
      ASSERT_EQ(vm.SetTimeSeriesKind(1), STATUS_OK);
    }
    const std::string target = Path("saved" + std::to_string(kind) + ".qxt");
    ASSERT_EQ(GExport_SaveViewAsTable(&vm, target, GSaveTableOptions{}), STATUS_OK);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(target, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
    std::int32_t periodicity = 0;
    ASSERT_EQ(GOrbis_GetPeriodicity(h, &periodicity), STATUS_OK);
    EXPECT_EQ(periodicity, kind == 0 ? 4 : 12);
    std::int32_t count = 0;
    ASSERT_EQ(GOrbis_GetItemCount(h, 1, &count), STATUS_OK);
    ASSERT_EQ(count, periods);
    // Every period's date and value as the view has them; the months read plainly for kind 1.
    GTsCalc plain;
    // The plain calculator reproduces the view's quarterly reading of the source. It is left unset
    // for kind 1, so the source is read as months.
    if (kind == 0) ASSERT_EQ(plain.SetPlain(4, GTSCALC_BASE_AVERAGE), STATUS_OK);
    std::int32_t checked = 0;
    for (std::int32_t p = 0; p < periods; ++p) {
      std::int32_t want = 0;
      std::int32_t got = 0;
      ASSERT_EQ(GOrbis_GetItemDate(source, &plain, 1, p, &want), STATUS_OK);
      // The saved table is read with no calculator, because its items already sit at the view's
      // periodicity.
      ASSERT_EQ(GOrbis_GetItemDate(h, nullptr, 1, p, &got), STATUS_OK);
      EXPECT_EQ(got, want) << p;
      for (std::int32_t series = 0; series < 4; ++series) {
        const std::int32_t at[] = {series, p};
        const std::int32_t* lists[] = {&at[0], &at[1]};
        double expected = 0;
        double saved = 0;
        std::uint8_t expectedFlag = 0;
        std::uint8_t savedFlag = 0;
        ASSERT_EQ(GOrbis_ReadCellsAt(source, &plain, 1, lists, &expected, &expectedFlag), STATUS_OK);
        ASSERT_EQ(GOrbis_ReadCellsAt(h, nullptr, 1, lists, &saved, &savedFlag), STATUS_OK);
        EXPECT_EQ(savedFlag, expectedFlag) << series << " " << p;
        EXPECT_DOUBLE_EQ(saved, expected) << series << " " << p;
        ++checked;
      }
    }
    // The count proves the loops ran: four series times each period.
    EXPECT_EQ(checked, 4 * periods);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
  ASSERT_EQ(GOrbis_CloseTable(&source), STATUS_OK);
}

TEST_F(ExportTest, DimensionFileHoldsTheListedItemsAndTheDimensionsNotes) {
  ASSERT_EQ(GOrbis_SetDimensionNotes(table_, 2, LanguageNumber{}, "About the years"), STATUS_OK);
  // Years 1 and 2 are selected, so the file must hold exactly two items.
  ASSERT_EQ(vm_.AddSelectionRange(2, 1, 2), STATUS_OK);
  const std::string file = Path("years.qxd");
  ASSERT_EQ(GExport_SaveDimensionFile(&vm_, 2, file), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(file, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  std::int32_t dims = 0, items = 0;
  ASSERT_EQ(GOrbis_GetDimensionCount(h, &dims), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemCount(h, 0, &items), STATUS_OK);
  EXPECT_EQ(dims, 1);
  EXPECT_EQ(items, 2);
  std::string text;
  std::int32_t field = 0;
  ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "Label", &field), STATUS_OK);
  // The file keeps the table's item numbers: with two items, item 2 still reads the label of year
  // 2.
  ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(h, 0, field, 2, &text, 255), STATUS_OK);
  EXPECT_EQ(text, labels_[2][2]);
  std::int32_t length = 0;
  ASSERT_EQ(GOrbis_GetTableNotesLength(h, LanguageNumber{}, &length), STATUS_OK);
  // The notes of the dimension become the notes of the dimension file.
  ASSERT_EQ(GOrbis_GetTableNotes(h, LanguageNumber{}, &text, length), STATUS_OK);
  EXPECT_EQ(text, "About the years");
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

}  // namespace
}  // namespace exporttest
