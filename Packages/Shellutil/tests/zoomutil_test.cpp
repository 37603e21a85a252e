// Finding items without a window: the optional bounds, the dialog's inputs read into a criterion,
// narrowing and widening through the engine's search, and find next on fields and on cell values
// with its wrap, its question and its messages (answered through the recorded boxes).
#include "Shellutil/zoomutil.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "Jdate/jdate.h"
#include "Kview/tests/kview_fixture.h"
#include "Langm/msgbox.h"

namespace {

TEST(FindBounds, ParseOptionalNumber) {
  struct Case {
    const char* text;
    bool invalid, has;
    double value;
  } cases[] = {
      {"12.5  ", false, true, 12.5}, {"  -3e2", false, true, -300}, {"", false, false, 0},
      {"   ", false, false, 0},      {"12x", true, true, 0},        {"1,5", true, true, 0},
      {"nan", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    bool has = false;
    double value = 0;
    EXPECT_EQ(GMarvix_ParseOptionalNumber(&text, &has, &value), c.invalid);
    EXPECT_EQ(has, c.has);
    if (!c.invalid && c.has) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(FindBounds, FieldTextsThatAreNoNumbersDoNotMatchAndDoNotStop) {
  GFindCriterion c;
  c.hasLow = true;
  c.low = 10;
  c.hasHigh = false;
  c.text = "ab";
  struct Case {
    int kind;
    const char* text;
    bool match;
  } cases[] = {
      {GFIND_KIND_NUMBER, "12", true},  {GFIND_KIND_NUMBER, "9", false}, {GFIND_KIND_NUMBER, "", false},
      {GFIND_KIND_NUMBER, " ", false},  {GFIND_KIND_NUMBER, "n/a", false}, {GFIND_KIND_NUMBER, " 1e3 ", true},
      {GFIND_KIND_TEXT, "CRAB", true},  {GFIND_KIND_TEXT, "a b", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(GMarvix_FieldTextMatches(k.kind, k.text, c), k.match);
  }
}

JulianDay Day(std::int32_t y, std::int32_t m, std::int32_t d) {
  JulianDay day = 0;
  EXPECT_EQ(GJdate_ToDayNumber(&day, y, m, d), STATUS_OK);
  return day;
}

TEST(FindInputs, NumbersAndDatesBecomeBounds) {
  GFindInputs in;
  GFindCriterion c;
  TextId error{0};
  GFindInput at = GFindInput::None;
  // Only a high bound.
  in.high = "3";
  ASSERT_EQ(GMarvix_ReadFindInputs(in, &c, &error, &at), STATUS_OK);
  EXPECT_EQ(error, TextId{0});
  EXPECT_FALSE(c.hasLow);
  EXPECT_TRUE(c.hasHigh);
  EXPECT_EQ(c.low, -DBL_MAX);
  EXPECT_EQ(c.high, 3.0);
  // A monthly range of one month covers the month, leap years included.
  in = GFindInputs{};
  in.kind = GFIND_KIND_DATE;
  in.periodicity = 12;
  in.fromYear = in.toYear = "2000";
  in.fromMonth = in.toMonth = "2";
  ASSERT_EQ(GMarvix_ReadFindInputs(in, &c, &error, &at), STATUS_OK);
  EXPECT_EQ(c.low, Day(2000, 2, 1));
  EXPECT_EQ(c.high, Day(2000, 2, 29));
  in.fromYear = in.toYear = "1900";
  ASSERT_EQ(GMarvix_ReadFindInputs(in, &c, &error, &at), STATUS_OK);
  EXPECT_EQ(c.high, Day(1900, 2, 28));
  // Yearly: whole years.
  in.periodicity = 1;
  in.toYear = "1901";
  ASSERT_EQ(GMarvix_ReadFindInputs(in, &c, &error, &at), STATUS_OK);
  EXPECT_EQ(c.low, Day(1900, 1, 1));
  EXPECT_EQ(c.high, Day(1901, 12, 31));
  // Yes/no.
  in = GFindInputs{};
  in.kind = GFIND_KIND_YES_NO;
  in.yesNo = 1;
  ASSERT_EQ(GMarvix_ReadFindInputs(in, &c, &error, &at), STATUS_OK);
  EXPECT_EQ(c.text, "No");
  EXPECT_EQ(c.low, 0.0);
}

TEST(FindInputs, RefusedInputsKeepTheCriterion) {
  struct Case {
    int kind;
    std::int32_t periodicity;
    const char *low, *high, *y1, *m1, *d1, *y2, *m2, *d2;
    TextId error;
    GFindInput at;
  } cases[] = {
      {GFIND_KIND_NUMBER, 1, "5", "3", "", "", "", "", "", "", GFIND_TEXT_LOW_ABOVE_HIGH, GFindInput::Low},
      {GFIND_KIND_NUMBER, 1, "5a", "", "", "", "", "", "", "", GFIND_TEXT_BAD_NUMBER, GFindInput::Low},
      {GFIND_KIND_NUMBER, 1, "", "x", "", "", "", "", "", "", GFIND_TEXT_BAD_NUMBER, GFindInput::High},
      {GFIND_KIND_DATE, 1, "", "", "0", "", "", "2000", "", "", GFIND_TEXT_BAD_YEAR, GFindInput::FromYear},
      {GFIND_KIND_DATE, 12, "", "", "2000", "13", "", "2000", "1", "", GFIND_TEXT_BAD_MONTH, GFindInput::FromMonth},
      {GFIND_KIND_DATE, 365, "", "", "2001", "2", "29", "2001", "3", "1", GFIND_TEXT_BAD_DAY, GFindInput::FromDay},
      {GFIND_KIND_DATE, 12, "", "", "2001", "5", "", "2001", "4", "", GFIND_TEXT_START_AFTER_END, GFindInput::FromYear},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.error.value);
    GFindInputs in;
    in.kind = k.kind;
    in.periodicity = k.periodicity;
    in.low = k.low;
    in.high = k.high;
    in.fromYear = k.y1;
    in.fromMonth = k.m1;
    in.fromDay = k.d1;
    in.toYear = k.y2;
    in.toMonth = k.m2;
    in.toDay = k.d2;
    GFindCriterion c;
    c.text = "kept";
    c.low = 7;
    TextId error{0};
    GFindInput at = GFindInput::None;
    ASSERT_EQ(GMarvix_ReadFindInputs(in, &c, &error, &at), STATUS_OK);
    EXPECT_EQ(error, k.error);
    EXPECT_EQ(at, k.at);
    EXPECT_EQ(c.text, "kept");
    EXPECT_EQ(c.low, 7.0);
  }
}

// The population sample: Region holds R01 .. R10 and the group "Total", labelled by "Name", with
// the long field "Area".
class FindItemsTest : public kviewtest::EngineTest {
 protected:
  void SetUp() override {
    kviewtest::EngineTest::SetUp();
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
    table_ = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
    ASSERT_EQ(vm_.SetCurrentDimension(0), STATUS_OK);
  }
  std::int32_t Listed(const char* name) {
    std::int32_t position = -1;
    EXPECT_EQ(vm_.FindListedFieldByName(0, name, &position), STATUS_OK);
    return position;
  }
  std::vector<std::string> VisibleCodes(std::int32_t d = 0) {
    std::int32_t n = 0;
    EXPECT_EQ(vm_.GetVisibleItemCount(d, &n), STATUS_OK);
    std::vector<std::string> out;
    for (std::int32_t k = 0; k < n; ++k) {
      std::string code;
      EXPECT_EQ(vm_.GetVisibleItemCode(d, k, &code), STATUS_OK);
      out.push_back(code);
    }
    return out;
  }
  std::string CurrentCode(std::int32_t d = 0) {
    std::int32_t p = -1;
    EXPECT_EQ(vm_.GetCurrentItemChecked(d, &p), STATUS_OK);
    std::string code;
    EXPECT_EQ(vm_.GetVisibleItemCode(d, p, &code), STATUS_OK);
    return code;
  }
  GFindCriterion Text(const char* name, const char* text, int mode) {
    GFindCriterion c;
    c.field = Listed(name);
    c.mode = mode;
    c.text = text;
    return c;
  }
  GFindCriterion Range(int field, bool hasLow, double low, bool hasHigh, double high, int mode) {
    GFindCriterion c;
    c.field = field;
    c.mode = mode;
    c.hasLow = hasLow;
    c.low = low;
    c.hasHigh = hasHigh;
    c.high = high;
    return c;
  }

  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxesScope scope_{&boxes_};
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
};

TEST_F(FindItemsTest, NarrowWidenAndNothingFound) {
  ASSERT_EQ(vm_.SetCurrentItem(0, 2), STATUS_OK);  // R03 Lakeland
  // Labels holding "land" (case ignored): Northern Highlands, Lakeland, Western Isles has none.
  ASSERT_EQ(GMarvix_SearchItems(vm_, Text("Name", "LAND", GFIND_NARROW)), STATUS_OK);
  EXPECT_EQ(VisibleCodes(), (std::vector<std::string>{"R01", "R03"}));
  EXPECT_EQ(CurrentCode(), "R03");
  // Narrowing to nothing: the box, status 2, nothing changes.
  EXPECT_EQ(GMarvix_SearchItems(vm_, Text("Name", "Valley", GFIND_NARROW)), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(VisibleCodes(), (std::vector<std::string>{"R01", "R03"}));
  // Widening shows the matching hidden items too, in the item order.
  ASSERT_EQ(GMarvix_SearchItems(vm_, Text("Name", "valley", GFIND_WIDEN)), STATUS_OK);
  EXPECT_EQ(VisibleCodes(), (std::vector<std::string>{"R01", "R03", "R07"}));
  EXPECT_EQ(CurrentCode(), "R03");
  // A numeric range on Area: the current item no longer matches, the first visible one is current.
  ASSERT_EQ(GMarvix_SearchItems(vm_, Range(Listed("Area"), true, 20000, false, 0, GFIND_NARROW)), STATUS_OK);
  EXPECT_EQ(VisibleCodes(), (std::vector<std::string>{"R01"}));
  EXPECT_EQ(CurrentCode(), "R01");
}

TEST_F(FindItemsTest, CellValuesInARange) {
  // Sex, Age and Year stand at their first items: males aged 0 to 14 in the first year.
  ASSERT_EQ(GMarvix_SearchItems(vm_, Range(-1, true, 100000, false, 0, GFIND_NARROW)), STATUS_OK);
  const std::vector<std::string> big = VisibleCodes();
  ASSERT_FALSE(big.empty());
  EXPECT_NE(std::find(big.begin(), big.end(), "Total"), big.end());
  EXPECT_LT(big.size(), 11u);
  // Each message names the values looked for and the cells compared.
  const std::string cells = " in the cells at Sex: Male, Age: 0 to 14 years, Year: 2001";
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "The items of Region with a value of at least 100000" + cells + " are shown.");
  boxes_.Clear();
  EXPECT_EQ(GMarvix_SearchItems(vm_, Range(-1, true, 1.5, true, 2, GFIND_NARROW)), STATUS_CANCELLED);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "No item of Region has a value from 1.5 to 2" + cells + ".");
  EXPECT_EQ(VisibleCodes(), big);
  boxes_.Clear();
  ASSERT_EQ(GMarvix_SearchItems(vm_, Range(-1, false, 0, true, 1000, GFIND_WIDEN)), STATUS_OK);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "The items of Region with a value of at most 1000" + cells + " were added to those shown.");
}

TEST_F(FindItemsTest, FindNextOnFieldsWrapsWithoutAQuestion) {
  ASSERT_EQ(vm_.SetCurrentItem(0, 8), STATUS_OK);  // R09
  bool found = false;
  const GFindCriterion land = Text("Name", "land", GFIND_NEXT);
  ASSERT_EQ(GMarvix_FindItemsByStoredCriterion(vm_, land, &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(CurrentCode(), "R01");
  ASSERT_EQ(GMarvix_FindItemsByStoredCriterion(vm_, land, &found), STATUS_OK);
  EXPECT_EQ(CurrentCode(), "R03");
  // Matched only by the current item: nothing found, no message.
  const GFindCriterion lake = Text("Name", "lake", GFIND_NEXT);
  ASSERT_EQ(GMarvix_FindItemsByStoredCriterion(vm_, lake, &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(CurrentCode(), "R03");
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(FindItemsTest, FindNextOnANumberFieldPassesOverValuesThatAreNoNumbers) {
  // "Total" (a group) stands between R10 and R01 in the order; the search goes on past it to R01.
  ASSERT_EQ(vm_.SetCurrentItem(0, 9), STATUS_OK);  // R10, 2410
  bool found = false;
  ASSERT_EQ(GMarvix_FindItemsByStoredCriterion(vm_, Range(Listed("Area"), true, 20000, true, 30000, GFIND_NEXT), &found),
            STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(CurrentCode(), "R01");
}

class FindNextCellsTest : public kviewtest::EngineTest {
 protected:
  void SetUp() override {
    kviewtest::EngineTest::SetUp();
    // D0 has five items; the cells at D1 = C0 are 0, 1000, 2000, 3000, 4000.
    table_ = MakeTable("t.qxt", {5, 2});
    ASSERT_EQ(vm_.AttachTable(table_), STATUS_OK);
    ASSERT_EQ(vm_.SetCurrentDimension(0), STATUS_OK);
  }
  std::int32_t Current() {
    std::int32_t p = -1;
    EXPECT_EQ(vm_.GetCurrentItemChecked(0, &p), STATUS_OK);
    return p;
  }
  GFindCriterion Above(double low) {
    GFindCriterion c;
    c.field = -1;
    c.mode = GFIND_NEXT;
    c.hasHigh = false;
    c.low = low;
    return c;
  }

  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxesScope scope_{&boxes_};
  TableHandle table_ = ORBIS_NO_TABLE;
  GViewModel vm_;
};

TEST_F(FindNextCellsTest, AsksBeforeItWrapsAndSaysWhenNothingMatched) {
  bool found = false;
  ASSERT_EQ(vm_.SetCurrentItem(0, 1), STATUS_OK);
  ASSERT_EQ(GMarvix_FindItemsByStoredCriterion(vm_, Above(2500), &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(Current(), 3);
  EXPECT_TRUE(boxes_.boxes().empty());
  // From the last position the question comes before any candidate; No ends the search.
  ASSERT_EQ(vm_.SetCurrentItem(0, 4), STATUS_OK);
  boxes_.QueueAnswer(GBoxResult::No);
  ASSERT_EQ(GMarvix_FindItemsByStoredCriterion(vm_, Above(500), &found), STATUS_OK);
  EXPECT_FALSE(found);
  EXPECT_EQ(Current(), 4);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  // Yes goes on at the first position.
  boxes_.QueueAnswer(GBoxResult::Yes);
  ASSERT_EQ(GMarvix_FindItemsByStoredCriterion(vm_, Above(500), &found), STATUS_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(Current(), 1);
  // Matched only by the current item: after the wrap, what was looked for.
  boxes_.Clear();
  boxes_.QueueAnswer(GBoxResult::Yes);
  ASSERT_EQ(GMarvix_FindItemsByStoredCriterion(vm_, Above(3500), &found), STATUS_OK);
  ASSERT_EQ(vm_.SetCurrentItem(0, 4), STATUS_OK);
  boxes_.Clear();
  boxes_.QueueAnswer(GBoxResult::Yes);
  ASSERT_EQ(GMarvix_FindItemsByStoredCriterion(vm_, Above(3500), &found), STATUS_OK);
  EXPECT_FALSE(found);
  ASSERT_EQ(boxes_.boxes().size(), 2u);  // the question, then what was looked for
  EXPECT_EQ(boxes_.boxes()[1].text, "No further item of D0 has a value of at least 3500 in the cells at D1: C0.");
  // From the first position there is no question: the search ends at the last position.
  ASSERT_EQ(vm_.SetCurrentItem(0, 0), STATUS_OK);
  boxes_.Clear();
  ASSERT_EQ(GMarvix_FindItemsByStoredCriterion(vm_, Above(-1), &found), STATUS_OK);
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(boxes_.boxes().empty());
}

}  // namespace
