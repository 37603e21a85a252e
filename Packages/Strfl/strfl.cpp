/*
 * Loads a read-only string file into memory and answers text lookups by language and id. OpenRead
 * hands a KeywordReader to Impl::Load, which makes three passes over the lines. The first counts
 * sections, the second reads each section's id into an index sorted for binary search, and the
 * third copies each code=text line into one text area and stores a pointer in a GStringTable cell
 * keyed by language and section number. The path field doubles as the open flag: it is set only
 * after a full load, and Unload resets every field together. The other file-interface methods
 * report fixed state or refuse writing.
 */
#include "Strfl/strfl.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Linef/linef.h"
#include "Log/log.h"
#include "Strtab/strtab.h"

namespace {

// Links a section's id to its position in file order, which is the section column used in the
// table.
struct IndexEntry {
  std::uint32_t id;
  std::int32_t section;
};

constexpr const char* kInvalidId = "String file contains invalid string id";
constexpr const char* kDuplicateIds = "String file contains duplicate string ids";
constexpr const char* kFirstIdMissing = "First string id in string file is missing";
constexpr const char* kInvalidCode = "String file contains invalid language code";
constexpr const char* kDuplicateLanguage = "String file section contains duplicate language";

// Matches the characters that isspace accepts in the C locale, without depending on the locale or
// on the sign of char.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The id of a section line "[<id>]", read as "[%d]" reads it: blanks, a sign, at least one digit;
// what follows the digits does not matter. False when no number can be read or it leaves the
// 32-bit range.
bool ReadSectionId(const char* line, std::uint32_t* id) {
  const char* p = line + 1;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // At least one digit must follow the optional sign.
  if (*p < '0' || *p > '9') return false;
  std::int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Stopping once the magnitude passes 2^31 keeps the 64-bit value from overflowing on long
    // digit runs. 2^31 itself passes, so "-2147483648" can still be read.
    if (value > 0x80000000LL) return false;
  }
  if (negative) value = -value;
  // After the sign, "2147483648" fails while "-2147483648" is accepted.
  if (value > 0x7FFFFFFFLL) return false;
  *id = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  return true;
}

}  // namespace

struct GStringFile::Impl {
  std::string path;  // not empty exactly while open
  GStringTable table;
  std::vector<IndexEntry> index;  // sorted by id
  // The table points into this block, so the block must not be resized between Load and Unload.
  std::vector<char> textArea;
  // Counts the bytes in use, each text with its terminating zero.
  std::size_t textUsed = 0;
  std::int32_t sectionCount = 0;

  void Unload() {
    // The table is destroyed first, and every field is reset, so a failed load leaves no partial
    // state behind.
    table.Destroy();
    index = {};
    textArea = {};
    textUsed = 0;
    sectionCount = 0;
    path.clear();
  }

  Status Load(KeywordReader* reader);
  Status StoreText(const char* text, const char** stored);
};

Status GStringFile::Impl::StoreText(const char* text, const char** stored) {
  const std::size_t length = std::strlen(text);
  // Every text is shorter than the line it came from, so the area of the file's size holds all.
  if (textUsed + length + 1 > textArea.size()) return GLOG_TRACE(STATUS_FAILURE);
  char* at = textArea.data() + textUsed;
  // Copies the terminator as well. For example, "abc" stored with textUsed at 10 occupies bytes 10
  // to 13 and moves textUsed to 14.
  std::memcpy(at, text, length + 1);
  textUsed += length + 1;
  *stored = at;
  return STATUS_OK;
}

Status GStringFile::Impl::Load(KeywordReader* reader) {
  try {
    // The area is sized once, before any store, so the pointers handed out stay valid.
    textArea.assign(reader->size, '\0');
    textUsed = 0;
    char* line = nullptr;
    // Pass 1: the sections.
    std::int64_t sections = 0;
    for (;;) {
      GLOG_CHECK(GLinef_NextLine(reader, &line));
      if (line == nullptr) break;
      // The ids are read in a later pass, once this count has let the index be reserved.
      if (line[0] == '[') ++sections;
    }
    // Section numbers are int32, so a larger count cannot be numbered.
    if (sections > 0x7FFFFFFF) return GLOG_TRACE(STATUS_FAILURE);
    sectionCount = static_cast<std::int32_t>(sections);
    index.reserve(static_cast<std::size_t>(sectionCount));
    // Pass 2: the ids.
    GLOG_CHECK(GLinef_Rewind(reader));
    std::int32_t section = 0;
    for (;;) {
      GLOG_CHECK(GLinef_NextLine(reader, &line));
      if (line == nullptr) break;
      if (line[0] != '[') continue;
      std::uint32_t id = 0;
      if (!ReadSectionId(line, &id)) return GLOG_TRACE_TEXT(kInvalidId);
      index.push_back(IndexEntry{id, section++});
    }
    // GetText's lower_bound depends on this ordering by the uint32 id.
    std::sort(index.begin(), index.end(),
              [](const IndexEntry& a, const IndexEntry& b) { return a.id < b.id; });
    // After sorting, equal ids are adjacent, so checking neighbours finds every duplicate.
    for (std::size_t i = 1; i < index.size(); ++i)
      if (index[i - 1].id == index[i].id) return GLOG_TRACE_TEXT(kDuplicateIds);
    // A file without sections is an empty store: no table is made, and no text line may come.
    if (sectionCount > 0) GLOG_CHECK(table.Create(sectionCount));
    // Pass 3: the texts.
    GLOG_CHECK(GLinef_Rewind(reader));
    // Counts the sections seen so far; a text line belongs to section counter-1.
    std::int32_t counter = 0;
    for (;;) {
      GLOG_CHECK(GLinef_NextLine(reader, &line));
      if (line == nullptr) break;
      if (line[0] == '[') {
        ++counter;
        continue;
      }
      if (counter == 0) return GLOG_TRACE_TEXT(kFirstIdMissing);
      const char* eq = std::strchr(line, '=');
      // The code is the part before the first '=' and may have at most three characters. The text
      // is everything after that '=', so later '=' signs belong to the text.
      if (eq == nullptr || eq - line > 3) return GLOG_TRACE_TEXT(kInvalidCode);
      bool found = false;
      LanguageNumber language = 0;
      GLOG_CHECK(GLang_FindCode(std::string_view(line, static_cast<std::size_t>(eq - line)), &found, &language));
      if (!found) return GLOG_TRACE_TEXT(kInvalidCode);
      const char* existing = nullptr;
      GLOG_CHECK(table.Get(language, counter - 1, &existing));
      // A filled cell means this language already has a text in the same section.
      if (existing != nullptr) return GLOG_TRACE_TEXT(kDuplicateLanguage);
      const char* stored = nullptr;
      GLOG_CHECK(StoreText(eq + 1, &stored));
      GLOG_CHECK(table.Set(language, counter - 1, stored));
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

GStringFile::GStringFile() {
  // The nothrow allocation leaves impl_ null when memory is short, and GSTRFL_IMPL then fails
  // every call.
  impl_.reset(new (std::nothrow) Impl());
  if (impl_ == nullptr) (void)GLOG_TRACE(STATUS_NO_MEMORY);
}

GStringFile::~GStringFile() {
  if (impl_ != nullptr) impl_->Unload();
}

// Binds self to the private block, failing when the block is missing; GSTRFL_OPEN adds the open
// check through the path.
#define GSTRFL_IMPL()                                          \
  if (impl_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);     \
  Impl& self = *impl_

#define GSTRFL_OPEN()                                           \
  GSTRFL_IMPL();                                                \
  if (self.path.empty()) return GLOG_TRACE(STATUS_NOT_OPEN)

Status GStringFile::Remove() {
  GSTRFL_OPEN();
  return GLOG_TRACE(STATUS_ACCESS_DENIED);
}

Status GStringFile::Close() {
  GSTRFL_OPEN();
  self.Unload();
  return STATUS_OK;
}

Status GStringFile::Flush() {
  GSTRFL_OPEN();
  return GLOG_TRACE(STATUS_ACCESS_DENIED);
}

Status GStringFile::GetPath(std::string* out) {
  GSTRFL_OPEN();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = self.path;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GStringFile::IsNotReadable(int* out) {
  GSTRFL_OPEN();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = 0;
  return STATUS_OK;
}

Status GStringFile::IsNotWritable(int* out) {
  GSTRFL_OPEN();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = 1;
  return STATUS_OK;
}

Status GStringFile::IsOpenForReading(int* out) {
  GSTRFL_OPEN();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = 1;
  return STATUS_OK;
}

Status GStringFile::IsExtendedMode(int* out) {
  GSTRFL_OPEN();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = 0;
  return STATUS_OK;
}

// Unlike the other queries, this one answers while closed.
Status GStringFile::IsOpen(bool* out) {
  GSTRFL_IMPL();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = !self.path.empty();
  return STATUS_OK;
}

Status GStringFile::Create(const std::string& path, int mode) {
  GSTRFL_IMPL();
  if (!self.path.empty()) return GLOG_TRACE(STATUS_ALREADY_OPEN);
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

// An already-open file is reported ahead of the refusal.
Status GStringFile::Open(const std::string& path, int mode, bool keep) {
  GSTRFL_IMPL();
  if (!self.path.empty()) return GLOG_TRACE(STATUS_ALREADY_OPEN);
  return GLOG_TRACE(STATUS_NOT_SUPPORTED);
}

Status GStringFile::OpenRead(const std::string& path) {
  GSTRFL_IMPL();
  if (!self.path.empty()) return GLOG_TRACE(STATUS_ALREADY_OPEN);
  KeywordReader reader;
  GLOG_CHECK(GLinef_Open(path.c_str(), &reader));
  // The reader is closed even after a failed load. The load's status takes precedence over the
  // close's.
  Status st = self.Load(&reader);
  const Status closed = GLinef_Close(&reader);
  if (st == STATUS_OK && closed != STATUS_OK) st = closed;
  if (st == STATUS_OK) {
    try {
      // The path, and with it the open state, is set only after both the load and the close
      // succeed. Any failure unloads, leaving the object closed.
      self.path = path;
    } catch (...) {
      st = GLog_CaughtToStatus(__FILE__, __LINE__);
    }
  }
  if (st != STATUS_OK) {
    self.Unload();
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GStringFile::GetText(LanguageNumber language, TextId id, std::string* out) const {
  if (impl_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  const Impl& self = *impl_;
  if (self.path.empty()) return GLOG_TRACE(STATUS_NOT_OPEN);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Converting the id to uint32 gives the same pattern ReadSectionId stored, so negative ids are
  // found.
  const std::uint32_t key = static_cast<std::uint32_t>(id.value);
  const auto it = std::lower_bound(self.index.begin(), self.index.end(), key,
                                   [](const IndexEntry& e, std::uint32_t k) { return e.id < k; });
  if (it == self.index.end() || it->id != key) return GLOG_TRACE(STATUS_STRFL_NO_TEXT);
  // The language range is checked before the table is read; a missing id and a language outside
  // the range give the same status.
  if (language < 1 || language > GLANG_COUNT) return GLOG_TRACE(STATUS_STRFL_NO_TEXT);
  const char* text = nullptr;
  GLOG_CHECK(self.table.Get(language, it->section, &text));
  if (text == nullptr) return GLOG_TRACE(STATUS_STRFL_NO_TEXT);
  try {
    *out = text;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
