/*
 * Checks that GMarvix_FeedCellInfo passes a view's table details to a CellInfoProvider through its
 * setters in a fixed order that ends with Run, and that it stops at the first setter that fails.
 * The tests also check the CellInfoRows cap and GMarvix_CellInfoApplies. Recorder implements the
 * provider by logging each call as text, so the tests can compare both order and arguments. Before
 * each test, the fixture opens the population sample and attaches it to a fresh GViewModel.
 */
#include "Derived/cellinfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Kview/kview.h"
#include "Kview/tests/kview_fixture.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Samples/samplegen.h"
#include "support/testenv.h"

namespace {

// Records the calls in order; the setter named fail answers 7.
class Recorder : public CellInfoProvider {
 public:
  // Each provider call in the order it arrived, written as its name followed by its arguments, for
  // example "Item Sex|M|M - Male".
  std::vector<std::string> calls;
  // A call prefix that makes the matching call answer 7; left empty, no call fails.
  std::string fail;
  Status Note(const std::string& call) {
    calls.push_back(call);
    // rfind(fail, 0) == 0 is a prefix test, so fail = "Version" matches "Version 1". The emptiness
    // check is needed because every string starts with the empty prefix, and without it every call
    // would fail.
    return call.rfind(fail, 0) == 0 && !fail.empty() ? 7 : STATUS_OK;
  }
  Status Run() override { return Note("Run"); }
  Status SetApplicationLanguage(LanguageNumber l) override { return Note("App " + std::to_string(l)); }
  Status SetCategory(const std::string& s) override { return Note("Category " + s); }
  Status SetDimensionItem(const std::string& n, const std::string& c, const std::string& t) override {
    return Note("Item " + n + "|" + c + "|" + t);
  }
  Status SetSource(const std::string& s) override { return Note("Source " + s); }
  Status SetTableLanguage(LanguageNumber l) override { return Note("Table " + std::to_string(l)); }
  Status SetTableName(const std::string& s) override { return Note("Name " + s); }
  Status SetVersion(const std::string& s) override { return Note("Version " + s); }
};

class CellInfoTest : public kviewtest::EngineTest {
 protected:
  // The application language is set to 1 because the first expected call is "App 1".
  void SetUp() override {
    kviewtest::EngineTest::SetUp();
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    path_ = Path(GSAMPLES_POPULATION_FILE);
    table_ = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE, ORBIS_OPEN_READ_ONLY);
    vm_ = std::make_unique<GViewModel>();
    ASSERT_EQ(vm_->AttachTable(table_), STATUS_OK);
  }
  // vm_ is checked because a failed ASSERT in SetUp returns before vm_ is created. The view
  // releases its table data before it is destroyed and before the engine fixture tears down.
  void TearDown() override {
    if (vm_ != nullptr) (void)vm_->ReleaseTableData();
    vm_.reset();
    kviewtest::EngineTest::TearDown();
  }
  testenv::LogScope log_;
  std::string path_;
  TableHandle table_ = ORBIS_NO_TABLE;
  std::unique_ptr<GViewModel> vm_;
};

// Dimension 0 is set to item 10 and dimension 3 to item 19, so those items show in calls 6 and 9.
// Eleven calls are expected, in this order: App, Version, Table, three unchecked calls, Name, four
// Items (one per dimension, only three checked) and Run.
TEST_F(CellInfoTest, TheProviderIsFedInOrderWithEachDimensionsCurrentItem) {
  ASSERT_EQ(vm_->SetCurrentItem(0, 10), STATUS_OK);  // Total
  ASSERT_EQ(vm_->SetCurrentItem(3, 19), STATUS_OK);  // 2020
  Recorder r;
  ASSERT_EQ(GMarvix_FeedCellInfo(vm_.get(), &r), STATUS_OK);
  ASSERT_EQ(r.calls.size(), 11u);
  EXPECT_EQ(r.calls[0], "App 1");
  EXPECT_EQ(r.calls[1], "Version 1");
  EXPECT_EQ(r.calls[2], "Table 1");
  EXPECT_EQ(r.calls[5], "Name " + path_);
  EXPECT_EQ(r.calls[6], "Item Region|Total|Total - Total");
  EXPECT_EQ(r.calls[7], "Item Sex|M|M - Male");
  EXPECT_EQ(r.calls[9], "Item Year|2020|2020");
  EXPECT_EQ(r.calls[10], "Run");
}

// With fail = "Version", the second call answers 7. The feed returns that 7 and records nothing
// after it, so no later setter runs. CellInfoRows accepts CELLINFO_MAX_ROWS rows, refuses the next
// one without changing count, and hiding every item of dimension 1 makes the cell info stop
// applying.
TEST_F(CellInfoTest, AFailingSetterEndsTheFeedingAndTenRowsAreTheMost) {
  Recorder r;
  r.fail = "Version";
  EXPECT_EQ(GMarvix_FeedCellInfo(vm_.get(), &r), 7);
  EXPECT_EQ(r.calls.back(), "Version 1");
  CellInfoRows rows;
  for (int i = 0; i < CELLINFO_MAX_ROWS; ++i) ASSERT_EQ(rows.Add("d", "c", "t"), STATUS_OK);
  EXPECT_EQ(rows.Add("d", "c", "t"), CELLINFO_TOO_MANY_ROWS);
  EXPECT_EQ(rows.count, CELLINFO_MAX_ROWS);
  bool applies = false;
  ASSERT_EQ(GMarvix_CellInfoApplies(vm_.get(), &applies), STATUS_OK);
  EXPECT_TRUE(applies);
  ASSERT_EQ(vm_->HideAllItems(1), STATUS_OK);
  ASSERT_EQ(GMarvix_CellInfoApplies(vm_.get(), &applies), STATUS_OK);
  EXPECT_FALSE(applies);
}

}  // namespace
