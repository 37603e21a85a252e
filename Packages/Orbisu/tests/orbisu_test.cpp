// Engine utilities: summaries, copies of texts between tables with and without languages, item
// matching across dimension types, dimension lookup and a dimension copied from another table,
// time-series items put in date order, and total items.
#include "Orbisu/orbisu.h"

#include "Orbis/orbisfld.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbissort.h"
#include "Orbis/tests/orbis_cellfixture.h"

namespace {

using namespace orbistest;

// Each test builds its tables through the fixture's MakeCells and gives every table its own file
// name, including one per loop round.
class OrbisuTest : public CellTest {
 protected:
  // Returns the language id at the index of the Language library's list. The status and the valid
  // flag are both checked, so a bad index fails the test instead of quietly yielding language 0,
  // the language a table without languages is visited as.
  static LanguageNumber Lang(int index) {
    LanguageNumber language = 0;
    bool valid = false;
    EXPECT_EQ(GLang_GetIdAt(index, &language, &valid), STATUS_OK);
    EXPECT_TRUE(valid);
    return language;
  }
  // Dimension 0 holds the codes A, B and "2003"; dimension 1 holds 2001, 2002 and 2003 on the
  // first of January, as items 0 to 2. The code "2003" lets the item-matching test read a code as
  // a date.
  TableHandle Table(const std::string& name) {
    return MakeCells(name, {{ORBIS_DIM_CODE, 2, {"A", "B", "2003"}, {}},
                            {ORBIS_DIM_TIME_SERIES, 3, {}, {Day(2001, 1, 1), Day(2002, 1, 1), Day(2003, 1, 1)}}},
                     1);
  }
};

// With no languages, both the first language and the resolved Lang(2) come out as 0. A text stored
// under language 0 comes back in the summary under language 0.
TEST_F(OrbisuTest, ATableWithoutLanguagesIsVisitedOnceAsLanguageZero) {
  TableHandle h = Table("plain.qxt");
  // Starting from 9 shows that the call writes 0 rather than leaving the value untouched.
  LanguageNumber language = 9;
  ASSERT_EQ(GOrbisu_GetFirstLanguage(h, &language), STATUS_OK);
  EXPECT_EQ(language, 0);
  ASSERT_EQ(GOrbisu_ResolveLanguage(h, Lang(2), &language), STATUS_OK);
  EXPECT_EQ(language, 0);
  ASSERT_EQ(GOrbis_SetTableAuthor(h, 0, "Ann"), STATUS_OK);
  GMultiLangText summary;
  ASSERT_EQ(GOrbisu_GetTableSummary(h, ORBISU_TEXT_ALL, &summary), STATUS_OK);
  std::string text;
  ASSERT_EQ(summary.GetText(0, ORBISU_TEXT_AUTHOR, &text), STATUS_OK);
  EXPECT_EQ(text, "Ann");
  // No name for an ordinary table.
  ASSERT_EQ(summary.GetText(0, ORBISU_TEXT_NAME, &text), STATUS_OK);
  EXPECT_EQ(text, "");

  // A structure-only file: its dimension 0 name is what ORBISU_TEXT_NAME reads, so "Region" comes
  // back as the summary's name.
  TableHandle dim = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTableWithoutData(Path("d.qxd"), &dim, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionName(dim, 0, 0, "Region"), STATUS_OK);
  GMultiLangText dimSummary;
  ASSERT_EQ(GOrbisu_GetTableSummary(dim, ORBISU_TEXT_NAME, &dimSummary), STATUS_OK);
  ASSERT_EQ(dimSummary.GetText(0, ORBISU_TEXT_NAME, &text), STATUS_OK);
  EXPECT_EQ(text, "Region");
}

// The source has languages one and two; each target has two and three. Language three is missing
// in the source, so CopyTableTexts fills it from the source's first language ("First"), while
// CopyTableTextsSameLanguages skips it and keeps "Kept".
TEST_F(OrbisuTest, CopiedTextsFallBackToTheFirstLanguageOrSkipIt) {
  const LanguageNumber one = Lang(0), two = Lang(1), three = Lang(2);
  TableHandle source = Table("source.qxt");
  ASSERT_EQ(GOrbis_AddLanguage(source, one), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(source, two), STATUS_OK);
  ASSERT_EQ(GOrbis_SetTableTitle(source, one, "First"), STATUS_OK);
  ASSERT_EQ(GOrbis_SetTableTitle(source, two, "Second"), STATUS_OK);
  // Both copy functions run on identical fresh targets, so only the handling of the missing
  // language differs.
  for (bool same : {false, true}) {
    TableHandle target = Table(same ? "same.qxt" : "all.qxt");
    ASSERT_EQ(GOrbis_AddLanguage(target, two), STATUS_OK);
    ASSERT_EQ(GOrbis_AddLanguage(target, three), STATUS_OK);
    ASSERT_EQ(GOrbis_SetTableTitle(target, three, "Kept"), STATUS_OK);
    ASSERT_EQ(GOrbis_SetTableNotes(target, two, "Target notes"), STATUS_OK);
    ASSERT_EQ(same ? GOrbisu_CopyTableTextsSameLanguages(target, source) : GOrbisu_CopyTableTexts(target, source),
              STATUS_OK);
    std::string title;
    ASSERT_EQ(GOrbis_GetTableTitle(target, two, &title, 255), STATUS_OK);
    EXPECT_EQ(title, "Second");
    ASSERT_EQ(GOrbis_GetTableTitle(target, three, &title, 255), STATUS_OK);
    EXPECT_EQ(title, same ? "Kept" : "First");
    // Empty source notes leave the target's.
    std::string notes;
    ASSERT_EQ(GOrbis_GetTableNotes(target, two, &notes, 100), STATUS_OK);
    EXPECT_EQ(notes, "Target notes");
  }
  // A summary stored into a table adds its languages.
  GMultiLangText summary;
  ASSERT_EQ(GOrbisu_GetTableSummary(source, ORBISU_TEXT_TITLE, &summary), STATUS_OK);
  TableHandle fresh = Table("fresh.qxt");
  // The fresh table has no languages; storing the summary adds one and two, so language two then
  // reads "Second".
  ASSERT_EQ(GOrbisu_SetTableSummary(fresh, ORBISU_TEXT_TITLE, summary), STATUS_OK);
  std::string title;
  ASSERT_EQ(GOrbis_GetTableTitle(fresh, two, &title, 255), STATUS_OK);
  EXPECT_EQ(title, "Second");
}

// Notes are copied whole however long: past the usual 32000-character buffer they used to fail.
TEST_F(OrbisuTest, LongNotesAreCopiedWhole) {
  // The lengths sit at 32000, one past it and well past it.
  for (const std::size_t length : {std::size_t{32000}, std::size_t{32001}, std::size_t{40000}}) {
    SCOPED_TRACE(length);
    std::string notes(length, 'n');
    // A different last character makes a text cut short by even one character fail the comparison.
    notes.back() = 'z';
    const std::string stem = std::to_string(length);
    TableHandle source = Table("long" + stem + ".qxt");
    ASSERT_EQ(GOrbis_SetTableNotes(source, 0, notes), STATUS_OK);
    ASSERT_EQ(GOrbis_SetDimensionNotes(source, 0, 0, notes), STATUS_OK);
    TableHandle target = Table("copy" + stem + ".qxt");
    ASSERT_EQ(GOrbisu_CopyTableSettings(target, source), STATUS_OK);
    std::string copied;
    // The read limit is sized from the length, so the read itself does not shorten the copied
    // notes.
    ASSERT_EQ(GOrbis_GetTableNotes(target, 0, &copied, static_cast<std::int32_t>(length) + 1), STATUS_OK);
    EXPECT_EQ(copied, notes);
    ASSERT_EQ(GOrbisu_CopyDimensionNotes(source, 0, 0, target, 0, 0), STATUS_OK);
    ASSERT_EQ(GOrbis_GetDimensionNotes(target, 0, 0, &copied, static_cast<std::int32_t>(length)), STATUS_OK);
    EXPECT_EQ(copied, notes);
    GMultiLangText summary;
    // The summary path is checked as well, reading the source's notes back whole through
    // GMultiLangText.
    ASSERT_EQ(GOrbisu_GetTableSummary(source, ORBISU_TEXT_NOTES, &summary), STATUS_OK);
    ASSERT_EQ(summary.GetText(0, ORBISU_TEXT_NOTES, &copied), STATUS_OK);
    EXPECT_EQ(copied, notes);
  }
}

// In target b, code item 0 is B and item 1 is X; date item 0 is 2003 and item 1 is 2001. So every
// expected match is item 0, and each hit means the key was found, not slot order.
TEST_F(OrbisuTest, ItemsMatchAcrossDimensionTypes) {
  TableHandle a = Table("a.qxt");
  TableHandle b = MakeCells("b.qxt", {{ORBIS_DIM_CODE, 2, {"B", "X"}, {}},
                                      {ORBIS_DIM_TIME_SERIES, 2, {}, {Day(2003, 1, 1), Day(2001, 1, 1)}}},
                            1);
  struct Case {
    std::int32_t sourceDimension, sourceItem, targetDimension;
    bool found;
    std::int32_t item;
  };
  const Case cases[] = {
      {0, 1, 0, true, 0},   // code B
      {0, 0, 0, false, 0},  // code A is not in the target
      {1, 2, 1, true, 0},   // date 2003
      {1, 1, 1, false, 0},  // 2002 is not
      {0, 2, 1, true, 0},   // the code "2003" read as a date
  };
  for (const Case& c : cases) {
    std::int32_t item = -1;
    // found and item start opposite to the expected result, so an output the call fails to write
    // shows up as a failure.
    bool found = !c.found;
    ASSERT_EQ(GOrbisu_MatchItem(a, c.sourceDimension, c.sourceItem, b, c.targetDimension, &item, &found), STATUS_OK);
    EXPECT_EQ(found, c.found) << c.sourceDimension << " " << c.sourceItem;
    if (c.found) {
      EXPECT_EQ(item, c.item);
    }
  }
}

// "Jahr" is set only in language two; the search for "JAHR" still finds dimension 1 because letter
// case is ignored and every language is searched.
TEST_F(OrbisuTest, DimensionsAreFoundInAnyLanguageAndCopiedWithTheirShape) {
  const LanguageNumber one = Lang(0), two = Lang(1);
  TableHandle source = Table("src.qxt");
  ASSERT_EQ(GOrbis_AddLanguage(source, one), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(source, two), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionName(source, 1, two, "Jahr"), STATUS_OK);
  bool found = false;
  std::int32_t dimension = -1;
  ASSERT_EQ(GOrbisu_FindDimensionAnyLanguage(source, "JAHR", &found, &dimension), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(dimension, 1);
  ASSERT_EQ(GOrbisu_FindDimensionAnyLanguage(source, "nothing", &found, &dimension), STATUS_OK);
  EXPECT_FALSE(found);

  TableHandle target = ORBIS_NO_TABLE;
  // The target gets both languages first, so the copied header can carry the language-two name
  // "Jahr".
  ASSERT_EQ(GOrbis_CreateTable(Path("target.qxt"), &target, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(target, one), STATUS_OK);
  ASSERT_EQ(GOrbis_AddLanguage(target, two), STATUS_OK);
  ASSERT_EQ(GOrbisu_CopyDimensionHeader(target, 0, source, 1), STATUS_OK);
  std::int32_t type = -1;
  ASSERT_EQ(GOrbis_GetDimensionType(target, 0, &type), STATUS_OK);
  EXPECT_EQ(type, ORBIS_DIM_TIME_SERIES);
  std::string name;
  ASSERT_EQ(GOrbis_GetDimensionName(target, 0, two, &name, 16), STATUS_OK);
  EXPECT_EQ(name, "Jahr");
  // The source's dimension 1 had no name set in language one, so the first-language name of the
  // copied dimension is expected to be "Dim1".
  ASSERT_EQ(GOrbisu_GetDimensionName(target, 0, &name), STATUS_OK);
  EXPECT_EQ(name, "Dim1");
}

TEST_F(OrbisuTest, TimeSeriesItemsAreSortedByDate) {
  // The date list holds four entries, 2003, 0, 2001 and 2002, but the expected order holds only
  // three dates, so the 0 entry is not among the ordered items.
  TableHandle h = MakeCells("dates.qxt", {{ORBIS_DIM_CODE, 2, {"B", "A"}, {}},
                                          {ORBIS_DIM_TIME_SERIES, 2, {}, {Day(2003, 1, 1), 0, Day(2001, 1, 1), Day(2002, 1, 1)}}},
                            1);
  ASSERT_EQ(GOrbisu_SortTimeSeriesItems(h), STATUS_OK);
  std::vector<std::int32_t> order;
  ASSERT_EQ(GOrbis_GetItemOrder(h, 1, &order), STATUS_OK);
  std::vector<std::int32_t> days;
  for (std::int32_t item : order) {
    std::int32_t day = 0;
    ASSERT_EQ(GOrbis_GetItemDatePlain(h, 1, item, &day), STATUS_OK);
    days.push_back(day);
  }
  // After sorting, the item order walks the dates upward: 2001, 2002, 2003.
  EXPECT_EQ(days, (std::vector<std::int32_t>{Day(2001, 1, 1), Day(2002, 1, 1), Day(2003, 1, 1)}));
  // The code dimension keeps its order; a table without a time series is left alone.
  ASSERT_EQ(GOrbis_GetItemOrder(h, 0, &order), STATUS_OK);
  EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1}));
  // A table with only a code dimension has no time series, so its order stays 0, 1.
  TableHandle codes = MakeCells("codes.qxt", {{ORBIS_DIM_CODE, 2, {"B", "A"}, {}}});
  ASSERT_EQ(GOrbisu_SortTimeSeriesItems(codes), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemOrder(codes, 0, &order), STATUS_OK);
  EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1}));
}

TEST_F(OrbisuTest, ATotalItemSumsEveryOtherItemAndComesFirst) {
  // A free slot before the last item: the total takes it, in the middle of the slot order.
  TableHandle h = MakeCells("total.qxt", {{ORBIS_DIM_CODE, 3, {"A", "B", "", "AB"}, {}}});
  const std::int32_t ab[] = {0, 1};
  // Makes item 3 the group AB of items 0 and 1, so the total must leave it out.
  ASSERT_EQ(GOrbis_DefineGroup(h, 0, 3, 1, 2, ab, 1), STATUS_OK);
  std::int32_t label = -1, number = -1;
  // A text field and a number field. The total's label goes into the text field; the check below
  // reads only that field.
  ASSERT_EQ(GOrbis_AddField(h, 0, "Label", ORBIS_FIELD_TEXT, &label), STATUS_OK);
  ASSERT_EQ(GOrbis_AddField(h, 0, "Number", ORBIS_FIELD_SHORT, &number), STATUS_OK);
  // The second call finds the total's code already present and adds nothing, which the count of 4
  // below confirms.
  for (int round = 0; round < 2; ++round) ASSERT_EQ(GOrbisu_AddTotalItem(h, 0), STATUS_OK);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(h, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 4);  // one total only
  std::int32_t total = -1;
  bool found = false;
  // The total is looked up by its code "Total".
  ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "Total", &total, &found), STATUS_OK);
  ASSERT_TRUE(found);
  std::vector<std::int32_t> members;
  std::int32_t n = 0;
  ASSERT_EQ(GOrbis_GetGroupMembers(h, 0, total, &members, &n), STATUS_OK);
  EXPECT_EQ(members, (std::vector<std::int32_t>{0, 1}));  // the group AB is no member
  std::int32_t kind = 0;
  ASSERT_EQ(GOrbis_GetGroupType(h, 0, total, &kind), STATUS_OK);
  // Kind 1 marks a summed group.
  EXPECT_EQ(kind, 1);
  std::string text;
  ASSERT_EQ(GOrbis_GetItemTextField(h, 0, label, total, &text, 255), STATUS_OK);
  EXPECT_EQ(text, "Total");
  std::vector<std::int32_t> order;
  ASSERT_EQ(GOrbis_GetItemOrder(h, 0, &order), STATUS_OK);
  // The total sits first in the item order, ahead of 0, 1 and the group 3, although it takes slot
  // 2.
  EXPECT_EQ(order, (std::vector<std::int32_t>{total, 0, 1, 3}));
}

TEST_F(OrbisuTest, ATotalItemIsRefusedWithoutItemsOrWithTooMany) {
  struct Case {
    std::int32_t items;
    std::int32_t shift;
    Status status;
  };
  // No items gives ORBIS_GROUP_WITHOUT_MEMBERS; one item more than ORBISU_TOTAL_MAX_ITEMS gives
  // STATUS_FAILURE.
  const Case cases[] = {{0, 2, ORBIS_GROUP_WITHOUT_MEMBERS}, {ORBISU_TOTAL_MAX_ITEMS + 1, 13, STATUS_FAILURE}};
  for (const Case& c : cases) {
    TableHandle h = MakeCells("refused" + std::to_string(c.items) + ".qxt", {{ORBIS_DIM_CODE, c.shift, Codes(c.items), {}}});
    EXPECT_EQ(GOrbisu_AddTotalItem(h, 0), c.status);
    std::int32_t count = -1;
    ASSERT_EQ(GOrbis_GetItemCount(h, 0, &count), STATUS_OK);
    // A refused call leaves the item count unchanged, so no total item remains behind.
    EXPECT_EQ(count, c.items);
    // Each round closes its table before the next one builds a new file.
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
}

}  // namespace
