// Extract definitions brought back in line with their folder: recreated from the sample extract's
// field data files, refreshed after data files were removed, added, retitled or belong elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Ldqxx/ldqxx.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbislang.h"
#include "Samples/extractgen.h"
#include "support/testenv.h"

namespace {

class LdqxxRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("qxxref") + "/";
    ASSERT_EQ(GSamples_MakeExtract(dir_, 40), STATUS_OK);
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // A coded field data file of one English dimension with two codes.
  static void MakeDataFile(const std::string& path, const std::string& dimension, std::int32_t serial,
                           std::int32_t process, const std::string& title = "Made by the test") {
    TableHandle t = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_CreateTableWithoutData(path, &t, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_AddLanguage(t, GLANG_ENGLISH), STATUS_OK);
    ASSERT_EQ(GOrbis_SetDimensionName(t, 0, GLANG_ENGLISH, dimension), STATUS_OK);
    ASSERT_EQ(GOrbis_SetTableTitle(t, GLANG_ENGLISH, title), STATUS_OK);
    std::int32_t item = 0;
    ASSERT_EQ(GOrbis_AddItem(t, 0, "a", &item), STATUS_OK);
    ASSERT_EQ(GOrbis_AddItem(t, 0, "b", &item), STATUS_OK);
    ASSERT_EQ(GOrbis_MakeExtract(t, 0, ORBIS_EXTRACT_CODED, 0), STATUS_OK);
    ASSERT_EQ(GOrbis_SetExtractInfoWord0(t, serial), STATUS_OK);
    ASSERT_EQ(GOrbis_SetExtractInfoWord1(t, process), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
  }

  static void Retitle(const std::string& path, const std::string& title) {
    TableHandle t = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 0, &t), STATUS_OK);
    ASSERT_EQ(GOrbis_SetTableTitle(t, GLANG_ENGLISH, title), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
  }

  static std::vector<std::string> FieldNames(const GBuildDefinition& def) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < def.GetSourceFieldCount(); ++i) {
      SourceFieldEntry* f = nullptr;
      EXPECT_EQ(def.GetSourceField(i, &f), STATUS_OK);
      names.push_back(f->name);
    }
    return names;
  }

  std::string Sample() const { return dir_ + GSAMPLES_EXTRACT_FILE; }

  testenv::LogScope log_;
  std::string dir_;
};

TEST_F(LdqxxRefreshTest, RecreateMakesADefinitionWithEveryFieldOfTheFolder) {
  GBuildDefinition original;
  ASSERT_EQ(GLdqxx_LoadDefinition(Sample(), &original), STATUS_OK);
  ASSERT_EQ(std::remove(Sample().c_str()), 0);
  MakeDataFile(dir_ + "other.qxd", "Other", 5, 6);  // another extract: no field of this one
  testenv::WriteFile(dir_ + "junk.qxd", std::string(100, 'j'));  // not a table: passed over

  std::string out;
  ASSERT_EQ(GLdqxx_RecreateDefinitions(dir_ + "person_region.qxd", &out), STATUS_OK);
  EXPECT_EQ(out, dir_ + "pers.qxx");
  GBuildDefinition def;
  ASSERT_EQ(GLdqxx_LoadDefinition(out, &def), STATUS_OK);
  EXPECT_EQ(def.GetSerialId(), 1214);
  EXPECT_EQ(def.GetProcessId(), 4711);
  ASSERT_EQ(def.GetSourceFieldCount(), original.GetSourceFieldCount());
  // The same data files, named after their dimension 0 in the first language, with the same types
  // and texts in both languages (the order is the folder's).
  for (std::int32_t i = 0; i < original.GetSourceFieldCount(); ++i) {
    SourceFieldEntry* want = nullptr;
    ASSERT_EQ(original.GetSourceField(i, &want), STATUS_OK);
    SCOPED_TRACE(want->codeFile);
    SourceFieldEntry* got = nullptr;
    for (std::int32_t j = 0; j < def.GetSourceFieldCount(); ++j) {
      SourceFieldEntry* f = nullptr;
      ASSERT_EQ(def.GetSourceField(j, &f), STATUS_OK);
      if (f->codeFile == want->codeFile) got = f;
    }
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->name, GSAMPLES_PERSON_FIELDS[i].english);
    EXPECT_EQ(got->dataType, want->dataType);
    for (LanguageNumber l : {GLANG_ENGLISH, GLANG_FRENCH}) {
      for (std::uint32_t kind : {GLNGDAT_DIMENSION_NAME, GLNGDAT_TITLE, GLNGDAT_CATEGORY}) {
        std::string a, b;
        ASSERT_EQ(original.GetFieldText(want->name, kind, l, &a), STATUS_OK);
        ASSERT_EQ(def.GetFieldText(got->name, kind, l, &b), STATUS_OK);
        EXPECT_EQ(b, a) << "language " << l << " kind " << kind;
      }
    }
  }

  // Again: the definition with the extract's numbers is refreshed and handed back, no new one made.
  out.clear();
  ASSERT_EQ(GLdqxx_RecreateDefinitions(dir_ + "person_sex.qxd", &out), STATUS_OK);
  EXPECT_EQ(out, dir_ + "pers.qxx");
  EXPECT_FALSE(testenv::FileExists(dir_ + "pers0.qxx"));
  EXPECT_FALSE(testenv::FileExists(dir_ + "pers1.qxx"));
}

TEST_F(LdqxxRefreshTest, NewDefinitionNamesAreNumberedOverTheEndOfFourCharacters) {
  struct Case {
    const char* dataFile;
    std::vector<std::string> taken;
    const char* expect;
  } cases[] = {
      {"AB.qxd", {}, "AB00.qxx"},
      {"AB.qxd", {"AB00.qxx"}, "AB01.qxx"},
      {"SALES.qxd", {"SALE.qxx"}, "SAL1.qxx"},
      {"SALES.qxd", {"SALE.qxx", "SAL1.qxx", "SAL2.qxx", "SAL3.qxx", "SAL4.qxx", "SAL5.qxx", "SAL6.qxx", "SAL7.qxx",
                     "SAL8.qxx", "SAL9.qxx"},
       "SA10.qxx"},
  };
  std::int32_t serial = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dataFile) + " -> " + c.expect);
    const std::string sub = testenv::NewDir("qxxname") + "/";
    for (const std::string& name : c.taken) testenv::WriteFile(sub + name, "[Summary]\r\n");
    MakeDataFile(sub + c.dataFile, "Field", ++serial, 1);
    std::string out;
    ASSERT_EQ(GLdqxx_RecreateDefinitions(sub + c.dataFile, &out), STATUS_OK);
    EXPECT_EQ(out, sub + c.expect);
    GBuildDefinition def;
    ASSERT_EQ(GLdqxx_LoadDefinition(out, &def), STATUS_OK);
    EXPECT_EQ(FieldNames(def), std::vector<std::string>{"Field"});
  }
}

TEST_F(LdqxxRefreshTest, RefreshFollowsTheDataFilesOfTheFolder) {
  // person_age.qxd is gone; one file of the extract is new and its dimension name is taken by a
  // field; one carries other numbers; a kept file was retitled.
  ASSERT_EQ(std::remove((dir_ + "person_age.qxd").c_str()), 0);
  MakeDataFile(dir_ + "zone.qxd", "region", 1214, 4711, "Zones of the country");
  MakeDataFile(dir_ + "stranger.qxd", "Stranger", 1214, 4712);
  Retitle(dir_ + "person_sex.qxd", "Sex, as declared");
  // A field data file that a save is still writing under its temporary name is no field yet.
  MakeDataFile(dir_ + "~qx4711.qxd", "Half", 1214, 4711);

  ASSERT_EQ(GLdqxx_RefreshDefinition(Sample()), STATUS_OK);
  GBuildDefinition def;
  ASSERT_EQ(GLdqxx_LoadDefinition(Sample(), &def), STATUS_OK);
  EXPECT_EQ(FieldNames(def), (std::vector<std::string>{"REGION", "SEX", "YEAR", "WEIGHT", "INCOME", "region0"}));
  std::string text;
  ASSERT_EQ(def.GetFieldText("SEX", GLNGDAT_TITLE, GLANG_ENGLISH, &text), STATUS_OK);
  EXPECT_EQ(text, "Sex, as declared");
  ASSERT_EQ(def.GetFieldText("region0", GLNGDAT_TITLE, GLANG_ENGLISH, &text), STATUS_OK);
  EXPECT_EQ(text, "Zones of the country");
  ASSERT_EQ(def.GetFieldText("region0", GLNGDAT_DIMENSION_NAME, GLANG_ENGLISH, &text), STATUS_OK);
  EXPECT_EQ(text, "region");
  std::int32_t weight = -1;
  bool found = false;
  ASSERT_EQ(def.GetWeightField(&weight, &found), STATUS_OK);
  EXPECT_TRUE(found);
}

TEST_F(LdqxxRefreshTest, RefreshClearsAGoneWeightFieldAndKeepsADefinitionWithoutFields) {
  ASSERT_EQ(std::remove((dir_ + "person_weight.qxd").c_str()), 0);
  ASSERT_EQ(GLdqxx_RefreshDefinition(Sample()), STATUS_OK);
  GBuildDefinition def;
  ASSERT_EQ(GLdqxx_LoadDefinition(Sample(), &def), STATUS_OK);
  EXPECT_EQ(def.GetSourceFieldCount(), 5);
  EXPECT_TRUE(def.GetWeightFieldName().empty());

  for (const char* f : {"region", "sex", "age", "year", "income"})
    ASSERT_EQ(std::remove((dir_ + "person_" + f + ".qxd").c_str()), 0);
  // None of the data files is left: the definition file stays byte for byte and the refresh says
  // so, naming the file.
  const std::string before = testenv::ReadFile(Sample());
  EXPECT_EQ(GLdqxx_RefreshDefinition(Sample()), STATUS_LDQXX_NO_DATA_FILES);
  std::string message;
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_NE(message.find(Sample()), std::string::npos) << message;
  (void)GLog_Clear();
  ASSERT_TRUE(testenv::FileExists(Sample()));
  EXPECT_EQ(testenv::ReadFile(Sample()), before);
}

TEST_F(LdqxxRefreshTest, RecreateFailsForAFileThatIsNoTable) {
  testenv::WriteFile(dir_ + "junk.qxd", std::string(100, 'j'));
  std::string out;
  EXPECT_NE(GLdqxx_RecreateDefinitions(dir_ + "junk.qxd", &out), STATUS_OK);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(GLdqxx_RefreshDefinition(dir_ + "junk.qxd"), STATUS_OK);
}

}  // namespace
