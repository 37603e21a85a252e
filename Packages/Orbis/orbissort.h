// Sorting a dimension's items and storing their order.
//
// An order lists item indexes; an entry may be the bitwise complement of an index (a negative
// number: a hidden item of a view). Sorting keeps such entries as they are and places them by the
// item they denote. Sorts are stable: entries with equal keys keep their incoming order, also when
// sorting descending.
//
// Every call checks the handle (5000) and the dimension (5634).
#pragma once

#include <cstdint>
#include <vector>

#include "Log/handles.h"
#include "Log/status.h"

class GTsCalc;

// Sorts by the values of a field (user field number, 5611): texts and codes byte by byte, or with
// numericText by the number each text begins with (0 for none); numbers, booleans and dates by
// value. An entry naming no item slot of the dimension gives 5600.
[[nodiscard]] Status GOrbis_SortItemsByField(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                             bool descending, bool numericText, std::vector<std::int32_t>* order);
// Sorts by the cells at items[d] of every other dimension (the sorted dimension's entry is not
// read); a missing cell sorts below every value. The cells are read through the time-series
// settings when they are given, as a view shows them: a series shown at a coarser periodicity has
// periods for items, and its order lists periods.
[[nodiscard]] Status GOrbis_SortItemsByData(TableHandle handle, std::int32_t dimension, const std::int32_t* items,
                                            const GTsCalc* settings, bool descending,
                                            std::vector<std::int32_t>* order);
// The stored order: by the ranks of "_Sort", or the items in use in slot order.
[[nodiscard]] Status GOrbis_GetItemOrder(TableHandle handle, std::int32_t dimension, std::vector<std::int32_t>* order);
[[nodiscard]] Status GOrbis_GetItemOrderCompat(TableHandle handle, std::int32_t dimension,
                                               std::vector<std::int32_t>* order);
// Stores the order, which must list every item in use once (5000 otherwise, also for a count other
// than the item count). With *physical set on a table without data (and without embedded maps) the
// items themselves move: codes, field values, notes and group definitions take the new slots
// 0, 1, 2, ..., and the order becomes 0, 1, 2, ...; elsewhere *physical is cleared and the order
// goes into the "_Sort" field.
[[nodiscard]] Status GOrbis_SetItemOrder(TableHandle handle, std::int32_t dimension, std::vector<std::int32_t>* order,
                                         bool* physical);
