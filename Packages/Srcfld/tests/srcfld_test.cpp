// The source field list over the sample extract: all and numeric fields, names in a language,
// selection of a field's code file with its codes, and the unbound and unselected answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Langm/langm.h"
#include "Samples/extractgen.h"
#include "Srcfld/srcfld.h"
#include "support/testenv.h"

namespace {

class SrcfldTest : public ::testing::Test {
 protected:
  // The language texts must be loaded and the engine started before the sample extract's
  // definition can be built in a fresh directory.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    ASSERT_EQ(GSamples_BuildExtractDefinition(testenv::NewDir("srcfld"), &def_), STATUS_OK);
  }
  void TearDown() override {
    // Stopped after each test, so every test starts with a fresh engine.
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  testenv::LogScope log_;
  GBuildDefinition def_;
};

// Drains the cursor from Reset on; the final call with more false adds no name.
std::vector<std::string> Names(GSourceFieldList& list) {
  std::vector<std::string> names;
  EXPECT_EQ(list.Reset(), STATUS_OK);
  bool more = true;
  while (more) {
    std::int32_t index = -1;
    std::string name;
    EXPECT_EQ(list.Next(&more, &index, &name), STATUS_OK);
    if (more) names.push_back(name);
  }
  return names;
}

TEST_F(SrcfldTest, ListsNamesInTheLanguageAndSelectsCodeFiles) {
  GAllSourceFields all;
  TableHandle table = ORBIS_NO_TABLE;
  // Before Attach, the unbound answer takes precedence over the missing selection.
  EXPECT_EQ(all.GetSelectedTable(&table), STATUS_SRCFLD_UNBOUND);
  // Code-file texts with French names and English as fallback: the names below come from the code
  // files.
  ASSERT_EQ(all.AttachEx(&def_, GLANG_FRENCH, GLANG_ENGLISH, GSRCFLD_CODE_FILE_TEXTS), STATUS_OK);
  EXPECT_EQ(all.Attach(&def_, 1, 1), STATUS_SRCFLD_BOUND);
  EXPECT_EQ(Names(all), (std::vector<std::string>{"R\xE9gion", "Sexe", "\xC2ge", "Ann\xE9" "e", "Poids", "Revenu, annuel"}));
  EXPECT_EQ(all.GetSelectedTable(&table), STATUS_SRCFLD_NO_SELECTION);

  ASSERT_EQ(all.Select(0), STATUS_OK);
  // The codes are 10 items; the visitor sets stop on the third, so only "01", "02" and "03" are
  // collected.
  ASSERT_EQ(all.Select(0), STATUS_OK);  // the same field again: its file stays open once
  std::int32_t n = 0;
  ASSERT_EQ(all.GetCodeCount(&n), STATUS_OK);
  EXPECT_EQ(n, 10);
  ASSERT_EQ(all.GetSelectedDataKind(&n), STATUS_OK);
  EXPECT_EQ(n, 1);
  std::vector<std::string> codes;
  bool stop = true;
  ASSERT_EQ(all.ForEachCode(
                [&](std::int32_t, const std::string& code, const std::string&, bool* s) {
                  codes.push_back(code);
                  *s = codes.size() == 3;
                  return STATUS_OK;
                },
                &stop),
            STATUS_OK);
  EXPECT_EQ(codes, (std::vector<std::string>{"01", "02", "03"}));
  // Selecting field 5 closes field 0's code file and opens the yearly income field's file, whose
  // data kind is 2.
  ASSERT_EQ(all.Select(5), STATUS_OK);
  ASSERT_EQ(all.GetSelectedDataKind(&n), STATUS_OK);
  EXPECT_EQ(n, 2);
  std::string unique;
  // Derived from field 5's own name, "Revenu, annuel", cut to 13 characters and given "_1".
  ASSERT_EQ(all.MakeUniqueFieldName(&unique), STATUS_OK);
  EXPECT_EQ(unique, "Revenu, annue_1");

  GNumericSourceFields numeric;
  ASSERT_EQ(numeric.Attach(&def_, GLANG_ENGLISH, GLANG_ENGLISH), STATUS_OK);
  EXPECT_EQ(Names(numeric), (std::vector<std::string>{"Weight", "Income, yearly"}));
  // Index 0 names a field that is not numeric, so the numeric cursor rejects it.
  EXPECT_EQ(numeric.Select(0), STATUS_SRCFLD_BAD_FIELD);
}

TEST_F(SrcfldTest, UniqueNamesKeepThirteenCharactersAndGiveUpAfter99) {
  // The 21-character name keeps its first 13 characters; the sample definition has no source field
  // named "ABCDEFGHIJKLM_1".
  std::string name = "ABCDEFGHIJKLMNOPQRSTU";
  ASSERT_EQ(GSrcfld_MakeUniqueName(def_, &name), STATUS_OK);
  EXPECT_EQ(name, "ABCDEFGHIJKLM_1");
  GBuildDefinition full;
  // Fields a_1 to a_99 occupy every form "A_n" once case is ignored, so the name derived from "A"
  // is empty.
  for (int i = 1; i <= 99; ++i)
    ASSERT_EQ(full.AddSourceField("a_" + std::to_string(i), "Coded", "1", "1", "", "", "", "", 0, 0, nullptr, false),
              STATUS_OK);
  name = "A";
  ASSERT_EQ(GSrcfld_MakeUniqueName(full, &name), STATUS_OK);
  EXPECT_EQ(name, "");
}

}  // namespace
