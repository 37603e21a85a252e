// The data-source structure file (.qxs): the records of a data source as a build definition knows
// them, written for other programs; the program does not read it back.
//
// INI-style text in the ANSI code page with CR LF line ends; source-field names in the OEM code
// page; free texts as CSV fields (doubled quotes, enclosed when they hold a comma or a quote);
// paths in the file's own folder as bare names. Sections in order: [Definition] (the reader and
// the record length), [Field Definitions] (a line per source field that says more than the data
// file: its position, type, use, code file, description, periodicity, decimals, category, missing
// values), [User Definitions], [Field Groupings] (the series members) and [Field Recode], each of
// the last three only when the definition has such entries.
//
// The file is replaced as a whole (Blddef/bldfile.h): a failure leaves the file that was there and
// the definition's structure path as they were.
#pragma once

#include <string>

#include "Log/status.h"

class GBuildDefinition;

inline constexpr TextId GLDQXS_TEXT_CANNOT_WRITE{7387};

// Writes the structure of the definition to path and, on success, makes path the definition's
// structure file. 5000 for a record length mode it cannot name and for a series member whose field
// names no entry; 9346 for a free text that does not fit a field; 7387 (pending, with the path)
// when the file cannot be written.
[[nodiscard]] Status SaveSourceStructure(GBuildDefinition* definition, const std::string& path);
// The text SaveSourceStructure writes (folder: where the file goes, for relative paths).
[[nodiscard]] Status GLdqxs_FormatStructure(const GBuildDefinition& definition, const std::string& folder,
                                            std::string* out);
