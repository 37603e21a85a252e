// The builder utilities on a view model of the sample extract: fields tied to new dimensions (the
// ties follow the engine's renumbering), a field tied twice, dimensions mapped to fields by name,
// and a build through the view model.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Kutil/kutil.h"
#include "Kview/kview.h"
#include "Ldqxx/ldqxx.h"
#include "Langm/langm.h"
#include "Langm/dlgseam.h"
#include "Langm/msgbox.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Query/query.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbislang.h"
#include "Samples/extractgen.h"
#include "support/testenv.h"

namespace {

class KutilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    previous_ = GLangm_SetMessageBoxes(&boxes_);
    dir_ = testenv::NewDir("kutil");
    ASSERT_EQ(GSamples_MakeExtract(dir_, 300), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    ASSERT_EQ(GOrbis_CreateTable(dir_ + "/work.qxt", &table_, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
    ASSERT_EQ(vm_.LoadBuildDefinition(dir_ + "/person.qxx"), STATUS_OK);
  }
  void TearDown() override {
    (void)GOrbis_StopEngine();
    GLangm_SetMessageBoxes(previous_);
    (void)GLangm_Unload();
  }
  // Each dimension's name and the field the definition ties to it.
  std::vector<std::string> Ties() {
    std::vector<std::string> out;
    std::int32_t n = 0;
    EXPECT_EQ(vm_.GetDimensionCount(&n), STATUS_OK);
    GBuildDefinition* def = nullptr;
    EXPECT_EQ(vm_.GetBuildDefinition(&def), STATUS_OK);
    for (std::int32_t d = 0; d < n; ++d) {
      std::string name, field;
      bool has = false;
      EXPECT_EQ(vm_.GetDimensionName(d, &name), STATUS_OK);
      EXPECT_EQ(def->GetDimensionField(d, &field, &has), STATUS_OK);
      out.push_back(name + "=" + (has ? field : "-"));
    }
    EXPECT_EQ(vm_.ReleaseBuildDefinition(&def), STATUS_OK);
    return out;
  }
  // Each dimension's code file link as "field=file" (a saved build definition names it), which
  // must be the code file of the field tied to it; the places after the dimensions have none.
  void ExpectLinksFollowTheTies() {
    std::int32_t n = 0;
    ASSERT_EQ(vm_.GetDimensionCount(&n), STATUS_OK);
    GBuildDefinition* def = nullptr;
    ASSERT_EQ(vm_.GetBuildDefinition(&def), STATUS_OK);
    for (std::int32_t d = 0; d < GBLDDEF_MAX_DIMENSIONS; ++d) {
      std::string field, want;
      bool has = false;
      if (d < n) {
        EXPECT_EQ(def->GetDimensionField(d, &field, &has), STATUS_OK);
        SourceFieldEntry* entry = nullptr;
        if (has && def->FindSourceField(field, &entry) == STATUS_OK) want = entry->codeFile;
      }
      EXPECT_EQ(field + "=" + def->GetDimensionLink(d).path, field + "=" + want) << "dimension " << d;
    }
    EXPECT_EQ(vm_.ReleaseBuildDefinition(&def), STATUS_OK);
  }

  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxes* previous_ = nullptr;
  std::string dir_;
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
};

TEST_F(KutilTest, TiesFollowTheDimensionsWhereverTheyAreInserted) {
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "SEX", 0, 0, 1, 0), STATUS_OK);
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "REGION", 0, 0, 0, 0), STATUS_OK);
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "YEAR", 0, 0, 0, 0), STATUS_OK);
  std::vector<std::string> ties = Ties();
  std::sort(ties.begin(), ties.end());
  // The dimensions take their names from the fields' code files.
  EXPECT_EQ(ties, (std::vector<std::string>{"Region=REGION", "Sex=SEX", "Year=YEAR"}));
  ExpectLinksFollowTheTies();
  // The items of the field's code file and a total item.
  bool found = false;
  std::int32_t d = -1, items = 0;
  ASSERT_EQ(vm_.FindDimensionByName("Region", &found, &d), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemCount(table_, d, &items), STATUS_OK);
  EXPECT_EQ(items, 11);
  // A field that feeds a dimension already is refused with warning 8293, nothing changes.
  EXPECT_EQ(GKutil_InsertFieldDimension(&vm_, "SEX", 0, 0, 2, 0), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find("SEX"), std::string::npos);
  std::int32_t n = 0;
  ASSERT_EQ(vm_.GetDimensionCount(&n), STATUS_OK);
  EXPECT_EQ(n, 3);
}

// A field without a code file keeps the dimension type and periodicity it is given, inserted or
// taking another dimension's place.
TEST_F(KutilTest, AFieldDimensionTakesTheTypeAndPeriodicityGiven) {
  GBuildDefinition* def = nullptr;
  ASSERT_EQ(vm_.GetBuildDefinition(&def), STATUS_OK);
  for (const char* name : {"YEAR", "SEX"}) {
    SourceFieldEntry* field = nullptr;
    ASSERT_EQ(def->FindSourceField(name, &field), STATUS_OK);
    field->hasCodeFile = false;
    field->codeFile.clear();
  }
  ASSERT_EQ(vm_.ReleaseBuildDefinition(&def), STATUS_OK);
  const auto typeOf = [this](std::int32_t d) {
    std::int32_t type = -1, periodicity = 0;
    EXPECT_EQ(vm_.GetDimensionType(d, &type), STATUS_OK);
    if (type == ORBIS_DIM_TIME_SERIES) {
      EXPECT_EQ(GOrbis_GetPeriodicity(table_, &periodicity), STATUS_OK);
    }
    return std::to_string(type) + "/" + std::to_string(periodicity);
  };
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "YEAR", ORBIS_DIM_TIME_SERIES, 4, 0, 0), STATUS_OK);
  EXPECT_EQ(typeOf(0), "2/4");
  ASSERT_EQ(GKutil_ReplaceDimensionWithField(&vm_, "SEX", ORBIS_DIM_TIME_SERIES, 12, 0, 0), STATUS_OK);
  EXPECT_EQ(typeOf(0), "2/12");
  EXPECT_EQ(Ties(), (std::vector<std::string>{"SEX=SEX"}));
}

TEST_F(KutilTest, TiesFollowTheDimensionsAfterOneTakenAway) {
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "REGION", 0, 0, 0, 0), STATUS_OK);
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "SEX", 0, 0, 1, 0), STATUS_OK);
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "YEAR", 0, 0, 2, 0), STATUS_OK);
  std::vector<std::string> ties = Ties();
  ASSERT_EQ(ties.size(), 3u);
  // The first of the three goes: the two after it move down with their fields, the old last place
  // is untied.
  const std::string gone = ties[0];
  ASSERT_EQ(GKutil_DeleteFieldDimension(&vm_, 0), STATUS_OK);
  EXPECT_EQ(Ties(), (std::vector<std::string>{ties[1], ties[2]}));
  ExpectLinksFollowTheTies();
  GBuildDefinition* def = nullptr;
  ASSERT_EQ(vm_.GetBuildDefinition(&def), STATUS_OK);
  std::string field;
  bool has = true;
  ASSERT_EQ(def->GetDimensionField(2, &field, &has), STATUS_OK);
  EXPECT_FALSE(has) << field;
  EXPECT_TRUE(def->IsModified());
  // Once built the table keeps its dimensions, and the definition its ties.
  ASSERT_EQ(GKutil_BuildAndRefreshView(&vm_, nullptr, def, false), STATUS_OK);
  ASSERT_EQ(vm_.ReleaseBuildDefinition(&def), STATUS_OK);
  ties = Ties();
  EXPECT_NE(GKutil_DeleteFieldDimension(&vm_, 0), STATUS_OK);
  EXPECT_EQ(Ties(), ties);
}

TEST_F(KutilTest, DimensionsAreMappedToFieldsByName) {
  ASSERT_EQ(GOrbis_InsertDimension(table_, "Region", 0), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(table_, "Nothing", 1), STATUS_OK);
  GBuildDefinition* def = nullptr;
  ASSERT_EQ(vm_.GetBuildDefinition(&def), STATUS_OK);
  ASSERT_EQ(GKutil_MapDimensionsToFields(table_, def), STATUS_OK);
  std::string field;
  bool has = false;
  ASSERT_EQ(def->GetDimensionField(0, &field, &has), STATUS_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(field, "REGION");
  ASSERT_EQ(def->GetDimensionField(1, &field, &has), STATUS_OK);
  EXPECT_FALSE(has);
  ASSERT_EQ(vm_.ReleaseBuildDefinition(&def), STATUS_OK);
}

// A data file that is not there is named in the build's message.
TEST_F(KutilTest, ABuildFromAMissingDataFileNamesIt) {
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "REGION", 0, 0, 0, 0), STATUS_OK);
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "SEX", 0, 0, 1, 0), STATUS_OK);
  GBuildDefinition* def = nullptr;
  ASSERT_EQ(vm_.GetBuildDefinition(&def), STATUS_OK);
  def->readerName = "QXTEXT.DLL";
  def->recordLengthMode = GBLDDEF_ENDS_CRLF;
  def->sourceDataPath = dir_ + "/gone.txt";
  def->SetKind(GBLDDEF_DATA_SOURCE);
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  EXPECT_EQ(GKutil_BuildAndRefreshView(&vm_, nullptr, def, false), STATUS_NFILE_NOT_FOUND);
  std::string pending;
  EXPECT_EQ(GLog_GetMessage(&pending), STATUS_OK);
  EXPECT_EQ(pending, "The file " + dir_ + "/gone.txt does not exist.");
  ASSERT_EQ(vm_.ReleaseBuildDefinition(&def), STATUS_OK);
}

TEST_F(KutilTest, ABuildThroughTheViewModelFillsTheTable) {
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "REGION", 0, 0, 0, 0), STATUS_OK);
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "SEX", 0, 0, 1, 0), STATUS_OK);
  GBuildDefinition* def = nullptr;
  ASSERT_EQ(vm_.GetBuildDefinition(&def), STATUS_OK);
  ASSERT_EQ(GKutil_BuildAndRefreshView(&vm_, nullptr, def, false), STATUS_OK);
  ASSERT_EQ(vm_.ReleaseBuildDefinition(&def), STATUS_OK);
  std::vector<GSamplesPerson> people;
  ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, 300, &people), STATUS_OK);
  double weights = 0;
  for (const GSamplesPerson& p : people) weights += p.weight;
  // The grand total: both total items (the last slot of each dimension).
  bool found = false;
  std::int32_t region = -1, sex = -1;
  ASSERT_EQ(vm_.FindDimensionByName("Region", &found, &region), STATUS_OK);
  ASSERT_EQ(vm_.FindDimensionByName("Sex", &found, &sex), STATUS_OK);
  std::int32_t items[2] = {};
  items[region] = 10;
  items[sex] = 2;
  const std::int32_t* lists[2] = {&items[0], &items[1]};
  double value = 0;
  std::uint8_t missing = 1;
  ASSERT_EQ(GOrbis_ReadCellsAt(table_, nullptr, 1, lists, &value, &missing), STATUS_OK);
  EXPECT_EQ(missing, 0);
  EXPECT_DOUBLE_EQ(value, weights);
  std::string title;
  ASSERT_EQ(GOrbis_GetTableTitle(table_, GLANG_ENGLISH, &title, 256), STATUS_OK);
  EXPECT_NE(title.find("(person)"), std::string::npos) << title;
}

TEST_F(KutilTest, TheStructureFileIsWrittenOnlyWhenItSaysMore) {
  GBuildDefinition def;
  def.SetKind(GBLDDEF_EXTRACT);
  SourceFieldEntry* field = nullptr;
  ASSERT_EQ(def.AddSourceField("A", "Coded", "0", "0", "0", "", "", dir_, 0, 0, &field, false), STATUS_OK);
  GRecordingDialogs dialogs;
  GFileDialogsScope scope(&dialogs);
  // Default kind, no texts, no code file: nothing asked, nothing written.
  ASSERT_EQ(GKutil_SaveSourceStructure(&def, false), STATUS_OK);
  EXPECT_TRUE(dialogs.shown().empty());
  EXPECT_TRUE(def.GetStructurePath().empty());
  // A code file says more: the name is asked (no path yet); Cancel gives 2 and writes nothing.
  field->codeFile = dir_ + "/person_region.qxd";
  dialogs.QueueCancel();
  EXPECT_EQ(GKutil_SaveSourceStructure(&def, false), STATUS_CANCELLED);
  EXPECT_TRUE(def.GetStructurePath().empty());
  dialogs.QueuePath(dir_ + "/a.qxs");
  ASSERT_EQ(GKutil_SaveSourceStructure(&def, false), STATUS_OK);
  EXPECT_EQ(def.GetStructurePath(), dir_ + "/a.qxs");
  EXPECT_NE(testenv::ReadFile(dir_ + "/a.qxs").find("A=,,,,,person_region.qxd,"), std::string::npos);
  // Once it has a writable path, it is not asked again.
  ASSERT_EQ(GKutil_SaveSourceStructure(&def, false), STATUS_OK);
  EXPECT_EQ(dialogs.shown().size(), 2u);
}

TEST_F(KutilTest, CodeFilesGiveTheirDimensionType) {
  std::int32_t type = -1, periodicity = -1;
  ASSERT_EQ(GKutil_GetCodeFileDimensionInfo(dir_ + "/person_region.qxd", &type, &periodicity), STATUS_OK);
  EXPECT_EQ(type, 0);
  ASSERT_EQ(GKutil_GetCodeFileDimensionInfo(dir_ + "/codes.csv", &type, &periodicity), STATUS_OK);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(GKutil_GetCodeFileDimensionInfo(dir_ + "/work.qxt", &type, &periodicity), STATUS_FAILURE);
}

}  // namespace

namespace {

TEST_F(KutilTest, ANumericFieldSummedInTheCellsMakesTheSeriesAndItsDimension) {
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "REGION", 0, 0, 0, 0), STATUS_OK);
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "SEX", 0, 0, 1, 0), STATUS_OK);
  // The unit chooser is offered the first free method with an empty name; the user names it.
  std::vector<std::int32_t> offered;
  const GKutilUnitChooser chooser = [&](const GBuildDefinition*, const std::string& field, std::string* name,
                                        std::int32_t* method) -> Status {
    EXPECT_EQ(field, "INCOME");
    EXPECT_TRUE(name->empty());
    offered.push_back(*method);
    *name = "INC" + std::to_string(*method);
    return STATUS_OK;
  };
  std::int32_t axis = -1, position = -1;
  ASSERT_EQ(GKutil_AddDimensionForField(&vm_, "INCOME", &axis, &position, chooser), STATUS_OK);
  // The new series (text 7280) on the page axis, fed by the series, with the member as its item.
  EXPECT_EQ(axis, 2);
  EXPECT_EQ(position, 0);
  std::vector<std::string> ties = Ties();
  std::sort(ties.begin(), ties.end());
  EXPECT_EQ(ties, (std::vector<std::string>{"Measures=Measures", "Region=REGION", "Sex=SEX"}));
  bool found = false;
  std::int32_t d = -1, items = 0;
  ASSERT_EQ(vm_.FindDimensionByName("Measures", &found, &d), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemCount(table_, d, &items), STATUS_OK);
  EXPECT_EQ(items, 1);
  // A second drop adds a member to the same series with the next free method.
  ASSERT_EQ(GKutil_AddDimensionForField(&vm_, "INCOME", &axis, &position, chooser), STATUS_OK);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_NE(offered[0], offered[1]);
  ASSERT_EQ(GOrbis_GetItemCount(table_, d, &items), STATUS_OK);
  EXPECT_EQ(items, 2);
  std::int32_t n = 0;
  ASSERT_EQ(vm_.GetDimensionCount(&n), STATUS_OK);
  EXPECT_EQ(n, 3);
  // A cancelled chooser changes nothing.
  const GKutilUnitChooser cancel = [](const GBuildDefinition*, const std::string&, std::string*,
                                      std::int32_t*) -> Status { return STATUS_CANCELLED; };
  EXPECT_EQ(GKutil_AddDimensionForField(&vm_, "INCOME", &axis, &position, cancel), STATUS_CANCELLED);
  ASSERT_EQ(GOrbis_GetItemCount(table_, d, &items), STATUS_OK);
  EXPECT_EQ(items, 2);
}

}  // namespace

namespace {

TEST_F(KutilTest, DeletingAFieldWritesTheDefinitionFirstAndDeletesOnlyItsOwnDataFile) {
  ASSERT_EQ(GKutil_InsertFieldDimension(&vm_, "REGION", 0, 0, 0, 0), STATUS_OK);
  GBuildDefinition* def = nullptr;
  ASSERT_EQ(vm_.GetBuildDefinition(&def), STATUS_OK);
  const std::string qxx = dir_ + "/person.qxx";
  // A field the table uses stays, with its file; the pending message says why.
  EXPECT_EQ(GMarvix_DeleteExtractField(&vm_, def, "REGION", qxx), STATUS_FAILURE);
  EXPECT_TRUE(testenv::FileExists(dir_ + "/person_region.qxd"));
  std::string why;
  ASSERT_EQ(GLog_GetMessage(&why), STATUS_OK);
  EXPECT_EQ(why, "The field REGION is used by the table, so it cannot be deleted. Take it out of the table first.");
  EXPECT_NE(GMarvix_DeleteExtractField(&vm_, def, "NOSUCH", qxx), STATUS_OK);
  (void)GLog_Clear();

  ASSERT_EQ(GMarvix_DeleteExtractField(&vm_, def, "SEX", qxx), STATUS_OK);
  EXPECT_FALSE(testenv::FileExists(dir_ + "/person_sex.qxd"));
  EXPECT_TRUE(boxes_.boxes().empty());
  GBuildDefinition saved;
  ASSERT_EQ(GLdqxx_LoadDefinition(qxx, &saved), STATUS_OK);
  SourceFieldEntry* field = nullptr;
  EXPECT_NE(saved.FindSourceField("SEX", &field), STATUS_OK);
  (void)GLog_Clear();

  // A field whose data file is not one of this extract's (here: a file of the user's that the
  // definition was pointed at): the entry goes, the file stays and the warning names it.
  const std::string foreign = dir_ + "/notes.txt";
  testenv::WriteFile(foreign, "the user's own file");
  ASSERT_EQ(def->FindSourceField("YEAR", &field), STATUS_OK);
  field->codeFile = foreign;
  ASSERT_EQ(GMarvix_DeleteExtractField(&vm_, def, "YEAR", qxx), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(foreign), "the user's own file");
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find(foreign), std::string::npos) << boxes_.boxes()[0].text;
  EXPECT_TRUE(testenv::FileExists(dir_ + "/person_year.qxd"));
  ASSERT_EQ(vm_.ReleaseBuildDefinition(&def), STATUS_OK);
}

TEST_F(KutilTest, AFieldTheQueryConstrainsIsNotDeletedUntilItsConstraintsAreGone) {
  GBuildDefinition* def = nullptr;
  ASSERT_EQ(vm_.GetBuildDefinition(&def), STATUS_OK);
  const std::string qxx = dir_ + "/person.qxx";
  GQuery* query = nullptr;
  ASSERT_EQ(def->GetQuery(&query), STATUS_OK);
  // SEX constrained in the second of two groups only.
  GQueryGroup first, second;
  ASSERT_EQ(first.CreateInQuery(*query), STATUS_OK);
  ASSERT_EQ(second.CreateInQuery(*query), STATUS_OK);
  GQueryConstraint region, sex;
  ASSERT_EQ(region.CreateFromDataFile(first, "REGION", dir_ + "/person_region.qxd"), STATUS_OK);
  ASSERT_EQ(sex.CreateFromDataFile(second, "SEX", dir_ + "/person_sex.qxd"), STATUS_OK);

  // The name as the user may type it, in another case, finds the field and its constraint alike.
  for (const std::string name : {"SEX", "sex"}) {
    EXPECT_EQ(GMarvix_DeleteExtractField(&vm_, def, name, qxx), STATUS_FAILURE) << name;
    std::string why;
    ASSERT_EQ(GLog_GetMessage(&why), STATUS_OK);
    EXPECT_EQ(why, "The field " + name + " is used by the query, so it cannot be deleted. Take it out of the query first.");
    (void)GLog_Clear();
  }
  EXPECT_TRUE(testenv::FileExists(dir_ + "/person_sex.qxd"));
  SourceFieldEntry* field = nullptr;
  EXPECT_EQ(def->FindSourceField("SEX", &field), STATUS_OK);
  GBuildDefinition saved;
  ASSERT_EQ(GLdqxx_LoadDefinition(qxx, &saved), STATUS_OK);
  EXPECT_EQ(saved.FindSourceField("SEX", &field), STATUS_OK);
  std::int32_t count = 0;
  ASSERT_EQ(second.GetConstraintCount(&count), STATUS_OK);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(boxes_.boxes().empty());

  // Once its constraint is gone the field goes with its data file; the other constraint stays.
  ASSERT_EQ(sex.Remove(), STATUS_OK);
  ASSERT_EQ(GMarvix_DeleteExtractField(&vm_, def, "SEX", qxx), STATUS_OK);
  EXPECT_FALSE(testenv::FileExists(dir_ + "/person_sex.qxd"));
  EXPECT_EQ(GMarvix_DeleteExtractField(&vm_, def, "REGION", qxx), STATUS_FAILURE);
  EXPECT_TRUE(testenv::FileExists(dir_ + "/person_region.qxd"));
  (void)GLog_Clear();
  ASSERT_EQ(vm_.ReleaseBuildDefinition(&def), STATUS_OK);
}

}  // namespace
