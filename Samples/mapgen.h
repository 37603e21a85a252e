// The map of the sample country, made through the engine's map objects, and its link from the
// population table.
//
// country.qxt is a table whose dimension "Region" lists the map objects by code: the ten regions
// of population.qxt (R01 to R10) with the same codes, "Total" (the country map), four cities and
// the four districts of the metropolitan area, labelled by their "Name". Each item's map index is
// its own place on the maps, and its cell holds the object's area in square kilometres (a region's
// "Area", their sum for the country, a district's from its rectangle; missing for a city), so the
// file opened alone shows its maps with numbers. The country map holds every
// region as an area and every city as a symbol; "Metropolitan Area" has a map of its own with
// its districts, and it lies in a hole of "Capital Region". "Western Isles" is three islands.
// Each region's area in map units is GSAMPLES_MAP_UNITS_PER_KM2 times its "Area" field (to
// within rounding), and neighbouring regions share their border points exactly.
//
// Like the table generators, each call starts the engine for itself and stops it again.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"

inline constexpr const char* GSAMPLES_MAP_FILE = "country.qxt";
inline constexpr std::int32_t GSAMPLES_MAP_UNITS_PER_KM2 = 5000;
// Items of the map file's dimension 0 after the regions (0 to 9).
inline constexpr std::int32_t GSAMPLES_MAP_COUNTRY = 10;     // "Total": the country map
inline constexpr std::int32_t GSAMPLES_MAP_FIRST_CITY = 11;  // four cities
inline constexpr std::int32_t GSAMPLES_MAP_CITIES = 4;
inline constexpr std::int32_t GSAMPLES_MAP_FIRST_DISTRICT = 15;  // four districts
inline constexpr std::int32_t GSAMPLES_MAP_DISTRICTS = 4;
inline constexpr std::int32_t GSAMPLES_MAP_SUBMAP_REGION = 9;    // "Metropolitan Area"
inline constexpr std::int32_t GSAMPLES_MAP_HOLED_REGION = 4;     // "Capital Region"
inline constexpr std::int32_t GSAMPLES_MAP_ISLANDS_REGION = 5;   // "Western Isles"

// Makes the map file at path (which must not exist).
[[nodiscard]] Status GSamples_MakeMap(const std::string& path);
// Links dimension 0 of the table to the map file (stored as a bare name when they share a
// folder) through the code field, and gives each item whose code the map file has its map index.
[[nodiscard]] Status GSamples_LinkMap(const std::string& tablePath, const std::string& mapPath);
// Writes country.qxt into the folder (replacing it whole) and links population.qxt to it.
[[nodiscard]] Status GSamples_WriteMap(const std::string& folder);
