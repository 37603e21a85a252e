// Saving part of an open extract as a new, independent extract: only the chosen fields and, when
// asked and the definition has a record constraint, only the records that meet it. The result is
// the extract definition at path and one new field data file per chosen field beside it (named
// from the first 4 characters of the new extract's name and of the field's), all with a new
// SerialID (the clock in seconds, made larger than the last one this process gave) and ProcessID;
// their notes say where the subset came from. The source extract is not changed.
//
// Any failure or cancel deletes every file the call made, the selection work file included, and
// leaves the source definition as it was. Fields whose record counts differ from the first one
// (or from the selection) fail with 5000.
//
// An existing file at path (the user agreed to replace it) is set aside until the new extract is
// whole, and comes back after a failure or cancel. Once the new extract is written, it goes; when
// it was an extract definition, so do the field data files it named that carry its SerialID and
// ProcessID, except those the new extract or the source extract uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Log/status.h"

class GBuildDefinition;
class GJobStatusBase;
class GSourceFieldList;

inline constexpr TextId GBLD_TEXT_SUBSET_NOTES{769};        // field, path, query, counts
inline constexpr TextId GBLD_TEXT_SUBSET_DESCRIPTION{770};  // field name, source base name
inline constexpr std::size_t GBLD_NOTES_ROOM = 32000;

// chosen: positions in fields (a cursor over all source fields of source). notesCut is set when a
// notes text had to be cut to 32000 characters. A path that names the source's own definition file
// gives 5010 (the file exists) and touches nothing.
[[nodiscard]] Status GBld_SaveExtractSubset(GJobStatusBase* progress, GBuildDefinition* source, const std::string& path,
                                            GSourceFieldList* fields, const std::vector<std::int32_t>& chosen,
                                            bool useSelection, bool* notesCut);
