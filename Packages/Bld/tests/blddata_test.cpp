// The data-file build checked cell for cell against the generator's records in every record
// format, under each new-codes policy, with a record constraint, a weight and a series; then the
// input that must be reported instead of misread, and the reject file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Bld/bld.h"
#include "Bld/blddata.h"
#include "Bld/bldread.h"
#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisval.h"
#include "Orbisu/orbisu.h"
#include "Query/query.h"
#include "Samples/datafilegen.h"
#include "Samples/extractgen.h"
#include "support/testenv.h"

namespace {

// More than three blocks of 32 KB in every format.
constexpr std::int32_t kRecords = 3000;

using Key = std::tuple<std::string, std::string, std::string>;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class DataBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("blddata");
    ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, kRecords, &people_), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  }
  void TearDown() override {
    if (table_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // The data file in the format and a definition over it.
  void MakeData(GSamplesDataFormat format, const std::string& name = "person.dat") {
    data_ = dir_ + "/" + name;
    ASSERT_EQ(GSamples_WriteDataFile(data_, format, kRecords), STATUS_OK);
    ASSERT_EQ(GSamples_DataFileDefinition(data_, format, &def_), STATUS_OK);
  }
  // The output table: one dimension per field, each with the policy and, when given, the items.
  void MakeTable(const std::vector<std::string>& fields, std::int32_t policy,
                 const std::vector<std::vector<std::string>>& items = {}) {
    ASSERT_EQ(GOrbis_CreateTable(dir_ + "/out.qxt", &table_, ORBIS_FORMAT_LONG), STATUS_OK);
    for (std::size_t d = 0; d < fields.size(); ++d) {
      const auto dim = static_cast<std::int32_t>(d);
      ASSERT_EQ(GOrbis_InsertDimension(table_, fields[d], dim), STATUS_OK);
      ASSERT_EQ(GOrbis_SetDimensionFlags(table_, dim, policy), STATUS_OK);
      if (d < items.size()) {
        for (const std::string& code : items[d]) {
          std::int32_t item = 0;
          ASSERT_EQ(GOrbis_AddItem(table_, dim, code, &item), STATUS_OK);
        }
      }
    }
    def_.SetOutputTable(table_);
    for (std::size_t d = 0; d < fields.size(); ++d) {
      ASSERT_EQ(def_.SetDimensionField(static_cast<std::int32_t>(d), fields[d]), STATUS_OK);
    }
  }
  void SetWeight() {
    std::int32_t index = 0;
    EntryKind kind = 0;
    ASSERT_EQ(def_.FindFieldOrFail("WEIGHT", &index, &kind), STATUS_OK);
    ASSERT_EQ(def_.SetWeightField(index), STATUS_OK);
  }

  // The expected sums of region x sex x year over the records that pass.
  std::map<Key, double> Expected(const std::function<bool(const GSamplesPerson&)>& pass, bool weighted) const {
    std::map<Key, double> out;
    for (const GSamplesPerson& p : people_) {
      if (pass(p)) out[{p.region, p.sex, std::to_string(p.year)}] += weighted ? p.weight : 1.0;
    }
    return out;
  }
  // Every cell of the region x sex x year table against the sums; cells of no record hold nothing.
  void ExpectCells(const std::map<Key, double>& want) {
    std::vector<std::string> codes[3];
    for (std::int32_t d = 0; d < 3; ++d) {
      std::int32_t count = 0;
      ASSERT_EQ(GOrbis_GetItemCount(table_, d, &count), STATUS_OK);
      for (std::int32_t i = 0; i < count; ++i) {
        std::string code;
        ASSERT_EQ(GOrbis_GetItemCodeText(table_, d, 0, i, &code, 16), STATUS_OK);
        codes[d].push_back(code);
      }
    }
    std::int32_t seen = 0;
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(codes[0].size()); ++r) {
      for (std::int32_t s = 0; s < static_cast<std::int32_t>(codes[1].size()); ++s) {
        for (std::int32_t y = 0; y < static_cast<std::int32_t>(codes[2].size()); ++y) {
          const std::int32_t i0[] = {r}, i1[] = {s}, i2[] = {y};
          const std::int32_t* items[] = {i0, i1, i2};
          double value = -1;
          std::uint8_t flag = 0;
          ASSERT_EQ(GOrbis_ReadCellsAt(table_, nullptr, 1, items, &value, &flag), STATUS_OK);
          const auto it = want.find({codes[0][r], codes[1][s], codes[2][y]});
          const double expected = it == want.end() ? 0.0 : it->second;
          ASSERT_DOUBLE_EQ(value, expected) << codes[0][r] << " " << codes[1][s] << " " << codes[2][y];
          if (it != want.end()) ++seen;
        }
      }
    }
    EXPECT_EQ(seen, static_cast<std::int32_t>(want.size()));
  }
  std::int64_t Counter(std::size_t which) { return def_.GetWorkState().recordCounters[which]; }
  std::string Pending() {
    std::string text;
    (void)GLog_GetMessage(&text);
    return text;
  }

  testenv::LogScope log_;
  std::string dir_;
  std::string data_;
  std::vector<GSamplesPerson> people_;
  GBuildDefinition def_;
  TableHandle table_ = ORBIS_NO_TABLE;
};

auto All() {
  return [](const GSamplesPerson&) { return true; };
}

// Every record format, counted and weighted: the built table equals the generator's sums cell for
// cell, and the committed file passes the validator.
TEST_F(DataBuildTest, EveryFormatBuildsTheGeneratorsSums) {
  const GSamplesDataFormat formats[] = {GSamplesDataFormat::kFixedLf, GSamplesDataFormat::kFixedCrLf,
                                        GSamplesDataFormat::kFixedNoEnd, GSamplesDataFormat::kDbase};
  for (const GSamplesDataFormat format : formats) {
    for (const bool weighted : {false, true}) {
      SCOPED_TRACE(static_cast<int>(format) * 2 + weighted);
      ASSERT_EQ(def_.Clear(), STATUS_OK);
      MakeData(format);
      MakeTable({"REGION", "SEX", "YEAR"}, 0);
      if (weighted) SetWeight();
      ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
      EXPECT_EQ(Counter(GBLDDATA_RECORDS_READ), kRecords);
      EXPECT_EQ(Counter(GBLDDATA_VALUES_WRITTEN), kRecords);
      EXPECT_EQ(Counter(GBLDDATA_RECORDS_REJECTED), 0);
      ExpectCells(Expected(All(), weighted));
      std::string path;
      ASSERT_EQ(GOrbis_GetTablePath(table_, &path, 260), STATUS_OK);
      ASSERT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
      bool valid = false;
      ASSERT_EQ(GOrbis_ValidateTableFile(path, &valid, dir_ + "/report.txt"), STATUS_OK);
      EXPECT_TRUE(valid);
      ASSERT_EQ(GNfile_Delete(path), STATUS_OK);
    }
  }
}

// The dBASE III file as an independent reader sees it: every record, its fields and the blank
// incomes of the missing ones.
TEST_F(DataBuildTest, DbaseFileReadsBackWithDbfread) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0) GTEST_SKIP() << "no dbfread";
  MakeData(GSamplesDataFormat::kDbase);
  const std::string out = dir_ + "/dbf.txt";
  const std::string script =
      "import dbfread\n"
      "t = dbfread.DBF('" + data_ + "', encoding='cp1252')\n"
      "o = open('" + out + "', 'w')\n"
      "for r in t:\n"
      "  o.write('%d %s %s %d %d %d %s\\n' % (r['ID'], r['REGION'], r['SEX'], r['AGE'], r['YEAR'], r['WEIGHT'],\n"
      "          'none' if r['INCOME'] is None else '%.2f' % r['INCOME']))\n";
  WriteBytes(dir_ + "/read.py", script);
  ASSERT_EQ(std::system(("/usr/bin/python3 " + dir_ + "/read.py").c_str()), 0);
  std::string want;
  std::int64_t id = 0;
  for (const GSamplesPerson& p : people_) {
    char income[32];
    std::snprintf(income, sizeof income, "%.2f", p.income);
    want += std::to_string(++id) + " " + p.region + " " + p.sex + " " + std::to_string(p.age) + " " +
            std::to_string(p.year) + " " + std::to_string(p.weight) + " " + (p.incomeMissing ? "none" : income) + "\n";
  }
  EXPECT_EQ(testenv::ReadFile(out), want);
}

// Year read as a date into a yearly time series: the pre-scan adds the years (in the order the
// records bring them), the series is sorted, and the data pass finds every record's year.
TEST_F(DataBuildTest, DatesIntoATimeSeries) {
  MakeData(GSamplesDataFormat::kFixedLf);
  SourceFieldEntry* year = nullptr;
  ASSERT_EQ(def_.FindSourceField("YEAR", &year), STATUS_OK);
  year->dataType = GDT_DATE;
  MakeTable({"REGION", "SEX", "YEAR"}, 0);
  ASSERT_EQ(GOrbis_SetDimensionType(table_, 2, 2, 1), STATUS_OK);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(table_, 2, &count), STATUS_OK);
  EXPECT_EQ(count, 20);
  std::string first;
  ASSERT_EQ(GOrbis_GetItemCodeText(table_, 2, 0, 0, &first, 16), STATUS_OK);
  EXPECT_EQ(first, "2001") << "the years are sorted; the first record's year is " << people_[0].year;
  ExpectCells(Expected(All(), false));
}

// A region list of 01 to 05 and each policy for the codes 06 to 10.
TEST_F(DataBuildTest, NewCodesPolicies) {
  const std::vector<std::string> regions = {"01", "02", "03", "04", "05"};
  auto known = [](const GSamplesPerson& p) { return p.region <= "05"; };
  std::int64_t unknown = 0;
  for (const GSamplesPerson& p : people_) unknown += known(p) ? 0 : 1;

  {  // Ignore: passed over, counted as rejected, no reject file.
    MakeData(GSamplesDataFormat::kFixedLf);
    MakeTable({"REGION", "SEX", "YEAR"}, 0, {regions});
    ASSERT_EQ(GOrbis_SetDimensionFlags(table_, 0, 1), STATUS_OK);
    ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
    EXPECT_EQ(Counter(GBLDDATA_RECORDS_REJECTED), unknown);
    EXPECT_EQ(Counter(GBLDDATA_RECORDS_LOGGED), 0);
    ExpectCells(Expected(known, false));
    bool exists = true;
    ASSERT_EQ(GNfile_Exists(dir_ + "/person.LOG", &exists), STATUS_OK);
    EXPECT_FALSE(exists);
  }
}

TEST_F(DataBuildTest, LogPolicyCopiesEachNewCodeRecordOnce) {
  MakeData(GSamplesDataFormat::kFixedNoEnd);
  // Region logs its new codes; sex and year add theirs, so a pre-scan runs first.
  MakeTable({"REGION", "SEX", "YEAR"}, 0, {{"01", "02", "03", "04", "05"}});
  ASSERT_EQ(GOrbis_SetDimensionFlags(table_, 0, 3), STATUS_OK);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  std::string want;
  std::int64_t id = 0;
  for (const GSamplesPerson& p : people_) {
    ++id;
    if (p.region > "05") want += GSamples_FixedRecord(id, p);
  }
  EXPECT_EQ(testenv::ReadFile(dir_ + "/person.LOG"), want);
  EXPECT_EQ(Counter(GBLDDATA_RECORDS_LOGGED), Counter(GBLDDATA_RECORDS_REJECTED));
  ExpectCells(Expected([](const GSamplesPerson& p) { return p.region <= "05"; }, false));
}

TEST_F(DataBuildTest, FailPolicyNamesTheRecordAndTheCode) {
  MakeData(GSamplesDataFormat::kFixedCrLf);
  MakeTable({"REGION", "SEX", "YEAR"}, 2, {{"01", "02", "03", "04", "05"}, {"1", "2"}});
  std::int32_t first = 0;
  while (people_[static_cast<std::size_t>(first)].region <= "05") ++first;
  ASSERT_EQ(GOrbis_SetDimensionFlags(table_, 2, 0), STATUS_OK);
  EXPECT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_FAILURE);
  const std::string message = Pending();
  EXPECT_NE(message.find("Record " + std::to_string(first + 1) + ":"), std::string::npos) << message;
  EXPECT_NE(message.find(people_[static_cast<std::size_t>(first)].region), std::string::npos) << message;
}

// A table that holds data gets no pre-scan: its new codes are added during the data pass, and the
// cells add to what was there.
TEST_F(DataBuildTest, SecondBuildAddsToTheCells) {
  MakeData(GSamplesDataFormat::kDbase);
  MakeTable({"REGION", "SEX", "YEAR"}, 0);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  auto want = Expected(All(), false);
  for (auto& [key, value] : want) value *= 2;
  ExpectCells(want);
}

// Sex 1 aged 30 to 59, or anyone of region 07: the query's answers per record.
TEST_F(DataBuildTest, RecordConstraintSelectsRecords) {
  MakeData(GSamplesDataFormat::kFixedLf);
  // The code list of SEX and REGION as dimension files.
  for (const char* field : {"SEX", "REGION"}) {
    const std::string path = dir_ + "/" + field + ".qxd";
    TableHandle codes = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_CreateTableWithoutData(path, &codes, ORBIS_FORMAT_LONG), STATUS_OK);
    std::vector<std::string> list;
    ASSERT_EQ(GSamples_PersonCodes(std::string(field) == "SEX" ? 1 : 0, &list), STATUS_OK);
    for (const std::string& code : list) {
      std::int32_t item = 0;
      ASSERT_EQ(GOrbis_AddItem(codes, 0, code, &item), STATUS_OK);
    }
    ASSERT_EQ(GOrbis_CloseTable(&codes), STATUS_OK);
    SourceFieldEntry* entry = nullptr;
    ASSERT_EQ(def_.FindSourceField(field, &entry), STATUS_OK);
    entry->hasCodeFile = true;
    entry->codeFile = path;
  }
  GQuery* query = nullptr;
  ASSERT_EQ(def_.GetQuery(&query), STATUS_OK);
  GQueryGroup first, second;
  ASSERT_EQ(first.CreateInQuery(*query), STATUS_OK);
  ASSERT_EQ(second.CreateInQuery(*query), STATUS_OK);
  GQueryConstraint sex, age, region;
  ASSERT_EQ(sex.CreateFromDataFile(first, "SEX", dir_ + "/SEX.qxd"), STATUS_OK);
  ASSERT_EQ(sex.DeselectItem(1), STATUS_OK);
  ASSERT_EQ(age.CreateNumeric(first, "AGE"), STATUS_OK);
  BandRangeDouble band;
  ASSERT_EQ(band.SetBounds(BAND_CLOSED, 30, BAND_CLOSED, 59), STATUS_OK);
  std::uint32_t key = 0;
  ASSERT_EQ(age.AddBand(band, &key), STATUS_OK);
  ASSERT_EQ(region.CreateFromDataFile(second, "REGION", dir_ + "/REGION.qxd"), STATUS_OK);
  for (std::int32_t i = 0; i < 10; ++i) {
    if (i != 6) {
      ASSERT_EQ(region.DeselectItem(i), STATUS_OK);
    }
  }
  MakeTable({"REGION", "SEX", "YEAR"}, 0);
  SetWeight();
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  auto pass = [](const GSamplesPerson& p) { return (p.sex == "1" && p.age >= 30 && p.age <= 59) || p.region == "07"; };
  std::int64_t excluded = 0;
  for (const GSamplesPerson& p : people_) excluded += pass(p) ? 0 : 1;
  EXPECT_EQ(Counter(GBLDDATA_RECORDS_REJECTED), excluded);
  ExpectCells(Expected(pass, true));
  bool exists = true;
  ASSERT_EQ(GNfile_Exists(dir_ + "/person.LOG", &exists), STATUS_OK);
  EXPECT_FALSE(exists) << "excluded records are never logged";
}

// Region x sex x a series of two members: the persons (counts) and their weights.
TEST_F(DataBuildTest, SeriesWritesOneCellPerMember) {
  MakeData(GSamplesDataFormat::kFixedLf);
  ASSERT_EQ(def_.AddSeries("VALUES", 0), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesMember("VALUES", "Persons", "", "Counts"), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesMember("VALUES", "Weight", "WEIGHT", "Numeric"), STATUS_OK);
  MakeTable({"REGION", "SEX", "VALUES"}, 0);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  EXPECT_EQ(Counter(GBLDDATA_VALUES_WRITTEN), 2 * kRecords);
  std::map<std::pair<std::string, std::string>, std::pair<double, double>> want;
  for (const GSamplesPerson& p : people_) {
    auto& cell = want[{p.region, p.sex}];
    cell.first += 1;
    cell.second += p.weight;
  }
  for (const auto& [key, sums] : want) {
    std::int32_t r = 0, s = 0, persons = 0, weight = 0;
    ASSERT_EQ(GOrbis_GetItemByCode(table_, 0, key.first, &r), STATUS_OK);
    ASSERT_EQ(GOrbis_GetItemByCode(table_, 1, key.second, &s), STATUS_OK);
    ASSERT_EQ(GOrbis_GetItemByCode(table_, 2, "Persons", &persons), STATUS_OK);
    ASSERT_EQ(GOrbis_GetItemByCode(table_, 2, "Weight", &weight), STATUS_OK);
    const std::int32_t i0[] = {r, r}, i1[] = {s, s}, i2[] = {persons, weight};
    const std::int32_t* items[] = {i0, i1, i2};
    double values[2] = {};
    std::uint8_t flags[2] = {};
    ASSERT_EQ(GOrbis_ReadCellsAt(table_, nullptr, 2, items, values, flags), STATUS_OK);
    EXPECT_DOUBLE_EQ(values[0], sums.first);
    EXPECT_DOUBLE_EQ(values[1], sums.second);
  }
}

// --- Input that must be reported --------------------------------------------------------------------

struct BadFile {
  const char* name;
  std::function<void(std::string*)> damage;  // changes the bytes of an LF file of 41-byte lines
  Status status;
  const char* message;                        // in the pending message
};

TEST_F(DataBuildTest, DamagedTextFilesAreReportedNotMisread) {
  const BadFile cases[] = {
      {"a line one character short", [](std::string* b) { b->erase(42 * 9 + 5, 1); }, STATUS_BLDREAD_SHIFTED,
       "Record 10 "},
      {"a line one character long", [](std::string* b) { b->insert(42 * 1000 + 3, "x"); }, STATUS_BLDREAD_SHIFTED,
       "Record 1001 "},
      {"a trailing partial record", [](std::string* b) { *b += "0000000001015"; }, STATUS_BLDREAD_PARTIAL,
       "inside record 3001"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(def_.Clear(), STATUS_OK);
    MakeData(GSamplesDataFormat::kFixedLf);
    std::string bytes = testenv::ReadFile(data_);
    c.damage(&bytes);
    WriteBytes(data_, bytes);
    MakeTable({"REGION", "SEX", "YEAR"}, 0);
    EXPECT_EQ(GBld_RunTableBuild(nullptr, &def_, false), c.status);
    EXPECT_NE(Pending().find(c.message), std::string::npos) << Pending();
    ASSERT_EQ(GOrbis_CloseAndDeleteTable(&table_), STATUS_OK);
  }
}

TEST_F(DataBuildTest, LastLineWithoutItsEndIsARecord) {
  MakeData(GSamplesDataFormat::kFixedCrLf);
  std::string bytes = testenv::ReadFile(data_);
  bytes.resize(bytes.size() - 2);
  WriteBytes(data_, bytes);
  MakeTable({"REGION", "SEX", "YEAR"}, 0);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  ExpectCells(Expected(All(), false));
}

TEST_F(DataBuildTest, RecordsLongerThanABlockAreReported) {
  data_ = dir_ + "/wide.dat";
  WriteBytes(data_, std::string(40000, 'A') + std::string(40000, 'B'));
  ASSERT_EQ(GSamples_DataFileDefinition(data_, GSamplesDataFormat::kFixedNoEnd, &def_), STATUS_OK);
  def_.recordLength = 40000;
  MakeTable({"REGION", "SEX", "YEAR"}, 0);
  EXPECT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_BLDREAD_RECORD_TOO_LONG);
  EXPECT_NE(Pending().find("40000"), std::string::npos) << Pending();
}

TEST_F(DataBuildTest, NonNumericWeightNamesRecordAndField) {
  MakeData(GSamplesDataFormat::kFixedLf);
  std::string bytes = testenv::ReadFile(data_);
  bytes.replace(42 * 41 + 20, 5, "  1x2");
  WriteBytes(data_, bytes);
  MakeTable({"REGION", "SEX", "YEAR"}, 0);
  SetWeight();
  EXPECT_EQ(GBld_RunTableBuild(nullptr, &def_, false), 6060);
  const std::string message = Pending();
  EXPECT_NE(message.find("Record 42"), std::string::npos) << message;
  EXPECT_NE(message.find("WEIGHT"), std::string::npos) << message;
  EXPECT_NE(message.find("1x2"), std::string::npos) << message;
}

// A damaged dBASE header: lengths that do not fit the file.
TEST_F(DataBuildTest, DamagedDbaseHeaders) {
  struct Case {
    const char* name;
    std::size_t at;
    std::string bytes;
    Status status;
  };
  const Case cases[] = {
      {"version", 0, std::string("\x04", 1), STATUS_BLDREAD_NOT_DBASE},
      {"header of a negative length", 8, std::string("\xFF\xFF", 2), STATUS_BLDREAD_NOT_DBASE},
      {"header too short", 8, std::string("\x10\x00", 2), STATUS_BLDREAD_NOT_DBASE},
      {"record length 0", 10, std::string("\x00\x00", 2), STATUS_BLDREAD_DBASE_LENGTH},
      {"more records than the file", 4, std::string("\x00\x00\x01\x00", 4), STATUS_BLDREAD_DBASE_LENGTH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(def_.Clear(), STATUS_OK);
    MakeData(GSamplesDataFormat::kDbase);
    std::string bytes = testenv::ReadFile(data_);
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    WriteBytes(data_, bytes);
    MakeTable({"REGION", "SEX", "YEAR"}, 0);
    EXPECT_EQ(GBld_RunTableBuild(nullptr, &def_, false), c.status);
    ASSERT_EQ(GOrbis_CloseAndDeleteTable(&table_), STATUS_OK);
  }
}

// A data file named .LOG keeps its records when records are logged.
TEST_F(DataBuildTest, RejectFileNeverReplacesTheDataFile) {
  std::string path;
  ASSERT_EQ(GBld_RejectFilePath("/d/in.v1/data.txt", &path), STATUS_OK);
  EXPECT_EQ(path, "/d/in.v1/data.LOG");
  ASSERT_EQ(GBld_RejectFilePath("/d/in.v1/data", &path), STATUS_OK);
  EXPECT_EQ(path, "/d/in.v1/data.LOG");
  MakeData(GSamplesDataFormat::kFixedLf, "PERSON.log");
  const std::string before = testenv::ReadFile(data_);
  MakeTable({"REGION", "SEX", "YEAR"}, 3, {{"01"}, {"1", "2"}, {}});
  ASSERT_EQ(GOrbis_SetDimensionFlags(table_, 2, 0), STATUS_OK);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  EXPECT_EQ(testenv::ReadFile(data_), before);
  EXPECT_GT(testenv::ReadFile(data_ + ".LOG").size(), 0u);
}

TEST_F(DataBuildTest, IncompleteDefinitionsSayWhatIsMissing) {
  MakeData(GSamplesDataFormat::kFixedLf);
  MakeTable({"REGION", "SEX", "YEAR"}, 0);
  def_.readerName.clear();
  EXPECT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_BLDDATA_INPUT);
  EXPECT_EQ(Pending(), "E6009: Insufficient input information");
  def_.readerName = "QXODBC.DLL";
  EXPECT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_BLDREAD_NO_READER);
}

}  // namespace
