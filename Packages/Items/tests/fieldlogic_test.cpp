// The OK steps of the field dialogs on the population sample's Region dimension (fields: the
// code, "Name", the label field, and "Area").
#include "Items/fieldlogic.h"

#include <gtest/gtest.h>

#include "Dimf/dimf.h"
#include "Ft/ft.h"
#include "Kview/tests/kview_fixture.h"
#include "Langm/msgbox.h"
#include "Orbis/orbisfmt.h"

namespace {

// Fixture for the field dialogs on dimension 0 of the population sample. It puts language 1 in
// force, attaches the table to vm_ with Region current, and reads the no-language text into none_.
// That text fills the language slot of every add and edit request below.
class FieldDialogsTest : public kviewtest::EngineTest {
 protected:
  // A failed ASSERT here ends SetUp, and gtest then skips the test body, so no test runs against a
  // half-built view.
  void SetUp() override {
    kviewtest::EngineTest::SetUp();
    // The language is set before language_ and none_ are read, so the message texts searched for
    // below come from this language.
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    ASSERT_EQ(GLangm_GetLanguage(&language_), STATUS_OK);
    table_ = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
    ASSERT_EQ(vm_.SetCurrentDimension(0), STATUS_OK);
    ASSERT_EQ(GLangm_GetText(GFIELD_TEXT_NO_LANGUAGE, &none_), STATUS_OK);
  }

  // Asks the table, not the view, so it shows whether a name was really stored.
  bool Has(std::string_view name) {
    bool has = false;
    EXPECT_EQ(GOrbis_HasField(table_, 0, name, &has), STATUS_OK);
    return has;
  }
  // The listed position of a field.
  std::int32_t Listed(std::string_view name) {
    // EXPECT rather than ASSERT: a failed lookup is recorded and the caller still gets p as left.
    std::int32_t p = -1;
    EXPECT_EQ(vm_.FindListedFieldByName(0, name, &p), STATUS_OK);
    return p;
  }
  // Returns an empty string when no box was recorded, so find() gives npos and the EXPECT_NE fails
  // instead of reading past an empty list.
  std::string LastBox() const { return boxes_.boxes().empty() ? "" : boxes_.boxes().back().text; }

  // Members are built in declaration order: boxes_ exists before scope_ routes message boxes to
  // it. They are destroyed in reverse, so scope_ ends before boxes_.
  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxesScope scope_{&boxes_};
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
  LanguageNumber language_{};
  std::string none_;
};

TEST_F(FieldDialogsTest, AddFieldRefusesBadNamesAndAddsAGoodOne) {
  std::string text;
  // The request names the field type by its display name in the current language; ORBIS_FIELD_TEXT
  // gives "text".
  ASSERT_EQ(GFt_GetTypeName(ORBIS_FIELD_TEXT, &text, language_), STATUS_OK);
  struct Case {
    const char* name;
    const char* shows;
  } refused[] = {
      {"_Hidden", "must not start with '_'"},
      {"AVeryLongFieldNam", "longer than 16"},
      {"Area", "exists already"},
      {"", "needs a name"},
      {"   ", "needs a name"},
  };
  // Each bad name must cancel and leave a box containing its phrase. "AVeryLongFieldNam" has 17
  // characters, one over the limit of 16, and a blank name counts as empty.
  for (const Case& c : refused) {
    bool listed = true;
    EXPECT_EQ(GMarvix_AddFieldOk(vm_, {c.name, text, none_, true}, language_, &listed), STATUS_CANCELLED) << c.name;
    EXPECT_NE(LastBox().find(c.shows), std::string::npos) << c.name << ": " << LastBox();
  }
  EXPECT_FALSE(Has("_Hidden"));
  bool listed = false;
  // A good name is stored in the table, reported as listed, and has a position in the view.
  ASSERT_EQ(GMarvix_AddFieldOk(vm_, {"Capital", text, none_, true}, language_, &listed), STATUS_OK);
  EXPECT_TRUE(Has("Capital"));
  EXPECT_TRUE(listed);
  EXPECT_GE(Listed("Capital"), 0);
  // No type chosen.
  EXPECT_EQ(GMarvix_AddFieldOk(vm_, {"Other", "", none_, true}, language_, &listed), STATUS_FAILURE);
  EXPECT_FALSE(Has("Other"));
}

TEST_F(FieldDialogsTest, EditFieldChecksEverythingBeforeWriting) {
  const GFieldFilter filter;
  std::int32_t label = -1;
  ASSERT_EQ(vm_.GetLabelField(0, &label), STATUS_OK);
  GDimField field;
  // The label field's name is kept so the test can check that the refused rename left it in place.
  ASSERT_EQ(vm_.GetNthItemField(0, label, &field, false, false, false), STATUS_OK);
  std::string labelName;
  ASSERT_EQ(field.GetName(&labelName), STATUS_OK);
  const std::int32_t area = Listed("Area");
  // Area must not be the label field, so the cases below rename a plain field.
  ASSERT_NE(area, label);

  // Renaming the label field while clearing its label box: refused before the name is stored.
  EXPECT_EQ(GMarvix_EditFieldOk(vm_, 0, label, filter, {"Renamed", false, true, none_}, language_),
            STATUS_CANCELLED);
  // This refusal uses the error icon, and the table keeps the old name.
  EXPECT_EQ(boxes_.boxes().back().icon, GBoxIcon::Error);
  EXPECT_FALSE(Has("Renamed"));
  EXPECT_TRUE(Has(labelName));

  struct Case {
    const char* name;
    const char* shows;
  } refused[] = {{"_Area", "must not start with '_'"}, {"AVeryLongFieldNam", "longer than 16"}, {"", "needs a name"}};
  for (const Case& c : refused) {
    EXPECT_EQ(GMarvix_EditFieldOk(vm_, 0, area, filter, {c.name, true, true, none_}, language_), STATUS_CANCELLED)
        << c.name;
    EXPECT_NE(LastBox().find(c.shows), std::string::npos) << c.name << ": " << LastBox();
  }
  // Renaming Area to the label field's name is a duplicate and is refused.
  EXPECT_EQ(GMarvix_EditFieldOk(vm_, 0, area, filter, {labelName, true, true, none_}, language_), STATUS_CANCELLED);
  EXPECT_NE(LastBox().find("exists already"), std::string::npos) << LastBox();
  EXPECT_TRUE(Has("Area"));

  // Its own name is accepted; a new name is stored.
  boxes_.Clear();
  // The boxes are cleared first, so the empty check proves that keeping a field's own name shows
  // no message at all.
  EXPECT_EQ(GMarvix_EditFieldOk(vm_, 0, area, filter, {"Area", true, true, none_}, language_), STATUS_OK);
  EXPECT_TRUE(boxes_.boxes().empty());
  // After the rename the table holds the new name only, and the listed position stays the same.
  ASSERT_EQ(GMarvix_EditFieldOk(vm_, 0, area, filter, {"Surface", true, true, none_}, language_), STATUS_OK);
  EXPECT_TRUE(Has("Surface"));
  EXPECT_FALSE(Has("Area"));
  // The view lists the field under its new name.
  EXPECT_EQ(Listed("Surface"), area);
}

}  // namespace
