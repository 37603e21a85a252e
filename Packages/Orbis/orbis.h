// The table engine: multidimensional tables kept in table files, reached by TableHandle.
//
// A table file (.qxt), a dimension file (.qxd: a table file with one dimension and file type 1)
// and an extract file are record files (Nodex/nodex.h) whose subfiles and components have fixed
// roles; the layout constants are in Orbis/orbisfmt.h.
//
// Start and stop. GOrbis_StartEngine and GOrbis_StopEngine count starts and stops; the first
// start starts the record-file layer and empties the 32 table slots, the last stop saves, closes
// and reports every table still open, then stops the record-file layer.
//
// Handles. An open table is named by a TableHandle, 0 to 31 (its slot); ORBIS_NO_TABLE (32)
// names none, and a closed handle variable holds it. Opening the same file twice, by whatever
// path spelling, gives the same handle: the opens share one in-memory table (its TableContext,
// Orbis/orbisctx_p.h) with an open count, and only the last close closes the file. Two different
// files never share.
//
// Sharing between programs. A table opened for writing holds its file locked against every other
// writer, in this process or another, until it is closed; an open that cannot get the file for
// writing (held by another writer, no permission, a read-only folder) opens it for reading only.
// A table whose locked flag is set opens for reading only unless the open asks to ignore the lock
// (ORBIS_OPEN_IGNORE_LOCK) or to refuse it (ORBIS_OPEN_REFUSE_LOCKED: 5637).
//
// Changes and durability. Changes live in the table's context and in the record-file cache until
// the table is saved and its file closed; nothing is written on a timer. Closing a table
// (GOrbis_CloseTable) writes every changed table-level part, then closes the file, which writes
// back and syncs everything; only when all of that succeeded is the handle cleared. A close that
// fails to write keeps the table open under its handle, so the caller can retry or report; it
// never reports success. Because the record-file cache gives no way to drop written components,
// a table is never closed with its directory out of step with its data: the last release always
// writes the table-level parts that changed (GOrbis_CloseAndDeleteTable excepted, whose file goes).
// A change stopped by a failed read or write of the file (a full disk, an I/O error) may be half
// made: from then on every change is refused (6481), and the close gives the session up instead of
// saving it: the file goes back to its last saved state (a new table never saved is removed), the
// handle is cleared and the close reports 6481 with a message naming the file. The table on disk
// is thus always the last saved one or the newly saved one, never a half-made change.
//
// Saving beside readers. While another program has the file open for reading, a save does not
// overwrite it: the close fails (6246, the table stays open with its changes) until the reader has
// closed it. A reader thus reads the state it opened, never a mix.
//
// Damaged files. Opening checks the identification, the Dimension Directory, the Table
// Information, the field directories and the language data; anything that does not fit gives
// 5582 (not a table file) or 5013 (too short) with a pending message naming the file, and a failed
// open leaves no slot in use and no file open.
//
// Texts are std::string of Windows-1252 bytes. The size argument of the text getters counts
// characters unless a call says otherwise.
//
// One thread: the slot table, the budgets and the registered job-status object are process-wide
// and unguarded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Lang/lang.h"
#include "Log/handles.h"
#include "Log/status.h"
#include "Orbis/orbisjob.h"

// ORBIS_NO_TABLE names no table.
inline constexpr TableHandle ORBIS_NO_TABLE = 32;
inline constexpr int ORBIS_MAX_TABLES = 32;
inline constexpr int ORBIS_MAX_DIMENSIONS = 10;

// Open mode bits of GOrbis_OpenTable.
inline constexpr std::int32_t ORBIS_OPEN_IGNORE_LOCK = 0x1;     // a locked table opens for writing
inline constexpr std::int32_t ORBIS_OPEN_READ_ONLY = 0x2;       // open for reading only
inline constexpr std::int32_t ORBIS_OPEN_REFUSE_LOCKED = 0x4;   // a locked table fails with 5637
// For writing without the record file's journal (NODEX_OPEN_NO_JOURNAL): only for a work copy
// that is deleted on any failure and replaces the user's file by a rename after its close.
inline constexpr std::int32_t ORBIS_OPEN_WORK_COPY = 0x8;

// File types of the Table Information.
inline constexpr std::int32_t ORBIS_FILE_TABLE = 0;           // a table with data
inline constexpr std::int32_t ORBIS_FILE_STRUCTURE_ONLY = 1;  // dimension files and extracts

// Format flag of the create calls: 0 gives the long (772-byte) Id, any other value the short one.
inline constexpr std::int32_t ORBIS_FORMAT_LONG = 0;
inline constexpr std::int32_t ORBIS_FORMAT_SHORT = 1;
// The version of GOrbis_SetFormatVersion that turns a table to the short Id form.
inline constexpr std::int32_t ORBIS_FORMAT_VERSION_SHORT = 41;

// Dimension types.
inline constexpr std::int32_t ORBIS_DIM_CODE = 0;
inline constexpr std::int32_t ORBIS_DIM_GEOGRAPHIC = 1;
inline constexpr std::int32_t ORBIS_DIM_TIME_SERIES = 2;

// Start budgets.
inline constexpr std::uint32_t ORBIS_CELL_CACHE_START_BUDGET = 1024;   // bytes: 78 cached cells
inline constexpr std::uint32_t ORBIS_CELL_CACHE_ENTRY_BYTES = 13;

// --- Statuses of the engine (each is also the TextId of its message) -------------------------
inline constexpr Status ORBIS_DATE_OUTSIDE_WINDOW = 5605;  // pending text 5583 with 2000
inline constexpr Status ORBIS_NOT_A_TABLE = 5582;
inline constexpr Status ORBIS_PATH_OPEN = 5585;          // create: the path is open in the engine
inline constexpr Status ORBIS_DIMENSION_NAME_BAD = 5587;
inline constexpr Status ORBIS_TOO_MANY_ITEMS = 5590;     // short Id: 32,767 items a dimension
inline constexpr Status ORBIS_TOO_MANY_DIMENSIONS = 5591;
inline constexpr Status ORBIS_DATE_NOT_TIME_SERIES = 5592;
inline constexpr Status ORBIS_READ_ONLY = 5593;          // open read-only or locked
inline constexpr Status ORBIS_TEXT_TOO_LONG = 5595;
inline constexpr Status ORBIS_TEXT_CUT = 5596;
inline constexpr Status ORBIS_NAME_EXISTS = 5599;        // a dimension has the name (not traced)
inline constexpr Status ORBIS_BAD_ITEM = 5600;
inline constexpr Status ORBIS_NO_SUCH_LANGUAGE = 5603;
inline constexpr Status ORBIS_BAD_CODE = 5604;           // pending text 5587 naming the code
inline constexpr Status ORBIS_PERIOD_START_ZERO = 5606;  // pending text 5597 when two periods meet
inline constexpr Status ORBIS_NOT_FOUND = 5607;          // pending text 5595 naming the code
inline constexpr Status ORBIS_BAD_FIELD = 5611;
inline constexpr Status ORBIS_CODE_EXISTS = 5612;        // pending text 5592 naming the code
inline constexpr Status ORBIS_SYSTEM_FIELD = 5615;
inline constexpr Status ORBIS_BUFFER_TOO_SMALL = 5616;
inline constexpr Status ORBIS_NO_FREE_SLOT = 5618;
inline constexpr Status ORBIS_TIME_SERIES_CODE = 5621;   // a code lookup on a time-series dimension
inline constexpr Status ORBIS_ADDRESS_TOO_LARGE = 5622; // the allocation shifts would exceed 31 bits
inline constexpr Status ORBIS_HAS_DATA = 5628;
inline constexpr Status ORBIS_WRONG_DIMENSION_TYPE = 5629;
inline constexpr Status ORBIS_NO_SUCH_DIMENSION = 5631;
inline constexpr Status ORBIS_GROUP_LISTS_ITEM = 5632;
inline constexpr Status ORBIS_BAD_DIMENSION = 5634;
inline constexpr Status ORBIS_BAD_CELL_BUDGET = 5635;
inline constexpr Status ORBIS_TABLE_LOCKED = 5637;       // pending text 5593 naming the path
inline constexpr Status ORBIS_BAD_NUMBER = 5665;         // pending text 5588 naming the text

// Texts of the pending messages.
inline constexpr TextId ORBIS_TEXT_DATE_WINDOW{5583};
inline constexpr TextId ORBIS_TEXT_BAD_CODE{5587};
inline constexpr TextId ORBIS_TEXT_DAMAGED{5591};        // the file (named) is too short or damaged
inline constexpr TextId ORBIS_TEXT_CODE_EXISTS{5592};
inline constexpr TextId ORBIS_TEXT_LOCKED{5593};         // the table (named) is read-only or locked
inline constexpr TextId ORBIS_TEXT_NAME_TOO_LONG{5594};
inline constexpr TextId ORBIS_TEXT_CODE_NOT_FOUND{5595};
inline constexpr TextId ORBIS_TEXT_PERIODS_MEET{5597};  // two periods (named) fall into one

// --- Start, stop and budgets ---------------------------------------------------------------

// Counts a start; the first one starts the record-file layer, registers the job-status object (or
// none) and empties the slots. A record-file layer that fails to start gives its failure and the
// count stays as it was.
[[nodiscard]] Status GOrbis_StartEngine(GJobStatusBase* status);
[[nodiscard]] Status GOrbis_StartEngineNoStatus();
[[nodiscard]] Status GOrbis_StartEngineWithStatus(GJobStatusBase* status);
// Counts a stop; a stop while stopped changes nothing. The stop that brings the count to 0 saves
// and closes every table still open (all its opens) and gives 5000 when there was one, then stops
// the record-file layer; a failure to save or close a table is returned in place of the 5000.
[[nodiscard]] Status GOrbis_StopEngine();
// 5635 below 1,024 bytes; a budget not above the present one does nothing; otherwise every open
// table's single-cell cache is written and freed (stopping at the first failure) and the budget
// becomes the new one (also after a failure). Each cached cell costs 13 bytes.
[[nodiscard]] Status GOrbis_SetCellCacheBudget(std::uint32_t bytes);
// The record-file cache budget (GNodex_SetCacheBudget).
[[nodiscard]] Status GOrbis_SetRecordCacheBudget(std::uint32_t bytes);
// Registers the object that progress goes to (none: progress is dropped).
[[nodiscard]] Status GOrbis_SetStatusObject(GJobStatusBase* status);
// The registered job-status object, or null.
GJobStatusBase* GOrbis_GetStatusObject();

// --- Creating, opening, saving and closing --------------------------------------------------

// Creates a table file of file type 0 (one empty data block, no dimension) and opens it for
// writing. 5585 when that file is open in the engine, 5618 no free slot, 5010 the file exists (it
// is left untouched), 5015 a path of 260 characters or more. A failed create leaves no file and no
// slot in use.
[[nodiscard]] Status GOrbis_CreateTable(const std::string& path, TableHandle* out, std::int32_t formatFlag);
// The same with file type 1: no data, one dimension named " " with no items.
[[nodiscard]] Status GOrbis_CreateTableWithoutData(const std::string& path, TableHandle* out,
                                                   std::int32_t formatFlag);
// Opens the table, or shares it when the same file is open already (the open count rises; the
// shared table stays as it is, read-only or not, but ORBIS_OPEN_REFUSE_LOCKED still refuses a
// locked one). 5618, 5582 not a table file, 5637 locked (bit 4), 5013 too short (pending text
// 5591), 5015 path too long, and the file layer's statuses (6242 missing, 6246 refused).
[[nodiscard]] Status GOrbis_OpenTable(const std::string& path, std::int32_t mode, TableHandle* out);
// Drops one open; the last one saves what changed and closes the file. On success *handle becomes
// 32; on failure the table stays open under *handle, except after a failed change (6481: the table
// is closed unsaved, see above).
[[nodiscard]] Status GOrbis_CloseTable(TableHandle* handle);
// ORBIS_ACCESS_READ_ONLY (2) when the table is open for reading only or locked, ORBIS_ACCESS_WRITE
// (4) when it can be changed.
inline constexpr std::int32_t ORBIS_ACCESS_READ_ONLY = 2;
inline constexpr std::int32_t ORBIS_ACCESS_WRITE = 4;
[[nodiscard]] Status GOrbis_GetAccessMode(TableHandle handle, std::int32_t* mode);
// Drops one open without saving; the last one closes the file and deletes it. *handle becomes 32
// once the table is released; the deletion's failure is returned. A file that cannot even be
// closed (damaged) is released and deleted all the same. With further opens sharing the table,
// only this open is dropped, nothing is deleted, and the answer is 6246.
[[nodiscard]] Status GOrbis_CloseAndDeleteTable(TableHandle* handle);
// Drops one open without writing anything; the last one gives the table up: the cells and parts
// not yet written are dropped and the file goes back to its last commit (through its journal) and
// is closed, freeing its slot and its locks. For a table whose changes cannot be written and that
// the user lets go. *handle becomes 32; a failure to close the file is returned, the table being
// released all the same.
[[nodiscard]] Status GOrbis_AbandonTable(TableHandle* handle);
// True when the file is a record file whose identification component is valid. Never opens the
// file for writing; a file that cannot be read answers false.
[[nodiscard]] Status GOrbis_IsTableFile(const std::string& path, bool* isTable);
// True when some dimension has deleted items waiting for the purge.
[[nodiscard]] Status GOrbis_HasDeletedItems(TableHandle handle, bool* has);
// Looks through the open tables for the file that path names (same device and inode).
[[nodiscard]] Status GOrbis_FindOpenTable(const std::string& path, TableHandle* out, bool* found);

// --- Table-level components ---------------------------------------------------------------

// The keywords of the language joined with commas. size is the buffer size in bytes the caller
// allows: it must exceed the byte length of the stored list (5000 otherwise). Language 0, a table
// without languages and a language the table lacks read the first language's list.
[[nodiscard]] Status GOrbis_GetKeywords(TableHandle handle, LanguageNumber language, std::string* out,
                                        std::int32_t size);
// Stores the keywords: the text is cut at every comma (no trimming); an empty text stores an empty
// list. A keyword of more than 255 characters gives 5595 and nothing changes. 5603 for a language
// the table lacks (tables with languages); 5593 read-only.
[[nodiscard]] Status GOrbis_SetKeywords(TableHandle handle, LanguageNumber language, std::string_view text);
// The system field name of kind 0 to 6 ("_Decimals", "_Description", "_Frequency", "_Hidden",
// "_Description", "_MapIndex", "_Sort"); 5000 above 6.
[[nodiscard]] Status GOrbis_GetSystemFieldName(std::int32_t kind, std::string* out);
// "_Description" when language is the first language or 0, else "_ItemNotes<language>".
[[nodiscard]] Status GOrbis_GetItemNotesFieldName(LanguageNumber firstLanguage, LanguageNumber language,
                                                  std::string* out);
// Whether name is a system field name: one of the six reserved names exactly, or any name that
// begins with "_ItemNotes" (letter case counts).
bool GOrbis_IsSystemFieldName(std::string_view name);
// With 41 turns every Id component of the table into the short form (5000 when the table holds
// something the short form cannot: more than 16,384 item slots in a dimension, a formula group,
// a title of 60 characters or more); other versions do nothing.
[[nodiscard]] Status GOrbis_SetFormatVersion(TableHandle handle, std::int32_t version);

// Item fields, their values, the item order and the per-item decimals.
#include "Orbis/orbisfld.h"

// --- Items and codes --------------------------------------------------------------------------
// An item is named by its slot, 0 to 2^shift - 1; a slot is free, in use or deleted (waiting for
// the purge). Codes are 1 to 16 characters (exactly one blank is a code; no leading, trailing or
// double blanks, no control characters); they are compared exactly. Time-series items are dates
// (day numbers). Each call checks the handle (5000) and the dimension (5634).

using OrbisItemVisitor = Status (*)(std::int32_t item, void* user, bool* stop);
using OrbisItemDateVisitor = Status (*)(std::int32_t item, std::int32_t day, void* user, bool* stop);
using OrbisTextMatchVisitor = Status (*)(std::int32_t item, std::string_view text, void* user, bool* stop);

// Flags of the text search.
inline constexpr std::int32_t ORBIS_MATCH_IGNORE_CASE = 0x1;
inline constexpr std::int32_t ORBIS_MATCH_CONTAINS = 0x2;

// Items in use.
[[nodiscard]] Status GOrbis_GetItemCount(TableHandle handle, std::int32_t dimension, std::int32_t* count);
// The slot count; for a time series other than yearly, at least one more than the periods of the
// next coarser periodicity between the first and the last date. 5000 for a stored periodicity
// outside 0, 1, 2, 4, 12, 52, 365.
[[nodiscard]] Status GOrbis_GetAllocatedItemCount(TableHandle handle, std::int32_t dimension, std::int32_t* count);
// 0x40 when the slot is in use, else 0; 5600 outside the slots.
[[nodiscard]] Status GOrbis_IsItemInUse(TableHandle handle, std::int32_t dimension, std::int32_t item,
                                        std::uint8_t* flag);
// Adds an item with the code in the first free slot. 5593 read-only; 5629 time-series dimension;
// 5590 a dimension with 64,000 items (32,767 in a short-Id table); 5604 a bad code (pending 5587);
// 5612 a code the dimension has (pending 5592); 5000 no free slot.
[[nodiscard]] Status GOrbis_AddItem(TableHandle handle, std::int32_t dimension, std::string_view code,
                                    std::int32_t* item);
// Adds an item with the date (-1: the period after the last date; -2: the period before the first
// date). 5592 not a time series; 5605 outside the 2000-period window (pending 5583); 5000 a day
// number that is not positive, periodicity 0 or no free slot.
[[nodiscard]] Status GOrbis_AddDateItem(TableHandle handle, std::int32_t dimension, std::int32_t day,
                                        std::int32_t* item);
// Deletes an item in use: a table with data keeps the slot deleted until the purge, a table
// without data frees it. 5593 read-only; 5600; 5632 a computed group lists it.
[[nodiscard]] Status GOrbis_DeleteItem(TableHandle handle, std::int32_t dimension, std::int32_t item);
// The code rules first (5604), then the lookup; 5621 on a time-series dimension.
[[nodiscard]] Status GOrbis_FindItemByCode(TableHandle handle, std::int32_t dimension, std::string_view code,
                                           std::int32_t* item, bool* found);
// The lookup without the code rules and the type check.
[[nodiscard]] Status GOrbis_ScanItemByCode(TableHandle handle, std::int32_t dimension, std::string_view code,
                                           std::int32_t* item, bool* found);
// The lookup; a missing code gives 5607 with the pending text 5595 naming it.
[[nodiscard]] Status GOrbis_GetItemByCode(TableHandle handle, std::int32_t dimension, std::string_view code,
                                          std::int32_t* item);
// Time-series dimensions only (5000): the slot whose date is exactly the day number.
[[nodiscard]] Status GOrbis_FindItemByDate(TableHandle handle, std::int32_t dimension, std::int32_t day,
                                           std::int32_t* item, bool* found);
// As GOrbis_FindItemByDate; 5607 when no item has the date.
[[nodiscard]] Status GOrbis_GetItemByDate(TableHandle handle, std::int32_t dimension, std::int32_t day,
                                          std::int32_t* item);
// The item's code, or its date as the period label in the language; size counts characters (5596
// with the cut code when it has more). 5600 for an item not in use.
[[nodiscard]] Status GOrbis_GetItemCodeText(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                            std::int32_t item, std::string* out, std::int32_t size);
// The stored day number of an item in use; 5600.
[[nodiscard]] Status GOrbis_GetItemDatePlain(TableHandle handle, std::int32_t dimension, std::int32_t item,
                                             std::int32_t* day);
[[nodiscard]] Status GOrbis_ForEachItem(TableHandle handle, std::int32_t dimension, OrbisItemVisitor visitor,
                                        void* user, bool* stop);
// field is a user field number of a date field (5611 otherwise).
[[nodiscard]] Status GOrbis_ForEachItemDatePlain(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                                 OrbisItemDateVisitor visitor, void* user, bool* stop);
// Whether some slot's value of a text, code or date field (user field number) matches the text
// (ORBIS_MATCH_* flags); 5000 for another field type.
[[nodiscard]] Status GOrbis_HasFieldText(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                         std::string_view text, std::int32_t flags, bool* found);
// Calls the visitor for each slot whose value of a text or code field matches. 5008 without a
// text (a null view); 5611 another field type.
[[nodiscard]] Status GOrbis_ForEachMatchingItem(TableHandle handle, std::int32_t dimension, std::int32_t field,
                                                std::string_view text, std::int32_t flags,
                                                OrbisTextMatchVisitor visitor, void* user, bool* stop);
// Builds the dimension's code index (5000 when built); a caller that adds or looks up many codes
// builds it first and drops it afterwards.
// Items seen through a view's time-series settings: when the settings show the time-series
// dimension at another periodicity, an item is a period of that view (GOrbis_GetConverter);
// otherwise these answer as the calls without settings.
class GTsCalc;
[[nodiscard]] Status GOrbis_GetItemCountConverted(TableHandle handle, const GTsCalc* settings, std::int32_t dimension,
                                                  std::int32_t* count);
[[nodiscard]] Status GOrbis_HasDateItem(TableHandle handle, const GTsCalc* settings, std::int32_t dimension,
                                        std::int32_t day, bool* has);
[[nodiscard]] Status GOrbis_FindItemByDateConverted(TableHandle handle, const GTsCalc* settings,
                                                    std::int32_t dimension, std::int32_t day, std::int32_t* item,
                                                    bool* found);
// The period date of a converted item, or the slot's stored day number (0 free, negative deleted);
// 5600 past the slots or the periods.
[[nodiscard]] Status GOrbis_GetItemDate(TableHandle handle, const GTsCalc* settings, std::int32_t dimension,
                                        std::int32_t item, std::int32_t* day);
[[nodiscard]] Status GOrbis_ForEachItemDate(TableHandle handle, const GTsCalc* settings, std::int32_t dimension,
                                            std::int32_t field, OrbisItemDateVisitor visitor, void* user, bool* stop);
[[nodiscard]] Status GOrbis_BuildCodeIndex(TableHandle handle, std::int32_t dimension);
[[nodiscard]] Status GOrbis_DropCodeIndex(TableHandle handle, std::int32_t dimension);
// The table's record file, for direct component access (maps).
[[nodiscard]] Status GOrbis_GetComponentFile(TableHandle handle, int* file);

// --- Dimensions -------------------------------------------------------------------------------
// A table has up to 10 dimensions; at most one is a time series, and it is the last. A language
// argument names a language of the table's Language Table; a table without languages keeps one
// set of texts and takes any language. Setters take language 0 of a table with languages as every
// language. Text sizes count characters (5596 with the cut text when a text has more).

[[nodiscard]] Status GOrbis_GetDimensionCount(TableHandle handle, std::int32_t* count);
// 0, 1 or 2; 5000 for any other stored value.
[[nodiscard]] Status GOrbis_GetDimensionType(TableHandle handle, std::int32_t dimension, std::int32_t* type);
// Changes the type: between code and geographic; codes to dates (the last dimension only, 5629),
// the codes read as dates of the periodicity and moved to their period starts (5612 with the
// pending text 5592 for two codes in one period, 5606 for a period start of 0); dates to codes
// (the period labels); a time series to another periodicity (5606 when two items meet).
[[nodiscard]] Status GOrbis_SetDimensionType(TableHandle handle, std::int32_t dimension, std::int32_t type,
                                             std::int32_t periodicity);
[[nodiscard]] Status GOrbis_GetDimensionFlags(TableHandle handle, std::int32_t dimension, std::int32_t* flags);
// Stores the caller's flags word; the file keeps its low 16 bits.
[[nodiscard]] Status GOrbis_SetDimensionFlags(TableHandle handle, std::int32_t dimension, std::int32_t flags);
[[nodiscard]] Status GOrbis_GetDimensionName(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                             std::string* out, std::int32_t size);
// 5593 read-only; 5587 a name another dimension has in any language, an empty name, or one over
// 16 characters (after the pending text 5594); 5603; 5008 no name (a null view).
[[nodiscard]] Status GOrbis_SetDimensionName(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                             std::string_view name);
[[nodiscard]] Status GOrbis_GetDimensionDescription(TableHandle handle, std::int32_t dimension,
                                                    LanguageNumber language, std::string* out, std::int32_t size);
// 5595 for 50 characters or more: a description has at most 49.
[[nodiscard]] Status GOrbis_SetDimensionDescription(TableHandle handle, std::int32_t dimension,
                                                    LanguageNumber language, std::string_view text);
// Exact comparison in the language; 5631 when no dimension has the name.
[[nodiscard]] Status GOrbis_FindDimensionByName(TableHandle handle, std::string_view name, LanguageNumber language,
                                                std::int32_t* dimension);
[[nodiscard]] Status GOrbis_FindDimensionInAnyLanguage(TableHandle handle, std::string_view name, bool* found,
                                                       std::int32_t* dimension);
[[nodiscard]] Status GOrbis_HasDimensionName(TableHandle handle, std::string_view name, bool* found);
[[nodiscard]] Status GOrbis_GetDimensionNotes(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                              std::string* out, std::int32_t size);
// The stored length: the text's length + 1, 0 without notes.
[[nodiscard]] Status GOrbis_GetDimensionNotesLength(TableHandle handle, std::int32_t dimension,
                                                    LanguageNumber language, std::int32_t* length);
[[nodiscard]] Status GOrbis_HasDimensionNotes(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                              bool* has);
// An empty text removes the notes.
[[nodiscard]] Status GOrbis_SetDimensionNotes(TableHandle handle, std::int32_t dimension, LanguageNumber language,
                                              std::string_view text);
// Inserts an empty code dimension at the position (one item "Item1" when the table holds data).
// 5593; 5599 when a dimension has the name in any language (not traced); 5634 a bad position or a
// time-series rule broken; 5591 an eleventh dimension.
[[nodiscard]] Status GOrbis_InsertDimension(TableHandle handle, std::string_view name, std::int32_t position);
// 5628 when the table holds data.
[[nodiscard]] Status GOrbis_DeleteDimension(TableHandle handle, std::int32_t dimension);
// Makes the dimension an empty code dimension without items; 5628 when the table holds data.
[[nodiscard]] Status GOrbis_ClearDimension(TableHandle handle, std::int32_t dimension);
// Drops every cell of an ordinary table (5000 for another file type); cells then read as 0.
[[nodiscard]] Status GOrbis_ClearData(TableHandle handle);

// Languages and texts per language; the stored view.
#include "Orbis/orbislang.h"
#include "Orbis/orbisview.h"
#include "Orbis/orbissort.h"
#include "Orbis/orbistable.h"
#include "Orbis/orbissearch.h"
