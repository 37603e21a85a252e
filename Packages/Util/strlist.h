// String lists and whole-file reading, for the dimension-profile code: splitting comma- and
// tab-separated texts into lists, merging lists of names that must stay free of repeats, and
// reading a whole file into memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Log/status.h"

inline constexpr Status STATUS_UTIL_SHORT_READ = 5025;     // the file gave fewer bytes than its length
inline constexpr Status STATUS_UTIL_BUFFER_IN_USE = 5027;  // GUtil_ReadFile with a buffer already given
inline constexpr Status STATUS_UTIL_REPEATED = 5700;       // GUtil_AppendUnique met a repeated string

// Replaces the list with the pieces of text between separators: no quoting, no trimming. The empty
// text gives an empty list; a text ending in a separator gives a last empty piece (",": two).
[[nodiscard]] Status GUtil_SplitToList(std::string_view text, char separator, std::vector<std::string>* out);
// Appends every string of source to target, in order; on failure target is as it was.
[[nodiscard]] Status GUtil_AppendAll(std::vector<std::string>* target, const std::vector<std::string>* source);
// As GUtil_AppendAll, provided no string of source repeats within source or is in target already
// (compared exactly, letter case included); otherwise 5700 and nothing is appended.
[[nodiscard]] Status GUtil_AppendUnique(std::vector<std::string>* target, const std::vector<std::string>* source);
// Reads the whole file into a new buffer followed by one zero byte; size does not count the zero
// byte. *buffer must be empty on entry (5027). A file that cannot be opened gives the status of
// its file error (5026 missing, 5017 access denied, ...); 5001 when the buffer cannot be had (a
// file of 2 GB or more included); 5025 when fewer bytes than the file's length could be read. On
// failure *buffer stays empty.
[[nodiscard]] Status GUtil_ReadFile(const std::string& path, std::unique_ptr<char[]>* buffer, std::int32_t* size);
