// The item and group commands on views of the population sample, answered through the recorded
// message boxes and a scripted group dialog.
#include "Items/itemcmd.h"

#include <gtest/gtest.h>

#include <functional>

#include "Group/group.h"
#include "Kview/tests/kview_fixture.h"
#include "Langm/msgbox.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbisgrp.h"

namespace {

using V = std::vector<std::int32_t>;

// Population: Region (10 regions and "Total"), Sex (2), Age (7), Year (20, a time series).
constexpr std::int64_t kCellsPerRegion = 2 * 7 * 20;

// Test double for the group dialog. Each Run counts the call, copies the proposed members, then
// returns whatever the scripted answer does to the request. The tests read runs and offered to see
// what DefineGroup proposed and whether it opened the dialog at all.
class ScriptedGroupDialog : public GGroupDialogRunner {
 public:
  explicit ScriptedGroupDialog(std::function<Status(GGroupRequest*)> answer) : answer_(std::move(answer)) {}
  Status Run(TableHandle, std::int32_t, LanguageNumber, GGroupRequest* request) override {
    ++runs;
    // The copy is taken before answer_ runs, so offered holds the command's proposal even when the
    // script pops or clears the members.
    offered = request->members;
    return answer_(request);
  }
  // Stays 0 when DefineGroup refuses before opening the dialog.
  int runs = 0;
  V offered;

 private:
  std::function<Status(GGroupRequest*)> answer_;
};

// Fixture on the population sample with Region as the current dimension. commands_ acts on vm_,
// and result_ receives each command's refresh and follow-up flags.
class ItemCommandsTest : public kviewtest::EngineTest {
 protected:
  void SetUp() override {
    kviewtest::EngineTest::SetUp();
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    table_ = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
    ASSERT_EQ(vm_.SetCurrentDimension(0), STATUS_OK);
  }

  // Counts the table's items, hidden ones included; Visible counts only what the view shows.
  std::int32_t ItemCount(std::int32_t d) {
    std::int32_t n = 0;
    EXPECT_EQ(GOrbis_GetItemCount(table_, d, &n), STATUS_OK);
    return n;
  }
  std::int32_t Visible(std::int32_t d) {
    std::int32_t n = 0;
    EXPECT_EQ(vm_.GetVisibleItemCount(d, &n), STATUS_OK);
    return n;
  }
  // Only the found flag is used; the item index is discarded.
  bool HasCode(std::string_view code) {
    std::int32_t item = 0;
    bool found = false;
    EXPECT_EQ(GOrbis_FindItemByCode(table_, 0, code, &item, &found), STATUS_OK);
    return found;
  }

  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxesScope scope_{&boxes_};
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
  // Declared after vm_, so the view model is already constructed when commands_ binds to it.
  GItemCommands commands_{vm_};
  GItemCommandResult result_;
};

// Both Sex items are selected, so hiding would empty that dimension. The whole command is refused
// even though the Region part alone would be fine, and no selection is lost.
TEST_F(ItemCommandsTest, HideRefusesWhenAnyDimensionIsWhollySelected) {
  ASSERT_EQ(vm_.AddSelectionRange(0, 1, 3), STATUS_OK);
  ASSERT_EQ(vm_.AddSelectionRange(1, 0, 1), STATUS_OK);  // both sexes
  EXPECT_EQ(commands_.HideSelected(&result_), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find("at least one item must stay visible"), std::string::npos);
  EXPECT_EQ(Visible(0), 11);
  EXPECT_EQ(Visible(1), 2);
  EXPECT_EQ(kviewtest::Selection(vm_, 0), (V{1, 2, 3}));

  // With Sex cleared, hiding Region items 1..3 leaves 11 - 3 = 8 visible, clears the selection and
  // reports refresh flags 11.
  ASSERT_EQ(vm_.ClearSelection(1), STATUS_OK);
  ASSERT_EQ(commands_.HideSelected(&result_), STATUS_OK);
  EXPECT_EQ(Visible(0), 8);
  EXPECT_EQ(result_.refreshFlags, 11);
  EXPECT_TRUE(kviewtest::Selection(vm_, 0).empty());
}

// After showing only items 4 and 5, SelectAll selects view positions 0 and 1. These are visible
// positions, not table indices, and the refresh flags are 255.
TEST_F(ItemCommandsTest, ShowOnlyAndSelectAll) {
  ASSERT_EQ(vm_.AddSelectionRange(0, 4, 5), STATUS_OK);
  ASSERT_EQ(commands_.ShowSelectedOnly(&result_), STATUS_OK);
  EXPECT_EQ(Visible(0), 2);
  ASSERT_EQ(commands_.SelectAll(&result_), STATUS_OK);
  EXPECT_EQ(kviewtest::Selection(vm_, 0), (V{0, 1}));
  EXPECT_EQ(result_.refreshFlags, 255);
  // Hiding every item of a dimension is refused.
  EXPECT_EQ(commands_.HideSelected(&result_), STATUS_CANCELLED);
  EXPECT_EQ(Visible(0), 2);
}

// With one item selected, delete acts on the current item 2 (R03), not on the selected item 5. The
// question names R03, 2 * 7 * 20 = 280 cells and the dimension "Region".
TEST_F(ItemCommandsTest, OneSelectedItemDeletesTheCurrentItem) {
  ASSERT_EQ(vm_.SetCurrentItem(0, 2), STATUS_OK);
  ASSERT_EQ(vm_.AddSelectionRange(0, 5, 5), STATUS_OK);
  boxes_.QueueAnswer(GBoxResult::Cancel);
  ASSERT_EQ(commands_.DeleteItems(&result_), STATUS_OK);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  const std::string& text = boxes_.boxes()[0].text;
  EXPECT_NE(text.find("\"R03\""), std::string::npos) << text;
  EXPECT_NE(text.find(std::to_string(kCellsPerRegion) + " cells"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Region\""), std::string::npos) << text;
  // Cancel still returns STATUS_OK and sets rematchMaps.
  EXPECT_EQ(ItemCount(0), 11);  // cancelled: nothing deleted, the maps are matched all the same
  EXPECT_TRUE(result_.rematchMaps);

  // Confirming deletes R03 and leaves R06, the selected item, showing that the selection was
  // ignored.
  boxes_.QueueAnswer(GBoxResult::Ok);
  ASSERT_EQ(commands_.DeleteItems(&result_), STATUS_OK);
  EXPECT_EQ(ItemCount(0), 10);
  EXPECT_FALSE(HasCode("R03"));
  EXPECT_TRUE(HasCode("R06"));
  EXPECT_EQ(result_.refreshFlags, 8);
}

// Items 3..4 (R04 and R05) are selected. The question starts with 2 * 280 = 560 cells and names
// the two selected items.
TEST_F(ItemCommandsTest, SeveralSelectedItemsAreDeletedTogether) {
  ASSERT_EQ(vm_.AddSelectionRange(0, 3, 4), STATUS_OK);
  boxes_.QueueAnswer(GBoxResult::Ok);
  ASSERT_EQ(commands_.DeleteItems(&result_), STATUS_OK);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  const std::string& text = boxes_.boxes()[0].text;
  EXPECT_EQ(text.rfind(std::to_string(2 * kCellsPerRegion) + " cells", 0), 0u) << text;
  EXPECT_NE(text.find("the 2 selected items"), std::string::npos) << text;
  EXPECT_EQ(ItemCount(0), 9);
  EXPECT_FALSE(HasCode("R04"));
  EXPECT_FALSE(HasCode("R05"));
  // With every visible item selected the command refuses outright.
  ASSERT_EQ(vm_.SelectAllItems(0), STATUS_OK);
  EXPECT_EQ(commands_.DeleteItems(&result_), STATUS_FAILURE);
  EXPECT_EQ(ItemCount(0), 9);
}

// Each command id is checked against a set of facts. base has a current dimension and item, 5
// visible items and no selection. Delete (31507) is off for one visible item, all 5 selected,
// read-only, extract tables and converted series. Ungroup (31509) needs a current group and
// exactly one selected item.
TEST_F(ItemCommandsTest, EnableRules) {
  struct Case {
    const char* what;
    int id;
    GItemCommandFacts facts;
    bool enabled;
  };
  GItemCommandFacts base;
  base.hasCurrentDimension = true;
  base.visibleCount = 5;
  base.hasCurrentItem = true;
  // Copies base, applies the change and returns the copy, so no case alters base.
  const auto with = [&](auto change) {
    GItemCommandFacts f = base;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"show only without selection", 31502, base, false},
      {"show only with a selection", 31502, with([](auto& f) { f.selectedCount = 1; }), true},
      {"delete", 31507, base, true},
      {"delete, one visible item", 31507, with([](auto& f) { f.visibleCount = 1; }), false},
      {"delete, all selected", 31507, with([](auto& f) { f.selectedCount = 5; }), false},
      {"delete, read-only", 31507, with([](auto& f) { f.readOnly = true; }), false},
      {"delete, extract", 31507, with([](auto& f) { f.extractTable = true; }), false},
      {"delete, extract definition", 31507, with([](auto& f) { f.extractDefinition = true; }), false},
      {"delete, converted series", 31507,
       with([](auto& f) { f.currentIsTimeSeries = f.periodicityConverted = true; }), false},
      {"delete, plain series", 31507, with([](auto& f) { f.currentIsTimeSeries = true; }), true},
      {"define group", 31508, base, true},
      {"define group, series", 31508, with([](auto& f) { f.currentIsTimeSeries = true; }), false},
      {"define group, no dimension", 31508, GItemCommandFacts{}, false},
      {"insert items", 31506, base, true},
      {"insert periods", 31506, with([](auto& f) { f.currentIsTimeSeries = true; }), true},
      {"insert items, read-only", 31506, with([](auto& f) { f.readOnly = true; }), false},
      {"insert items, no dimension", 31506, GItemCommandFacts{}, false},
      {"ungroup, not a group", 31509, base, false},
      {"ungroup", 31509, with([](auto& f) { f.currentItemIsGroup = true; f.selectedCount = 1; }), true},
      {"ungroup, two selected", 31509, with([](auto& f) { f.currentItemIsGroup = true; f.selectedCount = 2; }),
       false},
  };
  for (const Case& c : cases) {
    bool hasRule = false;
    EXPECT_EQ(GMarvix_ItemCommandEnabled(c.id, c.facts, &hasRule), c.enabled) << c.what;
    EXPECT_TRUE(hasRule) << c.what;
  }
  // 31505 has no rule: the call reports it enabled and clears hasRule.
  bool hasRule = true;
  EXPECT_TRUE(GMarvix_ItemCommandEnabled(31505, base, &hasRule));
  EXPECT_FALSE(hasRule);

  // The facts of the sample's view.
  GItemCommandFacts facts;
  // Selecting items 0..1 in the sample's view gives facts with 11 visible items and 2 selected.
  ASSERT_EQ(vm_.AddSelectionRange(0, 0, 1), STATUS_OK);
  ASSERT_EQ(GMarvix_CollectItemCommandFacts(vm_, &facts), STATUS_OK);
  EXPECT_TRUE(facts.hasCurrentDimension);
  EXPECT_EQ(facts.visibleCount, 11);
  EXPECT_EQ(facts.selectedCount, 2);
  EXPECT_FALSE(facts.extractTable);
  EXPECT_FALSE(facts.currentIsTimeSeries);
}

// The selection 0..2 is offered. The script names the group North and drops the last member. One
// Yes/No question is answered Yes, and the table gains a twelfth item with members {0, 1}.
TEST_F(ItemCommandsTest, ANewListGroupOfTheSelectedItems) {
  ASSERT_EQ(vm_.AddSelectionRange(0, 0, 2), STATUS_OK);
  ScriptedGroupDialog dialog([](GGroupRequest* r) {
    r->code = "North";
    r->members.pop_back();  // the user drops the last member
    return STATUS_OK;
  });
  boxes_.QueueAnswer(GBoxResult::Yes);
  ASSERT_EQ(commands_.DefineGroup(dialog, &result_), STATUS_OK);
  EXPECT_EQ(dialog.offered, (V{0, 1, 2}));
  EXPECT_TRUE(result_.calculateGroups);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].buttons, GBoxButtons::YesNo);
  ASSERT_EQ(ItemCount(0), 12);
  std::int32_t item = 0;
  ASSERT_EQ(GOrbis_GetItemByCode(table_, 0, "North", &item), STATUS_OK);
  V members;
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetGroupMembers(table_, 0, item, &members, &count), STATUS_OK);
  EXPECT_EQ(members, (V{0, 1}));
  // Its text fields carry the code.
  std::int32_t fields = 0;
  ASSERT_EQ(GOrbis_GetFieldCount(table_, 0, &fields), STATUS_OK);
  int textFields = 0;
  // Field 0 is skipped; every text field of the new item must hold "North", and at least one must
  // exist.
  for (std::int32_t f = 1; f < fields; ++f) {
    std::int32_t type = 0;
    ASSERT_EQ(GOrbis_GetFieldType(table_, 0, f, &type), STATUS_OK);
    if (type != ORBIS_FIELD_TEXT) continue;
    ++textFields;
    std::string text;
    ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(table_, 0, f, item, &text, 256), STATUS_OK);
    EXPECT_EQ(text, "North");
  }
  EXPECT_GT(textFields, 0);
}

// Total is hidden and nothing is selected, so all 10 visible regions are offered. Redefining Total
// as STORED adds no item, shows Total again (11 visible) and asks nothing.
TEST_F(ItemCommandsTest, AnExistingCodeIsRedefinedAndShown) {
  // "Total" hidden; with nothing selected every visible item becomes a member.
  ASSERT_EQ(vm_.AddSelectionRange(0, 10, 10), STATUS_OK);
  ASSERT_EQ(vm_.HideSelectedItems(), STATUS_OK);
  ScriptedGroupDialog dialog([](GGroupRequest* r) {
    r->code = "Total";
    r->kind = GGROUP_KIND_STORED;
    return STATUS_OK;
  });
  ASSERT_EQ(commands_.DefineGroup(dialog, &result_), STATUS_OK);
  EXPECT_EQ(dialog.offered.size(), 10u);
  EXPECT_EQ(ItemCount(0), 11);
  EXPECT_EQ(Visible(0), 11);
  EXPECT_TRUE(boxes_.boxes().empty());  // a kind 7 group asks nothing
  bool isGroup = false;
  std::int32_t kind = 0, count = 0;
  // GSAMPLES_REGIONS serves as Total's index, the item after the regions.
  ASSERT_EQ(GOrbis_GetGroupInfo(table_, 0, GSAMPLES_REGIONS, &isGroup, &kind, &count), STATUS_OK);
  EXPECT_TRUE(isGroup);
  EXPECT_EQ(kind, GGROUP_KIND_STORED);
  EXPECT_EQ(count, 10);
}

// A formula naming an unknown member is refused, and no Broken item is left behind in the table or
// the view.
TEST_F(ItemCommandsTest, ARefusedDefinitionLeavesNoNewItem) {
  ScriptedGroupDialog dialog([](GGroupRequest* r) {
    r->code = "Broken";
    r->kind = GGROUP_KIND_FORMULA;
    r->formula = "Nowhere + 1";
    return STATUS_OK;
  });
  EXPECT_NE(commands_.DefineGroup(dialog, &result_), STATUS_OK);
  EXPECT_FALSE(HasCode("Broken"));
  EXPECT_EQ(ItemCount(0), 11);
  EXPECT_EQ(Visible(0), 11);
}

// Cancelling in the dialog shows no box. Returning no members shows exactly one box and creates
// nothing.
TEST_F(ItemCommandsTest, CancelAndEmptyGroupsChangeNothing) {
  ScriptedGroupDialog cancel([](GGroupRequest*) { return STATUS_CANCELLED; });
  EXPECT_EQ(commands_.DefineGroup(cancel, &result_), STATUS_CANCELLED);
  ScriptedGroupDialog empty([](GGroupRequest* r) {
    r->code = "Empty";
    r->members.clear();
    return STATUS_OK;
  });
  EXPECT_EQ(commands_.DefineGroup(empty, &result_), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "The group has no members.");
  EXPECT_FALSE(HasCode("Empty"));
}

// With Total current, SelectGroupMembers selects all the regions. Ungroup turns Total into a plain
// item, and a second Ungroup returns ORBIS_NOT_A_GROUP.
TEST_F(ItemCommandsTest, UngroupAndSelectMembers) {
  ASSERT_EQ(vm_.SetCurrentItem(0, GSAMPLES_REGIONS), STATUS_OK);
  ASSERT_EQ(commands_.SelectGroupMembers(&result_), STATUS_OK);
  EXPECT_EQ(kviewtest::Selection(vm_, 0).size(), static_cast<std::size_t>(GSAMPLES_REGIONS));
  ASSERT_EQ(vm_.ClearSelection(0), STATUS_OK);
  ASSERT_EQ(vm_.SetCurrentItem(0, GSAMPLES_REGIONS), STATUS_OK);
  ASSERT_EQ(commands_.Ungroup(&result_), STATUS_OK);
  bool isGroup = true;
  ASSERT_EQ(vm_.IsGroupAt(0, GSAMPLES_REGIONS, &isGroup), STATUS_OK);
  EXPECT_FALSE(isGroup);
  EXPECT_EQ(commands_.Ungroup(&result_), ORBIS_NOT_A_GROUP);
}

// 8001 visible items and no selection: more than a group may hold.
class LargeGroupTest : public kviewtest::EngineTest {};

// The single dimension has 8001 items and nothing is selected, so all 8001 would be members. The
// command refuses before the dialog runs (runs stays 0) and shows one box.
TEST_F(LargeGroupTest, DefiningAGroupOfMoreThan8000ItemsIsRefused) {
  testenv::LogScope log;
  GRecordingBoxes boxes;
  GMessageBoxesScope scope{&boxes};
  const TableHandle h = MakeTable("big.qxt", {8001}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.SetCurrentDimension(0), STATUS_OK);
  GItemCommands commands(vm);
  ScriptedGroupDialog dialog([](GGroupRequest*) { return STATUS_OK; });
  GItemCommandResult result;
  EXPECT_EQ(commands.DefineGroup(dialog, &result), STATUS_CANCELLED);
  EXPECT_EQ(dialog.runs, 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "A group can have at most 8000 members.");
}

}  // namespace
