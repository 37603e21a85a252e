/*
 * Tests GItemGroup against FakeEngine, an in-memory map of group definitions keyed by table,
 * dimension and item. SetUp points the static FakeEngine::current at the fixture's engine, because
 * plain function pointers in GGroup_EngineCalls cannot carry it, and installs the fake calls. It
 * also seeds three groups in table 0, dimension 1: item 10 of kind 1, item 11 with formula "a+b",
 * and item 12 of kind 7. TearDown puts the unsupported calls back, and the last test, which has no
 * fixture, depends on that. failMembers and failFormula inject read failures, and checks records
 * the check flag of each define call.
 */
#include "Group/group.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Log/log.h"
#include "support/testenv.h"

namespace {

// An engine with groups, for the copies to talk to: definitions by (table, dimension, item).
// A formula names items by single lower-case letters, 'a' being item 0.
struct FakeEngine {
  struct Definition {
    std::int32_t kind = 0;
    std::vector<std::int32_t> members;
    std::string formula;
  };
  using Key = std::tuple<TableHandle, std::int32_t, std::int32_t>;

  std::map<Key, Definition> groups;
  std::vector<std::int32_t> checks;  // the check flag of every define call
  Status failMembers = STATUS_OK;
  Status failFormula = STATUS_OK;

  static inline FakeEngine* current = nullptr;

  // Any kind but 1 and 7 is refused with 5633. The check flag is recorded first, so refused calls
  // appear in checks too.
  static Status DefineGroup(TableHandle t, std::int32_t d, std::int32_t i, std::int32_t kind,
                            std::int32_t count, const std::int32_t* members, std::int32_t check) {
    current->checks.push_back(check);
    if (kind != 1 && kind != 7) return GLOG_TRACE(5633);
    current->groups[{t, d, i}] = {kind, std::vector<std::int32_t>(members, members + count), ""};
    return STATUS_OK;
  }
  // Members are derived from the letters of the formula, so "c*d" gives {2, 3}. A formula without
  // a letter, such as "1+2", is refused with 6350 and nothing is stored.
  static Status DefineFormulaGroup(TableHandle t, std::int32_t d, std::int32_t i,
                                   std::string_view formula, std::int32_t check) {
    current->checks.push_back(check);
    Definition def{2, {}, std::string(formula)};
    for (char c : formula) {
      if (c >= 'a' && c <= 'z') def.members.push_back(c - 'a');
    }
    if (def.members.empty()) return GLOG_TRACE(6350);
    current->groups[{t, d, i}] = def;
    return STATUS_OK;
  }
  static Status GetGroupInfo(TableHandle t, std::int32_t d, std::int32_t i, bool* isGroup,
                             std::int32_t* kind, std::int32_t* count) {
    // Any table but 0 fails, which lets a test see an engine failure passed on by Load.
    if (t != 0) return GLOG_TRACE(5000);
    auto it = current->groups.find({t, d, i});
    *isGroup = it != current->groups.end();
    *kind = *isGroup ? it->second.kind : 0;
    *count = *isGroup ? static_cast<std::int32_t>(it->second.members.size()) : 0;
    return STATUS_OK;
  }
  static Status GetGroupMembers(TableHandle t, std::int32_t d, std::int32_t i,
                                std::vector<std::int32_t>* members, std::int32_t* count) {
    if (current->failMembers != STATUS_OK) return GLOG_TRACE(current->failMembers);
    auto it = current->groups.find({t, d, i});
    if (it == current->groups.end()) return GLOG_TRACE(5608);
    *members = it->second.members;
    *count = static_cast<std::int32_t>(members->size());
    return STATUS_OK;
  }
  static Status GetGroupFormula(TableHandle t, std::int32_t d, std::int32_t i, std::string* formula,
                                std::uint32_t size) {
    // The formula needs one byte more than its length. With the 256 that Load passes, 255
    // characters fit and 256 give 5616.
    if (current->failFormula != STATUS_OK) return GLOG_TRACE(current->failFormula);
    auto it = current->groups.find({t, d, i});
    if (it == current->groups.end()) return GLOG_TRACE(5608);
    if (it->second.formula.size() + 1 > size) return GLOG_TRACE(5616);
    *formula = it->second.formula;
    return STATUS_OK;
  }
};

class ItemGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeEngine::current = &engine_;
    GGroup_EngineCalls = {&FakeEngine::DefineGroup, &FakeEngine::DefineFormulaGroup,
                          &FakeEngine::GetGroupInfo, &FakeEngine::GetGroupMembers,
                          &FakeEngine::GetGroupFormula};
    engine_.groups[{0, 1, 10}] = {1, {2, 3, 4}, ""};
    engine_.groups[{0, 1, 11}] = {2, {0, 1}, "a+b"};
    engine_.groups[{0, 1, 12}] = {7, {5}, ""};
  }
  void TearDown() override {
    GGroup_EngineCalls = GGroup_UnsupportedEngineCalls();
    FakeEngine::current = nullptr;
  }
  // The start values -1 and "unset" must be overwritten by a successful getter, so a call that
  // leaves its output untouched fails the test.
  static std::int32_t KindOf(const GItemGroup& g) {
    std::int32_t kind = -1;
    EXPECT_EQ(g.GetKind(&kind), STATUS_OK);
    return kind;
  }
  static std::string FormulaOf(const GItemGroup& g) {
    std::string formula = "unset";
    EXPECT_EQ(g.GetFormula(&formula), STATUS_OK);
    return formula;
  }
  // What a Save stores: the definition the engine then holds for item 20 of dimension 1.
  FakeEngine::Definition Saved(GItemGroup& g) {
    // Erasing first means a Save that stores nothing yields the map's default, empty Definition
    // rather than an earlier one. Retargeting to item 20 also changes g's target for later calls.
    engine_.groups.erase({0, 1, 20});
    EXPECT_EQ(g.SetTarget(0, 1, 20), STATUS_OK);
    EXPECT_EQ(g.Save(), STATUS_OK);
    return engine_.groups[{0, 1, 20}];
  }

  FakeEngine engine_;
  testenv::LogScope log_;
};

TEST_F(ItemGroup, LoadsAndSavesEachKind) {
  struct Case {
    std::int32_t item;
    std::int32_t kind;
    std::vector<std::int32_t> members;
    std::string formula;
  };
  const std::vector<Case> cases = {{10, 1, {2, 3, 4}, ""}, {11, 2, {0, 1}, "a+b"}, {12, 7, {5}, ""}};
  for (const Case& c : cases) {
    GItemGroup g;
    ASSERT_EQ(g.Load(0, 1, c.item), STATUS_OK) << c.item;
    EXPECT_EQ(KindOf(g), c.kind);
    EXPECT_EQ(FormulaOf(g), c.formula);
    const FakeEngine::Definition saved = Saved(g);
    EXPECT_EQ(saved.kind, c.kind) << c.item;
    EXPECT_EQ(saved.members, c.members) << c.item;
    EXPECT_EQ(saved.formula, c.formula) << c.item;
  }
  // Each define call made by the Saves above must have carried check flag 1.
  for (std::int32_t check : engine_.checks) EXPECT_EQ(check, 1);
}

TEST_F(ItemGroup, LoadOfAnOrdinaryItemKeepsThePreviousDefinition) {
  GItemGroup g;
  ASSERT_EQ(g.Load(0, 1, 11), STATUS_OK);
  // Item 3 is not in the fake's map, so it is not a group, and the error comes before the copy is
  // cleared. Next, table 5 makes the fake's info call fail, which returns just as early.
  EXPECT_EQ(g.Load(0, 1, 3), STATUS_GROUP_NOT_A_GROUP);
  EXPECT_EQ(KindOf(g), 2);
  EXPECT_EQ(FormulaOf(g), "a+b");
  // The engine's own failure is passed on, with the same effect.
  EXPECT_EQ(g.Load(5, 1, 10), STATUS_FAILURE);
  EXPECT_EQ(KindOf(g), 2);
  // The target is still item 11.
  ASSERT_EQ(g.Save(), STATUS_OK);
  EXPECT_EQ(engine_.groups[std::make_tuple(0, 1, 11)].formula, "a+b");
}

TEST_F(ItemGroup, AFailedReadLeavesAnEmptyDefinition) {
  for (bool formulaFails : {false, true}) {
    GItemGroup g;
    ASSERT_EQ(g.Load(0, 1, 10), STATUS_OK);
    (formulaFails ? engine_.failFormula : engine_.failMembers) = 5001;
    // With formulaFails false the member read fails. With it true, item 11's members are read and
    // the formula read fails. The injected 5001 is STATUS_NO_MEMORY, and Load returns it
    // unchanged.
    EXPECT_EQ(g.Load(0, 1, 11), STATUS_NO_MEMORY);
    engine_.failFormula = engine_.failMembers = STATUS_OK;
    EXPECT_EQ(KindOf(g), 0);
    EXPECT_EQ(FormulaOf(g), "");
    // No members are left either: a formula group can be entered at once.
    EXPECT_EQ(g.SetKind(2), STATUS_OK);
  }
}

TEST_F(ItemGroup, SetKindKeepsTheFormulaRule) {
  GItemGroup g;
  // On an empty definition 2 makes a formula group.
  ASSERT_EQ(g.SetKind(2), STATUS_OK);
  EXPECT_EQ(KindOf(g), 2);

  // A definition with members cannot become a formula group.
  const std::int32_t members[] = {1, 2};
  ASSERT_EQ(g.SetKind(1), STATUS_OK);
  ASSERT_EQ(g.SetMembers(members, 2), STATUS_OK);
  EXPECT_EQ(g.SetKind(2), STATUS_GROUP_HAS_MEMBERS);
  EXPECT_EQ(KindOf(g), 1);
  // 3 is not a kind, so SetKind answers STATUS_FAILURE and the kind stays 1.
  EXPECT_EQ(g.SetKind(3), STATUS_FAILURE);
  EXPECT_EQ(KindOf(g), 1);

  // A loaded formula group: 2 again changes nothing; 1 drops the formula and keeps the items it
  // named as members.
  ASSERT_EQ(g.Load(0, 1, 11), STATUS_OK);
  EXPECT_EQ(g.SetKind(2), STATUS_OK);
  EXPECT_EQ(FormulaOf(g), "a+b");
  ASSERT_EQ(g.SetKind(1), STATUS_OK);
  EXPECT_EQ(FormulaOf(g), "");
  // The members {0, 1} came from loading item 11, whose formula "a+b" named items 0 and 1.
  FakeEngine::Definition saved = Saved(g);
  EXPECT_EQ(saved.kind, 1);
  EXPECT_EQ(saved.members, (std::vector<std::int32_t>{0, 1}));

  // 0 clears everything but the target.
  ASSERT_EQ(g.Load(0, 1, 11), STATUS_OK);
  ASSERT_EQ(g.SetKind(0), STATUS_OK);
  EXPECT_EQ(KindOf(g), 0);
  EXPECT_EQ(FormulaOf(g), "");
  EXPECT_EQ(g.Save(), 5633) << "the engine refuses kind 0; the target was kept";
}

TEST_F(ItemGroup, SetMembersCopiesTheList) {
  GItemGroup g;
  ASSERT_EQ(g.SetKind(7), STATUS_OK);
  std::int32_t members[] = {9, 8, 7};
  ASSERT_EQ(g.SetMembers(members, 3), STATUS_OK);
  // Changing the caller's array after the call shows that the copy holds its own list.
  members[0] = 100;
  EXPECT_EQ(Saved(g).members, (std::vector<std::int32_t>{9, 8, 7}));
  EXPECT_EQ(KindOf(g), 7);

  // A null list with count 0 is allowed and empties the members.
  ASSERT_EQ(g.SetMembers(nullptr, 0), STATUS_OK);
  EXPECT_TRUE(Saved(g).members.empty());
  EXPECT_EQ(g.SetMembers(nullptr, 2), STATUS_NULL_POINTER);
  EXPECT_EQ(g.SetMembers(members, -1), STATUS_FAILURE);
}

TEST_F(ItemGroup, SetFormulaStoresAndReadsBack) {
  GItemGroup g;
  // Without a target neither call reaches the engine, as the empty checks list shows.
  EXPECT_EQ(g.SetFormula("c*d"), STATUS_GROUP_NO_TARGET);
  EXPECT_EQ(g.Save(), STATUS_GROUP_NO_TARGET);
  EXPECT_TRUE(engine_.checks.empty());

  ASSERT_EQ(g.SetTarget(0, 1, 30), STATUS_OK);
  ASSERT_EQ(g.SetFormula("c*d"), STATUS_OK);
  EXPECT_EQ(KindOf(g), 2);
  EXPECT_EQ(FormulaOf(g), "c*d");
  const FakeEngine::Definition stored = engine_.groups[std::make_tuple(0, 1, 30)];
  // The fake derived these members from "c" and "d". The checks list shows exactly one define
  // call, with flag 1.
  EXPECT_EQ(stored.members, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(engine_.checks, (std::vector<std::int32_t>{1}));

  // A formula the engine refuses changes nothing here.
  EXPECT_EQ(g.SetFormula("1+2"), 6350);
  EXPECT_EQ(FormulaOf(g), "c*d");
}

// A formula longer than the copy reads is a failure, not a cut text.
TEST_F(ItemGroup, AnOverlongStoredFormulaIsRefused) {
  // Item 40's 255 characters fit the 256-byte read; item 41's 256 do not. The failed read of item
  // 41 leaves an empty definition of kind 0.
  engine_.groups[{0, 1, 40}] = {2, {0}, std::string(255, 'a')};
  engine_.groups[{0, 1, 41}] = {2, {0}, std::string(256, 'a')};
  GItemGroup g;
  ASSERT_EQ(g.Load(0, 1, 40), STATUS_OK);
  EXPECT_EQ(FormulaOf(g).size(), 255u);
  EXPECT_EQ(g.Load(0, 1, 41), 5616);
  EXPECT_EQ(KindOf(g), 0);
}

// Without the fixture, GGroup_EngineCalls holds the unsupported stubs, so every call that reaches
// the engine fails. SetTarget reads nothing and still works.
TEST(ItemGroupWithoutEngine, EveryEngineCallIsUnsupported) {
  testenv::LogScope log;
  GItemGroup g;
  EXPECT_EQ(g.Load(0, 0, 0), STATUS_NOT_SUPPORTED);
  ASSERT_EQ(g.SetTarget(0, 0, 0), STATUS_OK);
  EXPECT_EQ(g.Save(), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(g.SetFormula("a"), STATUS_NOT_SUPPORTED);
}

}  // namespace
