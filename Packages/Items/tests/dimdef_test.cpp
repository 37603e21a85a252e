// The dimension definition record: what chosen files put into it and how an accepted record
// reaches the table and the view.
#include "Items/dimdef.h"

#include <gtest/gtest.h>

#include "Blddef/blddef.h"
#include "Kview/tests/kview_fixture.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Samples/extractgen.h"
#include "Samples/samplegen.h"

namespace {

using kviewtest::Visible;

std::vector<std::string> Codes(TableHandle h, std::int32_t d) {
  std::vector<std::string> codes;
  std::int32_t slots = 0;
  EXPECT_EQ(GOrbis_GetAllocatedItemCount(h, d, &slots), STATUS_OK);
  for (std::int32_t i = 0; i < slots; ++i) {
    std::string code;
    if (GOrbis_GetItemCodeText(h, d, 0, i, &code, 64) == STATUS_OK) codes.push_back(code);
  }
  return codes;
}

std::vector<std::string> Names(TableHandle h) {
  std::int32_t count = 0;
  EXPECT_EQ(GOrbis_GetDimensionCount(h, &count), STATUS_OK);
  std::vector<std::string> names;
  for (std::int32_t d = 0; d < count; ++d) {
    std::string name;
    EXPECT_EQ(GOrbis_GetDimensionName(h, d, 0, &name, 16), STATUS_OK);
    names.push_back(name);
  }
  return names;
}

class DimensionDefinition : public kviewtest::EngineTest {};

// Each kind of chosen file, and the files that are refused: a refused file leaves the record's
// values as they were and its code file empty.
TEST_F(DimensionDefinition, ChosenFilesFillTheRecordOrAreRefused) {
  testenv::WriteFile(Path("Regions.csv"), "Code,Name,\"Short, name\"\r\n01,North,N\r\n");
  testenv::WriteFile(Path("oneline.csv"), "Code,Name");
  testenv::WriteFile(Path("lower.csv"), "code,Name\r\n01,North\r\n");
  testenv::WriteFile(Path("empty.csv"), "");
  testenv::WriteFile(Path("longfield.csv"), "Code,AFieldNameOf17Chr\r\n");
  testenv::WriteFile(Path("ok.qxn"),
                     "[Options]\r\nName=Fifteen_chars_\r\nLabel=" + std::string(50, 'L') +
                         "\r\nNewCodes=Fail\r\nType=Time\r\nPeriodicity=Quarterly\r\nDefaultLabel=Name\r\n"
                         "[ExtraFields]\r\nField1=Name,Label\r\nField3=Other,Label\r\n");
  testenv::WriteFile(Path("longname.qxn"), "[Options]\r\nName=Sixteen_chars___\r\n");
  testenv::WriteFile(Path("badtype.qxn"), "[Options]\r\nName=X\r\nType=Zebra\r\n");
  testenv::WriteFile(Path("other.txt"), "Code\r\n");
  struct Case {
    std::string file;
    Status status;
    TextId message;
    std::string name;  // the record's name after the import
    std::vector<std::string> fields;
    bool fixed;
  };
  const std::vector<std::string> start{"Code"};
  const Case cases[] = {
      {"Regions.csv", STATUS_OK, TextId{0}, "Regions", {"Code", "Name", "Short, name"}, true},
      {"oneline.csv", STATUS_OK, TextId{0}, "oneline", {"Code", "Name"}, true},
      {"lower.csv", 2, GDIMDEF_TEXT_NO_CODE_COLUMN, "Old", start, false},
      {"empty.csv", 2, GDIMDEF_TEXT_NO_CODE_COLUMN, "Old", start, false},
      {"longfield.csv", 2, GDIMDEF_TEXT_FIELD_TOO_LONG, "Old", start, false},
      {"ok.qxn", STATUS_OK, GDIMDEF_TEXT_LABEL_TOO_LONG, "Fifteen_chars_", {"Timeseries", "Name"}, true},
      {"longname.qxn", 2, GDIMDEF_TEXT_NAME_TOO_LONG, "Old", start, false},
      {"badtype.qxn", STATUS_FAILURE, TextId{0}, "Old", start, false},
      {"missing.csv", STATUS_OK, TextId{0}, "Old", start, false},
      {"other.txt", STATUS_OK, TextId{0}, "Old", start, false},
  };
  for (const Case& c : cases) {
    DimensionEditRecord r;
    r.name = "Old";
    r.allFields = start;
    r.labelFields = start;
    r.codeFile = "previous.csv";
    GDimdefFixed fixed;
    GDimdefMessage message;
    EXPECT_EQ(GMarvix_ImportDimensionDefinition(Path(c.file), &r, &fixed, &message), c.status) << c.file;
    EXPECT_EQ(message.id, c.message) << c.file;
    EXPECT_EQ(r.name, c.name) << c.file;
    EXPECT_EQ(r.allFields, c.fields) << c.file;
    EXPECT_EQ(fixed.any, c.fixed) << c.file;
    EXPECT_EQ(r.codeFile.empty(), !c.fixed) << c.file;
  }
  // What the definition file set besides its name.
  DimensionEditRecord r;
  GDimdefFixed fixed;
  GDimdefMessage message;
  ASSERT_EQ(GMarvix_ImportDimensionDefinition(Path("ok.qxn"), &r, &fixed, &message), STATUS_OK);
  EXPECT_EQ(r.description, std::string(49, 'L'));
  EXPECT_TRUE(message.warning);
  EXPECT_EQ(r.type, 2);
  EXPECT_EQ(r.periodicity, 4);
  EXPECT_EQ(r.newCodes, 2);
  EXPECT_EQ(r.defaultLabel, "Name");
  EXPECT_TRUE(fixed.name);
  ASSERT_EQ(GMarvix_ImportDimensionDefinition(Path("Regions.csv"), &r, &fixed, &message), STATUS_OK);
  EXPECT_FALSE(fixed.name);  // a code file leaves the name to the user
  EXPECT_EQ(r.type, 0);
  EXPECT_EQ(r.defaultLabel, "Code");
}

// A new table gets its first dimension from a code file (on the rows) and a second (on the
// columns); a malformed code file and a taken name leave the table as it was.
TEST_F(DimensionDefinition, NewDimensionsFromCodeFiles) {
  testenv::WriteFile(Path("Regions.csv"), "Code,Name\r\n01,North\r\n02,South\r\n03,East\r\n");
  testenv::WriteFile(Path("Sex.csv"), "Code,Name\r\nM,Male\r\nF,Female\r\n");
  testenv::WriteFile(Path("bad.csv"), "Code,Name\r\nA,a\r\nB,b,extra\r\n");
  TableHandle h = MakeTable("new.qxt", {}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  auto add = [&](const std::string& file, Status expected, TextId message) {
    DimensionEditRecord r;
    bool ask = true;
    EXPECT_EQ(GDimdef_StartNew(vm, 0, &r, &ask), STATUS_OK);
    r.position = r.dimensionCount;
    GDimdefMessage m;
    EXPECT_EQ(GMarvix_ImportDimensionDefinition(Path(file), &r, nullptr, &m), STATUS_OK) << file;
    EXPECT_EQ(GMarvix_ApplyNewDimension(vm, &r, &m), expected) << file;
    EXPECT_EQ(m.id, message) << file;
    return ask;
  };
  EXPECT_FALSE(add("Regions.csv", STATUS_OK, TextId{0}));
  EXPECT_EQ(Names(h), (std::vector<std::string>{"Regions"}));
  EXPECT_EQ(Codes(h, 0), (std::vector<std::string>{"01", "02", "03"}));
  EXPECT_EQ(Visible(vm, 0), (std::vector<std::int32_t>{0, 1, 2}));
  std::int32_t rows = 0, columns = 0, dimension = -1;
  ASSERT_EQ(vm.GetRowDimensionCount(&rows), STATUS_OK);
  EXPECT_EQ(rows, 1);
  // The same name again, then a file that fails on its third line: nothing changes.
  EXPECT_TRUE(add("Regions.csv", 2, GDIMDEF_TEXT_NAME_TAKEN));
  EXPECT_TRUE(add("bad.csv", 2, GDIMDEF_TEXT_ITEMS_FAILED));
  EXPECT_EQ(Names(h), (std::vector<std::string>{"Regions"}));
  EXPECT_TRUE(add("Sex.csv", STATUS_OK, TextId{0}));
  EXPECT_EQ(Names(h), (std::vector<std::string>{"Regions", "Sex"}));
  EXPECT_EQ(Codes(h, 1), (std::vector<std::string>{"M", "F"}));
  EXPECT_EQ(Visible(vm, 1), (std::vector<std::int32_t>{0, 1}));
  ASSERT_EQ(vm.GetColumnDimensionCount(&columns), STATUS_OK);
  ASSERT_EQ(vm.GetColumnDimension(0, &dimension), STATUS_OK);
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(dimension, 1);
  ASSERT_EQ(vm.GetCurrentDimension(&dimension), STATUS_OK);
  EXPECT_EQ(dimension, 1);
}

TEST_F(DimensionDefinition, PositionFollowsTheChoiceAndKeepsTimeSeriesLast) {
  EXPECT_EQ(GDimdef_InsertPosition(1, true, false), 2);
  EXPECT_EQ(GDimdef_InsertPosition(1, false, false), 1);
  EXPECT_EQ(GDimdef_InsertPosition(2, true, true), 2);
  TableHandle h = MakeTable("ts.qxt", {0}, false);
  ASSERT_EQ(GOrbis_SetDimensionType(h, 0, 2, 1), STATUS_OK);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  DimensionEditRecord r;
  bool ask = true;
  ASSERT_EQ(GDimdef_StartNew(vm, 0, &r, &ask), STATUS_OK);
  EXPECT_FALSE(ask);  // a single time series: the new one goes before it
  EXPECT_EQ(r.position, 0);
}

// Properties: own name in another case is taken, another dimension's is refused; a refused code
// file leaves the items; a time series switched to codes takes "Code" as its default label.
TEST_F(DimensionDefinition, PropertiesRenameRefillAndRetype) {
  testenv::WriteFile(Path("bad.csv"), "Code,Name\r\nA,a\r\nB,b,extra\r\n");
  testenv::WriteFile(Path("r.csv"), "Code,Name\r\nX,x\r\nY,y\r\n");
  TableHandle h = MakeTable("p.qxt", {2, 3}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  DimensionEditRecord r;
  GDimdefMessage m;
  ASSERT_EQ(GDimdef_StartProperties(vm, 0, &r), STATUS_OK);
  EXPECT_EQ(r.name, "D0");
  r.name = "D1";
  EXPECT_EQ(GMarvix_ApplyDimensionProperties(vm, &r, &m), 2);
  EXPECT_EQ(m.id, GDIMDEF_TEXT_NAME_TAKEN);
  r.name = "d0";
  r.description = "First";
  EXPECT_EQ(GMarvix_ApplyDimensionProperties(vm, &r, &m), STATUS_OK);
  EXPECT_EQ(Names(h), (std::vector<std::string>{"d0", "D1"}));
  ASSERT_EQ(GDimdef_StartProperties(vm, 1, &r), STATUS_OK);
  ASSERT_EQ(GMarvix_ImportDimensionDefinition(Path("bad.csv"), &r, nullptr, &m), STATUS_OK);
  r.name = "D1";
  EXPECT_EQ(GMarvix_ApplyDimensionProperties(vm, &r, &m), 2);
  EXPECT_EQ(m.id, GDIMDEF_TEXT_ITEMS_FAILED);
  EXPECT_EQ(Codes(h, 1), (std::vector<std::string>{"C0", "C1", "C2"}));
  ASSERT_EQ(GMarvix_ImportDimensionDefinition(Path("r.csv"), &r, nullptr, &m), STATUS_OK);
  r.name = "D1";
  EXPECT_EQ(GMarvix_ApplyDimensionProperties(vm, &r, &m), STATUS_OK);
  EXPECT_EQ(Codes(h, 1), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(Visible(vm, 1), (std::vector<std::int32_t>{0, 1}));
}

// A table defined for the builder: a new dimension named like a definition field is fed by it and
// moves the ties of the dimensions after it up; properties keep the source field, take the code
// field and add a series' members as items, which the view then lists.
TEST_F(DimensionDefinition, DefinitionFollowsNewDimensionsAndProperties) {
  ASSERT_EQ(GSamples_MakeExtract(dir_), STATUS_OK);
  TableHandle h = MakeTable("def.qxt", {2}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm.LoadBuildDefinition(Path(GSAMPLES_EXTRACT_FILE)), STATUS_OK);
  auto field = [&](std::int32_t d) {
    GBuildDefinition* def = nullptr;
    EXPECT_EQ(vm.GetBuildDefinition(&def), STATUS_OK);
    std::string name;
    bool has = false;
    EXPECT_EQ(def->GetDimensionField(d, &name, &has), STATUS_OK);
    const std::string lookup = def->GetLookupFieldName(d);
    EXPECT_EQ(vm.ReleaseBuildDefinition(&def), STATUS_OK);
    return has ? name + "/" + lookup : std::string("-");
  };
  {
    GBuildDefinition* def = nullptr;
    ASSERT_EQ(vm.GetBuildDefinition(&def), STATUS_OK);
    ASSERT_EQ(def->SetDimensionField(0, "SEX"), STATUS_OK);
    ASSERT_EQ(def->AddSeries("BANDS", 2), STATUS_OK);
    ASSERT_EQ(def->AddSeriesMember("BANDS", "Young", "AGE", ""), STATUS_OK);
    ASSERT_EQ(def->AddSeriesMember("BANDS", "Old", "AGE", ""), STATUS_OK);
    ASSERT_EQ(vm.ReleaseBuildDefinition(&def), STATUS_OK);
  }
  DimensionEditRecord r;
  bool ask = false;
  GDimdefMessage m;
  ASSERT_EQ(GDimdef_StartNew(vm, 0, &r, &ask), STATUS_OK);
  r.position = 0;
  r.name = "REGION";
  ASSERT_EQ(GMarvix_ApplyNewDimension(vm, &r, &m), STATUS_OK);
  EXPECT_EQ(Names(h), (std::vector<std::string>{"REGION", "D0"}));
  EXPECT_EQ(field(0), "REGION/");
  EXPECT_EQ(field(1), "SEX/");

  // Properties of REGION: the source field read from the definition, a code field given.
  ASSERT_EQ(GDimdef_StartProperties(vm, 0, &r), STATUS_OK);
  ASSERT_EQ(GDimdef_ReadBuildLinks(vm, &r), STATUS_OK);
  EXPECT_EQ(r.sourceField, "REGION");
  r.codeField = "Code";
  ASSERT_EQ(GMarvix_ApplyDimensionProperties(vm, &r, &m), STATUS_OK);
  EXPECT_EQ(field(0), "REGION/Code");

  // D0 fed by the series: its members become items the view lists.
  ASSERT_EQ(GDimdef_StartProperties(vm, 1, &r), STATUS_OK);
  ASSERT_EQ(GDimdef_ReadBuildLinks(vm, &r), STATUS_OK);
  r.sourceField = "BANDS";
  ASSERT_EQ(GMarvix_ApplyDimensionProperties(vm, &r, &m), STATUS_OK);
  EXPECT_EQ(field(1), "BANDS/");
  EXPECT_EQ(Codes(h, 1), (std::vector<std::string>{"C0", "C1", "Young", "Old"}));
  EXPECT_EQ(Visible(vm, 1).size(), 4u);
  // A source field the definition does not know fails and leaves the tie.
  r.sourceField = "NOSUCH";
  EXPECT_NE(GMarvix_ApplyDimensionProperties(vm, &r, &m), STATUS_OK);
  EXPECT_EQ(field(1), "BANDS/");
}

// The dialog's own check of a name: another dimension's name is taken (names differ by letter
// case, as the table keeps them); the dimension's own name is not; for a new dimension every
// existing name is.
TEST_F(DimensionDefinition, NameTakenByAnotherDimension) {
  TableHandle h = MakeTable("n.qxt", {2, 2}, false);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  DimensionEditRecord r;
  ASSERT_EQ(GDimdef_StartProperties(vm, 1, &r), STATUS_OK);
  struct Case {
    const char* name;
    bool isNew;
    bool taken;
  };
  for (const Case& c : {Case{"D0", false, true}, Case{"d0", false, false}, Case{"D1", false, false},
                        Case{"d1", false, false}, Case{"New", false, false}, Case{"D1", true, true},
                        Case{"Other", true, false}}) {
    r.name = c.name;
    r.isNew = c.isNew;
    bool taken = !c.taken;
    ASSERT_EQ(GDimdef_NameTaken(vm, r, &taken), STATUS_OK);
    EXPECT_EQ(taken, c.taken) << c.name << " " << c.isNew;
  }
}


// The default label chosen in the properties becomes the label field of the view's language, and
// the labels follow it; the other languages keep theirs.
TEST_F(DimensionDefinition, PropertiesMakeTheChosenDefaultLabelTheLabelField) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  LanguageNumber language = 0;
  ASSERT_EQ(vm.GetCurrentLanguage(&language), STATUS_OK);
  bool listed = false;
  ASSERT_EQ(vm.AddItemField(0, "Short", ORBIS_FIELD_TEXT, language, true, false, &listed), STATUS_OK);
  std::int32_t shortField = 0;
  ASSERT_EQ(GOrbis_FindFieldByName(h, 0, "Short", &shortField), STATUS_OK);
  ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, shortField, 0, "North"), STATUS_OK);
  std::vector<std::string> before;
  std::vector<LanguageNumber> others;
  for (LanguageNumber l = 1; l <= 12; ++l) {
    bool has = false;
    ASSERT_EQ(vm.HasLanguage(l, &has), STATUS_OK);
    if (!has || l == language) continue;
    std::string name;
    ASSERT_EQ(vm.GetLabelFieldNameIn(0, l, &name), STATUS_OK);
    others.push_back(l);
    before.push_back(name);
  }
  ASSERT_FALSE(others.empty());
  DimensionEditRecord r;
  GDimdefMessage m;
  ASSERT_EQ(GDimdef_StartProperties(vm, 0, &r), STATUS_OK);
  ASSERT_NE(r.defaultLabel, "Short");
  r.defaultLabel = "Short";
  ASSERT_EQ(GMarvix_ApplyDimensionProperties(vm, &r, &m), STATUS_OK);
  std::string name;
  ASSERT_EQ(vm.GetLabelFieldNameIn(0, language, &name), STATUS_OK);
  EXPECT_EQ(name, "Short");
  std::int32_t labelPosition = -1;
  ASSERT_EQ(vm.GetLabelField(0, &labelPosition), STATUS_OK);
  std::string label;
  ASSERT_EQ(vm.GetListedFieldText(0, labelPosition, 0, &label), STATUS_OK);
  EXPECT_EQ(label, "North");
  for (std::size_t k = 0; k < others.size(); ++k) {
    ASSERT_EQ(vm.GetLabelFieldNameIn(0, others[k], &name), STATUS_OK);
    EXPECT_EQ(name, before[k]);
  }
  // Opened again, the properties show it.
  ASSERT_EQ(GDimdef_StartProperties(vm, 0, &r), STATUS_OK);
  EXPECT_EQ(r.defaultLabel, "Short");
}
}  // namespace
