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
