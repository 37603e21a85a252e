// Saving part of an open extract as a new, independent extract: only the chosen fields and, when
// asked and the definition has a record constraint, only the records that meet it. The result is
// the extract definition at path and one new field data file per chosen field beside it (named
// from the first 4 characters of the new extract's name and of the field's), all with a new
// SerialID (the clock in seconds, made larger than the last one this process gave) and ProcessID;
// their notes say where the subset came from. The source extract is not changed.
//
// The target is at every moment the file that was there (or none) or the whole new extract: the
// new definition is written into a journal beside it ("<target>.XXXXXX", locked while the save
// runs) and renamed over it last; each field data file is written under a temporary name
// ("~qx<n>.qxd") and takes its own name once whole. Any failure or cancel deletes every file the
// call made, the selection work file included, and leaves the target and the source definition as
// they were. Fields whose record counts differ from the first one (or from the selection) fail
// with 5000. A failure to write the new extract (a full disk: 5024; a folder that takes no new
// file: 6246, 5002) leaves a pending message naming the target and the reason.
//
// A replaced extract definition's field data files go once the new extract is in place: those in
// the target's folder that carry its SerialID and ProcessID, unless another extract definition of
// the folder carries them too, the new extract or the source uses them, or it has the source's
// identity. A stop at any point leaves journals that the next save in the folder (or
// GBld_RemoveSubsetLeftovers) finishes: the field data files of a new extract that never reached
// its target, and those of a replaced one, go; so do temporary files nobody holds.
#pragma once

#include <cstdint>
#include <functional>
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

// Removes what subset saves that stopped part-way left in the folder: temporary field data and
// selection files ("~qx<n>.qxd") and journals that nobody holds and that have not changed for
// GNFILE_STALE_SECONDS, with the field data files that a journal's extract leaves without a
// definition in the folder. Every subset save does this first in its target's folder.
void GBld_RemoveSubsetLeftovers(const std::string& folder);

// For tests: called at each stop point of a save with its running number (0 first); a failure it
// returns ends the save there as a failure of that step would (after the new extract is in place,
// it changes nothing). An empty hook removes it.
using GBldSubsetStopHook = std::function<Status(int point)>;
void GBld_SetSubsetStopHookForTest(GBldSubsetStopHook hook);
