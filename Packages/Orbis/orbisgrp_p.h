// The engine's own group operations, on a TableContext (see Orbis/orbisgrp.h for the public ones).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "Log/status.h"

struct TableContext;
struct FormulaParser;
struct FormulaTree;

// One group of a dimension in the ordering check and the group calculation.
struct GroupOrderRecord {
  std::int32_t component = 0;  // of the definition in the dimension subfile
  std::int32_t item = 0;
  std::int32_t depth = -1;     // below the root of the walk in progress
  std::int32_t level = -1;     // the longest chain of groups above it
  std::int32_t dimension = 0;
  std::int32_t type = 0;       // 1, 2 or 7
};

// Group items of the dimension (0 for a time series).
[[nodiscard]] Status GOrbis_CountGroups(TableContext* ctx, std::int32_t dimension, std::int32_t* count);
// Fills one record per group item (count must be the group count, 5000 otherwise) and runs the
// ordering check over every group as a root: 5625, 5653, 5664 with their pending texts.
[[nodiscard]] Status GOrbis_OrderGroups(TableContext* ctx, std::int32_t dimension, std::vector<GroupOrderRecord>* records,
                                        std::int32_t count);
// The groups that list the item, ascending (none at once when its member flag is clear). With a
// capacity below their number: 5616.
[[nodiscard]] Status GOrbis_FindGroupsOfItem(TableContext* ctx, std::int32_t dimension, std::int32_t item,
                                             std::vector<std::int32_t>* groups, std::int32_t capacity,
                                             std::int32_t* count);
// A stored member list whose members are all items in use of the dimension: otherwise the
// definition is damaged (a member may address no cell of the table), and the answer is
// ORBIS_NOT_A_TABLE with the damaged-table text naming the file.
[[nodiscard]] Status GOrbis_CheckGroupMembers(const TableContext* ctx, std::int32_t dimension,
                                              const std::vector<std::int32_t>& members);
// The name resolver of group formulas (user is a GroupNameBinding): a name is looked up as an
// item code of the dimension and gives that item; a name that is no code fails with 5604 and the
// pending text 5587 naming it.
struct GroupNameBinding {
  TableContext* ctx;
  std::int32_t dimension;
};
[[nodiscard]] Status GOrbis_BindGroupName(const std::string& name, void* user, std::int32_t* id, std::int32_t* type);
// The definition component of a group item: 5608 no group (or a time series), 5000 a free slot.
[[nodiscard]] Status GOrbis_GetGroupComponent(TableContext* ctx, std::int32_t dimension, std::int32_t item,
                                              std::int32_t* component);
// Parses a formula group's formula and binds its names to the items of the dimension with those
// codes (names receives the item of each slot, through GOrbis_BindGroupName): 5604 for a name
// that is no item's code, 5000 for more than 255 names; the parser's statuses. The caller releases the tree and frees the parser
// whatever the result.
[[nodiscard]] Status GOrbis_ParseGroupFormula(TableContext* ctx, std::int32_t dimension, std::int32_t item,
                                              FormulaParser* parser, FormulaTree* tree,
                                              std::vector<std::int32_t>* names);
// Stores a definition (type 1, 2 or 7; formula for type 2), runs the check when asked and undoes
// the change when it fails, then rebuilds the item flags.
[[nodiscard]] Status GOrbis_StoreGroup(TableContext* ctx, std::int32_t dimension, std::int32_t item, std::int32_t type,
                                       const std::vector<std::int32_t>& members, const std::string_view* formula,
                                       bool check);
// Fills the item-group copies' table of engine calls (Group/group.h) with the engine's own.
void GOrbis_RegisterGroupCalls();
