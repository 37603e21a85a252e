// The distinct-code scan over small data files: first-appearance order, fields scanned one after
// the other, dated fields, and the table a failed scan must not leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <string>
#include <vector>

#include "Bld/bld.h"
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

// The data file's folder leaves room for its name but not for the table's ("dataFIRS.qxd", 260
// characters with the folder, one too many for a table file): the asker the shell installs is asked
// for another name, until it gives one that works or cancels.
TEST_F(ScanTest, ATableThatCannotBeMadeIsAskedForUnderAnotherName) {
  const std::string top = dir_;
  dir_ += "/" + std::string(247 - dir_.size() - 1, 'd');
  ASSERT_TRUE(std::filesystem::create_directory(dir_));
  Data("B\nA\nB\n", {{"FIRST", "Character", 1, 1}});
  static std::vector<std::string> asked;
  static std::vector<std::string> answers;
  asked.clear();
  answers = {top + "/" + std::string(255 - top.size(), 'e') + ".qxt", top + "/first.qxt"};
  GKutil_SetCodeTablePathAsker([](const std::string& path, std::string* chosen) -> Status {
    asked.push_back(path);
    if (answers.empty()) return STATUS_CANCELLED;
    *chosen = answers.front();
    answers.erase(answers.begin());
    return STATUS_OK;
  });
  std::string path;
  const Status st = GKutil_BuildFieldCodeTable(&def_, "FIRST", &path);
  ASSERT_EQ(st, STATUS_OK);
  // Asked about the first name and about the first answer, too long as well.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].substr(0, dir_.size() + 1), dir_ + "/");
  EXPECT_EQ(path, top + "/first.qxt");
  EXPECT_EQ(Codes(path), (std::vector<std::string>{"B", "A"}));
  // Cancelled: the dialog's status, the field keeps its code table.
  EXPECT_EQ(GKutil_BuildFieldCodeTable(&def_, "FIRST", &path), STATUS_CANCELLED);
  SourceFieldEntry* field = nullptr;
  ASSERT_EQ(def_.FindSourceField("FIRST", &field), STATUS_OK);
  EXPECT_EQ(field->codeFile, top + "/first.qxt");
  // Without an asker the scan ends with 5002.
  GKutil_SetCodeTablePathAsker(nullptr);
  EXPECT_EQ(GKutil_BuildFieldCodeTable(&def_, "FIRST", &path), STATUS_BLD_CANNOT_WRITE);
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
