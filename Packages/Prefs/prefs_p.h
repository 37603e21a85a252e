// Private to the preferences package and its tests: how values are read.
#pragma once

#include <cstdint>
#include <string_view>

#include "Prefs/prefs.h"

// The value begins with "T" or "t".
bool GPrefs_BeginsWithT(std::string_view value);
// A decimal integer as the C library's atoi reads it: leading blanks and tabs, a sign, the digits
// up to the first other character (0 when there are none); clamped to the 32-bit range.
std::int32_t GPrefs_ParseDecimal(std::string_view text);
// Three decimal numbers red, green, blue separated by commas, each taken modulo 256; any other
// number of fields gives fallback (a failed split is traced).
ColourRef GPrefs_ParseColour(std::string_view value, ColourRef fallback);
