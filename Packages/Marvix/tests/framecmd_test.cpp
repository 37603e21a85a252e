// The main frame's file utilities on real files: refreshing and recreating extract definitions
// and saving a table in the older format, answered through the dialog and message-box seams.
#include "Marvix/framecmd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Blddef/blddef.h"
#include "Langm/dlgseam.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Ldqxx/ldqxx.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Samples/extractgen.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

namespace {

class FrameFileCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    // The table engine is started as well, because the commands open tables. TearDown expects the
    // stop to succeed, which requires every table to have been closed.
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("framecmd") + "/";
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // Opens the table read-only just to read its format version; -1 comes back if the read fails.
  std::int32_t FormatVersion(const std::string& path) {
    TableHandle t = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
    std::int32_t version = -1;
    EXPECT_EQ(GOrbis_GetFormatVersion(t, &version), STATUS_OK);
    EXPECT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    return version;
  }

  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  // As in the dialog tests, each scope follows its recorder, so it is built after it and torn down
  // before it.
  GMessageBoxesScope boxScope_{&boxes_};
  GRecordingDialogs dialogs_;
  GFileDialogsScope dialogScope_{&dialogs_};
  std::string dir_;
};

TEST_F(FrameFileCommandTest, RefreshAnExtractDefinitionOrRecreateFromADataFile) {
  ASSERT_EQ(GSamples_MakeExtract(dir_, 30), STATUS_OK);
  const std::string qxx = dir_ + GSAMPLES_EXTRACT_FILE;
  // One field data file is removed before the refresh; the refreshed definition is then checked
  // for 5 source fields.
  ASSERT_EQ(std::remove((dir_ + "person_age.qxd").c_str()), 0);

  dialogs_.QueuePath(qxx);
  EXPECT_EQ(GFrameCmd_RefreshExtractDefinitions(GFrameCmd_RefreshDefinitionFiles), STATUS_OK);
  EXPECT_EQ(dialogs_.shown()[0].title, "Refresh Extract Definitions");
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "The extract definitions were refreshed: " + qxx);
  GBuildDefinition def;
  ASSERT_EQ(GLdqxx_LoadDefinition(qxx, &def), STATUS_OK);
  EXPECT_EQ(def.GetSourceFieldCount(), 5);

  // A field data file: the definition of its extract is found in the folder and refreshed.
  boxes_.Clear();
  dialogs_.Clear();
  // Choosing a field data file instead of the definition finds the extract's .qxx in the same
  // folder and refreshes that file.
  dialogs_.QueuePath(dir_ + "person_sex.qxd");
  EXPECT_EQ(GFrameCmd_RefreshExtractDefinitions(GFrameCmd_RefreshDefinitionFiles), STATUS_OK);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "The extract definitions were refreshed: " + qxx);

  // Without a definition of its extract, one is made.
  ASSERT_EQ(std::remove(qxx.c_str()), 0);
  boxes_.Clear();
  dialogs_.Clear();
  dialogs_.QueuePath(dir_ + "person_sex.qxd");
  EXPECT_EQ(GFrameCmd_RefreshExtractDefinitions(GFrameCmd_RefreshDefinitionFiles), STATUS_OK);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "The extract definitions were refreshed: " + dir_ + "pers.qxx");
  ASSERT_EQ(GLdqxx_LoadDefinition(dir_ + "pers.qxx", &def), STATUS_OK);
  EXPECT_EQ(def.GetSourceFieldCount(), 5);
}

TEST_F(FrameFileCommandTest, OlderFormatRewritesTheIdOrWarnsAndLeavesTheFile) {
  const std::string table = dir_ + "pop.qxt";
  ASSERT_EQ(GSamples_MakePopulation(table), STATUS_OK);
  // A freshly made sample has format version 0; the successful save below changes it to 41.
  ASSERT_EQ(FormatVersion(table), 0);
  const std::string copy = dir_ + "long.qxt";
  testenv::WriteFile(copy, testenv::ReadFile(table));
  {
    TableHandle t = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(copy, 0, &t), STATUS_OK);
    // The 61-character English title is set on the copy only, so the original can still be saved
    // in the older format.
    ASSERT_EQ(GOrbis_SetTableTitle(t, GLANG_ENGLISH, std::string(61, 'T')), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
  }

  dialogs_.QueuePath(table);
  int waited = 0;
  // The wait wrapper runs the work exactly once and passes its status through; the count proves
  // the save went through it.
  EXPECT_EQ(GFrameCmd_SaveInOlderFormat([&](const std::function<Status()>& work) {
              ++waited;
              return work();
            }),
            STATUS_OK);
  EXPECT_EQ(waited, 1);
  EXPECT_EQ(dialogs_.shown()[0].title, "Save a Table in the Older Format");
  // Done is said, with the file.
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, table + " was saved in the older format.");
  EXPECT_EQ(FormatVersion(table), 41);
  boxes_.Clear();

  // A title of 61 characters does not fit the short form: warning 1048, the file as it was.
  const std::string before = testenv::ReadFile(copy);
  dialogs_.QueuePath(copy);
  // This call uses the command's default wait argument.
  EXPECT_EQ(GFrameCmd_SaveInOlderFormat(), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].icon, GBoxIcon::Warning);
  EXPECT_EQ(boxes_.boxes()[0].text, "The table could not be saved in the older format.");
  // Both the bytes and the format version are unchanged, so the failed save left no partial
  // rewrite.
  EXPECT_EQ(testenv::ReadFile(copy), before);
  EXPECT_EQ(FormatVersion(copy), 0);

  // Another kind: warning 120, nothing opened.
  boxes_.Clear();
  testenv::WriteFile(dir_ + "notes.txt", "x");
  dialogs_.QueuePath(dir_ + "notes.txt");
  EXPECT_EQ(GFrameCmd_SaveInOlderFormat(), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find("notes.txt"), std::string::npos);
}

}  // namespace
