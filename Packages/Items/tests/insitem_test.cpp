// Inserting items into Region of the population sample and periods into the monthly sample's
// Month (January 2011 to December 2020).
#include "Items/insitem.h"

#include <gtest/gtest.h>

#include "Jdate/jdate.h"
#include "Kview/tests/kview_fixture.h"
#include "Langm/msgbox.h"

namespace {

class InsertTest : public kviewtest::EngineTest {
 protected:
  void SetUp() override {
    kviewtest::EngineTest::SetUp();
    ASSERT_EQ(GLangm_SetLanguage(1), STATUS_OK);
  }
  std::int32_t Day(int y, int m, int d) {
    std::int32_t day = 0;
    EXPECT_EQ(GJdate_ToDayNumber(&day, y, m, d), STATUS_OK);
    return day;
  }
  testenv::LogScope log_;
  GRecordingBoxes boxes_;
  GMessageBoxesScope scope_{&boxes_};
  GViewModel vm_;
};

TEST_F(InsertTest, AnItemTakesItsNormalisedCodeOnce) {
  const TableHandle h = OpenSample(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE);
  ASSERT_EQ(vm_.AttachTable(h), STATUS_OK);
  ASSERT_EQ(vm_.SetCurrentDimension(0), STATUS_OK);
  ASSERT_EQ(vm_.SetCurrentItem(0, 1), STATUS_OK);
  std::string code;
  ASSERT_EQ(GInsdlg_NormaliseCode("  New   region ", &code), STATUS_OK);
  EXPECT_EQ(code, "New region");
  EXPECT_TRUE(boxes_.boxes().empty());
  ASSERT_EQ(GMarvix_InsertItemByCode(vm_, 0, code, false), STATUS_OK);
  std::string shown;
  ASSERT_EQ(vm_.GetVisibleItemCode(0, 2, &shown), STATUS_OK);  // after the current item
  EXPECT_EQ(shown, "New region");
  // The same code again, or an existing one: text 571, nothing inserted.
  std::int32_t before = 0, after = 0;
  ASSERT_EQ(vm_.GetItemCount(0, &before), STATUS_OK);
  EXPECT_EQ(GMarvix_InsertItemByCode(vm_, 0, "R01", true), STATUS_CANCELLED);
  ASSERT_EQ(vm_.GetItemCount(0, &after), STATUS_OK);
  EXPECT_EQ(after, before);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find("\"R01\""), std::string::npos);
  // A code that is too long warns and is taken as normalised.
  boxes_.Clear();
  ASSERT_EQ(GInsdlg_NormaliseCode("ABCDEFGHIJKLMNOPQ", &code), STATUS_OK);
  EXPECT_EQ(boxes_.boxes().size(), 1u);
  // No code at all is refused with a message of its own.
  for (const char* blank : {"", "   "}) {
    boxes_.Clear();
    EXPECT_EQ(GInsdlg_NormaliseCode(blank, &code), STATUS_CANCELLED);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_NE(boxes_.boxes()[0].text.find("type a code"), std::string::npos) << boxes_.boxes()[0].text;
  }
}

TEST_F(InsertTest, PeriodsStartAfterTheLastAndTakeTheirDateLabels) {
  const TableHandle h = OpenSample(GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE);
  ASSERT_EQ(vm_.AttachTable(h), STATUS_OK);
  GInsertPeriods r;
  ASSERT_EQ(GMarvix_PeriodDefaults(vm_, 1, Day(2026, 12, 15), &r), STATUS_OK);
  EXPECT_EQ(r.periodicity, 12);
  EXPECT_EQ(r.firstDate, Day(2021, 1, 1));
  EXPECT_EQ(r.firstYear, 2021);
  EXPECT_EQ(r.firstMonth, 1);
  EXPECT_EQ(r.lastDate, r.firstDate);

  // Monthly: the day text is not read; the year must be a number.
  std::int32_t date = 0;
  ASSERT_EQ(GInsdlg_ReadDate(12, "2021", 3, "x", &date), STATUS_OK);
  EXPECT_EQ(date, Day(2021, 3, 1));
  EXPECT_EQ(GInsdlg_ReadDate(12, "20x1", 3, "1", &date), STATUS_CANCELLED);
  ASSERT_EQ(GInsdlg_ReadDate(1, "2021", 7, "9", &date), STATUS_OK);
  EXPECT_EQ(date, Day(2021, 1, 1));
  EXPECT_EQ(GInsdlg_ReadDate(365, "2021", 7, "", &date), STATUS_CANCELLED);
  // Looked at quietly: the field at fault, no message.
  boxes_.Clear();
  GInsdlgBadField bad = GInsdlgBadField::None;
  ASSERT_EQ(GInsdlg_ParseDate(365, "x", 7, "", &date, &bad), STATUS_OK);
  EXPECT_EQ(bad, GInsdlgBadField::Year);
  ASSERT_EQ(GInsdlg_ParseDate(365, "2021", 7, "", &date, &bad), STATUS_OK);
  EXPECT_EQ(bad, GInsdlgBadField::Day);
  EXPECT_TRUE(boxes_.boxes().empty());

  // The last date before the first is refused.
  r.lastDate = r.firstDate - 1;
  EXPECT_EQ(GMarvix_InsertPeriods(vm_, r), STATUS_CANCELLED);
  r.lastDate = Day(2021, 3, 31);
  ASSERT_EQ(GMarvix_InsertPeriods(vm_, r), STATUS_OK);
  std::int32_t count = 0;
  ASSERT_EQ(vm_.GetItemCount(1, &count), STATUS_OK);
  EXPECT_EQ(count, GSAMPLES_MONTHS + 3);
  std::string label;
  ASSERT_EQ(vm_.GetVisibleItemCode(1, GSAMPLES_MONTHS + 2, &label), STATUS_OK);
  EXPECT_NE(label.find("2021"), std::string::npos) << label;
  // Again: nothing is missing, text 8007, and it counts as done.
  boxes_.Clear();
  EXPECT_EQ(GMarvix_InsertPeriods(vm_, r), STATUS_OK);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "Every period between the two dates exists already.");
  ASSERT_EQ(vm_.GetItemCount(1, &count), STATUS_OK);
  EXPECT_EQ(count, GSAMPLES_MONTHS + 3);
}

}  // namespace
