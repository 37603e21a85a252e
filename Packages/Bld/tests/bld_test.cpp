// The extract-based build checked cell for cell against statistics computed from the generator's
// records: counts under a record constraint, weighted counts, every method through a series
// dimension in each position, group items; then the inputs that must stop a build, the work file
// on every path, the variables' own rules and the work-file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cctype>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Bld/bld.h"
#include "Bld/bldvar.h"
#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Nodex/nodexio_p.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisjob.h"
#include "Orbis/orbislang.h"
#include "Orbisu/orbisu.h"
#include "Orbis/orbisview.h"
#include "Query/query.h"
#include "Samples/extractgen.h"
#include "support/extractfix.h"
#include "support/testenv.h"
#include "memarr.h"

namespace {

// Crosses one block boundary of the record pass.
constexpr std::int32_t kRecords = 9000;

// The person fields the tests tie to dimensions, by their index in GSAMPLES_PERSON_FIELDS.
constexpr std::int32_t kRegion = 0;
constexpr std::int32_t kSex = 1;
constexpr std::int32_t kYear = 3;

std::int32_t CodeOf(std::int32_t field, const GSamplesPerson& p) {
  switch (field) {
    case kRegion: return std::stoi(p.region) - 1;
    case kSex: return p.sex == "1" ? 0 : 1;
    case kYear: return p.year - 2001;
    default: return 0;
  }
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") out.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool HasSelectionFile(const std::string& dir) {
  for (const std::string& name : FilesIn(dir)) {
    if (name.find("BOOL") != std::string::npos) return true;
  }
  return false;
}

// A cell's expected content.
struct Cell {
  double value = 0;
  bool missing = true;
};

// The statistic of a method code over records (x income, w weight or 1).
Cell Statistic(std::int32_t code, const std::vector<const GSamplesPerson*>& records, bool weighted) {
  double sumXW = 0, sumW = 0, sumWX = 0, n = 0, nX = 0;
  double low = DBL_MAX, high = -DBL_MAX;
  bool anyX = false;
  for (const GSamplesPerson* p : records) {
    const double w = weighted ? p->weight : 1.0;
    n += 1;
    sumW += w;
    if (p->incomeMissing) continue;
    anyX = true;
    sumXW += p->income * w;
    sumWX += w;
    nX += 1;
    low = std::min(low, p->income);
    high = std::max(high, p->income);
  }
  switch (code) {
    case 1: return {sumXW, !anyX};
    case 2: return sumWX == 0 ? Cell{0, true} : Cell{sumXW / sumWX, false};
    case 3: return {anyX ? low : 0, !anyX};
    case 4: return {anyX ? high : 0, !anyX};
    case 5: return {n, records.empty()};
    case 6: return {sumW, records.empty()};
    case 7: return {nX, !anyX};
    default: return {sumWX, !anyX};
  }
}

class FakeJob : public GJobStatusBase {
 public:
  Status PushRange(std::uint32_t, std::uint32_t) override { return STATUS_OK; }
  Status PopRange() override { return STATUS_OK; }
  Status ReportStep(std::int32_t kind, std::int32_t) override {
    steps.push_back(kind);
    return STATUS_OK;
  }
  Status ReportStepText(std::int32_t, const std::string&, std::int32_t) override { return STATUS_OK; }
  Status ReportTwoTexts(std::int32_t, const std::array<std::string, 2>&, std::int32_t) override { return STATUS_OK; }
  Status ReportNamedCount(std::int32_t, const std::string&, std::int32_t, std::uint32_t) override { return STATUS_OK; }
  Status ReportCount(std::int32_t, std::int32_t done, std::uint32_t) override {
    if (onCount) onCount();
    return cancelAfter >= 0 && done > cancelAfter ? STATUS_CANCELLED : STATUS_OK;
  }
  Status Tick(std::int32_t) override { return STATUS_OK; }
  Status ShowGauge(bool) override { return STATUS_OK; }
  Status DisableCancel(bool) override { return STATUS_OK; }
  std::int32_t cancelAfter = -1;
  std::vector<std::int32_t> steps;
  std::function<void()> onCount;
};

class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("bld");
    ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, Records(), &people_), STATUS_OK);
    ASSERT_EQ(GSamples_BuildExtractDefinition(dir_, &def_, Records()), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    ASSERT_EQ(GOrbis_CreateTable(dir_ + "/out.qxt", &table_, ORBIS_FORMAT_LONG), STATUS_OK);
    ASSERT_EQ(GOrbis_SetMissingMode(table_, 1, 1), STATUS_OK);
    ASSERT_EQ(GOrbis_AddLanguage(table_, GLANG_ENGLISH), STATUS_OK);
    ASSERT_EQ(GOrbis_AddLanguage(table_, GLANG_FRENCH), STATUS_OK);
    def_.SetOutputTable(table_);
  }
  virtual std::int32_t Records() const { return kRecords; }
  void TearDown() override {
    GBld_SetExtractThreads(-1);
    if (table_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&table_), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // A dimension fed by a person field, its items the field's codes in code order, with a total.
  void TieField(std::int32_t field, bool total = true, std::int32_t items = -1) {
    std::int32_t d = 0;
    ASSERT_EQ(GOrbis_GetDimensionCount(table_, &d), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(table_, GSAMPLES_PERSON_FIELDS[field].english, d), STATUS_OK);
    std::vector<std::string> codes;
    ASSERT_EQ(GSamples_PersonCodes(field, &codes), STATUS_OK);
    if (items >= 0) codes.resize(static_cast<std::size_t>(items));
    for (const std::string& code : codes) {
      std::int32_t item = 0;
      ASSERT_EQ(GOrbis_AddItem(table_, d, code, &item), STATUS_OK);
    }
    if (total) {
      ASSERT_EQ(GOrbisu_AddTotalItem(table_, d), STATUS_OK);
    }
    ASSERT_EQ(def_.SetDimensionField(d, GSAMPLES_PERSON_FIELDS[field].name), STATUS_OK);
    dims_.push_back({field, static_cast<std::int32_t>(codes.size()), total});
  }
  // A series dimension "STATS" whose members are method fields on field (INCOME), one per code.
  void TieSeries(const std::vector<std::int32_t>& methods, const char* field = "INCOME") {
    ASSERT_EQ(def_.AddSeries("STATS", 0), STATUS_OK);
    for (std::int32_t code : methods) {
      const std::string name = "M" + std::to_string(code);
      ASSERT_EQ(def_.AddUserField(name, "Raw", nullptr, "", code, field), STATUS_OK);
      ASSERT_EQ(def_.AddSeriesMember("STATS", name, name, ""), STATUS_OK);
    }
    std::int32_t d = 0;
    ASSERT_EQ(GOrbis_GetDimensionCount(table_, &d), STATUS_OK);
    ASSERT_EQ(GOrbis_InsertDimension(table_, "Stats", d), STATUS_OK);
    ASSERT_EQ(def_.AddSeriesItems("STATS", table_, d), STATUS_OK);
    ASSERT_EQ(def_.SetDimensionField(d, "STATS"), STATUS_OK);
    dims_.push_back({-1, static_cast<std::int32_t>(methods.size()), false});
    methods_ = methods;
  }

  Status Build(GJobStatusBase* job = nullptr) { return GBld_RunTableBuild(job, &def_, false); }
  // After a build over region and sex: the region dimension deleted and sex tied alone.
  void TieSexAlone() {
    ASSERT_EQ(GOrbis_DeleteDimension(table_, 0), STATUS_OK);
    ASSERT_EQ(def_.ClearDimensionField(0), STATUS_OK);
    ASSERT_EQ(def_.ClearDimensionField(1), STATUS_OK);
    ASSERT_EQ(def_.SetDimensionField(0, "SEX"), STATUS_OK);
  }
  // The cell of sex 1 still missing: no build wrote it.
  void ExpectSexOneMissing() {
    std::int32_t item[] = {1};
    const std::int32_t* lists[] = {item};
    double value = 0;
    std::uint8_t flag = 0;
    ASSERT_EQ(GOrbis_ReadCellsAt(table_, nullptr, 1, lists, &value, &flag), STATUS_OK);
    EXPECT_NE(flag, 0);
  }

  // Compares every cell of the table (items and totals of every dimension) with the statistic of
  // the selected records that fall into it; code is the method for tables without a series.
  void ExpectCells(const std::function<bool(const GSamplesPerson&)>& selected, std::int32_t code, bool weighted) {
    const std::size_t n = dims_.size();
    std::vector<std::int32_t> at(n, 0);
    std::int32_t checked = 0;
    while (true) {
      std::vector<const GSamplesPerson*> records;
      std::int32_t method = code;
      for (const GSamplesPerson& p : people_) {
        if (!selected(p)) continue;
        bool in = true;
        for (std::size_t k = 0; k < n && in; ++k) {
          if (dims_[k].field < 0) continue;
          const bool totalItem = at[k] == dims_[k].items;
          if (!totalItem && CodeOf(dims_[k].field, p) != at[k]) in = false;
        }
        if (in) records.push_back(&p);
      }
      for (std::size_t k = 0; k < n; ++k) {
        if (dims_[k].field < 0) method = methods_[static_cast<std::size_t>(at[k])];
      }
      const Cell want = Statistic(method, records, weighted);
      std::vector<std::int32_t> items(at);
      std::vector<const std::int32_t*> lists;
      for (std::int32_t& i : items) lists.push_back(&i);
      double value = -1;
      std::uint8_t flag = 9;
      ASSERT_EQ(GOrbis_ReadCellsAt(table_, nullptr, 1, lists.data(), &value, &flag), STATUS_OK);
      std::string where;
      for (std::int32_t i : at) where += std::to_string(i) + " ";
      ASSERT_EQ(flag != 0, want.missing) << "cell " << where << "method " << method;
      if (!want.missing) {
        ASSERT_NEAR(value, want.value, 1e-9 * std::max(1.0, std::fabs(want.value))) << "cell " << where;
      }
      ++checked;
      std::size_t k = n;
      while (k > 0) {
        --k;
        const std::int32_t last = dims_[k].items + (dims_[k].total ? 1 : 0);
        if (++at[k] < last) break;
        at[k] = 0;
        if (k == 0) {
          EXPECT_GT(checked, 0);
          return;
        }
      }
    }
  }

  GQueryGroup Group() {
    GQuery* query = nullptr;
    EXPECT_EQ(def_.GetQuery(&query), STATUS_OK);
    GQueryGroup group;
    EXPECT_EQ(group.CreateInQuery(*query), STATUS_OK);
    return group;
  }
  std::string FileOf(const char* name) {
    SourceFieldEntry* f = nullptr;
    EXPECT_EQ(def_.FindSourceField(name, &f), STATUS_OK);
    return f == nullptr ? std::string() : f->codeFile;
  }
  void Keep(GQueryGroup& group, const char* name, const std::vector<std::int32_t>& items, std::int32_t count) {
    GQueryConstraint c;
    ASSERT_EQ(c.CreateFromDataFile(group, name, FileOf(name)), STATUS_OK);
    for (std::int32_t i = 0; i < count; ++i) {
      if (std::find(items.begin(), items.end(), i) == items.end()) {
        ASSERT_EQ(c.DeselectItem(i), STATUS_OK);
      }
    }
  }
  std::string Pending() {
    std::string message;
    EXPECT_EQ(GLog_GetMessage(&message), STATUS_OK);
    return message;
  }

  struct Dim {
    std::int32_t field;  // -1: the series
    std::int32_t items;  // without the total
    bool total;
  };

  testenv::LogScope log_;
  std::string dir_;
  std::vector<GSamplesPerson> people_;
  GBuildDefinition def_;
  TableHandle table_ = ORBIS_NO_TABLE;
  std::vector<Dim> dims_;
  std::vector<std::int32_t> methods_;
};

TEST_F(BuildTest, CountsTheSelectedRecordsOfEachCell) {
  ASSERT_EQ(def_.ClearWeightField(), STATUS_OK);
  TieField(kRegion);
  TieField(kSex);
  // Men with an income from 0 to 50,000 (a missing income passes), or anyone of region 03.
  GQueryGroup men = Group();
  Keep(men, "SEX", {0}, 2);
  GQueryConstraint income;
  ASSERT_EQ(income.CreateNumeric(men, "INCOME"), STATUS_OK);
  BandRangeDouble band;
  ASSERT_EQ(band.SetBounds(BAND_CLOSED, 0, BAND_CLOSED, 50000), STATUS_OK);
  std::uint32_t key = 0;
  ASSERT_EQ(income.AddBand(band, &key), STATUS_OK);
  GQueryGroup region = Group();
  Keep(region, "REGION", {2}, 10);
  FakeJob job;
  ASSERT_EQ(Build(&job), STATUS_OK);
  ExpectCells(
      [](const GSamplesPerson& p) {
        return (p.sex == "1" && (p.incomeMissing || p.income <= 50000)) || p.region == "03";
      },
      5, false);
  EXPECT_FALSE(HasSelectionFile(dir_));
  EXPECT_FALSE(HasSelectionFile(testenv::TempDir()));
  EXPECT_EQ(job.steps, (std::vector<std::int32_t>{3, 4, 5, 10, 6}));
  // Only the record count stays in the definition between builds.
  EXPECT_EQ(def_.GetWorkState().extractRecordCount, kRecords);
  EXPECT_TRUE(def_.GetWorkState().variables.variables.empty());
}

TEST_F(BuildTest, WeightedCountsOverThreeDimensions) {
  TieField(kRegion);
  TieField(kSex, false);
  TieField(kYear);
  ASSERT_EQ(Build(), STATUS_OK);
  ExpectCells([](const GSamplesPerson&) { return true; }, 6, true);
  // Title and notes in both languages: the dimensions, the extract, the weight.
  for (LanguageNumber l : {GLANG_ENGLISH, GLANG_FRENCH}) {
    std::string title, notes;
    ASSERT_EQ(GOrbis_GetTableTitle(table_, l, &title, 256), STATUS_OK);
    EXPECT_EQ(title, "Region, Sex, Year (person)");
    ASSERT_EQ(GOrbis_GetTableNotes(table_, l, &notes, 32000), STATUS_OK);
    EXPECT_NE(notes.find(dir_ + "/person.qxx"), std::string::npos) << notes;
    EXPECT_NE(notes.find("Weighted by"), std::string::npos) << notes;
  }
}

class BuildSeriesTest : public BuildTest, public ::testing::WithParamInterface<int> {};

// Every method on INCOME, weighted by WEIGHT, with the series first, between and after the others:
// the member's number goes into the matching bits of the cell address.
TEST_P(BuildSeriesTest, EveryMethodCellForCell) {
  const int seriesAt = GetParam();
  const std::vector<std::int32_t> methods = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int k = 0; k < 3; ++k) {
    if (k == seriesAt) {
      TieSeries(methods);
    } else {
      TieField(k == 0 || (k == 1 && seriesAt == 0) ? kRegion : kSex, k != 2);
    }
  }
  ASSERT_EQ(Build(), STATUS_OK);
  ExpectCells([](const GSamplesPerson&) { return true; }, 0, true);
}

INSTANTIATE_TEST_SUITE_P(SeriesPositions, BuildSeriesTest, ::testing::Values(0, 1, 2));

TEST_F(BuildTest, WithoutWeightsTheMethodsAreUnweighted) {
  ASSERT_EQ(def_.ClearWeightField(), STATUS_OK);
  TieField(kSex);
  TieSeries({1, 2, 3, 4, 7});
  ASSERT_EQ(Build(), STATUS_OK);
  ExpectCells([](const GSamplesPerson&) { return true; }, 0, false);
}

// --- The decimals of built statistics --------------------------------------------------------------

// Every method on INCOME (in cents), weighted by WEIGHT (whole numbers): the series members carry
// the decimals their statistic shows; a table with decimals of its own keeps them.
TEST_F(BuildTest, BuiltStatisticsCarryTheirDecimals) {
  TieField(kSex);
  TieSeries({1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(Build(), STATUS_OK);
  bool found = false;
  std::int32_t holder = -1;
  ASSERT_EQ(GOrbis_FindDecimalsField(table_, &found, &holder), STATUS_OK);
  ASSERT_TRUE(found);
  EXPECT_EQ(holder, 1);
  MemArray<std::uint8_t> decimals;
  ASSERT_EQ(GOrbis_GetItemDecimals(table_, 1, &decimals), STATUS_OK);
  ASSERT_GE(decimals.GetCount(), 8u);
  // Sum of x*w, mean, minimum, maximum, records, sum of w, records with x, sum of w with x.
  const std::vector<std::uint8_t> want = {2, 4, 2, 2, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(decimals.GetItems(), decimals.GetItems() + 8), want);
  std::int32_t fallback = -1;
  ASSERT_EQ(GOrbis_GetDefaultDecimals(table_, &fallback), STATUS_OK);
  EXPECT_EQ(fallback, 0);
}

TEST_F(BuildTest, DecimalsTheTableHasAlreadyAreKept) {
  TieField(kSex);
  TieSeries({2});
  ASSERT_EQ(GOrbis_SetDefaultDecimals(table_, 1), STATUS_OK);
  ASSERT_EQ(Build(), STATUS_OK);
  bool found = true;
  std::int32_t holder = -1;
  ASSERT_EQ(GOrbis_FindDecimalsField(table_, &found, &holder), STATUS_OK);
  EXPECT_FALSE(found);
  std::int32_t fallback = -1;
  ASSERT_EQ(GOrbis_GetDefaultDecimals(table_, &fallback), STATUS_OK);
  EXPECT_EQ(fallback, 1);
}

TEST(BuildDecimals, OfAFieldDataFileAndOfEachMethod) {
  struct FieldCase {
    double scale;
    std::int32_t width;
    double high;
    std::int32_t want;
  };
  for (const FieldCase& c : std::vector<FieldCase>{
           {0.01, 8, 1000, 2},      // cents as whole numbers of the scale
           {1, 16, 1e6, 0},         // whole numbers
           {0, 8, 10, 0},           // no scale reads as 1
           {1, 32, 10.5, 2},        // fractions of the scale, stored as doubles
           {0.001, 32, 10.5, 5},
           {1, 32, 1e12, 0},        // doubles only for their size
           {1e-12, 8, 1, 9}}) {     // at most 9
    ExtractInfo info;
    info.scale = c.scale;
    info.numericWidth = c.width;
    info.highLimit = c.high;
    EXPECT_EQ(GBld_ExtractFieldDecimals(info), c.want) << c.scale << " " << c.width << " " << c.high;
  }
  // Field 2, weights 1: sum, mean, minimum, maximum, records, sum of w, records with x, sum of w
  // with x; then the limit.
  const std::int32_t want[] = {3, 4, 2, 2, 0, 1, 0, 1};
  for (std::int32_t code = 1; code <= 8; ++code) EXPECT_EQ(GBld_MethodDecimals(code, 2, 1), want[code - 1]) << code;
  EXPECT_EQ(GBld_MethodDecimals(2, 8, 0), 9);
  EXPECT_EQ(GBld_MethodDecimals(1, 0, 0), 0);
}

// --- Inputs that stop the build before anything is written --------------------------------------

TEST_F(BuildTest, ACodeBeyondItsDimensionsSlotsNamesItsFile) {
  TieField(kRegion, false, 4);  // four slots for ten codes
  TieField(kSex);
  EXPECT_EQ(Build(), STATUS_BLD_CODE_OUTSIDE);
  EXPECT_NE(Pending().find(FileOf("REGION")), std::string::npos);
}

// A code within the slots that names no item taking records (a free slot, a deleted item, the
// total) would be lost: refused like one past the slots, before any cell is written.
struct NoItemCase {
  const char* what;
  std::int32_t items;  // region items kept (of ten codes)
  bool total;
  std::int32_t deleted;  // a region item deleted afterwards, -1 none
};
class BuildNoItemTest : public BuildTest, public ::testing::WithParamInterface<NoItemCase> {};

TEST_P(BuildNoItemTest, ACodeOfNoItemInUseIsRefused) {
  const NoItemCase& c = GetParam();
  TieField(kRegion, c.total, c.items);
  TieField(kSex);
  if (c.deleted >= 0) {
    ASSERT_EQ(GOrbis_DeleteItem(table_, 0, c.deleted), STATUS_OK);
  }
  std::int32_t item[] = {0};
  std::int32_t sex[] = {0};
  const std::int32_t* lists[] = {item, sex};
  const double kept = 7.5;
  ASSERT_EQ(GOrbis_WriteCellsAt(table_, 1, lists, &kept, nullptr), STATUS_OK);
  EXPECT_EQ(Build(), STATUS_BLD_CODE_OUTSIDE);
  EXPECT_NE(Pending().find(FileOf("REGION")), std::string::npos);
  double value = -1;
  std::uint8_t flag = 9;
  ASSERT_EQ(GOrbis_ReadCellsAt(table_, nullptr, 1, lists, &value, &flag), STATUS_OK);
  EXPECT_EQ(value, kept);
}

INSTANTIATE_TEST_SUITE_P(NoItems, BuildNoItemTest,
                         ::testing::Values(NoItemCase{"the tenth code on the total's slot", 9, true, -1},
                                           NoItemCase{"codes 5 to 7 on free slots", 5, false, -1},
                                           NoItemCase{"a deleted item's code", 10, false, 3}));

TEST_F(BuildTest, FieldFilesOfAnotherExtractAreRefusedWithTheirPath) {
  TieField(kRegion);
  TieField(kSex);
  const std::string other = testenv::NewDir("other");
  ASSERT_EQ(GSamples_MakeExtract(other, 100), STATUS_OK);
  // Another record count: the first dimension's file differs from the last one's and the weight's.
  SourceFieldEntry* region = nullptr;
  ASSERT_EQ(def_.FindSourceField("REGION", &region), STATUS_OK);
  const std::string regionFile = region->codeFile;
  region->codeFile = other + "/person_region.qxd";
  EXPECT_EQ(Build(), STATUS_BLD_OTHER_COUNT);
  EXPECT_NE(Pending().find(region->codeFile), std::string::npos);
  region->codeFile = regionFile;
  // The file read first differs from the others: it is the one named, not the sound one after it.
  SourceFieldEntry* first = nullptr;
  ASSERT_EQ(def_.FindSourceField("SEX", &first), STATUS_OK);
  const std::string firstFile = first->codeFile;
  first->codeFile = other + "/person_sex.qxd";
  EXPECT_EQ(Build(), STATUS_BLD_OTHER_COUNT);
  EXPECT_NE(Pending().find(first->codeFile), std::string::npos) << Pending();
  EXPECT_EQ(Pending().find(regionFile), std::string::npos) << Pending();
  first->codeFile = firstFile;
  def_.GetWorkState().extractRecordCount = 0;
  SourceFieldEntry* sex = nullptr;
  ASSERT_EQ(def_.FindSourceField("SEX", &sex), STATUS_OK);
  const std::string own = sex->codeFile;
  // Another SerialID, then another ProcessID, in copies of the file.
  struct Case {
    std::int32_t serial, process;
    Status want;
  };
  for (const Case& c : {Case{1, def_.GetProcessId(), STATUS_BLD_OTHER_SERIAL},
                        Case{def_.GetSerialId(), 2, STATUS_BLD_OTHER_PROCESS}}) {
    const std::string copy = dir_ + "/copy" + std::to_string(c.want) + ".qxd";
    ASSERT_EQ(GNfile_Copy(own, copy), STATUS_OK);
    TableHandle t = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(copy, 0, &t), STATUS_OK);
    ASSERT_EQ(GOrbis_SetExtractInfoWord0(t, c.serial), STATUS_OK);
    ASSERT_EQ(GOrbis_SetExtractInfoWord1(t, c.process), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    sex->codeFile = copy;
    EXPECT_EQ(Build(), c.want);
    EXPECT_NE(Pending().find(copy), std::string::npos);
  }
  // A numeric file of another extract as a variable's key is named as well.
  sex->codeFile = own;
  SourceFieldEntry* weight = nullptr;
  ASSERT_EQ(def_.FindSourceField("WEIGHT", &weight), STATUS_OK);
  weight->codeFile = other + "/person_weight.qxd";
  EXPECT_EQ(Build(), STATUS_BLD_OTHER_COUNT);
  EXPECT_NE(Pending().find(weight->codeFile), std::string::npos);
  // Every file was closed again: the other extract can be deleted.
  for (const std::string& name : FilesIn(other)) EXPECT_EQ(GNfile_Delete(other + "/" + name), STATUS_OK) << name;
}

TEST_F(BuildTest, MoreSeriesItemsThanAWriteBlockAreRefusedBeforeThePass) {
  TieField(kSex);
  ASSERT_EQ(def_.AddSeries("BIG", 0), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesMember("BIG", "w", "WEIGHT", ""), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(table_, "Big", 1), STATUS_OK);
  for (std::int32_t i = 0; i <= GBLD_MAX_SERIES_ITEMS; ++i) {
    std::int32_t item = 0;
    ASSERT_EQ(GOrbis_AddItem(table_, 1, "c" + std::to_string(i), &item), STATUS_OK);
  }
  ASSERT_EQ(def_.SetDimensionField(1, "BIG"), STATUS_OK);
  FakeJob job;
  EXPECT_EQ(Build(&job), STATUS_BLD_TOO_MANY_SERIES_ITEMS);
  EXPECT_EQ(job.steps, (std::vector<std::int32_t>{3}));
}

TEST_F(BuildTest, ASeriesMemberWithoutVariableFailsAtSetUp) {
  TieField(kSex);
  // A method field whose argument is no source field adds no variable.
  ASSERT_EQ(def_.AddSeries("S", 0), STATUS_OK);
  ASSERT_EQ(def_.AddUserField("ODD", "Raw", nullptr, "", 1, "S"), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesMember("S", "odd", "ODD", ""), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(table_, "S", 1), STATUS_OK);
  ASSERT_EQ(def_.AddSeriesItems("S", table_, 1), STATUS_OK);
  ASSERT_EQ(def_.SetDimensionField(1, "S"), STATUS_OK);
  GQueryGroup g = Group();
  Keep(g, "SEX", {0}, 2);
  EXPECT_EQ(Build(), STATUS_BLD_MEMBER_WITHOUT_VARIABLE);
  EXPECT_NE(Pending().find("ODD"), std::string::npos);
  EXPECT_FALSE(HasSelectionFile(dir_));
  EXPECT_EQ(def_.GetWorkState().extractRecordCount, 0);
}

TEST_F(BuildTest, AnUntiedDimensionGives6017) {
  TieField(kSex);
  ASSERT_EQ(GOrbis_InsertDimension(table_, "Loose", 1), STATUS_OK);
  EXPECT_EQ(Build(), STATUS_BLD_NO_SUCH_ENTRY);
}

// --- The selection file on every path ------------------------------------------------------------

TEST_F(BuildTest, TheSelectionFileIsNewAndGoneAfterFailureAndCancel) {
  TieField(kRegion, false, 4);
  TieField(kSex);
  GQueryGroup g = Group();
  Keep(g, "SEX", {1}, 2);
  // A file that already has the first work-file name is someone else's: left alone.
  testenv::WriteFile(dir_ + "/persBOOL.qxd", "not ours");
  const std::vector<std::string> before = FilesIn(dir_);
  // During the pass the build's own selection file lies beside the definition under a new name.
  std::size_t during = 0;
  FakeJob watch;
  watch.onCount = [&] { during = FilesIn(dir_).size(); };
  EXPECT_EQ(Build(&watch), STATUS_BLD_CODE_OUTSIDE);
  EXPECT_EQ(during, before.size() + 1);
  EXPECT_EQ(FilesIn(dir_), before);
  EXPECT_EQ(testenv::ReadFile(dir_ + "/persBOOL.qxd"), "not ours");
  // Cancelled after the first block: nothing written, the work file gone.
  ASSERT_NO_FATAL_FAILURE(TieSexAlone());
  FakeJob job;
  job.cancelAfter = 0;
  EXPECT_EQ(Build(&job), STATUS_CANCELLED);
  EXPECT_EQ(FilesIn(dir_), before);
  ExpectSexOneMissing();
}

// --- The record pass on helper threads -----------------------------------------------------------

// Cases of the record pass decoded and summed on helper threads against the pass on one thread,
// cell for cell to the bit, over region and sex: the sums of whole numbers made apart on each
// thread, any other in record order.
struct ThreadCase {
  const char* what;
  std::int32_t records;
  const char* weight;  // nullptr: unweighted
  const char* series;  // every method on this field; nullptr: the (weighted) count alone
  bool constraint;
  std::int32_t helpers;
};

class BuildThreadsTest : public BuildTest, public ::testing::WithParamInterface<ThreadCase> {
 protected:
  std::int32_t Records() const override { return GetParam().records; }

  // Calls visit with the items of every cell (items and totals).
  void EachCell(const std::function<void(const std::vector<const std::int32_t*>&)>& visit) {
    const std::size_t n = dims_.size();
    std::vector<std::int32_t> at(n, 0);
    for (;;) {
      std::vector<std::int32_t> items(at);
      std::vector<const std::int32_t*> lists;
      for (std::int32_t& i : items) lists.push_back(&i);
      visit(lists);
      std::size_t k = n;
      for (;;) {
        if (k == 0) return;
        --k;
        if (++at[k] < dims_[k].items + (dims_[k].total ? 1 : 0)) break;
        at[k] = 0;
      }
    }
  }
  // Every cell as stored: its bits and its flag.
  std::vector<std::pair<std::uint64_t, std::uint8_t>> Cells() {
    std::vector<std::pair<std::uint64_t, std::uint8_t>> out;
    EachCell([&](const std::vector<const std::int32_t*>& lists) {
      double value = 0;
      std::uint8_t flag = 0;
      EXPECT_EQ(GOrbis_ReadCellsAt(table_, nullptr, 1, lists.data(), &value, &flag), STATUS_OK);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      out.emplace_back(bits, flag);
    });
    return out;
  }
  // The case's weight, region and sex, its series and its constraint tied to the table.
  void TieCase(const ThreadCase& c) {
    if (c.weight == nullptr) {
      ASSERT_EQ(def_.ClearWeightField(), STATUS_OK);
    } else {
      std::int32_t index = 0;
      EntryKind kind = 0;
      ASSERT_EQ(def_.FindFieldOrFail(c.weight, &index, &kind), STATUS_OK);
      ASSERT_EQ(def_.SetWeightField(index), STATUS_OK);
    }
    TieField(kRegion);
    TieField(kSex);
    if (c.series != nullptr) {
      ASSERT_NO_FATAL_FAILURE(TieSeries({1, 2, 3, 4, 5, 6, 7, 8}, c.series));
    }
    if (c.constraint) {
      GQueryGroup g = Group();
      Keep(g, "REGION", {0, 2, 3, 7}, 10);
    }
  }
  // The case tied and built on the calling thread alone: its cells in *one; then every cell
  // overwritten and the case's helper threads set for the build to compare.
  void BuildOnOneThread(const ThreadCase& c, std::vector<std::pair<std::uint64_t, std::uint8_t>>* one) {
    ASSERT_NO_FATAL_FAILURE(TieCase(c));
    GBld_SetExtractThreads(0);
    ASSERT_EQ(Build(), STATUS_OK);
    *one = Cells();
    Scribble();
    GBld_SetExtractThreads(c.helpers);
  }
  // Every cell overwritten, so that a build that left one alone shows.
  void Scribble() {
    EachCell([&](const std::vector<const std::int32_t*>& lists) {
      const double v = -12345.5;
      EXPECT_EQ(GOrbis_WriteCellsAt(table_, 1, lists.data(), &v, nullptr), STATUS_OK);
    });
  }
};

TEST_P(BuildThreadsTest, SumsAsOneThreadDoes) {
  const ThreadCase& c = GetParam();
  std::vector<std::pair<std::uint64_t, std::uint8_t>> one;
  ASSERT_NO_FATAL_FAILURE(BuildOnOneThread(c, &one));
  ASSERT_EQ(Build(), STATUS_OK);
  EXPECT_EQ(Cells(), one);
  // Against the statistics computed here where they can be: of INCOME, or the (weighted) count.
  const bool whole = c.weight == nullptr || std::string(c.weight) == "WEIGHT";
  if (whole && (c.series == nullptr || std::string(c.series) == "INCOME")) {
    const auto selected = [&](const GSamplesPerson& p) {
      return !c.constraint || p.region == "01" || p.region == "03" || p.region == "04" || p.region == "08";
    };
    ExpectCells(selected, 6, c.weight != nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildThreadsTest,
    ::testing::Values(
        ThreadCase{"every method on a field with decimals over two blocks", kRecords, "WEIGHT", "INCOME", false, 2},
        ThreadCase{"a weight with decimals and missing values", kRecords, "INCOME", "INCOME", false, 3},
        ThreadCase{"a constraint over more batches than slots", 5 * GBLD_BLOCK_RECORDS + 7, "WEIGHT", "INCOME", true, 2},
        ThreadCase{"a build smaller than one block", 5000, nullptr, "INCOME", false, 1},
        ThreadCase{"every method on whole numbers", kRecords, "WEIGHT", "WEIGHT", false, 3},
        ThreadCase{"weighted counts under a constraint over more batches than slots", 5 * GBLD_BLOCK_RECORDS + 7,
                   "WEIGHT", nullptr, true, 2},
        ThreadCase{"counts of a build smaller than one block", 5000, nullptr, nullptr, false, 1}),
    [](const ::testing::TestParamInfo<ThreadCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p != 0; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// Every read made on another thread than the one that installed it finds the file's end, as when
// the file is cut while the build reads it.
class ShortOnOtherThreadsIo : public NodexIo {
 public:
  ssize_t Pread(int fd, void* buffer, std::size_t length, off_t offset) override {
    if (std::this_thread::get_id() != owner_) {
      ++shortened_;
      return 0;
    }
    return NodexIo::Pread(fd, buffer, length, offset);
  }
  int Shortened() const { return shortened_.load(); }

 private:
  std::thread::id owner_ = std::this_thread::get_id();
  std::atomic<int> shortened_{0};
};

// Helper threads that read the stored records of their batches themselves and find them short
// give the pass back: it is made again reading through the engine, and the cells are still the
// one-thread pass's, nothing summed twice.
class BuildThreadsReadAgainTest : public BuildThreadsTest {};

TEST_P(BuildThreadsReadAgainTest, ARunShortOfItsRecordsOnAHelperIsReadAgainThroughTheEngine) {
  const ThreadCase& c = GetParam();
  std::vector<std::pair<std::uint64_t, std::uint8_t>> one;
  ASSERT_NO_FATAL_FAILURE(BuildOnOneThread(c, &one));
  // The calling thread takes batches too: on a busy machine it may take them all, so the build is
  // made again until a helper has read one (each build's cells checked).
  ShortOnOtherThreadsIo io;
  for (int tries = 0; tries < 10 && io.Shortened() == 0; ++tries) {
    Scribble();
    NodexIo* previous = GNodex_SetIoForTest(&io);
    const Status built = Build();
    GNodex_SetIoForTest(previous);
    ASSERT_EQ(built, STATUS_OK);
    EXPECT_EQ(Cells(), one);
  }
  EXPECT_GT(io.Shortened(), 0) << "no helper read its records";
}

// Batches enough that the helpers take some.
INSTANTIATE_TEST_SUITE_P(Cases, BuildThreadsReadAgainTest,
                         ::testing::Values(ThreadCase{"whole numbers", 24 * GBLD_BLOCK_RECORDS, "WEIGHT", "WEIGHT",
                                                      false, 3}));

// On helper threads a refused code still names its file and a cancel still leaves the cells alone.
TEST_F(BuildTest, OnHelperThreadsARefusedCodeAndACancelStopTheBuild) {
  GBld_SetExtractThreads(2);
  TieField(kRegion, false, 4);
  TieField(kSex);
  EXPECT_EQ(Build(), STATUS_BLD_CODE_OUTSIDE);
  EXPECT_NE(Pending().find(FileOf("REGION")), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(TieSexAlone());
  FakeJob job;
  job.cancelAfter = 0;
  EXPECT_EQ(Build(&job), STATUS_CANCELLED);
  ExpectSexOneMissing();
}

// --- Variables ------------------------------------------------------------------------------------

class BuildVariables : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK); }
  void TearDown() override { (void)GLangm_Unload(); }
  testenv::LogScope log_;
};

TEST_F(BuildVariables, KeysAndPairsAreKeptOnce) {
  ExtractVariableTable table;
  ASSERT_EQ(GBld_InitVariables(&table), STATUS_OK);
  ASSERT_EQ(GBld_AddVariable(&table, 3, 0), STATUS_OK);
  ASSERT_EQ(GBld_AddVariable(&table, 3, 2), STATUS_OK);
  ASSERT_EQ(GBld_AddVariable(&table, 3, 0), STATUS_OK);
  for (std::int32_t k = 10; k < 20; ++k) ASSERT_EQ(GBld_AddVariable(&table, k, 4), STATUS_OK);
  EXPECT_EQ(table.keys.size(), 11u);
  EXPECT_EQ(table.variables.size(), 12u);
  std::int32_t row = -1;
  EXPECT_EQ(GBld_FindMethodIndex(9, &row), STATUS_FAILURE);
}

TEST_F(BuildVariables, TheMemoryCheckDoesNotWrap) {
  ExtractVariableTable table;
  ASSERT_EQ(GBld_InitVariables(&table), STATUS_OK);
  for (std::int32_t m = 0; m < 3; ++m) ASSERT_EQ(GBld_AddVariable(&table, -1, m), STATUS_OK);
  // 2^31 - 1 cells x 3 variables x 9 bytes wraps to a small number in 32 bits.
  EXPECT_EQ(GBld_AllocateVariableValues(&table, 1, INT32_MAX), STATUS_NO_MEMORY);
  for (const ExtractVariable& v : table.variables) EXPECT_FALSE(v.allocated);
}

TEST_F(BuildVariables, UnreachedAndEmptyCellsStayMissing) {
  ExtractVariableTable table;
  ASSERT_EQ(GBld_InitVariables(&table), STATUS_OK);
  std::int32_t minRow = 0, maxRow = 0;
  ASSERT_EQ(GBld_FindMethodIndex(3, &minRow), STATUS_OK);
  ASSERT_EQ(GBld_FindMethodIndex(4, &maxRow), STATUS_OK);
  ASSERT_EQ(GBld_AddVariable(&table, 0, minRow), STATUS_OK);
  ASSERT_EQ(GBld_AddVariable(&table, 0, maxRow), STATUS_OK);
  ASSERT_EQ(GBld_AllocateVariableValues(&table, 1, 3), STATUS_OK);
  // Negative values in cell 0, a missing value (the marker) in cell 1, nothing in cell 2.
  const std::int32_t cells[] = {0, 0, 1};
  const double values[] = {-5, -2, -9};
  VariableRecordCursor cursor;
  cursor.count = 3;
  cursor.cells = cells;
  cursor.values = values;
  cursor.valueCheck = true;
  cursor.valueMarker = -9;
  ASSERT_EQ(GBld_AccumulateVariables(&table, 0, &cursor), STATUS_OK);
  double out[3];
  std::uint8_t flags[3];
  std::int32_t n = 3;
  ASSERT_EQ(GBld_CopyVariableValues(table.variables[1], 0, &n, out, flags), STATUS_OK);
  EXPECT_EQ(out[0], -2);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(flags[1], 1);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(flags[2], 1);
}

// --- Work-file names -----------------------------------------------------------------------------

TEST(BuildWorkFiles, NamesFromTheDefinitionAndThePrefix) {
  testenv::LogScope log;
  const std::string dir = testenv::NewDir("work");
  struct Case {
    std::string base, prefix, want;
  };
  for (const Case& c : {Case{dir + "/SALES.qxx", "BOOL", dir + "/SALEBOOL.qxd"},
                        Case{dir + "/SALES.qxx", "A-B C", dir + "/SALEAB.qxd"},
                        Case{dir + "/ab.qxx", "BOOL", dir + "/abBOOL.qxd"}}) {
    std::string out;
    ASSERT_EQ(GBld_MakeWorkFileName(c.base, c.prefix, &out, false), STATUS_OK);
    EXPECT_EQ(out, c.want);
  }
  testenv::WriteFile(dir + "/SALEBOOL.qxd", "");
  std::string next;
  ASSERT_EQ(GBld_MakeWorkFileName(dir + "/SALES.qxx", "BOOL", &next, false), STATUS_OK);
  EXPECT_NE(next, dir + "/SALEBOOL.qxd");
  EXPECT_EQ(next.substr(next.size() - 4), ".qxd");
  EXPECT_EQ(next.substr(0, dir.size() + 5), dir + "/SALE");
}

TEST(BuildWorkFiles, AFolderThatTakesNoFileFallsBackOrNamesTheCandidate) {
  testenv::LogScope log;
  ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
  const std::string base = testenv::NewDir("work") + "/missing/SALES.qxx";
  std::string out;
  ASSERT_EQ(GBld_MakeWorkFileName(base, "BOOL", &out, true), STATUS_OK);
  EXPECT_EQ(out.rfind(testenv::TempDir(), 0), 0u) << out;
  EXPECT_NE(out.find("SALEBOOL"), std::string::npos);
  EXPECT_EQ(GBld_MakeWorkFileName(base, "BOOL", &out, false), STATUS_BLD_CANNOT_WRITE);
  std::string message;
  ASSERT_EQ(GLog_GetMessage(&message), STATUS_OK);
  EXPECT_NE(message.find("missing/SALEBOOL.qxd"), std::string::npos) << message;
  (void)GLangm_Unload();
}

}  // namespace
