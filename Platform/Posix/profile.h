// Private-profile (INI) files, read and written with the rules the program's settings files have
// always followed:
// - section names and keys are compared without regard to case (ASCII letters only);
// - blanks and tabs around section names, keys and values are ignored;
// - a value enclosed in one pair of double or single quotes is read without them;
// - a value read is cut to the caller's buffer size: at most size - 1 characters (none for 0);
// - a missing file, section or key gives the default (a null default is the empty text);
// - the first section of a name and the first key of a name in it are the ones that count.
//
// A file named without a folder (no '/' in it, as "mvxt5.ini") lives in the settings folder
// (Posix/folders.h); any other name is used as it stands. Nothing is cached: every call reads the
// file anew. A write never leaves a half-written file: the new content goes to a temporary file
// beside the target, is synced, and is renamed over it. The temporary file has no name while it is
// written (where the file system offers that), so a writer stopped part-way leaves nothing behind;
// it is named "." + the file's name + "." + six letters or digits only for the moment before the
// rename. A writer holds its temporary file locked before it writes into it; the next write
// removes such a file that nobody holds (an empty one only after a minute unchanged). Lines the writer does not change (comments, blank lines,
// other sections) are kept byte for byte, with the file's own line ends.
//
// The Windows profile (WIN.INI) is the file win.ini in the settings folder. While that file does
// not exist, the keys sDecimal, sThousand and sList of its section [Intl] answer ".", "," and ",".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Log/status.h"

// The path a profile file name stands for.
std::string GPosix_ProfilePath(const std::string& file);

// The number (from 1) of the first line of a profile file's text that holds no setting: not blank,
// a comment, a section header or a key with its value, or holding bytes below a blank other than
// the tab (a file cut short or written over); 0 when every line does.
std::int32_t GPosix_FirstLineWithoutSetting(const std::string& text);

// The value of key in section, or the default. A null section or key gives the default (listing
// sections or keys is not offered).
std::string GPosix_GetPrivateProfileString(const char* section, const char* key,
                                           const char* defaultValue, std::uint32_t size,
                                           const std::string& file);

// Sets key in section to value, adding the section and the key when they are missing. A null
// value deletes the key; a null key deletes the section with all its keys; deleting what is not
// there succeeds and changes nothing. Fails with 5000 (traced, with the system's text pending) when
// the file cannot be written, and with 5000 when the section, key or value cannot be stored so that
// it reads back as given: an empty section or key, a line end anywhere, ']' in a section name, '='
// in a key, a key beginning with '[' or ';'. A failed write leaves the file as it was.
[[nodiscard]] Status GPosix_WritePrivateProfileString(const char* section, const char* key,
                                                      const char* value, const std::string& file);

// One key and its value for GPosix_WritePrivateProfileKeys.
struct GPosixProfileEntry {
  std::string key;
  std::string value;
};

// Sets every key of entries in section, in their order, with one rewrite of the file: after it the
// file holds either all the new values or, on any failure, none of them. Each key and value is
// checked as GPosix_WritePrivateProfileString checks it before the file is read; the first that
// cannot be stored fails with 5000 and nothing is written.
[[nodiscard]] Status GPosix_WritePrivateProfileKeys(const char* section,
                                                    const std::vector<GPosixProfileEntry>& entries,
                                                    const std::string& file);

// The same read on the Windows profile (win.ini in the settings folder).
std::string GPosix_GetProfileString(const char* section, const char* key, const char* defaultValue,
                                    std::uint32_t size);
