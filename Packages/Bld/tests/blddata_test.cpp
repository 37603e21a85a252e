// The data-file build checked cell for cell against the generator's records in every record
// format, under each new-codes policy, with a record constraint, a weight and a series; then the
// input that must be reported instead of misread, and the reject file.
#include <gtest/gtest.h>

#include <array>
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
#include "Orbis/nulljob.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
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
  // The expected counts by the codes key gives a record (false: the record is left out).
  std::map<Key, double> ExpectedBy(const std::function<bool(const GSamplesPerson&, Key*)>& key) const {
    std::map<Key, double> out;
    for (const GSamplesPerson& p : people_) {
      Key k;
      if (key(p, &k)) out[k] += 1.0;
    }
    return out;
  }
  // A text item field of the dimension with a value per item code (items without one stay empty).
  std::int32_t AddTextField(std::int32_t dimension, const std::string& name,
                            const std::map<std::string, std::string>& values) {
    std::int32_t field = 0;
    EXPECT_EQ(GOrbis_AddField(table_, dimension, name, ORBIS_FIELD_TEXT, &field), STATUS_OK);
    for (const auto& [code, value] : values) {
      std::int32_t item = 0;
      EXPECT_EQ(GOrbis_GetItemByCode(table_, dimension, code, &item), STATUS_OK) << code;
      EXPECT_EQ(GOrbis_SetItemFieldText(table_, dimension, field, item, value), STATUS_OK) << value;
    }
    return field;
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

// A weight written in any form of a decimal number reads as that number, record by record, on one
// thread and on several: blanks or zeros before the digits, blanks or zero bytes after them, a
// sign, a point.
TEST_F(DataBuildTest, WeightsInEveryWrittenFormReadAsTheirNumbers) {
  MakeData(GSamplesDataFormat::kFixedLf);
  std::string bytes = testenv::ReadFile(data_);
  const char* const forms[] = {"%5d", "%05d", "%-5d", " %3d ", "+%04d", "%5.1f", "%-5d", "%-5d"};
  for (std::size_t i = 0; i < people_.size(); ++i) {
    const std::size_t form = i % std::size(forms);
    char text[16];
    if (form == 5) std::snprintf(text, sizeof text, forms[form], static_cast<double>(people_[i].weight));
    else std::snprintf(text, sizeof text, forms[form], people_[i].weight);
    std::string field(text);
    ASSERT_EQ(field.size(), 5U) << field;
    // Zero bytes after the digits, all of them or after a blank.
    if (form >= 6) {
      const std::size_t last = field.find_last_not_of(' ');
      for (std::size_t k = last + (form == 6 ? 1 : 2); k < field.size(); ++k) field[k] = '\0';
    }
    bytes.replace(42 * i + 20, 5, field);
  }
  WriteBytes(data_, bytes);
  for (const std::uint32_t threads : {GBLD_RECORD_BY_RECORD, 1U, 4U}) {
    SCOPED_TRACE(threads);
    GBld_SetDataBuildSharing(threads, GBLD_BLOCKS_PER_BATCH, GBLD_RECORDS_PER_RUN);
    MakeTable({"REGION", "SEX", "YEAR"}, 0);
    SetWeight();
    ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
    ExpectCells(Expected(All(), true));
    ASSERT_EQ(GOrbis_CloseAndDeleteTable(&table_), STATUS_OK);
  }
  GBld_SetDataBuildSharing(0, GBLD_BLOCKS_PER_BATCH, GBLD_RECORDS_PER_RUN);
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

// A code holding a control byte (a NUL among them) is refused with a message that names the
// record and the field and shows the byte, not one cut short at the NUL.
TEST_F(DataBuildTest, ACodeWithAControlByteNamesRecordAndField) {
  MakeData(GSamplesDataFormat::kFixedLf);
  std::string bytes = testenv::ReadFile(data_);
  bytes[42 * 41 + 10] = '\0';
  WriteBytes(data_, bytes);
  MakeTable({"REGION", "SEX", "YEAR"}, 0);
  EXPECT_NE(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK);
  const std::string message = Pending();
  EXPECT_NE(message.find("Record 42"), std::string::npos) << message;
  EXPECT_NE(message.find("REGION"), std::string::npos) << message;
  EXPECT_NE(message.find("\\x00"), std::string::npos) << message;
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

// --- A failed or cancelled build changes nothing ------------------------------------------------------

// The items (codes in order) and every cell of a three-dimension table.
struct TableState {
  std::vector<std::string> codes[3];
  std::vector<double> cells;
  std::vector<std::uint8_t> flags;
  bool operator==(const TableState&) const = default;
};

TableState StateOf(TableHandle table) {
  TableState state;
  for (std::int32_t d = 0; d < 3; ++d) {
    std::int32_t count = 0;
    EXPECT_EQ(GOrbis_GetItemCount(table, d, &count), STATUS_OK);
    for (std::int32_t i = 0; i < count; ++i) {
      std::string code;
      EXPECT_EQ(GOrbis_GetItemCodeText(table, d, 0, i, &code, 16), STATUS_OK);
      state.codes[d].push_back(code);
    }
  }
  for (std::int32_t a = 0; a < static_cast<std::int32_t>(state.codes[0].size()); ++a) {
    for (std::int32_t b = 0; b < static_cast<std::int32_t>(state.codes[1].size()); ++b) {
      for (std::int32_t c = 0; c < static_cast<std::int32_t>(state.codes[2].size()); ++c) {
        const std::int32_t i0[] = {a}, i1[] = {b}, i2[] = {c};
        const std::int32_t* items[] = {i0, i1, i2};
        double value = 0;
        std::uint8_t flag = 0;
        EXPECT_EQ(GOrbis_ReadCellsAt(table, nullptr, 1, items, &value, &flag), STATUS_OK);
        state.cells.push_back(value);
        state.flags.push_back(flag);
      }
    }
  }
  return state;
}

// Cancels when the reader reports that many records.
class CancelAt : public GNullJobStatus {
 public:
  explicit CancelAt(std::int32_t at) : at_(at) {}
  Status ReportCount(std::int32_t, std::int32_t done, std::uint32_t) override {
    return done >= at_ ? STATUS_CANCELLED : STATUS_OK;
  }

 private:
  std::int32_t at_;
};

// A build that fails late (a weight that is no number, a line of another length), into an empty
// table and into one that holds data: the table is as before, and the mended file then builds the
// same table as it builds alone.
TEST_F(DataBuildTest, AFailedBuildLeavesTheTableAsItWas) {
  struct Case {
    const char* name;
    std::function<void(std::string*)> damage;  // of an LF file of 41-byte lines
    Status status;
  };
  const Case cases[] = {
      {"a weight refused at record 2000", [](std::string* b) { b->replace(42 * 1999 + 20, 5, "  1x2"); }, 6060},
      {"a line one character short at record 1290", [](std::string* b) { b->erase(42 * 1289 + 5, 1); },
       STATUS_BLDREAD_SHIFTED},
  };
  for (const Case& c : cases) {
    for (const bool holdsData : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (holdsData ? ", into a table with data" : ", into an empty table"));
      ASSERT_EQ(def_.Clear(), STATUS_OK);
      // The table before: empty, or built from the first 100 records (not every year yet).
      MakeData(GSamplesDataFormat::kFixedLf, "first.dat");
      MakeTable({"REGION", "SEX", "YEAR"}, 0);
      SetWeight();
      ASSERT_EQ(GSamples_WriteDataFile(data_, GSamplesDataFormat::kFixedLf, 100), STATUS_OK);
      if (holdsData) {
        ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
      }
      const TableState before = StateOf(table_);

      const std::string good = dir_ + "/person.dat";
      ASSERT_EQ(GSamples_WriteDataFile(good, GSamplesDataFormat::kFixedLf, kRecords), STATUS_OK);
      std::string bytes = testenv::ReadFile(good);
      c.damage(&bytes);
      WriteBytes(dir_ + "/bad.dat", bytes);
      def_.sourceDataPath = dir_ + "/bad.dat";
      EXPECT_EQ(GBld_RunTableBuild(nullptr, &def_, false), c.status);
      EXPECT_TRUE(StateOf(table_) == before);

      def_.sourceDataPath = good;
      ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
      const TableState mended = StateOf(table_);
      // The same steps without the failed build.
      TableHandle reference = ORBIS_NO_TABLE;
      ASSERT_EQ(GOrbis_CreateTable(dir_ + "/ref.qxt", &reference, ORBIS_FORMAT_LONG), STATUS_OK);
      for (std::int32_t d = 0; d < 3; ++d) {
        ASSERT_EQ(GOrbis_InsertDimension(reference, std::vector<std::string>{"REGION", "SEX", "YEAR"}[d], d), STATUS_OK);
      }
      def_.SetOutputTable(reference);
      if (holdsData) {
        def_.sourceDataPath = data_;
        ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
      }
      def_.sourceDataPath = good;
      ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
      EXPECT_TRUE(mended == StateOf(reference));
      ASSERT_EQ(GOrbis_CloseAndDeleteTable(&reference), STATUS_OK);
      if (!holdsData) ExpectCells(Expected(All(), true));
      ASSERT_EQ(GOrbis_CloseAndDeleteTable(&table_), STATUS_OK);
    }
  }
}

// A build cancelled in its data pass, while it adds the years the table lacks, and one cancelled
// in its pre-scan: the table keeps its items and cells, and its file validates.
TEST_F(DataBuildTest, ACancelledBuildLeavesTheTableAsItWas) {
  for (const bool holdsData : {true, false}) {
    SCOPED_TRACE(holdsData ? "data pass" : "pre-scan");
    ASSERT_EQ(def_.Clear(), STATUS_OK);
    MakeData(GSamplesDataFormat::kFixedLf, "first.dat");
    MakeTable({"REGION", "SEX", "YEAR"}, 0, {{"01"}});
    ASSERT_EQ(GSamples_WriteDataFile(data_, GSamplesDataFormat::kFixedLf, 60), STATUS_OK);
    if (holdsData) {
      ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
    }
    const TableState before = StateOf(table_);
    def_.sourceDataPath = dir_ + "/person.dat";
    ASSERT_EQ(GSamples_WriteDataFile(def_.sourceDataPath, GSamplesDataFormat::kFixedLf, kRecords), STATUS_OK);
    CancelAt cancel(2000);
    EXPECT_EQ(GBld_RunTableBuild(&cancel, &def_, false), STATUS_CANCELLED);
    EXPECT_TRUE(StateOf(table_) == before);
    std::string path;
    ASSERT_EQ(GOrbis_GetTablePath(table_, &path, 260), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    bool valid = false;
    ASSERT_EQ(GOrbis_ValidateTableFile(path, &valid, dir_ + "/report.txt"), STATUS_OK);
    EXPECT_TRUE(valid);
    ASSERT_EQ(GNfile_Delete(path), STATUS_OK);
  }
}

// --- Bands, lookup fields, recode tables, file-name parameters, date ranges ---------------------------

std::string Band(std::int32_t value, std::int32_t low, std::int32_t high, const char* lowCode, const char* midCode,
                 const char* highCode) {
  return value < low ? lowCode : value <= high ? midCode : highCode;
}

// Region (a Character field) banded by its number, age by its value and income with its missing
// values: each record lands in the band that holds its value.
TEST_F(DataBuildTest, BandedDimensionsTakeTheCodeOfTheBand) {
  MakeData(GSamplesDataFormat::kFixedCrLf);
  MakeTable({"REGION", "AGE", "INCOME"}, 2, {{"LOW", "HIGH"}, {"YOUNG", "MIDDLE", "OLD"}, {"NONE", "POOR", "RICH"}});
  const std::int32_t regionBands = AddTextField(0, "Bands", {{"LOW", "[1,5]"}, {"HIGH", "(5,10]"}});
  const std::int32_t ageBands = AddTextField(1, "Bands", {{"YOUNG", "(,30)"}, {"MIDDLE", "[30,60)"}, {"OLD", "[60,)"}});
  const std::int32_t incomeBands = AddTextField(2, "Bands", {{"NONE", "[-]"}, {"POOR", "(,30000)"}, {"RICH", "[30000,)"}});
  ASSERT_EQ(GOrbis_SetBandField(table_, 0, regionBands, true), STATUS_OK);
  ASSERT_EQ(GOrbis_SetBandField(table_, 1, ageBands, true), STATUS_OK);
  ASSERT_EQ(GOrbis_SetBandField(table_, 2, incomeBands, true), STATUS_OK);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  ExpectCells(ExpectedBy([](const GSamplesPerson& p, Key* k) {
    *k = {std::atoi(p.region.c_str()) <= 5 ? "LOW" : "HIGH", Band(p.age, 30, 59, "YOUNG", "MIDDLE", "OLD"),
          p.incomeMissing ? "NONE" : p.income < 30000 ? "POOR" : "RICH"};
    return true;
  }));
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(table_, 2, &count), STATUS_OK);
  EXPECT_EQ(count, 3) << "the bands' own items only";
}

// A value that no band holds, and a missing value where no band is the missing values' band, stop
// the build naming the record.
TEST_F(DataBuildTest, AValueOutsideEveryBandIsReported) {
  std::int32_t firstOld = 0, firstMissing = 0;
  while (people_[static_cast<std::size_t>(firstOld)].age < 60) ++firstOld;
  while (!people_[static_cast<std::size_t>(firstMissing)].incomeMissing) ++firstMissing;
  struct Case {
    const char* field;
    std::map<std::string, std::string> bands;
    std::int32_t record;
  };
  const Case cases[] = {
      {"AGE", {{"A", "(,30)"}, {"B", "[30,60)"}}, firstOld + 1},
      {"INCOME", {{"A", "(,30000)"}, {"B", "[30000,)"}}, firstMissing + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ASSERT_EQ(def_.Clear(), STATUS_OK);
    MakeData(GSamplesDataFormat::kFixedLf);
    MakeTable({"SEX", c.field}, 2, {{"1", "2"}, {"A", "B"}});
    ASSERT_EQ(GOrbis_SetBandField(table_, 1, AddTextField(1, "Bands", c.bands), true), STATUS_OK);
    EXPECT_EQ(GBld_RunTableBuild(nullptr, &def_, false), 6023);
    EXPECT_NE(Pending().find("Record " + std::to_string(c.record) + ":"), std::string::npos) << Pending();
    ASSERT_EQ(GOrbis_CloseAndDeleteTable(&table_), STATUS_OK);
  }
}

// Regions matched against an item field instead of the codes; the regions the table lacks are
// added under the Add policy with the field set.
TEST_F(DataBuildTest, LookupFieldMatchesItemFieldValues) {
  MakeData(GSamplesDataFormat::kDbase);
  MakeTable({"REGION", "SEX", "YEAR"}, 0, {{"NORTH", "SOUTH", "EAST", "WEST", "MIDDLE"}});
  AddTextField(0, "Source", {{"NORTH", "01"}, {"SOUTH", "02"}, {"EAST", "03"}, {"WEST", "04"}, {"MIDDLE", "05"}});
  ASSERT_EQ(def_.SetLookupField(0, "Source"), STATUS_OK);
  std::int32_t code = -1;
  ASSERT_EQ(def_.CheckComplete(&code), STATUS_OK);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  const std::map<std::string, std::string> names = {
      {"01", "NORTH"}, {"02", "SOUTH"}, {"03", "EAST"}, {"04", "WEST"}, {"05", "MIDDLE"}};
  ExpectCells(ExpectedBy([&](const GSamplesPerson& p, Key* k) {
    const auto it = names.find(p.region);
    *k = {it == names.end() ? p.region : it->second, p.sex, std::to_string(p.year)};
    return true;
  }));
  std::int32_t item = 0, field = 0;
  ASSERT_EQ(GOrbis_GetItemByCode(table_, 0, "07", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_FindFieldByName(table_, 0, "Source", &field), STATUS_OK);
  std::string value;
  ASSERT_EQ(GOrbis_GetItemTextField(table_, 0, field, item, &value, 32), STATUS_OK);
  EXPECT_EQ(value, "07");
  // A field the dimension lacks is refused and changes nothing.
  EXPECT_NE(def_.SetLookupField(1, "Nothing"), STATUS_OK);
  EXPECT_EQ(def_.GetLookupFieldName(1), "");
}

// The recode table of regions into two areas: a table file whose items carry the old code and the
// new one.
class RecodeBuildTest : public DataBuildTest {
 protected:
  void MakeRecodeTable(std::int32_t regions) {
    recodePath_ = dir_ + "/areas.qxt";
    TableHandle t = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_CreateTable(recodePath_, &t, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(t, "Regions", 0), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(t, "Other", 1), STATUS_OK);
    std::int32_t old = 0, area = 0;
    ASSERT_EQ(GOrbis_AddField(t, 0, "Old", ORBIS_FIELD_TEXT, &old), STATUS_OK);
    ASSERT_EQ(GOrbis_AddField(t, 0, "Area", ORBIS_FIELD_TEXT, &area), STATUS_OK);
    for (std::int32_t r = 1; r <= regions; ++r) {
      char code[8];
      std::snprintf(code, sizeof code, "%02d", r);
      std::int32_t item = 0;
      ASSERT_EQ(GOrbis_AddItem(t, 0, std::string("R") + code, &item), STATUS_OK);
      ASSERT_EQ(GOrbis_SetItemFieldText(t, 0, old, item, code), STATUS_OK);
      ASSERT_EQ(GOrbis_SetItemFieldText(t, 0, area, item, r <= 4 ? "North" : "South"), STATUS_OK);
    }
    ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    RecodeEntry entry;
    entry.name = "AREA";
    entry.texts[0] = "REGION";
    entry.texts[1] = "regions";
    entry.texts[2] = "Old";
    entry.valueField = "Area";
    entry.path = recodePath_;
    ASSERT_EQ(def_.AddRecodeEntry(entry), STATUS_OK);
  }
  std::string recodePath_;
};

TEST_F(RecodeBuildTest, RecodeTableGivesTheCodes) {
  MakeData(GSamplesDataFormat::kFixedLf);
  MakeRecodeTable(10);
  MakeTable({"AREA", "SEX", "YEAR"}, 0);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  ExpectCells(ExpectedBy([](const GSamplesPerson& p, Key* k) {
    *k = {p.region <= "04" ? "North" : "South", p.sex, std::to_string(p.year)};
    return true;
  }));
  // The recode table was closed: it can be deleted and made again.
  ASSERT_EQ(GNfile_Delete(recodePath_), STATUS_OK);
}

TEST_F(RecodeBuildTest, ACodeTheRecodeTableLacksIsReported) {
  MakeData(GSamplesDataFormat::kFixedLf);
  MakeRecodeTable(9);
  MakeTable({"AREA", "SEX", "YEAR"}, 0);
  std::int32_t first = 0;
  while (people_[static_cast<std::size_t>(first)].region != "10") ++first;
  EXPECT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_BLDDATA_REFUSED);
  const std::string message = Pending();
  EXPECT_NE(message.find("Record " + std::to_string(first + 1) + ":"), std::string::npos) << message;
  EXPECT_NE(message.find("10"), std::string::npos) << message;
  // A recode table that is not there.
  ASSERT_EQ(GNfile_Delete(recodePath_), STATUS_OK);
  EXPECT_NE(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK);
}

// A series of three amounts and a count, recoded through a table into LOW (A1, A2), HIGH (A3) and
// COUNT (N), from a small fixed-length file whose third amount is sometimes missing.
class RecodeSeriesTest : public DataBuildTest {
 protected:
  struct Row {
    std::string region;
    std::int32_t v1, v2, v3;  // v3 < 0: missing
  };
  void MakeSeriesData(const std::vector<std::pair<std::string, std::string>>& recodes) {
    for (std::int32_t i = 0; i < 40; ++i) {
      rows_.push_back({"R" + std::to_string(i % 3), i * 7 % 100, i * 13 % 1000 / 10, i % 5 == 0 ? -1 : i * 3});
    }
    std::string bytes;
    for (const Row& r : rows_) {
      char line[32];
      std::snprintf(line, sizeof line, "%-2s%3d%3d%3s\n", r.region.c_str(), r.v1, r.v2,
                    r.v3 < 0 ? "  ." : std::to_string(r.v3).c_str());
      bytes += line;
    }
    data_ = dir_ + "/amounts.dat";
    WriteBytes(data_, bytes);
    SourceFieldEntry* entry = nullptr;
    ASSERT_EQ(def_.AddSourceField("REGION", "Character", "1", "2", "", "", "", "", 0, 0, &entry, false), STATUS_OK);
    for (std::int32_t v = 1; v <= 3; ++v) {
      ASSERT_EQ(def_.AddSourceField("V" + std::to_string(v), "Numeric", std::to_string(3 * v), "3", "", "", "", "", 0, 0,
                                    &entry, false),
                STATUS_OK);
    }
    entry->missingTexts.push_back(".");
    def_.sourceDataPath = data_;
    def_.readerName = "QXTEXT.DLL";
    def_.recordLengthMode = GBLDDEF_ENDS_LF;
    ASSERT_EQ(def_.AddSeries("AMOUNTS", 0), STATUS_OK);
    ASSERT_EQ(def_.AddSeriesMember("AMOUNTS", "A1", "V1", "Numeric"), STATUS_OK);
    ASSERT_EQ(def_.AddSeriesMember("AMOUNTS", "A2", "V2", "Numeric"), STATUS_OK);
    ASSERT_EQ(def_.AddSeriesMember("AMOUNTS", "A3", "V3", "Numeric"), STATUS_OK);
    ASSERT_EQ(def_.AddSeriesMember("AMOUNTS", "N", "", "Counts"), STATUS_OK);
    // The recode table: items whose field Old holds a member's code and New its new code.
    const std::string path = dir_ + "/kinds.qxt";
    TableHandle t = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_CreateTable(path, &t, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(t, "Codes", 0), STATUS_OK);
    std::int32_t oldField = 0, newField = 0;
    ASSERT_EQ(GOrbis_AddField(t, 0, "Old", ORBIS_FIELD_TEXT, &oldField), STATUS_OK);
    ASSERT_EQ(GOrbis_AddField(t, 0, "New", ORBIS_FIELD_TEXT, &newField), STATUS_OK);
    std::int32_t n = 0;
    for (const auto& [from, to] : recodes) {
      std::int32_t item = 0;
      ASSERT_EQ(GOrbis_AddItem(t, 0, "K" + std::to_string(++n), &item), STATUS_OK);
      ASSERT_EQ(GOrbis_SetItemFieldText(t, 0, oldField, item, from), STATUS_OK);
      ASSERT_EQ(GOrbis_SetItemFieldText(t, 0, newField, item, to), STATUS_OK);
    }
    ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    RecodeEntry recode;
    recode.name = "KIND";
    recode.texts[0] = "AMOUNTS";
    recode.texts[2] = "Old";
    recode.valueField = "New";
    recode.path = path;
    ASSERT_EQ(def_.AddRecodeEntry(recode), STATUS_OK);
  }
  // The cell that the codes name, one per dimension.
  double Cell(const std::vector<std::string>& codes) {
    std::vector<std::int32_t> items(codes.size());
    std::vector<const std::int32_t*> pointers;
    for (std::size_t d = 0; d < codes.size(); ++d) {
      EXPECT_EQ(GOrbis_GetItemByCode(table_, static_cast<std::int32_t>(d), codes[d], &items[d]), STATUS_OK) << codes[d];
      pointers.push_back(&items[d]);
    }
    double value = -1;
    std::uint8_t flag = 0;
    EXPECT_EQ(GOrbis_ReadCellsAt(table_, nullptr, 1, pointers.data(), &value, &flag), STATUS_OK);
    return value;
  }
  std::vector<Row> rows_;
};

const std::vector<std::pair<std::string, std::string>> kKinds = {
    {"A1", "LOW"}, {"A2", "LOW"}, {"A3", "HIGH"}, {"N", "COUNT"}};

// Region x the recoded series: members recoded alike sum into one cell; a missing amount adds
// nothing. Then region x the series x its recode: each member's value goes to its own item and
// its recoded one only.
TEST_F(RecodeSeriesTest, RecodedSeriesSumsItsMembersIntoTheirNewCodes) {
  MakeSeriesData(kKinds);
  std::map<std::string, std::array<double, 3>> sums;  // region -> LOW, HIGH, COUNT
  for (const Row& r : rows_) {
    auto& s = sums[r.region];
    s[0] += r.v1 + r.v2;
    s[1] += r.v3 < 0 ? 0 : r.v3;
    s[2] += 1;
  }
  MakeTable({"REGION", "KIND"}, 0);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(table_, 1, &count), STATUS_OK);
  EXPECT_EQ(count, 3);
  for (const auto& [region, s] : sums) {
    EXPECT_DOUBLE_EQ(Cell({region, "LOW"}), s[0]) << region;
    EXPECT_DOUBLE_EQ(Cell({region, "HIGH"}), s[1]) << region;
    EXPECT_DOUBLE_EQ(Cell({region, "COUNT"}), s[2]) << region;
  }
  EXPECT_EQ(Counter(GBLDDATA_VALUES_WRITTEN), 4 * static_cast<std::int64_t>(rows_.size()));
  ASSERT_EQ(GOrbis_CloseAndDeleteTable(&table_), STATUS_OK);

  MakeTable({"REGION", "AMOUNTS", "KIND"}, 0);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  const std::map<std::string, std::string> kindOf(kKinds.begin(), kKinds.end());
  for (const auto& [region, s] : sums) {
    double a1 = 0, a2 = 0;
    for (const Row& r : rows_) {
      if (r.region != region) continue;
      a1 += r.v1;
      a2 += r.v2;
    }
    for (const auto& [member, kind] : kindOf) {
      for (const char* other : {"LOW", "HIGH", "COUNT"}) {
        const double want = kind != other ? 0.0
                            : member == "A1" ? a1
                            : member == "A2" ? a2
                            : member == "A3" ? s[1]
                                             : s[2];
        EXPECT_DOUBLE_EQ(Cell({region, member, other}), want) << region << " " << member << " " << other;
      }
    }
  }
}

// What the set-up of a recoded series refuses before reading a record.
TEST_F(RecodeSeriesTest, RecodedSeriesRefusals) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> kinds;
    std::string dimension;  // of the recode table
    std::int32_t policy;
    Status status;
    const char* message;
  };
  const Case cases[] = {
      {"a member the recode table lacks", {{"A1", "LOW"}, {"A2", "LOW"}, {"A3", "HIGH"}}, "", 0, STATUS_BLDDATA_REFUSED,
       "The text N cannot be a code of the dimension KIND."},
      {"a dimension of the recode table named", kKinds, "Codes", 0, STATUS_NOT_SUPPORTED, "takes no dimension name"},
      {"new codes refused by the dimension", kKinds, "", 2, STATUS_BLDDATA_REFUSED, "LOW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(def_.Clear(), STATUS_OK);
    rows_.clear();
    (void)GNfile_Delete(dir_ + "/kinds.qxt");
    MakeSeriesData(c.kinds);
    if (!c.dimension.empty()) {
      RecodeEntry named;
      named.name = "KIND2";
      named.texts[0] = "AMOUNTS";
      named.texts[1] = c.dimension;
      named.texts[2] = "Old";
      named.valueField = "New";
      named.path = dir_ + "/kinds.qxt";
      ASSERT_EQ(def_.AddRecodeEntry(named), STATUS_OK);
    }
    MakeTable({"REGION", c.dimension.empty() ? "KIND" : "KIND2"}, c.policy);
    EXPECT_EQ(GBld_RunTableBuild(nullptr, &def_, false), c.status);
    EXPECT_NE(Pending().find(c.message), std::string::npos) << Pending();
    EXPECT_EQ(Counter(GBLDDATA_RECORDS_READ), 0);
    ASSERT_EQ(GOrbis_CloseAndDeleteTable(&table_), STATUS_OK);
  }
}

TEST_F(DataBuildTest, FileNameParameters) {
  struct Case {
    const char* pattern;
    const char* data;
    const char* templ;
    Status status;
    const char* expanded;
  };
  const Case cases[] = {
      {"xxxxyy", "/d/DATA49.TXT", "{year}", STATUS_OK, "2049"},
      {"xxxxyy", "/d/DATA99.TXT", "{year}", STATUS_OK, "1999"},
      {"xxxxyyy", "/d/DATA49.TXT", "{year}", 6000, ""},
      {"xxyyyy", "/d/AB1998.TXT", "{year+2}", STATUS_OK, "2000"},
      {"xxyyyy", "/d/AB1998.TXT", "{year+x}", 6002, ""},
      {"xxyyyy", "/d/AB1998.TXT", "{9}", 6001, ""},
      {"11mmdd22", "/d/NO0315SE.dat", "{1}-{month}-{day}-{2}", STATUS_OK, "NO-Mar-15-SE"},
      {"pp", "/d/07.dat", "Q{period}{x", STATUS_OK, "Q7x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.templ);
    def_.filenameParameters = c.pattern;
    def_.sourceDataPath = c.data;
    Status st = GBld_ReadFileNameParameters(&def_);
    std::string out;
    if (st == STATUS_OK) st = GBld_ExpandParameters(&def_, &out, c.templ);
    EXPECT_EQ(st, c.status) << Pending();
    if (st == STATUS_OK) {
      EXPECT_EQ(out, c.expanded);
    }
  }
}

// The year of the data file's name as a constant dimension, and a series member named by it.
TEST_F(DataBuildTest, ParametersOfTheFileNameGiveConstantCodes) {
  MakeData(GSamplesDataFormat::kFixedLf, "P2017N.dat");
  def_.filenameParameters = "xyyyy1";
  ASSERT_EQ(def_.AddUserField("WHEN", "Character", "Y{year}", "", 0, ""), STATUS_OK);
  ASSERT_EQ(def_.AddSeries("VALUES", 0), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesMember("VALUES", "Persons{1}", "", "Counts"), STATUS_OK);
  MakeTable({"REGION", "WHEN", "VALUES"}, 0);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  ExpectCells(ExpectedBy([](const GSamplesPerson& p, Key* k) {
    *k = {p.region, "Y2017", "PersonsN"};
    return true;
  }));
}

// Years limited to 2005 to 2012: the time series holds those years, from the start, and records
// of other years are passed over without being logged.
TEST_F(DataBuildTest, DateRangeLimitsTheTimeSeries) {
  MakeData(GSamplesDataFormat::kFixedLf);
  SourceFieldEntry* year = nullptr;
  ASSERT_EQ(def_.FindSourceField("YEAR", &year), STATUS_OK);
  year->dataType = GDT_DATE;
  def_.firstDate = "2005";
  def_.lastDate = "2012";
  MakeTable({"REGION", "SEX", "YEAR"}, 0);
  ASSERT_EQ(GOrbis_SetDimensionType(table_, 2, 2, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_SetDimensionFlags(table_, 2, 3), STATUS_OK);
  ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(table_, 2, &count), STATUS_OK);
  EXPECT_EQ(count, 8);
  auto inRange = [](const GSamplesPerson& p) { return p.year >= 2005 && p.year <= 2012; };
  std::int64_t outside = 0;
  for (const GSamplesPerson& p : people_) outside += inRange(p) ? 0 : 1;
  EXPECT_EQ(Counter(GBLDDATA_RECORDS_REJECTED), outside);
  EXPECT_EQ(Counter(GBLDDATA_RECORDS_LOGGED), 0);
  ExpectCells(Expected(inRange, false));
  bool exists = true;
  ASSERT_EQ(GNfile_Exists(dir_ + "/person.LOG", &exists), STATUS_OK);
  EXPECT_FALSE(exists);
}

// --- Records read on several threads ------------------------------------------------------------

// Records every count reported; cancels at the first report of at least cancelAt records (0: never).
class RecordingJob : public GNullJobStatus {
 public:
  explicit RecordingJob(std::int32_t cancelAt) : cancelAt_(cancelAt) {}
  Status ReportCount(std::int32_t, std::int32_t done, std::uint32_t) override {
    reports.push_back(done);
    return cancelAt_ > 0 && done >= cancelAt_ ? STATUS_CANCELLED : STATUS_OK;
  }
  std::vector<std::int32_t> reports;

 private:
  std::int32_t cancelAt_;
};

// Everything a build gives that the threads must not change.
struct BuildOutcome {
  Status status = STATUS_OK;
  std::string message;
  TableState table;
  std::array<std::int64_t, 4> counters{};
  std::string rejects;  // the reject file's bytes; "-" without one
  std::vector<std::int32_t> reports;
  bool operator==(const BuildOutcome&) const = default;
};

// Records in four blocks of 32 KB and a last partial one, read one after the other and shared out
// over threads (or looked at in runs on the calling thread alone) in batches of one and two blocks:
// the status, the pending message, the items in their order, every cell, the counters, the reject
// file and the progress reports are the same.
TEST_F(DataBuildTest, SharedRecordsBuildWhatOneThreadBuilds) {
  std::vector<std::vector<std::string>> all(3);
  for (std::int32_t k = 0; k < 3; ++k) ASSERT_EQ(GSamples_PersonCodes(std::array{0, 1, 3}[k], &all[k]), STATUS_OK);
  auto region = [](std::int32_t record, const char* code) {
    return [=](std::string* b) { b->replace(42 * static_cast<std::size_t>(record - 1) + 10, 2, code); };
  };
  auto both = [](std::function<void(std::string*)> a, std::function<void(std::string*)> b) {
    return [=](std::string* bytes) {
      a(bytes);
      b(bytes);
    };
  };
  struct Case {
    const char* name;
    GSamplesDataFormat format = GSamplesDataFormat::kFixedLf;
    std::int32_t policy = 0;
    std::vector<std::vector<std::string>> items{};
    std::function<void(std::string*)> damage{};  // of the file's records (42 bytes in the LF file)
    bool weighted = false;
    bool twice = false;  // built first from the undamaged file: new codes come in the data pass
    std::int32_t cancelAt = 0;
    std::function<void()> prepare{};  // on the definition and the table
    std::function<void()> between{};  // after the first of two builds
    Status status = STATUS_OK;      // of the build
    std::int32_t lastDimension = 0;
    std::vector<std::string> lastItems{};  // the last items of that dimension after the build
  };
  // Weights that are no whole numbers: read as hundredths.
  auto hundredths = [this] {
    SourceFieldEntry* weight = nullptr;
    ASSERT_EQ(def_.FindSourceField("WEIGHT", &weight), STATUS_OK);
    weight->dataType = GDT_ZONED;
    weight->decimals = 2;
  };
  const std::vector<std::vector<std::string>> fewRegions = {{"01", "02", "03"}, all[1], all[2]};
  const Case cases[] = {
      {.name = "regions outside the table logged in every block", .policy = 3, .items = fewRegions,
       .weighted = true},
      {.name = "regions outside the table ignored, two of them at records 2200 and 2990", .policy = 1,
       .items = fewRegions, .damage = both(region(2200, "77"), region(2990, "55"))},
      {.name = "a code refused at record 2500, another at 2900", .policy = 2, .items = all,
       .damage = both(region(2500, "99"), region(2900, "98")), .status = STATUS_FAILURE},
      {.name = "a weight that is no number at record 2100",
       .damage = [](std::string* b) { b->replace(42 * 2099 + 20, 5, "  1x2"); }, .weighted = true,
       .status = 6060},
      {.name = "a line one character short at record 2500", .damage = [](std::string* b) { b->erase(42 * 2499 + 5, 1); },
       .status = STATUS_BLDREAD_SHIFTED},
      // Blocks read whole on the threads are checked as the reader checks them.
      {.name = "CR LF records, the line end of record 2500 broken", .format = GSamplesDataFormat::kFixedCrLf,
       .damage = [](std::string* b) { (*b)[43 * 2499 + 42] = 'x'; }, .weighted = true,
       .status = STATUS_BLDREAD_SHIFTED},
      {.name = "records without line ends", .format = GSamplesDataFormat::kFixedNoEnd, .weighted = true},
      // A run's last record ends where the bytes that may be read end.
      {.name = "records without line ends, weighted by their last five bytes",
       .format = GSamplesDataFormat::kFixedNoEnd,
       .damage =
           [](std::string* b) {
             for (std::size_t k = 0; k < static_cast<std::size_t>(kRecords); ++k) {
               b->replace(41 * k + 36, 5, b->substr(41 * k + 20, 5));
             }
           },
       .weighted = true, .prepare = [this] {
         SourceFieldEntry* weight = nullptr;
         ASSERT_EQ(def_.FindSourceField("WEIGHT", &weight), STATUS_OK);
         weight->start = 36;
       }},
      {.name = "a file that ends inside its last record",
       .damage = [](std::string* b) { b->resize(b->size() - 10); }, .weighted = true,
       .status = STATUS_BLDREAD_PARTIAL},
      {.name = "new regions first seen at records 2000 and 2600, into an empty table",
       .damage = both(region(2000, "77"), region(2600, "55")), .lastItems = {"77", "55"}},
      {.name = "new regions first seen in the data pass of a table with data",
       .damage = both(region(1800, "77"), both(region(2700, "55"), region(2701, "77"))), .weighted = true,
       .twice = true, .lastItems = {"77", "55"}},
      // New sexes widen the dimension, which moves the cells of every region.
      {.name = "new sexes first seen in the data pass of a table with data",
       .damage =
           [](std::string* b) {
             for (std::size_t k = 0; k < 7; ++k) (*b)[42 * (1799 + 150 * k) + 12] = static_cast<char>('9' - k);
             (*b)[42 * 2999 + 12] = '9';
           },
       .weighted = true, .twice = true, .lastDimension = 1, .lastItems = {"9", "8", "7", "6", "5", "4", "3"}},
      // The same before any cell of the pass is summed: the cells' layout is read again.
      {.name = "new sexes in the first records of the data pass of a table with data",
       .damage =
           [](std::string* b) {
             for (std::size_t k = 0; k < 7; ++k) (*b)[42 * k + 12] = static_cast<char>('9' - k);
           },
       .weighted = true, .twice = true, .lastDimension = 1, .lastItems = {"9", "8", "7", "6", "5", "4", "3"}},
      {.name = "cancelled at the 1500th record", .weighted = true, .cancelAt = 1500, .status = STATUS_CANCELLED},
      {.name = "cancelled in the data pass of a table with data", .damage = region(2000, "77"), .twice = true,
       .cancelAt = 2400, .status = STATUS_CANCELLED},
      {.name = "dBASE records", .format = GSamplesDataFormat::kDbase, .weighted = true},
      {.name = "weights in hundredths", .weighted = true, .prepare = hundredths},
      {.name = "weights in hundredths into a table with data, a new region in the data pass",
       .damage = region(2300, "77"), .weighted = true, .twice = true, .prepare = hundredths},
      {.name = "whole weights into a table that holds hundredths", .weighted = true, .twice = true,
       .prepare = hundredths, .between = [this] {
         SourceFieldEntry* weight = nullptr;
         ASSERT_EQ(def_.FindSourceField("WEIGHT", &weight), STATUS_OK);
         weight->dataType = GDT_NUMERIC;
         weight->decimals = 0;
       }},
      // Every record in one cell, weighted 1,999,999,999 but the fifth, weighted so that after the
      // first block the cell lies 2.5 * 10^12 below 2^53: the weights of one block can be summed
      // apart from the cell, those of two cannot, and in the third block the cell passes 2^53, where
      // an odd weight added rounds.
      {.name = "one cell, whole weights of ten digits and one of sixteen, past 2^53",
       .damage =
           [](std::string* b) {
             const std::string codes = b->substr(42 * 4 + 10, 10);
             for (std::size_t k = 0; k < static_cast<std::size_t>(kRecords); ++k) {
               b->replace(42 * k + 10, 10, codes);
               b->replace(42 * k + 25, 16, k == 4 ? "9003141254741771" : "      1999999999");
             }
           },
       .weighted = true, .prepare = [this] {
         SourceFieldEntry* weight = nullptr;
         ASSERT_EQ(def_.FindSourceField("WEIGHT", &weight), STATUS_OK);
         weight->start = 25;
         weight->length = 16;
       }},
      {.name = "years as dates, 2005 to 2012, a region outside the table logged", .policy = 3,
       .items = {{"01", "02", "03", "04", "05", "06", "07", "08", "09"}, all[1]}, .weighted = true,
       .prepare =
           [this] {
             SourceFieldEntry* year = nullptr;
             ASSERT_EQ(def_.FindSourceField("YEAR", &year), STATUS_OK);
             year->dataType = GDT_DATE;
             def_.firstDate = "2005";
             def_.lastDate = "2012";
             ASSERT_EQ(GOrbis_SetDimensionType(table_, 2, 2, 1), STATUS_OK);
           }},
  };
  auto build = [&](const Case& c, std::uint32_t threads, std::uint32_t blocks, std::uint32_t perRun,
                   BuildOutcome* out) {
    GBld_SetDataBuildSharing(threads, blocks, perRun);
    ASSERT_EQ(GBld_DataBuildThreads(), threads == GBLD_RECORD_BY_RECORD ? 1 : threads);
    ASSERT_EQ(def_.Clear(), STATUS_OK);
    MakeData(c.format);
    const std::string good = data_;
    std::string bytes = testenv::ReadFile(good);
    if (c.damage) c.damage(&bytes);
    const std::string damaged = dir_ + "/damaged.dat";
    WriteBytes(damaged, bytes);
    std::string rejects;
    ASSERT_EQ(GBld_RejectFilePath(damaged, &rejects), STATUS_OK);
    std::remove(rejects.c_str());
    MakeTable({"REGION", "SEX", "YEAR"}, c.policy, c.items);
    if (c.weighted) SetWeight();
    if (c.prepare) c.prepare();
    if (c.twice) {
      ASSERT_EQ(GBld_RunTableBuild(nullptr, &def_, false), STATUS_OK) << Pending();
    }
    if (c.between) c.between();
    def_.sourceDataPath = damaged;
    ASSERT_EQ(GLog_SetMessage(""), STATUS_OK);
    RecordingJob job(c.cancelAt);
    out->status = GBld_RunTableBuild(&job, &def_, false);
    out->message = Pending();
    out->table = StateOf(table_);
    for (std::size_t k = 0; k < 4; ++k) out->counters[k] = Counter(k);
    bool exists = false;
    ASSERT_EQ(GNfile_Exists(rejects, &exists), STATUS_OK);
    out->rejects = exists ? testenv::ReadFile(rejects) : "-";
    out->reports = job.reports;
    ASSERT_EQ(GOrbis_CloseAndDeleteTable(&table_), STATUS_OK);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildOutcome one;
    build(c, GBLD_RECORD_BY_RECORD, 64, 4096, &one);
    // The case is what it says.
    EXPECT_EQ(one.status, c.status) << one.message;
    EXPECT_EQ(one.rejects != "-", c.policy == 3);
    if (!c.lastItems.empty()) {
      const std::vector<std::string>& codes = one.table.codes[c.lastDimension];
      ASSERT_GE(codes.size(), c.lastItems.size());
      EXPECT_EQ(std::vector<std::string>(codes.end() - static_cast<std::ptrdiff_t>(c.lastItems.size()), codes.end()),
                c.lastItems);
    }
    // Runs of one thread each, many more runs than threads, and the calling thread alone.
    const std::array<std::uint32_t, 3> sharings[] = {{4, 1, 4096}, {3, 2, 4096}, {2, 64, 4096}, {3, 4, 97}, {1, 2, 4096}};
    for (const auto& [threads, blocks, perRun] : sharings) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(blocks) + " blocks a batch, runs of " +
                   std::to_string(perRun));
      BuildOutcome shared;
      build(c, threads, blocks, perRun, &shared);
      EXPECT_EQ(shared.status, one.status);
      EXPECT_EQ(shared.message, one.message);
      EXPECT_TRUE(shared.table == one.table);
      EXPECT_EQ(shared.counters, one.counters);
      EXPECT_EQ(shared.rejects, one.rejects);
      EXPECT_EQ(shared.reports, one.reports);
    }
  }
  GBld_SetDataBuildSharing(0, GBLD_BLOCKS_PER_BATCH, GBLD_RECORDS_PER_RUN);
}

}  // namespace
