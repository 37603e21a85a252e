// Sorting items by fields and cells, and storing an order as ranks or by moving the items.
#include "Orbis/orbiscell.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

using Items = std::vector<std::int32_t>;

// Fixture that builds tables for the sort cases; nameField_ and sizeField_ hold the field indexes
// of the last table it made.
class OrbisSortTest : public OrbisTest {
 protected:
  // One code dimension with the codes given and a "Name" text and a "Size" double field.
  TableHandle MakeOpen(const std::string& name, const std::vector<std::string>& codes,
                       const std::vector<std::string>& names = {}, const std::vector<double>& sizes = {}) {
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTable(Path(name), &h, ORBIS_FORMAT_LONG), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(h, "Things", 0), STATUS_OK);
    EXPECT_EQ(GOrbis_AddField(h, 0, "Name", ORBIS_FIELD_TEXT, &nameField_), STATUS_OK);
    EXPECT_EQ(GOrbis_AddField(h, 0, "Size", ORBIS_FIELD_DOUBLE, &sizeField_), STATUS_OK);
    // Name and size are set only for the first names.size() and sizes.size() items; later items
    // keep those fields unset.
    for (std::size_t i = 0; i < codes.size(); ++i) {
      std::int32_t item = -1;
      EXPECT_EQ(GOrbis_AddItem(h, 0, codes[i], &item), STATUS_OK);
      if (i < names.size()) {
        EXPECT_EQ(GOrbis_SetItemFieldText(h, 0, nameField_, item, names[i]), STATUS_OK);
      }
      if (i < sizes.size()) {
        // Size is written as text through std::to_string, so 2.0 goes in as "2.000000", the text
        // the moving test reads back.
        EXPECT_EQ(GOrbis_SetItemFieldText(h, 0, sizeField_, item, std::to_string(sizes[i])), STATUS_OK);
      }
    }
    return h;
  }

  std::int32_t nameField_ = -1;
  std::int32_t sizeField_ = -1;
};

TEST_F(OrbisSortTest, SortsByFieldsAreStableAndKeepHiddenEntries) {
  // Items 0 to 4 with names b, a, b, a and a blank, and sizes 2, 1, 2, 1, 3, giving two ties in
  // each field.
  TableHandle h = MakeOpen("field.qxt", {"10", "9", "abc", "x", "y"}, {"b", "a", "b", "a", ""},
                           {2.0, 1.0, 2.0, 1.0, 3.0});
  const struct {
    const char* what;
    std::int32_t field;
    bool descending;
    bool numeric;
    // Entries as in a view order, where ~i is item i hidden; sorting moves the entry and keeps its
    // mark.
    Items in;
    // By number, codes 10, 9, abc sort to abc, 9, 10: the non-numeric code comes first and 9 comes
    // before 10, against the byte order 10, 9, abc.
    Items out;
  } cases[] = {
      {"codes as bytes", 0, false, false, {0, 1, 2}, {0, 1, 2}},
      {"codes as numbers", 0, false, true, {0, 1, 2}, {2, 1, 0}},
      {"equal names keep their order", 1, false, false, {0, 1, 2, 3, 4}, {4, 1, 3, 0, 2}},
      {"descending keeps it too", 1, true, false, {0, 1, 2, 3, 4}, {0, 2, 1, 3, 4}},
      {"hidden entries by their items", 2, false, false, {~0, 1, ~4, 3}, {1, 3, ~0, ~4}},
      {"descending numbers", 2, true, false, {0, 1, 2, 3, 4}, {4, 0, 2, 1, 3}},
  };
  // Ties keep their input order in both directions: names sort to 4, 1, 3, 0, 2 ascending and 0,
  // 2, 1, 3, 4 descending, so equal keys are never reversed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Items order = c.in;
    // Case field 0 stays 0 for the item codes; 1 picks Name and any other value picks Size.
    const std::int32_t field = c.field == 0 ? 0 : c.field == 1 ? nameField_ : sizeField_;
    ASSERT_EQ(GOrbis_SortItemsByField(h, 0, field, c.descending, c.numeric, &order), STATUS_OK);
    // Hidden entries sort by their items' sizes: items 1, 3, 0, 4 have 1, 1, 2, 3, giving 1, 3,
    // ~0, ~4.
    EXPECT_EQ(order, c.out);
  }
  Items bad{0, 99};
  // Item 99 does not exist in this five-item table.
  EXPECT_EQ(GOrbis_SortItemsByField(h, 0, 0, false, false, &bad), ORBIS_BAD_ITEM);
  // Field 9 was never added, and ORBIS_BAD_FIELD is returned even though the order also holds the
  // bad item.
  EXPECT_EQ(GOrbis_SortItemsByField(h, 0, 9, false, false, &bad), ORBIS_BAD_FIELD);
}

TEST_F(OrbisSortTest, SortByDataPutsMissingCellsFirst) {
  TableHandle h = MakeOpen("data.qxt", {"a", "b", "c", "d"});
  ASSERT_EQ(GOrbis_InsertDimension(h, "Other", 1), STATUS_OK);
  std::int32_t other = -1;
  ASSERT_EQ(GOrbis_AddItem(h, 1, "o", &other), STATUS_OK);
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 0), STATUS_OK);
  // Cells of a to d at the Other item hold these values, with c's put as missing below.
  const double values[] = {5.0, 7.0, 0.0, 5.0};
  for (std::int32_t i = 0; i < 4; ++i) {
    const std::int32_t cell[] = {i, other};
    ASSERT_EQ(GOrbis_PutCell(h, cell, values[i], i == 2 ? 1 : 0, 2), STATUS_OK);
  }
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  const std::int32_t at[] = {0, other};
  Items order{0, 1, 2, 3};
  // Ascending gives 2, 0, 3, 1: the missing cell first, then a and d (both 5) in input order, then
  // b (7).
  ASSERT_EQ(GOrbis_SortItemsByData(h, 0, at, nullptr, false, &order), STATUS_OK);
  EXPECT_EQ(order, (Items{2, 0, 3, 1}));
  order = {0, 1, 2, 3};
  // Descending gives 1, 0, 3, 2: the missing cell goes to the end, and a and d still keep their
  // order.
  ASSERT_EQ(GOrbis_SortItemsByData(h, 0, at, nullptr, true, &order), STATUS_OK);
  EXPECT_EQ(order, (Items{1, 0, 3, 2}));
}

TEST_F(OrbisSortTest, AnOrderIsStoredAsRanksOnATableWithData) {
  TableHandle h = MakeOpen("ranks.qxt", {"a", "b", "c"});
  const std::int32_t cell[] = {0};
  ASSERT_EQ(GOrbis_PutCell(h, cell, 1.0, 0, 2), STATUS_OK);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  Items order{2, ~0, 1};
  // Set opposite to the expected result, so the check below proves the call wrote it.
  bool physical = true;
  // With a cell stored, the order is kept as ranks and the items stay in their slots, so physical
  // comes back false and order is unchanged.
  ASSERT_EQ(GOrbis_SetItemOrder(h, 0, &order, &physical), STATUS_OK);
  EXPECT_FALSE(physical);
  EXPECT_EQ(order, (Items{2, ~0, 1}));
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(Path("ranks.qxt"), 0, &h), STATUS_OK);
  Items stored;
  ASSERT_EQ(GOrbis_GetItemOrder(h, 0, &stored), STATUS_OK);
  // After reopening, the hidden mark on item 0 is gone and the stored ranks read back as plain
  // items 2, 0, 1.
  EXPECT_EQ(stored, (Items{2, 0, 1}));
  // The order must list every item once.
  const Items wrong[] = {{0, 1}, {0, 1, 1}, {0, 1, 5}};
  // One order lacks item 2, one repeats item 1, and one names item 5, which does not exist.
  for (const Items& w : wrong) {
    Items copy = w;
    physical = false;
    EXPECT_EQ(GOrbis_SetItemOrder(h, 0, &copy, &physical), STATUS_FAILURE);
  }
}

TEST_F(OrbisSortTest, MovingItemsKeepsEverythingTheyCarry) {
  TableHandle h = MakeOpen("move.qxt", {"a", "b", "c", "d"}, {"alpha", "beta", "gamma", "delta"}, {1, 2, 3, 4});
  ASSERT_EQ(GOrbis_AddLanguage(h, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemNote(h, 0, 1, 1, "note of b"), STATUS_OK);
  const std::int32_t members[] = {1, 2};
  // Group 0 holds b and c (items 1 and 2); it is read back after the move.
  ASSERT_EQ(GOrbis_DefineGroup(h, 0, 3, 1, 2, members, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_SetViewItemShown(h, 0, 2, false), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 0), STATUS_OK);  // a free slot among the items

  // After a is deleted, this lists d, c, b; with no cell stored the items are moved, physical
  // comes back true and order is rewritten to their new slots 0, 1, 2.
  Items order{3, 2, 1};
  bool physical = true;
  ASSERT_EQ(GOrbis_SetItemOrder(h, 0, &order, &physical), STATUS_OK);
  EXPECT_TRUE(physical);
  EXPECT_EQ(order, (Items{0, 1, 2}));
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(Path("move.qxt"), 0, &h), STATUS_OK);

  // d, c and b take slots 0, 1 and 2, each carrying its name, size text, view state and language-1
  // note.
  const struct {
    std::int32_t slot;
    const char* code;
    const char* name;
    const char* size;
    bool shown;
    const char* note;
  } expected[] = {
      {0, "d", "delta", "4.000000", true, ""},
      {1, "c", "gamma", "3.000000", false, ""},
      {2, "b", "beta", "2.000000", true, "note of b"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.code);
    std::string text;
    ASSERT_EQ(GOrbis_GetItemCodeText(h, 0, 0, e.slot, &text, 16), STATUS_OK);
    EXPECT_EQ(text, e.code);
    ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(h, 0, nameField_, e.slot, &text, 100), STATUS_OK);
    EXPECT_EQ(text, e.name);
    ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(h, 0, sizeField_, e.slot, &text, 100), STATUS_OK);
    EXPECT_EQ(text, e.size);
    bool shown = false;
    ASSERT_EQ(GOrbis_IsViewItemShown(h, 0, e.slot, &shown), STATUS_OK);
    EXPECT_EQ(shown, e.shown);
    // Only b has a note, set for language 1, the language added above.
    ASSERT_EQ(GOrbis_GetItemNote(h, 0, 1, e.slot, &text, 100), STATUS_OK);
    EXPECT_EQ(text, e.note);
  }
  std::uint8_t inUse = 1;
  // Slot 3, where d was, is left free by the move.
  ASSERT_EQ(GOrbis_IsItemInUse(h, 0, 3, &inUse), STATUS_OK);
  EXPECT_EQ(inUse, 0);
  // The group moved with its items, and finding by code uses the new slots.
  Items groupMembers;
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetGroupMembers(h, 0, 0, &groupMembers, &count), STATUS_OK);
  // b and c are now at slots 2 and 1, so the group lists 2, 1.
  EXPECT_EQ(groupMembers, (Items{2, 1}));
  std::int32_t item = -1;
  ASSERT_EQ(GOrbis_GetItemByCode(h, 0, "b", &item), STATUS_OK);
  EXPECT_EQ(item, 2);
}

}  // namespace
