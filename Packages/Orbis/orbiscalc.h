// Group calculation: the cells of a table's group items computed from their members.
//
// Member-list groups (kind 1) sum their members, formula groups (kind 2) evaluate their formula
// over them, kept groups (kind 7) keep their cells. Groups of later dimensions come before those of
// earlier ones, inner groups before the groups holding them, and every sum before every formula, so
// the cell where groups of several dimensions cross is computed from final cells; a formula group
// crossed with a formula group of another dimension is missing there.
//
// Missing member cells (tables with missing values): with the table's missing-as-zero option on
// (the default) they are left out, and a group cell to which no member contributed is missing;
// with it off one missing member makes the group cell missing.
#pragma once

#include <cstdint>

#include "Log/status.h"

using TableHandle = std::int32_t;

// Computes every group cell of the table and writes them when all are computed: a calculation that
// fails or is cancelled (2) writes nothing. 5593 read-only; 5000 when a dimension's items in use do
// not match its item count or a formula names no item; the ordering check's statuses.
[[nodiscard]] Status GOrbis_CalculateGroups(TableHandle table);
