// File kinds and the file-name operations that need the kind table, the language texts or the
// file system: an extension for a kind, the kind of a path, names cleaned of characters the
// program does not allow, free names made by changing a name's last characters, new temporary
// files, and the filter text of the file dialogs. The plain path-string operations are in
// Fnutil/fnutil.h.
//
// The kind table (32 rows, searched in this order; kind 24 has two):
//    1 qxt  table files              12 imx         23 def
//    2 qxd  dimension files          13 wks         24 htm, html  HTML pages
//    3 qxx  extract definitions      14 wk1         25 sas
//    4 qxn                           15 dll         26 sps
//    5 qxu  build definitions        16 tmp         27 exe
//    6 qxs  data-source structures   17 dbf         28 xls
//    7 qxq                           18 tbl         29 js
//    8 qxz                           19 not         30 mif
//    9 qxp  dimension profiles       20 tsd         31 mid
//   10 csv                           21 ini  configuration files
//   11 txt  text                     22 qx~
// Extensions compare without regard to case; a kind's extension is that of its first row. Kind 0
// is not in the table: in a file filter it stands for all files ("*.*").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Log/status.h"

using FileKind = std::int32_t;

inline constexpr FileKind FILEKIND_ALL = 0;
inline constexpr FileKind FILEKIND_TABLE = 1;
inline constexpr FileKind FILEKIND_DIMENSION = 2;
inline constexpr FileKind FILEKIND_TEXT = 11;
inline constexpr FileKind FILEKIND_TEMPORARY = 16;
inline constexpr FileKind FILEKIND_CONFIG = 21;
inline constexpr FileKind FILEKIND_HTML = 24;

inline constexpr Status STATUS_FNUTIL_KIND_UNKNOWN = 6770;
inline constexpr Status STATUS_FNUTIL_EXTENSION_UNKNOWN = 6772;
inline constexpr Status STATUS_FNUTIL_NO_UNIQUE_NAME = 6776;
inline constexpr Status STATUS_FNUTIL_FILTER_INDEX = 6779;

// The description text of the all-files entry of a filter; the kinds' own are 6770 to 6801.
inline constexpr TextId TEXT_FNUTIL_ALL_FILES{6794};

// The extension of the kind's first row ("htm" for 24). 6770 when the kind is not in the table.
[[nodiscard]] Status GFnutil_GetKindExtension(FileKind kind, std::string* extension);
// The kind of the path's extension. 6772 when no row has it.
[[nodiscard]] Status GFnutil_GetKindOfPath(std::string_view path, FileKind* kind);
// As GFnutil_GetKindOfPath, but an extension not in the table gives kind 11 with found false.
[[nodiscard]] Status GFnutil_FindKindOfPath(std::string_view path, FileKind* kind, bool* found);
// Puts the kind's extension on the path (GFnutil_SetExtension). 6770, 6771, 6778.
[[nodiscard]] Status GFnutil_SetExtensionForKind(std::string* path, FileKind kind);
// Replaces every character whose upper-case form is not a digit, a letter A-Z, one of "@#$%^_&",
// '~' or '-' by replacement. Lower-case letters stay; every byte from 128 up is replaced.
[[nodiscard]] Status GFnutil_ReplaceIllegalChars(std::string* name, char replacement);
// A name that no file has yet, made from path: its base name cleaned (ReplaceIllegalChars with
// '_'), then, while the name is taken, its last character stepped through
// "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ@#$%^_&", then the one before it, and so on
// ("/data/POP.qxt" -> "/data/PO1.qxt" ... "/data/PO&.qxt", "/data/P1&.qxt"). Only a name is found;
// nothing is created. 6776 when every candidate is taken.
[[nodiscard]] Status GFnutil_MakeUniqueFileName(std::string_view path, std::string* out);
// Creates a new empty temporary file "~qx" + number + "." + the kind's extension in the temporary
// folder (GNfile_MakeTempName: the file exists when this returns, and belongs to the caller).
[[nodiscard]] Status GFnutil_MakeTempPath(std::string* out, FileKind kind);
// The same in the given folder.
[[nodiscard]] Status GFnutil_MakeTempPathIn(std::string* out, std::string_view folder, FileKind kind);

// The filter text of a file dialog: entries of a description ("Table files (*.qxt)") and a pattern
// ("*.qxt"), each ending in a zero byte, the whole ending in one more zero byte.
class GFileFilter {
 public:
  // Starts empty (one zero byte). When the private block cannot be had, the failure is traced and
  // every operation answers 5000.
  GFileFilter();
  ~GFileFilter();
  GFileFilter(const GFileFilter&) = delete;
  GFileFilter& operator=(const GFileFilter&) = delete;

  // Appends the entry of the kind: its description text in the current language followed by
  // " (*." + extension + ")", and the pattern "*." + extension. Kind 0 appends the all-files
  // entry (text 6794, pattern "*.*"). 6770 when the kind is not in the table.
  [[nodiscard]] Status AddKind(FileKind kind);
  [[nodiscard]] Status GetCount(std::int32_t* count) const;
  // The index of the first entry of the kind; when none has it, the index of the all-files entry
  // with found true; when there is none either, found false (index unchanged).
  [[nodiscard]] Status FindKind(FileKind kind, std::int32_t* index, bool* found) const;
  // The kind of the entry at index (0 for the all-files entry). 6779 when index is out of range.
  [[nodiscard]] Status GetKindAt(std::int32_t index, FileKind* kind) const;
  // The whole filter text, zero bytes included.
  [[nodiscard]] Status GetText(std::string* out) const;

 private:
  struct Block;
  std::unique_ptr<Block> block_;
};
