// The distinct-code scan over small data files: first-appearance order, fields scanned one after
// the other, dated fields, and the table a failed scan must not leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Dt/dt.h"
#include "Kutil/kutilscan.h"
#include "Langm/langm.h"
#include "Nfile/nfile.h"
#include "Ldqxx/ldqxx.h"
#include "Orbis/orbis.h"
#include "Samples/datafilegen.h"
#include "support/testenv.h"

namespace {

class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("kutilscan");
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  // A data file of LF-ended lines and a definition whose fields are (name, type, start, length).
  void Data(const std::string& lines, const std::vector<std::tuple<const char*, const char*, int, int>>& fields) {
    const std::string path = dir_ + "/data.txt";
    std::ofstream(path, std::ios::binary) << lines;
    for (const auto& [name, type, start, length] : fields) {
      SourceFieldEntry* entry = nullptr;
      ASSERT_EQ(def_.AddSourceField(name, type, std::to_string(start), std::to_string(length), "", "", "", "",
                                    std::string(type) == "Date" ? 1 : 0, 0, &entry, false),
                STATUS_OK);
    }
    def_.sourceDataPath = path;
    def_.readerName = "QXTEXT.DLL";
    def_.recordLengthMode = GBLDDEF_ENDS_LF;
  }
  // The codes of the table's dimension 0 in item order, and its type.
  std::vector<std::string> Codes(const std::string& path, std::int32_t* type = nullptr) {
    TableHandle t = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &t), STATUS_OK);
    std::int32_t count = 0;
    EXPECT_EQ(GOrbis_GetItemCount(t, 0, &count), STATUS_OK);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < count; ++i) {
      std::string code;
      EXPECT_EQ(GOrbis_GetItemCodeText(t, 0, 0, i, &code, 16), STATUS_OK);
      out.push_back(code);
    }
    if (type != nullptr) {
      EXPECT_EQ(GOrbis_GetDimensionType(t, 0, type), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    return out;
  }
  std::string dir_;
  GBuildDefinition def_;
};

TEST_F(ScanTest, CodesInOrderOfFirstAppearanceBecomeTheFieldsCodeTable) {
  Data("B x\nA y\nB y\nC x\n", {{"FIRST", "Character", 1, 1}, {"SECOND", "Character", 3, 1}});
  std::string path;
  ASSERT_EQ(GKutil_BuildFieldCodeTable(&def_, "FIRST", &path), STATUS_OK);
  EXPECT_EQ(Codes(path), (std::vector<std::string>{"B", "A", "C"}));
  SourceFieldEntry* field = nullptr;
  ASSERT_EQ(def_.FindSourceField("FIRST", &field), STATUS_OK);
  EXPECT_TRUE(field->hasCodeFile);
  EXPECT_EQ(field->codeFile, path);
  // The second scan starts afresh: its first code, x, is not taken for the last code of the first.
  std::string second;
  ASSERT_EQ(GKutil_BuildFieldCodeTable(&def_, "SECOND", &second), STATUS_OK);
  EXPECT_NE(second, path);
  EXPECT_EQ(Codes(second), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(GKutil_BuildFieldCodeTable(&def_, "NONE", &second), STATUS_FAILURE);
}

TEST_F(ScanTest, DatedFieldGivesATimeSeriesOfItsDates) {
  Data("2003\n2001\n2003\n2002\n", {{"YEAR", "Date", 1, 4}, {"OTHER", "Character", 1, 1}});
  std::string path;
  ASSERT_EQ(GKutil_BuildFieldCodeTable(&def_, "YEAR", &path), STATUS_OK);
  std::int32_t type = 0;
  EXPECT_EQ(Codes(path, &type), (std::vector<std::string>{"2001", "2002", "2003"}));
  EXPECT_EQ(type, 2);
}

// A value that cannot be a code stops the scan: the half-made table is deleted and the field keeps
// having no code table.
TEST_F(ScanTest, FailedScanLeavesNoTable) {
  const std::string first = "AB" + std::string(38, ' ');
  const std::string second = "A very long code text that no item takes";
  ASSERT_EQ(second.size(), first.size());
  Data(first + "\n" + second + "\n", {{"TEXT", "Character", 1, 40}, {"X", "Character", 1, 1}});
  std::string path = "unchanged";
  EXPECT_EQ(GKutil_BuildFieldCodeTable(&def_, "TEXT", &path), 5604);
  EXPECT_EQ(path, "unchanged");
  SourceFieldEntry* field = nullptr;
  ASSERT_EQ(def_.FindSourceField("TEXT", &field), STATUS_OK);
  EXPECT_FALSE(field->hasCodeFile);
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string(), "data.txt");
  }
}

// A field with texts of its own (the sample extract's definition placed over the generator's
// fixed-length file) is scanned like any other: its codes, in the order the records first give
// them.
TEST_F(ScanTest, AFieldWithTextsOfItsOwnIsScanned) {
  constexpr std::int32_t kCount = 50;
  ASSERT_EQ(GSamples_MakeExtract(dir_, kCount), STATUS_OK);
  ASSERT_EQ(GSamples_WriteDataFile(dir_ + "/person.txt", GSamplesDataFormat::kFixedCrLf, kCount), STATUS_OK);
  ASSERT_EQ(GLdqxx_LoadDefinition(dir_ + "/person.qxx", &def_), STATUS_OK);
  def_.readerName = "QXTEXT.DLL";
  def_.recordLengthMode = GBLDDEF_ENDS_CRLF;
  def_.sourceDataPath = dir_ + "/person.txt";
  def_.SetKind(GBLDDEF_DATA_SOURCE);
  struct Place {
    const char* name;
    std::int32_t start, length;
    SourceDataType type;
  };
  for (const Place& p : {Place{"REGION", 10, 2, GDT_CHARACTER}, Place{"SEX", 12, 1, GDT_CHARACTER},
                         Place{"AGE", 13, 3, GDT_NUMERIC}, Place{"YEAR", 16, 4, GDT_CHARACTER},
                         Place{"WEIGHT", 20, 5, GDT_NUMERIC}, Place{"INCOME", 25, 16, GDT_NUMERIC}}) {
    SourceFieldEntry* field = nullptr;
    ASSERT_EQ(def_.FindSourceField(p.name, &field), STATUS_OK);
    field->start = p.start;
    field->length = p.length;
    field->dataType = p.type;
  }
  SourceFieldEntry* region = nullptr;
  ASSERT_EQ(def_.FindSourceField("REGION", &region), STATUS_OK);
  region->hasCodeFile = false;
  region->codeFile.clear();
  std::string path;
  ASSERT_EQ(GKutil_BuildFieldCodeTable(&def_, "REGION", &path), STATUS_OK);
  std::vector<GSamplesPerson> people;
  ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, kCount, &people), STATUS_OK);
  std::vector<std::string> want;
  for (const GSamplesPerson& person : people)
    if (std::find(want.begin(), want.end(), person.region) == want.end()) want.push_back(person.region);
  EXPECT_EQ(Codes(path), want);
  EXPECT_EQ(region->codeFile, path);
}

}  // namespace
