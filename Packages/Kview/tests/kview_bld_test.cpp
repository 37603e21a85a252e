// The view's build definition (lent out and given back, loaded from the sample extract, asked
// which fields it uses, used to fill dimensions and to start over with a new table) and the
// refilling of a dimension from a file, which keeps the dimension as it was until the copy is done.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include "Blddef/blddef.h"
#include "Jdate/jdate.h"
#include "Kview/tests/kview_fixture.h"
#include "Orbis/orbisval.h"
#include "Nodex/nodex.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"
#include "Map/mapfns.h"
#include "Orbis/orbiscopy.h"
#include "Orbisu/orbisu.h"
#include "Samples/extractgen.h"
#include "Samples/mapgen.h"

namespace {

using kviewtest::Visible;
using V = std::vector<std::int32_t>;

// Returns the codes of dimension d in slot order, for comparisons. Every allocated slot is tried,
// and a slot whose code cannot be read is skipped, so the list holds only readable items.
std::vector<std::string> Codes(TableHandle h, std::int32_t d) {
  std::vector<std::string> out;
  std::int32_t slots = 0;
  EXPECT_EQ(GOrbis_GetAllocatedItemCount(h, d, &slots), STATUS_OK);
  for (std::int32_t i = 0; i < slots; ++i) {
    std::string code;
    if (GOrbis_GetItemCodeText(h, d, 0, i, &code, 64) == STATUS_OK) out.push_back(code);
  }
  return out;
}

// Returns the table's languages in the order the walk reports them. The lambda captures nothing,
// so it can be passed as a function pointer, with out as its user data.
std::vector<LanguageNumber> Languages(TableHandle h) {
  std::vector<LanguageNumber> out;
  bool stop = false;
  EXPECT_EQ(GOrbis_ForEachLanguage(
                h,
                [](LanguageNumber l, void* user, bool*) -> Status {
                  static_cast<std::vector<LanguageNumber>*>(user)->push_back(l);
                  return STATUS_OK;
                },
                &out, &stop),
            STATUS_OK);
  return out;
}

// The names of the files in a folder ending in the extension.
std::vector<std::string> FilesEndingIn(const std::string& folder, const std::string& extension) {
  // Returns an empty list when the folder cannot be opened. "." and ".." are read like any other
  // name.
  std::vector<std::string> out;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() >= extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
      out.push_back(name);
  }
  ::closedir(dir);
  return out;
}

// True when stat succeeds on the path.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

class ViewModelDefinition : public kviewtest::EngineTest {
 protected:
  // Every test in the fixture starts with the sample extract written to the test folder.
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(GSamples_MakeExtract(dir_), STATUS_OK);
  }
  std::string Extract() const { return Path(GSAMPLES_EXTRACT_FILE); }
  // The sample extract's data file of a field ("region" for REGION).
  std::string FieldFile(const char* field) const { return Path(std::string("person_") + field + ".qxd"); }

  // The view's definition, lent and given back at once.
  static GBuildDefinition* Definition(GViewModel& vm) {
    // Returns the lent pointer. Release sets the pointer it is given to null, so a copy is
    // released and def stays usable for as long as the view keeps the definition.
    GBuildDefinition* def = nullptr;
    EXPECT_EQ(vm.GetBuildDefinition(&def), STATUS_OK);
    GBuildDefinition* back = def;
    EXPECT_EQ(vm.ReleaseBuildDefinition(&back), STATUS_OK);
    return def;
  }
};

// Covers the loan protocol. With no definition, loans and returns fail. Loans can be nested, each
// loan fills in the output path and the state flag, and a definition cannot be replaced while it
// is lent.
TEST_F(ViewModelDefinition, LendingCountsUsesAndFillsThePath) {
  const TableHandle h = MakeTable("t.qxt", {2, 3}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  GBuildDefinition* def = nullptr;
  bool has = true;
  ASSERT_EQ(vm.HasBuildDefinition(&has), STATUS_OK);
  EXPECT_FALSE(has);
  EXPECT_EQ(vm.GetBuildDefinition(&def), KVIEW_NO_DEFINITION);
  EXPECT_EQ(vm.ReleaseBuildDefinition(&def), KVIEW_NOT_LENT);
  // A file that is no extract definition leaves the view without one.
  EXPECT_NE(vm.LoadBuildDefinition(FieldFile("region")), STATUS_OK);
  ASSERT_EQ(vm.HasBuildDefinition(&has), STATUS_OK);
  EXPECT_FALSE(has);

  ASSERT_EQ(vm.LoadBuildDefinition(Extract()), STATUS_OK);
  ASSERT_EQ(vm.HasBuildDefinition(&has), STATUS_OK);
  EXPECT_TRUE(has);
  // The table takes the definition's languages, the first becomes current, missing values are on.
  EXPECT_EQ(Languages(h), (std::vector<LanguageNumber>{GLANG_ENGLISH, GLANG_FRENCH}));
  EXPECT_EQ(vm.Impl()->currentLanguage, GLANG_ENGLISH);
  std::int32_t enabled = 0, zero = 0;
  ASSERT_EQ(GOrbis_GetMissingMode(h, &enabled, &zero), STATUS_OK);
  EXPECT_EQ(enabled, 1);
  // Two loans, two returns, then 7010; the path and the state flag are filled at each loan.
  ASSERT_EQ(vm.SetTableStateFlag(4), STATUS_OK);
  GBuildDefinition* second = nullptr;
  ASSERT_EQ(vm.GetBuildDefinition(&def), STATUS_OK);
  ASSERT_EQ(vm.GetBuildDefinition(&second), STATUS_OK);
  // Both loans hand out the same object.
  EXPECT_EQ(def, second);
  EXPECT_EQ(def->outputTablePath, Path("t.qxt"));
  EXPECT_EQ(def->tableStateFlag, 4);
  EXPECT_EQ(def->GetOutputTable(), h);
  EXPECT_EQ(def->GetKind(), GBLDDEF_EXTRACT);
  // Nothing can replace a definition that is lent out.
  EXPECT_EQ(vm.LoadBuildDefinition(Extract()), STATUS_FAILURE);
  ASSERT_EQ(vm.ReleaseBuildDefinition(&def), STATUS_OK);
  // Release sets the caller's pointer to null.
  EXPECT_EQ(def, nullptr);
  ASSERT_EQ(vm.ReleaseBuildDefinition(&second), STATUS_OK);
  // A third return, with no loan left, is refused.
  EXPECT_EQ(vm.ReleaseBuildDefinition(&second), KVIEW_NOT_LENT);
  // A view whose table is no longer open lends the definition with an empty path.
  Close(h);
  ASSERT_EQ(vm.GetBuildDefinition(&def), STATUS_OK);
  EXPECT_EQ(def->outputTablePath, "");
  ASSERT_EQ(vm.ReleaseBuildDefinition(&def), STATUS_OK);
}

// Asks IsSourceFieldUsed about names under different flag values. The same name can count as used
// under one flag value and not under another, and a lowercase name does not match its uppercase
// field.
TEST_F(ViewModelDefinition, TellsWhichFieldsTheDefinitionUses) {
  const TableHandle h = MakeTable("t.qxt", {2, 3, 2}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.LoadBuildDefinition(Extract()), STATUS_OK);
  GBuildDefinition* def = Definition(vm);
  // Dimension 0 from REGION; dimension 1 from a series of AGE bands; AGESEX a series over SEX and
  // REGION that feeds no dimension.
  ASSERT_EQ(def->SetDimensionField(0, "REGION"), STATUS_OK);
  ASSERT_EQ(def->AddSeries("AGEBAND", 2), STATUS_OK);
  ASSERT_EQ(def->AddSeriesMember("AGEBAND", "1", "AGE", ""), STATUS_OK);
  ASSERT_EQ(def->AddSeriesMember("AGEBAND", "2", "AGE", ""), STATUS_OK);
  ASSERT_EQ(def->SetDimensionField(1, "AGEBAND"), STATUS_OK);
  ASSERT_EQ(def->AddSeries("AGESEX", 2), STATUS_OK);
  ASSERT_EQ(def->AddSeriesMember("AGESEX", "1", "SEX", ""), STATUS_OK);
  ASSERT_EQ(def->AddSeriesMember("AGESEX", "2", "REGION", ""), STATUS_OK);
  ASSERT_EQ(def->AddSeries("SEXONLY", 1), STATUS_OK);
  ASSERT_EQ(def->AddSeriesMember("SEXONLY", "1", "SEX", ""), STATUS_OK);
  std::string weight = def->GetWeightFieldName();
  ASSERT_FALSE(weight.empty());
  // Each case gives a name, the flags, and the two expected answers.
  struct Case {
    std::string name;
    std::uint32_t flags;
    bool used;
    bool throughSeries;
  };
  const Case cases[] = {
      {"REGION", 1, true, false},  {"region", 1, false, false}, {"SEX", 25, false, false},
      {"AGE", 1, false, false},    {"AGE", 8, true, true},      {weight, 4, true, false},
      {weight, 1, false, false},   {"AGESEX", 16, true, false}, {"SEXONLY", 16, false, false},
      {"AGEBAND", 1, true, false},
  };
  for (const Case& c : cases) {
    // The outputs start as the opposite of the expected answers, so a call that leaves them
    // unwritten fails the check.
    bool used = !c.used;
    bool series = !c.throughSeries;
    ASSERT_EQ(vm.IsSourceFieldUsed(c.name, c.flags, &used, &series), STATUS_OK) << c.name;
    EXPECT_EQ(used, c.used) << c.name << " " << c.flags;
    EXPECT_EQ(series, c.throughSeries) << c.name << " " << c.flags;
  }
  bool used = true, series = true;
  // An unknown name returns its error and still sets used to false.
  EXPECT_EQ(vm.IsSourceFieldUsed("NOSUCH", 255, &used, &series), STATUS_BLDDEF_NO_SUCH_NAME);
  EXPECT_FALSE(used);
}

// Fills dimension 0 from a series of codes, and dimension 1 (a time series that already holds the
// years 2001 and 2003) from a series of years. It then checks which item each series member ends
// up naming.
TEST_F(ViewModelDefinition, SeriesFillCodesAndDates) {
  const TableHandle h = MakeTable("t.qxt", {2, 0}, false);
  ASSERT_EQ(GOrbis_SetDimensionType(h, 1, ORBIS_DIM_TIME_SERIES, 1), STATUS_OK);
  for (std::int32_t year : {2001, 2003}) {
    std::int32_t item = 0;
    JulianDay day = 0;
    ASSERT_EQ(GJdate_ToDayNumber(&day, year, 1, 1), STATUS_OK);
    ASSERT_EQ(GOrbis_AddDateItem(h, 1, day, &item), STATUS_OK);
  }
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.LoadBuildDefinition(Extract()), STATUS_OK);
  GBuildDefinition* def = Definition(vm);
  ASSERT_EQ(def->AddSeries("CODES", 3), STATUS_OK);
  for (const char* text : {"A", "{REGION}", "C1", "C"}) ASSERT_EQ(def->AddSeriesMember("CODES", text, "REGION", ""), STATUS_OK);
  ASSERT_EQ(def->AddSeries("YEARS", 2), STATUS_OK);
  for (const char* text : {"2004", "2002", "2003"}) ASSERT_EQ(def->AddSeriesMember("YEARS", text, "YEAR", ""), STATUS_OK);

  // A name the definition does not know is refused, and so is REGION, which is not a series here.
  EXPECT_EQ(vm.AddItemsFromDefinitionField(0, "NOSUCH"), STATUS_FAILURE);
  EXPECT_EQ(vm.AddItemsFromDefinitionField(0, "REGION"), STATUS_FAILURE);
  ASSERT_EQ(vm.AddItemsFromDefinitionField(0, "CODES"), STATUS_OK);
  // C0 and C1 were already present: the member C1 is matched to its existing item, A and C are
  // appended, and the braced member adds no item.
  EXPECT_EQ(Codes(h, 0), (std::vector<std::string>{"C0", "C1", "A", "C"}));
  SeriesEntry* codes = nullptr;
  std::int32_t index = 0;
  EntryKind kind = 0;
  ASSERT_EQ(def->FindFieldOrFail("CODES", &index, &kind), STATUS_OK);
  ASSERT_EQ(def->GetSeries(index, &codes), STATUS_OK);
  EXPECT_EQ(codes->members[0].item, 2);
  EXPECT_EQ(codes->members[1].item, 0);  // the expression is no item
  EXPECT_EQ(codes->members[2].item, 1);
  EXPECT_EQ(codes->members[3].item, 3);
  EXPECT_EQ(Visible(vm, 0).size(), 4u);

  // The items 2002 and 2004 are added and 2003 is matched to its existing item; the dimension then
  // reads in date order.
  ASSERT_EQ(vm.AddItemsFromDefinitionField(1, "YEARS"), STATUS_OK);
  EXPECT_EQ(Codes(h, 1), (std::vector<std::string>{"2001", "2002", "2003", "2004"}));
  SeriesEntry* years = nullptr;
  ASSERT_EQ(def->FindFieldOrFail("YEARS", &index, &kind), STATUS_OK);
  ASSERT_EQ(def->GetSeries(index, &years), STATUS_OK);
  // Each member names the item of its own date after the sort.
  for (const SeriesMember& m : years->members) {
    std::string code;
    ASSERT_EQ(GOrbis_GetItemCodeText(h, 1, 0, m.item, &code, 16), STATUS_OK);
    EXPECT_EQ(code, m.text);
  }
  // The view's item count matches the table's.
  EXPECT_EQ(vm.Impl()->state->itemCounts[1], 4);
}

// ReplaceTable with true deletes the old file and opens a new table at the given path with the
// definition's languages. It also resets the definition: no series, no dimension fields, not
// modified, the new table as its output, and still held by the view's state.
TEST_F(ViewModelDefinition, ReplaceTableStartsOverWithTheDefinition) {
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(Path("old.qxt"), &h, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, "D0", 0), STATUS_OK);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.LoadBuildDefinition(Extract()), STATUS_OK);
  GBuildDefinition* def = nullptr;
  // The loan is kept across the replacement to show that the same definition object survives it.
  ASSERT_EQ(vm.GetBuildDefinition(&def), STATUS_OK);  // stays lent across the replacement
  ASSERT_EQ(def->SetDimensionField(0, "REGION"), STATUS_OK);
  ASSERT_EQ(def->AddSeries("S", 1), STATUS_OK);
  def->SetModified();
  ASSERT_EQ(vm.ReplaceTable(Path("new.qxt"), true), STATUS_OK);
  EXPECT_FALSE(Exists(Path("old.qxt")));
  TableHandle made = ORBIS_NO_TABLE;
  ASSERT_EQ(vm.GetTableHandle(&made), STATUS_OK);
  EXPECT_TRUE(GOrbis_IsHandleOpen(made));
  std::string path;
  ASSERT_EQ(GOrbis_GetTablePath(made, &path, 260), STATUS_OK);
  EXPECT_EQ(path, Path("new.qxt"));
  EXPECT_EQ(Languages(made), (std::vector<LanguageNumber>{GLANG_ENGLISH, GLANG_FRENCH}));
  bool has = false;
  ASSERT_EQ(vm.HasBuildDefinition(&has), STATUS_OK);
  EXPECT_TRUE(has);
  EXPECT_EQ(def->GetSeriesCount(), 0);
  std::string field;
  ASSERT_EQ(def->GetDimensionField(0, &field, &has), STATUS_OK);
  EXPECT_FALSE(has);
  EXPECT_FALSE(def->IsModified());
  EXPECT_EQ(def->GetOutputTable(), made);
  EXPECT_EQ(vm.Impl()->state->buildDefinition, def);
  EXPECT_EQ(vm.Impl()->state->owner, &vm);
  ASSERT_EQ(vm.ReleaseBuildDefinition(&def), STATUS_OK);
  // A definition of another kind is refused and stays.
  GBuildDefinition* plain = Definition(vm);
  // Once the kind is changed, ReplaceTable refuses without creating the file, and the view keeps
  // its definition.
  plain->SetKind(GBLDDEF_DATA_SOURCE);
  EXPECT_EQ(vm.ReplaceTable(Path("other.qxt"), false), STATUS_FAILURE);
  EXPECT_FALSE(Exists(Path("other.qxt")));
  ASSERT_EQ(vm.HasBuildDefinition(&has), STATUS_OK);
  EXPECT_TRUE(has);
  ASSERT_EQ(vm.Close(), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&made), STATUS_OK);
}

// Finds the dimensions that a definition entry feeds, then redefines one of them.
TEST_F(ViewModelDefinition, DimensionsOfAnEntryAndRedefiningOne) {
  const TableHandle h = MakeTable("t.qxt", {2, 3, 2}, false);
  ASSERT_EQ(GOrbis_SetDimensionName(h, 0, 0, "Region"), STATUS_OK);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  // found starts non-empty so the test can see that the call clears it.
  std::vector<std::int32_t> found{7};
  ASSERT_EQ(vm.FindDefinitionDimensions("REGION", &found), STATUS_OK);
  EXPECT_TRUE(found.empty());  // no definition yet
  ASSERT_EQ(vm.LoadBuildDefinition(Extract()), STATUS_OK);
  GBuildDefinition* def = Definition(vm);
  ASSERT_EQ(def->AddSeries("D1", 1), STATUS_OK);
  ASSERT_EQ(def->AddSeriesMember("D1", "1", "AGE", ""), STATUS_OK);
  ASSERT_EQ(def->SetDimensionField(1, "D1"), STATUS_OK);
  // A source field by its name in each language ("Region" in English), a series by its name.
  ASSERT_EQ(vm.FindDefinitionDimensions("REGION", &found), STATUS_OK);
  EXPECT_EQ(found, (V{0}));
  ASSERT_EQ(vm.FindDefinitionDimensions("D1", &found), STATUS_OK);
  EXPECT_EQ(found, (V{1}));
  ASSERT_EQ(vm.FindDefinitionDimensions("SEX", &found), STATUS_OK);
  EXPECT_TRUE(found.empty());
  // An unknown name is an error rather than an empty result.
  EXPECT_EQ(vm.FindDefinitionDimensions("NOSUCH", &found), STATUS_BLDDEF_NO_SUCH_NAME);

  // Redefining dimension 1 empties it and drops the series it was built from.
  ASSERT_EQ(vm.RedefineDimension(1, "Age", "Age bands", ORBIS_DIM_CODE, 0, 0), STATUS_OK);
  std::int32_t index = 0;
  EntryKind kind = 0;
  bool has = true;
  ASSERT_EQ(def->FindField("D1", &index, &kind, &has), STATUS_OK);
  EXPECT_FALSE(has);
  std::string name;
  // After the redefinition, the French name reads "Age", and the dimension has no codes and no
  // visible rows.
  ASSERT_EQ(GOrbis_GetDimensionName(h, 1, GLANG_FRENCH, &name, 16), STATUS_OK);
  EXPECT_EQ(name, "Age");
  EXPECT_TRUE(Codes(h, 1).empty());
  EXPECT_TRUE(Visible(vm, 1).empty());
}

// AddTotalItem adds one group over the existing items and puts it first in the view.
TEST_F(ViewModelDefinition, TotalItemComesFirstInTheView) {
  const TableHandle h = MakeTable("t.qxt", {3, 2}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.AddTotalItem(0), STATUS_OK);
  // The second call adds no further item, so the count is three codes plus one.
  ASSERT_EQ(vm.AddTotalItem(0), STATUS_OK);  // once only
  EXPECT_EQ(Codes(h, 0).size(), 4u);
  ASSERT_EQ(Visible(vm, 0).size(), 4u);
  // The visible list holds positions in the item order.
  const std::int32_t item = kviewtest::Order(vm, 0)[static_cast<std::size_t>(Visible(vm, 0)[0])];
  std::string first;
  ASSERT_EQ(GOrbis_GetItemCodeText(h, 0, 0, item, &first, 64), STATUS_OK);
  bool group = false;
  std::int32_t kind = 0, count = 0;
  // The first visible item is a group of the three original items.
  ASSERT_EQ(GOrbis_GetGroupInfo(h, 0, item, &group, &kind, &count), STATUS_OK);
  EXPECT_TRUE(group) << first;
  EXPECT_EQ(count, 3);
  // Dimension 2 does not exist in a two-dimension table.
  EXPECT_EQ(vm.AddTotalItem(2), KVIEW_BAD_DIMENSION);
}

// --- Refilling a dimension ------------------------------------------------------------------------

class ViewModelImport : public ViewModelDefinition {
 protected:
  // Puts a dimension's codes, field count and language-0 name in one string, so the whole
  // dimension can be compared before and after a call.
  std::string Dump(TableHandle h, std::int32_t d) {
    std::string out;
    for (const std::string& c : Codes(h, d)) out += c + ",";
    std::int32_t fields = 0;
    EXPECT_EQ(GOrbis_GetFieldCount(h, d, &fields), STATUS_OK);
    std::string name;
    EXPECT_EQ(GOrbis_GetDimensionName(h, d, 0, &name, 16), STATUS_OK);
    return out + " fields " + std::to_string(fields) + " " + name;
  }
};

// Imports the region field file into dimension 0. The codes become the sample person codes, the
// table gains the file's French language next to English, and the view's language count follows.
TEST_F(ViewModelImport, DimensionFileReplacesTheItemsAndBringsItsLanguages) {
  TableHandle h = MakeTable("t.qxt", {2, 3}, false);
  ASSERT_EQ(GOrbis_AddLanguage(h, GLANG_ENGLISH), STATUS_OK);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.ImportDimensionItems(0, FieldFile("region")), STATUS_OK);
  std::vector<std::string> expected;
  ASSERT_EQ(GSamples_PersonCodes(0, &expected), STATUS_OK);
  EXPECT_EQ(Codes(h, 0), expected);
  EXPECT_EQ(Languages(h), (std::vector<LanguageNumber>{GLANG_ENGLISH, GLANG_FRENCH}));
  EXPECT_EQ(vm.Impl()->languageCount, 2);
  EXPECT_EQ(Visible(vm, 0).size(), expected.size());
  // The source dimension's texts in both languages.
  TableHandle source = Open(FieldFile("region"), ORBIS_OPEN_READ_ONLY);
  for (LanguageNumber l : {GLANG_ENGLISH, GLANG_FRENCH}) {
    std::string want, got;
    ASSERT_EQ(GOrbis_GetDimensionName(source, 0, l, &want, 16), STATUS_OK);
    ASSERT_EQ(GOrbis_GetDimensionName(h, 0, l, &got, 16), STATUS_OK);
    EXPECT_EQ(got, want);
  }
  // Dimension 1 keeps its own codes.
  EXPECT_EQ(Codes(h, 1), (std::vector<std::string>{"C0", "C1", "C2"}));
}

// A geographic dimension file that links a map brings its map link along, and the view then has
// a map.
TEST_F(ViewModelImport, GeographicDimensionBringsItsMapLink) {
  // Builds a file without data that holds the population table's dimension 0 (header and items),
  // then links that file to the sample map.
  ASSERT_EQ(GSamples_MakeMap(Path(GSAMPLES_MAP_FILE)), STATUS_OK);
  ASSERT_EQ(GSamples_MakePopulation(Path(GSAMPLES_POPULATION_FILE)), STATUS_OK);
  {
    TableHandle population = ORBIS_NO_TABLE;
    TableHandle file = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(Path(GSAMPLES_POPULATION_FILE), ORBIS_OPEN_READ_ONLY, &population), STATUS_OK);
    ASSERT_EQ(GOrbis_CreateTableWithoutData(Path("regions.qxd"), &file, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbisu_CopyDimensionHeader(file, 0, population, 0), STATUS_OK);
    ASSERT_EQ(GOrbis_CopyDimension(population, 0, file, 0, 0), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&file), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&population), STATUS_OK);
  }
  ASSERT_EQ(GSamples_LinkMap(Path("regions.qxd"), Path(GSAMPLES_MAP_FILE)), STATUS_OK);
  TableHandle h = MakeTable("t.qxt", {2, 3}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  EXPECT_FALSE(vm.Impl()->hasMap);
  // After the import, the dimension is geographic, its map path names the map file, and the view's
  // hasMap turns on.
  ASSERT_EQ(vm.ImportDimensionItems(0, Path("regions.qxd")), STATUS_OK);
  std::int32_t type = 0;
  ASSERT_EQ(GOrbis_GetDimensionType(h, 0, &type), STATUS_OK);
  EXPECT_EQ(type, ORBIS_DIM_GEOGRAPHIC);
  std::string map;
  ASSERT_EQ(GOrbis_GetMapFilePath(h, 0, &map, KVIEW_MAP_PATH_SIZE), STATUS_OK);
  EXPECT_NE(map.find(GSAMPLES_MAP_FILE), std::string::npos) << map;
  EXPECT_TRUE(vm.Impl()->hasMap);
  EXPECT_EQ(Codes(h, 0).size(), static_cast<std::size_t>(GSAMPLES_REGIONS + 1));
}

// Whatever is refused or fails leaves the dimension as it was, its items and the view's lists.
TEST_F(ViewModelImport, RefusedOrFailedImportsKeepTheDimension) {
  // Writes three malformed files: a definition with a repeated code, an empty file with an unknown
  // extension, and a code file with an extra value on one line.
  testenv::WriteFile(Path("bad.qxn"), "[Options]\r\nName=R\r\n[Series]\r\nA\r\nB\r\nA\r\n");
  testenv::WriteFile(Path("x.abc"), "");
  testenv::WriteFile(Path("bad.csv"), "Code,Name\r\nA,a\r\nB,b,extra\r\n");
  TableHandle h = MakeTable("t.qxt", {2, 3}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  const std::string before = Dump(h, 0);
  // The table is committed and its file copied, so the end of the test can compare the two files
  // component by component.
  ASSERT_EQ(GOrbis_CommitTable(h), STATUS_OK);
  testenv::WriteFile(Path("before.qxt"), testenv::ReadFile(Path("t.qxt")));
  struct Case {
    std::string path;
    Status expected;
  };
  const Case cases[] = {
      {Extract(), STATUS_NOT_SUPPORTED},              // an extract definition (kind 3)
      {Path("x.abc"), 6772},                          // no file kind
      {Path("nothing.qxd"), 6242},                    // no such file
      {Path("bad.qxn"), 8495},                        // a code twice on its last line
      {Path("bad.csv"), 6181},                        // a code file line with a value too many
  };
  // Each case must return its status and leave the codes, the field count, the name and the
  // visible list {0,1} as they were.
  for (const Case& c : cases) {
    EXPECT_EQ(vm.ImportDimensionItems(0, c.path), c.expected) << c.path;
    EXPECT_EQ(Dump(h, 0), before) << c.path;
    EXPECT_EQ(Visible(vm, 0), (V{0, 1})) << c.path;
  }
  EXPECT_EQ(vm.ImportDimensionItems(2, FieldFile("region")), KVIEW_BAD_DIMENSION);
  // Nothing reached the file either: it holds, component by component, what it held.
  ASSERT_EQ(GOrbis_CommitTable(h), STATUS_OK);
  bool equal = false;
  ASSERT_EQ(GNodex_CompareFiles(Path("before.qxt"), Path("t.qxt"), &equal), STATUS_OK);
  EXPECT_TRUE(equal);
  // A table with data cannot have a dimension refilled.
  TableHandle full = MakeTable("full.qxt", {2, 2}, true);
  GViewModel other;
  ASSERT_EQ(other.AttachTable(full), STATUS_OK);
  EXPECT_EQ(other.ImportDimensionItems(0, FieldFile("region")), ORBIS_HAS_DATA);
  EXPECT_EQ(Codes(full, 0), (std::vector<std::string>{"C0", "C1"}));
}

// A dimension definition file supplies the name from its Options section, a field for each
// ExtraFields entry, and an item for each Series line together with its field text; item 1 is 02,
// with Name South.
TEST_F(ViewModelImport, DimensionDefinitionFileIsReadIntoTheDimension) {
  testenv::WriteFile(Path("r.qxn"),
                     "[Options]\r\nName=Region\r\nLabel=Regions\r\n[ExtraFields]\r\nField1=Name,Label\r\n"
                     "[Series]\r\n01,North\r\n02,South\r\n");
  TableHandle h = MakeTable("t.qxt", {2, 3}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.ImportDimensionItems(0, Path("r.qxn")), STATUS_OK);
  EXPECT_EQ(Codes(h, 0), (std::vector<std::string>{"01", "02"}));
  std::string name;
  ASSERT_EQ(GOrbis_GetDimensionName(h, 0, 0, &name, 16), STATUS_OK);
  EXPECT_EQ(name, "Region");
  std::int32_t field = -1;
  ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "Name", &field), STATUS_OK);
  std::string label;
  ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(h, 0, field, 1, &label, 100), STATUS_OK);
  EXPECT_EQ(label, "South");
  EXPECT_EQ(Visible(vm, 0).size(), 2u);
  // No scratch table is left beside the table.
  EXPECT_TRUE(FilesEndingIn(dir_, ".tmp").empty());
  ASSERT_EQ(vm.Close(), STATUS_OK);
  Close(h);
  // After closing, the table file still passes validation.
  bool valid = false;
  ASSERT_EQ(GOrbis_ValidateTableFile(Path("t.qxt"), &valid, ""), STATUS_OK);
  EXPECT_TRUE(valid);
}

// A code file names items only: the dimension keeps its name and notes, gets the items and the
// fields the header names.
TEST_F(ViewModelImport, CodeFileReplacesTheItemsAndKeepsTheTexts) {
  // The quoted value contains a comma and must come back as a single field text.
  testenv::WriteFile(Path("r.csv"), "Code,Name\r\n01,North\r\n02,\"South, coast\"\r\n");
  TableHandle h = MakeTable("t.qxt", {2, 3}, false);
  ASSERT_EQ(GOrbis_SetDimensionName(h, 0, 0, "Region"), STATUS_OK);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.ImportDimensionItems(0, Path("r.csv")), STATUS_OK);
  EXPECT_EQ(Codes(h, 0), (std::vector<std::string>{"01", "02"}));
  std::string name;
  ASSERT_EQ(GOrbis_GetDimensionName(h, 0, 0, &name, 16), STATUS_OK);
  // The dimension keeps the name set before the import.
  EXPECT_EQ(name, "Region");
  std::int32_t field = -1;
  ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "Name", &field), STATUS_OK);
  std::string label;
  ASSERT_EQ(GOrbis_GetFieldTextCurrentLanguage(h, 0, field, 1, &label, 100), STATUS_OK);
  EXPECT_EQ(label, "South, coast");
  EXPECT_EQ(Visible(vm, 0).size(), 2u);
  EXPECT_TRUE(FilesEndingIn(dir_, ".tmp").empty());
}

}  // namespace
