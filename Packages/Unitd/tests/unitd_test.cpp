// The unit dialog's choice without a window: the methods a series leaves free, the proposed names
// (an existing method field's, a long description cut, a taken name varied) and the answer.
#include <gtest/gtest.h>

#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Unitd/unitd.h"
#include "support/testenv.h"

namespace {

class UnitChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    def_.SetKind(GBLDDEF_EXTRACT);
    SourceFieldEntry* e = nullptr;
    ASSERT_EQ(def_.AddSourceField("INCOME", "Raw", "0", "0", "0", "", "", "", 0, 0, &e, false), STATUS_OK);
  }
  void TearDown() override { (void)GLangm_Unload(); }
  testenv::LogScope log_;
  GBuildDefinition def_;
};

TEST_F(UnitChoiceTest, ProposedNames) {
  std::string name;
  // "Sum of INCOME" fits; "Count of records with a value of INCOME" does not, and the proposal is
  // a whole name that fits, never a cut ending in a bracket that closes nothing.
  ASSERT_EQ(GUnitd_MakeDefaultName(def_, 1, GLANG_ENGLISH, "INCOME", &name), STATUS_OK);
  EXPECT_EQ(name, "Sum of INCOME");
  ASSERT_EQ(GUnitd_MakeDefaultName(def_, 7, GLANG_ENGLISH, "INCOME", &name), STATUS_OK);
  EXPECT_LE(name.size(), GUNITD_NAME_ROOM) << name;
  EXPECT_EQ(name.find(')'), std::string::npos) << name;
  EXPECT_EQ(name.rfind("Count", 0), 0u) << name;
  // A taken name has its next-to-last character replaced.
  ASSERT_EQ(def_.AddUserField("Sum of INCOME", "Raw", nullptr, "", 6, "INCOME"), STATUS_OK);
  ASSERT_EQ(GUnitd_MakeDefaultName(def_, 1, GLANG_ENGLISH, "INCOME", &name), STATUS_OK);
  EXPECT_EQ(name, "Sum of INCOAE");
  // A method field of that method on the argument gives its own name.
  ASSERT_EQ(GUnitd_MakeDefaultName(def_, 6, GLANG_ENGLISH, "INCOME", &name), STATUS_OK);
  EXPECT_EQ(name, "Sum of INCOME");
}

TEST_F(UnitChoiceTest, MethodsUsedByASeriesAreLeftOutUnlessEdited) {
  ASSERT_EQ(def_.AddUserField("MEAN", "Raw", nullptr, "", 2, "INCOME"), STATUS_OK);
  ASSERT_EQ(def_.AddSeries("S", 0), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesMember("S", "m", "MEAN", ""), STATUS_OK);
  GUnitChoice choice;
  EXPECT_EQ(choice.Init(&def_, "INCOME", false, 2, "", GLANG_ENGLISH), STATUS_FAILURE);
  ASSERT_EQ(choice.Init(&def_, "INCOME", false, 1, "", GLANG_ENGLISH), STATUS_OK);
  EXPECT_EQ(choice.Names().size(), 7u);
  ASSERT_EQ(choice.Init(&def_, "INCOME", true, 2, "MEAN", GLANG_ENGLISH), STATUS_OK);
  EXPECT_EQ(choice.Names().size(), 8u);
  EXPECT_EQ(choice.Proposal(), "MEAN");
  ASSERT_EQ(choice.Select(0), STATUS_OK);
  EXPECT_EQ(choice.Proposal(), "Sum of INCOME");
  std::string name;
  MethodCode code = 0;
  ASSERT_EQ(choice.Accept("TOTALINC", &name, &code), STATUS_OK);
  EXPECT_EQ(name, "TOTALINC");
  EXPECT_EQ(code, 1);
}

}  // namespace
