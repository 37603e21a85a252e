// Merging another table file into an open table of the same dimensions (same number, names and
// types in the same order, a time series of the same periodicity).
//
// Items of the other table that the open table lacks are added (matched by code, or by date), item
// fields are carried over by name, dimension and item notes are copied for the languages both tables
// have, and the other table's cells replace the matching cells of the open table.
//
// The merge works on a copy of the table beside it (its path with the extension ".QX$") and the copy
// replaces the table file only when it is complete, by one rename over it; a merge that fails or is
// cancelled leaves the table file as it was after its purge and save, and no copy behind.
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"

using TableHandle = std::int32_t;

// The two tables' dimensions differ in number, name, type or periodicity.
inline constexpr Status ORBIS_TABLES_DIFFER = 5583;

// The work copy's name: the path with everything from its last "." replaced by ".QX$"; 5000 when
// the file name has no extension.
[[nodiscard]] Status GOrbis_MergeBackupName(const std::string& path, std::string* out);
// Merges the table file at otherPath into the open table *handle, which afterwards names the merged
// table (reopened; its stored view reset to the default). The backup flag is accepted for callers:
// every merge works on a copy. 5583 tables that differ, 5604 a dimension holding a key twice, 5585
// the table is open more than once, 5593 read-only, 2 cancelled; the failures of the steps.
[[nodiscard]] Status GOrbis_MergeTable(TableHandle* handle, const std::string& otherPath, std::int32_t backup);
