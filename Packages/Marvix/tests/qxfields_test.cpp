/*
 * Tests the shell's field and view helpers on sample tables. These helpers copy a dimension's
 * fields and one item's field values between tables, read a view's document name and title, and
 * reset its language. SetUp writes the population and monthly samples into a new folder. Each test
 * calls Open to get the two read-only sources and two new long-format targets. TearDown closes
 * only the handles that were opened before it stops the engine. Field and Value look a field up by
 * name and read an item's text, reporting failures as non-fatal expectations.
 */
#include <gtest/gtest.h>

#include "Dimf/dimf.h"
#include "Kview/kview.h"
#include "Langm/langm.h"
#include "Marvix/qxfields.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbisview.h"
#include "Samples/samplegen.h"
#include "Tscalc/tscalc.h"
#include "support/testenv.h"

namespace {

// The shell's field and view utilities on the two small sample tables.
class ShellFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("fields");
    ASSERT_EQ(GSamples_MakePopulation(dir_ + "/" + GSAMPLES_POPULATION_FILE), STATUS_OK);
    ASSERT_EQ(GSamples_MakeMonthly(dir_ + "/" + GSAMPLES_MONTHLY_FILE), STATUS_OK);
  }
  void TearDown() override {
    // Handles still ORBIS_NO_TABLE are skipped, so a test that failed before or inside Open still
    // cleans up.
    for (TableHandle* h : {&population_, &monthly_, &target_, &plain_}) {
      if (*h != ORBIS_NO_TABLE) {
        EXPECT_EQ(GOrbis_CloseTable(h), STATUS_OK);
      }
    }
    (void)GOrbis_StopEngine();
    (void)GLangm_Unload();
  }
  void Open() {
    ASSERT_EQ(GOrbis_OpenTable(dir_ + "/" + GSAMPLES_POPULATION_FILE, ORBIS_OPEN_READ_ONLY, &population_), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(dir_ + "/" + GSAMPLES_MONTHLY_FILE, ORBIS_OPEN_READ_ONLY, &monthly_), STATUS_OK);
    ASSERT_EQ(GOrbis_CreateTable(dir_ + "/target.qxt", &target_, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_CreateTable(dir_ + "/plain.qxt", &plain_, ORBIS_FORMAT_LONG), STATUS_OK);
  }
  // A field that is not found keeps -1 and logs its name.
  std::int32_t Field(TableHandle t, std::int32_t d, const std::string& name) {
    std::int32_t f = -1;
    EXPECT_EQ(GOrbis_FindFieldByName(t, d, name, &f), STATUS_OK) << name;
    return f;
  }
  std::string Value(TableHandle t, std::int32_t d, const std::string& field, std::int32_t item) {
    std::string v;
    // The field index comes straight from Field, so a failed lookup passes -1 on. Text is read up
    // to 254 characters.
    EXPECT_EQ(GOrbis_GetItemFieldText(t, &settings_, 0, d, Field(t, d, field), item, &v, 254), STATUS_OK);
    return v;
  }

  testenv::LogScope log_;
  GTsCalc settings_;
  std::string dir_;
  TableHandle population_ = ORBIS_NO_TABLE, monthly_ = ORBIS_NO_TABLE, target_ = ORBIS_NO_TABLE,
              plain_ = ORBIS_NO_TABLE;  // a table without languages
};

TEST_F(ShellFieldsTest, FieldsCopyWithTheirSettingsLabelsAndValuesAndAnExistingFieldStaysUntouched) {
  Open();
  // The target gets every sample language, so label fields can be mapped per language. plain_ gets
  // none.
  for (const GSamplePopulationTexts& t : GSamples_PopulationTexts()) {
    ASSERT_EQ(GOrbis_AddLanguage(target_, t.language), STATUS_OK);
  }
  ASSERT_EQ(GOrbis_InsertDimension(target_, "Region", 0), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(plain_, "Series", 0), STATUS_OK);
  // The target has an "Area" of its own, a text field 7 wide.
  std::int32_t area = 0;
  ASSERT_EQ(GOrbis_AddField(target_, 0, "Area", ORBIS_FIELD_TEXT, &area), STATUS_OK);
  ASSERT_EQ(GOrbis_SetFieldWidth(target_, 0, area, 7), STATUS_OK);

  // The population target already has its own "Area", while plain_ receives every field fresh.
  ASSERT_EQ(GMarvix_CopyDimensionFields(population_, 0, target_, 0), STATUS_OK);
  ASSERT_EQ(GMarvix_CopyDimensionFields(monthly_, 0, plain_, 0), STATUS_OK);

  // Every copied field has the source's settings.
  for (const auto& [source, d, td, name] : {std::tuple{population_, 0, 0, "Name"}, std::tuple{monthly_, 0, 0, "Name"},
                                           std::tuple{monthly_, 0, 0, "Unit"}}) {
    GDimField a, b;
    ASSERT_EQ(a.Load(source, d, Field(source, d, name)), STATUS_OK);
    // Population fields are compared in target_, monthly fields in plain_.
    const TableHandle t = source == population_ ? target_ : plain_;
    ASSERT_EQ(b.Load(t, td, Field(t, td, name)), STATUS_OK);
    std::uint32_t ta = 0, tb = 0, wa = 0, wb = 0;
    bool la = false, lb = false, ha = false, hb = false;
    std::int32_t aa = 0, ab = 0;
    ASSERT_EQ(a.GetType(&ta), STATUS_OK);
    ASSERT_EQ(b.GetType(&tb), STATUS_OK);
    ASSERT_EQ(a.GetWidth(&wa), STATUS_OK);
    ASSERT_EQ(b.GetWidth(&wb), STATUS_OK);
    ASSERT_EQ(a.IsLabel(&la), STATUS_OK);
    ASSERT_EQ(b.IsLabel(&lb), STATUS_OK);
    ASSERT_EQ(a.IsHidden(&ha), STATUS_OK);
    ASSERT_EQ(b.IsHidden(&hb), STATUS_OK);
    ASSERT_EQ(a.GetAlignment(&aa), STATUS_OK);
    ASSERT_EQ(b.GetAlignment(&ab), STATUS_OK);
    // Comparing one tuple reports all five settings together when any of them differ.
    EXPECT_EQ(std::tuple(ta, wa, la, ha, aa), std::tuple(tb, wb, lb, hb, ab)) << name;
  }
  // The existing field kept its type and width.
  std::int32_t type = 0, width = 0;
  ASSERT_EQ(GOrbis_GetFieldType(target_, 0, area, &type), STATUS_OK);
  ASSERT_EQ(GOrbis_GetFieldWidth(target_, 0, area, &width), STATUS_OK);
  EXPECT_EQ(type, ORBIS_FIELD_TEXT);
  EXPECT_EQ(width, 7);
  // The label field of every language is the target's field of the source's label name.
  for (const GSamplePopulationTexts& t : GSamples_PopulationTexts()) {
    std::int32_t label = -1, sourceLabel = -1;
    ASSERT_EQ(GOrbis_GetLabelFieldCompat(target_, 0, t.language, &label), STATUS_OK);
    ASSERT_EQ(GOrbis_GetLabelFieldCompat(population_, 0, t.language, &sourceLabel), STATUS_OK);
    std::string name, sourceName;
    // Names are read up to 16 characters on both sides, so they are compared the same way.
    ASSERT_EQ(GOrbis_GetFieldName(target_, 0, label, &name, 16), STATUS_OK);
    ASSERT_EQ(GOrbis_GetFieldName(population_, 0, sourceLabel, &sourceName, 16), STATUS_OK);
    EXPECT_EQ(name, sourceName) << t.language;
  }

  // Values of one item into another, field by field of the same name.
  std::int32_t item = 0, series = 0;
  ASSERT_EQ(GOrbis_AddItem(target_, 0, "X", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_AddItem(plain_, 0, "S", &series), STATUS_OK);
  // Item 3 of the source's first dimension is copied into the new item, with no calculation
  // settings passed.
  ASSERT_EQ(GMarvix_CopyItemFieldValues(population_, nullptr, 0, 3, target_, 0, item), STATUS_OK);
  ASSERT_EQ(GMarvix_CopyItemFieldValues(monthly_, nullptr, 0, 1, plain_, 0, series), STATUS_OK);
  EXPECT_EQ(Value(target_, 0, "Name", item), GSamples_Regions()[3].label);
  // The target's own text "Area" field, 7 wide, receives the source's area as text.
  EXPECT_EQ(Value(target_, 0, "Area", item), std::to_string(GSamples_RegionArea(3)));
  EXPECT_EQ(Value(plain_, 0, "Name", series), GSamples_Series()[1].label);
  EXPECT_EQ(Value(plain_, 0, "Unit", series), GSamples_SeriesUnit(1));
}

TEST_F(ShellFieldsTest, TheTitleAndDocumentNameFollowTheViewAndItsLanguageResetsToTheFirst) {
  Open();
  const auto texts = GSamples_PopulationTexts();
  ASSERT_GE(texts.size(), 2u);
  GViewModel population, monthly;
  ASSERT_EQ(population.AttachTable(population_), STATUS_OK);
  ASSERT_EQ(monthly.AttachTable(monthly_), STATUS_OK);
  // Switching to the second language makes the title follow it.
  ASSERT_EQ(population.SwitchLanguage(texts[1].language), STATUS_OK);

  std::string name, title;
  ASSERT_EQ(GMarvix_GetTitleAndDocumentName(&population, &name, &title, 255), STATUS_OK);
  EXPECT_EQ(name, GSAMPLES_POPULATION_FILE);
  EXPECT_EQ(title, texts[1].title);
  // A limit of 5 cuts the title to its first five characters.
  ASSERT_EQ(GMarvix_GetTitleAndDocumentName(&population, &name, &title, 5), STATUS_OK);
  EXPECT_EQ(title, std::string(texts[1].title).substr(0, 5));

  LanguageNumber previous = -1, now = -1;
  // The reset returns the language in use before and switches the view to the first language.
  ASSERT_EQ(GMarvix_ResetViewLanguage(&population, &previous), STATUS_OK);
  EXPECT_EQ(previous, texts[1].language);
  ASSERT_EQ(population.GetCurrentLanguage(&now), STATUS_OK);
  EXPECT_EQ(now, texts[0].language);
  ASSERT_EQ(GMarvix_GetTitleAndDocumentName(&population, &name, &title, 255), STATUS_OK);
  EXPECT_EQ(title, texts[0].title);

  // A table without languages keeps its view as it is.
  ASSERT_EQ(GMarvix_ResetViewLanguage(&monthly, &previous), STATUS_OK);
  // With no languages, the previous language comes back as 0.
  EXPECT_EQ(previous, 0);
  // With the table state flag at 1, the document name becomes "Temporary table" instead of the
  // file name; it is set back to 0 afterwards.
  ASSERT_EQ(monthly.SetTableStateFlag(1), STATUS_OK);
  ASSERT_EQ(GMarvix_GetTitleAndDocumentName(&monthly, &name, &title, 255), STATUS_OK);
  EXPECT_EQ(name, "Temporary table");
  ASSERT_EQ(monthly.SetTableStateFlag(0), STATUS_OK);
  // A null window gives null data, and releasing null succeeds.
  EXPECT_EQ(GMarvix_GetWindowData(nullptr, 0), nullptr);
  EXPECT_EQ(GMarvix_ReleaseWindowData(nullptr), STATUS_OK);
  ASSERT_EQ(population.ReleaseTableData(), STATUS_OK);
  ASSERT_EQ(monthly.ReleaseTableData(), STATUS_OK);
}

}  // namespace
