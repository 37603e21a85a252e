// The distinct-code scan: a source field of a data-source definition that has no code file gets
// one made from the data. The data file is read once through the field's reader; the new one-
// dimension table file lists the field's distinct values, in the order they first appear (a Dated
// field: its distinct dates, in a time-series dimension of the field's periodicity), and becomes
// the field's code table. A scan that fails deletes the table it began; the field keeps its old
// code table setting.
#pragma once

#include <string>

#include "Log/status.h"

class GBuildDefinition;
class GJobStatusBase;

inline constexpr TextId GKUTIL_TEXT_SCAN_CANNOT_CREATE{6021};
inline constexpr TextId GKUTIL_TEXT_SCAN_BAD_CODE{6007};
inline constexpr TextId GKUTIL_TEXT_SCAN_ASK_PATH{8296};

// Asks the user for another file name for a code table that cannot be created at path: 0 with
// the new path, or the dialog's status (2 when cancelled). The shell installs one; without it a
// table that cannot be created ends the scan with 5002.
using GKutilAskCodeTablePath = Status (*)(const std::string& path, std::string* chosen);
void GKutil_SetCodeTablePathAsker(GKutilAskCodeTablePath asker);

// Scans the data file for the codes of the named source field (5000 for a name that is no source
// field) into a new table file beside the data file; *tablePath names it on success.
[[nodiscard]] Status GKutil_BuildFieldCodeTable(GBuildDefinition* definition, const std::string& fieldName,
                                                std::string* tablePath);
// The scan into the table file at tablePath (created here: 5002 when that fails, with the pending
// text 6021). A name that is not a source field is passed over.
[[nodiscard]] Status BuildDimensionItemsFromInput(GJobStatusBase* progress, GBuildDefinition* definition,
                                                  const std::string& fieldName, const std::string& tablePath);
