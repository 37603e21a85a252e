// Extract definition files (.qxx): the list of field data files (.qxd) of one extract with its
// texts, read into and written from a GBuildDefinition of kind 3.
//
// The file is Windows-1252 text with CR LF line ends, in sections [Summary], [Fields] and [Notes].
// Version 1 keeps one set of texts (language 0); version 2 (Version=2, written whenever the text
// store holds a language with a code) keeps them per language in [Summary-xxx] and [Fields-xxx]
// sections named by the language code. An extract is named by its SerialID and ProcessID; a file
// is an extract definition when [Summary] holds both and neither is negative.
//
// Writing replaces the file atomically (Blddef/bldfile.h). A text value holding a comma or a
// double quote is written in double quotes with inner quotes doubled; so is a data file path or a
// name in [Fields] that holds one, so that every file written reads back. Every text is written on
// one line (a line end in it becomes a blank; in notes it ends a ';' line), so that no text can
// start a section or key of its own; a data file path holding a line end is refused (5000 with a
// pending message naming it). Data file paths in the folder of the file written are bare names,
// whichever folder the definition came from.
//
// Reading fills a new definition and hands it to the caller's only when the whole file was read:
// a malformed file leaves the caller's definition as it was and gives 8637 with the pending text
// 8636 naming the line (or the failure's own text).
#pragma once

#include <cstdint>
#include <string>

#include "Blddef/blddef.h"
#include "Log/status.h"
#include "callbk.h"

inline constexpr Status STATUS_LDQXX_NOT_EXTRACT = 8635;   // text 8635 with the path
inline constexpr Status STATUS_LDQXX_NO_FREE_NAME = 8636;  // text 8636: a line that cannot be read
inline constexpr Status STATUS_LDQXX_MALFORMED = 8637;     // text 8637: a field name used twice
inline constexpr Status STATUS_LDQXX_BAD_DATA_FILE = 8638;
inline constexpr Status STATUS_LDQXX_NO_DATA_FILES = 8639;  // text 8639 with the path: a refresh kept the file

inline constexpr std::int32_t GLDQXX_REFRESH_READ = 0;  // missing data files are accepted
inline constexpr std::int32_t GLDQXX_FULL_READ = 1;     // every data file must exist

inline constexpr TextId GLDQXX_TEXT_CHANGED_ELSEWHERE{10791};  // %s is the definition file

// Whether the definition may be written over the file it was last read from or written to: 0 when
// it has none, when that file is gone, or when it still holds those bytes; otherwise 5000 with
// pending text 10791 naming the file (it was changed meanwhile, by another window on the same
// extract or by another program, and writing would lose that change).
[[nodiscard]] Status GLdqxx_CheckDefinitionCurrent(const GBuildDefinition& definition);
// Writes the extract definition (kind 3, else 5000). Over the file the definition was read from,
// GLdqxx_CheckDefinitionCurrent first; the bytes written become the ones that file must hold. A
// field name written twice: without a handler pending text 8637 with the name and 8636; with one,
// its Visit(name, cancel) is called (cancel gives 2) and the name gets a number suffix (at most 16
// characters) until it is free.
[[nodiscard]] Status GLdqxx_SaveDefinition(const std::string& path, GBuildDefinition* definition,
                                           Callback<std::string>* duplicateHandler = nullptr);
// The text GLdqxx_SaveDefinition would write at path (data files in path's folder by bare names),
// without writing anything; a field name written twice fails as there without a handler.
[[nodiscard]] Status GLdqxx_FormatDefinition(const std::string& path, GBuildDefinition* definition,
                                             std::string* text);
[[nodiscard]] Status GLdqxx_IsExtractDefinition(const std::string& path, bool* out);
// Whether the file is an extract definition, and then its SerialID and ProcessID (else -1 each).
[[nodiscard]] Status GLdqxx_ReadIdentity(const std::string& path, bool* isExtract, std::int32_t* serial,
                                         std::int32_t* process);
// GLdqxx_ReadDefinition in full-read mode.
[[nodiscard]] Status GLdqxx_LoadDefinition(const std::string& path, GBuildDefinition* definition);
[[nodiscard]] Status GLdqxx_ReadDefinition(const std::string& path, GBuildDefinition* definition,
                                           std::int32_t mode);
// Validates every data file the definition lists (Orbis/orbisval.h) into the report (empty: none);
// *allValid is false when one of them is not valid. A definition listing no fields gives 8635 with
// its pending text; a data file that cannot be validated ends the check with its status and the
// pending text 8638.
[[nodiscard]] Status GLdqxx_CheckFieldDataFiles(const std::string& path, bool* allValid,
                                                const std::string& reportPath);

// --- Refresh and recreate ------------------------------------------------------------------------
// A field data file belongs to a definition when it opens as a table that is an extract whose
// extract information words 0 and 1 are the definition's SerialID and ProcessID.

// Whether the file at path belongs to the definition so; a file that does not open as a table
// does not (and leaves no error behind).
[[nodiscard]] Status GLdqxx_IsFieldDataFileOf(const GBuildDefinition& definition, const std::string& path,
                                              bool* belongs);

// Re-reads the definition's fields from their data files: fields whose data file is gone or
// belongs to another extract are removed, the others take the name of the file's dimension 0 (at
// most 16 characters), its title, category and author again; then every data file that pattern
// finds (empty: "*.qxd" in the definition's folder; never a temporary file "~qx<n>.<ext>" that a
// writer is still writing or left when it stopped) and that belongs to the definition gets a
// field (one per file, a new one named after its dimension 0, with a number on the end when the
// name is taken: 8636 when none of 0 to 255 is free) with every text of the file. A file that does
// not open as a table is passed over. A weight field that names no field afterwards is cleared.
[[nodiscard]] Status GLdqxx_RebuildFields(GBuildDefinition* definition, const std::string& pattern);
// Writes the definition to its file when it has source fields; with none, deletes the file.
[[nodiscard]] Status GLdqxx_SaveOrDelete(GBuildDefinition* definition, Callback<std::string>* handler);
// Reads the definition file (missing data files accepted), rebuilds its fields from "*.qxd" of
// its folder and writes it back. When no field is left the file is kept as it was and the result
// is 8639 with its pending text naming the path: a refresh never deletes the user's definition.
[[nodiscard]] Status GLdqxx_RefreshDefinition(const std::string& path, Callback<std::string>* handler = nullptr);
// For each extract (SerialID, ProcessID; both 0 or more) among the field data files that the path
// or pattern finds, at most 100 (5000 above): the definition file of the folder with its numbers
// is refreshed, or a new one is made (the first four characters of the data file's base name
// filled with '0', numbered over their end while taken: AB gives AB00.qxx, then AB01.qxx; 5000
// after 9,999 names) with the data file's languages and filled from "*.qxd" of the folder. outPath
// gets the last definition's path. The first failure ends the work; files written stay.
[[nodiscard]] Status GLdqxx_RecreateDefinitions(const std::string& pattern, std::string* outPath,
                                                Callback<std::string>* handler = nullptr);
