// Sample tables, made through the engine's public calls, for the tests and for trying the program.
//
//   population.qxt  persons by Region (geographic: ten regions and "Total"), Sex (M, F), Age (seven
//                   groups, 0-14 to 65+) and Year (a yearly time series, 2001 to 2020). Each item
//                   has a "Name" label; regions also carry their "Area" in square kilometres. The
//                   item "Total" holds, per cell, the sum of the regions' present cells. A few
//                   regional cells are missing (a region founded in 2004, a provisional last year).
//   monthly.qxt     four economic Series by Month (a monthly time series, January 2011 to December
//                   2020: 120 months), with "Name" and "Unit" labels and decimals per series; the
//                   latest figures of one series are missing.
//   large.qxt       Product (100) x Store (100) x Day (a daily time series of 1000 days): 10^7
//                   cells of whole-number counts below 20,000, about one in a thousand missing.
//
// The values come from fixed formulas (GSamples_*Value) with a fixed hash for the noise, so every
// build makes the same tables; callers that check a table compare it with the formulas.
//
// The population table is in English, French and German (GSamples_PopulationTexts): its title,
// table notes, the Region dimension's name, description and notes, and the notes of "Total".
// "Total" is a summed group of the ten regions; its cells are written as the sums.
//
// Each Make call starts the engine for itself (the start is counted, so a caller's engine and its
// open tables are left alone) and stops it again. The table is created at the path, which must
// not exist (5010); a failure closes and deletes the half-made table and returns the traced
// status. One thread, as the engine.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Log/status.h"

// File names of the samples in a samples folder.
inline constexpr const char* GSAMPLES_POPULATION_FILE = "population.qxt";
inline constexpr const char* GSAMPLES_MONTHLY_FILE = "monthly.qxt";
inline constexpr const char* GSAMPLES_LARGE_FILE = "large.qxt";

// A code and its label.
struct GSampleItem {
  const char* code;
  const char* label;
};

// --- population.qxt ---------------------------------------------------------------------------
// Dimensions in order: "Region" (geographic), "Sex", "Age", "Year" (time series, yearly).
inline constexpr std::int32_t GSAMPLES_REGIONS = 10;  // the regions; "Total" is item 10
inline constexpr std::int32_t GSAMPLES_SEXES = 2;
inline constexpr std::int32_t GSAMPLES_AGE_GROUPS = 7;
inline constexpr std::int32_t GSAMPLES_YEARS = 20;
inline constexpr std::int32_t GSAMPLES_FIRST_YEAR = 2001;
inline constexpr const char* GSAMPLES_TOTAL_CODE = "Total";

// The ten regions (codes R01 to R10 with their names), the sexes and the age groups, in item order.
std::span<const GSampleItem> GSamples_Regions();
std::span<const GSampleItem> GSamples_Sexes();
std::span<const GSampleItem> GSamples_AgeGroups();
// The area of a region in square kilometres (the "Area" field).
std::int32_t GSamples_RegionArea(std::int32_t region);
// The persons of a regional cell (region 0 to 9, sex, age group, year 0 to 19), and whether the
// cell is missing (then it is stored as missing with the value 0).
double GSamples_PopulationValue(std::int32_t region, std::int32_t sex, std::int32_t age, std::int32_t year);
bool GSamples_PopulationMissing(std::int32_t region, std::int32_t sex, std::int32_t age, std::int32_t year);
// The "Total" cell: the sum of the present regional cells (never missing).
double GSamples_PopulationTotal(std::int32_t sex, std::int32_t age, std::int32_t year);

// The texts of the population table in one of its languages (English first).
struct GSamplePopulationTexts {
  std::int32_t language;
  const char* title;
  const char* tableNotes;
  const char* regionName;
  const char* regionDescription;
  const char* regionNotes;
  const char* totalNote;
};
std::span<const GSamplePopulationTexts> GSamples_PopulationTexts();

// --- monthly.qxt ------------------------------------------------------------------------------
// Dimensions in order: "Series", "Month" (time series, monthly).
inline constexpr std::int32_t GSAMPLES_SERIES = 4;
inline constexpr std::int32_t GSAMPLES_MONTHS = 120;
inline constexpr std::int32_t GSAMPLES_FIRST_MONTH_YEAR = 2011;  // the series start in January

std::span<const GSampleItem> GSamples_Series();
// The "Unit" label and the decimals of a series.
const char* GSamples_SeriesUnit(std::int32_t series);
std::int32_t GSamples_SeriesDecimals(std::int32_t series);
double GSamples_MonthlyValue(std::int32_t series, std::int32_t month);
bool GSamples_MonthlyMissing(std::int32_t series, std::int32_t month);

// --- large.qxt --------------------------------------------------------------------------------
// Dimensions in order: "Product" (P001 ...), "Store" (S001 ...), "Day" (time series, daily, from
// 1 January 2018).
inline constexpr std::int32_t GSAMPLES_PRODUCTS = 100;
inline constexpr std::int32_t GSAMPLES_STORES = 100;
inline constexpr std::int32_t GSAMPLES_DAYS = 1000;
inline constexpr std::int32_t GSAMPLES_FIRST_DAY_YEAR = 2018;

double GSamples_LargeValue(std::int32_t product, std::int32_t store, std::int32_t day);
bool GSamples_LargeMissing(std::int32_t product, std::int32_t store, std::int32_t day);

// --- Making them ------------------------------------------------------------------------------

[[nodiscard]] Status GSamples_MakePopulation(const std::string& path);
[[nodiscard]] Status GSamples_MakeMonthly(const std::string& path);
[[nodiscard]] Status GSamples_MakeLarge(const std::string& path);

// Writes population.qxt and monthly.qxt (and large.qxt when large is set) into the existing
// folder, replacing files of those names. Each table is made in a private folder created inside
// the folder and then renamed over its target, so a target is either the old file or the whole new
// table, never a half-made one; the private folder is removed whatever happens.
[[nodiscard]] Status GSamples_WriteSamples(const std::string& folder, bool large);
