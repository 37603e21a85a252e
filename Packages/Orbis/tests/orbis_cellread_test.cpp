// Reading cells: cross products and their limits, and the time-series views (other periodicity,
// moving averages, percent changes) with their converters.
#include <limits>
#include <map>

#include "Orbis/tests/orbis_cellfixture.h"

namespace {

using namespace orbistest;

class OrbisCellReadTest : public CellTest {
 protected:
  // A cross-product read of one item of the first dimension and the given entries of the last.
  static std::vector<double> Row(TableHandle h, const GTsCalc* settings, std::int32_t first,
                                 const std::vector<std::int32_t>& last, std::vector<std::uint8_t>* flags,
                                 Status expect = STATUS_OK) {
    const std::int32_t* lists[] = {&first, last.data()};
    const std::int32_t counts[] = {1, static_cast<std::int32_t>(last.size())};
    std::vector<double> values(last.size(), -1);
    if (flags != nullptr) flags->assign(last.size(), 9);
    EXPECT_EQ(GOrbis_ReadCells(h, settings, lists, counts, values.data(), flags != nullptr ? flags->data() : nullptr,
                               counts[1]),
              expect);
    return values;
  }

  static GTsCalc Plain(std::int32_t periodicity, std::int32_t base) {
    GTsCalc calc;
    EXPECT_EQ(calc.SetPlain(periodicity, base), STATUS_OK);
    return calc;
  }
};

TEST_F(OrbisCellReadTest, ACrossProductRunsTheLastDimensionFastest) {
  TableHandle h = MakeCells("product.qxt", {{ORBIS_DIM_CODE, 1, Codes(2), {}}, {ORBIS_DIM_CODE, 2, Codes(3), {}}});
  for (std::int32_t a = 0; a < 2; ++a)
    for (std::int32_t b = 0; b < 3; ++b) Put(h, {a, b}, a * 10 + b);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  const std::vector<std::int32_t> first{0, 1};
  const std::vector<std::int32_t> second{0, 1, 2};
  const std::int32_t* lists[] = {first.data(), second.data()};
  const std::int32_t counts[] = {2, 3};
  std::vector<double> values(6);
  ASSERT_EQ(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), nullptr, 6), STATUS_OK);
  EXPECT_EQ(values, std::vector<double>({0, 1, 2, 10, 11, 12}));
  // Lists in any order, with repeats.
  const std::vector<std::int32_t> back{1, 0};
  const std::vector<std::int32_t> some{2, 2, 0};
  const std::int32_t* again[] = {back.data(), some.data()};
  ASSERT_EQ(GOrbis_ReadCells(h, nullptr, again, counts, values.data(), nullptr, 6), STATUS_OK);
  EXPECT_EQ(values, std::vector<double>({12, 12, 10, 2, 2, 0}));
  EXPECT_EQ(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), nullptr, 5), STATUS_FAILURE);
}

TEST_F(OrbisCellReadTest, CrossProductsOverSeveralBlocksInAnyOrder) {
  // 64 x 64 cells: two blocks of 2,048; every seventh cell missing.
  TableHandle h = MakeCells("blocks.qxt", {{ORBIS_DIM_CODE, 6, Codes(64), {}}, {ORBIS_DIM_CODE, 6, Codes(64), {}}});
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 0), STATUS_OK);
  for (std::int32_t a = 0; a < 64; ++a) {
    for (std::int32_t b = 0; b < 64; ++b) {
      const bool missing = (a * 64 + b) % 7 == 0;
      Put(h, {a, b}, missing ? 0.0 : a * 100.0 + b, missing ? 1 : 0);
    }
  }
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  ASSERT_EQ(BlockCount(h), 2);
  std::vector<std::int32_t> up(64);
  for (std::int32_t i = 0; i < 64; ++i) up[static_cast<std::size_t>(i)] = i;
  const std::vector<std::int32_t> down(up.rbegin(), up.rend());
  std::vector<std::int32_t> mixed;  // the second block first, then back and forth across the boundary
  for (std::int32_t i = 0; i < 64; ++i) mixed.push_back(i % 2 == 0 ? 63 - i / 2 : i / 2);
  struct Case {
    const char* what;
    const std::vector<std::int32_t>* first;
    const std::vector<std::int32_t>* second;
  };
  for (const Case& c : {Case{"in order", &up, &up}, Case{"first list backwards", &down, &up},
                        Case{"both backwards", &down, &down}, Case{"across the blocks", &mixed, &mixed}}) {
    SCOPED_TRACE(c.what);
    const std::int32_t* lists[] = {c.first->data(), c.second->data()};
    const std::int32_t counts[] = {64, 64};
    std::vector<double> values(4096, -1);
    std::vector<std::uint8_t> flags(4096, 9);
    ASSERT_EQ(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), flags.data(), 4096), STATUS_OK);
    for (std::size_t i = 0; i < 4096; ++i) {
      const std::int32_t a = (*c.first)[i / 64];
      const std::int32_t b = (*c.second)[i % 64];
      const bool missing = (a * 64 + b) % 7 == 0;
      ASSERT_EQ(flags[i] != 0, missing) << a << " " << b;
      if (!missing) {
        ASSERT_EQ(values[i], a * 100.0 + b) << a << " " << b;
      }
    }
  }
}

// Rows of 4,096 slots (2,100 in use) span two blocks each. Written: most of the first block (values,
// every seventh cell missing, one value that widens it to 32 bits), present zeros in the second,
// halves in the third (doubles; every fifth cell missing); nothing in the fourth. Each product, with
// lists that ascend, have gaps or repeats, or run backwards, is checked cell by cell against what
// was written, under each missing-value setting.
TEST_F(OrbisCellReadTest, CrossProductsReturnWhatWasWrittenUnderEverySetting) {
  struct Setting {
    std::int32_t enabled;
    std::int32_t zeroIsMissing;
  };
  for (const Setting setting : {Setting{0, 0}, Setting{1, 0}, Setting{1, 1}}) {
    SCOPED_TRACE(setting.enabled + setting.zeroIsMissing);
    const std::string name = "spans" + std::to_string(setting.enabled + setting.zeroIsMissing) + ".qxt";
    TableHandle h = MakeCells(name, {{ORBIS_DIM_CODE, 1, Codes(2), {}}, {ORBIS_DIM_CODE, 12, Codes(2100), {}}});
    ASSERT_EQ(GOrbis_SetMissingMode(h, setting.enabled, setting.zeroIsMissing), STATUS_OK);
    const bool marks = setting.enabled != 0;
    std::map<std::pair<std::int32_t, std::int32_t>, std::pair<double, std::uint8_t>> written;
    auto put = [&](std::int32_t a, std::int32_t b, double v, bool missing) {
      missing = missing && marks;
      Put(h, {a, b}, missing ? 0.0 : v, missing ? 1 : 0);
      written[{a, b}] = {missing ? 0.0 : v, missing ? 1 : 0};
    };
    for (std::int32_t b = 0; b < 1500; ++b) put(0, b, b == 100 ? 1e6 : b % 50, b % 7 == 3);
    for (std::int32_t b = 2048; b < 2100; b += 4) put(0, b, 0, false);
    for (std::int32_t b = 0; b < 2048; ++b) put(1, b, b * 0.5 - 100, b % 5 == 1);
    ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
    const bool zeroMissing = setting.zeroIsMissing != 0;

    std::vector<std::int32_t> all(2100);
    for (std::int32_t i = 0; i < 2100; ++i) all[static_cast<std::size_t>(i)] = i;
    std::vector<std::int32_t> gaps{0, 1, 2, 10};
    for (std::int32_t i = 2040; i <= 2060; ++i) gaps.push_back(i);
    gaps.push_back(2099);
    const std::vector<std::vector<std::int32_t>> lasts{
        all, gaps, {5, 5, 6, 2047, 2047, 2048}, {2099, 2048, 2047, 3, 0}, {2048}, {1499, 1500}};
    const std::vector<std::vector<std::int32_t>> firsts{{0, 1}, {1}, {1, 0}, {0, 0}};
    for (const auto& first : firsts) {
      for (const auto& last : lasts) {
        const std::int32_t* lists[] = {first.data(), last.data()};
        const std::int32_t counts[] = {static_cast<std::int32_t>(first.size()), static_cast<std::int32_t>(last.size())};
        const std::size_t n = first.size() * last.size();
        std::vector<double> values(n, -1);
        std::vector<std::uint8_t> flags(n, 9);
        ASSERT_EQ(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), flags.data(), static_cast<std::int32_t>(n)),
                  STATUS_OK);
        std::vector<double> only(n, -1);
        ASSERT_EQ(GOrbis_ReadCells(h, nullptr, lists, counts, only.data(), nullptr, static_cast<std::int32_t>(n)),
                  STATUS_OK);
        EXPECT_EQ(only, values);
        for (std::size_t i = 0; i < n; ++i) {
          const std::int32_t a = first[i / last.size()];
          const std::int32_t b = last[i % last.size()];
          const auto found = written.find({a, b});
          // A cell never written is 0, missing only where zero is missing.
          const double value = found == written.end() ? 0.0 : found->second.first;
          const std::uint8_t flag =
              found == written.end() ? (zeroMissing ? 1 : 0) : found->second.second;
          ASSERT_EQ(values[i], value) << a << " " << b << " first " << first.size() << " last " << last.size();
          ASSERT_EQ(flags[i], flag) << a << " " << b << " first " << first.size() << " last " << last.size();
        }
      }
    }
    // An item outside its slots, at either end of an ascending list or inside another.
    const std::vector<std::vector<std::int32_t>> outside{{0, 2}, {-1, 0}, {2, 0}};
    for (const auto& first : outside) {
      const std::int32_t* lists[] = {first.data(), all.data()};
      const std::int32_t counts[] = {2, 3};
      std::vector<double> values(6);
      EXPECT_EQ(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), nullptr, 6), ORBIS_BAD_ITEM);
    }
    const std::vector<std::int32_t> beyond{4000, 4096};
    const std::int32_t zero = 0;
    const std::int32_t* lists[] = {&zero, beyond.data()};
    const std::int32_t counts[] = {1, 2};
    std::vector<double> values(2);
    EXPECT_EQ(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), nullptr, 2), ORBIS_BAD_ITEM);
  }
}

TEST_F(OrbisCellReadTest, CrossProductLimitsAreStatuses) {
  TableHandle h = MakeCells("limits.qxt", {{ORBIS_DIM_CODE, 0, Codes(1), {}}, {ORBIS_DIM_CODE, 0, Codes(1), {}},
                                           {ORBIS_DIM_CODE, 0, Codes(1), {}}, {ORBIS_DIM_CODE, 0, Codes(1), {}}});
  const std::vector<std::int32_t> zeros(70000, 0);
  std::vector<double> values(70000);
  struct Case {
    std::int32_t first;
    std::int32_t second;
    Status status;
  };
  // With 4 dimensions a product must stay below 8192; the plain read takes at most 8096.
  const Case cases[] = {{8096, 1, STATUS_OK},       {8097, 1, ORBIS_TOO_MANY_CELLS}, {8191, 1, ORBIS_TOO_MANY_CELLS},
                        {8192, 1, STATUS_FAILURE},  {0, 1, STATUS_FAILURE},          {-3, 1, STATUS_FAILURE},
                        {65536, 65536, STATUS_FAILURE}, {1, 70000, STATUS_FAILURE}};
  for (const Case& c : cases) {
    const std::int32_t* lists[] = {zeros.data(), zeros.data(), zeros.data(), zeros.data()};
    const std::int32_t counts[] = {c.first, c.second, 1, 1};
    EXPECT_EQ(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), nullptr, 70000), c.status) << c.first;
  }
  const std::int32_t* lists[] = {zeros.data(), zeros.data(), zeros.data(), zeros.data()};
  const std::int32_t counts[] = {100, 1, 1, 1};
  EXPECT_EQ(GOrbis_ReadCells(h, nullptr, lists, counts, values.data(), nullptr, 99), STATUS_FAILURE);
  // Listed reads have no limit.
  const std::vector<std::vector<std::int32_t>> many(4, std::vector<std::int32_t>(20000, 0));
  EXPECT_EQ(ReadAt(h, many).size(), 20000u);
}

// A monthly series shown quarterly: January 1, February missing, March 3; no item in the second
// quarter; every month of the third quarter missing.
class OrbisQuarterTest : public OrbisCellReadTest {
 protected:
  void SetUp() override {
    OrbisCellReadTest::SetUp();
    std::vector<std::int32_t> months = Months(2000, 1, 3);
    for (const std::int32_t day : Months(2000, 7, 3)) months.push_back(day);
    h_ = MakeCells("quarters.qxt", {{ORBIS_DIM_CODE, 0, Codes(1), {}}, {ORBIS_DIM_TIME_SERIES, 3, {}, months}}, 12);
    ASSERT_EQ(GOrbis_SetMissingMode(h_, 1, 0), STATUS_OK);
    const double values[] = {1, 0, 3, 0, 0, 0};
    const std::uint8_t missing[] = {0, 1, 0, 1, 1, 1};
    for (std::int32_t m = 0; m < 6; ++m) Put(h_, {0, m}, values[m], missing[m]);
    ASSERT_EQ(GOrbis_FlushCells(h_), STATUS_OK);
  }

  // Quarters 1, 2 and 3 by the method, with the missing-as-zero option on or off.
  std::vector<double> Quarters(std::int32_t base, bool missingAsZero, std::vector<std::uint8_t>* flags) {
    EXPECT_EQ(GOrbis_SetMissingCalcFlag(h_, missingAsZero ? 0 : 1), STATUS_OK);
    const GTsCalc calc = Plain(4, base);
    return Row(h_, &calc, 0, {0, 1, 2}, flags);
  }

  TableHandle h_ = ORBIS_NO_TABLE;
};

TEST_F(OrbisQuarterTest, AggregationMethodsAndMissingResults) {
  struct Case {
    std::int32_t base;
    bool missingAsZero;
    std::vector<double> values;
    std::vector<std::uint8_t> flags;
  };
  const Case cases[] = {
      {GTSCALC_BASE_SUM, false, {0, 0, 0}, {1, 0, 1}},     {GTSCALC_BASE_SUM, true, {4, 0, 0}, {0, 0, 0}},
      {GTSCALC_BASE_AVERAGE, false, {0, 0, 0}, {1, 1, 1}}, {GTSCALC_BASE_AVERAGE, true, {2, 0, 0}, {0, 1, 1}},
      // The second quarter has no item: only its sum (0) is present; a lowest, highest, first or
      // last value of no cell is missing.
      {GTSCALC_BASE_MINIMUM, true, {1, 0, 0}, {0, 1, 1}},  {GTSCALC_BASE_MAXIMUM, true, {3, 0, 0}, {0, 1, 1}},
      {GTSCALC_BASE_FIRST, true, {1, 0, 0}, {0, 1, 1}},    {GTSCALC_BASE_LAST, true, {3, 0, 0}, {0, 1, 1}},
      {GTSCALC_BASE_MAXIMUM, false, {0, 0, 0}, {1, 1, 1}}, {GTSCALC_BASE_FIRST, false, {0, 0, 0}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> flags;
    EXPECT_EQ(Quarters(c.base, c.missingAsZero, &flags), c.values) << c.base << c.missingAsZero;
    EXPECT_EQ(flags, c.flags) << c.base << c.missingAsZero;
  }
  // Without a flag buffer every member counts: the average of 1, (0) and 3 over three months.
  EXPECT_EQ(Quarters(GTSCALC_BASE_SUM, false, nullptr), std::vector<double>({4, 0, 0}));
  const std::vector<double> average = Quarters(GTSCALC_BASE_AVERAGE, false, nullptr);
  EXPECT_DOUBLE_EQ(average[0], 4.0 / 3.0);

  // A period past the series, and a method outside 0 to 5.
  const GTsCalc calc = Plain(4, 0);
  std::vector<std::uint8_t> flags;
  Row(h_, &calc, 0, {3}, &flags, ORBIS_BAD_ITEM);
  const GTsCalc odd = Plain(4, 6);
  Row(h_, &odd, 0, {0}, &flags, STATUS_FAILURE);
  // Listed reads go the same way.
  ASSERT_EQ(GOrbis_SetMissingCalcFlag(h_, 0), STATUS_OK);
  std::vector<std::uint8_t> listed;
  EXPECT_EQ(ReadAt(h_, {{0, 0}, {0, 2}}, &listed, &calc), std::vector<double>({4, 0}));
  EXPECT_EQ(listed, std::vector<std::uint8_t>({0, 0}));
}

TEST_F(OrbisQuarterTest, ConvertersAreKeptUntilTheSeriesChanges) {
  std::vector<std::uint8_t> flags;
  Quarters(GTSCALC_BASE_SUM, true, &flags);
  TableContext* ctx = Ctx(h_);
  const auto built = ctx->converters[0];
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->PeriodCount(), 3);
  Quarters(GTSCALC_BASE_SUM, true, &flags);
  EXPECT_EQ(ctx->converters[0], built);  // the same settings reuse it

  // A new month in the fourth quarter: the periods are rebuilt.
  std::int32_t item = -1;
  ASSERT_EQ(GOrbis_AddDateItem(h_, 1, Day(2000, 11, 1), &item), STATUS_OK);
  Put(h_, {0, item}, 8);
  ASSERT_EQ(GOrbis_FlushCells(h_), STATUS_OK);
  const GTsCalc calc = Plain(4, GTSCALC_BASE_SUM);
  EXPECT_EQ(Row(h_, &calc, 0, {0, 3}, &flags), std::vector<double>({4, 8}));

  // Deleting January (the table holds data: the slot waits for the purge) drops it from the quarter.
  ASSERT_EQ(GOrbis_DeleteItem(h_, 1, 0), STATUS_OK);
  EXPECT_EQ(Row(h_, &calc, 0, {0}, &flags), std::vector<double>({3}));

  // A change of the series' dates in place is announced by whoever makes it.
  GOrbis_InvalidateConverters(ctx);
  for (const auto& slot : ctx->converters) EXPECT_EQ(slot, nullptr);

  // Kinds 1 and 2 take slot 0 with their settings, unbuilt.
  GTsCalc moving;
  ASSERT_EQ(moving.SetKind(1), STATUS_OK);
  ASSERT_EQ(moving.SetSpan(3), STATUS_OK);
  Row(h_, &moving, 0, {1}, &flags);
  ASSERT_NE(ctx->converters[0], nullptr);
  EXPECT_FALSE(ctx->converters[0]->IsBuilt());
}

TEST_F(OrbisCellReadTest, PercentChangesAndMovingAverages) {
  TableHandle h =
      MakeCells("change.qxt", {{ORBIS_DIM_CODE, 0, Codes(1), {}}, {ORBIS_DIM_TIME_SERIES, 3, {}, Months(2000, 1, 7)}}, 12);
  ASSERT_EQ(GOrbis_SetMissingMode(h, 1, 0), STATUS_OK);
  const double values[] = {50, 75, 0, 10, -5, 20, 0};
  const std::uint8_t missing[] = {0, 0, 0, 0, 0, 0, 1};
  for (std::int32_t m = 0; m < 7; ++m) Put(h, {0, m}, values[m], missing[m]);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);

  GTsCalc percent;
  ASSERT_EQ(percent.SetKind(2), STATUS_OK);
  std::vector<std::uint8_t> flags;
  EXPECT_EQ(Row(h, &percent, 0, {0, 1, 2, 3, 4, 5, 6}, &flags), std::vector<double>({0, 50, -100, 0, -150, 0, 0}));
  // The first period, a previous value of 0 or below, and a missing cell give missing results.
  EXPECT_EQ(flags, std::vector<std::uint8_t>({1, 0, 0, 1, 0, 1, 1}));

  GTsCalc moving;
  ASSERT_EQ(moving.SetKind(1), STATUS_OK);
  ASSERT_EQ(moving.SetSpan(3), STATUS_OK);
  ASSERT_EQ(GOrbis_SetMissingCalcFlag(h, 1), STATUS_OK);
  EXPECT_EQ(Row(h, &moving, 0, {0, 1, 2, 3, 6}, &flags), std::vector<double>({0, 0, 125.0 / 3, 85.0 / 3, 0}));
  EXPECT_EQ(flags, std::vector<std::uint8_t>({1, 1, 0, 0, 1}));
  ASSERT_EQ(GOrbis_SetMissingCalcFlag(h, 0), STATUS_OK);
  // With the option on a missing cell inside the span is left out, but the periods whose span
  // reaches before the series' start still have no average.
  EXPECT_EQ(Row(h, &moving, 0, {0, 1, 2, 6}, &flags), std::vector<double>({0, 0, 125.0 / 3, 7.5}));
  EXPECT_EQ(flags, std::vector<std::uint8_t>({1, 1, 0, 0}));
  EXPECT_EQ(ReadAt(h, {{0}, {1}}, &flags, &moving), std::vector<double>({0}));
  EXPECT_EQ(flags, std::vector<std::uint8_t>({1}));
}

// Rows of a time series with more than 2048 slots span blocks: the views read the right blocks.
TEST_F(OrbisCellReadTest, SeriesViewsReadRowsAcrossBlocks) {
  std::vector<std::int32_t> dates(3003, 0);
  const std::vector<std::int32_t> first = Months(2000, 1, 3);
  const std::vector<std::int32_t> second = Months(2000, 4, 3);
  for (std::size_t i = 0; i < 3; ++i) {
    dates[i] = first[i];
    dates[3000 + i] = second[i];
  }
  TableHandle h = MakeCells("span.qxt", {{ORBIS_DIM_CODE, 1, Codes(2), {}}, {ORBIS_DIM_TIME_SERIES, 12, {}, dates}}, 12);
  for (std::int32_t row = 0; row < 2; ++row)
    for (std::int32_t slot : {0, 1, 2, 3000, 3001, 3002}) Put(h, {row, slot}, row * 1000 + slot + 1);
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  const GTsCalc quarters = Plain(4, GTSCALC_BASE_SUM);
  std::vector<std::uint8_t> flags;
  EXPECT_EQ(Row(h, &quarters, 1, {0, 1}, &flags), std::vector<double>({3006, 12006}));
  GTsCalc percent;
  ASSERT_EQ(percent.SetKind(2), STATUS_OK);
  const std::vector<double> change = Row(h, &percent, 1, {3000}, &flags);
  EXPECT_DOUBLE_EQ(change[0], (4001.0 / 1003.0 - 1) * 100);
}

TEST_F(OrbisCellReadTest, WeeksOfADailySeriesAreThoseOfTheCalendar) {
  // Fourteen days from a Wednesday: weeks run from Saturday to Friday.
  const std::int32_t wednesday = Day(2003, 1, 1);
  std::vector<std::int32_t> days;
  for (std::int32_t i = 0; i < 14; ++i) days.push_back(wednesday + i);
  TableHandle h = MakeCells("daily.qxt", {{ORBIS_DIM_CODE, 0, Codes(1), {}}, {ORBIS_DIM_TIME_SERIES, 4, {}, days}}, 365);
  TimeSeriesConverter converter;
  const GTsCalc weeks = Plain(52, GTSCALC_BASE_SUM);
  ASSERT_EQ(converter.Build(Ctx(h), weeks), STATUS_OK);
  ASSERT_EQ(converter.PeriodCount(), 3);
  const std::int32_t sizes[] = {3, 7, 4};
  for (std::int32_t p = 0; p < 3; ++p) {
    const std::int32_t* members = nullptr;
    std::int32_t n = 0;
    ASSERT_EQ(converter.GetMembers(p, &members, &n), STATUS_OK);
    EXPECT_EQ(n, sizes[p]);
    std::int32_t date = 0;
    ASSERT_EQ(converter.GetPeriodDate(p, &date), STATUS_OK);
    EXPECT_EQ(date, p == 0 ? wednesday - 4 : wednesday + 3 + 7 * (p - 1));
    EXPECT_EQ(members[0], p == 0 ? 0 : 3 + 7 * (p - 1));
  }
  bool flag = false;
  ASSERT_EQ(converter.IsConverted(365, &flag), STATUS_OK);
  EXPECT_TRUE(flag);
  ASSERT_EQ(converter.Matches(weeks, &flag), STATUS_OK);
  EXPECT_TRUE(flag);

  // Building needs kind 0 at another, valid periodicity.
  const GTsCalc own = Plain(365, 0);
  const GTsCalc bad = Plain(7, 0);
  GTsCalc moving;
  ASSERT_EQ(moving.SetKind(1), STATUS_OK);
  ASSERT_EQ(moving.SetPeriodicity(52), STATUS_OK);
  for (const GTsCalc* settings : {&own, &bad, static_cast<const GTsCalc*>(&moving)})
    EXPECT_EQ(converter.Build(Ctx(h), *settings), STATUS_FAILURE);

  // The bound of the weekly period count, (L - F - 1) / 7 + 3, may reach 32000 but not pass it.
  Ctx(h)->lastDate = Ctx(h)->firstDate + 7 * 31997 + 1;
  EXPECT_EQ(converter.Build(Ctx(h), weeks), STATUS_OK);
  Ctx(h)->lastDate += 7;
  EXPECT_EQ(converter.Build(Ctx(h), weeks), STATUS_FAILURE);
}

TEST_F(OrbisCellReadTest, TimeSeriesFacts) {
  TableHandle plain = MakeCells("plain.qxt", {{ORBIS_DIM_CODE, 1, Codes(2), {}}});
  bool has = true;
  std::int32_t value = 0;
  ASSERT_EQ(GOrbis_HasTimeSeries(plain, &has), STATUS_OK);
  EXPECT_FALSE(has);
  EXPECT_EQ(GOrbis_GetPeriodicity(plain, &value), ORBIS_DATE_NOT_TIME_SERIES);
  EXPECT_EQ(GOrbis_SetPeriodicity(plain, 12), ORBIS_DATE_NOT_TIME_SERIES);
  EXPECT_EQ(GOrbis_GetFirstDate(plain, &value), ORBIS_DATE_NOT_TIME_SERIES);
  // Settings given for a table without a series are not looked at.
  const GTsCalc quarters = Plain(4, 0);
  Put(plain, {1}, 5);
  ASSERT_EQ(GOrbis_FlushCells(plain), STATUS_OK);
  EXPECT_EQ(ReadAt(plain, {{1}}, nullptr, &quarters), std::vector<double>({5}));

  TableHandle empty = MakeCells("empty.qxt", {{ORBIS_DIM_TIME_SERIES, 2, {}, {}}}, 12);
  EXPECT_EQ(GOrbis_GetFirstDate(empty, &value), STATUS_FAILURE);
  EXPECT_EQ(GOrbis_GetLastDate(empty, &value), STATUS_FAILURE);

  TableHandle h = MakeCells("facts.qxt", {{ORBIS_DIM_TIME_SERIES, 3, {}, Months(1990, 1, 6)}}, 12);
  ASSERT_EQ(GOrbis_HasTimeSeries(h, &has), STATUS_OK);
  EXPECT_TRUE(has);
  ASSERT_EQ(GOrbis_GetTimeSeriesPeriodicity(h, &value), STATUS_OK);
  EXPECT_EQ(value, 12);
  ASSERT_EQ(GOrbis_GetFirstDate(h, &value), STATUS_OK);
  EXPECT_EQ(value, Day(1990, 1, 1));
  ASSERT_EQ(GOrbis_GetLastDate(h, &value), STATUS_OK);
  EXPECT_EQ(value, Day(1990, 6, 1));
  EXPECT_EQ(GOrbis_SetPeriodicity(h, 7), ORBIS_BAD_PERIODICITY);
  ASSERT_EQ(GOrbis_SetPeriodicity(h, 4), STATUS_OK);
  ASSERT_EQ(GOrbis_SetFiscalStartMonth(h, 7), STATUS_OK);
  h = Reopen(&h);
  ASSERT_EQ(GOrbis_GetPeriodicity(h, &value), STATUS_OK);
  EXPECT_EQ(value, 4);
  ASSERT_EQ(GOrbis_GetFiscalStartMonth(h, &value), STATUS_OK);
  EXPECT_EQ(value, 7);
  Ctx(h)->periodicity = 3;
  EXPECT_EQ(GOrbis_GetPeriodicity(h, &value), STATUS_FAILURE);
}

// Found by the fuzzer: a series date far past the calendar made the converted views' period lists
// millions long, and opening the table's window took minutes. Such a date is damage.
TEST_F(OrbisCellReadTest, ASeriesDatePastTheCalendarIsDamage) {
  for (const JulianDay day : {GJDATE_LAST_DAY, GJDATE_LAST_DAY + 1, std::numeric_limits<JulianDay>::max()}) {
    SCOPED_TRACE(day);
    const std::string name = "far" + std::to_string(day) + ".qxt";
    TableHandle h = MakeCells(name, {{ORBIS_DIM_TIME_SERIES, 3, {}, Months(1990, 1, 2)}}, 12);
    const std::string path = Ctx(h)->path;
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    EditFile(path, [day](NodexHandle f) {
      NodexComponent block = Read(f, ORBIS_FIRST_DIMENSION_SUBFILE, 2);
      OrbisPut32(block.elements + ORBIS_DATE_RECORD, day);
      Write(f, ORBIS_FIRST_DIMENSION_SUBFILE, 2, block);
    });
    const std::string before = testenv::ReadFile(path);
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    const Status opened = GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h);
    if (day == GJDATE_LAST_DAY) {
      ASSERT_EQ(opened, STATUS_OK);
      std::int32_t last = 0;
      ASSERT_EQ(GOrbis_GetLastDate(h, &last), STATUS_OK);
      EXPECT_EQ(last, day);
      ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
      continue;
    }
    EXPECT_EQ(opened, ORBIS_NOT_A_TABLE);
    EXPECT_EQ(h, ORBIS_NO_TABLE);
    EXPECT_NE(PendingMessage().find(path), std::string::npos);
    EXPECT_EQ(testenv::ReadFile(path), before);
  }
}

}  // namespace
