/*
 * Keeps dimension profiles in a configuration file through an owned GConfigFile. A summary section
 * holds the dimension name. Each profile is a section named after it, with one description key per
 * language and numbered code keys that hold comma-separated encoded codes. Reads go straight to
 * the open file; every write goes through EditOnCopy, which edits a copy and renames it into
 * place. writable_ is set by the calls that open for writing and cleared by OpenRead, Close and
 * Remove; the write methods refuse while it is false.
 */
#include "Dprofl/dprofl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <new>
#include <unordered_set>
#include <vector>

#include "Fnutil/fnkind.h"
#include "Fnutil/fnutil.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Str/str.h"

namespace {

// File kind handed to GFnutil for the temporary file's extension and path.
constexpr FileKind kProfileKind = 9;

// Every member that touches inner_ starts with this, so an object without its GConfigFile returns
// a traced STATUS_FAILURE.
#define DPROFL_NEED_INNER() \
  if (!inner_) return GLOG_TRACE(STATUS_FAILURE)

// The comparison's own status is dropped; a failed comparison leaves equal false and counts as a
// mismatch.
bool EqualNoCase(std::string_view a, std::string_view b) {
  bool equal = false;
  (void)GStr_EqualNoCase(a, b, &equal);
  return equal;
}

// Letter case is ignored, so a profile named like the summary in any case is refused by
// WriteProfile and RemoveProfile and left out of ForEachProfile.
bool IsSummary(std::string_view section) { return EqualNoCase(section, GDPROFL_SUMMARY_SECTION); }

// Only the first four characters are compared, ignoring case. The number after them is not
// checked, so codes are read in the file's key order, not by number.
bool IsCodeKey(std::string_view key) {
  return key.size() >= 4 && EqualNoCase(key.substr(0, 4), GDPROFL_CODE_PREFIX);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A code as it stands in a value (see the header).
std::string EncodeCode(std::string_view code, bool alone) {
  const bool enclose = code.find(',') != std::string_view::npos || (!code.empty() && code.front() == '"') ||
                       (!code.empty() && (IsBlank(code.front()) || IsBlank(code.back()) || code.back() == '+')) ||
                       (code.empty() && alone);
  std::string out;
  if (enclose) out.push_back('"');
  for (const char c : code) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  if (enclose) out.push_back('"');
  return out;
}

// The codes of one value, in order; an empty value holds none.
void DecodeCodes(std::string_view value, std::vector<std::string>* out) {
  if (value.empty()) return;
  std::size_t pos = 0;
  for (;;) {
    std::string piece;
    bool quoted = false;
    if (pos < value.size() && value[pos] == '"') {
      // Enclosed: up to the closing quote, which must end the piece.
      std::size_t j = pos + 1;
      while (j < value.size()) {
        if (value[j] == '"') {
          if (j + 1 < value.size() && value[j + 1] == '"') {
            piece.push_back('"');
            j += 2;
            continue;
          }
          break;
        }
        piece.push_back(value[j++]);
      }
      // A closing quote followed by neither a comma nor the end, or no closing quote at all, drops
      // what was read. The piece is then read again from its opening quote as plain text, so "a"b
      // stays "a"b.
      if (j < value.size() && (j + 1 == value.size() || value[j + 1] == ',')) {
        quoted = true;
        pos = j + 1;
      } else {
        piece.clear();
      }
    }
    if (!quoted) {
      std::size_t end = value.find(',', pos);
      if (end == std::string_view::npos) end = value.size();
      for (std::size_t j = pos; j < end; ++j) {
        piece.push_back(value[j]);
        // Outside quotes a doubled quote also collapses to one, matching EncodeCode, which doubles
        // quotes in unenclosed codes too.
        if (value[j] == '"' && j + 1 < end && value[j + 1] == '"') ++j;
      }
      pos = end;
    }
    out->push_back(std::move(piece));
    if (pos >= value.size()) return;
    ++pos;  // the comma; a value ending in one gives a last empty code
    if (pos == value.size()) {
      out->emplace_back();
      return;
    }
  }
}

// The codes of every code key of the section, in file order.
Status ReadCodes(GConfigFile& file, std::string_view section, std::vector<std::string>* codes) {
  struct Walk {
    std::vector<std::string>* codes;
  } walk{codes};
  bool stop = false;
  // Decoding runs inside the configuration walk's callback, so an exception from it is caught
  // there by GLOG_CATCH_ALL.
  GLOG_CHECK(file.ForEachKey(
      section,
      [](std::string* key, std::string* value, void* user, bool*) -> Status {
        if (IsCodeKey(*key)) {
          try {
            DecodeCodes(*value, static_cast<Walk*>(user)->codes);
          }
          GLOG_CATCH_ALL
        }
        return STATUS_OK;
      },
      &walk, &stop));
  return STATUS_OK;
}

// Makes the rename durable; a folder that cannot be synced loses nothing but durability.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// Gives the file that replaces path the permissions path has.
Status SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return GLOG_TRACE_SYSTEM(errno);
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0) return GLOG_TRACE_SYSTEM(error);
  return STATUS_OK;
}

// A new temporary file in the folder, once the ones that writers stopped part-way left there are
// gone.
Status NewProfileTemp(const std::string& folder, std::string* temp) {
  std::string extension;
  GLOG_CHECK(GFnutil_GetKindExtension(kProfileKind, &extension));
  GNfile_RemoveStaleTemps(folder, [&](std::string_view name) { return GNfile_IsTempName(name, "~qx", extension); });
  GLOG_CHECK(GFnutil_MakeTempPathIn(temp, folder, kProfileKind));
  return STATUS_OK;
}

// Removes the profile's section and every later section of the same name: a file edited by hand
// may repeat a name, and the next such section would otherwise come to light with its old codes
// (merged into the profile just written, or standing in for the profile just removed).
Status RemoveProfileSections(GConfigFile& work, std::string_view name) {
  GLOG_CHECK(work.RemoveSection(name));
  for (bool more = true;;) {
    GLOG_CHECK(work.HasSection(name, &more));
    if (!more) return STATUS_OK;
    GLOG_CHECK(work.RemoveSection(name));
  }
}

// Makes a change on a copy of the file open in inner and puts the copy in the file's place only
// when every step of the change succeeded. inner is open for writing again afterwards.
Status EditOnCopy(GConfigFile& inner, const std::function<Status(GConfigFile&)>& change) {
  std::string path, folder, temp;
  GLOG_CHECK(inner.GetPath(&path));
  GLOG_CHECK(GFnutil_GetFolder(path, &folder));
  GLOG_CHECK(inner.Close());
  Status st = NewProfileTemp(folder, &temp);
  if (st == STATUS_OK) {
    st = GNfile_Copy(path, temp);
    if (st == STATUS_OK) {
      GConfigFile work;
      st = work.Open(temp, 1, true);
      if (st == STATUS_OK) {
        st = change(work);
        const Status closed = work.Close();
        // A failure of the change wins over the close's status.
        if (st == STATUS_OK) st = closed;
      }
    }
    if (st == STATUS_OK) st = SyncFile(temp);
    if (st == STATUS_OK) {
      GNfile_TakeTargetMode(temp, path);
      st = GNfile_Rename(temp, path);
    }
    if (st == STATUS_OK) {
      SyncFolder(folder);
    } else {
      (void)GNfile_Delete(temp);
    }
  }
  // inner is opened again whatever happened, so after a failed edit the unchanged old file is open
  // for writing. The first failure is the one returned.
  const Status reopened = inner.Open(path, 1, true);
  if (st == STATUS_OK) st = reopened;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

// The key is GDPROFL_DESCRIPTION_PREFIX followed by the language's code from GLang_GetCode; a
// failure of that lookup is returned.
Status DescriptionKey(LanguageNumber language, std::string* key) {
  std::string code;
  GLOG_CHECK(GLang_GetCode(language, &code));
  *key = std::string(GDPROFL_DESCRIPTION_PREFIX) + code;
  return STATUS_OK;
}

// The language of row i of the language table.
Status LanguageAt(int row, LanguageNumber* language) {
  bool valid = false;
  GLOG_CHECK(GLang_GetIdAt(row, language, &valid));
  if (!valid) return GLOG_TRACE(STATUS_LANG_BAD_NUMBER);
  return STATUS_OK;
}

}  // namespace

// A failed allocation of the GConfigFile is traced and thrown as ThrownStatus carrying
// STATUS_NO_MEMORY.
GDimProfileFile::GDimProfileFile() {
  try {
    inner_ = std::make_unique<GConfigFile>();
  } catch (...) {
    (void)GLog_CaughtToStatus(__FILE__, __LINE__);
    throw ThrownStatus{static_cast<std::uint32_t>(GLOG_TRACE(STATUS_NO_MEMORY))};
  }
}

// Closes a file left open; its status is dropped because a destructor cannot return one.
GDimProfileFile::~GDimProfileFile() {
  if (!inner_) return;
  bool open = false;
  if (inner_->IsOpen(&open) == STATUS_OK && open) (void)inner_->Close();
}

Status GDimProfileFile::Remove() {
  DPROFL_NEED_INNER();
  // writable_ is cleared before the removal, so even a failed Remove leaves the write methods
  // refusing.
  writable_ = false;
  GLOG_CHECK(inner_->Remove());
  return STATUS_OK;
}

Status GDimProfileFile::Close() {
  DPROFL_NEED_INNER();
  writable_ = false;
  GLOG_CHECK(inner_->Close());
  return STATUS_OK;
}

Status GDimProfileFile::Flush() {
  DPROFL_NEED_INNER();
  GLOG_CHECK(inner_->Flush());
  return STATUS_OK;
}

Status GDimProfileFile::GetPath(std::string* out) {
  DPROFL_NEED_INNER();
  GLOG_CHECK(inner_->GetPath(out));
  return STATUS_OK;
}

Status GDimProfileFile::IsNotReadable(int* out) {
  DPROFL_NEED_INNER();
  GLOG_CHECK(inner_->IsNotReadable(out));
  return STATUS_OK;
}

Status GDimProfileFile::IsNotWritable(int* out) {
  DPROFL_NEED_INNER();
  GLOG_CHECK(inner_->IsNotWritable(out));
  return STATUS_OK;
}

Status GDimProfileFile::IsOpenForReading(int* out) {
  DPROFL_NEED_INNER();
  GLOG_CHECK(inner_->IsOpenForReading(out));
  return STATUS_OK;
}

Status GDimProfileFile::IsExtendedMode(int* out) {
  DPROFL_NEED_INNER();
  GLOG_CHECK(inner_->IsExtendedMode(out));
  return STATUS_OK;
}

Status GDimProfileFile::IsOpen(bool* out) {
  DPROFL_NEED_INNER();
  GLOG_CHECK(inner_->IsOpen(out));
  return STATUS_OK;
}

Status GDimProfileFile::Create(const std::string& path, int mode) {
  DPROFL_NEED_INNER();
  GLOG_CHECK(inner_->Create(path, mode));
  writable_ = true;
  return STATUS_OK;
}

Status GDimProfileFile::OpenRead(const std::string& path) {
  DPROFL_NEED_INNER();
  GLOG_CHECK(inner_->OpenRead(path));
  writable_ = false;
  return STATUS_OK;
}

Status GDimProfileFile::Open(const std::string& path, int mode, bool keep) {
  DPROFL_NEED_INNER();
  GLOG_CHECK(inner_->Open(path, mode, keep));
  writable_ = true;
  return STATUS_OK;
}

// A missing file is created and opened for writing. An existing file must not be open in this
// object; the new temporary file is renamed over it, and then it is opened for writing.
Status GDimProfileFile::CreateNew(const std::string& path) {
  DPROFL_NEED_INNER();
  bool exists = false;
  GLOG_CHECK(GNfile_Exists(path, &exists));
  if (!exists) {
    GLOG_CHECK(Create(path, 1));
    return STATUS_OK;
  }
  bool open = false;
  GLOG_CHECK(inner_->IsOpen(&open));
  if (open) return GLOG_TRACE(STATUS_ALREADY_OPEN);
  // The old file gives way to an empty one in one rename.
  std::string folder, temp;
  GLOG_CHECK(GFnutil_GetFolder(path, &folder));
  GLOG_CHECK(NewProfileTemp(folder, &temp));
  GNfile_TakeTargetMode(temp, path);
  Status st = GNfile_Rename(temp, path);
  if (st != STATUS_OK) {
    (void)GNfile_Delete(temp);
    return GLOG_TRACE(st);
  }
  SyncFolder(folder);
  GLOG_CHECK(Open(path, 1, true));
  return STATUS_OK;
}

Status GDimProfileFile::OpenForReadOnly(const std::string& path) {
  GLOG_CHECK(OpenRead(path));
  return STATUS_OK;
}

Status GDimProfileFile::OpenForWriting(const std::string& path) {
  GLOG_CHECK(Open(path, 1, true));
  return STATUS_OK;
}

Status GDimProfileFile::ReadDimensionName(std::string* out) {
  DPROFL_NEED_INNER();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const Status st = inner_->GetValue(GDPROFL_SUMMARY_SECTION, GDPROFL_DIMENSION_KEY, out);
  // A file without the summary section or its dimension key fails: the configuration status is
  // traced and STATUS_DPROF_BAD_FILE returned.
  if (st == STATUS_CFGFL_NO_SECTION || st == STATUS_CFGFL_NO_KEY) {
    GLOG_TRACE(st);
    return GLOG_TRACE(STATUS_DPROF_BAD_FILE);
  }
  GLOG_CHECK(st);
  return STATUS_OK;
}

Status GDimProfileFile::WriteDimensionName(std::string_view name) {
  DPROFL_NEED_INNER();
  if (!writable_) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  try {
    const std::string value(name);
    GLOG_CHECK(EditOnCopy(*inner_, [&](GConfigFile& work) {
      return work.SetValue(GDPROFL_SUMMARY_SECTION, GDPROFL_DIMENSION_KEY, value);
    }));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimProfileFile::FindSection(std::string_view profileName, bool* found) {
  DPROFL_NEED_INNER();
  GLOG_CHECK(inner_->HasSection(profileName, found));
  return STATUS_OK;
}

Status GDimProfileFile::ReadProfile(std::string_view profileName, GDimProfile* profile) {
  DPROFL_NEED_INNER();
  if (profile == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The profile is cleared at once, and again on any failure or exception, so the caller gets
  // either the whole profile or an empty one.
  GLOG_CHECK(profile->Clear());
  const auto read = [&]() -> Status {
    bool found = false;
    GLOG_CHECK(inner_->HasSection(profileName, &found));
    if (!found) return GLOG_TRACE(STATUS_DPROF_NO_PROFILE);
    // SetName refuses a section name longer than 16 characters, which fails the whole read.
    GLOG_CHECK(profile->SetName(profileName));
    std::string dimension;
    GLOG_CHECK(ReadDimensionName(&dimension));
    GLOG_CHECK(profile->SetDimensionName(dimension));
    int count = 0;
    GLOG_CHECK(GLang_GetCount(&count));
    for (int row = 0; row < count; ++row) {
      LanguageNumber language = 0;
      GLOG_CHECK(LanguageAt(row, &language));
      std::string key;
      GLOG_CHECK(DescriptionKey(language, &key));
      bool has = false;
      GLOG_CHECK(inner_->HasKey(profileName, key, &has));
      if (!has) continue;
      std::string text;
      const Status st = inner_->GetValue(profileName, key, &text);
      if (st != STATUS_OK) {
        GLOG_TRACE(st);
        return GLOG_TRACE(STATUS_DPROF_BAD_FILE);
      }
      GLOG_CHECK(profile->SetDescription(text, language));
    }
    std::vector<std::string> codes;
    GLOG_CHECK(ReadCodes(*inner_, profileName, &codes));
    // AddCodes refuses a code that appears twice in the section, so such a section fails to read.
    GLOG_CHECK(profile->AddCodes(codes));
    return STATUS_OK;
  };
  Status st = STATUS_OK;
  try {
    st = read();
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (st != STATUS_OK) {
    (void)profile->Clear();
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

// Adds the codes of the named section that the profile lacks. Name, dimension and descriptions are
// left alone, and the section's dimension is not checked. Example: a profile holding A, given a
// section listing A, B, B, C, gains B and C.
Status GDimProfileFile::MergeProfile(std::string_view profileName, GDimProfile* profile) {
  DPROFL_NEED_INNER();
  if (profile == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    bool found = false;
    GLOG_CHECK(inner_->HasSection(profileName, &found));
    if (!found) return GLOG_TRACE(STATUS_DPROF_NO_PROFILE);
    std::vector<std::string> codes;
    GLOG_CHECK(ReadCodes(*inner_, profileName, &codes));
    // Only the codes the profile lacks, each once; added in one step so a failure adds none.
    std::vector<std::string> fresh;
    std::unordered_set<std::string> seen;
    for (std::string& code : codes) {
      bool has = false;
      GLOG_CHECK(profile->HasCode(code, &has));
      if (!has && seen.insert(code).second) fresh.push_back(std::move(code));
    }
    GLOG_CHECK(profile->AddCodes(fresh));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Every entry is built before the file is touched. A single EditOnCopy then replaces all sections
// of that name with the new one.
Status GDimProfileFile::WriteProfile(const GDimProfile& profile) {
  DPROFL_NEED_INNER();
  if (!writable_) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  try {
    std::string dimension, ours, name;
    GLOG_CHECK(inner_->GetValue(GDPROFL_SUMMARY_SECTION, GDPROFL_DIMENSION_KEY, &dimension));
    GLOG_CHECK(profile.GetDimensionName(&ours));
    if (!EqualNoCase(dimension, ours)) return GLOG_TRACE(STATUS_DPROF_OTHER_DIMENSION);
    GLOG_CHECK(profile.GetName(&name));
    if (IsSummary(name)) return GLOG_TRACE(STATUS_FAILURE);

    // Every entry of the new section, in order.
    std::vector<std::pair<std::string, std::string>> entries;
    int count = 0;
    GLOG_CHECK(GLang_GetCount(&count));
    for (int row = 0; row < count; ++row) {
      LanguageNumber language = 0;
      GLOG_CHECK(LanguageAt(row, &language));
      std::string text, key;
      GLOG_CHECK(profile.GetDescription(&text, language));
      // An empty description gets no key; ReadProfile and GetProfileDescription read a missing key
      // back as empty.
      if (text.empty()) continue;
      GLOG_CHECK(DescriptionKey(language, &key));
      entries.emplace_back(std::move(key), std::move(text));
    }
    struct Codes {
      std::vector<std::string> all;
    } codes;
    bool stop = false;
    GLOG_CHECK(profile.ForEachCode(
        [](const std::string& code, void* user, bool*) -> Status {
          try {
            static_cast<Codes*>(user)->all.push_back(code);
          }
          GLOG_CATCH_ALL
          return STATUS_OK;
        },
        &codes, &stop));
    // Codes are written GDPROFL_CODES_PER_KEY to a key, with keys numbered from 1. Example: with N
    // per key and 2N+1 codes, keys 1 and 2 hold N codes each, and key 3 holds the last code alone,
    // encoded with alone set.
    for (std::size_t first = 0; first < codes.all.size(); first += GDPROFL_CODES_PER_KEY) {
      const std::size_t last = std::min(codes.all.size(), first + GDPROFL_CODES_PER_KEY);
      std::string value;
      for (std::size_t i = first; i < last; ++i) {
        if (i > first) value.push_back(',');
        value += EncodeCode(codes.all[i], last - first == 1);
      }
      entries.emplace_back(std::string(GDPROFL_CODE_PREFIX) + std::to_string(first / GDPROFL_CODES_PER_KEY + 1),
                           std::move(value));
    }

    GLOG_CHECK(EditOnCopy(*inner_, [&](GConfigFile& work) -> Status {
      bool exists = false;
      GLOG_CHECK(work.HasSection(name, &exists));
      // Old sections go first, so none of their keys survive beside the new entries.
      if (exists) GLOG_CHECK(RemoveProfileSections(work, name));
      for (const auto& [key, value] : entries) GLOG_CHECK(work.SetValue(name, key, value));
      return STATUS_OK;
    }));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GDimProfileFile::RemoveProfile(std::string_view profileName) {
  DPROFL_NEED_INNER();
  if (!writable_) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  if (IsSummary(profileName)) return GLOG_TRACE(STATUS_FAILURE);
  try {
    GLOG_CHECK(EditOnCopy(*inner_, [&](GConfigFile& work) { return RemoveProfileSections(work, profileName); }));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// The language is mapped to its row and back, so 0 asks for the first language. A missing
// description key gives an empty string.
Status GDimProfileFile::GetProfileDescription(std::string_view profileName, std::string* out,
                                              LanguageNumber language) {
  DPROFL_NEED_INNER();
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    int row = 0;
    GLOG_CHECK(GDprof_GetLanguageRow(language, &row));
    LanguageNumber at = 0;
    GLOG_CHECK(LanguageAt(row, &at));
    std::string key;
    GLOG_CHECK(DescriptionKey(at, &key));
    GLOG_CHECK(inner_->GetValueOr(profileName, key, std::string(), out));
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

// Clears *stop and reopens the file in its current mode. It then collects every section name
// except the summary's. The callback is called only after the configuration walk has ended, once
// per name, until it sets *stop or fails.
Status GDimProfileFile::ForEachProfile(GDimProfileSectionCallback callback, void* context, bool* stop) {
  DPROFL_NEED_INNER();
  if (callback == nullptr || stop == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *stop = false;
  try {
    // The configuration file starts a walk with the section its reader stands in; opening the
    // file again puts the reader at the top, so the walk goes in file order.
    std::string path;
    GLOG_CHECK(inner_->GetPath(&path));
    GLOG_CHECK(inner_->Close());
    GLOG_CHECK(writable_ ? inner_->Open(path, 1, true) : inner_->OpenRead(path));
    std::vector<std::string> names;
    bool walkStop = false;
    GLOG_CHECK(inner_->ForEachSection(
        [](std::string* section, void* user, bool*) -> Status {
          try {
            if (!IsSummary(*section)) static_cast<std::vector<std::string>*>(user)->push_back(*section);
          }
          GLOG_CATCH_ALL
          return STATUS_OK;
        },
        &names, &walkStop));
    for (const std::string& name : names) {
      GLOG_CHECK(callback(name, context, stop));
      if (*stop) break;
    }
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}
