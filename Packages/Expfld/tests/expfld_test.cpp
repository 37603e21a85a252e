// The extract-field dialog's choice over the sample extract: order, sorting, the selection in list
// order and the check box that a definition without constraint disables.
#include <gtest/gtest.h>

#include "Expfld/expfld.h"
#include "Lang/lang.h"
#include "Langm/langm.h"
#include "Samples/extractgen.h"
#include "Srcfld/srcfld.h"
#include "support/testenv.h"

namespace {

// Loads the language module, starts the engine, builds the sample extract definition in a fresh
// directory and attaches its source fields with English texts.
class ExpfldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    ASSERT_EQ(GSamples_BuildExtractDefinition(testenv::NewDir("expfld"), &def_, 20), STATUS_OK);
    ASSERT_EQ(fields_.AttachEx(&def_, GLANG_ENGLISH, GLANG_ENGLISH, GSRCFLD_CODE_FILE_TEXTS), STATUS_OK);
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  testenv::LogScope log_;
  GBuildDefinition def_;
  GAllSourceFields fields_;
};

TEST_F(ExpfldTest, ListsFieldsAndGivesTheSelectionInListOrder) {
  GExpfldChoice choice;
  ASSERT_EQ(choice.Init(&fields_, false, true), STATUS_OK);
  // Without sorting, the rows follow cursor order: field 0 first.
  EXPECT_EQ(choice.Indexes(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(choice.Names().front(), "Region");
  EXPECT_TRUE(choice.Checked());
  // Rows given out of order and twice, as {5, 0, 5}, still select rows 0 and 5 once each.
  ASSERT_EQ(choice.Select({5, 0, 5}), STATUS_OK);
  choice.SetChecked(false);
  // The out vector starts non-empty to show that Accept replaces its contents.
  std::vector<std::int32_t> chosen = {9};
  bool check = true;
  ASSERT_EQ(choice.Accept(&chosen, &check), STATUS_OK);
  EXPECT_EQ(chosen, (std::vector<std::int32_t>{0, 5}));
  EXPECT_FALSE(check);
  // There are six rows, 0 to 5, so 6 is out of range.
  EXPECT_EQ(choice.Select({6}), STATUS_INDEX_RANGE);
  ASSERT_EQ(choice.Select({}), STATUS_OK);
  ASSERT_EQ(choice.Accept(&chosen, &check), STATUS_OK);
  // An empty selection yields an empty list.
  EXPECT_TRUE(chosen.empty());
}

TEST_F(ExpfldTest, SortedByNameAndCheckDisabledWithoutConstraint) {
  GExpfldChoice choice;
  ASSERT_EQ(choice.Init(&fields_, true, false), STATUS_OK);
  // Age, Income yearly, Region, Sex, Weight, Year by their English names.
  EXPECT_EQ(choice.Indexes(), (std::vector<std::int32_t>{2, 5, 0, 1, 4, 3}));
  // Ignored, because the check box is disabled.
  choice.SetChecked(true);
  ASSERT_EQ(choice.Select({1}), STATUS_OK);
  std::vector<std::int32_t> chosen;
  bool check = true;
  ASSERT_EQ(choice.Accept(&chosen, &check), STATUS_OK);
  // Row 1 of the sorted list maps back to field index 5.
  EXPECT_EQ(chosen, (std::vector<std::int32_t>{5}));
  EXPECT_FALSE(check);
}

}  // namespace
