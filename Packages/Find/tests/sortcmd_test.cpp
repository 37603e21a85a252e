// The sort keys of a view, the orders each offers, and the sorts a choice asks for, on the
// population sample (Region: Name, a text field, and Area, a long field).
#include "Find/sortcmd.h"

#include <gtest/gtest.h>

#include "Kview/tests/kview_fixture.h"

namespace {

// Kind 3 offers the text pair followed by the number pair. The cases show a plain order giving
// word 0 on entry 0 and word 1 on a field entry, and the number orders giving word 2.
TEST(SortOrders, KindsOfferTheirPairsAndChoicesGiveTheirWords) {
  EXPECT_EQ(GSrtdlg_OrdersOfKind(0), (std::vector<TextId>{GSORT_TEXT_ASCENDING, GSORT_TEXT_DESCENDING}));
  EXPECT_EQ(GSrtdlg_OrdersOfKind(3), (std::vector<TextId>{GSORT_TEXT_TEXT_ASCENDING, GSORT_TEXT_TEXT_DESCENDING,
                                                          GSORT_TEXT_NUMBER_ASCENDING, GSORT_TEXT_NUMBER_DESCENDING}));
  struct Case {
    std::int32_t entry;
    TextId order;
    std::int32_t word;
    bool ascending;
  } cases[] = {
      {0, GSORT_TEXT_ASCENDING, 0, true},          {2, GSORT_TEXT_DESCENDING, 1, false},
      {1, GSORT_TEXT_TEXT_DESCENDING, 1, false},   {1, GSORT_TEXT_NUMBER_ASCENDING, 2, true},
  };
  for (const Case& c : cases) {
    std::int32_t word = -1;
    bool ascending = false;
    GSrtdlg_ReadOrder(c.entry, c.order, &word, &ascending);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(ascending, c.ascending);
  }
}

class SortItemsTest : public kviewtest::EngineTest {
 protected:
  void SetUp() override {
    kviewtest::EngineTest::SetUp();
    // A fixed language is set so that entry 0's name can be compared with a literal string.
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    table_ = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
    ASSERT_EQ(vm_.SetCurrentDimension(0), STATUS_OK);
  }
  // The codes of dimension 0's visible items, in their current order.
  std::vector<std::string> Codes() {
    std::int32_t n = 0;
    EXPECT_EQ(vm_.GetVisibleItemCount(0, &n), STATUS_OK);
    std::vector<std::string> out;
    for (std::int32_t k = 0; k < n; ++k) {
      std::string code;
      EXPECT_EQ(vm_.GetVisibleItemCode(0, k, &code), STATUS_OK);
      out.push_back(code);
    }
    return out;
  }
  // Entry numbers are listed positions plus one, matching GViewFieldSource.
  std::int32_t EntryOf(const char* name) {
    std::int32_t position = -1;
    EXPECT_EQ(vm_.FindListedFieldByName(0, name, &position), STATUS_OK);
    return position + 1;
  }

  testenv::LogScope log_;
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
};

TEST_F(SortItemsTest, KeysAreTheCellsAndTheListedFields) {
  GViewFieldSource source(vm_, 0);
  std::int32_t count = 0, kind = -1;
  ASSERT_EQ(source.GetCount(&count), STATUS_OK);
  std::int32_t listed = 0;
  ASSERT_EQ(vm_.GetListedFieldCount(0, &listed), STATUS_OK);
  EXPECT_EQ(count, listed + 1);
  std::string name;
  ASSERT_EQ(source.GetName(0, &name), STATUS_OK);
  EXPECT_EQ(name, "(Cell values)");
  // Name is a text field, so it gets kind 3; Area is a long field, so it gets kind 0.
  ASSERT_EQ(source.GetKind(EntryOf("Name"), &kind), STATUS_OK);
  EXPECT_EQ(kind, 3);
  ASSERT_EQ(source.GetKind(EntryOf("Area"), &kind), STATUS_OK);
  EXPECT_EQ(kind, 0);
}

TEST_F(SortItemsTest, ByAFieldAndByTheCells) {
  // Item 2 is made current before sorting so the test can check that it keeps the same code
  // afterwards.
  ASSERT_EQ(vm_.SetCurrentItem(0, 2), STATUS_OK);  // R03
  // Area, largest first: R01 28450, R04 21330, R08 15260, ...; "Total" has 0.
  ASSERT_EQ(GMarvix_SortByChoice(vm_, EntryOf("Area"), 1, false), STATUS_OK);
  std::vector<std::string> codes = Codes();
  ASSERT_EQ(codes.size(), 11u);
  // Only the first three codes are pinned; the order of the middle items is not checked.
  EXPECT_EQ(std::vector<std::string>(codes.begin(), codes.begin() + 3), (std::vector<std::string>{"R01", "R04", "R08"}));
  EXPECT_EQ(codes.back(), "Total");
  // The current item stays current.
  std::int32_t p = -1;
  std::string code;
  ASSERT_EQ(vm_.GetCurrentItemChecked(0, &p), STATUS_OK);
  ASSERT_EQ(vm_.GetVisibleItemCode(0, p, &code), STATUS_OK);
  EXPECT_EQ(code, "R03");
  // By the cells, largest first: the total comes first.
  ASSERT_EQ(GMarvix_SortByChoice(vm_, 0, 0, false), STATUS_OK);
  EXPECT_EQ(Codes().front(), "Total");
  // Ascending order puts Total, the largest cell value, last.
  ASSERT_EQ(GMarvix_SortByChoice(vm_, 0, 0, true), STATUS_OK);
  EXPECT_EQ(Codes().back(), "Total");
}

}  // namespace
