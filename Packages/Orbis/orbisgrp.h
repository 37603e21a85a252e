// The engine's item-group calls that the item-group copies (Group/group.h) use.
//
// A group item is an item of a code or geographic dimension whose cells stand for other items of
// the same dimension: a member group (kind 1, cells summed; kind 7, cells kept as stored) or a
// formula group (kind 2, cells computed by a formula over items of the dimension). Every call
// takes the handle of an open table, a dimension index and an item index; a time-series dimension
// has no groups (5629 for a definition, "no group" for the queries).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Log/handles.h"
#include "Log/status.h"

// Statuses of the group calls (each also the text of its message).
inline constexpr Status ORBIS_NOT_A_GROUP = 5608;
inline constexpr Status ORBIS_TOO_MANY_MEMBERS = 5614;    // a definition of 65,500 bytes or more
inline constexpr Status ORBIS_GROUP_CONTAINS_ITSELF = 5625;  // pending text 5586 naming the group
inline constexpr Status ORBIS_BAD_GROUP_KIND = 5633;
inline constexpr Status ORBIS_GROUP_WITHOUT_MEMBERS = 5652;
inline constexpr Status ORBIS_SUM_OF_FORMULA = 5653;       // pending text 5589 naming the outer group
inline constexpr Status ORBIS_MEMBER_TWICE = 5664;         // pending text 5585 naming the member

// Stores item as a member group of kind 1 or 7 with members[0 .. count - 1]. 5633 for kind 2 or any
// kind other than 1 and 7; 5629 in a time-series dimension. With check non-zero the groups of the
// dimension are checked for cycles and nesting, and a failing check undoes the change.
[[nodiscard]] Status GOrbis_DefineGroup(TableHandle table, std::int32_t dimension, std::int32_t item,
                                        std::int32_t kind, std::int32_t count,
                                        const std::int32_t* members, std::int32_t check);
// Parses formula, binding each name to the item of the dimension with that code, and stores item as
// a formula group (kind 2) whose members are the items named. A name that is no item: 5604 with
// the pending text 5587 naming it; the parser's statuses for a formula that does not parse.
[[nodiscard]] Status GOrbis_DefineFormulaGroup(TableHandle table, std::int32_t dimension,
                                               std::int32_t item, std::string_view formula,
                                               std::int32_t check);
// Whether item is a group, its kind (1, 2 or 7) and its member count; all three 0 (false) for an
// item that is no group. A failure for a table, dimension or item that does not exist.
[[nodiscard]] Status GOrbis_GetGroupInfo(TableHandle table, std::int32_t dimension, std::int32_t item,
                                         bool* isGroup, std::int32_t* kind, std::int32_t* count);
// The member items of the group as stored: *members is resized to hold them and *count is their
// number. 5608 when the item is not a group.
[[nodiscard]] Status GOrbis_GetGroupMembers(TableHandle table, std::int32_t dimension,
                                            std::int32_t item, std::vector<std::int32_t>* members,
                                            std::int32_t* count);
// The formula text of a formula group. 5616 when the text and its terminating zero do not fit in
// size bytes; 5608 when the item is not a group.
[[nodiscard]] Status GOrbis_GetGroupFormula(TableHandle table, std::int32_t dimension,
                                            std::int32_t item, std::string* formula,
                                            std::uint32_t size);

// Members are items in use of the dimension (5600 for any other, before anything is stored); a
// definition without members gives 5652, one of 16,373 members or more 5614. A failing check
// (with check non-zero) leaves the groups as they were: 5625 a group that contains itself, 5653 a
// summed group (kind 1) containing a formula group at any depth, 5664 an item reached twice below
// a member group.

// Whether the formula parses, names at least one item and names only codes of the dimension. A
// formula that does not parse gives valid false and 0; a name that is no code 5604 (pending 5587).
[[nodiscard]] Status GOrbis_CheckGroupFormula(TableHandle table, std::int32_t dimension, std::string_view formula,
                                              bool* valid);
// Group items of the dimension (0 for a time series).
[[nodiscard]] Status GOrbis_GetGroupCount(TableHandle table, std::int32_t dimension, std::int32_t* count);
// 1, 2 or 7; 0 for an item that is no group.
[[nodiscard]] Status GOrbis_GetGroupType(TableHandle table, std::int32_t dimension, std::int32_t item,
                                         std::int32_t* type);
// The groups whose members hold the item, ascending; more than capacity give 5616 (count -1).
[[nodiscard]] Status GOrbis_GetGroupsOfItem(TableHandle table, std::int32_t dimension, std::int32_t item,
                                            std::int32_t capacity, std::vector<std::int32_t>* groups,
                                            std::int32_t* count);
[[nodiscard]] Status GOrbis_CountGroupsOfItem(TableHandle table, std::int32_t dimension, std::int32_t item,
                                              std::int32_t* count);
[[nodiscard]] Status GOrbis_IsGroupItem(TableHandle table, std::int32_t dimension, std::int32_t item, bool* flag);
[[nodiscard]] Status GOrbis_IsGroupMember(TableHandle table, std::int32_t dimension, std::int32_t item, bool* flag);
// The item stays, as an ordinary item. 5608 when it is no group.
[[nodiscard]] Status GOrbis_DeleteGroup(TableHandle table, std::int32_t dimension, std::int32_t item);
// Checks every group of the dimension; on failure *item names a group the check could not place.
[[nodiscard]] Status GOrbis_GetGroupOrder(TableHandle table, std::int32_t dimension, std::int32_t* item);
