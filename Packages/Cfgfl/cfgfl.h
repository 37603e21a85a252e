// Configuration files: INI-like text files of named sections holding key=value entries.
//
// Format (each line is read without its line end and without white space at its right end):
//   - a line that follows an entry line or continuation line ending in '+' continues that entry,
//     whatever it begins with;
//   - an empty line is ignored, a line beginning with ';' is a comment;
//   - a line beginning with '[' is a section header: the name is the text up to the first ']',
//     trimmed at both ends, 1 to 32 characters (5733 otherwise); text after the ']' is ignored;
//   - any other line is an entry line: the key is the text before the first '=', trimmed (5734
//     without '=' or with an empty key). The entry's text is its lines joined, each without its
//     final '+' but the last; the value is that text without its first (key length + 1)
//     characters, which for a line written as key=value is exactly the text after the '='.
// Entries before the first header belong to no section. Section names, keys and (for a key
// record of kind 1) values are compared without regard to ASCII letter case; where a name occurs
// twice, the first section and the first entry count.
//
// GConfigFile implements the text-file interface of Lnfile/lnfile.h over an embedded GLineFile.
// Create and Open make it writable; OpenRead makes it read-only. Every lookup first makes the file
// readable (a file open for writing is closed, which writes pending output, and opened again for
// reading) and leaves it open for reading; a lookup of a closed file fails with 5771.
//
// Writing. SetValue and RemoveSection need a file opened with Create or Open (5017 otherwise) and
// no walk in progress (5730: they cannot be called from a walk's callback). Everything they would
// write is checked first, so that it reads back exactly as given; nothing is written when a check
// fails:
//   - a key: 1 to 32 characters, no '=', tab, CR or LF, no white space at either end, not
//     beginning with ';' or '[' (5734);
//   - a value: fewer than 30,000 characters, no tab, CR or LF, not ending in '+' or white space,
//     and at most 375 continuation pieces of 80 characters (5735);
//   - a new section's name: 1 to 32 characters, no ']', tab, CR or LF, no white space at either
//     end (5733).
// A value of 80 characters or more is cut into pieces of at most 80 characters (a full piece ends
// just before its last blank when that is not its first character), written as lines ending in
// '+'. A new section is appended at the end of the file (after a line end, should the last line
// lack one). Any other change rewrites the whole file: the new content goes to a new temporary
// file in the same folder, is flushed to disk and renamed over the file, so the file on disk is
// always either the old or the new one. A rewrite writes every line with CR LF and without
// trailing white space, keeps comments and empty lines, and leaves no temporary file behind.
//
// Walks. ForEachKey calls its callback for the entries of one section in file order; the callback
// must not read the same file. ForEachSection calls its callback for every section header: first
// the section the reader stands in (if any), then the others in file order; its callback may read
// the same file, the walk goes on where it was.
//
// One thread. While the file is open for writing no other process may open it; while it is read,
// no other process may write it (Lnfile/lnfile.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Lnfile/lnfile.h"
#include "Log/status.h"

inline constexpr Status STATUS_CFGFL_WALK_ACTIVE = 5730;
inline constexpr Status STATUS_CFGFL_NO_SECTION = 5731;
inline constexpr Status STATUS_CFGFL_NO_KEY = 5732;
inline constexpr Status STATUS_CFGFL_BAD_SECTION = 5733;
inline constexpr Status STATUS_CFGFL_BAD_KEY = 5734;
inline constexpr Status STATUS_CFGFL_BAD_VALUE = 5735;

inline constexpr std::size_t GCFGFL_MAX_SECTION = 32;
inline constexpr std::size_t GCFGFL_MAX_KEY = 32;
inline constexpr std::size_t GCFGFL_VALUE_LIMIT = 30000;  // values are shorter than this
inline constexpr std::uint32_t GCFGFL_PIECE_WIDTH = 80;
inline constexpr std::uint32_t GCFGFL_MAX_PIECES = 375;

// The kind of the line read last.
using ConfigLineKind = std::int32_t;
inline constexpr ConfigLineKind CONFIGLINE_SECTION = 0;
inline constexpr ConfigLineKind CONFIGLINE_ENTRY_END = 1;   // entry or continuation line ending the entry
inline constexpr ConfigLineKind CONFIGLINE_CONTINUED = 2;   // entry or continuation line ending in '+'
inline constexpr ConfigLineKind CONFIGLINE_COMMENT = 3;
inline constexpr ConfigLineKind CONFIGLINE_EMPTY = 4;
inline constexpr ConfigLineKind CONFIGLINE_NONE = 5;

// The key to look for: kind 0 matches by key alone, kind 1 by key and value.
class GConfigKey {
 public:
  GConfigKey() = default;
  GConfigKey(const std::string& n) : name(n) {}  // NOLINT: a key converts from its name
  GConfigKey(const char* n) : name(n != nullptr ? n : "") {}  // NOLINT

  Status GetName(std::string* out) const;
  Status GetKind(std::int32_t* out) const;
  // 5000 when the kind is not 1.
  [[nodiscard]] Status GetValue(std::string* out) const;

  std::int32_t kind = 0;
  std::string name;
  std::string value;
};

// Entry walk: key and value of the entry; set *stop to end the walk; a failure ends it too.
using GConfigKeyCallback = Status (*)(std::string* key, std::string* value, void* user, bool* stop);
// Section walk: a copy of the section's name.
using GConfigSectionCallback = Status (*)(std::string* section, void* user, bool* stop);

class GConfigFile : public GLineFileBase {
 public:
  // Throws ThrownStatus (after recording it) when its record cannot be made.
  GConfigFile();
  // The file must be closed (see GLineFile).
  ~GConfigFile() override;
  GConfigFile(const GConfigFile&) = delete;
  GConfigFile& operator=(const GConfigFile&) = delete;

  [[nodiscard]] Status Remove() override;
  [[nodiscard]] Status Close() override;
  [[nodiscard]] Status Flush() override;
  [[nodiscard]] Status GetPath(std::string* out) override;
  [[nodiscard]] Status IsNotReadable(int* out) override;
  [[nodiscard]] Status IsNotWritable(int* out) override;
  [[nodiscard]] Status IsOpenForReading(int* out) override;
  [[nodiscard]] Status IsExtendedMode(int* out) override;
  [[nodiscard]] Status IsOpen(bool* out) override;
  // A new file with CR LF line ends, writable; mode 1 only (5000 otherwise).
  [[nodiscard]] Status Create(const std::string& path, int mode) override;
  // Read-only.
  [[nodiscard]] Status OpenRead(const std::string& path) override;
  // Writable; the mode is not used.
  [[nodiscard]] Status Open(const std::string& path, int mode, bool keep) override;

  // The value of the first matching entry of the section; 5732 when none matches (a missing
  // section or a malformed line included: their own statuses stay in the trail).
  [[nodiscard]] Status GetValue(std::string_view section, const GConfigKey& key, std::string* out);
  // The value of the first matching entry, or the default; 5731 for a missing section.
  [[nodiscard]] Status GetValueOr(std::string_view section, const GConfigKey& key,
                                  const std::string& defaultValue, std::string* out);
  // 5731 for a missing section.
  [[nodiscard]] Status HasKey(std::string_view section, const GConfigKey& key, bool* found);
  // 5008 without a callback, 5731 for a missing section.
  [[nodiscard]] Status ForEachKey(std::string_view section, GConfigKeyCallback callback, void* user, bool* stop);
  [[nodiscard]] Status HasSection(std::string_view section, bool* found);
  // 5008 without a callback.
  [[nodiscard]] Status ForEachSection(GConfigSectionCallback callback, void* user, bool* stop);

  // Replaces the first entry of the section that matches the key record by key.name=value; adds
  // the entry at the end of the section when none matches, and the section with the entry at the
  // end of the file when the section is missing. Leaves the file open: for reading after a
  // rewrite, for writing after an append.
  [[nodiscard]] Status SetValue(std::string_view section, const GConfigKey& key, const std::string& value);
  // Removes the first section of that name: its header and every line up to the next header or
  // the end of the file. 5731 when it is missing.
  [[nodiscard]] Status RemoveSection(std::string_view section);

  struct Record;  // the implementation record (cfgfl_p.h)

 private:
  Record* r_ = nullptr;
};
