// The keyword-file reader: the program's INI-like text files (definition files, the table
// catalogue, the string file) loaded whole into memory and read in one of two ways.
//
// The line reader yields cleaned logical lines one after another:
//   - blanks, tabs, CR and LF before a line are skipped, so empty lines never come back;
//   - a line whose first character is ';' is a comment and is dropped;
//   - inside a line a tab becomes a blank (blanks and tabs right after a '+' stay as they are);
//   - a physical line whose last character other than blanks and tabs is '+' continues on the
//     next line that is neither empty nor a comment: the '+' and what follows it are dropped,
//     blanks before it stay, and the next line comes without its leading blanks and tabs; a '+'
//     at the very end of the data stays;
//   - blanks and tabs at the end of a logical line are cut.
// A logical line holds at most GLINEF_MAX_LINE characters (fewer for a smaller file); a longer one
// is refused with 6782 and the reader goes on after it. The matchers recognise section and key
// lines against lists of names and change the line in place.
//
// The profile lookup finds the value of a key in a section, like the Windows profile functions,
// over the loaded text (no comments, continuations or trimming), and resumes after the last key
// it found, so keys looked up in file order cost one pass.
//
// A KeywordReader belongs to its caller; GLinef_Open fills it, GLinef_Close empties it (its
// destructor frees what it holds too). One thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Lang/lang.h"
#include "Log/status.h"

inline constexpr std::uint32_t GLINEF_MAX_LINE = 32767;
inline constexpr std::uint32_t GLINEF_READ_PIECE = 16384;
inline constexpr std::size_t GLINEF_MAX_NAME = 32;         // section names and keys of the lookup
inline constexpr unsigned GLINEF_CSTRING_ROOM = 1000;     // value room of GLinef_GetProfileCString

// A comment block or a logical line that does not fit its room.
inline constexpr Status STATUS_LINEF_TOO_LONG = 6782;

struct KeywordReader {
  std::vector<char> data;    // the whole file
  std::uint32_t size = 0;    // file size in bytes
  std::uint32_t loaded = 0;  // bytes loaded; equals size after a successful open
  std::uint32_t endMark = 0; // end of the readable data; 0 once a line read reached the end
  std::uint32_t position = 0;
  std::string line;          // the line buffer: room for min(size, 32767) characters
  std::uint32_t lineRoom = 0;
  // Profile lookup state.
  std::int64_t resumeOffset = -1;   // just after the line of the last key found, or -1
  std::int64_t sectionOffset = -1;  // just after the header line of the last section found
  std::string lastSection;
};
// The same record under the name the string file knows it by.
using LinefReader = KeywordReader;

// Loads the whole file. Failures: those of Nfile/nfile.h (6242 when the file does not exist),
// 6080 when memory is short; the reader is then left empty.
[[nodiscard]] Status GLinef_Open(const char* path, KeywordReader* reader);
// Frees the data and clears the reader; always 0 for a non-null reader.
[[nodiscard]] Status GLinef_Close(KeywordReader* reader);

// The next logical line in *line (valid until the next call), or null at the end of the data;
// every later call gives null until GLinef_Rewind. 6782 (traced) for a line that does not fit.
[[nodiscard]] Status GLinef_NextLine(KeywordReader* reader, char** line);

// Reads the block of lines that begin with ';' in column 1 from the current position as one text
// (without the ';', lines joined by CR LF, '+' continuing a line): the text holds at most
// size - 1 characters, else 6782. length receives its length + 1.
[[nodiscard]] Status GLinef_ReadCommentBlock(std::string* out, unsigned size, KeywordReader* reader,
                                             unsigned* length);

// names: a null-terminated list. The key is the text before the first '=' (not trimmed), matched
// without regard to case; the '=' becomes a zero and value points past the blanks after it.
// The position of the matching name, or -1 (the line is unchanged when it holds no '=').
int GLinef_MatchKey(char* line, const char* const* names, char** value);
// A line "[name]...": the position of name in the list, or -1.
int GLinef_MatchSection(char* line, const char* const* names);
// As GLinef_MatchSection, and "[name-xxx]" matches name with the language of code xxx (6431 when
// xxx is no language code). found is false for a line that is no section line.
[[nodiscard]] Status GLinef_MatchSectionWithLanguage(char* line, const char* const* names, bool* found,
                                                     int* index, LanguageNumber* language);

// The line reader starts again at the first line; the profile state stays. Always 0.
[[nodiscard]] Status GLinef_Rewind(KeywordReader* reader);

// The value of key in section (names compared without regard to case), or defaultValue when the
// key is not there. 5000 for a null reader, a section name or key text of more than 32 characters
// met on the way, or a value of more than size characters. length receives the value's length.
// A line of the section without '=' names no key.
[[nodiscard]] Status GetProfileText(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::string* out, unsigned size,
                                    KeywordReader* reader, unsigned* length);
[[nodiscard]] Status GLinef_GetProfileString(std::string_view section, std::string_view key,
                                             std::string_view defaultValue, std::string* out,
                                             unsigned size, KeywordReader* reader);
// GetProfileText with room for 1,000 characters.
[[nodiscard]] Status GLinef_GetProfileCString(std::string_view section, std::string_view key,
                                              std::string_view defaultValue, std::string* out,
                                              KeywordReader* reader);
