// File names as plain texts.
//
// Path strings: the folder part, file name, base name and extension of a path; replacing an
// extension; joining a folder and a name; putting a folder in front of a bare name; taking a known
// folder off a path. None of these looks at the file system. The separator is '/'; the folder part
// of a path runs up to and including its last '/', the file name is what follows it. An extension
// is looked for in the file name only, so a point in a folder name ("my.dir/file") never counts.
#pragma once

#include <string>
#include <string_view>

#include "Log/status.h"

inline constexpr Status STATUS_FNUTIL_PATH_TOO_LONG = 6771;
inline constexpr Status STATUS_FNUTIL_RESULT_TOO_LONG = 6778;

// Longest path the extension operations accept, and longest path SetExtension makes.
inline constexpr std::size_t GFNUTIL_MAX_PATH = 260;
inline constexpr std::size_t GFNUTIL_MAX_RESULT = 261;

// The text after the last point of the file name, a point at its start not counting
// (".profile" has none); empty when there is none. 6771 for a path over 260 characters.
[[nodiscard]] Status GFnutil_GetFileExtension(std::string_view path, std::string* extension);
// Whether the file name contains a point (".profile" does).
[[nodiscard]] Status GFnutil_HasExtension(std::string_view path, bool* out);
// Replaces the extension (as GFnutil_GetFileExtension finds it) by extension, or appends a point
// and extension when there is none. 6771 for a path over 260 characters; 6778 when the result
// would be over 261 characters; on failure the path is unchanged.
[[nodiscard]] Status GFnutil_SetExtension(std::string* path, std::string_view extension);
// Up to and including the last '/'; empty when there is none.
[[nodiscard]] Status GFnutil_GetFolder(std::string_view path, std::string* folder);
// After the last '/'; the whole path when there is none.
[[nodiscard]] Status GFnutil_GetFileName(std::string_view path, std::string* name);
// The file name without its last point and what follows.
[[nodiscard]] Status GFnutil_GetBaseName(std::string_view path, std::string* name);
// When the folder part of path is exactly folder, path keeps only its file name.
[[nodiscard]] Status GFnutil_RemoveSameFolder(std::string* path, std::string_view folder);
// When path has no folder part and folder is not empty, path becomes folder, a '/' unless folder
// ends in one, and path.
[[nodiscard]] Status GFnutil_PrefixFolder(std::string* path, std::string_view folder);
// folder, a '/' unless folder ends in one, and name (an empty folder gives "/" and name).
[[nodiscard]] Status GFnutil_JoinPath(std::string_view folder, std::string_view name,
                                      std::string* path);
