// Selecting a dimension's items by the value of a field or of their cells (the find-by-value
// command of the table view).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Log/handles.h"
#include "Log/status.h"

class GTsCalc;

// What is looked for: a text contained in labels and codes (empty: blank values, letter case
// ignored), or an inclusive range of numbers, dates and cell values; for a boolean field, minimum
// 1 looks for true, anything else for false.
struct OrbisSearchRecord {
  std::string text;
  bool useMinimum = false;
  bool useMaximum = false;
  double minimum = 0.0;
  double maximum = 0.0;
};

// Modes of the search.
inline constexpr std::int32_t ORBIS_SEARCH_WITHIN_SHOWN = 0;  // any other value adds to the shown

// Selects within a view's item order of the dimension (an entry per position: the item, or its
// complement when hidden): field is a user field number, or negative for the cells at items[d] of
// the other dimensions (missing cells read as 0). Matching positions are shown and listed in
// *shown, the others hidden. 2 when nothing matched (nothing changes); 5636 for an empty order;
// 5000 for a field type that cannot be searched. settings may be null.
[[nodiscard]] Status GOrbis_SearchItems(TableHandle handle, const GTsCalc* settings, std::int32_t dimension,
                                        std::int32_t field, std::int32_t mode, OrbisSearchRecord record,
                                        std::vector<std::int32_t>* order, std::vector<std::int32_t>* shown,
                                        const std::int32_t* items);
