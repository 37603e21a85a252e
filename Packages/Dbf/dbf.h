// dBASE III field names made from labels.
//
// A dBASE III field name has at most 10 characters (upper-case letters, digits and '_') and
// begins with a letter. GDbf_MakeFieldName turns a label of a dimension or field into such a name.
// The exporters keep the names already used in a string tree and, while a name is taken, call
// GDbf_MakeUniqueName with the suffixes 1, 2, 3 ... each time on the name GDbf_MakeFieldName gave.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Log/status.h"

inline constexpr std::size_t GDBF_NAME_LENGTH = 10;

// Every byte that is not an ASCII letter, digit or '_' becomes a blank; blanks are trimmed and
// inner runs collapsed to one; letters go to upper case; 'F' goes in front when the text does
// not begin with a letter (also when it is empty); the first 10 characters are kept, a blank
// written as '_'. 'Total, all ages' gives 'TOTAL_ALL_'; '1991 census' gives 'F1991_CENS'.
[[nodiscard]] Status GDbf_MakeFieldName(std::string_view label, std::string* name);

// Cuts the name and appends the decimal suffix n (1 or more): the name keeps 9 - d characters,
// d being log10(n) rounded up (0 for 1, 1 for 2 to 10, 2 for 11 to 100 ...), so the result has
// at most 10 characters: 'POPULATION' with 2 gives 'POPULATI2', with 10 'POPULATI10'.
// 5000 (name unchanged) when no character of the name would be left in front of the suffix
// (an empty name, or n above 100,000,000), since the result would not begin with a letter.
[[nodiscard]] Status GDbf_MakeUniqueName(std::uint32_t n, std::string* name);
