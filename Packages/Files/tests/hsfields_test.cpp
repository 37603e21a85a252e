/*
 * Tests the field visibility list and GMarvix_ApplyFieldVisibility on a generated population
 * table. SetUp adds a language-1 text field to dimension 0, makes Area label nothing and attaches
 * a view model on dimension 0. A GFieldVisibilityList is built from the view, and apply is given
 * one shown flag per listed field, in list order. A refusal returns STATUS_CANCELLED and records
 * one message box. Hidden reads the flag in the view, while the second test reads the table's own
 * flag to show that the table is left alone.
 */
#include "Files/hsfields.h"

#include <gtest/gtest.h>

#include <memory>

#include "Dimf/dimf.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Langm/msgbox.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

namespace {

class FieldVisibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language texts must be loaded, because the refusal messages are compared with
    // GLangm_GetText.
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    // Every message box goes to boxes_ instead of a window; the previous boxes are kept so
    // TearDown can put them back.
    previous_ = GLangm_SetMessageBoxes(&boxes_);
    path_ = testenv::NewDir("fields") + "/" + GSAMPLES_POPULATION_FILE;
    ASSERT_EQ(GSamples_MakePopulation(path_), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(path_, 0, &table_), STATUS_OK);
    // An English label of Region's items besides the language-free Name.
    std::int32_t field = 0;
    ASSERT_EQ(GOrbis_AddField(table_, 0, "English", ORBIS_FIELD_TEXT, &field), STATUS_OK);
    // Tying the new field to language 1, the language set above, gives the table a language field
    // besides the language-free Name.
    ASSERT_EQ(GOrbis_SetFieldLanguage(table_, 0, field, 1), STATUS_OK);
    // Area labels nothing.
    ASSERT_EQ(GOrbis_FindFieldByName(table_, 0, "Area", &field), STATUS_OK);
    // Without its label flag, Area is a shown field that labels nothing, which is what the third
    // refused case needs.
    ASSERT_EQ(GOrbis_SetFieldLabel(table_, 0, field, false), STATUS_OK);
    vm_ = std::make_unique<GViewModel>();
    ASSERT_EQ(vm_->AttachTable(table_), STATUS_OK);
    ASSERT_EQ(vm_->SetCurrentDimension(0), STATUS_OK);
  }
  void TearDown() override {
    (void)vm_->ReleaseTableData();
    vm_.reset();
    EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    (void)GOrbis_StopEngine();
    GLangm_SetMessageBoxes(previous_);
    (void)GLangm_Unload();
  }
  std::vector<std::string> Names(const GFieldVisibilityList& list) {
    int n = 0;
    // If the count fails, n stays 0 and an empty list comes back, so the size assertion reports
    // the failure.
    EXPECT_EQ(list.GetCount(&n), STATUS_OK);
    std::vector<std::string> out(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(list.GetName(i, &out[static_cast<std::size_t>(i)]), STATUS_OK);
    return out;
  }
  bool Hidden(const std::string& name) {
    GDimField f;
    EXPECT_EQ(vm_->FindItemFieldByName(0, name, &f), STATUS_OK);
    bool hidden = false;
    EXPECT_EQ(f.IsHidden(&hidden), STATUS_OK);
    return hidden;
  }

  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxes* previous_ = nullptr;
  std::string path_;
  TableHandle table_ = ORBIS_NO_TABLE;
  std::unique_ptr<GViewModel> vm_;
};

TEST_F(FieldVisibilityTest, RefusedChoicesKeepTheDialogAndCancelPutsTheFlagsBack) {
  GFieldVisibilityList working, saved;
  ASSERT_EQ(working.Build(vm_.get(), 0), STATUS_OK);
  ASSERT_EQ(saved.Build(vm_.get(), 0), STATUS_OK);
  const std::vector<std::string> names = Names(working);
  // Only the last three positions are checked by name; the added English field is listed last.
  ASSERT_EQ(names.size(), 4u) << testing::PrintToString(names);
  EXPECT_EQ(names[1], "Name");
  EXPECT_EQ(names[2], "Area");
  EXPECT_EQ(names[3], "English");

  struct Case {
    std::vector<bool> shown;
    TextId refusal;
  };
  // Each row is a set of flags that apply must refuse, and the message text tells which rule
  // refused it.
  const Case cases[] = {
      {{false, false, false, false}, HSF_TEXT_NOTHING_CHOSEN},
      {{false, false, false, true}, HSF_TEXT_LANGUAGE_WITHOUT_FIELD},  // only an English field
      {{false, false, true, false}, HSF_TEXT_LANGUAGE_WITHOUT_LABEL},  // only Area, which labels nothing
  };
  std::size_t boxes = 0;
  for (const Case& c : cases) {
    // The refused flags stay applied in working, which is why Name is still hidden below.
    EXPECT_EQ(GMarvix_ApplyFieldVisibility(vm_.get(), 0, &working, c.shown), STATUS_CANCELLED);
    // Each refusal adds exactly one box, so after the n-th case n boxes have been recorded.
    ASSERT_EQ(boxes_.boxes().size(), ++boxes);
    std::string expected;
    ASSERT_EQ(GLangm_GetText(c.refusal, &expected), STATUS_OK);
    EXPECT_EQ(boxes_.boxes().back().text, expected);
  }
  // The refused flags stay until Cancel puts the opening's back.
  EXPECT_TRUE(Hidden("Name"));
  // saved was built before any change, so applying it restores the flags the view had at opening.
  ASSERT_EQ(saved.Apply(), STATUS_OK);
  EXPECT_FALSE(Hidden("Name"));
  EXPECT_FALSE(Hidden("English"));
}

TEST_F(FieldVisibilityTest, HidingTheLabelFieldMakesAnotherVisibleFieldTheLabel) {
  GFieldVisibilityList working;
  ASSERT_EQ(working.Build(vm_.get(), 0), STATUS_OK);
  std::string before;
  ASSERT_EQ(vm_->GetLabelFieldNameIn(0, 1, &before), STATUS_OK);
  EXPECT_EQ(before, "Name");
  // Position 1 (Name) is false and the rest are true, so only the label field is hidden, and no
  // box is shown.
  ASSERT_EQ(GMarvix_ApplyFieldVisibility(vm_.get(), 0, &working, {true, false, true, true}), STATUS_OK);
  EXPECT_TRUE(boxes_.boxes().empty());
  EXPECT_TRUE(Hidden("Name"));
  std::string after;
  ASSERT_EQ(vm_->GetLabelFieldNameIn(0, 1, &after), STATUS_OK);
  // The test only asserts that the label moved away from Name, not which field took over.
  EXPECT_NE(after, "Name");
  // Shown again, the field is listed again but the substitute stays the label.
  GFieldVisibilityList again;
  ASSERT_EQ(again.Build(vm_.get(), 0), STATUS_OK);
  // A list built after hiding lists Name again, and showing everything does not give the label
  // back to it.
  ASSERT_EQ(GMarvix_ApplyFieldVisibility(vm_.get(), 0, &again, {true, true, true, true}), STATUS_OK);
  EXPECT_FALSE(Hidden("Name"));
  std::string shown;
  ASSERT_EQ(vm_->GetLabelFieldNameIn(0, 1, &shown), STATUS_OK);
  EXPECT_EQ(shown, after);
  // Nothing reached the table.
  std::int32_t field = 0;
  // hidden starts true, so the check also fails if the call never writes it.
  bool hidden = true;
  ASSERT_EQ(GOrbis_FindFieldByName(table_, 0, "Name", &field), STATUS_OK);
  ASSERT_EQ(GOrbis_IsFieldHidden(table_, 0, field, &hidden), STATUS_OK);
  EXPECT_FALSE(hidden);
}

}  // namespace
