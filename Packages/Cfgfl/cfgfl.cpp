/*
 * Reads and walks INI-like configuration files through the line file held in the record r_, whose
 * place describes the line read last. ReadConfigLine notes the file position, reads a line, trims
 * its right end and lets ClassifyLine set the kind, section or key, judging continuations from the
 * previous line still held in the place. FindSection and NextEntry build section and entry walks
 * on that, and WalkSection and WalkSections wrap them with the walk depth and exception handling.
 * Each public lookup first calls MakeReadable and then walks with a lambda visitor that records a
 * match and sets the stop flag.
 */
#include "Cfgfl/cfgfl.h"

#include <algorithm>
#include <new>
#include <optional>

#include "Cfgfl/cfgfl_p.h"
#include "Log/log.h"

namespace cfgfl {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool EndsWithPlus(const std::string& line) { return !line.empty() && line.back() == '+'; }
}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

void TrimRight(std::string* text) {
  std::size_t n = text->size();
  while (n > 0 && IsSpace((*text)[n - 1])) --n;
  text->resize(n);
}

// The continuation test reads the previous line before it is overwritten. A continuation returns
// early and keeps the key, section and keyPos of the entry's first line, so NextEntry reports that
// key.
Status ClassifyLine(ConfigPlace* place, const std::string& line, std::uint32_t pos) {
  const bool continuation = (place->kind == CONFIGLINE_ENTRY_END || place->kind == CONFIGLINE_CONTINUED) &&
                            EndsWithPlus(place->line);
  place->line = line;
  if (continuation) {
    place->kind = EndsWithPlus(line) ? CONFIGLINE_CONTINUED : CONFIGLINE_ENTRY_END;
    return STATUS_OK;
  }
  if (line.empty()) {
    place->kind = CONFIGLINE_EMPTY;
    return STATUS_OK;
  }
  if (line[0] == ';') {
    place->kind = CONFIGLINE_COMMENT;
    return STATUS_OK;
  }
  // Position and inSection are set before the name is checked, so a malformed header still marks
  // the section position. Example: "[ Main ] old" has its ']' at 7, giving " Main ", trimmed to
  // "Main"; "[]" yields an empty name and 5733.
  if (line[0] == '[') {
    place->kind = CONFIGLINE_SECTION;
    place->sectionPos = pos;
    place->inSection = true;
    const std::size_t close = line.find(']');
    if (close == std::string::npos) return GLOG_TRACE(STATUS_CFGFL_BAD_SECTION);
    const std::string_view name = Trim(std::string_view(line).substr(1, close - 1));
    if (name.empty() || name.size() > GCFGFL_MAX_SECTION) return GLOG_TRACE(STATUS_CFGFL_BAD_SECTION);
    place->section.assign(name);
    return STATUS_OK;
  }
  // The kind is set before the key check, so a line after a malformed entry ending in '+' is still
  // taken as its continuation.
  place->kind = EndsWithPlus(line) ? CONFIGLINE_CONTINUED : CONFIGLINE_ENTRY_END;
  place->keyPos = pos;
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) return GLOG_TRACE(STATUS_CFGFL_BAD_KEY);
  const std::string_view key = Trim(std::string_view(line).substr(0, equals));
  if (key.empty()) return GLOG_TRACE(STATUS_CFGFL_BAD_KEY);
  place->key.assign(key);
  return STATUS_OK;
}

// The position is taken before reading, so linePos, sectionPos and keyPos mark the start of the
// line; at the end of the file the place keeps the last line.
Status ReadConfigLine(GConfigFile::Record& r, bool* eof) {
  const bool continuationDue =
      (r.place.kind == CONFIGLINE_ENTRY_END || r.place.kind == CONFIGLINE_CONTINUED) && EndsWithPlus(r.place.line);
  std::uint32_t pos = 0;
  GLOG_CHECK(r.file.GetPosition(&pos));
  r.place.linePos = pos;
  std::string line;
  *eof = false;
  GLOG_CHECK(r.file.ReadLine(&line, eof));
  if (*eof) {
    // The last line of the file ended in '+': the entry it continues is missing.
    if (continuationDue) return GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }
  TrimRight(&line);
  GLOG_CHECK(ClassifyLine(&r.place, line, pos));
  return STATUS_OK;
}

// Setting the kind to CONFIGLINE_NONE keeps the first line read after the jump from being taken as
// a continuation of the line read before it.
Status Rewind(GConfigFile::Record& r, std::uint32_t pos) {
  r.place.inSection = false;
  r.place.line.clear();
  r.place.section.clear();
  r.place.key.clear();
  r.place.kind = CONFIGLINE_NONE;
  r.place.linePos = pos;
  r.place.sectionPos = 0;
  GLOG_CHECK(r.file.SetPosition(pos));
  return STATUS_OK;
}

// When IsNotReadable reports anything other than 1 the file and place stay as they are; otherwise
// the file is reopened for reading and the place is reset with it.
Status MakeReadable(GConfigFile::Record& r) {
  bool open = false;
  GLOG_CHECK(r.file.IsOpen(&open));
  if (!open) return GLOG_TRACE(STATUS_NOT_OPEN);
  int notReadable = 0;
  GLOG_CHECK(r.file.IsNotReadable(&notReadable));
  if (notReadable != 1) return STATUS_OK;
  std::string path;
  GLOG_CHECK(r.file.GetPath(&path));
  GLOG_CHECK(r.file.Close());
  r.place.inSection = false;
  r.place.line.clear();
  r.place.section.clear();
  r.place.key.clear();
  r.place.linePos = 0;
  r.place.sectionPos = 0;
  r.place.kind = CONFIGLINE_NONE;
  GLOG_CHECK(r.file.OpenRead(path));
  return STATUS_OK;
}

namespace {

// Rewinds and reads up to the first header of that name. found false at the end of the file.
Status FindSection(GConfigFile::Record& r, std::string_view section, bool* found) {
  *found = false;
  GLOG_CHECK(Rewind(r, 0));
  for (;;) {
    bool eof = false;
    GLOG_CHECK(ReadConfigLine(r, &eof));
    if (eof) return STATUS_OK;
    if (r.place.kind == CONFIGLINE_SECTION && EqualNoCase(r.place.section, section)) {
      *found = true;
      return STATUS_OK;
    }
  }
}

// The next entry of the section the reader stands in; *end at the next header or the end.
Status NextEntry(GConfigFile::Record& r, std::string* key, std::string* value, bool* end) {
  value->clear();
  *end = false;
  for (;;) {
    bool eof = false;
    GLOG_CHECK(ReadConfigLine(r, &eof));
    if (eof || r.place.kind == CONFIGLINE_SECTION) {
      *end = true;
      return STATUS_OK;
    }
    switch (r.place.kind) {
      case CONFIGLINE_CONTINUED:
        // Drops the final '+' of a continued line. Comments and empty lines can only fall between
        // entries, since any line after a '+' line is a continuation.
        value->append(r.place.line, 0, r.place.line.size() - 1);
        break;
      case CONFIGLINE_ENTRY_END:
        *key = r.place.key;
        value->append(r.place.line);
        // Removes key length + 1 characters from the joined text: "color=red" with key "color"
        // loses six and keeps "red", and "k=ab+" followed by "cd" joins to "k=abcd" and keeps
        // "abcd".
        value->erase(0, std::min(key->size() + 1, value->size()));
        return STATUS_OK;
      default:  // comments and empty lines
        break;
    }
  }
}

Status WalkSectionInner(GConfigFile::Record& r, std::string_view section, const EntryVisitor& visit, bool* stop) {
  *stop = false;
  bool found = false;
  GLOG_CHECK(FindSection(r, section, &found));
  if (!found) return GLOG_TRACE(STATUS_CFGFL_NO_SECTION);
  // The visitor gets the very stop flag the caller passed, so the caller can tell afterwards
  // whether a visitor ended the walk. A failure of NextEntry, such as a malformed line, ends the
  // walk with that status.
  while (!*stop) {
    std::string key, value;
    bool end = false;
    GLOG_CHECK(NextEntry(r, &key, &value, &end));
    if (end) break;
    GLOG_CHECK(visit(&key, &value, stop));
  }
  return STATUS_OK;
}

// Calls visit with a copy of the current section's name; the reader's place, the line file's
// position included, is the same afterwards, so the visitor may read the file.
Status ReportSection(GConfigFile::Record& r, const SectionVisitor& visit, bool* stop) {
  const ConfigPlace saved = r.place;
  std::uint32_t filePos = 0;
  GLOG_CHECK(r.file.GetPosition(&filePos));
  std::string name = r.place.section;
  const Status st = visit(&name, stop);
  // Place and position are restored before the visitor's status is checked, so the reader stands
  // where it did even when the visitor fails.
  r.place = saved;
  GLOG_CHECK(r.file.SetPosition(filePos));
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status WalkSectionsInner(GConfigFile::Record& r, const SectionVisitor& visit, bool* stop) {
  *stop = false;
  // The current section is reported first and its header position remembered, so the rewound scan
  // skips the header whose linePos equals it; that section is reported once, before all others.
  std::optional<std::uint32_t> reported;
  if (r.place.inSection) {
    reported = r.place.sectionPos;
    GLOG_CHECK(ReportSection(r, visit, stop));
  }
  if (*stop) return STATUS_OK;
  GLOG_CHECK(Rewind(r, 0));
  bool eof = false;
  GLOG_CHECK(ReadConfigLine(r, &eof));
  while (!eof && !*stop) {
    if (r.place.kind == CONFIGLINE_SECTION && (!reported || r.place.linePos != *reported)) {
      GLOG_CHECK(ReportSection(r, visit, stop));
      if (*stop) break;
    }
    GLOG_CHECK(ReadConfigLine(r, &eof));
  }
  return STATUS_OK;
}

}  // namespace

// The depth counts walks in progress and is lowered again even when the walk throws, since the
// exception is turned into a status here.
Status WalkSection(GConfigFile::Record& r, std::string_view section, const EntryVisitor& visit, bool* stop) {
  ++r.walkDepth;
  Status st = STATUS_OK;
  try {
    st = WalkSectionInner(r, section, visit, stop);
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  --r.walkDepth;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status WalkSections(GConfigFile::Record& r, const SectionVisitor& visit, bool* stop) {
  ++r.walkDepth;
  Status st = STATUS_OK;
  try {
    st = WalkSectionsInner(r, visit, stop);
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  --r.walkDepth;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

// Any kind other than 1 matches by name alone; kind 1 also needs the value to match.
bool KeyMatches(const GConfigKey& key, const std::string& name, const std::string& value) {
  return EqualNoCase(name, key.name) && (key.kind != 1 || EqualNoCase(value, key.value));
}

}  // namespace cfgfl

using namespace cfgfl;

// ---- GConfigKey ----

Status GConfigKey::GetName(std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = name;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GConfigKey::GetKind(std::int32_t* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = kind;
  return STATUS_OK;
}

Status GConfigKey::GetValue(std::string* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // Only a kind-1 key carries a value to compare.
  if (kind != 1) return GLOG_TRACE(STATUS_FAILURE);
  try {
    *out = value;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// ---- GConfigFile: the text-file interface ----

GConfigFile::GConfigFile() {
  // A ThrownStatus from building the record passes through unchanged; any other exception leaves
  // r_ null and becomes a new ThrownStatus.
  try {
    r_ = new Record;
  } catch (const ThrownStatus&) {
    throw;  // the line file recorded it
  } catch (...) {
    r_ = nullptr;
  }
  if (r_ == nullptr) throw ThrownStatus{static_cast<std::uint32_t>(GLOG_TRACE(STATUS_FAILURE))};
}

GConfigFile::~GConfigFile() { delete r_; }

// Every method below begins with this check, so an object without a record returns 5000 instead of
// using r_.
#define CFGFL_NEED_RECORD() \
  do {                      \
    if (r_ == nullptr) return GLOG_TRACE(STATUS_FAILURE); \
  } while (0)

Status GConfigFile::Remove() {
  CFGFL_NEED_RECORD();
  GLOG_CHECK(r_->file.Remove());
  return STATUS_OK;
}

Status GConfigFile::Close() {
  CFGFL_NEED_RECORD();
  GLOG_CHECK(r_->file.Close());
  return STATUS_OK;
}

Status GConfigFile::Flush() {
  CFGFL_NEED_RECORD();
  GLOG_CHECK(r_->file.Flush());
  return STATUS_OK;
}

Status GConfigFile::GetPath(std::string* out) {
  CFGFL_NEED_RECORD();
  GLOG_CHECK(r_->file.GetPath(out));
  return STATUS_OK;
}

Status GConfigFile::IsNotReadable(int* out) {
  CFGFL_NEED_RECORD();
  GLOG_CHECK(r_->file.IsNotReadable(out));
  return STATUS_OK;
}

Status GConfigFile::IsNotWritable(int* out) {
  CFGFL_NEED_RECORD();
  GLOG_CHECK(r_->file.IsNotWritable(out));
  return STATUS_OK;
}

Status GConfigFile::IsOpenForReading(int* out) {
  CFGFL_NEED_RECORD();
  GLOG_CHECK(r_->file.IsOpenForReading(out));
  return STATUS_OK;
}

Status GConfigFile::IsExtendedMode(int* out) {
  CFGFL_NEED_RECORD();
  GLOG_CHECK(r_->file.IsExtendedMode(out));
  return STATUS_OK;
}

Status GConfigFile::IsOpen(bool* out) {
  CFGFL_NEED_RECORD();
  GLOG_CHECK(r_->file.IsOpen(out));
  return STATUS_OK;
}

Status GConfigFile::Create(const std::string& path, int mode) {
  CFGFL_NEED_RECORD();
  // Only mode 1 is accepted, and readOnly is cleared before the create is tried.
  if (mode != 1) return GLOG_TRACE(STATUS_FAILURE);
  r_->readOnly = false;
  GLOG_CHECK(r_->file.Create(path, 1));
  return STATUS_OK;
}

Status GConfigFile::OpenRead(const std::string& path) {
  CFGFL_NEED_RECORD();
  r_->readOnly = true;
  GLOG_CHECK(r_->file.OpenRead(path));
  return STATUS_OK;
}

Status GConfigFile::Open(const std::string& path, int /*mode*/, bool keep) {
  CFGFL_NEED_RECORD();
  r_->readOnly = false;
  // The given mode is not passed on: the line file is always opened with mode 1.
  GLOG_CHECK(r_->file.Open(path, 1, keep));
  return STATUS_OK;
}

// ---- GConfigFile: reading ----

Status GConfigFile::GetValue(std::string_view section, const GConfigKey& key, std::string* out) {
  CFGFL_NEED_RECORD();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(MakeReadable(*r_));
    bool matched = false;
    bool stop = false;
    const Status st = WalkSection(
        *r_, section,
        [&](std::string* name, std::string* value, bool* stopWalk) {
          // The first match stops the walk, so a later entry with the same key is never seen.
          if (KeyMatches(key, *name, *value)) {
            matched = true;
            *stopWalk = true;
            *out = *value;
          }
          return STATUS_OK;
        },
        &stop);
    (void)st;  // a failed walk (missing section included) stays in the trail; the answer is 5732
    if (!matched) return GLOG_TRACE(STATUS_CFGFL_NO_KEY);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GConfigFile::GetValueOr(std::string_view section, const GConfigKey& key, const std::string& defaultValue,
                               std::string* out) {
  CFGFL_NEED_RECORD();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(MakeReadable(*r_));
    std::optional<std::string> match;
    bool stop = false;
    GLOG_CHECK(WalkSection(
        *r_, section,
        [&](std::string* name, std::string* value, bool* stopWalk) {
          if (KeyMatches(key, *name, *value)) {
            *stopWalk = true;
            // The value is moved out of the visitor's string, which is discarded after the call; a
            // missing section fails the walk with 5731 instead of giving the default.
            match = std::move(*value);
          }
          return STATUS_OK;
        },
        &stop));
    *out = match ? *match : defaultValue;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GConfigFile::HasKey(std::string_view section, const GConfigKey& key, bool* found) {
  CFGFL_NEED_RECORD();
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(MakeReadable(*r_));
    *found = false;
    bool stop = false;
    GLOG_CHECK(WalkSection(
        *r_, section,
        [&](std::string* name, std::string* value, bool* stopWalk) {
          // The visitor sets the stop flag only on a match, and it is the flag the walk was given,
          // so stop afterwards tells whether the key was found.
          if (KeyMatches(key, *name, *value)) *stopWalk = true;
          return STATUS_OK;
        },
        &stop));
    *found = stop;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GConfigFile::ForEachKey(std::string_view section, GConfigKeyCallback callback, void* user, bool* stop) {
  CFGFL_NEED_RECORD();
  if (callback == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(MakeReadable(*r_));
    // The callback is wrapped so the caller's user pointer goes with each entry; the caller's stop
    // flag is the one the walk sets.
    GLOG_CHECK(WalkSection(
        *r_, section,
        [&](std::string* name, std::string* value, bool* stopWalk) { return callback(name, value, user, stopWalk); },
        stop));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GConfigFile::HasSection(std::string_view section, bool* found) {
  CFGFL_NEED_RECORD();
  if (found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(MakeReadable(*r_));
    bool stop = false;
    GLOG_CHECK(WalkSections(
        *r_,
        [&](std::string* name, bool* stopWalk) {
          // The first header that matches without regard to letter case ends the walk, and stop
          // then gives the answer.
          if (EqualNoCase(*name, section)) *stopWalk = true;
          return STATUS_OK;
        },
        &stop));
    *found = stop;
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GConfigFile::ForEachSection(GConfigSectionCallback callback, void* user, bool* stop) {
  CFGFL_NEED_RECORD();
  if (callback == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(MakeReadable(*r_));
    // The caller's callback may read the same file, since ReportSection restores the reader around
    // each call.
    GLOG_CHECK(WalkSections(
        *r_, [&](std::string* name, bool* stopWalk) { return callback(name, user, stopWalk); }, stop));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
