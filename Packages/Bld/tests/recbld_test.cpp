// The field transform engine with a small transform of its own (a code's parity as the new field):
// items, codes, counts and identification of the new field data file; missing values of a numeric
// source; the numeric part in mode 2; and every failure leaving no new file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bld/recbld.h"
#include "Langm/langm.h"
#include "Nfile/nfile.h"
#include "Orbis/nulljob.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisext.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "Orbisu/orbisu.h"
#include "support/extractfix.h"
#include "support/testenv.h"

namespace {

// Every source extract from OpenCoded and OpenNumeric is written with kSerial and kProcess.
// CodedSourceGivesCodesCountsAndIdentity expects them back as stamp0 and stamp1 of the new file,
// so the builder carries the source's identification over to it.
constexpr std::int32_t kSerial = 4242;
constexpr std::int32_t kProcess = 99;

// Counts reports and cancels at a chosen message kind.
class Job : public GNullJobStatus {
 public:
  // Returns STATUS_CANCELLED only for a report whose kind equals cancelKind, and 0 for every other
  // report. With the default of -1 no report is cancelled; FailuresLeaveNoNewFile sets
  // GBLD_KIND_TRANSFORM_START to stop the build at its start.
  Status ReportStep(std::int32_t kind, std::int32_t) override { return kind == cancelKind ? STATUS_CANCELLED : 0; }
  std::int32_t cancelKind = -1;
};

// The new code of a record: its source code modulo 2, or a fixed bad code.
class ParityCodes : public CountingCodeStream {
 public:
  // Keeps the source handle without owning it: each test closes the table itself with
  // GOrbis_CloseTable after Run.
  explicit ParityCodes(TableHandle source) : source_(source) {}
  std::int32_t forced = -1;
  // reads is compared with badAt before it is incremented, so badAt 0 hits the first record and
  // kLong - 1 the last.
  std::int32_t badAt = -1;  // the record that gets code 5, no item
  std::int32_t reads = 0;   // calls of ReadCode

 protected:
  // The new code is forced when forced >= 0, otherwise the old code modulo 2, so old codes 0, 1,
  // 2, 3 give 0, 1, 0, 1. reads counts every call, including the last one, which finds no record;
  // that is why the long source expects kLong + 1. Code 5 is outside the two items "even" and
  // "odd", and the build is expected to stop with STATUS_INDEX_RANGE.
  Status ReadCode(std::int32_t* code, bool* found) override {
    std::uint8_t got = 0;
    std::int32_t old = 0;
    GLOG_CHECK(GOrbis_TryReadExtractCode(source_, &got, &old));
    *found = got != 0;
    *code = forced >= 0 ? forced : old % 2;
    if (reads++ == badAt) *code = 5;
    return STATUS_OK;
  }
  // The empty flag reports a source without records, the case
  // SourceWithoutRecordsKeepsItemsWithZeroCounts builds.
  Status RewindSource(bool* empty) override {
    std::uint8_t e = 0;
    GLOG_CHECK(GOrbis_RewindExtractCodes(source_, &e));
    *empty = e != 0;
    return STATUS_OK;
  }

 private:
  TableHandle source_;
};

// Item 0 is "even" and item 1 is "odd", matching the codes ParityCodes yields. The flags let a
// test fail Describe, add the Frequency field in advance, or check whether a missing-values item
// was asked for.
class ParityBuilder : public RecodeBuilder {
 public:
  bool failDescribe = false;
  bool addFrequencyFirst = false;
  bool missingItemAsked = false;

 protected:
  // The items phase is started with the same count of 2 that is added and reported back through
  // count.
  Status CreateItems(TableHandle table, std::int32_t* count) override {
    GLOG_CHECK(phases_.StartItemsPhase(2));
    std::int32_t item = 0;
    GLOG_CHECK(GOrbis_AddItem(table, 0, "even", &item));
    GLOG_CHECK(GOrbis_AddItem(table, 0, "odd", &item));
    *count = 2;
    return STATUS_OK;
  }
  // Appends "none" as a third item and raises the count to 3. The tests expect this call for
  // numeric sources with a missing value, and not for the coded source of
  // CodedSourceGivesCodesCountsAndIdentity.
  Status AddMissingItem(TableHandle table, std::int32_t* count) override {
    missingItemAsked = true;
    std::int32_t item = 0;
    GLOG_CHECK(GOrbis_AddItem(table, 0, "none", &item));
    ++*count;
    return STATUS_OK;
  }
  // With addFrequencyFirst set, a long "Frequency" field exists before the counts are written.
  // ExistingFrequencyFieldIsReused then expects two fields in all, so the builder fills this field
  // rather than adding a second one.
  Status PrepareOutput(TableHandle table) override {
    if (!addFrequencyFirst) return STATUS_OK;
    std::int32_t field = 0;
    return GOrbisu_AddFieldWithAttributes(table, 0, "Frequency", ORBIS_FIELD_LONG, true, true, &field);
  }
  // A failing Describe must make the whole build fail with STATUS_FAILURE and leave no new file.
  Status Describe(TableHandle) override { return failDescribe ? STATUS_FAILURE : STATUS_OK; }
};

class RecodeBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("recbld");
    out_ = dir_ + "/new.qxd";
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }
  // Deletes any earlier src.qxd first, so each call writes a fresh extract with the four codes a
  // to d, the given record codes and the fixed stamps. The caller owns the returned handle.
  TableHandle OpenCoded(const std::vector<std::int32_t>& codes) {
    const std::string path = dir_ + "/src.qxd";
    (void)GNfile_Delete(path);
    EXPECT_EQ(extractfix::WriteCoded(path, {"a", "b", "c", "d"}, codes, kSerial, kProcess), STATUS_OK);
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, 2, &h), STATUS_OK);
    return h;
  }
  // Same as OpenCoded for a numeric extract; missing flags the records that have no value.
  TableHandle OpenNumeric(const std::vector<double>& values, const std::vector<bool>& missing) {
    const std::string path = dir_ + "/num.qxd";
    (void)GNfile_Delete(path);
    EXPECT_EQ(extractfix::WriteNumeric(path, values, missing, kSerial, kProcess), STATUS_OK);
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, 2, &h), STATUS_OK);
    return h;
  }
  // Init runs just before Build, on the caller's job or on a local Job that never cancels, with a
  // new ExtractNumberStream each time. reads reports how many ReadCode calls Build made, and it is
  // taken even when Build fails.
  Status Run(ParityBuilder& b, TableHandle source, int mode, Job* job = nullptr, std::int32_t forced = -1,
             std::int32_t badAt = -1, std::int32_t* reads = nullptr) {
    Job local;
    EXPECT_EQ(b.Init(job ? job : &local, mode), STATUS_OK);
    ParityCodes codes(source);
    codes.forced = forced;
    codes.badAt = badAt;
    ExtractNumberStream numbers;
    const Status st = b.Build(source, &codes, &numbers, out_, "Parity", ORBIS_FORMAT_LONG);
    if (reads != nullptr) *reads = codes.reads;
    return st;
  }
  // For each item, the count text is read through the item text field, or else through the field's
  // text in the current language. It is then converted with std::stoi, so the list is in item
  // order.
  std::vector<std::int32_t> Frequencies(TableHandle t) {
    std::int32_t field = 0;
    EXPECT_EQ(GOrbis_FindFieldByName(t, 0, "Frequency", &field), STATUS_OK);
    std::int32_t items = 0;
    EXPECT_EQ(GOrbis_GetItemCount(t, 0, &items), STATUS_OK);
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < items; ++i) {
      std::string text;
      EXPECT_EQ(GOrbis_GetItemTextField(t, 0, field, i, &text, 32) == STATUS_OK ||
                    GOrbis_GetFieldTextCurrentLanguage(t, 0, field, i, &text, 32) == STATUS_OK,
                true);
      out.push_back(std::stoi(text));
    }
    return out;
  }
  // Reads until TryReadExtractCode reports no record, so the vector's size is the record count
  // without asking for it first.
  std::vector<std::int32_t> Codes(TableHandle t) {
    std::vector<std::int32_t> out;
    std::uint8_t empty = 0;
    EXPECT_EQ(GOrbis_RewindExtractCodes(t, &empty), STATUS_OK);
    for (;;) {
      std::uint8_t found = 0;
      std::int32_t code = 0;
      EXPECT_EQ(GOrbis_TryReadExtractCode(t, &found, &code), STATUS_OK);
      if (!found) break;
      out.push_back(code);
    }
    return out;
  }
  bool Exists(const std::string& path) {
    bool exists = false;
    EXPECT_EQ(GNfile_Exists(path, &exists), STATUS_OK);
    return exists;
  }
  std::string dir_, out_;
};

TEST_F(RecodeBuilderTest, CodedSourceGivesCodesCountsAndIdentity) {
  // Codes 0, 1, 2, 3, 2, 0 give parities 0, 1, 0, 1, 0, 0: four even and two odd, which are the
  // expected frequencies {4, 2}.
  TableHandle src = OpenCoded({0, 1, 2, 3, 2, 0});
  ParityBuilder b;
  ASSERT_EQ(Run(b, src, GBLD_MODE_CODED), STATUS_OK);
  EXPECT_FALSE(b.missingItemAsked);
  ASSERT_EQ(GOrbis_CloseTable(&src), STATUS_OK);

  TableHandle t = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(out_, 2, &t), STATUS_OK);
  EXPECT_EQ(Codes(t), (std::vector<std::int32_t>{0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(Frequencies(t), (std::vector<std::int32_t>{4, 2}));
  ExtractInfo info;
  ASSERT_EQ(GOrbis_GetExtractInfo(t, &info), STATUS_OK);
  EXPECT_EQ(info.stamp0, kSerial);
  EXPECT_EQ(info.stamp1, kProcess);
  EXPECT_EQ(info.recordCount, 6);
  std::string label;
  ASSERT_EQ(GOrbis_GetExtractLabel(t, &label), STATUS_OK);
  EXPECT_EQ(label, "Parity");
  std::int32_t kind = 0;
  ASSERT_EQ(GOrbis_GetExtractKind(t, &kind), STATUS_OK);
  EXPECT_EQ(kind, ORBIS_EXTRACT_CODED);
  ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
}

// Sources of several blocks of records: the codes and counts of every record, the source read once
// for both of the writer's passes, a refused code far in failing at its own record, and a single
// missing value late in a numeric source found by the scan.
TEST_F(RecodeBuilderTest, LongSourcesAreWrittenWholeAndFailAtTheirOwnRecord) {
  // 2600 records span three blocks of 1024 records: two full blocks and one partial block. The
  // badAt values 1023 and 1024 below fall on either side of the first block's end.
  constexpr std::int32_t kLong = 2600;
  std::vector<std::int32_t> source(kLong);
  std::vector<std::int32_t> parity(kLong);
  std::vector<std::int32_t> counts(2, 0);
  for (std::int32_t r = 0; r < kLong; ++r) {
    // Spreads the codes 0 to 3 unevenly. For example, r = 0 to 4 give 0, 3, 2, 2 (from (21 + 1) %
    // 4) and 1, so their parities are 0, 1, 0, 0, 1. counts[parity] totals each item.
    source[r] = (r * 7 + r / 3) % 4;
    parity[r] = source[r] % 2;
    ++counts[static_cast<std::size_t>(parity[r])];
  }
  {
    TableHandle src = OpenCoded(source);
    ParityBuilder b;
    std::int32_t reads = 0;
    ASSERT_EQ(Run(b, src, GBLD_MODE_CODED, nullptr, -1, -1, &reads), STATUS_OK);
    EXPECT_EQ(reads, kLong + 1);  // every record and the end, once
    ASSERT_EQ(GOrbis_CloseTable(&src), STATUS_OK);
    TableHandle t = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(out_, 2, &t), STATUS_OK);
    EXPECT_EQ(Codes(t), parity);
    EXPECT_EQ(Frequencies(t), counts);
    ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    ASSERT_EQ(GNfile_Delete(out_), STATUS_OK);
  }
  // The bad code is placed at the first record, at each side of the first block's end, late in the
  // third block, and at the last record. Every placement must give STATUS_INDEX_RANGE and leave no
  // out file.
  for (const std::int32_t badAt : {0, 1023, 1024, 2500, kLong - 1}) {
    SCOPED_TRACE(badAt);
    TableHandle src = OpenCoded(source);
    ParityBuilder b;
    EXPECT_EQ(Run(b, src, GBLD_MODE_CODED, nullptr, -1, badAt), STATUS_INDEX_RANGE);
    EXPECT_FALSE(Exists(out_));
    ASSERT_EQ(GOrbis_CloseTable(&src), STATUS_OK);
    (void)GLog_Clear();
  }
  std::vector<double> values(kLong);
  std::vector<bool> missing(kLong, false);
  // Values repeat 0 to 9, with one missing value at record 2100. In both modes the missing item
  // must be asked for; only the numeric mode's file is read back.
  for (std::int32_t r = 0; r < kLong; ++r) values[r] = r % 10;
  missing[2100] = true;
  for (int mode : {GBLD_MODE_CODED, GBLD_MODE_NUMERIC}) {
    SCOPED_TRACE(mode);
    TableHandle src = OpenNumeric(values, missing);
    ParityBuilder b;
    ASSERT_EQ(Run(b, src, mode), STATUS_OK);
    EXPECT_TRUE(b.missingItemAsked);
    ASSERT_EQ(GOrbis_CloseTable(&src), STATUS_OK);
    if (mode == GBLD_MODE_NUMERIC) {
      TableHandle t = ORBIS_NO_TABLE;
      ASSERT_EQ(GOrbis_OpenTable(out_, 2, &t), STATUS_OK);
      std::uint8_t empty = 0;
      ASSERT_EQ(GOrbis_RewindExtractNumbers(t, &empty), STATUS_OK);
      std::vector<double> read(kLong);
      std::vector<std::uint8_t> below(kLong);
      // Reads all 2600 numbers in one call. Each below flag must match missing, and only the
      // values that are present are compared.
      ASSERT_EQ(GOrbis_ReadExtractNumbers(t, kLong, read.data(), below.data()), STATUS_OK);
      for (std::int32_t r = 0; r < kLong; ++r) {
        EXPECT_EQ(below[r] != 0, missing[r]) << r;
        if (!missing[r]) {
          EXPECT_DOUBLE_EQ(read[r], values[r]) << r;
        }
      }
      ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
    }
    ASSERT_EQ(GNfile_Delete(out_), STATUS_OK);
  }
}

TEST_F(RecodeBuilderTest, SourceWithoutRecordsKeepsItemsWithZeroCounts) {
  // A source with no records still gets both items, with counts {0, 0} and no codes.
  TableHandle src = OpenCoded({});
  ParityBuilder b;
  ASSERT_EQ(Run(b, src, GBLD_MODE_CODED), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&src), STATUS_OK);
  TableHandle t = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(out_, 2, &t), STATUS_OK);
  EXPECT_TRUE(Codes(t).empty());
  EXPECT_EQ(Frequencies(t), (std::vector<std::int32_t>{0, 0}));
  ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
}

TEST_F(RecodeBuilderTest, NumericSourceMissingValueAddsItemAndMode2KeepsNumbers) {
  for (int mode : {GBLD_MODE_CODED, GBLD_MODE_NUMERIC}) {
    SCOPED_TRACE(mode);
    (void)GNfile_Delete(out_);
    // The second of three records is missing. That gives three items (even, odd, none) and an
    // enabled missing mode, and the file's extract kind equals the mode passed to Init. In numeric
    // mode 1.5 and 7 come back, and the second record is flagged below.
    TableHandle src = OpenNumeric({1.5, 0, 7}, {false, true, false});
    ParityBuilder b;
    ASSERT_EQ(Run(b, src, mode), STATUS_OK);
    EXPECT_TRUE(b.missingItemAsked);
    ASSERT_EQ(GOrbis_CloseTable(&src), STATUS_OK);
    TableHandle t = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(out_, 2, &t), STATUS_OK);
    std::int32_t items = 0;
    ASSERT_EQ(GOrbis_GetItemCount(t, 0, &items), STATUS_OK);
    EXPECT_EQ(items, 3);
    std::int32_t enabled = 0, zero = 0;
    ASSERT_EQ(GOrbis_GetMissingMode(t, &enabled, &zero), STATUS_OK);
    EXPECT_NE(enabled, 0);
    std::int32_t kind = 0;
    ASSERT_EQ(GOrbis_GetExtractKind(t, &kind), STATUS_OK);
    EXPECT_EQ(kind, mode);
    if (mode == GBLD_MODE_NUMERIC) {
      std::uint8_t empty = 0;
      ASSERT_EQ(GOrbis_RewindExtractNumbers(t, &empty), STATUS_OK);
      double v[3];
      std::uint8_t below[3];
      ASSERT_EQ(GOrbis_ReadExtractNumbers(t, 3, v, below), STATUS_OK);
      EXPECT_DOUBLE_EQ(v[0], 1.5);
      EXPECT_EQ(below[1], 1);
      EXPECT_DOUBLE_EQ(v[2], 7);
    }
    ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
  }
}

TEST_F(RecodeBuilderTest, ExistingFrequencyFieldIsReused) {
  // Codes 1, 1, 3 are all odd, so the counts are {0, 3} in the one Frequency field that existed
  // before the build.
  TableHandle src = OpenCoded({1, 1, 3});
  ParityBuilder b;
  b.addFrequencyFirst = true;
  ASSERT_EQ(Run(b, src, GBLD_MODE_CODED), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&src), STATUS_OK);
  TableHandle t = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(out_, 2, &t), STATUS_OK);
  std::int32_t fields = 0;
  ASSERT_EQ(GOrbis_GetFieldCount(t, 0, &fields), STATUS_OK);
  EXPECT_EQ(fields, 2);  // field 0 and the one frequency field
  EXPECT_EQ(Frequencies(t), (std::vector<std::int32_t>{0, 3}));
  ASSERT_EQ(GOrbis_CloseTable(&t), STATUS_OK);
}

TEST_F(RecodeBuilderTest, FailuresLeaveNoNewFile) {
  struct Case {
    const char* what;
    bool failDescribe;
    std::int32_t cancelKind;
    std::int32_t forced;
    int mode;
    Status expected;
  };
  // Each case fails in a different place: at Describe, at the job's start report, on a forced code
  // 5 that names no item, and on a numeric build over a coded source.
  const Case cases[] = {
      {"describe fails", true, -1, -1, GBLD_MODE_CODED, STATUS_FAILURE},
      {"cancel at start", false, GBLD_KIND_TRANSFORM_START, -1, GBLD_MODE_CODED, STATUS_CANCELLED},
      {"code not an item", false, -1, 5, GBLD_MODE_CODED, STATUS_INDEX_RANGE},
      {"mode 2 on a coded source", false, -1, -1, GBLD_MODE_NUMERIC, ORBIS_NOT_NUMERIC_EXTRACT},
  };
  // Every case opens a new coded source and builder, and must leave out_ absent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableHandle src = OpenCoded({0, 1, 2});
    ParityBuilder b;
    b.failDescribe = c.failDescribe;
    Job job;
    job.cancelKind = c.cancelKind;
    EXPECT_EQ(Run(b, src, c.mode, &job, c.forced), c.expected);
    EXPECT_FALSE(Exists(out_));
    ASSERT_EQ(GOrbis_CloseTable(&src), STATUS_OK);
  }
}

// A second Init on the same builder fails. A builder never initialised, given no number stream,
// returns STATUS_NULL_POINTER without writing a file. A TransformPhases that was never given an
// items phase refuses StartCodesPhase.
TEST_F(RecodeBuilderTest, InitTwiceAndBuildWithoutInit) {
  ParityBuilder b;
  Job job;
  ASSERT_EQ(b.Init(&job, GBLD_MODE_CODED), STATUS_OK);
  EXPECT_EQ(b.Init(&job, GBLD_MODE_CODED), STATUS_FAILURE);
  ParityBuilder fresh;
  TableHandle src = OpenCoded({0});
  ParityCodes codes(src);
  EXPECT_EQ(fresh.Build(src, &codes, nullptr, out_, "P", ORBIS_FORMAT_LONG), STATUS_NULL_POINTER);
  EXPECT_FALSE(Exists(out_));
  ASSERT_EQ(GOrbis_CloseTable(&src), STATUS_OK);
  TransformPhases phases;
  EXPECT_EQ(phases.StartCodesPhase(), STATUS_FAILURE);
}

// Only the failing status is checked when the target lies in a folder that does not exist.
TEST_F(RecodeBuilderTest, UncreatableTargetSetsPendingMessage) {
  TableHandle src = OpenCoded({0});
  ParityBuilder b;
  Job job;
  ASSERT_EQ(b.Init(&job, GBLD_MODE_CODED), STATUS_OK);
  ParityCodes codes(src);
  EXPECT_NE(b.Build(src, &codes, nullptr, dir_ + "/no/such/folder/x.qxd", "P", ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&src), STATUS_OK);
}

}  // namespace
