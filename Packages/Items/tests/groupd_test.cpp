// The group dialog's rules: its OK button, building a formula from members, and the OK step on
// the population sample (regions R01..R10, "Total" summing them).
#include "Items/groupd.h"

#include <gtest/gtest.h>

#include "Group/group.h"
#include "Kview/tests/kview_fixture.h"
#include "Langm/msgbox.h"
#include "Orbis/orbisgrp.h"

namespace {

using V = std::vector<std::int32_t>;

// SUM and STORED groups need only a code. Any kind is disabled without a code, and FORMULA also
// needs a non-empty formula.
TEST(GroupDialogRules, OkButton) {
  struct Case {
    std::int32_t kind;
    const char* code;
    const char* formula;
    bool enabled;
  } cases[] = {
      {GGROUP_KIND_SUM, "G", "", true},      {GGROUP_KIND_STORED, "G", "", true},
      {GGROUP_KIND_SUM, "", "A+B", false},   {GGROUP_KIND_FORMULA, "G", "", false},
      {GGROUP_KIND_FORMULA, "", "A", false}, {GGROUP_KIND_FORMULA, "G", "A", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GGroupd_OkEnabled(c.kind, c.code, c.formula), c.enabled) << c.kind << " " << c.code << " " << c.formula;
}

// InsertMember takes the formula, the selection start and end, the member code and an out caret.
// Tracing it: "" becomes "A" with caret 1, then "A + B" with caret 5. "North East" contains a
// space, so it is bracketed, giving "A + B + [North East]" with caret 20, the full length.
TEST(GroupDialogRules, InsertingMembersBuildsASum) {
  std::size_t caret = 0;
  std::string f = GGroupd_InsertMember("", 0, 0, "A", &caret);
  f = GGroupd_InsertMember(f, caret, caret, "B", &caret);
  f = GGroupd_InsertMember(f, caret, caret, "North East", &caret);
  EXPECT_EQ(f, "A + B + [North East]");
  EXPECT_EQ(caret, f.size());
  // A selection is replaced without " + "; a code starting with a digit is bracketed.
  EXPECT_EQ(GGroupd_InsertMember("A + B", 4, 5, "C", &caret), "A + C");
  EXPECT_EQ(caret, 5u);
  // After "(" no " + " is added, and "2B" starts with a digit, so it is bracketed.
  EXPECT_EQ(GGroupd_InsertMember("A * (", 5, 5, "2B", &caret), "A * ([2B]");
  // The caret inside the formula: no " + ".
  EXPECT_EQ(GGroupd_InsertMember("A B", 1, 1, "C", &caret), "AC B");
}

// GGroupd_Ok works on the table handle directly, so this fixture attaches no view model.
class GroupDialogOk : public kviewtest::EngineTest {
 protected:
  void SetUp() override {
    kviewtest::EngineTest::SetUp();
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    table_ = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  }
  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxesScope scope_{&boxes_};
  TableHandle table_ = ORBIS_NO_TABLE;
};

// Surrounding spaces are trimmed and inner runs collapse to one. The members stay as given and no
// question is asked.
TEST_F(GroupDialogOk, ANewCodeIsNormalisedAndAsksNothing) {
  std::string code = "  New   group ";
  V members{0, 1};
  ASSERT_EQ(GGroupd_Ok(table_, 0, GGROUP_KIND_SUM, &code, &members, ""), STATUS_OK);
  EXPECT_EQ(code, "New group");
  EXPECT_EQ(members, (V{0, 1}));
  EXPECT_TRUE(boxes_.boxes().empty());
}

// Member 10 is Total itself, the eleventh item. Answering No cancels. Yes goes on and removes
// Total from the members, leaving {0, 1}.
TEST_F(GroupDialogOk, AnExistingCodeAsksAndDropsItselfFromTheMembers) {
  // "Total" is a group: question 6342; No keeps the dialog open.
  std::string code = "Total";
  V members{0, 10, 1};
  // The queued answer is what the next recorded box returns.
  boxes_.QueueAnswer(GBoxResult::No);
  EXPECT_EQ(GGroupd_Ok(table_, 0, GGROUP_KIND_SUM, &code, &members, ""), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find("group"), std::string::npos);
  boxes_.QueueAnswer(GBoxResult::Yes);
  ASSERT_EQ(GGroupd_Ok(table_, 0, GGROUP_KIND_SUM, &code, &members, ""), STATUS_OK);
  EXPECT_EQ(members, (V{0, 1}));
  // A plain region: question 6343, another text.
  code = "R02";
  members = {0, 1, 2};
  boxes_.QueueAnswer(GBoxResult::Yes);
  // For R02 (item 1) the STORED group drops item 1, leaving {0, 2}.
  ASSERT_EQ(GGroupd_Ok(table_, 0, GGROUP_KIND_STORED, &code, &members, ""), STATUS_OK);
  EXPECT_EQ(members, (V{0, 2}));
  // One box per call, three in all; the question for a plain region reads differently from the one
  // for a group.
  ASSERT_EQ(boxes_.boxes().size(), 3u);
  EXPECT_NE(boxes_.boxes()[2].text, boxes_.boxes()[0].text);
}

// An unknown member and unbalanced brackets are refused with the same warning text. A formula over
// existing codes is accepted.
TEST_F(GroupDialogOk, AFormulaMustBeValid) {
  std::string code = "Share";
  V members;
  EXPECT_EQ(GGroupd_Ok(table_, 0, GGROUP_KIND_FORMULA, &code, &members, "R01 / Nowhere"), STATUS_CANCELLED);
  EXPECT_EQ(GGroupd_Ok(table_, 0, GGROUP_KIND_FORMULA, &code, &members, "R01 / (("), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 2u);
  EXPECT_EQ(boxes_.boxes()[0].text, boxes_.boxes()[1].text);
  EXPECT_EQ(boxes_.boxes()[0].icon, GBoxIcon::Warning);
  ASSERT_EQ(GGroupd_Ok(table_, 0, GGROUP_KIND_FORMULA, &code, &members, "R01 / Total"), STATUS_OK);
}

TEST_F(GroupDialogOk, TheFormulaOfAnExistingFormulaGroupIsOffered) {
  std::int32_t item = 0;
  ASSERT_EQ(GOrbis_AddItem(table_, 0, "Share", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_DefineFormulaGroup(table_, 0, item, "R01 / Total", 1), STATUS_OK);
  std::string formula = "x";
  // The formula string starts as "x" so the later empty results show that the output is
  // overwritten. A sum group and an unknown code both yield "".
  ASSERT_EQ(GGroupd_ExistingFormula(table_, 0, "Share", &formula), STATUS_OK);
  EXPECT_EQ(formula, "R01 / Total");
  ASSERT_EQ(GGroupd_ExistingFormula(table_, 0, "Total", &formula), STATUS_OK);
  EXPECT_EQ(formula, "");
  ASSERT_EQ(GGroupd_ExistingFormula(table_, 0, "Nothing", &formula), STATUS_OK);
  EXPECT_EQ(formula, "");
}

}  // namespace
