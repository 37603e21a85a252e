// The sample tables: their shapes, their value formulas, and the engine calls that make them.
#include "samplegen.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "Jdate/jdate.h"
#include "Log/log.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbisgrp.h"
#include "memarr.h"

namespace {

// --- Shapes -------------------------------------------------------------------------------------

constexpr GSampleItem kRegions[GSAMPLES_REGIONS] = {
    {"R01", "Northern Highlands"}, {"R02", "Eastern Coast"},  {"R03", "Lakeland"},
    {"R04", "Southern Plains"},    {"R05", "Capital Region"}, {"R06", "Western Isles"},
    {"R07", "New Valley"},         {"R08", "Central Hills"},  {"R09", "Rivi\xE8re-Basse"},
    {"R10", "Metropolitan Area"},
};
// Indexed like kRegions. BuildPopulation stores each entry in the "Area" field of its region, and
// GSamples_RegionArea returns it, with 0 for an index outside 0 to 9.
constexpr std::int32_t kRegionArea[GSAMPLES_REGIONS] = {28450, 9120, 12780, 21330, 1580,
                                                        6940,  4310, 15260, 8870,  2410};
// Persons in 2001 and the yearly growth of each region.
constexpr double kRegionBase[GSAMPLES_REGIONS] = {1842000, 634500, 1215300, 452800, 2310600,
                                                  388900,  296400, 975200,  720100, 3104700};
// The growth compounds yearly in GSamples_PopulationValue as base times (1 + growth) to the power
// of the year index. For example, region 0 at year index 10 gives 1842000 × 1.004^10, about
// 1,917,000 before the age, sex and noise factors.
constexpr double kRegionGrowth[GSAMPLES_REGIONS] = {0.004, -0.003, 0.007, 0.001, 0.011,
                                                    -0.006, 0.015, 0.002, 0.005, 0.009};
// "New Valley" was founded in 2004: nothing was counted there before.
constexpr std::int32_t kNewRegion = 6;
// This is a year index, not a calendar year: with GSAMPLES_FIRST_YEAR 2001, index 3 is 2004, so
// indexes 0 to 2 of region 6 are missing.
constexpr std::int32_t kNewRegionFirstYear = 3;
// The last year's oldest group of "Metropolitan Area" is not counted yet.
constexpr std::int32_t kProvisionalRegion = 9;

// The order matters: GSamples_PopulationValue gives sex index 0 the kMaleShare of the age group
// and index 1 the rest.
constexpr GSampleItem kSexes[GSAMPLES_SEXES] = {{"M", "Male"}, {"F", "Female"}};

// The last group, index GSAMPLES_AGE_GROUPS - 1 ("65+"), is the one left missing for
// kProvisionalRegion in the last year.
constexpr GSampleItem kAgeGroups[GSAMPLES_AGE_GROUPS] = {
    {"0-14", "0 to 14 years"},  {"15-24", "15 to 24 years"}, {"25-34", "25 to 34 years"},
    {"35-44", "35 to 44 years"}, {"45-54", "45 to 54 years"}, {"55-64", "55 to 64 years"},
    {"65+", "65 years and over"},
};
// The share of each age group in 2001, how it drifts a year (the population ages), and the share
// of men in it.
constexpr double kAgeShare[GSAMPLES_AGE_GROUPS] = {0.17, 0.125, 0.13, 0.135, 0.14, 0.125, 0.175};
constexpr double kAgeDrift[GSAMPLES_AGE_GROUPS] = {-0.008, -0.004, 0.0, 0.0, 0.002, 0.006, 0.014};
// Women get 1 minus this share, so the two sexes of a group split its persons whole, before noise.
constexpr double kMaleShare[GSAMPLES_AGE_GROUPS] = {0.513, 0.510, 0.503, 0.499, 0.496, 0.488, 0.438};

// The index chooses the formula in GSamples_MonthlyValue's switch: 0 prices, 1 unemployment, 2
// retail, and any other index housing.
constexpr GSampleItem kSeries[GSAMPLES_SERIES] = {
    {"CPI", "Consumer price index"},
    {"UNEMP", "Unemployment rate"},
    {"RETAIL", "Retail sales"},
    {"HOUSING", "Housing starts"},
};
// Written to each series item's "Unit" text field, in kSeries order.
constexpr const char* kSeriesUnit[GSAMPLES_SERIES] = {"Index 2015=100", "Percent", "Million", "Thousand"};
// Used twice: GSamples_MonthlyValue rounds to these places, and BuildMonthly stores them as the
// item's decimals. The stored table therefore shows exactly the rounded value.
constexpr std::int32_t kSeriesDecimals[GSAMPLES_SERIES] = {1, 1, 0, 1};
// Indexed by month % 12. Month index 0 is January because the series start in January, so index
// 11, the 1.30 factor, is December.
constexpr double kRetailSeason[12] = {0.90, 0.88, 0.97, 0.98, 1.00, 0.99, 1.01, 1.02, 0.97, 1.00, 1.05, 1.30};

// --- The fixed noise ----------------------------------------------------------------------------

std::uint64_t Mix(std::uint64_t x) {
  // A fixed 64-bit scramble with no state, so the same input always gives the same output and
  // every build makes identical tables.
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// A number in [0, 1) fixed by the salt and three indexes.
double Unit(std::uint64_t salt, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d = 0) {
  // The salt seeds the hash and each index is folded in turn. Callers use salts 1 to 4 so that
  // population noise, monthly noise, large values and large missing flags do not share a stream
  // for the same indexes.
  std::uint64_t h = Mix(salt);
  for (const std::int32_t v : {a, b, c, d}) h = Mix(h ^ static_cast<std::uint32_t>(v));
  // The top 53 bits times 2^-53 are exactly representable, so the result is at least 0 and below
  // 1.
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

// Rounds half away from zero at the given places. For example, 101.25 with 1 decimal gives
// round(1012.5) = 1013, so the result is 101.3.
double RoundTo(double value, std::int32_t decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// A half-open range: 0 is inside and count is not.
bool Inside(std::int32_t value, std::int32_t count) { return value >= 0 && value < count; }

// --- Engine steps -------------------------------------------------------------------------------

// A code or geographic dimension at the end, with its items; items[i] receives the slot of list[i].
Status AddCodeDimension(TableHandle h, const char* name, const char* description, std::int32_t type,
                        std::span<const GSampleItem> list, std::vector<std::int32_t>* items) {
  // The current count is the index the new dimension gets, since it is inserted at the end.
  std::int32_t dimension = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(h, &dimension));
  GLOG_CHECK(GOrbis_InsertDimension(h, name, dimension));
  GLOG_CHECK(GOrbis_SetDimensionDescription(h, dimension, 0, description));
  // ORBIS_DIM_CODE is passed as the type for plain code dimensions and needs no call; others, such
  // as the geographic Region, are set here.
  if (type != ORBIS_DIM_CODE) GLOG_CHECK(GOrbis_SetDimensionType(h, dimension, type, 0));
  // The code index exists only while the items are added and is dropped before returning on
  // success. An early GLOG_CHECK return leaves it in place.
  GLOG_CHECK(GOrbis_BuildCodeIndex(h, dimension));
  items->clear();
  for (const GSampleItem& each : list) {
    // The slot the engine returns is kept per list entry; callers index items by list position,
    // never assuming slot equals position.
    std::int32_t item = -1;
    GLOG_CHECK(GOrbis_AddItem(h, dimension, each.code, &item));
    items->push_back(item);
  }
  GLOG_CHECK(GOrbis_DropCodeIndex(h, dimension));
  return STATUS_OK;
}

// The text field "Name" with each item's label; *field is its number.
Status AddLabels(TableHandle h, std::int32_t dimension, std::span<const GSampleItem> list,
                 const std::vector<std::int32_t>& items, std::int32_t* field) {
  GLOG_CHECK(GOrbis_AddField(h, dimension, "Name", ORBIS_FIELD_TEXT, field));
  // items must come from AddCodeDimension with the same list, so items[i] is the slot whose label
  // is list[i].label.
  for (std::size_t i = 0; i < list.size(); ++i) GLOG_CHECK(GOrbis_SetItemFieldText(h, dimension, *field, items[i], list[i].label));
  return STATUS_OK;
}

// The time series at the end: one item a period from the first day on, each period starting
// where next(previous start) says.
template <class NextDay>
Status AddSeriesDimension(TableHandle h, const char* name, const char* description, std::int32_t periodicity,
                          JulianDay first, std::int32_t count, NextDay next, std::vector<std::int32_t>* items) {
  std::int32_t dimension = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(h, &dimension));
  GLOG_CHECK(GOrbis_InsertDimension(h, name, dimension));
  GLOG_CHECK(GOrbis_SetDimensionDescription(h, dimension, 0, description));
  GLOG_CHECK(GOrbis_SetDimensionType(h, dimension, ORBIS_DIM_TIME_SERIES, periodicity));
  items->clear();
  // next is called after every item, including the last, so it must accept the day after the final
  // period without failing.
  JulianDay day = first;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t item = -1;
    GLOG_CHECK(GOrbis_AddDateItem(h, dimension, day, &item));
    items->push_back(item);
    day = next(day);
  }
  return STATUS_OK;
}

// The conversion's status is discarded, so callers must pass valid dates.
JulianDay FirstOfMonth(std::int32_t year, std::int32_t month) {
  JulianDay day = 0;
  (void)GJdate_ToDayNumber(&day, year, month, 1);
  return day;
}

// Works from any day in a month. For example, a day in December 2011 gives month 12 and returns 1
// January 2012; a day in March gives 1 April.
JulianDay NextMonth(JulianDay day) {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t dayOfMonth = 0;
  (void)GJdate_FromDayNumber(day, &year, &month, &dayOfMonth);
  return month == 12 ? FirstOfMonth(year + 1, 1) : FirstOfMonth(year, month + 1);
}

// Cells gathered for one GOrbis_WriteCellsAt call.
class CellBatch {
 public:
  // One item list per dimension; items_[d][k] is cell k's item in dimension d.
  explicit CellBatch(std::int32_t dimensions) : items_(static_cast<std::size_t>(dimensions)) {}

  void Reserve(std::size_t count) {
    for (auto& list : items_) list.reserve(count);
    values_.reserve(count);
    flags_.reserve(count);
  }
  // cell must name exactly one item per dimension, in dimension order: a longer list would index
  // past items_. A missing cell stores value 0 with flag 1.
  void Add(std::initializer_list<std::int32_t> cell, double value, bool missing) {
    std::size_t d = 0;
    for (const std::int32_t item : cell) items_[d++].push_back(item);
    values_.push_back(missing ? 0.0 : value);
    flags_.push_back(missing ? 1 : 0);
  }
  std::size_t Count() const { return values_.size(); }

  // Stores the cells and empties the batch.
  Status Write(TableHandle h) {
    // An empty batch makes no engine call, so Write may be called with nothing added.
    if (values_.empty()) return STATUS_OK;
    std::vector<const std::int32_t*> lists;
    // The pointers are taken only now, after all additions, so no later push_back can move the
    // arrays under them.
    for (const auto& list : items_) lists.push_back(list.data());
    GLOG_CHECK(GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(values_.size()), lists.data(), values_.data(),
                                   flags_.data()));
    // clear keeps each vector's capacity, so BuildLarge's per-product batches reuse the memory
    // reserved once.
    for (auto& list : items_) list.clear();
    values_.clear();
    flags_.clear();
    return STATUS_OK;
  }

 private:
  std::vector<std::vector<std::int32_t>> items_;
  std::vector<double> values_;
  std::vector<std::uint8_t> flags_;
};

// --- The tables ---------------------------------------------------------------------------------

constexpr GSamplePopulationTexts kPopulationTexts[] = {
    {1, "Population by region, sex and age", "Persons living in the country at 1 January of each year.",
     "Region", "Region of residence", "Ten regions; R07 was founded in 2004.", "The sum of the ten regions."},
    {2, "Population par r\xE9gion, sexe et \xE2ge", "Personnes r\xE9sidant dans le pays au 1er janvier de chaque ann\xE9" "e.",
     "R\xE9gion", "R\xE9gion de r\xE9sidence", "Dix r\xE9gions ; R07 a \xE9t\xE9 cr\xE9\xE9" "e en 2004.",
     "La somme des dix r\xE9gions."},
    {3, "Bev\xF6lkerung nach Region, Geschlecht und Alter",
     "Im Land wohnhafte Personen am 1. Januar jedes Jahres.", "Region", "Wohnregion",
     "Zehn Regionen; R07 wurde 2004 gegr\xFCndet.", "Die Summe der zehn Regionen."},
};

// The languages, texts and notes of the population table, and "Total" as the regions' sum.
Status AddPopulationTexts(TableHandle h, const std::vector<std::int32_t>& regions) {
  // regionList ended with "Total", so the last slot is its item.
  const std::int32_t total = regions.back();
  // regions.data() with a count of GSAMPLES_REGIONS passes the first ten slots, which excludes
  // "Total" itself.
  GLOG_CHECK(GOrbis_DefineGroup(h, 0, total, 1, GSAMPLES_REGIONS, regions.data(), 1));
  for (const GSamplePopulationTexts& t : kPopulationTexts) {
    GLOG_CHECK(GOrbis_AddLanguage(h, t.language));
    GLOG_CHECK(GOrbis_SetTableTitle(h, t.language, t.title));
    GLOG_CHECK(GOrbis_SetTableNotes(h, t.language, t.tableNotes));
    GLOG_CHECK(GOrbis_SetDimensionName(h, 0, t.language, t.regionName));
    GLOG_CHECK(GOrbis_SetDimensionDescription(h, 0, t.language, t.regionDescription));
    GLOG_CHECK(GOrbis_SetDimensionNotes(h, 0, t.language, t.regionNotes));
    GLOG_CHECK(GOrbis_SetItemNote(h, 0, t.language, total, t.totalNote));
  }
  // The first text set, English (language 1), becomes the view language.
  GLOG_CHECK(GOrbis_SetViewLanguage(h, kPopulationTexts[0].language));
  return STATUS_OK;
}

Status BuildPopulation(TableHandle h) {
  try {
    std::vector<std::int32_t> regions;
    std::vector<std::int32_t> sexes;
    std::vector<std::int32_t> ages;
    std::vector<std::int32_t> years;
    // "Total" is a summed group of the regions; its cells are written as their sums.
    std::vector<GSampleItem> regionList(std::begin(kRegions), std::end(kRegions));
    // Appended last, "Total" becomes item GSAMPLES_REGIONS in list order and is labelled by
    // AddLabels like the regions.
    regionList.push_back({GSAMPLES_TOTAL_CODE, "Total"});
    GLOG_CHECK(AddCodeDimension(h, "Region", "Region of residence", ORBIS_DIM_GEOGRAPHIC, regionList, &regions));
    GLOG_CHECK(AddCodeDimension(h, "Sex", "Sex", ORBIS_DIM_CODE, kSexes, &sexes));
    GLOG_CHECK(AddCodeDimension(h, "Age", "Age group in completed years", ORBIS_DIM_CODE, kAgeGroups, &ages));
    // A periodicity of 1 marks a yearly series. The lambda jumps from any day to 1 January of the
    // next year, giving 2001 to 2020.
    GLOG_CHECK(AddSeriesDimension(h, "Year", "Calendar year, population at 1 January", 1,
                                  FirstOfMonth(GSAMPLES_FIRST_YEAR, 1), GSAMPLES_YEARS,
                                  [](JulianDay day) {
                                    std::int32_t y = 0, m = 0, d = 0;
                                    (void)GJdate_FromDayNumber(day, &y, &m, &d);
                                    return FirstOfMonth(y + 1, 1);
                                  },
                                  &years));
    // Name fields for Region, Sex and Age only; Year items are dates and get no label field.
    std::int32_t names[3] = {};
    GLOG_CHECK(AddLabels(h, 0, regionList, regions, &names[0]));
    GLOG_CHECK(AddLabels(h, 1, kSexes, sexes, &names[1]));
    GLOG_CHECK(AddLabels(h, 2, kAgeGroups, ages, &names[2]));
    std::int32_t area = 0;
    GLOG_CHECK(GOrbis_AddField(h, 0, "Area", ORBIS_FIELD_LONG, &area));
    for (std::int32_t r = 0; r < GSAMPLES_REGIONS; ++r)
      GLOG_CHECK(GOrbis_SetItemFieldInt(h, 0, area, regions[static_cast<std::size_t>(r)], kRegionArea[r]));
    GLOG_CHECK(AddPopulationTexts(h, regions));
    // The stored view labels the items by their names in every language.
    for (std::int32_t d = 0; d < 3; ++d) {
      for (const GSamplePopulationTexts& t : kPopulationTexts) GLOG_CHECK(GOrbis_SetLabelField(h, d, t.language, names[d]));
    }

    GLOG_CHECK(GOrbis_SetMissingMode(h, 1, 0));
    CellBatch cells(4);
    // 11 × 2 × 7 × 20 = 3080 cells, written in one batch.
    cells.Reserve(static_cast<std::size_t>(GSAMPLES_REGIONS + 1) * GSAMPLES_SEXES * GSAMPLES_AGE_GROUPS *
                  GSAMPLES_YEARS);
    // The bound is inclusive: the last pass, r == GSAMPLES_REGIONS, writes the "Total" row.
    for (std::int32_t r = 0; r <= GSAMPLES_REGIONS; ++r) {
      for (std::int32_t s = 0; s < GSAMPLES_SEXES; ++s) {
        for (std::int32_t a = 0; a < GSAMPLES_AGE_GROUPS; ++a) {
          for (std::int32_t y = 0; y < GSAMPLES_YEARS; ++y) {
            const bool total = r == GSAMPLES_REGIONS;
            const double value = total ? GSamples_PopulationTotal(s, a, y) : GSamples_PopulationValue(r, s, a, y);
            // "Total" is never missing. Missing regional cells return 0 from
            // GSamples_PopulationValue, so they add nothing to its sum.
            const bool missing = !total && GSamples_PopulationMissing(r, s, a, y);
            cells.Add({regions[static_cast<std::size_t>(r)], sexes[static_cast<std::size_t>(s)],
                       ages[static_cast<std::size_t>(a)], years[static_cast<std::size_t>(y)]},
                      value, missing);
          }
        }
      }
    }
    GLOG_CHECK(cells.Write(h));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status BuildMonthly(TableHandle h) {
  try {
    std::vector<std::int32_t> series;
    std::vector<std::int32_t> months;
    GLOG_CHECK(AddCodeDimension(h, "Series", "Economic indicator", ORBIS_DIM_CODE, kSeries, &series));
    GLOG_CHECK(AddSeriesDimension(h, "Month", "Reference month", 12, FirstOfMonth(GSAMPLES_FIRST_MONTH_YEAR, 1),
                                  GSAMPLES_MONTHS, NextMonth, &months));
    std::int32_t names = 0;
    GLOG_CHECK(AddLabels(h, 0, kSeries, series, &names));
    GLOG_CHECK(GOrbis_SetLabelField(h, 0, 0, names));  // the stored view shows the names
    std::int32_t unit = 0;
    GLOG_CHECK(GOrbis_AddField(h, 0, "Unit", ORBIS_FIELD_TEXT, &unit));
    // The engine's decimals array is indexed by item slot. It is sized to the allocated slot
    // count, which may exceed the four items, and filled with 0 before the series get their
    // places.
    MemArray<std::uint8_t> decimals;
    std::int32_t slots = 0;
    GLOG_CHECK(GOrbis_GetAllocatedItemCount(h, 0, &slots));
    const std::uint8_t none = 0;
    GLOG_CHECK(decimals.AssignCopies(static_cast<std::uint32_t>(slots), &none));
    for (std::int32_t s = 0; s < GSAMPLES_SERIES; ++s) {
      const std::int32_t item = series[static_cast<std::size_t>(s)];
      GLOG_CHECK(GOrbis_SetItemFieldText(h, 0, unit, item, kSeriesUnit[s]));
      const auto places = static_cast<std::uint8_t>(kSeriesDecimals[s]);
      GLOG_CHECK(decimals.Set(static_cast<std::uint32_t>(item), &places));
    }
    GLOG_CHECK(GOrbis_SetDecimalsFromArray(h, 0, &decimals));

    GLOG_CHECK(GOrbis_SetMissingMode(h, 1, 0));
    CellBatch cells(2);
    // 4 × 120 = 480 cells in one batch.
    cells.Reserve(static_cast<std::size_t>(GSAMPLES_SERIES) * GSAMPLES_MONTHS);
    for (std::int32_t s = 0; s < GSAMPLES_SERIES; ++s) {
      for (std::int32_t m = 0; m < GSAMPLES_MONTHS; ++m) {
        cells.Add({series[static_cast<std::size_t>(s)], months[static_cast<std::size_t>(m)]},
                  GSamples_MonthlyValue(s, m), GSamples_MonthlyMissing(s, m));
      }
    }
    GLOG_CHECK(cells.Write(h));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status BuildLarge(TableHandle h) {
  try {
    std::vector<GSampleItem> products;
    std::vector<GSampleItem> stores;
    std::vector<std::string> codes;
    // products and stores keep c_str pointers into codes, so codes must live until the dimensions
    // are built. Up to 999 items, code[8] holds the form "P999" plus its terminator.
    codes.reserve(GSAMPLES_PRODUCTS + GSAMPLES_STORES);
    char code[8];
    for (std::int32_t i = 1; i <= GSAMPLES_PRODUCTS; ++i) {
      std::snprintf(code, sizeof code, "P%03d", static_cast<int>(i));
      codes.emplace_back(code);
    }
    for (std::int32_t i = 1; i <= GSAMPLES_STORES; ++i) {
      std::snprintf(code, sizeof code, "S%03d", static_cast<int>(i));
      codes.emplace_back(code);
    }
    // The labels are empty; unlike the other tables, this one adds no "Name" field.
    for (std::int32_t i = 0; i < GSAMPLES_PRODUCTS; ++i) products.push_back({codes[static_cast<std::size_t>(i)].c_str(), ""});
    for (std::int32_t i = 0; i < GSAMPLES_STORES; ++i)
      stores.push_back({codes[static_cast<std::size_t>(GSAMPLES_PRODUCTS + i)].c_str(), ""});
    std::vector<std::int32_t> productItems;
    std::vector<std::int32_t> storeItems;
    std::vector<std::int32_t> dayItems;
    GLOG_CHECK(AddCodeDimension(h, "Product", "Product sold", ORBIS_DIM_CODE, products, &productItems));
    GLOG_CHECK(AddCodeDimension(h, "Store", "Store", ORBIS_DIM_CODE, stores, &storeItems));
    // A daily series of 1000 days from 1 January 2018; the lambda steps one day number at a time.
    GLOG_CHECK(AddSeriesDimension(h, "Day", "Day of sale", 365, FirstOfMonth(GSAMPLES_FIRST_DAY_YEAR, 1), GSAMPLES_DAYS,
                                  [](JulianDay day) { return day + 1; }, &dayItems));

    GLOG_CHECK(GOrbis_SetMissingMode(h, 1, 0));
    // One product (100 x 1000 cells) a call: a run of whole data blocks.
    CellBatch cells(3);
    // 100 stores × 1000 days = 100,000 cells per product. Writing after each product keeps at most
    // that many in memory instead of all 10^7.
    cells.Reserve(static_cast<std::size_t>(GSAMPLES_STORES) * GSAMPLES_DAYS);
    for (std::int32_t p = 0; p < GSAMPLES_PRODUCTS; ++p) {
      for (std::int32_t s = 0; s < GSAMPLES_STORES; ++s) {
        for (std::int32_t d = 0; d < GSAMPLES_DAYS; ++d) {
          cells.Add({productItems[static_cast<std::size_t>(p)], storeItems[static_cast<std::size_t>(s)],
                     dayItems[static_cast<std::size_t>(d)]},
                    GSamples_LargeValue(p, s, d), GSamples_LargeMissing(p, s, d));
        }
      }
      GLOG_CHECK(cells.Write(h));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Starts the engine, creates the table, lets build fill it and closes it. On failure the table is
// closed and deleted, so no half-made table is left at the path.
Status MakeTable(const std::string& path, Status (*build)(TableHandle)) {
  GLOG_CHECK(GOrbis_StartEngineNoStatus());
  TableHandle h = ORBIS_NO_TABLE;
  // If creation fails, h stays ORBIS_NO_TABLE and the cleanup below skips the delete.
  Status st = GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG);
  // Each step runs only if every earlier one succeeded, so st holds the first failure.
  if (st == STATUS_OK) st = build(h);
  if (st == STATUS_OK) st = GOrbis_CloseTable(&h);
  if (st != STATUS_OK) {
    (void)GLOG_TRACE(st);
    if (h != ORBIS_NO_TABLE) (void)GOrbis_CloseAndDeleteTable(&h);
  }
  // The engine is stopped on every path after a successful start. A stop failure is reported only
  // when nothing failed before, so the first error is the one returned.
  const Status stopped = GOrbis_StopEngine();
  if (st == STATUS_OK && stopped != STATUS_OK) return GLOG_TRACE(stopped);
  return st;
}

// Makes one sample in a private folder inside folder and renames it over folder/name.
Status WriteOne(const std::string& folder, const char* name, Status (*make)(const std::string&)) {
  // mkdtemp replaces the trailing XXXXXX in place. Making the work folder inside folder keeps the
  // later rename within one file system.
  std::string work = folder + "/.mksamples.XXXXXX";
  if (::mkdtemp(work.data()) == nullptr) return GLOG_TRACE_SYSTEM(errno);
  const std::string made = work + "/" + name;
  Status st = make(made);
  // rename replaces an existing file at the target, so a reader sees either the old file or the
  // finished table.
  if (st == STATUS_OK && std::rename(made.c_str(), (folder + "/" + name).c_str()) != 0) st = GLOG_TRACE_SYSTEM(errno);
  // The half-made file is removed so that rmdir below can remove the now empty work folder.
  if (st != STATUS_OK) (void)::unlink(made.c_str());
  // A failure to remove the work folder is reported only when the table itself was written.
  if (::rmdir(work.c_str()) != 0 && st == STATUS_OK) st = GLOG_TRACE_SYSTEM(errno);
  return st;
}

}  // namespace

// --- Shapes and values ----------------------------------------------------------------------------

std::span<const GSampleItem> GSamples_Regions() { return kRegions; }
std::span<const GSamplePopulationTexts> GSamples_PopulationTexts() { return kPopulationTexts; }
std::span<const GSampleItem> GSamples_Sexes() { return kSexes; }
std::span<const GSampleItem> GSamples_AgeGroups() { return kAgeGroups; }
std::span<const GSampleItem> GSamples_Series() { return kSeries; }

// An out-of-range region gives 0 rather than reading past the table.
std::int32_t GSamples_RegionArea(std::int32_t region) { return Inside(region, GSAMPLES_REGIONS) ? kRegionArea[region] : 0; }

const char* GSamples_SeriesUnit(std::int32_t series) { return Inside(series, GSAMPLES_SERIES) ? kSeriesUnit[series] : ""; }

std::int32_t GSamples_SeriesDecimals(std::int32_t series) {
  return Inside(series, GSAMPLES_SERIES) ? kSeriesDecimals[series] : 0;
}

// Worked example for region 0, sex 0, age 0, year 0: 1842000 × 0.17 × 0.513 = 160,640.8, and the
// noise moves this by at most ±1% before rounding to whole persons.
double GSamples_PopulationValue(std::int32_t region, std::int32_t sex, std::int32_t age, std::int32_t year) {
  if (!Inside(region, GSAMPLES_REGIONS) || !Inside(sex, GSAMPLES_SEXES) || !Inside(age, GSAMPLES_AGE_GROUPS) ||
      !Inside(year, GSAMPLES_YEARS))
    return 0.0;
  // Missing cells return 0, which is both the stored value and their share of the total.
  if (GSamples_PopulationMissing(region, sex, age, year)) return 0.0;
  const double persons = kRegionBase[region] * std::pow(1.0 + kRegionGrowth[region], year);
  const double share = kAgeShare[age] * (1.0 + kAgeDrift[age] * year);
  const double sexShare = sex == 0 ? kMaleShare[age] : 1.0 - kMaleShare[age];
  // Unit lies in [0, 1), so noise lies in [0.99, 1.01) and is fixed by salt 1 and the four
  // indexes.
  const double noise = 1.0 + 0.02 * (Unit(1, region, sex, age, year) - 0.5);
  return std::round(persons * share * sexShare * noise);
}

bool GSamples_PopulationMissing(std::int32_t region, std::int32_t sex, std::int32_t age, std::int32_t year) {
  if (region == kNewRegion && year < kNewRegionFirstYear) return true;
  // Only one cell per sex is provisional: region 9, age group 6 ("65+"), year index 19 (2020).
  return region == kProvisionalRegion && age == GSAMPLES_AGE_GROUPS - 1 && year == GSAMPLES_YEARS - 1;
}

// Relies on GSamples_PopulationValue returning 0 for missing cells, so the sum covers only present
// cells, as BuildPopulation writes it.
double GSamples_PopulationTotal(std::int32_t sex, std::int32_t age, std::int32_t year) {
  double sum = 0.0;
  for (std::int32_t r = 0; r < GSAMPLES_REGIONS; ++r) sum += GSamples_PopulationValue(r, sex, age, year);
  return sum;
}

double GSamples_MonthlyValue(std::int32_t series, std::int32_t month) {
  if (!Inside(series, GSAMPLES_SERIES) || !Inside(month, GSAMPLES_MONTHS)) return 0.0;
  if (GSamples_MonthlyMissing(series, month)) return 0.0;
  // u lies in [-0.5, 0.5) and is fixed per series and month by salt 2.
  const double u = Unit(2, series, month, 0) - 0.5;
  // The angle is 0 in January and advances by 30° a month, repeating every year.
  const double season = 2.0 * std::numbers::pi * (month % 12) / 12.0;
  double value = 0.0;
  switch (series) {
    case 0:  // prices, 2015 = 100
      // Month index 48 is January 2015, where the trend factor is 1, so the index sits near 100 in
      // 2015.
      value = 100.0 * std::pow(1.0015, month - 48) * (1.0 + 0.002 * std::sin(season)) + 0.1 * u;
      break;
    case 1:  // unemployment falls slowly, higher in winter
      // For example, month 0 gives 8.2 + 0.35 = 8.55, plus up to ±0.1 of noise; the cosine makes
      // January the peak.
      value = 8.2 - 0.03 * month + 0.35 * std::cos(season) + 0.2 * u;
      break;
    case 2:  // sales grow, December is the best month
      // For example, December 2011 (month 11) gives 4200 × 1.0025^11 × 1.30 ≈ 5612, within ±1% of
      // noise.
      value = 4200.0 * std::pow(1.0025, month) * kRetailSeason[month % 12] * (1.0 + 0.02 * u);
      break;
    default:  // building peaks in spring and summer
      // The sine peaks where season − π/3 = π/2, that is at month % 12 = 5, June.
      value = 16.0 + 0.04 * month + 5.0 * std::sin(season - std::numbers::pi / 3.0) + 1.5 * u;
      break;
  }
  // This rounding makes the returned value equal to what the table shows with its stored decimals.
  return RoundTo(value, kSeriesDecimals[series]);
}

bool GSamples_MonthlyMissing(std::int32_t series, std::int32_t month) {
  // Retail sales were not collected in April 2013; the latest two months of housing starts are
  // not published yet.
  if (series == 2 && month == 27) return true;
  // With 120 months, these are indexes 118 and 119, November and December 2020.
  return series == 3 && month >= GSAMPLES_MONTHS - 2;
}

double GSamples_LargeValue(std::int32_t product, std::int32_t store, std::int32_t day) {
  if (GSamples_LargeMissing(product, store, day)) return 0.0;
  // floor of [0, 1) × 20000 gives whole numbers from 0 to 19999.
  return std::floor(Unit(3, product, store, day) * 20000.0);
}

bool GSamples_LargeMissing(std::int32_t product, std::int32_t store, std::int32_t day) {
  // Salt 4 keeps the missing flag independent of the value drawn with salt 3; about one cell in a
  // thousand falls below 0.001.
  return Unit(4, product, store, day) < 0.001;
}

// --- Making them ----------------------------------------------------------------------------------

Status GSamples_MakePopulation(const std::string& path) { return MakeTable(path, BuildPopulation); }
Status GSamples_MakeMonthly(const std::string& path) { return MakeTable(path, BuildMonthly); }
Status GSamples_MakeLarge(const std::string& path) { return MakeTable(path, BuildLarge); }

Status GSamples_WriteSamples(const std::string& folder, bool large) {
  // The files are written in order, and a failure returns at once. Files already replaced stay
  // replaced, and later ones keep their old contents.
  GLOG_CHECK(WriteOne(folder, GSAMPLES_POPULATION_FILE, GSamples_MakePopulation));
  GLOG_CHECK(WriteOne(folder, GSAMPLES_MONTHLY_FILE, GSamples_MakeMonthly));
  // large.qxt, with 10^7 cells, is made only on request.
  if (large) GLOG_CHECK(WriteOne(folder, GSAMPLES_LARGE_FILE, GSamples_MakeLarge));
  return STATUS_OK;
}
