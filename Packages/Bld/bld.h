// The table builder's entry and its extract-based path.
//
// GBld_RunTableBuild builds the cells of a definition's output table. For an extract definition
// (kind 3) the output table is open and has its dimensions and items already; each dimension is
// fed by a source field of the extract, whose field data file gives record by record the item of
// that dimension, or by a series, whose members become the items of that dimension and give one
// value each per record. The records are read in blocks of 8192 from every field data file in
// step; the statistics are kept per cell in flat arrays (Bld/bldvar.h) indexed by the cell index:
// the sum over the plain dimensions of the record's code shifted left by the bit widths of the
// plain dimensions after it. The record constraint is written first as a selection file beside the
// extract definition (Qeval/qeval.h), which is deleted when the build ends, however it ends. Then
// the group items are computed, every cell is written once, and the table gets a title and notes
// in every language.
//
// Bad input stops the build with a status before anything is written: a field data file of
// another extract (6018 SerialID, 6019 ProcessID, 6020 record count; the pending message names
// the file), a code that is no item in use of its dimension, or is a group item's (6022, the
// message names the file), a series dimension of more than 8192 items (6026), a series member that no
// variable stands for (6028, the message names the member's field), a variable table that would
// not fit the usable memory (5001).
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"
#include "Orbis/orbis.h"

class GBuildDefinition;
class GJobStatusBase;

inline constexpr Status STATUS_BLD_NO_SUCH_ENTRY = 6017;
inline constexpr Status STATUS_BLD_OTHER_SERIAL = 6018;
inline constexpr Status STATUS_BLD_OTHER_PROCESS = 6019;
inline constexpr Status STATUS_BLD_OTHER_COUNT = 6020;
inline constexpr Status STATUS_BLD_CODE_OUTSIDE = 6022;
inline constexpr Status STATUS_BLD_TOO_MANY_SERIES_ITEMS = 6026;
inline constexpr Status STATUS_BLD_MEMBER_WITHOUT_VARIABLE = 6028;
inline constexpr Status STATUS_BLD_CANNOT_WRITE = 5002;

inline constexpr TextId GBLD_TEXT_OTHER_EXTRACT{6020};
inline constexpr TextId GBLD_TEXT_CODE_OUTSIDE{6022};
inline constexpr TextId GBLD_TEXT_TOO_MANY_SERIES_ITEMS{6026};
inline constexpr TextId GBLD_TEXT_MEMBER_WITHOUT_VARIABLE{6028};
inline constexpr TextId GBLD_TEXT_SEPARATOR{7384};
inline constexpr TextId GBLD_TEXT_NOTES_HEAD{775};
inline constexpr TextId GBLD_TEXT_NOTES_WEIGHT{776};
inline constexpr TextId GBLD_TEXT_CANNOT_WRITE{7387};

inline constexpr std::int32_t GBLD_BLOCK_RECORDS = 8192;
inline constexpr std::int32_t GBLD_MAX_SERIES_ITEMS = 8192;

// The threads the extract build's record pass decodes and sums on beside the one that reads the
// field data files: -1 (the default) as many as the machine offers, at most 4, for builds of
// GBLD_THREADED_RECORDS records or more; 0 none (one thread reads, decodes and sums); n above 0 n
// threads for any build. The cells built are the same either way. For tests and benchmarks.
inline constexpr std::int32_t GBLD_THREADED_RECORDS = 8 * GBLD_BLOCK_RECORDS;
void GBld_SetExtractThreads(std::int32_t threads);

// The build entry: an extract definition is built by GBld_BuildFromExtract (itemsOnly is not
// passed on), any other by the data-file build (Bld/blddata.h).
// A failure is traced once more here; a cancel (2) passes through untraced.
[[nodiscard]] Status GBld_RunTableBuild(GJobStatusBase* progress, GBuildDefinition* definition, bool itemsOnly);
[[nodiscard]] Status GBld_BuildFromExtract(GJobStatusBase* progress, GBuildDefinition* definition);
// FindField; 6017 for a name that names no entry.
[[nodiscard]] Status GBld_FindEntryKind(const GBuildDefinition& definition, const std::string& name,
                                        std::int32_t* index, std::int32_t* kind);
// The bits of the dimension in a cell address: how often its allocated item count can be halved
// while above 1.
[[nodiscard]] Status GBld_GetDimensionBits(TableHandle table, std::int32_t dimension, std::int32_t* bits);

// A free name for a new one-dimension table file beside basePath: the folder of basePath, the
// first 4 characters of its base name, the first 4 characters of prefix without characters other
// than digits, ASCII letters and "@#$%^_&", and ".qxd"; made unique against existing files. When
// the folder cannot take a new file and fallBack is set, the same in the temporary folder; else
// 5002 with the pending text 7387 naming the candidate, which *out then holds. Nothing is created.
[[nodiscard]] Status GBld_MakeWorkFileName(const std::string& basePath, const std::string& prefix, std::string* out,
                                           bool fallBack);
