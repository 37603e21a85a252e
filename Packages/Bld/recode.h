// The recode transform: a new coded field whose codes group the codes of an existing field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Log/status.h"

// The order in which the rows of a recode table stand once sorted by their new codes: the
// positions of codes, sorted. A code that begins with a decimal digit is compared right-aligned
// in the length of the longest code (padded with blanks, which sort before every digit and
// letter), so codes made of digits sort by value: 9, 10, B. Other codes compare byte by byte,
// unsigned; an empty code sorts first. Rows with equal keys keep no defined order.
std::vector<std::int32_t> GBld_RecodeSortOrder(const std::vector<std::string>& codes);
