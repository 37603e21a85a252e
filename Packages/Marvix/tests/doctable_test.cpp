#include <gtest/gtest.h>

#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Marvix/viewmodel.h"
#include "Orbis/orbis.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

namespace {

// The document's model answers from the engine until the table view attaches its view model,
// then from the view model; letting go of the table releases the view's data and closes the table.
TEST(DocTableModelTest, AttachesTheViewModelPassesTheTemporaryFlagAndClosesTheTableOnce) {
  testenv::LogScope log;
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  const std::string path = testenv::NewDir("doctable") + "/" + GSAMPLES_POPULATION_FILE;
  ASSERT_EQ(GSamples_MakePopulation(path), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  {
    auto model = GMarvix_MakeDocTableModel();
    model->AttachTable(h);
    EXPECT_EQ(model->Model(), nullptr);
    EXPECT_EQ(model->GetCurrentDimension(), -1);
    ASSERT_EQ(model->AttachView(), STATUS_OK);
    GViewModel* vm = model->Model();
    ASSERT_NE(vm, nullptr);
    ASSERT_EQ(vm->SetCurrentDimension(2), STATUS_OK);
    EXPECT_EQ(model->GetCurrentDimension(), 2);
    // The view's language follows a switch, and a language the table lacks changes nothing.
    ASSERT_EQ(model->SwitchLanguage(2), STATUS_OK);
    LanguageNumber language = 0;
    ASSERT_EQ(model->GetCurrentLanguage(&language), STATUS_OK);
    EXPECT_EQ(language, 2);
    ASSERT_EQ(model->SwitchLanguage(9), STATUS_OK);
    ASSERT_EQ(vm->GetCurrentLanguage(&language), STATUS_OK);
    EXPECT_EQ(language, 2);
    ASSERT_EQ(model->ReleaseTable(), STATUS_OK);
    EXPECT_EQ(model->GetTableHandle(), ORBIS_NO_TABLE);
    EXPECT_EQ(model->Model(), nullptr);
    ASSERT_EQ(model->ReleaseTable(), STATUS_OK);  // nothing left to close
  }
  // A temporary table (one built from an extract and not saved) is told to the view model, whose
  // pages then show no file date or size; saving it clears the flag there too.
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  {
    auto model = GMarvix_MakeDocTableModel();
    model->AttachTable(h);
    model->SetTableStateFlag(true);  // before the view attaches, as a new extract table does
    ASSERT_EQ(model->AttachView(), STATUS_OK);
    std::uint8_t flag = 0;
    ASSERT_EQ(model->Model()->GetTableStateFlag(&flag), STATUS_OK);
    EXPECT_EQ(flag, 1);
    model->SetTableStateFlag(false);
    ASSERT_EQ(model->Model()->GetTableStateFlag(&flag), STATUS_OK);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(model->ReleaseTable(), STATUS_OK);
  }
  bool open = true;
  TableHandle found = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_FindOpenTable(path, &found, &open), STATUS_OK);
  EXPECT_FALSE(open);
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
  (void)GLangm_Unload();
}

// The view model may go on with another table (a merge reopens it, a built extract leaves its view a
// new temporary table): the document's handle follows, and its close closes the new table.
TEST(DocTableModelTest, FollowsTheViewModelToAnotherTable) {
  testenv::LogScope log;
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  const std::string dir = testenv::NewDir("doctable");
  const std::string first = dir + "/" + GSAMPLES_POPULATION_FILE;
  const std::string second = dir + "/second.qxt";
  ASSERT_EQ(GSamples_MakePopulation(first), STATUS_OK);
  ASSERT_EQ(GSamples_MakePopulation(second), STATUS_OK);
  TableHandle a = ORBIS_NO_TABLE;
  TableHandle b = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(first, 0, &a), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(second, 0, &b), STATUS_OK);
  ASSERT_NE(a, b);
  {
    auto model = GMarvix_MakeDocTableModel();
    model->AttachTable(a);
    ASSERT_EQ(model->AttachView(), STATUS_OK);
    ASSERT_EQ(model->Model()->AttachTable(b), STATUS_OK);
    EXPECT_EQ(model->GetTableHandle(), b);
    ASSERT_EQ(model->ReleaseTable(), STATUS_OK);
    EXPECT_EQ(model->GetTableHandle(), ORBIS_NO_TABLE);
  }
  bool open = false;
  TableHandle found = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_FindOpenTable(second, &found, &open), STATUS_OK);
  EXPECT_FALSE(open);
  ASSERT_EQ(GOrbis_FindOpenTable(first, &found, &open), STATUS_OK);
  EXPECT_TRUE(open);  // the table the document let go of is the caller's now
  EXPECT_EQ(GOrbis_CloseTable(&a), STATUS_OK);
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
  (void)GLangm_Unload();
}

}  // namespace
