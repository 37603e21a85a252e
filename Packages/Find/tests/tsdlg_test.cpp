// The time-series dialog's choices and what they store, on the monthly sample.
#include "Find/tsdlg.h"

#include <gtest/gtest.h>

#include "Kview/tests/kview_fixture.h"
#include "Orbis/orbiscell.h"

namespace {

TEST(TimeSeriesDialog, ButtonsFollowKindAndPeriodicity) {
  GTsDialogState s;
  ASSERT_EQ(GTsdlg_Start(12, 0, 12, 0, 3, &s), STATUS_OK);
  // A monthly table: weekly and daily cannot be chosen; monthly has no base, quarterly has.
  EXPECT_EQ(s.periodicityEnabled, (std::array<bool, 6>{true, true, true, true, false, false}));
  EXPECT_FALSE(s.baseEnabled);
  ASSERT_EQ(GTsdlg_SetPeriodicity(&s, 4), STATUS_OK);
  EXPECT_TRUE(s.baseEnabled);
  // A span: periodicity locked to the table's, the span shown.
  ASSERT_EQ(GTsdlg_SetKind(&s, 1), STATUS_OK);
  EXPECT_EQ(s.periodicity, 12);
  EXPECT_EQ(s.periodicityEnabled, (std::array<bool, 6>{}));
  EXPECT_TRUE(s.spanEnabled);
  EXPECT_EQ(s.spanText, "3");
  TextId error{0};
  for (const char* bad : {"1", "17", "x"}) {
    GTsdlg_ReadSpan(&s, bad, &error);
    EXPECT_EQ(error, GTSDLG_TEXT_BAD_SPAN) << bad;
  }
  for (const char* good : {"2", "16"}) {
    GTsdlg_ReadSpan(&s, good, &error);
    EXPECT_EQ(error, TextId{0}) << good;
  }
  EXPECT_EQ(s.span, 16u);
  // Back to kind 0: the span goes back to 3 and its edit is emptied.
  ASSERT_EQ(GTsdlg_SetKind(&s, 0), STATUS_OK);
  EXPECT_EQ(s.span, 3u);
  EXPECT_EQ(s.spanText, "");
  EXPECT_FALSE(s.spanEnabled);
  EXPECT_NE(GTsdlg_SetKind(&s, 3), STATUS_OK);
}

class TimeSeriesApplyTest : public kviewtest::EngineTest {};

TEST_F(TimeSeriesApplyTest, QuartersThenChangesKeepTheTablesPeriodicity) {
  TableHandle h = OpenSample(GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE);
  GViewModel vm;
  ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
  {
    // What the command reads first: a new view converts nothing (kind 0, no span).
    std::int32_t kind0 = -1, periodicity0 = 0, base0 = -1, own = 0;
    std::uint32_t span0 = 0;
    EXPECT_EQ(vm.GetTimeSeriesKind(&kind0), STATUS_OK);
    EXPECT_EQ(kind0, 0);
    EXPECT_EQ(vm.GetTimeSeriesPeriodicity(&periodicity0), STATUS_OK);
    EXPECT_EQ(vm.GetTimeSeriesBase(&base0), STATUS_OK);
    EXPECT_EQ(GOrbis_GetTimeSeriesPeriodicity(h, &own), STATUS_OK);
    GTsDialogState start;
    EXPECT_EQ(GTsdlg_Start(own, kind0, periodicity0, base0, span0, &start), STATUS_OK)
        << own << " " << kind0 << " " << periodicity0 << " " << base0 << " " << span0;
  }
  GTsDialogState s;
  ASSERT_EQ(GTsdlg_Start(12, 0, 12, 0, 3, &s), STATUS_OK);
  ASSERT_EQ(GTsdlg_SetPeriodicity(&s, 4), STATUS_OK);
  s.base = 1;
  ASSERT_EQ(GTsdlg_Apply(vm, s), STATUS_OK);
  std::int32_t periodicity = 0, base = 0, kind = -1;
  ASSERT_EQ(vm.GetTimeSeriesPeriodicity(&periodicity), STATUS_OK);
  ASSERT_EQ(vm.GetTimeSeriesBase(&base), STATUS_OK);
  EXPECT_EQ(periodicity, 4);
  EXPECT_EQ(base, 1);
  std::int32_t items = 0;
  ASSERT_EQ(vm.GetVisibleItemCount(1, &items), STATUS_OK);
  std::int32_t months = 0;
  ASSERT_EQ(GOrbis_GetItemCount(h, 1, &months), STATUS_OK);
  EXPECT_EQ(items, months / 3);
  ASSERT_EQ(GTsdlg_SetKind(&s, 1), STATUS_OK);
  s.span = 12;
  ASSERT_EQ(GTsdlg_Apply(vm, s), STATUS_OK);
  ASSERT_EQ(vm.GetTimeSeriesKind(&kind), STATUS_OK);
  ASSERT_EQ(vm.GetTimeSeriesPeriodicity(&periodicity), STATUS_OK);
  std::uint32_t span = 0;
  ASSERT_EQ(vm.GetTimeSeriesSpan(&span), STATUS_OK);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(periodicity, 12);
  EXPECT_EQ(span, 12u);
}

// The settings and the start month are part of the stored view: saved with it, back after the
// table is opened again.
TEST_F(TimeSeriesApplyTest, SettingsSurviveSavingTheViewAndOpeningAgain) {
  TableHandle h = OpenSample(GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE);
  {
    GViewModel vm;
    ASSERT_EQ(vm.AttachTable(h), STATUS_OK);
    GTsDialogState s;
    ASSERT_EQ(GTsdlg_Start(12, 0, 12, 0, 3, &s), STATUS_OK);
    ASSERT_EQ(GTsdlg_SetPeriodicity(&s, 1), STATUS_OK);
    s.base = 1;
    ASSERT_EQ(GTsdlg_Apply(vm, s), STATUS_OK);
    ASSERT_EQ(vm.SetStartMonth(4), STATUS_OK);
    ASSERT_EQ(vm.SaveAsTableView(), STATUS_OK);
    ASSERT_EQ(vm.Close(), STATUS_OK);
  }
  Close(h);
  const TableHandle reopened = Open(Path(GSAMPLES_MONTHLY_FILE));
  GViewModel again;
  ASSERT_EQ(again.AttachTable(reopened), STATUS_OK);
  std::int32_t periodicity = 0, base = -1, month = 0;
  ASSERT_EQ(again.GetTimeSeriesPeriodicity(&periodicity), STATUS_OK);
  ASSERT_EQ(again.GetTimeSeriesBase(&base), STATUS_OK);
  ASSERT_EQ(again.GetStartMonth(&month), STATUS_OK);
  EXPECT_EQ(periodicity, 1);
  EXPECT_EQ(base, 1);
  EXPECT_EQ(month, 4);
}

}  // namespace
