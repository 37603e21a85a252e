// Band texts: a band of doubles written and read in two notations.
//
// Interval notation (0): "[1,5]", "(1,5]", "[1,)", "(,5)", "(,)": a bracket says closed, a
// parenthesis open or unbounded; a missing number is an unbounded end. The missing-values band is
// "[-]" (read also as "[Missing values]", letter case ignored, untrimmed). The band field of the
// items of a banded dimension holds this notation.
//
// Relational notation (1): "=3", ">=5", ">5", "<=9", "<9" where one end is unbounded or both ends
// are the same closed value; any other band is written in interval form (the missing-values band
// as "(0,0)"). The query screen, query descriptions and build definition files show this one.
//
// Bound values are written with ten significant digits in fixed form (Str/str.h,
// GStr_FormatSignificant) and read in the C locale whatever the user's settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Log/status.h"
#include "band.h"

inline constexpr std::int32_t GBNDTXT_INTERVAL = 0;
inline constexpr std::int32_t GBNDTXT_RELATIONAL = 1;

inline constexpr Status STATUS_BNDTXT_NO_COMMA = 6052;  // an interval text without comma

// 5000 for another notation.
[[nodiscard]] Status GBndtxt_FormatBand(const BandRangeDouble& band, std::int32_t notation, std::string* out);
// Reads text into band (whose ends are made unbounded first; a failure may leave one end set).
// missing, when given, tells whether the text named the missing-values band. 5000 another notation,
// a missing bracket or operator, a relational value that is no number; 6052 an interval text
// without comma; 9345 more than one comma; 6810 an upper bound below the lower one, or equal with
// an open end.
[[nodiscard]] Status GBndtxt_ParseBand(std::string_view text, std::int32_t notation, BandRangeDouble* band,
                                       bool* missing = nullptr);
// The number at the start of text as the C library's atof reads it in the C locale: leading white
// space skipped, the longest decimal number there, 0 when there is none.
double GBndtxt_LeadingNumber(std::string_view text);
