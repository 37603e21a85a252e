// Items and codes: adding, deleting, looking up, walking and searching items.
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

// Fixture whose Open writes a one-dimension table file directly and then opens it, so each test
// starts from a known number of empty slots. Add and CodeOf wrap the engine's calls on dimension 0
// and field 0 and check their status.
class OrbisItemsTest : public OrbisTest {
 protected:
  // An open table with one dimension of 2^shift empty slots. withData: file type 0 holding data
  // (deleted items then wait for the purge); otherwise a structure-only file.
  TableHandle Open(const std::string& name, std::int32_t shift, std::int32_t type = ORBIS_DIM_CODE,
                   bool withData = false, std::int32_t periodicity = 0) {
    // withData picks the file type. A structure-only file also gets ORBIS_TABLEFLAG_NO_DATA below,
    // so a deleted item's slot is free at once, as the lookup test relies on.
    const std::string path = MakeTable(name, withData ? ORBIS_FILE_TABLE : ORBIS_FILE_STRUCTURE_ONLY);
    const bool series = type == ORBIS_DIM_TIME_SERIES;
    // The dimension record goes to node 0, component 1. Only shift, type and name are set, and the
    // rest of the record stays zero.
    EditFile(path, [&](NodexHandle h) {
      std::vector<std::uint8_t> record(82, 0);
      OrbisPut16(record.data() + ORBIS_DIMDIR_SHIFT, shift);
      OrbisPut16(record.data() + ORBIS_DIMDIR_TYPE, type);
      OrbisPutText(record.data() + ORBIS_DIMDIR_NAME, 16, "Dim");
      Write(h, 0, 1, Matrix(1, 82, record));
      // The info component is read, changed and written back, so its other fields keep what
      // MakeTable put there.
      NodexComponent info = Read(h, 0, 2);
      OrbisPut16(info.elements + ORBIS_INFO_PERIODICITY, periodicity);
      OrbisPut16(info.elements + ORBIS_INFO_FLAGS, withData ? 0 : ORBIS_TABLEFLAG_NO_DATA);
      Write(h, 0, 2, info);
      // Byte 0 of the field record holds the name's length and the name follows it. A time-series
      // dimension gets a "Timeseries" field, any other a "Code" field.
      std::vector<std::uint8_t> field(34, 0);
      const std::string fieldName = series ? "Timeseries" : "Code";
      field[0] = static_cast<std::uint8_t>(fieldName.size());
      OrbisPutText(field.data() + 1, 17, fieldName);
      OrbisPut16(field.data() + ORBIS_FIELD_TYPE, series ? 0x180 : 0x140);
      OrbisPut16(field.data() + ORBIS_FIELD_BLOCK_SHIFT, 10);
      OrbisPut32(field.data() + ORBIS_FIELD_BLOCK_DIR, 1);
      Write(h, 20, 0, Matrix(1, 34, field));
      Write(h, 20, 1, Ints({2}));
      // One zeroed row per slot, 1 << shift rows in all, so every slot starts out empty. The row
      // width depends only on whether the dimension is a time series.
      Write(h, 20, 2, Matrix(1 << shift, series ? 8 : 22));
    });
    TableHandle h = ORBIS_NO_TABLE;
    // If the open fails, the EXPECT records it and the helper returns ORBIS_NO_TABLE.
    EXPECT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
    return h;
  }

  static std::int32_t Add(TableHandle h, const std::string& code) {
    std::int32_t item = -1;
    // The code is streamed into the failure message, so a failed add names the code it refused.
    EXPECT_EQ(GOrbis_AddItem(h, 0, code, &item), STATUS_OK) << code;
    return item;
  }

  // size is the most characters read back. A smaller size cuts the code and returns
  // ORBIS_TEXT_CUT, as "North" read with 3 gives "Nor".
  static std::string CodeOf(TableHandle h, std::int32_t item, std::int32_t size = 16) {
    std::string code;
    EXPECT_EQ(GOrbis_GetItemCodeText(h, 0, 0, item, &code, size), STATUS_OK);
    return code;
  }
};

TEST_F(OrbisItemsTest, AddedItemsTakeTheFirstFreeSlotsAndSurviveAReopen) {
  // Shift 2 gives 4 slots (0 to 3). The three codes take slots 0, 1 and 2, slot 3 stays free, and
  // slot 4 lies past the end, so asking about it returns ORBIS_BAD_ITEM rather than a flag.
  TableHandle h = Open("add.qxd", 2);
  EXPECT_EQ(Add(h, "North"), 0);
  EXPECT_EQ(Add(h, "South"), 1);
  // A code of one space is accepted, while " North" with a leading space is refused in the next
  // test.
  EXPECT_EQ(Add(h, " "), 2);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(h, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 3);
  std::uint8_t flag = 0;
  EXPECT_EQ(GOrbis_IsItemInUse(h, 0, 1, &flag), STATUS_OK);
  EXPECT_EQ(flag, ORBIS_ITEM_IN_USE);
  EXPECT_EQ(GOrbis_IsItemInUse(h, 0, 3, &flag), STATUS_OK);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(GOrbis_IsItemInUse(h, 0, 4, &flag), ORBIS_BAD_ITEM);
  // The path is copied before closing, because the handle is not used after GOrbis_CloseTable.
  const std::string path = Ctx(h)->path;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);

  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemCount(h, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(CodeOf(h, 1), "South");
  std::string cut;
  EXPECT_EQ(GOrbis_GetItemCodeText(h, 0, 0, 0, &cut, 3), ORBIS_TEXT_CUT);
  EXPECT_EQ(cut, "Nor");
  EXPECT_EQ(GOrbis_GetItemCodeText(h, 0, 0, 3, &cut, 16), ORBIS_BAD_ITEM);
}

TEST_F(OrbisItemsTest, BadAndRepeatedCodesAreRefusedWithAMessage) {
  TableHandle h = Open("bad.qxd", 2);
  Add(h, "North");
  std::int32_t item = -1;
  // Clearing the log first means PendingMessage shows only what the refused add reported.
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  EXPECT_EQ(GOrbis_AddItem(h, 0, "North", &item), ORBIS_CODE_EXISTS);
  EXPECT_NE(PendingMessage().find("North"), std::string::npos);
  EXPECT_EQ(GOrbis_AddItem(h, 0, " North", &item), ORBIS_BAD_CODE);
  // This code is 17 characters long and is refused.
  EXPECT_EQ(GOrbis_AddItem(h, 0, "seventeen chars!!", &item), ORBIS_BAD_CODE);
  // item is still -1 after the three refused adds.
  EXPECT_EQ(item, -1);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(h, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);

  const std::string path = Path("bad.qxd");
  ASSERT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  EXPECT_EQ(GOrbis_AddItem(h, 0, "East", &item), ORBIS_READ_ONLY);
  EXPECT_EQ(GOrbis_DeleteItem(h, 0, 0), ORBIS_READ_ONLY);
}

TEST_F(OrbisItemsTest, LookupsByCodeWithAndWithoutTheIndexAgree) {
  // Shift 3 gives 8 slots. A, B, C and Dee take slots 0 to 3, and B's slot 1 is freed at once
  // because the file holds no data.
  TableHandle h = Open("find.qxd", 3);
  for (const char* code : {"A", "B", "C", "Dee"}) Add(h, code);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 1), STATUS_OK);  // no data: the slot is free at once
  // Both passes must give the same answers: the first with the index dropped, the second with it
  // built. Building it a second time returns STATUS_FAILURE.
  for (bool indexed : {false, true}) {
    SCOPED_TRACE(indexed);
    if (indexed) {
      ASSERT_EQ(GOrbis_BuildCodeIndex(h, 0), STATUS_OK);
      EXPECT_EQ(GOrbis_BuildCodeIndex(h, 0), STATUS_FAILURE);
    } else {
      ASSERT_EQ(GOrbis_DropCodeIndex(h, 0), STATUS_OK);
    }
    std::int32_t item = -1;
    bool found = false;
    ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "Dee", &item, &found), STATUS_OK);
    EXPECT_TRUE(found);
    EXPECT_EQ(item, 3);
    ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "B", &item, &found), STATUS_OK);
    EXPECT_FALSE(found);
    // Lookups match case: "dee" does not find "Dee".
    ASSERT_EQ(GOrbis_FindItemByCode(h, 0, "dee", &item, &found), STATUS_OK);
    EXPECT_FALSE(found);
    // An empty code is an error (ORBIS_BAD_CODE), not just "not found".
    EXPECT_EQ(GOrbis_FindItemByCode(h, 0, "", &item, &found), ORBIS_BAD_CODE);
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    // Unlike FindItemByCode, which only clears found, GetItemByCode returns ORBIS_NOT_FOUND and
    // logs a message that names the code.
    EXPECT_EQ(GOrbis_GetItemByCode(h, 0, "Zed", &item), ORBIS_NOT_FOUND);
    EXPECT_NE(PendingMessage().find("Zed"), std::string::npos);
  }
  // The freed slot is the next one taken.
  EXPECT_EQ(Add(h, "B2"), 1);
}

TEST_F(OrbisItemsTest, DeletedItemsOfATableWithDataWaitForThePurge) {
  TableHandle h = Open("data.qxt", 2, ORBIS_DIM_CODE, true);
  Add(h, "A");
  Add(h, "B");
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 0), STATUS_OK);
  // A second delete of the same slot returns ORBIS_BAD_ITEM, because the slot is already marked
  // deleted.
  EXPECT_EQ(GOrbis_DeleteItem(h, 0, 0), ORBIS_BAD_ITEM);
  TableContext* ctx = Ctx(h);
  EXPECT_EQ(ctx->dims[0].itemFlags[0], ORBIS_ITEM_DELETED);
  EXPECT_EQ(ctx->dims[0].deletedCount, 1);
  bool deleted = false;
  ASSERT_EQ(GOrbis_HasDeletedItems(h, &deleted), STATUS_OK);
  EXPECT_TRUE(deleted);
  // The deleted slot is not reused; its code is free again.
  EXPECT_EQ(Add(h, "A"), 2);
  // Its text stays until the purge: the search sees it.
  bool found = false;
  ASSERT_EQ(GOrbis_HasFieldText(h, 0, 0, "A", 0, &found), STATUS_OK);
  EXPECT_TRUE(found);
}

// The commit at the end of a command purges the deleted items: their slots are free again for the
// items added after it, in a full dimension as in any (the full one refused every new item).
TEST_F(OrbisItemsTest, SlotsPurgedByACommitTakeNewItems) {
  // The four codes fill all 4 slots of shift 2, and the first commit stores them before B is
  // deleted.
  TableHandle h = Open("commit.qxt", 2, ORBIS_DIM_CODE, true);
  for (const char* code : {"A", "B", "C", "D"}) Add(h, code);
  ASSERT_EQ(GOrbis_CommitChanges(h), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_CommitChanges(h), STATUS_OK);
  // After the commit, slot 1 has no flag left and the deleted count is back to 0, so the next add
  // takes slot 1.
  EXPECT_EQ(Ctx(h)->dims[0].deletedCount, 0);
  EXPECT_EQ(Ctx(h)->dims[0].itemFlags[1], 0);
  EXPECT_EQ(Add(h, "E"), 1);
  EXPECT_EQ(CodeOf(h, 1), "E");
  ASSERT_EQ(GOrbis_CommitChanges(h), STATUS_OK);
  // With slots 0 to 3 in use again, F goes to slot 4, past the four slots the file started with.
  EXPECT_EQ(Add(h, "F"), 4);  // the dimension grows as before
}

// Walk callback: it appends each item and asks to stop once it holds two. The walk then reports
// stop as true.
Status Collect(std::int32_t item, void* user, bool* stop) {
  auto* items = static_cast<std::vector<std::int32_t>*>(user);
  items->push_back(item);
  *stop = items->size() == 2;
  return STATUS_OK;
}

TEST_F(OrbisItemsTest, WalksVisitItemsInUseInSlotOrderUntilStopped) {
  // After A is deleted, the items in use are 1, 2 and 3. The walk starts at slot 1 and stops after
  // slot 2.
  TableHandle h = Open("walk.qxd", 3);
  for (const char* code : {"A", "B", "C", "D"}) Add(h, code);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 0), STATUS_OK);
  std::vector<std::int32_t> items;
  bool stop = false;
  ASSERT_EQ(GOrbis_ForEachItem(h, 0, Collect, &items, &stop), STATUS_OK);
  EXPECT_EQ(items, (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(stop);
}

// Search callback: it collects every item it is given and never sets stop.
Status CollectMatch(std::int32_t item, std::string_view, void* user, bool*) {
  static_cast<std::vector<std::int32_t>*>(user)->push_back(item);
  return STATUS_OK;
}

// Flag 0 matches the whole code with case. ORBIS_MATCH_CONTAINS matches a substring, and
// ORBIS_MATCH_IGNORE_CASE drops case. For example, "th" is in North, South and NorthEast, so it
// gives 0, 1 and 2.
TEST_F(OrbisItemsTest, TextSearchByFlags) {
  TableHandle h = Open("search.qxd", 2);
  for (const char* code : {"North", "South", "NorthEast"}) Add(h, code);
  struct {
    const char* text;
    std::int32_t flags;
    std::vector<std::int32_t> items;
  } cases[] = {
      {"North", 0, {0}},
      {"north", 0, {}},
      {"north", ORBIS_MATCH_IGNORE_CASE, {0}},
      {"orth", ORBIS_MATCH_CONTAINS, {0, 2}},
      {"th", ORBIS_MATCH_CONTAINS, {0, 1, 2}},
      {"EAST", ORBIS_MATCH_CONTAINS, {}},
      {"EAST", ORBIS_MATCH_CONTAINS | ORBIS_MATCH_IGNORE_CASE, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " " << c.flags);
    bool found = false;
    ASSERT_EQ(GOrbis_HasFieldText(h, 0, 0, c.text, c.flags, &found), STATUS_OK);
    // HasFieldText must report found exactly when the walk collects at least one item.
    EXPECT_EQ(found, !c.items.empty());
    std::vector<std::int32_t> items;
    bool stop = false;
    ASSERT_EQ(GOrbis_ForEachMatchingItem(h, 0, 0, c.text, c.flags, CollectMatch, &items, &stop), STATUS_OK);
    EXPECT_EQ(items, c.items);
  }
  bool stop = false;
  // An empty text with a null user pointer returns STATUS_NULL_POINTER.
  EXPECT_EQ(GOrbis_ForEachMatchingItem(h, 0, 0, std::string_view(), 0, CollectMatch, nullptr, &stop),
            STATUS_NULL_POINTER);
  // Open describes only field 0, so field 1 returns ORBIS_BAD_FIELD.
  EXPECT_EQ(GOrbis_HasFieldText(h, 0, 1, "x", 0, &stop), ORBIS_BAD_FIELD);
}

TEST_F(OrbisItemsTest, DateItemsOfAMonthlySeries) {
  // A monthly series (periodicity 12) with 8 slots. Code items are refused, and only date items
  // can be added.
  TableHandle h = Open("ts.qxd", 3, ORBIS_DIM_TIME_SERIES, false, 12);
  std::int32_t item = -1;
  EXPECT_EQ(GOrbis_AddItem(h, 0, "A", &item), ORBIS_WRONG_DIMENSION_TYPE);
  const std::int32_t jan1980 = ORBIS_DEFAULT_DATE;
  ASSERT_EQ(GOrbis_AddDateItem(h, 0, jan1980, &item), STATUS_OK);
  EXPECT_EQ(item, 0);
  ASSERT_EQ(GOrbis_AddDateItem(h, 0, -1, &item), STATUS_OK);  // the next month
  std::int32_t day = 0;
  ASSERT_EQ(GOrbis_GetItemDatePlain(h, 0, item, &day), STATUS_OK);
  EXPECT_EQ(day, jan1980 + 31);
  // -2 adds the month before the first. December has 31 days, so its date is jan1980 - 31.
  ASSERT_EQ(GOrbis_AddDateItem(h, 0, -2, &item), STATUS_OK);  // the month before the first
  ASSERT_EQ(GOrbis_GetItemDatePlain(h, 0, item, &day), STATUS_OK);
  EXPECT_EQ(day, jan1980 - 31);
  // firstDate and lastDate follow the span of the items: December before and February after
  // January.
  EXPECT_EQ(Ctx(h)->firstDate, jan1980 - 31);
  EXPECT_EQ(Ctx(h)->lastDate, jan1980 + 31);
  bool found = false;
  ASSERT_EQ(GOrbis_FindItemByDate(h, 0, jan1980 + 31, &item, &found), STATUS_OK);
  EXPECT_TRUE(found);
  // February was the second item added, so it is in slot 1. Slots follow the order of adding, not
  // date order.
  EXPECT_EQ(item, 1);
  // jan1980 + 1 is the date of no item, so the Get form returns ORBIS_NOT_FOUND.
  EXPECT_EQ(GOrbis_GetItemByDate(h, 0, jan1980 + 1, &item), ORBIS_NOT_FOUND);
  EXPECT_EQ(GOrbis_FindItemByCode(h, 0, "Jan1980", &item, &found), ORBIS_TIME_SERIES_CODE);
  std::string label;
  ASSERT_EQ(GOrbis_GetItemCodeText(h, 0, 0, 0, &label, 16), STATUS_OK);
  // Only the first 7 characters of the label are checked.
  EXPECT_EQ(label.substr(0, 7), "Jan1980");

  // 2000 months (60,833 days) around the dates the series has.
  const std::int32_t window = 60833;
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  // The window is counted from the series' own first and last dates. Both directions are refused,
  // and the message names the month count.
  EXPECT_EQ(GOrbis_AddDateItem(h, 0, Ctx(h)->firstDate + window, &item), ORBIS_DATE_OUTSIDE_WINDOW);
  EXPECT_NE(PendingMessage().find("2000"), std::string::npos);
  EXPECT_EQ(GOrbis_AddDateItem(h, 0, Ctx(h)->lastDate - window, &item), ORBIS_DATE_OUTSIDE_WINDOW);
  // A date of 0 returns a plain STATUS_FAILURE.
  EXPECT_EQ(GOrbis_AddDateItem(h, 0, 0, &item), STATUS_FAILURE);

  // Deleting an end item narrows the dates.
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 1), STATUS_OK);
  // Deleting February (slot 1), the last item, moves lastDate back to January.
  EXPECT_EQ(Ctx(h)->lastDate, jan1980);
  std::int32_t allocated = 0;
  ASSERT_EQ(GOrbis_GetAllocatedItemCount(h, 0, &allocated), STATUS_OK);
  // The slot count stays 2^3 = 8 after the delete.
  EXPECT_EQ(allocated, 8);
}

TEST_F(OrbisItemsTest, ACodeDimensionRefusesDateItems) {
  // A code dimension refuses date items even though the table's periodicity is 12.
  TableHandle h = Open("codes.qxd", 1, ORBIS_DIM_CODE, false, 12);
  std::int32_t item = -1;
  EXPECT_EQ(GOrbis_AddDateItem(h, 0, ORBIS_DEFAULT_DATE, &item), ORBIS_DATE_NOT_TIME_SERIES);
  bool found = false;
  EXPECT_EQ(GOrbis_FindItemByDate(h, 0, ORBIS_DEFAULT_DATE, &item, &found), STATUS_FAILURE);
}

}  // namespace
