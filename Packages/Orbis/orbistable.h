// Calls on a whole open table: handle variables, path and file type, committing, locking and
// renaming; and small shared services (code texts, dimension-type texts, extract value widths).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/handles.h"
#include "Log/status.h"

inline constexpr Status ORBIS_BAD_VALUE_WIDTH = 5647;

// Sets the variable to 32 (no table).
Status GOrbis_ClearHandle(TableHandle* handle);
// Whether the handle names an open table (never fails).
bool GOrbis_IsHandleOpen(TableHandle handle);
// size counts characters: 5596 with the cut path when the path has more.
[[nodiscard]] Status GOrbis_GetTablePath(TableHandle handle, std::string* out, std::int32_t size);
// 0 an ordinary table, 1 a structure-only file.
[[nodiscard]] Status GOrbis_GetFileType(TableHandle handle, std::int32_t* type);
// Purges deleted items, saves, and compacts the file in place (the table's file may be reopened
// under another record-file slot). The first failure ends the commit.
[[nodiscard]] Status GOrbis_CommitTable(TableHandle handle);
// Makes the table's present state the one its file goes back to: the cells waiting in the cache
// and the table-level parts written, and the file committed as a close commits it, kept open
// under the same handle. A table with nothing changed since its last commit writes and syncs
// nothing. 5593 for a table that takes no changes. A failure keeps the changes for the next
// commit or the close.
[[nodiscard]] Status GOrbis_CommitChanges(TableHandle handle);
// Gives up every change made since the table's file was last committed, once GOrbis_CommitChanges
// made a commit of this open (5012 before: the file of a table created and never committed has no
// state to go back to). The file goes back to its last commit, and the table is read again from it
// under the same handle, for every open of it; nothing of the changes is written. A table open for
// reading only has nothing to give up. When the file cannot be opened or read again, the failure
// is returned and the table takes no more changes: it stays open for reading only (its file as
// committed, its items as they were in memory) or, when even that fails, without a file.
[[nodiscard]] Status GOrbis_RollBackChanges(TableHandle handle);
// Locks (after saving) or unlocks the table. A locked table keeps its file open for writing so that
// a later unlock can be written; every change is refused (5593) while it is locked. A table opened
// for reading only by request, or from a read-only file, cannot be locked or unlocked (5593).
[[nodiscard]] Status GOrbis_SetLocked(TableHandle handle, bool locked);
// Renames or moves the table's file and keeps it open for writing under the new path: 5585 when
// a file of that path exists. A move to another file system copies the file and deletes the old
// one. After any failure the table is still open, on the old file or (once the copy is open) on
// the new one.
[[nodiscard]] Status GOrbis_RenameTable(TableHandle handle, const std::string& newPath);

// Free text as an item code of at most n characters: leading blanks dropped, runs of blanks made
// one, a trailing blank dropped, an empty or blank text " ". 5604 (pending text 5587) when it is
// longer than n before the trailing blank is dropped, or is no valid code.
[[nodiscard]] Status GOrbis_NormalizeCode(std::string_view text, std::string* out, std::int32_t n);
// Equal length and equal after ASCII upper-casing.
bool GOrbis_EqualNoCase(std::string_view a, std::string_view b);
// The name of a dimension type (0 code, 1 geographic, 2 time series; 5000 otherwise) in a language
// (0: English).
[[nodiscard]] Status GOrbis_FormatDimensionTypeText(std::int32_t type, LanguageNumber language, std::string* out);
// Bytes of an extract number of the width code 1, 8, 16 or 32 (1, 2, 4, 8); 5647 otherwise.
[[nodiscard]] Status GOrbis_GetExtractValueWidth(std::int32_t code, std::int32_t* width);
