/*
 * Loads a whole keyword (profile) text file into memory and reads it in two ways. The line reader
 * returns logical lines: it skips empty lines and lines that start with ';', and joins a physical
 * line that ends in '+' with the next one. Section and key lookups scan the lines for "[section]"
 * headers and "name=value" lines. Both ways share one KeywordReader: position and endMark drive
 * the line reader, and lastSection, sectionOffset and resumeOffset let repeated lookups in one
 * section go on after the last key found. GLinef_Open must succeed before any read, and once the
 * line reader reaches the end, only GLinef_Rewind lets reads see the data again.
 */
#include "Linef/linef.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Log/log.h"
#include "Nfile/nfile.h"

namespace {

// Only ASCII A to Z are folded, so other letters compare case-sensitively.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// names must end with a null pointer; the index of the first case-insensitive match is returned,
// or -1 when nothing matches or names is null.
int FindName(std::string_view name, const char* const* names) {
  if (names == nullptr) return -1;
  for (int i = 0; names[i] != nullptr; ++i)
    if (EqualNoCase(name, names[i])) return i;
  return -1;
}

// Reads the whole file into the reader's data block in pieces of GLINEF_READ_PIECE bytes.
Status LoadFile(const char* path, KeywordReader* r) {
  std::FILE* file = nullptr;
  GLOG_CHECK(GNfile_OpenRead(path, &file));
  Status st = GNfile_GetSize(file, &r->size);
  if (st != STATUS_OK) {
    st = GLOG_TRACE(st);
  } else {
    try {
      r->data.assign(r->size, '\0');
      // lineRoom caps the lines GLinef_NextLine hands back; a file shorter than GLINEF_MAX_LINE
      // caps them at its own size instead.
      r->lineRoom = r->size < GLINEF_MAX_LINE ? r->size : GLINEF_MAX_LINE;
      r->line.reserve(r->lineRoom + 1);
    } catch (const std::bad_alloc&) {
      st = GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
    }
  }
  if (st == STATUS_OK) {
    r->loaded = 0;
    r->endMark = r->size;
    r->position = 0;
    r->resumeOffset = -1;
    r->sectionOffset = -1;
    while (r->loaded < r->size) {
      const std::uint32_t piece = std::min(GLINEF_READ_PIECE, r->size - r->loaded);
      st = GNfile_ReadAt(file, r->loaded, piece, r->data.data() + r->loaded);
      if (st != STATUS_OK) {
        st = GLOG_TRACE(st);
        break;
      }
      r->loaded += piece;
    }
  }
  const Status closed = GNfile_Close(&file);
  // A failing close is reported only when nothing failed before, so the first error is the one
  // returned.
  if (closed != STATUS_OK && st == STATUS_OK) st = GLOG_TRACE(closed);
  return st;
}

// Skips blanks, tabs, line ends and comment lines: p ends on the first character of a line that
// is neither empty nor a comment, or at end.
void SkipToLine(const char* d, std::uint32_t end, std::uint32_t* pos) {
  std::uint32_t p = *pos;
  for (;;) {
    while (p < end && (IsBlank(d[p]) || d[p] == '\r' || d[p] == '\n')) ++p;
    // Blanks are skipped first, so an indented ';' line also counts as a comment here.
    if (p < end && d[p] == ';') {
      while (p < end && d[p] != '\r' && d[p] != '\n') ++p;
      continue;
    }
    break;
  }
  *pos = p;
}

// One line of the profile lookup: [start, stop) without its LF; next is where the next line starts.
struct RawLine {
  std::uint32_t start, stop, next;
};

// Lines end only at LF: a CR before it stays inside [start, stop), and callers strip it with
// WithoutCr.
RawLine LineAt(const char* d, std::uint32_t end, std::uint32_t start) {
  const void* lf = start < end ? std::memchr(d + start, '\n', end - start) : nullptr;
  const std::uint32_t stop = lf != nullptr ? static_cast<std::uint32_t>(static_cast<const char*>(lf) - d) : end;
  return RawLine{start, stop, lf != nullptr ? stop + 1 : end};
}

// The text of [from, to) without CR characters.
std::string WithoutCr(const char* d, std::uint32_t from, std::uint32_t to) {
  std::string s;
  s.reserve(to - from);
  for (std::uint32_t i = from; i < to; ++i)
    if (d[i] != '\r') s += d[i];
  return s;
}

enum class Search { NotFound, Found, Failed };

// Looks for key in the lines from `from` up to the end of the section (a line that begins with
// '['), the end mark or `limit`, whichever comes first.
Search SearchKey(KeywordReader* r, std::uint32_t from, std::uint32_t limit, std::string_view key,
                 std::string* out, unsigned size, unsigned* length, Status* failure) {
  const char* d = r->data.data();
  const std::uint32_t end = std::min(r->endMark, limit);
  for (std::uint32_t o = from; o < end;) {
    const RawLine line = LineAt(d, r->endMark, o);
    o = line.next;
    // A section header ends the search, so keys of the next section never match.
    if (d[line.start] == '[') return Search::NotFound;
    const void* eq = std::memchr(d + line.start, '=', line.stop - line.start);
    if (eq == nullptr) continue;  // names no key
    const std::uint32_t eqAt = static_cast<std::uint32_t>(static_cast<const char*>(eq) - d);
    const std::string name = WithoutCr(d, line.start, eqAt);
    // An overlong name anywhere before the key fails the whole lookup, even when it is not the key
    // asked for.
    if (name.size() > GLINEF_MAX_NAME) {
      *failure = GLOG_TRACE(STATUS_FAILURE);
      return Search::Failed;
    }
    // Names are not trimmed: "Name =x" yields the name "Name " and does not match "Name".
    if (!EqualNoCase(name, key)) continue;
    std::string value = WithoutCr(d, eqAt + 1, line.stop);
    // size is the longest value allowed; a value of exactly size characters is accepted.
    if (value.size() > size) {
      *failure = GLOG_TRACE(STATUS_FAILURE);
      return Search::Failed;
    }
    if (length != nullptr) *length = static_cast<unsigned>(value.size());
    *out = std::move(value);
    // The next lookup in this section starts on the line after this one.
    r->resumeOffset = line.next;
    return Search::Found;
  }
  return Search::NotFound;
}

}  // namespace

Status GLinef_Open(const char* path, KeywordReader* reader) {
  if (reader == nullptr || path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *reader = KeywordReader{};
  const Status st = LoadFile(path, reader);
  if (st != STATUS_OK) {
    *reader = KeywordReader{};
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GLinef_Close(KeywordReader* reader) {
  if (reader == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *reader = KeywordReader{};
  return STATUS_OK;
}

Status GLinef_NextLine(KeywordReader* reader, char** line) {
  if (reader == nullptr || line == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *line = nullptr;
  const char* d = reader->data.data();
  const std::uint32_t end = std::min(reader->endMark, reader->size);
  std::uint32_t p = reader->position;
  std::string& buf = reader->line;
  buf.clear();
  try {
    SkipToLine(d, end, &p);
    // Continuation example: "a +" CRLF "  b" gives "a +", the '+' and what follows are cut to
    // leave "a ", SkipToLine drops the CRLF and the leading blanks, and the result is "a b".
    while (p < end) {
      const std::size_t physicalStart = buf.size();
      bool afterPlus = false;
      while (p < end && d[p] != '\r' && d[p] != '\n') {
        char c = d[p++];
        // A tab that follows a '+' with only blanks between stays a tab, so find_last_not_of can
        // still trim it before the '+' is tested.
        if (c == '\t' && !afterPlus) c = ' ';
        if (c == '+') afterPlus = true;
        else if (!IsBlank(c)) afterPlus = false;
        buf += c;
      }
      if (p >= end) break;  // a '+' at the very end of the data stays
      const std::size_t last = buf.find_last_not_of(" \t");
      // last below physicalStart means this physical line added only blanks, so it cannot be
      // continued.
      if (last == std::string::npos || last < physicalStart || buf[last] != '+') break;
      buf.resize(last);
      SkipToLine(d, end, &p);
    }
  }
  GLOG_CATCH_ALL
  if (p >= end) reader->endMark = 0;
  reader->position = p;
  std::size_t n = buf.size();
  while (n > 1 && IsBlank(buf[n - 1])) --n;
  buf.resize(n);
  // An empty result means the end of the data: *line stays null and the status is STATUS_OK.
  if (buf.empty()) return STATUS_OK;
  // The overlong line is not handed back, but position has already moved past it.
  if (buf.size() > reader->lineRoom) {
    buf.clear();
    return GLOG_TRACE(STATUS_LINEF_TOO_LONG);
  }
  *line = buf.data();
  return STATUS_OK;
}

// Collects the run of ';' lines at the current position, without their ';', joined by CR LF, with
// '+' continuations joined as in GLinef_NextLine. The text must stay shorter than size, and
// *length gets its size plus one. Position is left at the first line that does not start with ';'.
Status GLinef_ReadCommentBlock(std::string* out, unsigned size, KeywordReader* reader, unsigned* length) {
  if (reader == nullptr || out == nullptr || length == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const char* d = reader->data.data();
  const std::uint32_t end = std::min(reader->endMark, reader->size);
  std::uint32_t p = reader->position;
  Status st = STATUS_OK;
  try {
    std::string text;
    bool atLineStart = true;
    std::size_t lineStart = 0;
    for (;;) {
      if (p >= end) {
        reader->endMark = 0;
        break;
      }
      const char c = d[p];
      if (c == '\r') {
        ++p;
        continue;
      }
      if (atLineStart) {
        if (c == '\n') {
          ++p;
          continue;
        }
        // Only a ';' in the first column starts a comment line here; an indented line ends the
        // block.
        if (c != ';') break;  // the line reader reads this line next
        ++p;
        atLineStart = false;
        lineStart = text.size();
        continue;
      }
      ++p;
      if (c == '\n') {
        atLineStart = true;
        const std::size_t last = text.find_last_not_of(" \t");
        if (last != std::string::npos && last >= lineStart && text[last] == '+') {
          text.resize(last);
          continue;
        }
        if (text.size() >= size) {
          st = GLOG_TRACE(STATUS_LINEF_TOO_LONG);
          break;
        }
        text += '\r';
        // The LF is added only while there is room, so near the limit a line may end in CR alone.
        if (text.size() < size) text += '\n';
        continue;
      }
      if (text.size() >= size) {
        st = GLOG_TRACE(STATUS_LINEF_TOO_LONG);
        break;
      }
      text += c;
    }
    if (st == STATUS_OK && text.size() >= size) st = GLOG_TRACE(STATUS_LINEF_TOO_LONG);
    reader->position = p;
    if (st == STATUS_OK) {
      *length = static_cast<unsigned>(text.size() + 1);
      *out = std::move(text);
    }
  }
  GLOG_CATCH_ALL
  return st;
}

// Works in place: the '=' becomes a NUL, so line then holds only the name, and the value starts
// after any spaces but not after tabs.
int GLinef_MatchKey(char* line, const char* const* names, char** value) {
  if (line == nullptr) return -1;
  char* eq = std::strchr(line, '=');
  if (eq == nullptr) return -1;
  *eq = '\0';
  char* v = eq + 1;
  while (*v == ' ') ++v;
  if (value != nullptr) *value = v;
  return FindName(line, names);
}

int GLinef_MatchSection(char* line, const char* const* names) {
  if (line == nullptr || line[0] != '[') return -1;
  // Anything after the first ']' is ignored.
  char* close = std::strchr(line + 1, ']');
  if (close == nullptr) return -1;
  *close = '\0';
  return FindName(line + 1, names);
}

Status GLinef_MatchSectionWithLanguage(char* line, const char* const* names, bool* found, int* index,
                                       LanguageNumber* language) {
  if (found == nullptr || index == nullptr || language == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *language = 0;
  *found = false;
  *index = -1;
  if (line == nullptr || line[0] != '[') return STATUS_OK;
  char* close = std::strchr(line + 1, ']');
  if (close == nullptr) return STATUS_OK;
  *close = '\0';
  char* name = line + 1;
  int at = FindName(name, names);
  if (at >= 0) {
    *found = true;
    *index = at;
    return STATUS_OK;
  }
  const std::size_t len = std::strlen(name);
  // Example: "[Title-abc]" has len 9 and a '-' at name[5], so the name is cut to "Title" and "abc"
  // is looked up as the language code; len below 5 would leave no name before the suffix.
  if (len < 5 || name[len - 4] != '-') return STATUS_OK;
  name[len - 4] = '\0';
  at = FindName(name, names);
  if (at < 0) return STATUS_OK;
  *found = true;
  *index = at;
  // If the code is unknown, found and index are already set when the error returns.
  GLOG_CHECK(GLang_FromCode(std::string_view(name + len - 3, 3), language));
  return STATUS_OK;
}

Status GLinef_Rewind(KeywordReader* reader) {
  if (reader == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  reader->position = 0;
  reader->endMark = reader->size;
  return STATUS_OK;
}

Status GetProfileText(std::string_view section, std::string_view key, std::string_view defaultValue,
                      std::string* out, unsigned size, KeywordReader* reader, unsigned* length) {
  // A null reader gives STATUS_FAILURE, not STATUS_NULL_POINTER.
  if (reader == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = defaultValue;
    if (length != nullptr) *length = static_cast<unsigned>(defaultValue.size());
    const char* d = reader->data.data();
    const std::uint32_t end = std::min(reader->endMark, reader->size);
    Status failure = STATUS_OK;
    // The resume path is taken only after an earlier lookup found this same section and a key
    // after it.
    const bool resume = reader->resumeOffset >= 0 && reader->sectionOffset >= 0 &&
                        EqualNoCase(reader->lastSection, section);
    if (resume) {
      const auto from = static_cast<std::uint32_t>(reader->resumeOffset);
      Search s = SearchKey(reader, from, end, key, out, size, length, &failure);
      if (s == Search::NotFound) {
        // Wrap to the section's first line and stop where the search started.
        s = SearchKey(reader, static_cast<std::uint32_t>(reader->sectionOffset), from, key, out, size,
                      length, &failure);
        // After a wrapped hit the cache is cleared, so the next lookup scans the file again from
        // its start.
        if (s == Search::Found) reader->resumeOffset = -1;
      }
      if (s == Search::Failed) return GLOG_TRACE(failure);
      return STATUS_OK;
    }
    // Full scan: the first header that matches wins, and later sections with the same name are
    // never searched.
    reader->resumeOffset = -1;
    for (std::uint32_t o = 0; o < end;) {
      const RawLine line = LineAt(d, end, o);
      o = line.next;
      if (d[line.start] != '[') continue;
      const void* close = std::memchr(d + line.start + 1, ']', line.stop - line.start - 1);
      // A header without ']' takes the rest of its line as the name.
      const std::uint32_t nameEnd =
          close != nullptr ? static_cast<std::uint32_t>(static_cast<const char*>(close) - d) : line.stop;
      const std::string name = WithoutCr(d, line.start + 1, nameEnd);
      if (name.size() > GLINEF_MAX_NAME) return GLOG_TRACE(STATUS_FAILURE);
      if (!EqualNoCase(name, section)) continue;
      reader->lastSection = name;
      reader->sectionOffset = line.next;
      if (SearchKey(reader, line.next, end, key, out, size, length, &failure) == Search::Failed)
        return GLOG_TRACE(failure);
      return STATUS_OK;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GLinef_GetProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                               std::string* out, unsigned size, KeywordReader* reader) {
  GLOG_CHECK(GetProfileText(section, key, defaultValue, out, size, reader, nullptr));
  return STATUS_OK;
}

Status GLinef_GetProfileCString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                std::string* out, KeywordReader* reader) {
  // The limit here is GLINEF_CSTRING_ROOM, not a size the caller chooses.
  GLOG_CHECK(GetProfileText(section, key, defaultValue, out, GLINEF_CSTRING_ROOM, reader, nullptr));
  return STATUS_OK;
}
