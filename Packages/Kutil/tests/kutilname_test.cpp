// The names proposed for new fields: whole names that fit, never a stray bracket or a cut label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Kutil/kutilname.h"
#include "Langm/langm.h"
#include "support/testenv.h"

namespace {

TEST(KutilFitTest, TextsTooLongAreCutAtAWordWithoutHalfABracket) {
  struct Case {
    const char* text;
    std::size_t room;
    const char* fitted;
  };
  const std::vector<Case> cases = {
      {"Minimum INCOME", 15, "Minimum INCOME"},         // fits
      {"Count with value INCOME", 15, "Count with"},     // back to the last word
      {"Sum of weights INCOME", 15, "Sum of weights"},   // the cut falls on a blank
      {"Sum INCOMEPERHOUSEHOLD", 15, "Sum INCOMEPERHO"}, // a word that would leave too little is cut
      {"Income, yearly", 13, "Income, yearl"},
      {"Income, per year", 13, "Income, per"},
      {"Income, yearly figures", 8, "Income"},         // no comma left at the end
      {"Mean(INCOME, WEIGHTS)", 15, "Mean(INCOME, W)"}, // an open bracket is closed in the last place
      {"Sum (A) of INCOMES", 15, "Sum (A) of"},        // a closed bracket stays
      {"ABCDEFGHIJKLMNOPQ", 15, "ABCDEFGHIJKLMNO"},
  };
  for (const Case& c : cases) EXPECT_EQ(GKutil_FitFieldName(c.text, c.room), c.fitted) << c.text;
}

class KutilNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    def_.SetKind(GBLDDEF_EXTRACT);
    for (const char* name : {"INCOME", "INCOMEPERHOUSEHD", "REGION_1"}) {
      SourceFieldEntry* e = nullptr;
      ASSERT_EQ(def_.AddSourceField(name, "Raw", "0", "0", "0", "", "", "", 0, 0, &e, false), STATUS_OK);
    }
  }
  void TearDown() override { (void)GLangm_Unload(); }
  testenv::LogScope log_;
  GBuildDefinition def_;
};

TEST_F(KutilNameTest, MethodFieldNamesAreWholeAndFit) {
  struct Case {
    MethodCode code;
    const char* argument;
    const char* name;
  };
  const std::vector<Case> cases = {
      {1, "INCOME", "Sum of INCOME"},
      {3, "INCOME", "Minimum INCOME"},
      {4, "INCOME", "Maximum INCOME"},
      {5, "INCOME", "Count INCOME"},
      {6, "INCOME", "Sum of weights"},
      {7, "INCOME", "Count with"},
      {2, "INCOMEPERHOUSEHD", "Mean INCOMEPERH"},
  };
  for (const Case& c : cases) {
    std::string name;
    ASSERT_EQ(GKutil_ProposeMethodFieldName(def_, c.code, GLANG_ENGLISH, c.argument, &name), STATUS_OK);
    EXPECT_EQ(name, c.name) << c.code << " " << c.argument;
    EXPECT_LE(name.size(), GKUTIL_METHOD_NAME_ROOM);
    EXPECT_EQ(name.find(')'), std::string::npos) << name;
  }
  // A taken name is varied in its next-to-last character; the method's own field is proposed as it is.
  ASSERT_EQ(def_.AddUserField("Minimum INCOME", "Raw", nullptr, "", 4, "INCOME"), STATUS_OK);
  std::string name;
  ASSERT_EQ(GKutil_ProposeMethodFieldName(def_, 3, GLANG_ENGLISH, "INCOME", &name), STATUS_OK);
  EXPECT_EQ(name, "Minimum INCOAE");
  ASSERT_EQ(GKutil_ProposeMethodFieldName(def_, 4, GLANG_ENGLISH, "INCOME", &name), STATUS_OK);
  EXPECT_EQ(name, "Minimum INCOME");
}

TEST_F(KutilNameTest, TransformedFieldNamesTakeTheStoredNameWhenTheLabelIsTooLong) {
  struct Case {
    const char* text;
    const char* stored;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"Income, yearly", "INCOME", "INCOME_1"},
      {"Region", "REGION", "Region_2"},  // REGION_1 is a field already, whatever its case
      {"Income per household", "INCOMEPERHOUSEHD", "INCOMEPERHOUS_1"},
      {"", "INCOME", "INCOME_1"},
  };
  for (const Case& c : cases) {
    std::string name;
    ASSERT_EQ(GKutil_ProposeNewFieldName(def_, c.text, c.stored, &name), STATUS_OK);
    EXPECT_EQ(name, c.name) << c.text;
  }
}

}  // namespace
