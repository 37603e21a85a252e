// The sample tables, made into a fresh folder and read back through the engine: their dimensions,
// codes, labels and fields, every cell against the value formulas, the total against the regions
// as stored, the missing flags, and the replacing of existing samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "Jdate/jdate.h"
#include "Langm/langm.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbisview.h"
#include "Samples/samplegen.h"
#include "memarr.h"
#include "support/testenv.h"

namespace {

// Each test gets the language module and the engine started and a fresh folder in dir_, and
// TearDown closes the table in h_ if one was opened and then stops the engine. The reading helpers
// all go through h_, so a test must call MakeAndOpen before using them.
class SamplegenTest : public ::testing::Test {
 protected:
  // The language module is loaded before the engine starts, and an ASSERT failing here stops the
  // test before its body runs.
  void SetUp() override {
    ASSERT_EQ(GLangm_Load(GLANGM_PREFIX), STATUS_OK);
    ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
    dir_ = testenv::NewDir("samples");
  }
  void TearDown() override {
    // Tests that never open a table leave h_ as ORBIS_NO_TABLE, so nothing is closed for them. The
    // table is closed before the engine stops, and the unload status is discarded.
    if (h_ != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&h_), STATUS_OK);
    }
    EXPECT_EQ(GOrbis_StopEngine(), STATUS_OK);
    (void)GLangm_Unload();
  }

  // Joins a name onto the test's folder with "/". The sample makers and the engine are given these
  // full paths.
  std::string Path(const char* name) const { return dir_ + "/" + name; }

  // Makes the sample with make and opens it for reading.
  void MakeAndOpen(Status (*make)(const std::string&), const char* name) {
    // These ASSERTs return only from this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_EQ(make(Path(name)), STATUS_OK);
    ASSERT_EQ(GOrbis_OpenTable(Path(name), ORBIS_OPEN_READ_ONLY, &h_), STATUS_OK);
  }

  // The slots of a dimension's items in slot order.
  std::vector<std::int32_t> Items(std::int32_t dimension) const {
    // The items reach the captureless lambda through the void* user argument. The lambda never
    // sets the stop flag, so the walk covers every item.
    std::vector<std::int32_t> items;
    bool stop = false;
    EXPECT_EQ(GOrbis_ForEachItem(
                  h_, dimension,
                  [](std::int32_t item, void* user, bool*) -> Status {
                    static_cast<std::vector<std::int32_t>*>(user)->push_back(item);
                    return STATUS_OK;
                  },
                  &items, &stop),
              STATUS_OK);
    return items;
  }

  std::string DimensionName(std::int32_t dimension) const {
    std::string name;
    // Language 0, as in Code below.
    EXPECT_EQ(GOrbis_GetDimensionName(h_, dimension, 0, &name, 16), STATUS_OK);
    return name;
  }

  std::string Code(std::int32_t dimension, std::int32_t item) const {
    std::string code;
    EXPECT_EQ(GOrbis_GetItemCodeText(h_, dimension, 0, item, &code, 16), STATUS_OK);
    return code;
  }

  // The stored view labels a dimension's items with its "Name" field in the language.
  void ExpectNamesAsLabels(std::int32_t dimension, LanguageNumber language) const {
    // If either lookup fails, the ASSERTs stop before the comparison, so the two -1 starting
    // values never compare equal by accident.
    std::int32_t name = -1;
    std::int32_t label = -1;
    ASSERT_EQ(GOrbis_FindFieldByName(h_, dimension, "Name", &name), STATUS_OK);
    ASSERT_EQ(GOrbis_GetLabelField(h_, dimension, language, &label), STATUS_OK);
    // The label field for the language must be the same field number as "Name".
    EXPECT_EQ(label, name) << "dimension " << dimension << " language " << language;
  }

  std::string FieldText(std::int32_t dimension, const char* field, std::int32_t item) const {
    std::int32_t number = -1;
    // The field name goes into the failure message. If the lookup fails, number stays -1 and the
    // text read below is also checked.
    EXPECT_EQ(GOrbis_FindFieldByName(h_, dimension, field, &number), STATUS_OK) << field;
    std::string text;
    EXPECT_EQ(GOrbis_GetFieldTextCurrentLanguage(h_, dimension, number, item, &text, 255), STATUS_OK);
    return text;
  }

  // The codes and "Name" labels of a code dimension, against the list (and extra items after it).
  void ExpectItems(std::int32_t dimension, std::span<const GSampleItem> list,
                   std::vector<GSampleItem> extra = {}) {
    // The extra items follow the list, matching slot order: for Region, the total comes after
    // every region.
    std::vector<GSampleItem> all(list.begin(), list.end());
    all.insert(all.end(), extra.begin(), extra.end());
    const std::vector<std::int32_t> items = Items(dimension);
    // Stops before indexing when the counts differ, so the loop never reads past items.
    ASSERT_EQ(items.size(), all.size()) << DimensionName(dimension);
    for (std::size_t i = 0; i < all.size(); ++i) {
      // Position i in slot order must match position i in the list, so the order of the list
      // matters as well as its contents.
      EXPECT_EQ(Code(dimension, items[i]), all[i].code);
      EXPECT_EQ(FieldText(dimension, "Name", items[i]), all[i].label);
    }
  }

  // The day numbers of a time-series dimension's items.
  std::vector<JulianDay> Dates(std::int32_t dimension) const {
    std::vector<JulianDay> days;
    for (const std::int32_t item : Items(dimension)) {
      JulianDay day = 0;
      // Day numbers come back in slot order, so the result lines up with Items(dimension).
      EXPECT_EQ(GOrbis_GetItemDatePlain(h_, dimension, item, &day), STATUS_OK);
      days.push_back(day);
    }
    return days;
  }

  // Reads the cells (one item list per dimension) one by one.
  void ReadCells(const std::vector<std::vector<std::int32_t>>& items, std::vector<double>* values,
                 std::vector<std::uint8_t>* flags) const {
    // Cell i is made of (items[0][i], items[1][i], ...). The count comes from the first list, so
    // every list must be at least that long.
    std::vector<const std::int32_t*> lists;
    for (const auto& list : items) lists.push_back(list.data());
    const std::size_t count = items[0].size();
    // The -1.0 and 9 fill values match no legitimate result (values are 0.0 or positive, flags 0
    // or 1), so a cell the read leaves untouched fails its comparison.
    values->assign(count, -1.0);
    flags->assign(count, 9);
    ASSERT_EQ(GOrbis_ReadCellsAt(h_, nullptr, static_cast<std::int32_t>(count), lists.data(), values->data(),
                                 flags->data()),
              STATUS_OK);
  }

  static JulianDay Day(std::int32_t year, std::int32_t month, std::int32_t day) {
    // The conversion status is discarded, and out starts at 0.
    JulianDay out = 0;
    (void)GJdate_ToDayNumber(&out, year, month, day);
    return out;
  }

  testenv::LogScope log_;
  std::string dir_;
  // Stays ORBIS_NO_TABLE until MakeAndOpen succeeds; TearDown relies on that.
  TableHandle h_ = ORBIS_NO_TABLE;
};

TEST_F(SamplegenTest, PopulationHasItsDimensionsCodesLabelsAndFields) {
  ASSERT_NO_FATAL_FAILURE(MakeAndOpen(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE));
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetDimensionCount(h_, &count), STATUS_OK);
  ASSERT_EQ(count, 4);
  const struct {
    const char* name;
    std::int32_t type;
  } dims[] = {{"Region", ORBIS_DIM_GEOGRAPHIC}, {"Sex", ORBIS_DIM_CODE}, {"Age", ORBIS_DIM_CODE},
              {"Year", ORBIS_DIM_TIME_SERIES}};
  // The index d is the dimension number, so dims must list the dimensions in table order.
  for (std::int32_t d = 0; d < 4; ++d) {
    EXPECT_EQ(DimensionName(d), dims[d].name);
    std::int32_t type = -1;
    ASSERT_EQ(GOrbis_GetDimensionType(h_, d, &type), STATUS_OK);
    EXPECT_EQ(type, dims[d].type) << dims[d].name;
  }

  // The region list followed by one total item, coded GSAMPLES_TOTAL_CODE and labelled "Total".
  ExpectItems(0, GSamples_Regions(), {{GSAMPLES_TOTAL_CODE, "Total"}});
  ExpectItems(1, GSamples_Sexes());
  ExpectItems(2, GSamples_AgeGroups());
  // The last age item carries the code "65+", so the age groups end with the open-ended one.
  EXPECT_EQ(Code(2, Items(2).back()), "65+");
  // A Windows-1252 name survives the file.
  EXPECT_EQ(FieldText(0, "Name", Items(0)[8]), "Rivi\xE8re-Basse");
  // Dimensions 0 to 2 in languages 1, 2 and 3; the Year dimension is left out.
  for (std::int32_t d = 0; d < 3; ++d) {
    for (LanguageNumber language : {1, 2, 3}) ExpectNamesAsLabels(d, language);
  }
  const std::vector<std::int32_t> regions = Items(0);
  // The stored area text must equal std::to_string of the value exactly, so any other formatting
  // would fail.
  for (std::int32_t r = 0; r < GSAMPLES_REGIONS; ++r)
    EXPECT_EQ(FieldText(0, "Area", regions[static_cast<std::size_t>(r)]), std::to_string(GSamples_RegionArea(r)));

  std::int32_t periodicity = 0;
  ASSERT_EQ(GOrbis_GetPeriodicity(h_, &periodicity), STATUS_OK);
  // One item per year here, against 12 for the monthly table.
  EXPECT_EQ(periodicity, 1);
  std::vector<JulianDay> expected;
  // Every year item is dated January 1 of its year.
  for (std::int32_t y = 0; y < GSAMPLES_YEARS; ++y) expected.push_back(Day(GSAMPLES_FIRST_YEAR + y, 1, 1));
  EXPECT_EQ(Dates(3), expected);
  JulianDay first = 0;
  JulianDay last = 0;
  ASSERT_EQ(GOrbis_GetFirstDate(h_, &first), STATUS_OK);
  ASSERT_EQ(GOrbis_GetLastDate(h_, &last), STATUS_OK);
  // These are the table's own first and last dates, read separately from the item dates above.
  EXPECT_EQ(first, Day(2001, 1, 1));
  EXPECT_EQ(last, Day(2020, 1, 1));
}

TEST_F(SamplegenTest, PopulationHasItsTotalGroupAndTextsInThreeLanguages) {
  ASSERT_NO_FATAL_FAILURE(MakeAndOpen(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE));
  const std::vector<std::int32_t> regions = Items(0);
  // The total is the last region slot, as ExpectItems checks in the test above.
  const std::int32_t total = regions.back();
  std::vector<std::int32_t> members;
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetGroupMembers(h_, 0, total, &members, &count), STATUS_OK);
  // The group's members must be every region slot except the total's, in slot order.
  EXPECT_EQ(members, std::vector<std::int32_t>(regions.begin(), regions.end() - 1));
  std::int32_t type = 0;
  ASSERT_EQ(GOrbis_GetGroupType(h_, 0, total, &type), STATUS_OK);
  EXPECT_EQ(type, 1);

  std::int32_t languages = 0;
  ASSERT_EQ(GOrbis_GetLanguageCount(h_, &languages), STATUS_OK);
  EXPECT_EQ(languages, 3);
  for (const GSamplePopulationTexts& t : GSamples_PopulationTexts()) {
    // Failures are tagged with the language being checked.
    SCOPED_TRACE(t.language);
    std::string text;
    ASSERT_EQ(GOrbis_GetTableTitle(h_, t.language, &text, 255), STATUS_OK);
    EXPECT_EQ(text, t.title);
    ASSERT_EQ(GOrbis_GetTableNotes(h_, t.language, &text, 1000), STATUS_OK);
    EXPECT_EQ(text, t.tableNotes);
    ASSERT_EQ(GOrbis_GetDimensionName(h_, 0, t.language, &text, 16), STATUS_OK);
    EXPECT_EQ(text, t.regionName);
    ASSERT_EQ(GOrbis_GetDimensionDescription(h_, 0, t.language, &text, 50), STATUS_OK);
    EXPECT_EQ(text, t.regionDescription);
    ASSERT_EQ(GOrbis_GetDimensionNotes(h_, 0, t.language, &text, 1000), STATUS_OK);
    EXPECT_EQ(text, t.regionNotes);
    // The note belongs to the total item, not to the dimension.
    ASSERT_EQ(GOrbis_GetItemNote(h_, 0, t.language, total, &text, 1000), STATUS_OK);
    EXPECT_EQ(text, t.totalNote);
  }
}

TEST_F(SamplegenTest, PopulationCellsTotalsAndMissingFlagsSurvive) {
  ASSERT_NO_FATAL_FAILURE(MakeAndOpen(GSamples_MakePopulation, GSAMPLES_POPULATION_FILE));
  std::int32_t enabled = -1;
  std::int32_t zeroIsMissing = -1;
  // Missing values are on, but zero is not itself a missing mark: missing cells are known by their
  // flag and read back as 0.0, as checked below.
  ASSERT_EQ(GOrbis_GetMissingMode(h_, &enabled, &zeroIsMissing), STATUS_OK);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(zeroIsMissing, 0);

  // Every cell, region by region (the total last), in the order of the loops below.
  const std::vector<std::int32_t> regions = Items(0), sexes = Items(1), ages = Items(2), years = Items(3);
  // The regions plus the one total.
  ASSERT_EQ(regions.size(), static_cast<std::size_t>(GSAMPLES_REGIONS + 1));
  std::vector<std::vector<std::int32_t>> cells(4);
  // Cells are built with region outermost and year fastest, so cell i = ((r * sexes + s) * ages +
  // a) * years + y. The check loop below keeps a running i, so both loops must stay nested in the
  // same order.
  for (const std::int32_t r : regions)
    for (const std::int32_t s : sexes)
      for (const std::int32_t a : ages)
        for (const std::int32_t y : years) {
          cells[0].push_back(r);
          cells[1].push_back(s);
          cells[2].push_back(a);
          cells[3].push_back(y);
        }
  std::vector<double> values;
  std::vector<std::uint8_t> flags;
  ReadCells(cells, &values, &flags);

  std::size_t i = 0;
  std::int32_t missing = 0;
  // One running sum per (sex, age, year) at index (s * ages + a) * years + y; for example, s = 1,
  // a = 2, y = 3 gives (ages + 2) * years + 3.
  std::vector<double> sums(static_cast<std::size_t>(GSAMPLES_SEXES * GSAMPLES_AGE_GROUPS * GSAMPLES_YEARS), 0.0);
  // r runs up to GSAMPLES_REGIONS inclusive. That last pass is the total, which comes after every
  // region, so each sum is complete when it is checked.
  for (std::int32_t r = 0; r <= GSAMPLES_REGIONS; ++r)
    for (std::int32_t s = 0; s < GSAMPLES_SEXES; ++s)
      for (std::int32_t a = 0; a < GSAMPLES_AGE_GROUPS; ++a)
        for (std::int32_t y = 0; y < GSAMPLES_YEARS; ++y, ++i) {
          double& sum = sums[static_cast<std::size_t>((s * GSAMPLES_AGE_GROUPS + a) * GSAMPLES_YEARS + y)];
          if (r == GSAMPLES_REGIONS) {
            // The total holds the sum of the regions' cells as stored, and is never missing.
            ASSERT_EQ(flags[i], 0) << s << " " << a << " " << y;
            ASSERT_EQ(values[i], sum) << s << " " << a << " " << y;
            continue;
          }
          // A missing cell must read flag 1 and 0.0; any other cell must read flag 0 and exactly
          // the formula value.
          const bool gap = GSamples_PopulationMissing(r, s, a, y);
          ASSERT_EQ(flags[i], gap ? 1 : 0) << r << " " << s << " " << a << " " << y;
          ASSERT_EQ(values[i], gap ? 0.0 : GSamples_PopulationValue(r, s, a, y));
          // Present cells must be positive. For gaps the 1.0 passes the check.
          ASSERT_GT(gap ? 1.0 : values[i], 0.0);
          missing += gap ? 1 : 0;
          // Gaps add 0.0, since their value was just checked to be 0.0.
          sum += values[i];
        }
  // "New Valley" (R07) before 2004, both sexes and every age; "Metropolitan Area" 65+ in 2020.
  EXPECT_EQ(missing, 2 * GSAMPLES_AGE_GROUPS * 3 + 2);
  // Region index 6 is R07. Year index 2 is 2003 and index 3 is 2004, counted from 2001 at index 0,
  // so the gap ends exactly at 2004.
  EXPECT_TRUE(GSamples_PopulationMissing(6, 0, 3, 2));
  EXPECT_FALSE(GSamples_PopulationMissing(6, 0, 3, 3));
  // Year index 19 is 2020, the last year.
  EXPECT_TRUE(GSamples_PopulationMissing(9, 1, 6, 19));

  // The figures are realistic: the counted regions of 2001 add up to their populations within the
  // noise, and men and women are about equal.
  double year2001 = 0.0;
  double men = 0.0;
  for (std::int32_t s = 0; s < GSAMPLES_SEXES; ++s)
    for (std::int32_t a = 0; a < GSAMPLES_AGE_GROUPS; ++a) {
      // Year index 0 is 2001. Summing every sex and age gives that year's total from the formulas,
      // checked to within 1%.
      const double total = GSamples_PopulationTotal(s, a, 0);
      year2001 += total;
      men += s == 0 ? total : 0.0;
    }
  EXPECT_NEAR(year2001, 11644100.0, 11644100.0 * 0.01);
  // The share of sex index 0 must lie between 0.48 and 0.50.
  EXPECT_NEAR(men / year2001, 0.49, 0.01);
}

TEST_F(SamplegenTest, MonthlySeriesHaveLabelsUnitsDecimalsAndCells) {
  ASSERT_NO_FATAL_FAILURE(MakeAndOpen(GSamples_MakeMonthly, GSAMPLES_MONTHLY_FILE));
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetDimensionCount(h_, &count), STATUS_OK);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(DimensionName(0), "Series");
  EXPECT_EQ(DimensionName(1), "Month");
  ExpectItems(0, GSamples_Series());
  // Language 0 here, unlike the population's languages 1 to 3.
  ExpectNamesAsLabels(0, 0);
  const std::vector<std::int32_t> series = Items(0);
  // The decimals are indexed by item slot, not by series number, so the loop looks each one up
  // through series[s].
  MemArray<std::uint8_t> decimals;
  ASSERT_EQ(GOrbis_GetItemDecimals(h_, 0, &decimals), STATUS_OK);
  for (std::int32_t s = 0; s < GSAMPLES_SERIES; ++s) {
    const std::int32_t item = series[static_cast<std::size_t>(s)];
    EXPECT_EQ(FieldText(0, "Unit", item), GSamples_SeriesUnit(s));
    // 99 matches no decimal count, so a Get that writes nothing fails the check.
    std::uint8_t places = 99;
    ASSERT_EQ(decimals.Get(static_cast<std::uint32_t>(item), &places), STATUS_OK);
    EXPECT_EQ(places, GSamples_SeriesDecimals(s)) << s;
  }

  std::int32_t periodicity = 0;
  ASSERT_EQ(GOrbis_GetPeriodicity(h_, &periodicity), STATUS_OK);
  EXPECT_EQ(periodicity, 12);
  const std::vector<JulianDay> dates = Dates(1);
  ASSERT_EQ(dates.size(), static_cast<std::size_t>(GSAMPLES_MONTHS));
  // Month index m counts from January 2011, so index 12 is January 2012 and index 13 is February
  // 2012.
  EXPECT_EQ(dates.front(), Day(2011, 1, 1));
  EXPECT_EQ(dates[13], Day(2012, 2, 1));
  EXPECT_EQ(dates.back(), Day(2020, 12, 1));

  const std::vector<std::int32_t> months = Items(1);
  std::vector<std::vector<std::int32_t>> cells(2);
  // Series outermost and month fastest, so cell i = s * months + m, matching the check loop below.
  for (const std::int32_t s : series)
    for (const std::int32_t m : months) {
      cells[0].push_back(s);
      cells[1].push_back(m);
    }
  std::vector<double> values;
  std::vector<std::uint8_t> flags;
  ReadCells(cells, &values, &flags);
  std::size_t i = 0;
  for (std::int32_t s = 0; s < GSAMPLES_SERIES; ++s)
    for (std::int32_t m = 0; m < GSAMPLES_MONTHS; ++m, ++i) {
      const bool gap = GSamples_MonthlyMissing(s, m);
      ASSERT_EQ(flags[i], gap ? 1 : 0) << s << " " << m;
      ASSERT_EQ(values[i], gap ? 0.0 : GSamples_MonthlyValue(s, m)) << s << " " << m;
      if (gap) continue;
      // Positive, and no more decimals than the series shows.
      const double scaled = values[i] * std::pow(10.0, GSamples_SeriesDecimals(s));
      EXPECT_NEAR(scaled, std::round(scaled), 1e-6) << s << " " << m;
      EXPECT_GT(values[i], 0.0);
    }
  // Retail sales of April 2013 and the last two months of housing starts.
  EXPECT_TRUE(GSamples_MonthlyMissing(2, 27));
  EXPECT_TRUE(GSamples_MonthlyMissing(3, 118));
  EXPECT_TRUE(GSamples_MonthlyMissing(3, 119));
  EXPECT_FALSE(GSamples_MonthlyMissing(3, 117));
  // December sales beat November's.
  EXPECT_GT(GSamples_MonthlyValue(2, 23), GSamples_MonthlyValue(2, 22));
}

TEST_F(SamplegenTest, LargeTableHoldsTenMillionCells) {
  ASSERT_NO_FATAL_FAILURE(MakeAndOpen(GSamples_MakeLarge, GSAMPLES_LARGE_FILE));
  const struct {
    const char* name;
    std::int32_t type;
    std::int32_t items;
  } dims[] = {{"Product", ORBIS_DIM_CODE, GSAMPLES_PRODUCTS},
              {"Store", ORBIS_DIM_CODE, GSAMPLES_STORES},
              {"Day", ORBIS_DIM_TIME_SERIES, GSAMPLES_DAYS}};
  std::vector<std::int32_t> items[3];
  for (std::int32_t d = 0; d < 3; ++d) {
    EXPECT_EQ(DimensionName(d), dims[d].name);
    std::int32_t type = -1;
    ASSERT_EQ(GOrbis_GetDimensionType(h_, d, &type), STATUS_OK);
    EXPECT_EQ(type, dims[d].type);
    items[d] = Items(d);
    ASSERT_EQ(items[d].size(), static_cast<std::size_t>(dims[d].items)) << dims[d].name;
  }
  // Codes are numbered from 1, so store slot 99 carries S100.
  EXPECT_EQ(Code(0, items[0][0]), "P001");
  EXPECT_EQ(Code(1, items[1][99]), "S100");
  const std::vector<JulianDay> days = Dates(2);
  EXPECT_EQ(days.front(), Day(2018, 1, 1));
  // One item for each consecutive day, with no gaps.
  EXPECT_EQ(days.back(), Day(2018, 1, 1) + GSAMPLES_DAYS - 1);

  // Cells scattered over the whole table, the first and the last among them.
  constexpr std::int32_t kCells = 20000;
  std::vector<std::int32_t> at[3];
  std::vector<std::vector<std::int32_t>> cells(3);
  // Each index wraps with % into its dimension. The i / 100 term moves the store index by one more
  // every 100 cells, and cell 0 is (0, 0, 0), the first cell. The at vectors keep the positions
  // for the formula functions; the cells vectors hold the matching slots.
  for (std::int32_t i = 0; i < kCells; ++i) {
    const std::int32_t index[3] = {(i * 37) % GSAMPLES_PRODUCTS, (i * 91 + i / 100) % GSAMPLES_STORES,
                                   (i * 7919) % GSAMPLES_DAYS};
    for (std::int32_t d = 0; d < 3; ++d) {
      at[d].push_back(index[d]);
      cells[static_cast<std::size_t>(d)].push_back(items[d][static_cast<std::size_t>(index[d])]);
    }
  }
  // The last sampled cell is replaced by the table's last cell, the last item of each dimension.
  for (std::int32_t d = 0; d < 3; ++d) {
    at[d].back() = dims[d].items - 1;
    cells[static_cast<std::size_t>(d)].back() = items[d].back();
  }
  std::vector<double> values;
  std::vector<std::uint8_t> flags;
  ReadCells(cells, &values, &flags);
  std::int32_t missing = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bool gap = GSamples_LargeMissing(at[0][i], at[1][i], at[2][i]);
    ASSERT_EQ(flags[i], gap ? 1 : 0) << i;
    // Here even gap cells must read exactly the formula value.
    ASSERT_EQ(values[i], GSamples_LargeValue(at[0][i], at[1][i], at[2][i])) << i;
    // Every value is a whole number below 20000.
    ASSERT_LT(values[i], 20000.0);
    ASSERT_EQ(values[i], std::floor(values[i]));
    missing += gap ? 1 : 0;
  }
  // About one in a thousand.
  EXPECT_GT(missing, 5);
  EXPECT_LT(missing, 50);
}

TEST_F(SamplegenTest, MakeRefusesAnExistingFile) {
  testenv::WriteFile(Path("population.qxt"), "not a table");
  // The make must fail and leave the existing file's content unchanged.
  EXPECT_NE(GSamples_MakePopulation(Path("population.qxt")), STATUS_OK);
  EXPECT_EQ(testenv::ReadFile(Path("population.qxt")), "not a table");
}

TEST_F(SamplegenTest, WriteSamplesReplacesWholeFilesAndLeavesNothingElse) {
  // An old non-table file under the population name must be replaced. The second round then
  // replaces the first round's own output.
  testenv::WriteFile(Path(GSAMPLES_POPULATION_FILE), "an old file");
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(GSamples_WriteSamples(dir_, false), STATUS_OK) << round;
    std::vector<std::string> names;
    // Names are sorted before comparing, so the expected list is in sorted order. With false no
    // large table is written, and no other entries may remain.
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{GSAMPLES_MONTHLY_FILE, GSAMPLES_POPULATION_FILE}));
    for (const char* name : {GSAMPLES_POPULATION_FILE, GSAMPLES_MONTHLY_FILE}) {
      bool isTable = false;
      // A table file here shows that the old text file was replaced.
      ASSERT_EQ(GOrbis_IsTableFile(Path(name), &isTable), STATUS_OK);
      EXPECT_TRUE(isTable) << name;
    }
  }
  // The engine is left as it was: no table open.
  bool found = true;
  TableHandle h = ORBIS_NO_TABLE;
  // After WriteSamples no table is open under the population path.
  ASSERT_EQ(GOrbis_FindOpenTable(Path(GSAMPLES_POPULATION_FILE), &h, &found), STATUS_OK);
  EXPECT_FALSE(found);
}

TEST_F(SamplegenTest, WriteSamplesIntoAMissingFolderFailsCleanly) {
  const std::string missing = dir_ + "/no/such/folder";
  EXPECT_NE(GSamples_WriteSamples(missing, false), STATUS_OK);
  // The failed write must not create any part of the missing path.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/no"));
}

}  // namespace

namespace {

// What a run stopped part-way left (a map's private folder, a field file under its private name,
// a table's private folder) is removed by the next run of the tool, which leaves only the samples.
TEST(MksamplesTest, TheNextRunRemovesWhatAStoppedRunLeft) {
  // This test runs the tool as a separate process and does not use the fixture or the engine.
  const std::string dir = testenv::NewDir("mksamples");
  // Leftovers are planted under ".mkmap." and ".mksamples." names, a folder holding a file and
  // empty files with a journal beside them.
  std::filesystem::create_directory(dir + "/.mkmap.AbC123");
  testenv::WriteFile(dir + "/.mkmap.AbC123/country.qxt", "");
  std::filesystem::create_directory(dir + "/.mksamples.XyZ789");
  testenv::WriteFile(dir + "/.mksamples.person_age.qxd", "");
  testenv::WriteFile(dir + "/.mksamples.person_age.qxd-journal", "");
  // The tool's path and the folder are single-quoted for the shell, all output is discarded, and a
  // zero exit is required.
  const std::string command = std::string("'") + MARVIX_MKSAMPLES + "' '" + dir + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    // The lock file is exempt because the tool keeps it.
    if (name == ".mksamples.lock") continue;
    EXPECT_NE(name[0], '.') << name << " was left";
    if (entry.is_regular_file()) {
      // Every regular file must be non-empty, so the planted empty files must be gone.
      EXPECT_GT(entry.file_size(), 0u) << name;
    }
  }
  // The extract's field file that the planted private name stood in front of is now in place.
  EXPECT_TRUE(std::filesystem::exists(dir + "/person_age.qxd"));
}

}  // namespace
