// Filters fitted to a real view: the extract part is offered only while the view has a build
// definition, and an extract's source-field page lists the definition's fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Kview/kview.h"
#include "Kvfilt/kvfplan.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Samples/extractgen.h"
#include "support/testenv.h"

namespace {

// Each test gets a fresh directory holding a generated extract sample and a newly created table
// with one dimension. The language module and the engine are started before the table is created.
// TearDown closes the table only when a handle was obtained, then stops the engine.
class FilterOnView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("kvfview");
    ASSERT_EQ(GSamples_MakeExtract(dir_), STATUS_OK);
    ASSERT_EQ(GOrbis_CreateTable(dir_ + "/t.qxt", &h_, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(h_, "D", 0), STATUS_OK);
  }
  void TearDown() override {
    if (h_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&h_), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  testenv::LogScope log_;
  std::string dir_;
  TableHandle h_ = ORBIS_NO_TABLE;
};

TEST_F(FilterOnView, ExtractPartFollowsTheViewsDefinition) {
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h_), STATUS_OK);
  GViewFilter root;
  // The view has no build definition yet, so fitting leaves the extract part unsupported.
  ASSERT_EQ(root.FitToView(vm, false), STATUS_OK);
  EXPECT_EQ(root.SetExtractFilter(GExtractFilter()), STATUS_KVFILT_PART_NOT_SUPPORTED);
  ASSERT_EQ(vm.LoadBuildDefinition(dir_ + "/" + GSAMPLES_EXTRACT_FILE), STATUS_OK);
  // Fitting again after the definition is loaded makes the extract setter succeed.
  ASSERT_EQ(root.FitToView(vm, false), STATUS_OK);
  EXPECT_EQ(root.SetExtractFilter(GExtractFilter()), STATUS_OK);
}

TEST_F(FilterOnView, SourceFieldsComeFromTheLentDefinition) {
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h_), STATUS_OK);
  std::vector<std::string> fields;
  // Without a lent definition, the source fields are refused whatever the table holds.
  EXPECT_EQ(GFilterTable(h_, GLANG_ENGLISH).GetSourceFields(&fields), STATUS_NOT_SUPPORTED);
  ASSERT_EQ(vm.LoadBuildDefinition(dir_ + "/" + GSAMPLES_EXTRACT_FILE), STATUS_OK);
  GBuildDefinition* def = nullptr;
  ASSERT_EQ(vm.GetBuildDefinition(&def), STATUS_OK);
  const GFilterTable table(h_, GLANG_ENGLISH, def);
  ASSERT_EQ(table.GetSourceFields(&fields), STATUS_OK);
  std::vector<std::string> expected;
  // The expected names follow the sample's field list in order, which is the order GetSourceFields
  // returns.
  for (const GSamplesPersonField& f : GSAMPLES_PERSON_FIELDS) expected.push_back(f.name);
  EXPECT_EQ(fields, expected);
  // The source-field page of every field, as its writer builds it.
  GExtractFilter page;
  GSourceFieldFilter field;
  // The source-field filter has no parts selected, so each field should produce only its bare
  // SourceField entry.
  ASSERT_EQ(page.SetSourceFieldFilter(field), STATUS_OK);
  ASSERT_EQ(page.SelectParts(1), STATUS_OK);
  GViewFilter root;
  ASSERT_EQ(root.SetOption(1), STATUS_OK);
  ASSERT_EQ(root.FitToView(vm, false), STATUS_OK);
  ASSERT_EQ(root.SelectParts(GVIEWFILTER_EXTRACT), STATUS_OK);
  ASSERT_EQ(root.SetExtractFilter(page), STATUS_OK);
  std::vector<GFilterEntry> entries;
  ASSERT_EQ(GKvfilt_ListContents(root, table, &entries), STATUS_OK);
  std::vector<std::string> listed;
  for (const GFilterEntry& e : entries) {
    EXPECT_EQ(e.section, GFilterSection::SourceField);
    listed.push_back(e.field);
  }
  EXPECT_EQ(listed, expected);
  // The definition obtained through GetBuildDefinition is handed back to the view model.
  ASSERT_EQ(vm.ReleaseBuildDefinition(&def), STATUS_OK);
}

}  // namespace
