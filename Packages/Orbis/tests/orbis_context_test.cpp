// Engine start and stop, handles and entry checks, field numbers, the single-cell write cache,
// the progress sink and the map hooks.
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

class OrbisContextTest : public OrbisTest {};

// Starts are counted. The fixture's start and the one below make two, so the first stop only
// lowers the count and the table still opens. The second stop shuts the engine, after which
// OpenTable gives STATUS_NOT_INITIALISED. A stop with the count already at zero still returns
// STATUS_OK and does nothing.
TEST_F(OrbisContextTest, StartsAndStopsAreCountedAndOnlyTheLastStopWorks) {
  // The fixture started once.
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(Path("a.qxt"), &h, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);  // 2 -> 1: nothing happens
  ASSERT_EQ(GOrbis_OpenTable(Path("a.qxt"), 0, &h), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);  // 1 -> 0: stops
  EXPECT_EQ(GOrbis_OpenTable(Path("a.qxt"), 0, &h), STATUS_NOT_INITIALISED);
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);  // while stopped: nothing
  // Brings the count back to one for the stop the fixture issues after the test body.
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);  // for the fixture's own stop
}

// Each rejected handle must return STATUS_FAILURE and also leave the output context null, so a
// caller is never handed a context for a table that is not open.
TEST_F(OrbisContextTest, HandlesNamingNoOpenTableGive5000) {
  const std::string path = MakeTable("h.qxd", ORBIS_FILE_STRUCTURE_ONLY);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  // Copied before the close because CloseTable takes h by pointer; the copy still names the slot
  // that has just been freed.
  const TableHandle closed = h;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  TableContext* ctx = nullptr;
  for (TableHandle bad : {-1, 32, 40, closed}) {
    EXPECT_EQ(GOrbis_GetContext(bad, &ctx), STATUS_FAILURE) << bad;
    EXPECT_EQ(ctx, nullptr);
  }
  // A second close of the same table fails.
  EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_FAILURE);
}

TEST_F(OrbisContextTest, DimensionAndItemChecks) {
  const std::string path = MakeTable("c.qxd", ORBIS_FILE_STRUCTURE_ONLY);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  TableContext* ctx = Ctx(h);
  // Two slots: 0 in use, 1 free.
  ctx->dims[0].allocationShift = 1;
  ctx->dims[0].itemSlots = 2;
  ctx->dims[0].itemFlags = {ORBIS_ITEM_IN_USE, 0};
  TableContext* out = nullptr;
  EXPECT_EQ(GOrbis_GetContextForDimension(h, 0, &out), STATUS_OK);
  EXPECT_EQ(GOrbis_GetContextForDimension(h, 1, &out), ORBIS_BAD_DIMENSION);
  EXPECT_EQ(GOrbis_GetContextForDimension(h, -1, &out), ORBIS_BAD_DIMENSION);
  // An item passes only if it is inside itemSlots and flagged in use. Item 1 fails on the flag, 2
  // is past the end and -1 is negative; each gives ORBIS_BAD_ITEM.
  EXPECT_EQ(GOrbis_GetContextForItem(h, 0, 0, &out), STATUS_OK);
  EXPECT_EQ(GOrbis_GetContextForItem(h, 0, 1, &out), ORBIS_BAD_ITEM);
  EXPECT_EQ(GOrbis_GetContextForItem(h, 0, 2, &out), ORBIS_BAD_ITEM);
  EXPECT_EQ(GOrbis_GetContextForItem(h, 0, -1, &out), ORBIS_BAD_ITEM);
  // With the flag list emptied, item 0 has no flag, and CheckItem reports plain STATUS_FAILURE
  // rather than ORBIS_BAD_ITEM.
  ctx->dims[0].itemFlags.clear();
  EXPECT_EQ(GOrbis_CheckItem(ctx, 0, 0), STATUS_FAILURE);
  // The cell address refuses an item outside its slots instead of naming another cell.
  ctx->dims[0].itemFlags = {ORBIS_ITEM_IN_USE, 0};
  std::int32_t address = -1;
  const std::int32_t one[] = {1};
  // Item 1 is free yet still gets address 1, so the address bounds an item only by its slots and
  // ignores the in-use flag.
  EXPECT_EQ(GOrbis_CellAddress(ctx, one, &address), STATUS_OK);
  EXPECT_EQ(address, 1);
  const std::int32_t two[] = {2};
  EXPECT_EQ(GOrbis_CellAddress(ctx, two, &address), ORBIS_BAD_ITEM);
  // Nothing above is marked changed: closing writes none of it.
}

TEST_F(OrbisContextTest, CellAddressFoldsTheItemsWithTheLastDimensionFastest) {
  TableContext ctx;
  ctx.dimensionCount = 3;
  const std::int32_t shifts[] = {2, 3, 1};
  for (int d = 0; d < 3; ++d) {
    ctx.dims[static_cast<std::size_t>(d)].allocationShift = shifts[d];
    ctx.dims[static_cast<std::size_t>(d)].itemSlots = 1 << shifts[d];
  }
  const std::int32_t items[] = {3, 5, 1};
  std::int32_t address = 0;
  ASSERT_EQ(GOrbis_CellAddress(&ctx, items, &address), STATUS_OK);
  // The running address is shifted left by each later dimension's shift before that item is added.
  // For items 3, 5, 1 this gives (3 << 3) + 5 = 29, then 29 * 2 + 1 = 59. The first dimension's
  // shift of 2 only bounds item 3 below 4 and is never used as a multiplier.
  EXPECT_EQ(address, ((3 << 3) + 5) * 2 + 1);
}

TEST_F(OrbisContextTest, UserFieldNumbersSkipSystemFields) {
  TableContext ctx;
  ctx.dimensionCount = 1;
  // Internal order is Code 0, Label 1, _Hidden 2, Size 3. _Hidden is the system field that user
  // numbering skips, so user numbers 0, 1, 2 map to internal 0, 1, 3.
  for (const char* name : {"Code", "Label", "_Hidden", "Size"}) ctx.dims[0].fields.push_back({name});
  struct {
    std::int32_t user;
    Status status;
    std::int32_t internal;
  } toInternal[] = {{0, STATUS_OK, 0}, {1, STATUS_OK, 1}, {2, STATUS_OK, 3}, {3, ORBIS_BAD_FIELD, -1},
                    {-1, ORBIS_BAD_FIELD, -1}};
  for (const auto& c : toInternal) {
    // Starts at 99 to show that a refused user number writes -1 instead of leaving the output
    // alone.
    std::int32_t internal = 99;
    EXPECT_EQ(GOrbis_ToInternalField(&ctx, 0, c.user, &internal), c.status) << c.user;
    EXPECT_EQ(internal, c.internal) << c.user;
  }
  struct {
    std::int32_t internal;
    Status status;
    std::int32_t user;
  } toUser[] = {{0, STATUS_OK, 0}, {1, STATUS_OK, 1}, {2, ORBIS_SYSTEM_FIELD, -7}, {3, STATUS_OK, 2},
                {4, ORBIS_SYSTEM_FIELD, -7}};
  for (const auto& c : toUser) {
    // Starts at -7 to show that a refused internal number leaves the output untouched. The refusal
    // is ORBIS_SYSTEM_FIELD both for _Hidden and for 4, which is past the four fields.
    std::int32_t user = -7;
    EXPECT_EQ(GOrbis_ToUserField(&ctx, 0, c.internal, &user), c.status) << c.internal;
    EXPECT_EQ(user, c.user) << c.internal;
  }
  bool exists = false;
  // Name lookup also finds system fields, and it is case-sensitive: "label" does not match
  // "Label".
  EXPECT_EQ(GOrbis_FieldNameExists(&ctx, 0, "_Hidden", &exists), STATUS_OK);
  EXPECT_TRUE(exists);
  EXPECT_EQ(GOrbis_FieldNameExists(&ctx, 0, "label", &exists), STATUS_OK);
  EXPECT_FALSE(exists);
}

// Valid codes here hold 1 to 16 characters, with single spaces only between other characters, and
// may contain a byte above 127. A lone space is valid, but two spaces, a leading or trailing
// space, a double space, a tab or 17 characters are not.
TEST_F(OrbisContextTest, CodeRulesAndTheirPendingText) {
  struct {
    const char* code;
    bool valid;
  } cases[] = {{" ", true},        {"A", true},         {"AB CD", true},  {"0123456789abcdef", true},
               {"f\xE9v", true},   {"", false},         {"  ", false},    {" A", false},
               {"A ", false},      {"A  B", false},     {"A\tB", false},  {"0123456789abcdefg", false}};
  for (const auto& c : cases) {
    // Clears the log so that the pending message checked below comes from this code alone.
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    EXPECT_EQ(GOrbis_CheckCode(c.code), c.valid ? STATUS_OK : ORBIS_BAD_CODE) << '"' << c.code << '"';
    if (!c.valid) {
      // A refused code leaves a pending message that quotes the code in double quotes.
      EXPECT_NE(PendingMessage().find(std::string("\"") + c.code + "\""), std::string::npos);
    }
  }
}

TEST_F(OrbisContextTest, CopyTextCutsToTheSize) {
  std::string out;
  // The size counts characters. A text that fits is copied whole; a longer one keeps its first
  // size characters and returns ORBIS_TEXT_CUT.
  EXPECT_EQ(GOrbis_CopyText(&out, "abcdef", 6), STATUS_OK);
  EXPECT_EQ(out, "abcdef");
  EXPECT_EQ(GOrbis_CopyText(&out, "abcdef", 4), ORBIS_TEXT_CUT);
  EXPECT_EQ(out, "abcd");
  EXPECT_EQ(GOrbis_CopyText(nullptr, "x", 4), STATUS_FAILURE);
}

TEST_F(OrbisContextTest, CellCacheBudget) {
  EXPECT_EQ(GOrbis_SetCellCacheBudget(1023), ORBIS_BAD_CELL_BUDGET);
  // 26 * 13 = 338 is refused as well as 1023.
  EXPECT_EQ(GOrbis_SetCellCacheBudget(26 * 13), ORBIS_BAD_CELL_BUDGET);
  TableContext ctx;
  ASSERT_EQ(GOrbis_CreateCellCache(&ctx), STATUS_OK);
  // 78 entries at the start. Since a budget of 104000 gives 8000 entries below, each entry costs
  // 13 of the budget.
  EXPECT_EQ(ctx.cellCache.capacity, 78);  // the start budget
  // A context that already has a cache cannot get another, so FreeCellCache must run before the
  // next create.
  EXPECT_EQ(GOrbis_CreateCellCache(&ctx), STATUS_FAILURE);
  ASSERT_EQ(GOrbis_FreeCellCache(&ctx), STATUS_OK);
  EXPECT_EQ(GOrbis_SetCellCacheBudget(104000), STATUS_OK);
  // Only a raise takes effect: 50000 after 104000 still returns STATUS_OK, yet the next cache has
  // 104000 / 13 = 8000 entries.
  EXPECT_EQ(GOrbis_SetCellCacheBudget(50000), STATUS_OK);  // not above: nothing
  ASSERT_EQ(GOrbis_CreateCellCache(&ctx), STATUS_OK);
  EXPECT_EQ(ctx.cellCache.capacity, 8000);
  ASSERT_EQ(GOrbis_FreeCellCache(&ctx), STATUS_OK);
}

TEST_F(OrbisContextTest, TheCellCacheWritesWhenFullOrWhenTheModeChanges) {
  TableContext ctx;
  ASSERT_EQ(GOrbis_CreateCellCache(&ctx), STATUS_OK);
  const std::int32_t capacity = ctx.cellCache.capacity;
  // Every put but the last only queues, so pending climbs to capacity - 1 without any write.
  for (std::int32_t i = 0; i + 1 < capacity; ++i)
    ASSERT_EQ(GOrbis_PutCachedCell(&ctx, i, 1.0, false, 1), STATUS_OK);
  EXPECT_EQ(ctx.cellCache.pending, capacity - 1);
  // The put that fills the cache hands every entry to the cell writer at once: either they are
  // written, or (no table behind this context) the write fails and all of them stay pending.
  const Status st = GOrbis_PutCachedCell(&ctx, capacity, 1.0, false, 1);
  EXPECT_TRUE((st == STATUS_OK && ctx.cellCache.pending == 0) || (st != STATUS_OK && ctx.cellCache.pending == capacity));
  // FreeCellCache fails exactly when the filling put failed and left every entry pending.
  EXPECT_EQ(GOrbis_FreeCellCache(&ctx), st == STATUS_OK ? STATUS_OK : STATUS_FAILURE);

  TableContext other;
  ASSERT_EQ(GOrbis_CreateCellCache(&other), STATUS_OK);
  ASSERT_EQ(GOrbis_PutCachedCell(&other, 0, 1.0, false, 1), STATUS_OK);
  // Mode 2 differs from the mode 1 of the entry already pending.
  const Status mode = GOrbis_PutCachedCell(&other, 1, 1.0, false, 2);
  // A put in another mode writes the pending entry first.
  EXPECT_TRUE((mode == STATUS_OK && other.cellCache.pending == 1 && other.cellCache.mode == 2) ||
              (mode != STATUS_OK && other.cellCache.pending == 1 && other.cellCache.mode == 1));
  // Clears the count by hand, since no FreeCellCache follows for this context.
  other.cellCache.pending = 0;
}

// A job-status object that records what reaches it.
class FakeJob : public GJobStatusBase {
 public:
  // Each override appends one line as calls arrive, so a test can compare the whole sequence at
  // once.
  std::vector<std::string> calls;
  // Every override returns this value; setting STATUS_CANCELLED shows that report functions hand
  // the object's answer back to their caller.
  Status answer = STATUS_OK;
  Status PushRange(std::uint32_t low, std::uint32_t high) override {
    return Note("push " + std::to_string(low) + " " + std::to_string(high));
  }
  Status PopRange() override { return Note("pop"); }
  Status ReportStep(std::int32_t kind, std::int32_t percent) override {
    return Note("step " + std::to_string(kind) + " " + std::to_string(percent));
  }
  Status ReportStepText(std::int32_t kind, const std::string& text, std::int32_t percent) override {
    return Note("text " + std::to_string(kind) + " " + text + " " + std::to_string(percent));
  }
  Status ReportTwoTexts(std::int32_t kind, const std::array<std::string, 2>& texts, std::int32_t percent) override {
    return Note("two " + std::to_string(kind) + " " + texts[0] + "/" + texts[1] + " " + std::to_string(percent));
  }
  Status ReportNamedCount(std::int32_t kind, const std::string& name, std::int32_t done, std::uint32_t total) override {
    return Note("named " + std::to_string(kind) + " " + name + " " + std::to_string(done) + "/" + std::to_string(total));
  }
  Status ReportCount(std::int32_t kind, std::int32_t done, std::uint32_t total) override {
    return Note("count " + std::to_string(kind) + " " + std::to_string(done) + "/" + std::to_string(total));
  }
  Status Tick(std::int32_t every) override { return Note("tick " + std::to_string(every)); }
  Status ShowGauge(bool show) override { return Note(show ? "gauge on" : "gauge off"); }
  Status DisableCancel(bool disable) override { return Note(disable ? "cancel off" : "cancel on"); }

 private:
  Status Note(std::string call) {
    calls.push_back(std::move(call));
    return answer;
  }
};

// The braced list evaluates every call left to right before the loop starts, so each report runs
// once in the listed order even after a failure. The function returns the last status that was not
// OK, or STATUS_OK.
Status ReportAll() {
  Status worst = STATUS_OK;
  for (Status st : {GOrbis_PushProgressRange(20, 60), GOrbis_ReportStep(19), GOrbis_ReportStepPercent(0, 50),
                    GOrbis_ReportCount(14, 3, 9), GOrbis_ReportStepValues(24, "codes", 1024, 4096),
                    GOrbis_ReportStepText(18, "Region", 10), GOrbis_ReportTwoTexts(20, "Region", "NORTH", 30),
                    GOrbis_ReportTick(), GOrbis_ShowGauge(true), GOrbis_DisableCancel(true),
                    GOrbis_PopProgressRange()}) {
    if (st != STATUS_OK) worst = st;
  }
  return worst;
}

TEST_F(OrbisContextTest, ProgressGoesToTheRegisteredObjectAndACancelComesBack) {
  // With no object registered, every report still returns STATUS_OK.
  ASSERT_EQ(GOrbis_SetStatusObject(nullptr), STATUS_OK);
  EXPECT_EQ(ReportAll(), STATUS_OK);

  FakeJob job;
  ASSERT_EQ(GOrbis_SetStatusObject(&job), STATUS_OK);
  EXPECT_EQ(ReportAll(), STATUS_OK);
  // ReportStep(19) arrives with percent 0, ReportStepValues arrives as a named count, and
  // ReportTick passes an interval of 1000.
  EXPECT_EQ(job.calls, (std::vector<std::string>{"push 20 60", "step 19 0", "step 0 50", "count 14 3/9",
                                                 "named 24 codes 1024/4096", "text 18 Region 10",
                                                 "two 20 Region/NORTH 30", "tick 1000", "gauge on", "cancel off",
                                                 "pop"}));
  job.answer = STATUS_CANCELLED;
  EXPECT_EQ(GOrbis_ReportTick(), STATUS_CANCELLED);
  EXPECT_EQ(GOrbis_ReportCount(14, 1, 2), STATUS_CANCELLED);
  // Unregisters the job before it is destroyed at the end of the test.
  ASSERT_EQ(GOrbis_SetStatusObject(nullptr), STATUS_OK);
}

class FakeMaps : public GOrbisMapHooks {
 public:
  struct Holder : OrbisMapHolder {
    int* destroyed;
    explicit Holder(int* d) : destroyed(d) {}
    // Counts its own destruction through the pointer, so the test can see when the table releases
    // the holder.
    ~Holder() override { ++*destroyed; }
  };
  int made = 0;
  int destroyed = 0;
  std::vector<std::string> calls;
  Status MakeHolder(TableContext*, std::unique_ptr<OrbisMapHolder>* out) override {
    ++made;
    *out = std::make_unique<Holder>(&destroyed);
    return STATUS_OK;
  }
  Status RemoveItemMaps(TableContext*, std::int32_t dimension, std::int32_t item) override {
    calls.push_back("remove " + std::to_string(dimension) + " " + std::to_string(item));
    return STATUS_OK;
  }
  Status ShiftDimensionMaps(TableContext*, std::int32_t dimension, bool insert) override {
    calls.push_back("shift " + std::to_string(dimension) + (insert ? " insert" : " delete"));
    return STATUS_OK;
  }
};

TEST_F(OrbisContextTest, MapHooksMakeTheHolderOnceAndTheTableReleasesIt) {
  const std::string path = MakeTable("m.qxd", ORBIS_FILE_STRUCTURE_ONLY);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  OrbisMapHolder* holder = nullptr;
  ASSERT_EQ(GOrbis_GetMapHolder(Ctx(h), &holder), STATUS_OK);
  EXPECT_EQ(holder, nullptr);  // no map model: nothing cached, nothing to keep in step
  // Without hooks, shifting maps after a dimension change is accepted and nothing is done.
  EXPECT_EQ(GOrbis_ShiftDimensionMaps(Ctx(h), 0, true), STATUS_OK);

  FakeMaps maps;
  GOrbis_SetMapHooks(&maps);
  ASSERT_EQ(GOrbis_GetMapHolder(Ctx(h), &holder), STATUS_OK);
  ASSERT_NE(holder, nullptr);
  OrbisMapHolder* again = nullptr;
  ASSERT_EQ(GOrbis_GetMapHolder(Ctx(h), &again), STATUS_OK);
  // The second request returns the cached holder, so MakeHolder ran only once.
  EXPECT_EQ(again, holder);
  EXPECT_EQ(maps.made, 1);
  EXPECT_EQ(GOrbis_RemoveItemMaps(Ctx(h), 0, 3), STATUS_OK);
  EXPECT_EQ(GOrbis_ShiftDimensionMaps(Ctx(h), 0, false), STATUS_OK);
  // Both calls reach the hooks with their arguments unchanged, and the shift's false arrives as a
  // delete.
  EXPECT_EQ(maps.calls, (std::vector<std::string>{"remove 0 3", "shift 0 delete"}));
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // Closing the table destroyed the holder it owned.
  EXPECT_EQ(maps.destroyed, 1);
  // Clears the hooks before maps goes out of scope.
  GOrbis_SetMapHooks(nullptr);
}

}  // namespace
