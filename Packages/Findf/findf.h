// Directory search: walks the entries of one folder whose names match a wildcard pattern and whose
// attributes meet a mask, and reports each in a GFileStatus (Fstat/fstat.h).
//
// The pattern is a folder and a name with the wildcards '*' (any run of characters) and '?' (any
// one character), matched without regard to case (ASCII letters); "*.*" matches every name, a
// point in it or not. The folder part may be empty: the current folder is searched.
//
// Entries carry the attribute bits the program has always used, derived from what the file system
// keeps:
//   read-only (1)  no write permission for anyone (mode & 0222 == 0)
//   hidden (2)     a name beginning with '.', other than "." and ".."
//   system (4)     anything that is neither a file nor a folder (devices, pipes, sockets, and
//                  links that lead nowhere)
//   folder (16)
// An entry with none of these counts as normal (128). An entry matches when its bits share one
// with the mask; the mask starts as read-only plus normal (129): ordinary and read-only files.
// To list folders, remove 129 and add 16.
//
// Entries come in the order the file system gives them.
#pragma once

#include <cstdint>
#include <string>

#include "Fstat/fstat.h"
#include "Log/status.h"

inline constexpr std::uint32_t GFILE_ATTRIBUTE_READONLY = 1;
inline constexpr std::uint32_t GFILE_ATTRIBUTE_HIDDEN = 2;
inline constexpr std::uint32_t GFILE_ATTRIBUTE_SYSTEM = 4;
inline constexpr std::uint32_t GFILE_ATTRIBUTE_DIRECTORY = 16;
inline constexpr std::uint32_t GFILE_ATTRIBUTE_ARCHIVE = 32;
inline constexpr std::uint32_t GFILE_ATTRIBUTE_NORMAL = 128;
inline constexpr std::uint32_t GFILE_ATTRIBUTE_COMPRESSED = 2048;

class GFileFinder {
 public:
  // No search open, mask 129. When the private block cannot be had, the failure is traced and
  // every operation answers 5000.
  GFileFinder();
  // Closes an open search.
  ~GFileFinder();
  GFileFinder(const GFileFinder&) = delete;
  GFileFinder& operator=(const GFileFinder&) = delete;

  // The folder and wildcard name to search for ("/data/*.qxt").
  [[nodiscard]] Status SetPattern(const std::string& pattern);
  [[nodiscard]] Status AddAttributes(std::uint32_t bits);
  [[nodiscard]] Status RemoveAttributes(std::uint32_t bits);

  // Restarts the search and reports the first matching entry. found false (and 0) when nothing
  // matches or the folder cannot be read. A failure while filling the status is returned with
  // found true; the status then holds what was filled so far.
  [[nodiscard]] Status FindFirst(GFileStatus* status, bool* found);
  // The next matching entry; found false at the end, or when no search was started.
  [[nodiscard]] Status FindNext(GFileStatus* status, bool* found);

 private:
  struct Block;
  Block* block_;
};
