/*
 * Tests the derived notes commands on a generated population sample opened as a table and attached
 * to a view model. One test edits the notes of a dimension and of one of its items in two
 * languages, then reads the table directly to check that each language kept its own text. The
 * other test checks the length limit for both kinds of note and shows that an empty text removes
 * an item note. The fixture selects interface language 1 before opening the sample and makes
 * dimension 0 current. Teardown releases the table data while the view model still exists.
 */
#include "Derived/notes.h"

#include <gtest/gtest.h>

#include <memory>

#include "Kview/kview.h"
#include "Kview/tests/kview_fixture.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbislang.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

namespace {

class NotesTest : public kviewtest::EngineTest {
 protected:
  void SetUp() override {
    // The base engine fixture must be set up first, before the language is chosen or the sample is
    // opened.
    kviewtest::EngineTest::SetUp();
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    path_ = Path(GSAMPLES_POPULATION_FILE);
    table_ = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE, 0);
    vm_ = std::make_unique<GViewModel>();
    ASSERT_EQ(vm_->AttachTable(table_), STATUS_OK);
    // Dimension 0 is made current here; the second test clears it with -1 to see dimension notes
    // switch off.
    ASSERT_EQ(vm_->SetCurrentDimension(0), STATUS_OK);
  }
  void TearDown() override {
    // The view model lets go of the table data before it is destroyed; the base teardown then runs
    // last, in the reverse order of SetUp.
    if (vm_ != nullptr) (void)vm_->ReleaseTableData();
    vm_.reset();
    kviewtest::EngineTest::TearDown();
  }
  testenv::LogScope log_;
  std::string path_;
  TableHandle table_ = ORBIS_NO_TABLE;
  std::unique_ptr<GViewModel> vm_;
};

TEST_F(NotesTest, DimensionAndItemNotesAreKeptPerLanguage) {
  GNoteEdit edit;
  ASSERT_EQ(GMarvix_PrepareDimensionNotes(vm_.get(), 0, &edit), STATUS_OK);
  // The headings and the note come from the generated sample. The caption is built around the
  // dimension's name.
  EXPECT_EQ(edit.firstHeading, "Region");
  EXPECT_EQ(edit.secondHeading, "Region of residence");
  EXPECT_EQ(edit.note, "Ten regions; R07 was founded in 2004.");
  EXPECT_EQ(edit.caption, "Notes of the dimension Region");
  ASSERT_EQ(GMarvix_StoreDimensionNotes(vm_.get(), 0, "English notes"), STATUS_OK);
  // The current item: the first region.
  ASSERT_EQ(vm_->SetCurrentItem(0, 0), STATUS_OK);
  bool has = false;
  // With an item current, has must come back true.
  ASSERT_EQ(GMarvix_PrepareItemNotes(vm_.get(), 0, &edit, &has), STATUS_OK);
  ASSERT_TRUE(has);
  EXPECT_EQ(edit.firstHeading, "R01");
  // No note has been stored for R01 yet, so the note is empty while the labels are kept.
  EXPECT_TRUE(edit.keepLabels);
  EXPECT_TRUE(edit.note.empty());
  ASSERT_EQ(GMarvix_StoreItemNotes(vm_.get(), 0, "R01 in English"), STATUS_OK);

  // French: its own texts, untouched by the English edits.
  ASSERT_EQ(vm_->SwitchLanguage(2), STATUS_OK);
  // The dimension note stored in English replaced only language 1's text, so language 2 still
  // shows the sample's own note.
  ASSERT_EQ(GMarvix_PrepareDimensionNotes(vm_.get(), 0, &edit), STATUS_OK);
  EXPECT_EQ(edit.firstHeading, "R\xE9gion");
  EXPECT_EQ(edit.note, "Dix r\xE9gions ; R07 a \xE9t\xE9 cr\xE9\xE9" "e en 2004.");
  // R01's English note does not show through in language 2.
  ASSERT_EQ(GMarvix_PrepareItemNotes(vm_.get(), 0, &edit, &has), STATUS_OK);
  EXPECT_TRUE(edit.note.empty());
  ASSERT_EQ(GMarvix_StoreItemNotes(vm_.get(), 0, "R01 en fran\xE7" "ais"), STATUS_OK);

  std::string note;
  // The third argument picks the language, so reading each number directly shows the two notes
  // stored apart.
  ASSERT_EQ(GOrbis_GetItemNote(table_, 0, 1, 0, &note, 32000), STATUS_OK);
  EXPECT_EQ(note, "R01 in English");
  ASSERT_EQ(GOrbis_GetItemNote(table_, 0, 2, 0, &note, 32000), STATUS_OK);
  EXPECT_EQ(note, "R01 en fran\xE7" "ais");
  ASSERT_EQ(GOrbis_GetDimensionNotes(table_, 0, 1, &note, 32001), STATUS_OK);
  EXPECT_EQ(note, "English notes");
}

TEST_F(NotesTest, ANoteOfMoreThan32000CharactersIsRefusedAndTheOldNoteStays) {
  ASSERT_EQ(vm_->SetCurrentItem(0, 1), STATUS_OK);
  // A note of exactly NOTES_MAX_LENGTH characters is accepted. One more character is refused for
  // item and dimension notes alike, and both stored notes stay as they were.
  const std::string full(NOTES_MAX_LENGTH, 'x');
  ASSERT_EQ(GMarvix_StoreItemNotes(vm_.get(), 0, full), STATUS_OK);
  EXPECT_EQ(GMarvix_StoreItemNotes(vm_.get(), 0, full + "y"), NOTES_TOO_LONG);
  EXPECT_EQ(GMarvix_StoreDimensionNotes(vm_.get(), 0, full + "y"), NOTES_TOO_LONG);
  GNoteEdit edit;
  bool has = false;
  ASSERT_EQ(GMarvix_PrepareItemNotes(vm_.get(), 0, &edit, &has), STATUS_OK);
  EXPECT_EQ(edit.note, full);
  ASSERT_EQ(GMarvix_PrepareDimensionNotes(vm_.get(), 0, &edit), STATUS_OK);
  EXPECT_EQ(edit.note, "Ten regions; R07 was founded in 2004.");
  // An empty note removes it.
  ASSERT_EQ(GMarvix_StoreItemNotes(vm_.get(), 0, ""), STATUS_OK);
  ASSERT_EQ(GMarvix_PrepareItemNotes(vm_.get(), 0, &edit, &has), STATUS_OK);
  EXPECT_TRUE(edit.note.empty());
  // Item notes stay enabled after the note is removed. Clearing the current dimension with -1
  // switches dimension notes off.
  EXPECT_TRUE(GMarvix_ItemNotesEnabled(vm_.get()));
  ASSERT_EQ(vm_->SetCurrentDimension(-1), STATUS_OK);
  EXPECT_FALSE(GMarvix_DimensionNotesEnabled(vm_.get()));
}

}  // namespace
