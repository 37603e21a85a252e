// The record selection of an extract on small field data files: AND within a group, OR between
// groups, missing numbers, files of another record count and the empty extract.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Qeval/qeval.h"
#include "Query/query.h"
#include "support/extractfix.h"
#include "support/testenv.h"

namespace {

constexpr std::int32_t kSerial = 77;
constexpr std::int32_t kProcess = 88;

class QevalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("qeval");
    def_.SetKind(GBLDDEF_EXTRACT);
    def_.SetExtractPath(dir_ + "/x.qxx");
    def_.SetExtractIds(kSerial, kProcess);
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  void Coded(const char* name, const std::vector<std::int32_t>& codes, std::int32_t items = 8) {
    std::vector<std::string> list;
    for (std::int32_t i = 0; i < items; ++i) list.push_back(std::to_string(i));
    const std::string path = dir_ + "/" + name + ".qxd";
    ASSERT_EQ(extractfix::WriteCoded(path, list, codes, kSerial, kProcess), STATUS_OK);
    Add(name, "Coded", path);
  }
  void Numeric(const char* name, const std::vector<double>& values, const std::vector<bool>& missing) {
    const std::string path = dir_ + "/" + name + ".qxd";
    ASSERT_EQ(extractfix::WriteNumeric(path, values, missing, kSerial, kProcess), STATUS_OK);
    Add(name, "Raw", path);
  }
  void Add(const char* name, const char* type, const std::string& path) {
    SourceFieldEntry* entry = nullptr;
    ASSERT_EQ(def_.AddSourceField(name, type, "0", "0", "0", "0", path, def_.GetExtractPath(), 0, 0, &entry, true),
              STATUS_OK);
  }
  std::string FileOf(const char* name) {
    SourceFieldEntry* f = nullptr;
    EXPECT_EQ(def_.FindSourceField(name, &f), STATUS_OK);
    return f->codeFile;
  }
  // A coded constraint selecting exactly the items.
  void Items(GQueryGroup& group, const char* name, const std::vector<std::int32_t>& items) {
    GQueryConstraint c;
    ASSERT_EQ(c.CreateFromDataFile(group, name, FileOf(name)), STATUS_OK);
    for (std::int32_t i = 0; i < 8; ++i) {
      bool keep = std::find(items.begin(), items.end(), i) != items.end();
      if (!keep) {
        ASSERT_EQ(c.DeselectItem(i), STATUS_OK);
      }
    }
  }
  void Band(GQueryGroup& group, const char* name, double low, double high) {
    GQueryConstraint c;
    ASSERT_EQ(c.CreateNumeric(group, name), STATUS_OK);
    BandRangeDouble band;
    ASSERT_EQ(band.SetBounds(BAND_CLOSED, low, BAND_CLOSED, high), STATUS_OK);
    std::uint32_t key = 0;
    ASSERT_EQ(c.AddBand(band, &key), STATUS_OK);
  }
  GQueryGroup Group() {
    GQuery* query = nullptr;
    EXPECT_EQ(def_.GetQuery(&query), STATUS_OK);
    GQueryGroup group;
    EXPECT_EQ(group.CreateInQuery(*query), STATUS_OK);
    return group;
  }
  // The flags of the selection file, in record order.
  std::vector<int> Flags(const std::string& path) {
    TableHandle t = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, 2, &t), STATUS_OK);
    std::vector<int> out;
    std::uint8_t empty = 0;
    EXPECT_EQ(GOrbis_RewindExtractCodes(t, &empty), STATUS_OK);
    std::uint8_t found = 1, flag = 0;
    while (GOrbis_TryReadExtractFlag(t, &found, &flag) == STATUS_OK && found) out.push_back(flag);
    std::int32_t items = 0;
    EXPECT_EQ(GOrbis_GetItemCount(t, 0, &items), STATUS_OK);
    EXPECT_EQ(items, 2);
    EXPECT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    return out;
  }

  testenv::LogScope log_;
  std::string dir_;
  GBuildDefinition def_;
};

TEST_F(QevalTest, OneCodedConstraintSelectsItsItems) {
  Coded("A", {2, 5, 2, 7});
  GQueryGroup g = Group();
  Items(g, "A", {2, 7});
  const std::string path = dir_ + "/sel.qxd";
  std::int32_t count = -1;
  ASSERT_EQ(GQeval_WriteExtractSelection(&def_, path, &count), STATUS_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Flags(path), (std::vector<int>{1, 0, 1, 1}));
}

TEST_F(QevalTest, ConstraintsOfAGroupMeetAndGroupsJoin) {
  Coded("A", {0, 1, 0, 1, 2, 2});
  Coded("B", {3, 3, 4, 4, 3, 4});
  // Group 1: A=0 and B=3 (record 0); group 2: A=2 (records 4, 5).
  GQueryGroup g1 = Group();
  Items(g1, "A", {0});
  Items(g1, "B", {3});
  GQueryGroup g2 = Group();
  Items(g2, "A", {2});
  const std::string path = dir_ + "/sel.qxd";
  std::int32_t count = -1;
  ASSERT_EQ(GQeval_WriteExtractSelection(&def_, path, &count), STATUS_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Flags(path), (std::vector<int>{1, 0, 0, 0, 1, 1}));
}

TEST_F(QevalTest, AMissingNumberPassesEveryBand) {
  Numeric("N", {5, 15, 25, 0}, {false, false, false, true});
  GQueryGroup g = Group();
  Band(g, "N", 10, 20);
  const std::string path = dir_ + "/sel.qxd";
  std::int32_t count = -1;
  ASSERT_EQ(GQeval_WriteExtractSelection(&def_, path, &count), STATUS_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Flags(path), (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(QevalTest, AFileOfAnotherRecordCountLeavesNoSelection) {
  Coded("A", {0, 1, 0});
  Coded("B", {0, 1, 0, 1});
  GQueryGroup g = Group();
  Items(g, "A", {0});
  Items(g, "B", {0});
  const std::string path = dir_ + "/sel.qxd";
  std::int32_t count = -1;
  EXPECT_EQ(GQeval_WriteExtractSelection(&def_, path, &count), STATUS_QEVAL_RECORD_COUNT);
  EXPECT_EQ(count, -1);
  EXPECT_FALSE(testenv::FileExists(path));
}

TEST_F(QevalTest, RefusesWithoutQueryAndNeverOverwrites) {
  Coded("A", {0});
  const std::string path = dir_ + "/sel.qxd";
  std::int32_t count = -1;
  EXPECT_EQ(GQeval_WriteExtractSelection(&def_, path, &count), STATUS_QEVAL_NO_QUERY);
  EXPECT_FALSE(testenv::FileExists(path));
  // A file at the path is someone else's: it is neither replaced nor deleted.
  testenv::WriteFile(path, "keep");
  GQueryGroup g = Group();
  Items(g, "A", {0});
  EXPECT_NE(GQeval_WriteExtractSelection(&def_, path, &count), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(path), "keep");
}

TEST_F(QevalTest, AnEmptyExtractGivesAnEmptySelection) {
  Coded("A", {});
  GQueryGroup g = Group();
  Items(g, "A", {1});
  const std::string path = dir_ + "/sel.qxd";
  std::int32_t count = -1;
  ASSERT_EQ(GQeval_WriteExtractSelection(&def_, path, &count), STATUS_OK);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(Flags(path).empty());
}

}  // namespace
