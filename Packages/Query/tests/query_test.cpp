// The query model and its tree on the sample extract's fields: constraints made from the field
// data files that the generator writes through the engine, the walk rules, handles that outlive their elements, the tree's shape, a tree that
// tests generated records against an independent predicate, and the description of a query.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Blddef/blddef.h"
#include "Const/const.h"
#include "Langm/langm.h"
#include "Query/query.h"
#include "Samples/extractgen.h"
#include "support/testenv.h"

namespace {

std::vector<GSamplesPerson> g_people;

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    dir_ = testenv::NewDir("query");
    ASSERT_EQ(GSamples_PersonRecords(GSAMPLES_PERSON_SEED, GSAMPLES_PERSON_COUNT, &g_people), STATUS_OK);
    ASSERT_EQ(GSamples_BuildExtractDefinition(dir_, &def_), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    ASSERT_EQ(def_.GetQuery(&query_), STATUS_OK);
  }
  void TearDown() override {
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  std::string DataFile(const char* field) {
    SourceFieldEntry* f = nullptr;
    EXPECT_EQ(def_.FindSourceField(field, &f), STATUS_OK);
    return f == nullptr ? std::string() : f->codeFile;
  }
  void Constrain(GQueryGroup& group, const char* field, GQueryConstraint* c) {
    ASSERT_EQ(c->CreateFromDataFile(group, field, DataFile(field)), STATUS_OK) << field;
  }

  testenv::LogScope log_;
  std::string dir_;
  GBuildDefinition def_;
  GQuery* query_ = nullptr;
};

// Each constraint starts with every value its data file holds. The REGION file holds 10 items in
// use and the AGE file 100, so each coded count equals its item count.
TEST_F(QueryTest, ConstraintsStartWithEverythingTheDataFileHolds) {
  GQueryGroup group;
  ASSERT_EQ(group.CreateInQuery(*query_), STATUS_OK);
  GQueryConstraint region, age, income;
  Constrain(group, "REGION", &region);
  Constrain(group, "AGE", &age);
  Constrain(group, "INCOME", &income);
  std::int32_t n = 0;
  ASSERT_EQ(region.GetValueCount(&n), STATUS_OK);
  EXPECT_EQ(n, 10);
  ASSERT_EQ(age.GetValueCount(&n), STATUS_OK);
  EXPECT_EQ(n, 100);
  std::int32_t kind = -1;
  ASSERT_EQ(income.GetKind(&kind), STATUS_OK);
  EXPECT_EQ(kind, GQUERY_NUMERIC);
  // One closed band from the smallest to the largest value present; missing values do not count.
  double low = 1e300, high = -1e300;
  for (const GSamplesPerson& p : g_people) {
    if (p.incomeMissing) continue;
    low = std::min(low, p.income);
    high = std::max(high, p.income);
  }
  class Bands : public QueryVisitor<QueryBand> {
   public:
    Status Visit(QueryBand* b, bool*) override {
      bands.push_back(b->range);
      return STATUS_OK;
    }
    std::vector<BandRangeDouble> bands;
  } bands;
  // The flag is preset to true, which checks that the walk clears it; otherwise no band would be
  // visited.
  bool stop = true;
  ASSERT_EQ(income.ForEachBand(&bands, &stop), STATUS_OK);
  ASSERT_EQ(bands.bands.size(), 1u);
  double v = 0;
  ASSERT_EQ(bands.bands[0].GetLower(&v), STATUS_OK);
  EXPECT_NEAR(v, low, 1e-6);  // stored in hundredths
  ASSERT_EQ(bands.bands[0].GetUpper(&v), STATUS_OK);
  EXPECT_NEAR(v, high, 1e-6);
  // Only the lower kind is checked here; the upper bound is compared by value above.
  EXPECT_EQ(bands.bands[0].GetLowerKind(), BAND_CLOSED);

  GQueryConstraint again;
  // "region" and "Age" differ from the stored names only in case, and field names are compared
  // without regard to case, so both attempts hit the field that is already constrained.
  EXPECT_EQ(again.CreateFromDataFile(group, "region", DataFile("REGION")), STATUS_QUERY_FIELD_TWICE);
  EXPECT_EQ(again.CreateNumeric(group, "Age"), STATUS_QUERY_FIELD_TWICE);
  // Both failures left the group as it was.
  ASSERT_EQ(group.GetConstraintCount(&n), STATUS_OK);
  EXPECT_EQ(n, 3);
  // REGION is coded, yet the null key is reported first: the pointer is checked before the kind.
  EXPECT_EQ(region.AddBand(BandRangeDouble(), nullptr), STATUS_NULL_POINTER);
  std::uint32_t key = 0;
  EXPECT_EQ(region.AddBand(BandRangeDouble(), &key), STATUS_QUERY_WRONG_KIND);
  EXPECT_EQ(income.SelectItem(0), STATUS_QUERY_WRONG_KIND);
  // 4096 is at or past the item bit count of REGION.
  EXPECT_EQ(region.SelectItem(4096), STATUS_INDEX_RANGE);
}

// Three groups get indices 0, 1 and 2; only g[1] holds a constraint at first.
TEST_F(QueryTest, WalksHandlesAndRemovals) {
  GQueryGroup g[3];
  for (GQueryGroup& group : g) ASSERT_EQ(group.CreateInQuery(*query_), STATUS_OK);
  GQueryConstraint sex;
  Constrain(g[1], "SEX", &sex);
  {
    GQueryConstraint other;
    ASSERT_EQ(other.AttachTo(sex), STATUS_OK);
  }  // a handle's end leaves its element
  std::int32_t n = 0;
  ASSERT_EQ(g[1].GetConstraintCount(&n), STATUS_OK);
  EXPECT_EQ(n, 1);

  // The walk clears the stop flag, stops when Visit sets it, and returns the first failure.
  class Counting : public QueryVisitor<GQueryGroup> {
   public:
    Status Visit(GQueryGroup* group, bool* stop) override {
      std::int32_t index = -1;
      EXPECT_EQ(group->GetIndex(&index), STATUS_OK);
      seen.push_back(index);
      if (index == stopAt) *stop = true;
      return index == failAt ? 4242 : STATUS_OK;
    }
    std::vector<std::int32_t> seen;
    std::int32_t stopAt = -1, failAt = -1;
  } walk;
  // stopAt 1 makes Visit set the flag on the second group, so the walk sees 0 and 1 and returns
  // with the flag still set.
  bool stop = true;
  walk.stopAt = 1;
  ASSERT_EQ(query_->ForEachGroup(&walk, &stop), STATUS_OK);
  EXPECT_TRUE(stop);
  EXPECT_EQ(walk.seen, (std::vector<std::int32_t>{0, 1}));
  walk.seen.clear();
  walk.stopAt = -1;
  // The flag is still true from the last walk; the walk clears it again. Visit fails on group 0,
  // so the walk ends after one visit and passes 4242 through unchanged.
  walk.failAt = 0;
  EXPECT_EQ(query_->ForEachGroup(&walk, &stop), 4242);
  EXPECT_EQ(walk.seen.size(), 1u);

  // Moving into its own group changes nothing; removing the first group renumbers the others.
  ASSERT_EQ(sex.MoveToGroup(g[1]), STATUS_OK);
  // g[2] is empty, so SEX becomes its only constraint.
  ASSERT_EQ(sex.MoveToGroup(g[2]), STATUS_OK);
  // Removing g[0] detaches its handle and renumbers the others: g[2] moves from index 2 to 1.
  ASSERT_EQ(g[0].Remove(), STATUS_OK);
  EXPECT_EQ(g[0].GetConstraintCount(&n), STATUS_QUERY_GROUP_DETACHED);
  ASSERT_EQ(g[2].GetIndex(&n), STATUS_OK);
  EXPECT_EQ(n, 1);
  // GetGroup attaches a new handle; IsSameGroup compares the elements, not the handles.
  GQueryGroup owner;
  ASSERT_EQ(sex.GetGroup(&owner), STATUS_OK);
  bool same = false;
  ASSERT_EQ(owner.IsSameGroup(g[2], &same), STATUS_OK);
  EXPECT_TRUE(same);

  // A handle on a removed constraint is detached, whichever handle removed it.
  GQueryConstraint alias;
  ASSERT_EQ(alias.AttachTo(sex), STATUS_OK);
  // Removal through alias also detaches sex, because both handles refer to one element.
  ASSERT_EQ(alias.Remove(), STATUS_OK);
  EXPECT_EQ(sex.GetValueCount(&n), STATUS_QUERY_CONSTRAINT_DETACHED);
  GRecordConstraint* tree = nullptr;
  // The two groups left are empty, so no tree can be built and the pointer keeps its null start.
  EXPECT_EQ(query_->BuildRecordConstraint(&tree), STATUS_QUERY_NO_CONSTRAINT);
  EXPECT_EQ(tree, nullptr);
  // Empty groups still count.
  ASSERT_EQ(query_->GetGroupCount(&n), STATUS_OK);
  EXPECT_EQ(n, 2);
}

// The tree's verdict for one record, read through the tree's own nodes.
bool Holds(const GRecordConstraint& node, const GSamplesPerson& p) {
  // The kind starts at -1, so a failed GetKind matches none of the kinds tested below.
  RecordConstraintKind kind = -1;
  EXPECT_EQ(node.GetKind(&kind), STATUS_OK);
  if (kind == RECNST_AND || kind == RECNST_OR) {
    // The cast relies on the kind: only AND and OR nodes are binary.
    const auto& binary = static_cast<const GBinaryConstraint&>(node);
    const GRecordConstraint* l = nullptr;
    const GRecordConstraint* r = nullptr;
    EXPECT_EQ(binary.GetLeft(&l), STATUS_OK);
    EXPECT_EQ(binary.GetRight(&r), STATUS_OK);
    return kind == RECNST_AND ? Holds(*l, p) && Holds(*r, p) : Holds(*l, p) || Holds(*r, p);
  }
  std::string field;
  EXPECT_EQ(static_cast<const GFieldConstraint&>(node).GetFieldName(&field), STATUS_OK);
  bool holds = false;
  if (kind == RECNST_CODED) {
    std::int32_t item = -1;
    // Region codes are numbered from 1 and items from 0: region "03" gives item 2.
    if (field == "REGION") item = std::stoi(p.region) - 1;
    // Sex "1" is item 0; any other value is item 1.
    if (field == "SEX") item = p.sex == "1" ? 0 : 1;
    if (field == "AGE") item = p.age;
    // Years are counted from 2001, so 2001 is item 0.
    if (field == "YEAR") item = p.year - 2001;
    EXPECT_EQ(static_cast<const GCodedFieldConstraint&>(node).Holds(item, &holds), STATUS_OK);
    return holds;
  }
  // In an extract a missing value passes every numeric constraint.
  if (field == "INCOME" && p.incomeMissing) return true;
  // Every numeric field other than INCOME is read as the weight; the weight has no missing case
  // here.
  const double value = field == "INCOME" ? p.income : p.weight;
  EXPECT_EQ(static_cast<const GNumericFieldConstraint&>(node).Holds(value, &holds), STATUS_OK);
  return holds;
}

TEST_F(QueryTest, TreeAgreesWithAnIndependentPredicateOnGeneratedRecords) {
  GQueryGroup g1, g2;
  ASSERT_EQ(g1.CreateInQuery(*query_), STATUS_OK);
  // The empty group sits between g1 and g2, yet the tree still ORs only two groups.
  GQueryGroup empty;
  ASSERT_EQ(empty.CreateInQuery(*query_), STATUS_OK);  // an empty group adds nothing to the tree
  ASSERT_EQ(g2.CreateInQuery(*query_), STATUS_OK);
  GQueryConstraint region, age, income, sex, weight;
  Constrain(g1, "REGION", &region);
  // Items 0 to 2 stay selected, which are regions 1 to 3.
  for (int i = 3; i < 10; ++i) ASSERT_EQ(region.DeselectItem(i), STATUS_OK);
  Constrain(g1, "AGE", &age);
  // Ages 18 to 64 stay selected, both ends included.
  for (int a = 0; a < 100; ++a) {
    if (a < 18 || a > 64) {
      ASSERT_EQ(age.DeselectItem(a), STATUS_OK);
    }
  }
  Constrain(g1, "INCOME", &income);
  std::uint32_t key = 0;
  // The income constraint has one band. First keeps its key and stops after it.
  bool stop = false;
  class First : public QueryVisitor<QueryBand> {
   public:
    Status Visit(QueryBand* b, bool* stop) override {
      key = b->key;
      *stop = true;
      return STATUS_OK;
    }
    std::uint32_t key = 0;
  } first;
  ASSERT_EQ(income.ForEachBand(&first, &stop), STATUS_OK);
  BandRangeDouble band;
  // The band becomes [20000, 80000), matching the expected predicate below.
  ASSERT_EQ(band.SetBounds(BAND_CLOSED, 20000, BAND_OPEN, 80000), STATUS_OK);
  ASSERT_EQ(income.SetBand(first.key, band), STATUS_OK);
  Constrain(g2, "SEX", &sex);
  // Only item 1, sex "2", stays selected.
  ASSERT_EQ(sex.DeselectItem(0), STATUS_OK);
  ASSERT_EQ(weight.CreateNumeric(g2, "WEIGHT"), STATUS_OK);
  // Only a lower bound is set, so the band is every weight of 400 or more.
  BandRangeDouble heavy;
  ASSERT_EQ(heavy.SetLower(BAND_CLOSED, 400), STATUS_OK);
  ASSERT_EQ(weight.AddBand(heavy, &key), STATUS_OK);

  // The caller owns the new tree, so the unique_ptr deletes it.
  GRecordConstraint* raw = nullptr;
  ASSERT_EQ(query_->BuildRecordConstraint(&raw), STATUS_OK);
  std::unique_ptr<GRecordConstraint> tree(raw);
  // ((REGION AND AGE) AND INCOME) OR (SEX AND WEIGHT)
  RecordConstraintKind kind = -1;
  ASSERT_EQ(tree->GetKind(&kind), STATUS_OK);
  EXPECT_EQ(kind, RECNST_OR);
  // Changing the query afterwards leaves the tree as it was.
  ASSERT_EQ(weight.RemoveBand(key), STATUS_OK);

  // The expected verdict repeats the query by hand. A missing income passes the income band.
  int selected = 0;
  for (const GSamplesPerson& p : g_people) {
    const int r = std::stoi(p.region);
    const bool expected =
        (r <= 3 && p.age >= 18 && p.age <= 64 && (p.incomeMissing || (p.income >= 20000 && p.income < 80000))) ||
        (p.sex == "2" && p.weight >= 400);
    EXPECT_EQ(Holds(*tree, p), expected);
    selected += expected ? 1 : 0;
  }
  // The bounds make sure the records reach both verdicts, so the agreement is not trivial.
  EXPECT_GT(selected, 100);
  EXPECT_LT(selected, GSAMPLES_PERSON_COUNT / 2);
}

TEST_F(QueryTest, DescriptionOfRegionAgeAndSex) {
  GQueryGroup g1, g2;
  ASSERT_EQ(g1.CreateInQuery(*query_), STATUS_OK);
  ASSERT_EQ(g2.CreateInQuery(*query_), STATUS_OK);
  GQueryConstraint region, age, sex;
  Constrain(g1, "REGION", &region);
  // Items 0 and 1 stay selected, which describe as "01" and "02".
  for (int i = 2; i < 10; ++i) ASSERT_EQ(region.DeselectItem(i), STATUS_OK);
  // AGE is built as numeric here, without a data file, so the description shows its band [18,65).
  ASSERT_EQ(age.CreateNumeric(g1, "AGE"), STATUS_OK);
  BandRangeDouble band;
  ASSERT_EQ(band.SetBounds(BAND_CLOSED, 18, BAND_OPEN, 65), STATUS_OK);
  std::uint32_t key = 0;
  ASSERT_EQ(age.AddBand(band, &key), STATUS_OK);
  Constrain(g2, "SEX", &sex);
  ASSERT_EQ(sex.DeselectItem(0), STATUS_OK);

  // With stopAfter 0 the flag is never set, because the size is at least 1 after each push.
  class Lines : public LineSink {
   public:
    Status WriteLine(const std::string& line, bool* stop) override {
      lines.push_back(line);
      *stop = lines.size() == stopAfter;
      return STATUS_OK;
    }
    std::vector<std::string> lines;
    std::size_t stopAfter = 0;
  } sink;
  ASSERT_EQ(GConst_DescribeQuery(def_, GLANG_ENGLISH, &sink), STATUS_OK);
  // Groups are parted by an empty line and "or ". The second constraint of a group starts with
  // "and ", and each selected item or band sits on its own line after tabs.
  const std::vector<std::string> expected = {
      "Records taken into account:", "", "[REGION]", "\t\t=\"01\"", "\tor\t=\"02\"", "and [AGE]",
      "\t\t[18,65)", "", "or ", "[SEX]", "\t\t=\"2\""};
  EXPECT_EQ(sink.lines, expected);

  std::string all;
  ASSERT_EQ(GConst_QueryDescriptionText(def_, GLANG_ENGLISH, &all), STATUS_OK);
  // One line for the notes: words apart, no tabs.
  EXPECT_EQ(all, "Records taken into account: [REGION] =\"01\" or =\"02\" and [AGE] [18,65) or [SEX] =\"2\"");

  // Stopping after the heading still answers OK.
  Lines heading;
  heading.stopAfter = 1;
  ASSERT_EQ(GConst_DescribeQuery(def_, GLANG_ENGLISH, &heading), STATUS_OK);
  EXPECT_EQ(heading.lines.size(), 1u);
  EXPECT_EQ(GConst_DescribeQuery(def_, GLANG_ENGLISH, nullptr), STATUS_NULL_POINTER);
}

}  // namespace
