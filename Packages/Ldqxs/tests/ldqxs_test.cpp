// The data-source structure file of an extract definition written out and read back as text:
// lines only for fields that say more than their data file, OEM names, CSV quoting, the user
// fields, the series members' type column, and a failed write that leaves the old file.
#include <gtest/gtest.h>

#include <string>

#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Ldqxs/ldqxs.h"
#include "support/testenv.h"

namespace {

// The definition is an extract definition with its extract file in the test's own folder. No
// engine is started, because writing the structure only reads the definition.
class StructureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("qxs");
    def_.SetKind(GBLDDEF_EXTRACT);
    def_.SetExtractPath(dir_ + "/x.qxx");
  }
  void TearDown() override { (void)GLangm_Unload(); }
  // Each call adds a source field with the given type and kind and fixed other values. It returns
  // the entry so the test can set the code file and texts.
  SourceFieldEntry* Field(const char* name, const char* type, const char* kind = "") {
    SourceFieldEntry* e = nullptr;
    EXPECT_EQ(def_.AddSourceField(name, type, "0", "0", "0", kind, "", dir_, 0, 0, &e, false), STATUS_OK);
    return e;
  }

  testenv::LogScope log_;
  std::string dir_;
  GBuildDefinition def_;
};

// PLAIN has no kind, texts or code file, and an extract definition gives no record length, so
// PLAIN gets no line. The code file sits in the structure file's folder and is written as
// codes.qxd. The start of the file is compared exactly. The groupings are found by search, because
// the method name between them is not fixed here.
TEST_F(StructureFileTest, FieldsUserFieldsAndSeries) {
  Field("PLAIN", "Coded");                                      // nothing to say: no line
  SourceFieldEntry* region = Field("R\xE9GION", "Coded", "C");  // OEM name, a kind
  region->codeFile = dir_ + "/codes.qxd";
  ASSERT_EQ(region->texts->AddLanguage(GLANG_ENGLISH), STATUS_OK);
  ASSERT_EQ(region->texts->SetText(GLANG_ENGLISH, GLNGDAT_TITLE, "North, south"), STATUS_OK);
  SourceFieldEntry* income = Field("INCOME", "Raw", "N");
  ASSERT_EQ(income->texts->AddLanguage(GLANG_ENGLISH), STATUS_OK);
  ASSERT_EQ(income->texts->SetText(GLANG_ENGLISH, GLNGDAT_TITLE, "Say \"net\""), STATUS_OK);
  ASSERT_EQ(income->texts->SetText(GLANG_ENGLISH, GLNGDAT_CATEGORY, "Money"), STATUS_OK);
  ASSERT_EQ(def_.AddUserField("MEANINC", "Raw", nullptr, "", 2, "INCOME"), STATUS_OK);
  ASSERT_EQ(def_.AddSeries("S", 0), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesMember("S", "mean", "MEANINC", ""), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesMember("S", "n", "INCOME", "Counts"), STATUS_OK);
  const std::string path = dir_ + "/x.qxs";
  ASSERT_EQ(SaveSourceStructure(&def_, path), STATUS_OK);
  EXPECT_EQ(def_.GetStructurePath(), path);
  const std::string want =
      "[Definition]\r\nFilter=QXPLUS.DLL\r\n"
      "\r\n[Field Definitions]\r\n"
      "R\x82GION=,,,,Coded,codes.qxd,\"North, south\",,,\r\n"
      "INCOME=,,,,Numeric,,\"Say \"\"net\"\"\",,,Money\r\n"
      "\r\n"
      "[User Definitions]\r\nMEANINC=Raw,,,";
  const std::string text = testenv::ReadFile(path);
  EXPECT_EQ(text.substr(0, want.size()), want) << text;
  EXPECT_NE(text.find(",INCOME\r\n\r\n[Field Groupings]\r\nS=mean,MEANINC\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("S=n,INCOME,Counts\r\n"), std::string::npos) << text;
}

// The member still names GONE after the field is deleted, so formatting fails before anything is
// written. The old file content and the empty structure path remain.
TEST_F(StructureFileTest, AMemberWithoutEntryFailsAndLeavesTheFile) {
  Field("GONE", "Raw");
  ASSERT_EQ(def_.AddSeries("S", 0), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesMember("S", "x", "GONE", ""), STATUS_OK);
  ASSERT_EQ(def_.DeleteField(0, GBLDDEF_SOURCE_FIELD), STATUS_OK);
  const std::string path = dir_ + "/x.qxs";
  testenv::WriteFile(path, "old");
  EXPECT_EQ(SaveSourceStructure(&def_, path), STATUS_FAILURE);
  EXPECT_EQ(testenv::ReadFile(path), "old");
  EXPECT_TRUE(def_.GetStructurePath().empty());
}

}  // namespace
