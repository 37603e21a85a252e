// The build definition file (.qxu): a build definition and its output table as INI-style text in
// the ANSI code page with CR LF line ends, for a build run by another tool as well. Sections in
// order: [Input] (the structure file or reader, the record length and the data source), [Units]
// (the series of an extract definition), [Rules] (the field of every output dimension, the weight,
// the dates of a time series, the missing values), [Output] (the table's path, dimensions and
// options), one [Output-<code>] per language of the table, [Notes] and [RecordConstraint] with a
// [Q-Field<n>] section per constraint. Paths in the file's own folder are written as bare names.
// Every value stands on one line: a line end inside a text is written as a blank (in notes it ends
// a ';' line), and a data source path holding one is refused (5000 with a pending message).
//
// The file is replaced as a whole (Blddef/bldfile.h): a failure leaves the file that was there,
// and the definition's path and flags change only after a complete write. The program reads back
// only the data source.
#pragma once

#include <cstdio>
#include <string>

#include "Log/status.h"

class GBuildDefinition;

inline constexpr Status STATUS_LDQXU_NO_SOURCE = 5960;
inline constexpr TextId GLDQXU_TEXT_NO_SOURCE{5954};
inline constexpr TextId GLDQXU_TEXT_CANNOT_READ{5968};
inline constexpr TextId GLDQXU_TEXT_CANNOT_WRITE{7387};

// Writes the file; on success the definition's file path becomes path and it is no longer
// untitled or modified. 5000 for a record length mode, series, constraint kind or dimension the
// file cannot say; 6051 for a dimension whose field names no entry.
[[nodiscard]] Status GLdqxu_SaveBuildDefinition(const std::string& path, GBuildDefinition* definition);
// The text GLdqxu_SaveBuildDefinition writes (folder: where the file goes, for relative paths).
[[nodiscard]] Status GLdqxu_FormatBuildDefinition(GBuildDefinition* definition, const std::string& folder,
                                                  std::string* out);
// The value of Source in the section Input; 5960 (pending text 5954) when it is missing, empty or
// blank. A file that cannot be read gives its status with the pending text 5968 naming it.
[[nodiscard]] Status GLdqxu_ReadDefinitionSource(const std::string& path, std::string* source);
// The text as note lines: trimmed, each line ";" and at most 77 characters, "+" at the end of a
// line that goes on, a CR, an LF or the pair ending a line.
[[nodiscard]] Status WriteWrappedNoteText(std::string* out, const std::string& text);
