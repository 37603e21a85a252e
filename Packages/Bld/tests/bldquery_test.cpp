// A record query over a data file, built end to end: the blank code of a code list meets the
// records whose field is blank, and a missing number meets every numeric constraint while a blank
// number reads as 0.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Bld/bld.h"
#include "Bld/blddata.h"
#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Query/query.h"
#include "support/testenv.h"

namespace {

// Records of 5 bytes and a line end: CODE (byte 1), VALUE (bytes 2 to 4, "." when missing), KIND
// (byte 5), the dimension the build counts the records on.
struct Record {
  const char* bytes;
  const char* value;  // VALUE trimmed
};
const Record kRecords[] = {
    {"  15a", "15"}, {"A  5b", "5"}, {"B 12c", "12"}, {"A  .d", "."},
    {"    e", ""},   {"   .f", "."}, {"B  .g", "."},  {"A 20h", "20"},
};

class RecordQueryBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("bldquery");
    data_ = dir_ + "/data.txt";
    std::ofstream out(data_, std::ios::binary);
    for (const Record& r : kRecords) out << r.bytes << '\n';
    out.close();
    // The code list of CODE: the blank code first, as a code list of a data file has it.
    codes_ = dir_ + "/CODE.qxd";
    TableHandle codes = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_CreateTableWithoutData(codes_, &codes, ORBIS_FORMAT_LONG), STATUS_OK);
    for (const char* code : {" ", "A", "B"}) {
      std::int32_t item = 0;
      ASSERT_EQ(GOrbis_AddItem(codes, 0, code, &item), STATUS_OK);
    }
    ASSERT_EQ(GOrbis_CloseTable(&codes), STATUS_OK);
    SourceFieldEntry* entry = nullptr;
    ASSERT_EQ(def_.AddSourceField("CODE", "Character", "1", "1", "", "", "", "", 0, 0, &entry, false), STATUS_OK);
    entry->hasCodeFile = true;
    entry->codeFile = codes_;
    ASSERT_EQ(def_.AddSourceField("VALUE", "Numeric", "2", "3", "", "", "", "", 0, 0, &entry, false), STATUS_OK);
    entry->missingTexts.push_back(".");
    ASSERT_EQ(def_.AddSourceField("KIND", "Character", "5", "1", "", "", "", "", 0, 0, &entry, false), STATUS_OK);
    def_.sourceDataPath = data_;
    def_.readerName = "QXTEXT.DLL";
    def_.recordLengthMode = GBLDDEF_ENDS_LF;
  }
  void TearDown() override {
    if (table_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // Builds the table KIND x CODE and gives the kinds of the records counted (each record is a
  // kind of its own), in the order of the records.
  std::vector<std::string> Build() {
    EXPECT_EQ(GOrbis_CreateTable(dir_ + "/out.qxt", &table_, ORBIS_FORMAT_LONG), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(table_, "KIND", 0), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(table_, "CODE", 1), STATUS_OK);
    def_.SetOutputTable(table_);
    EXPECT_EQ(def_.SetDimensionField(0, "KIND"), STATUS_OK);
    EXPECT_EQ(def_.SetDimensionField(1, "CODE"), STATUS_OK);
    const Status st = GBld_RunTableBuild(nullptr, &def_, false);
    std::string message;
    (void)GLog_GetMessage(&message);
    EXPECT_EQ(st, STATUS_OK) << message;
    std::int32_t kinds = 0, codes = 0;
    EXPECT_EQ(GOrbis_GetItemCount(table_, 0, &kinds), STATUS_OK);
    EXPECT_EQ(GOrbis_GetItemCount(table_, 1, &codes), STATUS_OK);
    std::map<std::string, double> counts;
    for (std::int32_t k = 0; k < kinds; ++k) {
      std::string kind;
      EXPECT_EQ(GOrbis_GetItemCodeText(table_, 0, 0, k, &kind, 16), STATUS_OK);
      for (std::int32_t c = 0; c < codes; ++c) {
        const std::int32_t i0[] = {k}, i1[] = {c};
        const std::int32_t* address[] = {i0, i1};
        double value = 0;
        std::uint8_t flag = 0;
        EXPECT_EQ(GOrbis_ReadCellsAt(table_, nullptr, 1, address, &value, &flag), STATUS_OK);
        counts[kind] += value;
      }
    }
    std::vector<std::string> counted;
    for (const auto& [kind, count] : counts) {
      EXPECT_TRUE(count == 0 || count == 1) << kind << ": " << count;
      if (count != 0) counted.push_back(kind);
    }
    return counted;
  }
  GQuery* Query() {
    GQuery* query = nullptr;
    EXPECT_EQ(def_.GetQuery(&query), STATUS_OK);
    return query;
  }

  testenv::LogScope log_;
  std::string dir_, data_, codes_;
  GBuildDefinition def_;
  TableHandle table_ = ORBIS_NO_TABLE;
};

// The blank code kept, B left out: the records of a blank code are counted with those of A.
TEST_F(RecordQueryBuildTest, TheBlankCodeSelectsBlankFields) {
  GQueryGroup group;
  ASSERT_EQ(group.CreateInQuery(*Query()), STATUS_OK);
  GQueryConstraint code;
  ASSERT_EQ(code.CreateFromDataFile(group, "CODE", codes_), STATUS_OK);
  ASSERT_EQ(code.DeselectItem(2), STATUS_OK);  // B
  std::vector<std::string> want;
  for (const Record& r : kRecords) {
    if (r.bytes[0] != 'B') want.emplace_back(1, r.bytes[4]);
  }
  EXPECT_EQ(Build(), want);
}

// VALUE from 10 to 20: a missing value (".") meets it, a blank one reads as 0 and does not.
TEST_F(RecordQueryBuildTest, AMissingNumberMeetsEveryNumericConstraint) {
  GQueryGroup group;
  ASSERT_EQ(group.CreateInQuery(*Query()), STATUS_OK);
  GQueryConstraint value;
  ASSERT_EQ(value.CreateNumeric(group, "VALUE"), STATUS_OK);
  BandRangeDouble band;
  ASSERT_EQ(band.SetBounds(BAND_CLOSED, 10, BAND_CLOSED, 20), STATUS_OK);
  std::uint32_t key = 0;
  ASSERT_EQ(value.AddBand(band, &key), STATUS_OK);
  std::vector<std::string> want;
  for (const Record& r : kRecords) {
    const std::string v = r.value;
    if (v == "." || (!v.empty() && std::stod(v) >= 10 && std::stod(v) <= 20)) want.emplace_back(1, r.bytes[4]);
  }
  EXPECT_EQ(Build(), want);
}

}  // namespace
