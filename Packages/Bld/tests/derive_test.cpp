// Derived fields: the intermediate values computed from the generator's records, the statistics,
// missing and undefined results, and the expressions that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Bld/derive.h"
#include "Blddef/blddef.h"
#include "Langm/langm.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbisext.h"
#include "Samples/extractgen.h"
#include "support/testenv.h"

namespace {

constexpr std::int32_t kRecords = 700;

class DeriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("derive");
    ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, kRecords, &people_), STATUS_OK);
    ASSERT_EQ(GSamples_BuildExtractDefinition(dir_, &def_, kRecords), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    source_.SetDefinition(&def_);
    work_ = dir_ + "/work.qxd";
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // Makes the intermediate of expression and reads its values back.
  Status Derive(const std::string& expression, std::vector<double>* values, std::vector<bool>* missing,
                DerivedStatistics* stats, GUserFieldSpec* spec = nullptr) {
    GUserFieldSpec local{"NEW", expression};
    GUserFieldSpec& request = spec != nullptr ? *spec : local;
    request.expression = expression;
    GDerivedIntermediate intermediate;
    TableHandle table = ORBIS_NO_TABLE;
    std::int32_t count = 0;
    const Status st = intermediate.Make(&source_, &request, ORBIS_FORMAT_LONG, work_, &table, &count, stats);
    if (st != STATUS_OK) return st;
    std::uint8_t empty = 0;
    EXPECT_EQ(GOrbis_RewindExtractNumbers(table, &empty), STATUS_OK);
    for (std::int32_t i = 0; i < count; ++i) {
      double v = 0;
      std::uint8_t below = 0;
      EXPECT_EQ(GOrbis_ReadExtractNumber(table, &v, &below), STATUS_OK);
      values->push_back(v);
      missing->push_back(below != 0);
    }
    EXPECT_EQ(GOrbis_CloseAndDeleteTable(&table), STATUS_OK);
    return STATUS_OK;
  }

  std::string dir_, work_;
  std::vector<GSamplesPerson> people_;
  GBuildDefinition def_;
  DefinitionFieldSource source_;
  testenv::LogScope log_;
};

TEST_F(DeriveTest, ComputesEveryRecordAndItsStatistics) {
  std::vector<double> values;
  std::vector<bool> missing;
  DerivedStatistics stats;
  // Names ignore case; a coded field compares with a quoted code; each input is read once per
  // record however often it occurs.
  ASSERT_EQ(Derive("[weight] * 2 + WEIGHT + (if REGION = \"03\" then 1000 else 0 endif)", &values, &missing, &stats),
            STATUS_OK);
  ASSERT_EQ(values.size(), people_.size());
  double lo = 1e300, hi = -1e300;
  for (std::size_t i = 0; i < people_.size(); ++i) {
    const double want = people_[i].weight * 3 + (people_[i].region == "03" ? 1000 : 0);
    EXPECT_EQ(values[i], want) << i;
    EXPECT_FALSE(missing[i]);
    lo = std::min(lo, want);
    hi = std::max(hi, want);
  }
  EXPECT_EQ(stats.smallest, lo);
  EXPECT_EQ(stats.largest, hi);
  EXPECT_FALSE(stats.nonInteger);
  EXPECT_FALSE(stats.missing);
  EXPECT_FALSE(testenv::FileExists(work_));
}

TEST_F(DeriveTest, MissingInputsAndDivisionsByZeroAreMissingNeverAHugeNumber) {
  std::vector<double> values;
  std::vector<bool> missing;
  DerivedStatistics stats;
  // A division by zero for the weights up to 250, and the missing incomes.
  ASSERT_EQ(Derive("INCOME / (WEIGHT - WEIGHT + (WEIGHT > 250))", &values, &missing, &stats), STATUS_OK);
  ASSERT_EQ(values.size(), people_.size());
  double hi = -1e300;
  for (std::size_t i = 0; i < people_.size(); ++i) {
    const GSamplesPerson& p = people_[i];
    const bool undefined = p.incomeMissing || p.weight <= 250;
    EXPECT_EQ(missing[i], undefined) << i;
    if (!undefined) {
      EXPECT_NEAR(values[i], p.income, 1e-6) << i;
      hi = std::max(hi, p.income);
    }
  }
  EXPECT_TRUE(stats.missing);
  EXPECT_TRUE(stats.nonInteger);
  EXPECT_NEAR(stats.largest, hi, 1e-6);
  EXPECT_LT(stats.largest, 1e300);
}

TEST_F(DeriveTest, RefusesLongExpressionsManyNamesAndMarksSyntaxErrors) {
  std::vector<double> values;
  std::vector<bool> missing;
  DerivedStatistics stats;
  // 255 characters parse; 256 do not.
  std::string e255 = "WEIGHT";
  while (e255.size() < 251) e255 += " + 1";
  e255 += std::string(255 - e255.size(), ' ');
  ASSERT_EQ(e255.size(), 255u);
  EXPECT_EQ(Derive(e255, &values, &missing, &stats), STATUS_OK);
  EXPECT_EQ(Derive(e255 + " ", &values, &missing, &stats), GPARSE_TEXT_TOO_LONG);
  // 32 names are bound; 33 are refused as too complex.
  std::string names = "WEIGHT";
  for (int i = 1; i < 32; ++i) names += "+INCOME";
  EXPECT_EQ(Derive(names, &values, &missing, &stats), STATUS_OK);
  EXPECT_EQ(Derive(names + "+WEIGHT", &values, &missing, &stats), GPARSE_TOO_COMPLEX);
  // A syntax error marks the token where parsing stopped.
  GUserFieldSpec spec{"NEW", ""};
  EXPECT_NE(Derive("INCOME + * 2", &values, &missing, &stats, &spec), STATUS_OK);
  EXPECT_EQ(spec.errorStart, 9);
  EXPECT_EQ(spec.errorEnd, 10);
  EXPECT_EQ(Derive("WEIGHT + NOSUCH", &values, &missing, &stats), GPARSE_UNKNOWN_NAME);
  // A quoted code the field does not have matches no record.
  values.clear();
  missing.clear();
  EXPECT_EQ(Derive("REGION = \"99\"", &values, &missing, &stats), STATUS_OK);
  EXPECT_EQ(stats.largest, 0);
  (void)GLog_Clear();
  EXPECT_FALSE(testenv::FileExists(work_));
}

TEST_F(DeriveTest, TheCheckBeforeTheFieldIsMadeMarksWhatIsWrong) {
  struct Case {
    std::string expression;
    Status status;
    std::int32_t start, end;  // the part marked
  };
  const std::vector<Case> cases = {
      {"INCOME / 0", STATUS_OK, -1, -1},
      {"if REGION = \"03\" then income else 0 endif", STATUS_OK, -1, -1},
      {"INCOME + * 2", GPARSE_OPERAND_EXPECTED, 9, 10},
      {"(INCOME + 2", GPARSE_UNEXPECTED_TOKEN, 11, 11},
      {"WEIGHT + NOSUCH * 2", GPARSE_UNKNOWN_NAME, 9, 15},
      {"WEIGHT + [no such]", GPARSE_UNKNOWN_NAME, 9, 18},
      // The name is marked where it stands as a name, not inside another word or a quoted code.
      {"\"INC\" = REGION + INC", GPARSE_UNKNOWN_NAME, 17, 20},
      {"REGION + 1", GPARSE_NOT_NUMERIC, -1, -1},
      {std::string(250, ' ') + "INCOME", GPARSE_TEXT_TOO_LONG, -1, -1},
  };
  for (const Case& c : cases) {
    GUserFieldSpec request{"NEW", c.expression, 3, 4};
    EXPECT_EQ(GBld_CheckDerivedExpression(&source_, &request), c.status) << c.expression;
    EXPECT_EQ(request.errorStart, c.start) << c.expression;
    EXPECT_EQ(request.errorEnd, c.end) << c.expression;
    (void)GLog_Clear();
  }
  // The check names the unknown name in its text, and writes no file.
  GUserFieldSpec request{"NEW", "WEIGHT + NOSUCH"};
  ASSERT_EQ(GBld_CheckDerivedExpression(&source_, &request), GPARSE_UNKNOWN_NAME);
  bool found = false;
  std::string text;
  ASSERT_EQ(GParse_GetErrorText(GPARSE_UNKNOWN_NAME, &found, &text), STATUS_OK);
  EXPECT_EQ(text, "The name NOSUCH in the formula is not known.");
  EXPECT_FALSE(testenv::FileExists(work_));
  // An expression over no field says so.
  GUserFieldSpec constant{"NEW", "1 + 2"};
  EXPECT_EQ(GBld_CheckDerivedExpression(&source_, &constant), STATUS_FAILURE);
  ASSERT_EQ(GLog_GetMessage(&text), STATUS_OK);
  EXPECT_EQ(text, "The expression 1 + 2 names no field. A new field is computed from the fields of the extract.");
  (void)GLog_Clear();
  GUserFieldSpec unnamed{"", "INCOME"};
  EXPECT_EQ(GBld_CheckDerivedExpression(&source_, &unnamed), STATUS_FAILURE);
  (void)GLog_Clear();
}

}  // namespace
