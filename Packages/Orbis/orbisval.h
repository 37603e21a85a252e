// The table validator: checks a table file (also a dimension file or an extract's field file)
// component by component, reading it as a record file opened for reading only, so that a file the
// engine would refuse can still be examined, and writes what it finds to a report.
//
// The report is a text file with CR LF line ends; an existing report is appended to. It starts
// with "Validating <path>", then one line per finding: an error is written as "*** Error: " and its
// text, a warning as its text alone; a few findings add one uncounted line after them. The first
// error ends the checks; the summary (counts and, when no error was found, cell statistics) closes
// the report.
//
// A file is valid when the checks found no error, whatever its file type. One validation runs at a
// time, on the calling thread.
#pragma once

#include <string>

#include "Log/status.h"

// Validates the file at path into the report at reportPath (empty: findings are only counted).
// Returns 0 when the checks ran, also when they found errors (*valid tells); 5000 for a report line
// that would exceed 256 characters; otherwise the failure of reading the file, of the report file or
// of an allocation. A file that is no record file, or cannot be opened, gives an error line, *valid
// false and status 0, without summary.
[[nodiscard]] Status GOrbis_ValidateTableFile(const std::string& path, bool* valid, const std::string& reportPath);
