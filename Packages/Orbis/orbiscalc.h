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

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Log/handles.h"
#include "Log/status.h"
#include "Orbis/orbis.h"


// Computes every group cell of the table and writes them when all are computed: a calculation that
// fails or is cancelled (2) writes nothing. 5593 read-only; 5000 when a dimension's items in use do
// not match its item count or a formula names no item; the ordering check's statuses.
[[nodiscard]] Status GOrbis_CalculateGroups(TableHandle table);

// --- Fast calculation -------------------------------------------------------------------------
//
// The table builder computes group cells on its own dense block of values before writing them:
// one double and one missing byte per cell, indexed like cell addresses over the dimensions the
// builder selects. Preparation reads the groups of the selected dimensions from a table; the two
// passes then compute every group cell of a value array in place (as a sum, a minimum or a
// maximum of its members, missing members left out; formula groups by their formula after every
// sum), last dimension first, inner groups before the groups holding them, so crossings of groups
// of several dimensions come out as the full calculation gives them.
//
// Layout. Dimension d spans extent[d] items: its allocation when it is selected or a time series,
// else 1. The last dimension's extent L is the row length: the cell at items (i0, ..., i(n-1)) is
// values[r * L + i(n-1)] with row r = the sum of i(d) << lowShift[d] over the other dimensions.
// With every dimension selected the index is the table's cell address.
//
// Entry state of the passes: the caller's value array with the missing byte of every group cell
// set (no record contributes to a group cell). The last-dimension pass sets group values to 0 and
// leaves their missing bytes; a group cell to which no member contributes stays missing with 0.

inline constexpr std::int32_t ORBIS_FASTCALC_SUM = 0;
inline constexpr std::int32_t ORBIS_FASTCALC_MIN = 2;
inline constexpr std::int32_t ORBIS_FASTCALC_MAX = 3;
// Preparation mask bit: allocate the value and missing arrays and load the table's cells into them
// (group cells missing). Apart from the ten dimension bits (bit n - 1 - d selects dimension d).
inline constexpr std::uint32_t ORBIS_FASTCALC_LOAD = 0x400;

// One prepared group.
struct FastCalcGroupItem {
  std::int32_t dimension = 0;
  std::int32_t item = 0;
};

// A formula group as the passes evaluate it (parsed and bound at preparation; see fastcalc.cpp).
struct FastCalcFormula;

struct FastCalcState {
  std::int32_t dimensionCount = 0;
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> extent{};
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> shift{};
  std::int64_t cellCount = 0;  // cells of a value array: the product of the extents
  // The value array and its missing bytes (cellCount each): the caller's, or the loaded ones.
  double* values = nullptr;
  std::uint8_t* missing = nullptr;
  std::int32_t groupCount = 0;
  std::vector<FastCalcGroupItem> groupItems;
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> groupsPerDimension{};
  // Per dimension its groups in calculation order, each as {group item, member count, members...}.
  std::array<std::vector<std::int32_t>, ORBIS_MAX_DIMENSIONS> groupList;
  // Per dimension one byte per item: whether the item is a prepared group.
  std::array<std::vector<std::uint8_t>, ORBIS_MAX_DIMENSIONS> isGroup;
  // Per dimension but the last: where its items lie in a row number (see the layout).
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> lowShift{};
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> fieldMask{};
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> lowMask{};
  std::array<std::int32_t, ORBIS_MAX_DIMENSIONS> highMask{};
  std::int32_t method = ORBIS_FASTCALC_SUM;
  // Formula groups, evaluated after every sum in the order of the full calculation (later
  // dimensions first, higher levels first); their items are marked in isGroup but have no list.
  std::vector<std::shared_ptr<const FastCalcFormula>> formulas;
  // Per dimension one byte per item: whether the item is a formula group.
  std::array<std::vector<std::uint8_t>, ORBIS_MAX_DIMENSIONS> isFormula;
  // The table's missing-as-zero option when prepared: a missing name of a formula counts as 0.
  bool missingAsZero = true;
  // The arrays a loading preparation made (values and missing point into them).
  std::vector<double> loadedValues;
  std::vector<std::uint8_t> loadedMissing;
};

// Fills the state for the dimensions the mask selects (time series are never grouped). The groups
// of each selected dimension are placed by the ordering check (its statuses; 5000 for a group it
// leaves without a level or a member outside the dimension), highest level first, in item order.
// Every group is prepared except kept groups (kind 7, stored as 9), whose cells stay as loaded, as
// the full calculation keeps them. A formula group is evaluated as its formula after every sum,
// as the full calculation does (a formula naming no item of its dimension: 5000). With
// ORBIS_FASTCALC_LOAD the arrays are made and loaded (5001 when they cannot be had). A failure
// leaves the state empty.
[[nodiscard]] Status GOrbis_PrepareFastCalc(TableHandle table, FastCalcState* state, std::uint32_t mask);
// The two passes over the state's value array, in this order; the second ends with the formula
// groups, whatever the method. 5000 without arrays (when groups are prepared). A method other than
// sum, minimum and maximum leaves member-list group cells at 0.
[[nodiscard]] Status GOrbis_FastCalcLastDim(FastCalcState* state);
[[nodiscard]] Status GOrbis_FastCalcOtherDims(FastCalcState* state);
// Frees what preparation made and empties the state. Arrays the caller set are never freed.
void GOrbis_FreeFastCalc(FastCalcState* state);
