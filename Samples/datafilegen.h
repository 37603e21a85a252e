// The sample person records (Samples/extractgen.h) as data files for the data-file build: fixed-
// length text records, each ended by LF, by CR LF or by nothing, and dBASE III.
//
// A text record holds 41 characters: ID (10, right-aligned), REGION (2), SEX (1), AGE (3,
// right-aligned), YEAR (4), WEIGHT (5, right-aligned) and INCOME (16, two decimals, right-
// aligned; a missing income is written as "."). The dBASE III file has the same fields (ID, AGE,
// YEAR, WEIGHT and INCOME of type N, INCOME with 2 decimals, REGION and SEX of type C; a missing
// income is blank), so its records are 42 bytes with the deletion flag. The file is written beside
// its path and renamed into place.
#pragma once

#include <cstdint>
#include <string>

#include "Blddef/blddef.h"
#include "Log/status.h"
#include "Samples/extractgen.h"

enum class GSamplesDataFormat { kFixedLf, kFixedCrLf, kFixedNoEnd, kDbase };

inline constexpr std::int32_t GSAMPLES_DATA_LENGTH = 41;

// Writes the first count records of the seed in the format.
[[nodiscard]] Status GSamples_WriteDataFile(const std::string& path, GSamplesDataFormat format, std::int32_t count,
                                            std::uint32_t seed = GSAMPLES_PERSON_SEED);
// The text of one record in the fixed-length layout (41 characters, no terminator).
std::string GSamples_FixedRecord(std::int64_t id, const GSamplesPerson& person);
// Fills an empty definition with the data file's source fields (REGION, SEX, YEAR as Character;
// ID, AGE, WEIGHT, INCOME as Numeric, INCOME with its missing text), its path, reader and record
// length mode.
[[nodiscard]] Status GSamples_DataFileDefinition(const std::string& path, GSamplesDataFormat format,
                                                 GBuildDefinition* definition);
