// The record-constraint evaluator: the answers of the query's groups (a record passes when some
// group holds entirely), each field fetched at most once per record, a large query without the
// product of its groups, and the failures it reports.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Qeval/receval.h"
#include "Recnst/recnst.h"

namespace {

// Field values of the current record by field name, with a count of the calls.
class FakeSource : public GEvalCallback {
 public:
  void SetRecord(std::map<std::string, std::int32_t> values) {
    values_ = std::move(values);
    recordPresent_ = true;
  }
  Status GetCodedValue(const SourceFieldEntry& entry, std::int32_t* item) override {
    ++calls[entry.name];
    *item = values_[entry.name];
    return STATUS_OK;
  }
  Status GetNumericValue(const SourceFieldEntry& entry, double* value) override {
    ++calls[entry.name];
    *value = values_[entry.name];
    return STATUS_OK;
  }
  std::map<std::string, int> calls;

 private:
  std::map<std::string, std::int32_t> values_;
};

// A leaf: coded fields accept item 1, numeric ones the band [1, 1].
std::unique_ptr<GRecordConstraint> Leaf(const std::string& field, bool numeric) {
  if (numeric) {
    auto leaf = std::make_unique<GNumericFieldConstraint>(field);
    BandRangeDouble band;
    EXPECT_EQ(band.SetBounds(BAND_CLOSED, 1, BAND_CLOSED, 1), STATUS_OK);
    std::uint32_t key = 0;
    EXPECT_EQ(leaf->Bands().AddBand(band, &key), STATUS_OK);
    return leaf;
  }
  auto leaf = std::make_unique<GCodedFieldConstraint>(field);
  const std::uint8_t zero = 0, one = 1;
  EXPECT_EQ(leaf->Bits().AssignCopies(4, &zero), STATUS_OK);
  EXPECT_EQ(leaf->Bits().Set(1, &one), STATUS_OK);
  return leaf;
}

// The tree of a query: each group's leaves joined by AND, the groups by OR, left-deep.
std::unique_ptr<GRecordConstraint> Query(const std::vector<std::vector<std::string>>& groups, bool numeric) {
  std::unique_ptr<GRecordConstraint> root;
  for (const auto& group : groups) {
    std::unique_ptr<GRecordConstraint> joined;
    for (const std::string& field : group) {
      auto leaf = Leaf(field, numeric);
      joined = joined ? std::make_unique<GAndConstraint>(*joined, *leaf) : std::move(leaf);
    }
    root = root ? std::make_unique<GOrConstraint>(*root, *joined) : std::move(joined);
  }
  return root;
}

class EvaluatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    for (int i = 0; i < 50; ++i) {
      SourceFieldEntry* entry = nullptr;
      ASSERT_EQ(def_.AddSourceField("F" + std::to_string(i), "Numeric", std::to_string(i + 1), "1", "", "", "", "",
                                    0, 0, &entry, false),
                STATUS_OK);
    }
    ASSERT_EQ(source_.SetDefinition(&def_), STATUS_OK);
  }
  void TearDown() override { (void)GLangm_Unload(); }
  GBuildDefinition def_;
  FakeSource source_;
};

bool GroupsAnswer(const std::vector<std::vector<std::string>>& groups, std::map<std::string, std::int32_t>& values) {
  for (const auto& group : groups) {
    bool all = true;
    for (const std::string& field : group) all = all && values[field] == 1;
    if (all) return true;
  }
  return false;
}

// Ten groups of five constraints (5^10 clauses in normal form) and small queries, on random
// records, coded and numeric: the answers of the groups, each field fetched at most once.
TEST_F(EvaluatorTest, AnswersOfTheGroupsWithOneFetchPerField) {
  std::mt19937 random(7);
  std::vector<std::vector<std::vector<std::string>>> queries;
  std::vector<std::vector<std::string>> large(10);
  for (int g = 0; g < 10; ++g) {
    for (int c = 0; c < 5; ++c) large[g].push_back("F" + std::to_string(g * 5 + c));
  }
  queries.push_back(large);
  queries.push_back({{"F0", "F1"}, {"F2"}});
  queries.push_back({{"F0"}, {"F1", "F2", "F3"}});
  // The same field in two groups (and in other case) shares its value.
  queries.push_back({{"F0", "F1"}, {"f1", "F2"}, {"F3", "F0"}});
  for (const auto& groups : queries) {
    for (const bool numeric : {false, true}) {
      GConstraintEvaluator evaluator;
      const auto tree = Query(groups, numeric);
      ASSERT_EQ(evaluator.SetConstraint(tree.get(), &source_), STATUS_OK);
      for (int r = 0; r < 300; ++r) {
        std::map<std::string, std::int32_t> values;
        // Mostly 1, so that long groups hold now and then.
        for (int i = 0; i < 50; ++i) values["F" + std::to_string(i)] = random() % 8 == 0 ? 0 : 1;
        values["f1"] = values["F1"];
        source_.SetRecord(values);
        source_.calls.clear();
        bool selected = false;
        ASSERT_EQ(evaluator.Evaluate(&selected), STATUS_OK);
        EXPECT_EQ(selected, GroupsAnswer(groups, values));
        for (const auto& [field, calls] : source_.calls) EXPECT_EQ(calls, 1) << field;
      }
    }
  }
}

// Groups {A} and {B, C, D}: a record where A holds is selected after reading A alone.
TEST_F(EvaluatorTest, ReadsOnlyWhatDecides) {
  GConstraintEvaluator evaluator;
  const auto tree = Query({{"F0"}, {"F1", "F2", "F3"}}, false);
  ASSERT_EQ(evaluator.SetConstraint(tree.get(), &source_), STATUS_OK);
  source_.SetRecord({{"F0", 1}, {"F1", 1}, {"F2", 1}, {"F3", 1}});
  bool selected = false;
  ASSERT_EQ(evaluator.Evaluate(&selected), STATUS_OK);
  EXPECT_TRUE(selected);
  EXPECT_EQ(source_.calls, (std::map<std::string, int>{{"F0", 1}}));
  EXPECT_EQ(evaluator.SlotNames(), (std::vector<std::string>{"F0", "F1", "F2", "F3"}));
}

class WrongKind : public FakeSource {
 public:
  Status GetCodedValue(const SourceFieldEntry&, std::int32_t*) override { return STATUS_OK; }
};

TEST_F(EvaluatorTest, Failures) {
  GConstraintEvaluator fresh;
  bool selected = false;
  EXPECT_EQ(fresh.Evaluate(&selected), STATUS_NOT_INITIALISED);
  const auto tree = Query({{"F0"}}, false);
  EXPECT_EQ(fresh.SetConstraint(nullptr, &source_), STATUS_NULL_POINTER);
  EXPECT_EQ(fresh.SetConstraint(tree.get(), nullptr), STATUS_NULL_POINTER);
  // A name that is no source field.
  GConstraintEvaluator unknown;
  const auto other = Query({{"NOPE"}}, false);
  ASSERT_EQ(unknown.SetConstraint(other.get(), &source_), STATUS_OK);
  source_.SetRecord({});
  EXPECT_EQ(unknown.Evaluate(&selected), STATUS_BLDDEF_NO_SUCH_NAME);
  // No record yet.
  FakeSource empty;
  ASSERT_EQ(empty.SetDefinition(&def_), STATUS_OK);
  GConstraintEvaluator early;
  ASSERT_EQ(early.SetConstraint(tree.get(), &empty), STATUS_OK);
  EXPECT_EQ(early.Evaluate(&selected), STATUS_RECEVAL_NO_RECORD);
  // A record evaluator without a query selects everything once prepared, nothing before.
  GRecordEvaluator records;
  EXPECT_EQ(records.Evaluate(&selected), STATUS_NOT_INITIALISED);
  ASSERT_EQ(records.Prepare(&source_), STATUS_OK);
  ASSERT_EQ(records.Evaluate(&selected), STATUS_OK);
  EXPECT_TRUE(selected);
}

// The raw-record source: fields cut from the record, blanks collapsed; numbers must be whole.
TEST_F(EvaluatorTest, RawRecordNumbers) {
  GRawRecordCallback raw;
  ASSERT_EQ(raw.SetDefinition(&def_), STATUS_OK);
  SourceFieldEntry field;
  field.name = "X";
  field.start = 2;
  field.length = 6;
  const std::pair<const char*, double> good[] = {{"ab  12.5 ", 12.5}, {"ab      ", 0.0}, {"ab -3", -3.0}};
  for (const auto& [record, want] : good) {
    ASSERT_EQ(raw.SetRecord(record), STATUS_OK);
    double value = -1;
    ASSERT_EQ(raw.GetNumericValue(field, &value), STATUS_OK) << record;
    EXPECT_EQ(value, want) << record;
  }
  for (const char* record : {"ab12x   ", "ab 1 2  ", "ab1e999 "}) {
    ASSERT_EQ(raw.SetRecord(record), STATUS_OK);
    double value = 0;
    EXPECT_EQ(raw.GetNumericValue(field, &value), STATUS_RECEVAL_NOT_NUMBER) << record;
  }
  // The field's missing-value texts give the missing number (any case); a blank field stays 0.
  field.missingTexts = {".", "n/a"};
  const std::pair<const char*, bool> missing[] = {{"ab  .   ", true}, {"ab N/A  ", true}, {"ab      ", false}};
  for (const auto& [record, isMissing] : missing) {
    ASSERT_EQ(raw.SetRecord(record), STATUS_OK);
    double value = -1;
    ASSERT_EQ(raw.GetNumericValue(field, &value), STATUS_OK) << record;
    EXPECT_EQ(std::isnan(value), isMissing) << record;
  }
  ASSERT_EQ(raw.SetRecord("ab .x   "), STATUS_OK);
  double value = 0;
  EXPECT_EQ(raw.GetNumericValue(field, &value), STATUS_RECEVAL_NOT_NUMBER);
}

}  // namespace
