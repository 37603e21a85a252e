// The time-series settings: defaults, the resets of SetKind, the span checks, copying.
#include <gtest/gtest.h>

#include <utility>

#include "Tscalc/tscalc.h"
#include "support/testenv.h"

namespace {

// The fields start at -1, so a getter that never wrote its out value shows as -1 rather than as a
// plausible 0.
struct Snapshot {
  std::int32_t kind = -1;
  std::int32_t periodicity = -1;
  std::int32_t base = -1;
  std::int32_t month = -1;
};

// Reads the four fields that every kind has and expects each read to succeed; the span is left out
// because GetSpan refuses it unless the kind is 1.
Snapshot Take(const GTsCalc& calc) {
  Snapshot s;
  EXPECT_EQ(calc.GetKind(&s.kind), STATUS_OK);
  EXPECT_EQ(calc.GetPeriodicity(&s.periodicity), STATUS_OK);
  EXPECT_EQ(calc.GetBase(&s.base), STATUS_OK);
  EXPECT_EQ(calc.GetStartMonth(&s.month), STATUS_OK);
  return s;
}

TEST(TscalcTest, ANewObjectHasTheDefaultsAndNoSpan) {
  GTsCalc calc;
  const Snapshot s = Take(calc);
  EXPECT_EQ(s.kind, 0);
  EXPECT_EQ(s.periodicity, 12);
  EXPECT_EQ(s.base, 0);
  EXPECT_EQ(s.month, 1);
  // The 77 is a marker: a refused GetSpan must leave its out value as it was.
  std::uint32_t span = 77;
  EXPECT_EQ(calc.GetSpan(&span), GTSCALC_NOT_MOVING_AVERAGE);
  EXPECT_EQ(span, 77u);
}

TEST(TscalcTest, SetKindResetsTheBaseOrTheSpan) {
  GTsCalc calc;
  ASSERT_EQ(calc.SetKind(1), STATUS_OK);
  ASSERT_EQ(calc.SetSpan(9), STATUS_OK);
  ASSERT_EQ(calc.SetKind(1), STATUS_OK);  // kind 1 again: the span goes back to 2
  std::uint32_t span = 0;
  ASSERT_EQ(calc.GetSpan(&span), STATUS_OK);
  EXPECT_EQ(span, 2u);

  // Kind 2 in between leaves both the base 3 and the span 7 alone, yet going back to kind 1 still
  // resets the span to 2.
  ASSERT_EQ(calc.SetSpan(7), STATUS_OK);
  ASSERT_EQ(calc.SetBase(3), STATUS_OK);
  ASSERT_EQ(calc.SetKind(2), STATUS_OK);  // kind 2 touches neither
  EXPECT_EQ(Take(calc).base, 3);
  ASSERT_EQ(calc.SetKind(1), STATUS_OK);
  ASSERT_EQ(calc.GetSpan(&span), STATUS_OK);
  EXPECT_EQ(span, 2u);

  ASSERT_EQ(calc.SetKind(0), STATUS_OK);  // kind 0 clears the base
  EXPECT_EQ(Take(calc).base, 0);
}

TEST(TscalcTest, TheSpanIsCheckedForRangeThenForKind) {
  GTsCalc calc;
  ASSERT_EQ(calc.SetKind(1), STATUS_OK);
  ASSERT_EQ(calc.SetSpan(16), STATUS_OK);
  // 17 is one above the maximum, 1 is one below the minimum 2, and 0 and the largest uint32 are
  // the extremes; each is refused and the stored 16 stays.
  for (std::uint32_t bad : {17u, 1u, 0u, 0xFFFFFFFFu}) {
    EXPECT_EQ(calc.SetSpan(bad), GTSCALC_BAD_SPAN) << bad;
    std::uint32_t span = 0;
    ASSERT_EQ(calc.GetSpan(&span), STATUS_OK);
    EXPECT_EQ(span, 16u);
  }
  // Under kinds 0 and 2 a span of 20 gets the range error and not the kind error, which shows that
  // SetSpan tests the range before the kind.
  for (std::int32_t kind : {0, 2}) {
    ASSERT_EQ(calc.SetKind(kind), STATUS_OK);
    EXPECT_EQ(calc.SetSpan(5), GTSCALC_NOT_MOVING_AVERAGE);
    EXPECT_EQ(calc.SetSpan(20), GTSCALC_BAD_SPAN);  // the range is checked first
  }
}

TEST(TscalcTest, AnyKindPeriodicityAndMonthIsStored) {
  GTsCalc calc;
  ASSERT_EQ(calc.SetKind(9), STATUS_OK);
  ASSERT_EQ(calc.SetPeriodicity(7), STATUS_OK);
  ASSERT_EQ(calc.SetStartMonth(13), STATUS_OK);
  ASSERT_EQ(calc.SetBase(-4), STATUS_OK);
  const Snapshot s = Take(calc);
  EXPECT_EQ(s.kind, 9);
  EXPECT_EQ(s.periodicity, 7);
  EXPECT_EQ(s.month, 13);
  EXPECT_EQ(s.base, -4);

  // SetPlain sets kind 0, which resets the base to 0, and only then writes the given base 5; it
  // does not touch the start month.
  ASSERT_EQ(calc.SetPlain(4, 5), STATUS_OK);
  const Snapshot plain = Take(calc);
  EXPECT_EQ(plain.kind, 0);
  EXPECT_EQ(plain.periodicity, 4);
  EXPECT_EQ(plain.base, 5);
  ASSERT_EQ(calc.SetDefaults(), STATUS_OK);
  EXPECT_EQ(Take(calc).periodicity, 12);
  EXPECT_EQ(Take(calc).month, 1);
}

TEST(TscalcTest, CopyCarriesWhatTheKindUses) {
  GTsCalc moving;
  ASSERT_EQ(moving.SetKind(1), STATUS_OK);
  ASSERT_EQ(moving.SetSpan(6), STATUS_OK);
  ASSERT_EQ(moving.SetPeriodicity(4), STATUS_OK);
  ASSERT_EQ(moving.SetStartMonth(7), STATUS_OK);
  // The target's base 3 is set under kind 0. The copy's SetKind(1) then resets the target's span
  // to 2 before the source's span 6 is written.
  GTsCalc target;
  ASSERT_EQ(target.SetBase(3), STATUS_OK);
  ASSERT_EQ(GTscalc_Copy(moving, &target), STATUS_OK);
  std::uint32_t span = 0;
  ASSERT_EQ(target.GetSpan(&span), STATUS_OK);
  EXPECT_EQ(span, 6u);
  EXPECT_EQ(Take(target).periodicity, 4);
  EXPECT_EQ(Take(target).month, 7);

  // Kind 2 carries kind, periodicity and start month; the target's base stays.
  GTsCalc percent;
  ASSERT_EQ(percent.SetKind(2), STATUS_OK);
  ASSERT_EQ(percent.SetBase(4), STATUS_OK);
  GTsCalc other;
  ASSERT_EQ(other.SetBase(2), STATUS_OK);
  ASSERT_EQ(GTscalc_Copy(percent, &other), STATUS_OK);
  EXPECT_EQ(Take(other).kind, 2);
  EXPECT_EQ(Take(other).base, 2);

  // plain is kind 0, so the copy carries the base: other's SetKind(0) first resets its base 2 to
  // 0, then the base 5 is written.
  GTsCalc plain;
  ASSERT_EQ(plain.SetPlain(1, 5), STATUS_OK);
  ASSERT_EQ(GTscalc_Copy(plain, &other), STATUS_OK);
  EXPECT_EQ(Take(other).base, 5);
  EXPECT_EQ(Take(other).periodicity, 1);
}

TEST(TscalcTest, AnObjectWithoutSettingsAnswers5000) {
  testenv::LogScope log;
  GTsCalc source;
  // The defaulted move hands over the settings record, so source is left without one.
  GTsCalc moved(std::move(source));
  EXPECT_EQ(Take(moved).periodicity, 12);
  // source has no settings record now.
  std::int32_t value = 0;
  std::uint32_t span = 0;
  EXPECT_EQ(source.GetKind(&value), STATUS_FAILURE);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(source.SetKind(1), STATUS_FAILURE);
  EXPECT_EQ(source.GetPeriodicity(&value), STATUS_FAILURE);
  EXPECT_EQ(source.SetPeriodicity(4), STATUS_FAILURE);
  EXPECT_EQ(source.GetBase(&value), STATUS_FAILURE);
  EXPECT_EQ(source.SetBase(1), STATUS_FAILURE);
  EXPECT_EQ(source.GetSpan(&span), STATUS_FAILURE);
  EXPECT_EQ(source.SetSpan(0), STATUS_FAILURE);  // before the range check
  EXPECT_EQ(source.GetStartMonth(&value), STATUS_FAILURE);
  EXPECT_EQ(source.SetStartMonth(2), STATUS_FAILURE);
  EXPECT_EQ(source.SetDefaults(), STATUS_FAILURE);
  EXPECT_EQ(source.SetPlain(4, 0), STATUS_FAILURE);
  // The copy fails at the source's first read, before any target setter has run.
  GTsCalc target;
  EXPECT_EQ(GTscalc_Copy(source, &target), STATUS_FAILURE);
  EXPECT_EQ(Take(target).kind, 0);  // a failed copy changed nothing
}

}  // namespace
