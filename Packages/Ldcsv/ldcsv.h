// CSV code files (.csv): the items of one dimension as comma-separated text, read into a
// dimension of an open table. The file is never written here.
//
// The first line names the fields (at most 32, double quotes group and are removed); one name must
// be the dimension's code field ("Code" in a code dimension), the others are item fields, added
// as text fields when the dimension lacks them. Every further line is one item: the value under
// the code field's name is its code (normalised by the engine; a code seen before names the same
// item), the other values are the texts of their fields, translated from OEM. A short line leaves
// its item's remaining fields as they are. Numbers in numeric fields are read by the engine in the
// C locale ("1500.5").
//
// Failures: 6180 a header without names or without the code field (nothing is added to the
// dimension then); 6181 a line with more values than the header has names, with the pending text
// naming the file and the line (lines counted from 1 after the header); 9345 more than 32 names or
// values; the engine's statuses for codes and values it refuses. The first failure ends the read;
// the items stored from the lines before it stay. A caller that must keep a dimension whole reads
// into a scratch dimension first (Kview's import does).
#pragma once

#include <cstdint>
#include <string>

#include "Log/status.h"
#include "Orbis/orbis.h"

inline constexpr Status STATUS_LDCSV_NO_CODE_FIELD = 6180;
inline constexpr Status STATUS_LDCSV_TOO_MANY_VALUES = 6181;
inline constexpr TextId GLDCSV_TEXT_NO_CODE_FIELD{6180};
inline constexpr TextId GLDCSV_TEXT_TOO_MANY_VALUES{6181};
inline constexpr std::int32_t GLDCSV_MAX_FIELDS = 32;

// Reads the code file at path into the dimension. An empty file is read as nothing (success).
// A file that cannot be opened gives its status with the pending message "E<status>: Unable to
// open "<path>"".
[[nodiscard]] Status GLdcsv_LoadCodeFile(TableHandle table, std::int32_t dimension, const std::string& path);
