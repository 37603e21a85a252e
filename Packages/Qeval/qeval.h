// The record selection of an extract: which records of an extract definition's field data files
// meet the definition's query, written as a flag extract (one 1-bit code per record, in record
// order: 1 selected, 0 not) with the two items "0" and "1".
//
// The selection is computed one constraint at a time over all records, in files rather than in
// memory: each constraint's test is ANDed into its group's flags, each group's flags ORed into the
// selection. A numeric value that is missing passes every numeric constraint here; it is never
// tested against the bands.
#pragma once

#include <string>

#include "Log/status.h"

class GBuildDefinition;

inline constexpr Status STATUS_QEVAL_NO_QUERY = 6065;        // the definition has no query
inline constexpr Status STATUS_QEVAL_RECORD_COUNT = 6066;    // a file of another record count

inline constexpr TextId GQEVAL_TEXT_TITLE{1001};
inline constexpr TextId GQEVAL_TEXT_DIMENSION_NAME{969};
inline constexpr TextId GQEVAL_TEXT_DIMENSION_DESCRIPTION{970};

// Creates the selection file at path (never over an existing file: 5010 leaves that file alone),
// fills it, gives it its texts in every language of the definition and closes it. On failure the
// new file is deleted and no count is given. Groups without constraints are passed over; a query
// with no constraint at all gives 7234. 6066 when a field's data file has another record count
// than the first one read.
[[nodiscard]] Status GQeval_WriteExtractSelection(GBuildDefinition* definition, const std::string& path,
                                                  std::int32_t* count);
