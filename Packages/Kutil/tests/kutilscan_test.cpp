// The distinct-code scan over small data files: first-appearance order, fields scanned one after
// the other, dated fields, and the table a failed scan must not leave behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Kutil/kutilscan.h"
#include "Langm/langm.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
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
    if (type != nullptr) EXPECT_EQ(GOrbis_GetDimensionType(t, 0, type), STATUS_OK);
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

}  // namespace
