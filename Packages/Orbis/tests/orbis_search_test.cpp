// Selecting items by the value of a field or of their cells.
#include "Orbis/orbiscell.h"
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

using Items = std::vector<std::int32_t>;

// Fixture table whose items a to d have Counts 5, 15, 25 and 35 and one cell each at the single
// "Other" item o, holding 10, -3, 0 and 7.
class OrbisSearchTest : public OrbisTest {
 protected:
  // Items a, b, c, d with "Name" labels, a "Flag" boolean, a "Count" long and a cell each.
  void SetUp() override {
    OrbisTest::SetUp();
    ASSERT_EQ(GOrbis_CreateTable(Path("search.qxt"), &h_, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(h_, "Things", 0), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(h_, "Other", 1), STATUS_OK);
    std::int32_t item = -1;
    ASSERT_EQ(GOrbis_AddItem(h_, 1, "o", &item), STATUS_OK);
    ASSERT_EQ(GOrbis_AddField(h_, 0, "Name", ORBIS_FIELD_TEXT, &name_), STATUS_OK);
    ASSERT_EQ(GOrbis_AddField(h_, 0, "Flag", ORBIS_FIELD_BOOLEAN, &flag_), STATUS_OK);
    ASSERT_EQ(GOrbis_AddField(h_, 0, "Count", ORBIS_FIELD_LONG, &count_), STATUS_OK);
    ASSERT_EQ(GOrbis_SetMissingMode(h_, 1, 0), STATUS_OK);
    const struct {
      const char* code;
      const char* name;
      const char* flag;
      std::int32_t count;
      double cell;
      bool missing;
    } items[] = {{"a", "north coast", "Yes", 5, 10.0, false},
                 {"b", "  ", "No", 15, -3.0, false},
                 {"c", "North hills", "Yes", 25, 0.0, true},
                 {"d", "south", "No", 35, 7.0, false}};
    // The cases name a to d as items 0 to 3, so they are added in this array's order.
    for (const auto& i : items) {
      ASSERT_EQ(GOrbis_AddItem(h_, 0, i.code, &item), STATUS_OK);
      ASSERT_EQ(GOrbis_SetItemFieldText(h_, 0, name_, item, i.name), STATUS_OK);
      ASSERT_EQ(GOrbis_SetItemFieldText(h_, 0, flag_, item, i.flag), STATUS_OK);
      ASSERT_EQ(GOrbis_SetItemFieldInt(h_, 0, count_, item, i.count), STATUS_OK);
      const std::int32_t cell[] = {item, 0};
      // c's cell is put with its missing flag set; the case "missing cells read as 0" expects it
      // to compare as 0.
      ASSERT_EQ(GOrbis_PutCell(h_, cell, i.cell, i.missing ? 1 : 0, 2), STATUS_OK);
    }
    // Flushed once, after every cell is put and before any case searches cells.
    ASSERT_EQ(GOrbis_FlushCells(h_), STATUS_OK);
  }

  TableHandle h_ = ORBIS_NO_TABLE;
  std::int32_t name_ = -1;
  std::int32_t flag_ = -1;
  std::int32_t count_ = -1;
};

// A record for count, flag and cell searches; only the bounds are set.
OrbisSearchRecord Range(bool useMin, double min, bool useMax, double max) {
  OrbisSearchRecord r;
  r.useMinimum = useMin;
  r.minimum = min;
  r.useMaximum = useMax;
  r.maximum = max;
  return r;
}

// A record for code and text-field searches; only the text is set.
OrbisSearchRecord Text(const char* text) {
  OrbisSearchRecord r;
  r.text = text;
  return r;
}

TEST_F(OrbisSearchTest, SelectsByFieldsAndCells) {
  const std::int32_t at[] = {0, 0};
  const struct {
    const char* what;
    std::int32_t field;  // -1 cells
    // 0 searches only the shown entries and hides those that fail; 1 keeps every shown entry and
    // also shows hidden ones that match, as the "adding" cases check.
    std::int32_t mode;
    // For the boolean Flag, the minimum alone picks the value and both bounds stay unused: 1
    // selects the Yes items a and c, 0 selects the No items b and d.
    OrbisSearchRecord record;
    // Entries in display order: item i is shown and its complement ~i is hidden; after is the
    // order the search must leave.
    Items order;
    // STATUS_CANCELLED comes where the search would leave no entry shown, and the order is then
    // left as it was: Count at least 30 is met only by d, which is hidden.
    Status status;
    Items after;
  } cases[] = {
      {"text ignores case", 1, 0, Text("NORTH"), {0, 1, 2, 3}, STATUS_OK, {0, ~1, 2, ~3}},
      {"empty text finds blank labels", 1, 0, Text(""), {0, 1, 2, 3}, STATUS_OK, {~0, 1, ~2, ~3}},
      {"codes", 0, 0, Text("D"), {0, 1, 2, 3}, STATUS_OK, {~0, ~1, ~2, 3}},
      {"a range", 3, 0, Range(true, 10, true, 30), {0, 1, 2, 3}, STATUS_OK, {~0, 1, 2, ~3}},
      {"no bounds match everything", 3, 0, Range(false, 0, false, 0), {0, ~1, 2, 3}, STATUS_OK, {0, ~1, 2, 3}},
      {"true", 2, 0, Range(false, 1, false, 0), {0, 1, 2, 3}, STATUS_OK, {0, ~1, 2, ~3}},
      {"false", 2, 0, Range(false, 0, false, 0), {0, 1, 2, 3}, STATUS_OK, {~0, 1, ~2, 3}},
      {"nothing within the shown", 3, 0, Range(true, 30, false, 0), {0, 1, 2, ~3}, STATUS_CANCELLED, {0, 1, 2, ~3}},
      {"adding keeps the shown", 3, 1, Range(true, 100, false, 0), {0, ~1, ~2, ~3}, STATUS_OK, {0, ~1, ~2, ~3}},
      {"adding finds hidden ones", 3, 1, Range(true, 30, false, 0), {0, ~1, ~2, ~3}, STATUS_OK, {0, ~1, ~2, 3}},
      {"missing cells read as 0", -1, 0, Range(true, -1, true, 1), {0, 1, 2, 3}, STATUS_OK, {~0, ~1, 2, ~3}},
      {"cells above a bound", -1, 0, Range(true, 5, false, 0), {0, 1, 2, 3}, STATUS_OK, {0, ~1, ~2, 3}},
      {"adding with nothing shown tests no cell", -1, 1, Range(false, 0, false, 0), {~0, ~1}, STATUS_CANCELLED,
       {~0, ~1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Items order = c.order;
    Items shown;
    // shown holds positions in the order of the shown entries, not item numbers; the search reads
    // it and rewrites it.
    for (std::size_t p = 0; p < order.size(); ++p) {
      if (order[p] >= 0) shown.push_back(static_cast<std::int32_t>(p));
    }
    // Case field 1, 2 or 3 stands for the fixture's Name, Flag or Count index; 0 (item codes) and
    // -1 (cells) pass unchanged.
    const std::int32_t field = c.field == 1 ? name_ : c.field == 2 ? flag_ : c.field == 3 ? count_ : c.field;
    EXPECT_EQ(GOrbis_SearchItems(h_, nullptr, 0, field, c.mode, c.record, &order, &shown, at), c.status);
    EXPECT_EQ(order, c.after);
    Items expectShown;
    // shown must come back matching the new order, position by position.
    for (std::size_t p = 0; p < order.size(); ++p) {
      if (order[p] >= 0) expectShown.push_back(static_cast<std::int32_t>(p));
    }
    EXPECT_EQ(shown, expectShown);
  }
  Items empty;
  Items shown;
  // An empty order is refused with ORBIS_VIEW_NO_ITEMS instead of being searched.
  EXPECT_EQ(GOrbis_SearchItems(h_, nullptr, 0, 0, 0, Text("a"), &empty, &shown, at), ORBIS_VIEW_NO_ITEMS);
}

}  // namespace
