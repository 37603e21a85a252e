// The rules of a table document that need no window: what opening a file of a kind does, the
// title of a document, and the folder and type the Open command remembers.
#pragma once

#include <string>
#include <string_view>

#include "Fnutil/fnkind.h"
#include "Log/status.h"

// Document states.
inline constexpr int GDOC_TABLE = 0;
inline constexpr int GDOC_WORKSHEET = 1;
inline constexpr int GDOC_PERCENT = 2;
inline constexpr int GDOC_DIMENSION_FILE = 3;
inline constexpr int GDOC_EXTRACT_TABLE = 4;
inline constexpr int GDOC_BUILT_TABLE = 5;

// Texts of the document.
inline constexpr TextId GDOC_TEXT_TEMPORARY{2};
inline constexpr TextId GDOC_TEXT_READ_ONLY{3};
inline constexpr TextId GDOC_TEXT_KIND_NOT_OPENED{120};
inline constexpr TextId GDOC_TEXT_EXTRACT_TITLE{203};
inline constexpr TextId GDOC_TEXT_BUILT_TITLE{204};
inline constexpr TextId GDOC_TEXT_OPEN_FAILED{355};
inline constexpr TextId GDOC_TEXT_UNSUPPORTED{360};
inline constexpr TextId GDOC_TEXT_MISSING{782};
inline constexpr TextId GDOC_TEXT_FOLDER{10770};
inline constexpr TextId GDOC_TEXT_BUILD_DEFINITION{881};
inline constexpr TextId GDOC_TEXT_PERCENT_TITLE{884};
inline constexpr TextId GDOC_TEXT_WORKSHEET_TITLE{1008};
inline constexpr TextId GDOC_TEXT_CLOSE_ANYWAY{1037};

enum class GOpenAction { Table, DimensionFile, ExtractDefinition, BuildDefinition, Unsupported };
// The kind of a path's extension decides; an extension that is no kind counts as a text file.
GOpenAction GMarvix_OpenActionOfPath(std::string_view path);

struct GTitleFacts {
  int state = GDOC_TABLE;
  bool temporary = false;
  std::string tableTitle;
  bool displayTitle = false;       // the DisplayTitle preference
  std::string tablePath;
  bool readOnly = false;
  std::string definitionPath;      // states 4 and 5: the definition the table was made for
};
// The document title. A table without a title shows its path even when DisplayTitle is set. 5000 for a temporary table of an unknown state; text failures as they come.
[[nodiscard]] Status GMarvix_BuildTitleFrom(const GTitleFacts& facts, std::string* out);

// The folder the Open command starts in: a trailing '/' is removed unless the folder is the root.
std::string GMarvix_OpenFolderOf(std::string folder);
// The type the Open command remembers for a chosen file: its kind's extension, or "*".
std::string GMarvix_OpenTypeOfPath(std::string_view path);
