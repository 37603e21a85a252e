// The build of a table from the records of a data file (a definition that is not an extract
// definition and names a data file and its reader, Bld/bldread.h).
//
// BuildTable checks that the definition is complete, prepares every output dimension (the items
// of a series, the constant item or the source field of a user-defined field, a code index per
// dimension), runs a pre-scan pass that only adds new items when the table holds no data yet and
// some dimension adds new codes from the records, then the data pass that writes one cell value
// per record (or one per series member; summed per cell and written in bulk, Bld/bldcells.h), and
// finally computes the group items and commits the table. Each output
// dimension's new-codes policy (the low three bits of its flags) decides what a code the dimension
// lacks does: Add (0) adds an item, Ignore (1) passes the record over, Fail (2) stops the build
// with a message naming the record, the code and the dimension, Log (3) passes the record over and
// copies it to the reject file. Records that the record constraint excludes are counted as
// rejected and never logged.
//
// The reject file is the data file's path with its extension replaced by ".LOG", created at the
// first logged record of the data pass, or the data file's path with ".LOG" added when that would
// name the data file itself. It has the data file's record format.
//
// A table's records are read on the machine's cores where the definition allows it
// (GBld_SetDataBuildSharing): blocks of records are looked at on several threads and taken in
// record order, so that the table, the reject file, the counters, the progress reports, a cancel,
// the first error and the items added come out as from one thread.
//
// A failed or cancelled build leaves the table as it was before the build: the table's file is
// committed before the build changes it (GOrbis_CommitChanges), and on failure every item, cell
// and text the build wrote is given up back to that commit (GOrbis_RollBackChanges). The reject
// file keeps the records logged before the failure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Log/status.h"

class GBuildDefinition;
class GJobStatusBase;

inline constexpr Status STATUS_BLDDATA_INPUT = 6009;    // the definition names no data source or reader
inline constexpr Status STATUS_BLDDATA_OUTPUT = 6013;   // the output dimensions are not all fed
inline constexpr Status STATUS_BLDDATA_RULES = 6014;    // too few fields or dimensions
inline constexpr Status STATUS_BLDDATA_REFUSED = 6015;  // a code or date under the policy Fail

// The four record counters of a pass, kept in the definition's work state.
inline constexpr std::size_t GBLDDATA_RECORDS_READ = 0;
inline constexpr std::size_t GBLDDATA_VALUES_WRITTEN = 1;
inline constexpr std::size_t GBLDDATA_RECORDS_REJECTED = 2;
inline constexpr std::size_t GBLDDATA_RECORDS_LOGGED = 3;

// Builds the output table of a data-source definition (itemsOnly: the items, no cells).
//
// Before the passes: the FilenameParameters= pattern is read against the data file's name (a run
// of y, m, d or p that the name ends inside: 6000); the texts of series members and constant user
// fields are expanded (GBld_ExpandParameters); a time-series dimension limited by the Dates= texts
// gets an item for every period between them, and records dated outside them are passed over; a
// dimension whose items carry band texts in its band field takes the code of the band that holds
// a record's value (6023 when none does, a missing value without missing-values band included); a
// dimension with a lookup field matches codes against that field's values; a recode entry's
// dimension takes, for the recoded field's value, the value field's text of the recode table's
// item whose code field holds it (6015 when none does). A recode entry of a series feeds its
// dimension with the series' values: each member's code, recoded through the table (6015 with the
// pending text 6000 when the table lacks it), gives the item its values go to, so members recoded
// alike sum into one cell; the series dimension, if any, and every recode of a series take one
// series (5012 for two), and a recode table of a series takes no dimension name (5012). Members
// without an item in one of those dimensions give no values; none left: 5000.
[[nodiscard]] Status BuildTable(GJobStatusBase* progress, GBuildDefinition* definition, bool itemsOnly);
// The blocks of a batch and the records of a run a data pass shares out unless told otherwise.
inline constexpr std::uint32_t GBLD_BLOCKS_PER_BATCH = 128;
inline constexpr std::uint32_t GBLD_RECORDS_PER_RUN = 8192;
// Reading a data pass's records one after the other, each taken as it is read: what the records
// looked at in runs must come to (a value of the threads below).
inline constexpr std::uint32_t GBLD_RECORD_BY_RECORD = 0xFFFFFFFF;
// The threads a data pass reads its records with (0: one per core of the machine that is idle, by
// the load of the last minute, and at least half the cores; 1: the calling thread alone, looking at
// the records in runs as the threads do; GBLD_RECORD_BY_RECORD: one after the other), the blocks of
// 32 KB each batch of records shared out holds (nearly twice as many for a text file, whose blocks
// the threads read themselves, in memory used only where records are kept; four times that many
// again while the pass keeps none of them) and the records a thread looks at in one go at most (in
// whole blocks, at least one, for a text file). A pass with a record constraint, a user field or a
// recode of a field reads one after the other in any case.
void GBld_SetDataBuildSharing(std::uint32_t threads, std::uint32_t blocksPerBatch,
                              std::uint32_t recordsPerRun = GBLD_RECORDS_PER_RUN);
// The threads a data pass would use (1 for GBLD_RECORD_BY_RECORD).
[[nodiscard]] std::uint32_t GBld_DataBuildThreads();
// The template with the parameters of the definition's last build: {1} to {8}, {year}, {year+N},
// {month} (its short English name), {day}, {period}; a brace before any other word is dropped.
// 6001 for a brace, a character other than 1 to 8 and a closing brace; 6002 for {year+N} without
// a number.
[[nodiscard]] Status GBld_ExpandParameters(GBuildDefinition* definition, std::string* out, std::string_view templ);
// Reads the FilenameParameters= pattern against the data file's name into the work state.
[[nodiscard]] Status GBld_ReadFileNameParameters(GBuildDefinition* definition);
// The reject file of a data file (never the data file itself).
[[nodiscard]] Status GBld_RejectFilePath(const std::string& dataPath, std::string* out);
// The data-file build's check of the fields against the reader's record length: every source
// field (the ignored ones too unless skipIgnored) must fit a record (6057, 6058 as
// GBuildDefinition::CheckFieldInRecord says).
[[nodiscard]] Status GBld_CheckFieldsFitRecord(const GBuildDefinition& definition, bool skipIgnored,
                                               std::int32_t recordLength);
// A source field's bytes as the code text a dimension without band table gets: Character
// normalised (at most 256 characters) and translated from OEM to ANSI; Numeric trimmed (blank: one
// blank); Date as it stands; Short, Long, Double written with %d, %ld, %f; Boolean "1" or "0";
// Raw as a long; Zoned divided by 10 to the decimals, %f. 5000 for another data type; a
// normalisation failure sets the pending text 6000 with the text and dimensionName.
[[nodiscard]] Status GBld_FieldCodeText(const std::string& raw, std::int32_t dataType, std::int32_t decimals,
                                        bool readRaw, const std::string& dimensionName, std::string* out);
