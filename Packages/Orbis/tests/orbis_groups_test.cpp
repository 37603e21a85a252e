// Item groups: definitions stored and read back, the checks on members, nesting and cycles,
// deleting members, formulas, and the item-group copies over the engine's calls.
#include "Group/group.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

using Items = std::vector<std::int32_t>;

class OrbisGroupsTest : public OrbisTest {
 protected:
  // Items A, B, C, D, E, F (0 to 5) in one code dimension; with data, deletes wait for the purge.
  TableHandle MakeOpen(const std::string& name, std::int32_t format = ORBIS_FORMAT_LONG) {
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTable(Path(name), &h, format), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(h, "Region", 0), STATUS_OK);
    for (const char* code : {"A", "B", "C", "D", "E", "F"}) {
      std::int32_t item = -1;
      EXPECT_EQ(GOrbis_AddItem(h, 0, code, &item), STATUS_OK);
    }
    return h;
  }

  static Status Define(TableHandle h, std::int32_t item, std::int32_t kind, const Items& members, bool check = true) {
    return GOrbis_DefineGroup(h, 0, item, kind, static_cast<std::int32_t>(members.size()), members.data(),
                              check ? 1 : 0);
  }

  static Items Members(TableHandle h, std::int32_t item) {
    Items members;
    std::int32_t count = -1;
    EXPECT_EQ(GOrbis_GetGroupMembers(h, 0, item, &members, &count), STATUS_OK);
    EXPECT_EQ(count, static_cast<std::int32_t>(members.size()));
    return members;
  }

  static std::int32_t TypeOf(TableHandle h, std::int32_t item) {
    std::int32_t type = -1;
    EXPECT_EQ(GOrbis_GetGroupType(h, 0, item, &type), STATUS_OK);
    return type;
  }
};

TEST_F(OrbisGroupsTest, DefinitionsAreStoredAndReadBack) {
  TableHandle h = MakeOpen("store.qxt");
  ASSERT_EQ(Define(h, 0, 1, {1, 2}), STATUS_OK);
  ASSERT_EQ(Define(h, 3, 7, {1, 4}), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // Kind 7 is stored as 9.
  EditFile(Path("store.qxt"), [](NodexHandle f) {
    NodexComponent code = Read(f, 20, 2);
    const std::int32_t component = OrbisGet32(code.elements + 3 * ORBIS_CODE_RECORD + ORBIS_CODE_GROUP);
    NodexComponent definition = Read(f, 20, component);
    EXPECT_EQ(OrbisGet16(definition.elements), 9);
    EXPECT_EQ(definition.dimension1, 18);
  });
  ASSERT_EQ(GOrbis_OpenTable(Path("store.qxt"), 0, &h), STATUS_OK);
  EXPECT_EQ(Members(h, 0), (Items{1, 2}));
  EXPECT_EQ(TypeOf(h, 3), 7);
  EXPECT_EQ(TypeOf(h, 1), 0);
  bool isGroup = false;
  std::int32_t kind = 0;
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetGroupInfo(h, 0, 3, &isGroup, &kind, &count), STATUS_OK);
  EXPECT_TRUE(isGroup);
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(GOrbis_GetGroupCount(h, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 2);
  bool member = false;
  ASSERT_EQ(GOrbis_IsGroupMember(h, 0, 1, &member), STATUS_OK);
  EXPECT_TRUE(member);
  // Item 1 is in both groups.
  Items groups;
  ASSERT_EQ(GOrbis_GetGroupsOfItem(h, 0, 1, 2, &groups, &count), STATUS_OK);
  EXPECT_EQ(groups, (Items{0, 3}));
  EXPECT_EQ(GOrbis_GetGroupsOfItem(h, 0, 1, 1, &groups, &count), ORBIS_BUFFER_TOO_SMALL);
  EXPECT_EQ(count, -1);
  // Deleting a group leaves an ordinary item.
  ASSERT_EQ(GOrbis_DeleteGroup(h, 0, 0), STATUS_OK);
  EXPECT_EQ(TypeOf(h, 0), 0);
  EXPECT_EQ(GOrbis_DeleteGroup(h, 0, 0), ORBIS_NOT_A_GROUP);
  EXPECT_EQ(GOrbis_GetGroupMembers(h, 0, 0, &groups, &count), ORBIS_NOT_A_GROUP);
}

TEST_F(OrbisGroupsTest, DefinitionsThatCannotBeStored) {
  TableHandle h = MakeOpen("refuse.qxt");
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 5), STATUS_OK);
  const struct {
    const char* what;
    std::int32_t kind;
    Items members;
    Status expected;
  } cases[] = {
      {"no members", 1, {}, ORBIS_GROUP_WITHOUT_MEMBERS},
      {"formula kind", 2, {1}, ORBIS_BAD_GROUP_KIND},
      {"unknown kind", 3, {1}, ORBIS_BAD_GROUP_KIND},
      {"member outside the slots", 1, {1, 4000}, ORBIS_BAD_ITEM},
      {"negative member", 1, {-1}, ORBIS_BAD_ITEM},
      {"deleted member", 1, {5}, ORBIS_BAD_ITEM},
      {"too many members", 1, Items(16373, 1), ORBIS_TOO_MANY_MEMBERS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Define(h, 0, c.kind, c.members), c.expected);
    EXPECT_EQ(TypeOf(h, 0), 0);
  }
  EXPECT_EQ(Define(h, 9, 1, {1}), ORBIS_BAD_ITEM);
  // A time series has no groups.
  ASSERT_EQ(GOrbis_InsertDimension(h, "Month", 1), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionType(h, 1, ORBIS_DIM_TIME_SERIES, 12), STATUS_OK);
  std::int32_t period = -1;
  ASSERT_EQ(GOrbis_AddDateItem(h, 1, ORBIS_DEFAULT_DATE, &period), STATUS_OK);
  const std::int32_t members[] = {period};
  EXPECT_EQ(GOrbis_DefineGroup(h, 1, period, 1, 1, members, 1), ORBIS_WRONG_DIMENSION_TYPE);
  std::int32_t count = -1;
  ASSERT_EQ(GOrbis_GetGroupCount(h, 1, &count), STATUS_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(OrbisGroupsTest, TheCheckRefusesCyclesSumsOfFormulasAndItemsCountedTwice) {
  TableHandle h = MakeOpen("check.qxt");
  // A (0) lists B (1); B listing A closes a cycle and B stays an ordinary item.
  ASSERT_EQ(Define(h, 0, 1, {1, 2}), STATUS_OK);
  EXPECT_EQ(Define(h, 1, 1, {0}), ORBIS_GROUP_CONTAINS_ITSELF);
  EXPECT_EQ(TypeOf(h, 1), 0);
  EXPECT_EQ(Members(h, 0), (Items{1, 2}));
  // Redefining A to list itself through C fails and keeps A's old members.
  ASSERT_EQ(Define(h, 2, 1, {3}), STATUS_OK);
  EXPECT_EQ(Define(h, 2, 1, {0}), ORBIS_GROUP_CONTAINS_ITSELF);
  EXPECT_EQ(Members(h, 2), (Items{3}));
  EXPECT_NE(PendingMessage().find("\"A\""), std::string::npos);

  // A sums C, which would sum the formula D (3) at the second level.
  EXPECT_EQ(GOrbis_DefineFormulaGroup(h, 0, 3, "[B]*2", 1), ORBIS_SUM_OF_FORMULA);
  EXPECT_NE(PendingMessage().find("\"A\""), std::string::npos);
  EXPECT_EQ(TypeOf(h, 3), 0);
  ASSERT_EQ(GOrbis_DeleteGroup(h, 0, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteGroup(h, 0, 2), STATUS_OK);
  // A summed group E listing the formula D is refused, a kept one is not.
  ASSERT_EQ(GOrbis_DefineFormulaGroup(h, 0, 3, "[B]*2", 1), STATUS_OK);
  EXPECT_EQ(TypeOf(h, 3), 2);
  EXPECT_EQ(Define(h, 4, 1, {3}), ORBIS_SUM_OF_FORMULA);
  EXPECT_NE(PendingMessage().find("\"E\""), std::string::npos);
  EXPECT_EQ(TypeOf(h, 4), 0);
  ASSERT_EQ(Define(h, 4, 7, {3}), STATUS_OK);

  // F (5) sums B and a group that also holds B: B counted twice.
  ASSERT_EQ(GOrbis_DeleteGroup(h, 0, 4), STATUS_OK);
  ASSERT_EQ(Define(h, 4, 1, {1}), STATUS_OK);
  EXPECT_EQ(Define(h, 5, 1, {1, 4}), ORBIS_MEMBER_TWICE);
  EXPECT_NE(PendingMessage().find("\"B\""), std::string::npos);
  // Without the check it is stored; the order check then names a group it could not place.
  ASSERT_EQ(Define(h, 5, 1, {1, 4}, false), STATUS_OK);
  std::int32_t unplaced = -1;
  EXPECT_EQ(GOrbis_GetGroupOrder(h, 0, &unplaced), ORBIS_MEMBER_TWICE);
  EXPECT_GE(unplaced, 0);
  // A formula naming the same items twice passes.
  ASSERT_EQ(GOrbis_DeleteGroup(h, 0, 5), STATUS_OK);
  ASSERT_EQ(GOrbis_DefineFormulaGroup(h, 0, 5, "[B]+[E]+[B]", 1), STATUS_OK);
  EXPECT_EQ(GOrbis_GetGroupOrder(h, 0, &unplaced), STATUS_OK);
}

TEST_F(OrbisGroupsTest, DeletingAMemberTakesItOutOfListGroupsOnly) {
  TableHandle h = MakeOpen("delete.qxt");
  ASSERT_EQ(Define(h, 0, 1, {1, 2}), STATUS_OK);
  ASSERT_EQ(Define(h, 3, 7, {2}), STATUS_OK);
  ASSERT_EQ(GOrbis_DeleteItem(h, 0, 2), STATUS_OK);
  EXPECT_EQ(Members(h, 0), (Items{1}));
  // The group whose last member went is an ordinary item now.
  EXPECT_EQ(TypeOf(h, 3), 0);
  // A computed group keeps its members: the delete is refused and nothing changes.
  ASSERT_EQ(GOrbis_DefineFormulaGroup(h, 0, 4, "[B]+[F]", 1), STATUS_OK);
  EXPECT_EQ(GOrbis_DeleteItem(h, 0, 1), ORBIS_GROUP_LISTS_ITEM);
  EXPECT_EQ(Members(h, 0), (Items{1}));
  std::uint8_t inUse = 0;
  ASSERT_EQ(GOrbis_IsItemInUse(h, 0, 1, &inUse), STATUS_OK);
  EXPECT_NE(inUse, 0);
  h = [&] {
    EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    TableHandle again = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(Path("delete.qxt"), 0, &again), STATUS_OK);
    return again;
  }();
  EXPECT_EQ(Members(h, 0), (Items{1}));
  Items members = Members(h, 4);
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (Items{1, 5}));
}

TEST_F(OrbisGroupsTest, Formulas) {
  TableHandle h = MakeOpen("formula.qxt", ORBIS_FORMAT_SHORT);
  bool valid = true;
  ASSERT_EQ(GOrbis_CheckGroupFormula(h, 0, "1+2", &valid), STATUS_OK);
  EXPECT_FALSE(valid);
  ASSERT_EQ(GOrbis_CheckGroupFormula(h, 0, "[A]+(", &valid), STATUS_OK);
  EXPECT_FALSE(valid);
  EXPECT_EQ(GOrbis_CheckGroupFormula(h, 0, "[A]+[Z]", &valid), ORBIS_BAD_CODE);
  ASSERT_EQ(GOrbis_CheckGroupFormula(h, 0, "[A]+[B]", &valid), STATUS_OK);
  EXPECT_TRUE(valid);
  EXPECT_EQ(GOrbis_DefineFormulaGroup(h, 0, 2, "[A]+[Z]", 1), ORBIS_BAD_CODE);
  EXPECT_EQ(GOrbis_DefineFormulaGroup(h, 0, 2, "3", 1), ORBIS_GROUP_WITHOUT_MEMBERS);

  const std::string text = "[A] + [B]";
  ASSERT_EQ(GOrbis_DefineFormulaGroup(h, 0, 2, text, 1), STATUS_OK);
  // A formula group needs the long Id.
  std::int32_t version = -1;
  ASSERT_EQ(GOrbis_GetFormatVersion(h, &version), STATUS_OK);
  EXPECT_EQ(version, 0);
  std::string formula;
  EXPECT_EQ(GOrbis_GetGroupFormula(h, 0, 2, &formula, static_cast<std::uint32_t>(text.size())),
            ORBIS_BUFFER_TOO_SMALL);
  ASSERT_EQ(GOrbis_GetGroupFormula(h, 0, 2, &formula, static_cast<std::uint32_t>(text.size() + 1)), STATUS_OK);
  EXPECT_EQ(formula, text);
  Items members = Members(h, 2);
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (Items{0, 1}));
}

TEST_F(OrbisGroupsTest, ItemGroupCopiesWorkOnTheEngine) {
  TableHandle h = MakeOpen("copies.qxt");
  GItemGroup group;
  ASSERT_EQ(group.SetTarget(h, 0, 5), STATUS_OK);
  ASSERT_EQ(group.SetKind(GGROUP_KIND_SUM), STATUS_OK);
  const std::int32_t members[] = {0, 1, 2};
  ASSERT_EQ(group.SetMembers(members, 3), STATUS_OK);
  ASSERT_EQ(group.Save(), STATUS_OK);
  EXPECT_EQ(Members(h, 5), (Items{0, 1, 2}));

  GItemGroup loaded;
  ASSERT_EQ(loaded.Load(h, 0, 5), STATUS_OK);
  std::int32_t kind = 0;
  ASSERT_EQ(loaded.GetKind(&kind), STATUS_OK);
  EXPECT_EQ(kind, GGROUP_KIND_SUM);
  EXPECT_EQ(loaded.Load(h, 0, 4), STATUS_GROUP_NOT_A_GROUP);

  GItemGroup computed;
  ASSERT_EQ(computed.SetTarget(h, 0, 4), STATUS_OK);
  ASSERT_EQ(computed.SetFormula("[A]-[B]"), STATUS_OK);
  std::string formula;
  ASSERT_EQ(computed.GetFormula(&formula), STATUS_OK);
  EXPECT_EQ(formula, "[A]-[B]");
  EXPECT_EQ(TypeOf(h, 4), 2);
}

}  // namespace
