/*
 * Keeps a catalogue of the tables (.qxt) and extract definitions (.qxx) of one folder, cached in a
 * file QXTABLES.<extension> in that folder. Refresh reads that file and checks it against the
 * folder's files, their time stamps and the titles of tables the program has open. When it is out
 * of date, the catalogue is rebuilt by opening every file, then written through a temporary file
 * that is renamed over the old one. A settings flag marks a rebuild under way, so a rebuild that
 * was cut off leads to a question on the next one. A single global catalogue is held here, and the
 * search functions narrow its present entries by title or by content; a second mode lists the
 * source fields of a build definition instead.
 */
#include "Tcat/tcat.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "Bbtree/bbtree.h"
#include "Fnutil/fnkind.h"
#include "Langm/langm.h"
#include "Blddef/blddef.h"
#include "Dt/dt.h"
#include "Ldqxx/ldqxx.h"
#include "Linef/linef.h"
#include "Log/log.h"
#include "Nfile/nfile.h"
#include "Orbis/orbis.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfmt.h"
#include "Orbis/orbislang.h"
#include "Posix/folders.h"
#include "Posix/profile.h"

namespace {

// The settings file that holds the catalogue's folder and the flag of a rebuild under way.
constexpr const char* kSettings = "mvxt5.ini";
// The most fields a catalogue line may split into; a line with more makes the catalogue out of
// date.
constexpr std::size_t kMaxFields = 10;
// When set, its nonzero result for a step of AtomicFile (0 create, 1 write, 2 before fsync, 3
// before rename) is taken as the errno of that step.
TcatWriteFault g_fault = nullptr;
// Made on the first GMarvix_GetTableCatalogue call with create set, and freed by
// GMarvix_FreeTableCatalogue.
std::unique_ptr<TableCatalogue> g_catalogue;

// ASCII only: bytes outside A to Z, including those of multi-byte characters, pass unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The limit counts bytes, not characters.
std::string Cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// The same text goes into both the title and the category of a file that could not be read;
// ReadTableCatalogue takes an entry with this title as out of date, so such files are read again
// on the next refresh.
std::string UnreadableText() {
  std::string text;
  if (GLangm_GetText(TCAT_TEXT_UNREADABLE, &text) != STATUS_OK) return "(unreadable)";
  return Cut(text, TCAT_MAX_TITLE);
}

// A delimited-text field: unchanged unless it holds a comma or a double quote. A text that the line
// reader would change (a blank or a '+' at its end, which trim or continue the line) is quoted too.
std::string GMarvix_QuoteCsvText(std::string_view text) {
  // Examples: a,b gives "a,b"; say "hi" gives "say ""hi"""; a trailing blank, as in "x ", is
  // quoted too; an empty text stays empty.
  const bool plain = text.find_first_of(",\"") == std::string_view::npos &&
                     (text.empty() || (text.back() != ' ' && text.back() != '+'));
  if (plain) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

// Splits at commas outside double quotes; quotes group text and are removed, two quotes inside a
// quoted part give one. More than max fields: false.
bool SplitFields(std::string_view text, std::size_t max, std::vector<std::string>* fields) {
  fields->clear();
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // Inside a quoted part, two quotes give one quote; outside, each quote only toggles, so
      // "a""b",c splits into a"b and c.
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == ',' && !quoted) {
      fields->push_back(std::move(field));
      field.clear();
      // The check runs at a comma, so reaching max here means at least one more field follows.
      // With max 10, the tenth comma returns false.
      if (fields->size() >= max) return false;
    } else {
      field += c;
    }
  }
  fields->push_back(std::move(field));
  return fields->size() <= max;
}

// The first delimited-text field of a value.
std::string FirstField(std::string_view text) {
  std::vector<std::string> fields;
  (void)SplitFields(text, static_cast<std::size_t>(-1), &fields);
  return fields.empty() ? std::string() : fields.front();
}

// Blanks around the number are skipped. from_chars accepts a leading minus, so negative values
// parse and the caller must reject them.
bool ParseIndex(std::string_view text, std::int32_t* out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

// A count of the summary: a non-negative decimal, cut to the entry limit (a larger count is no
// reason to hold more).
std::int64_t ParseCount(std::string_view text) {
  // Reading stops at the first non-digit, so "12x" gives 12 and an empty text gives 0.
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // The clamp is applied at every step, so a long run of digits can never overflow.
    value = std::min<std::int64_t>(value * 10 + (c - '0'), TCAT_MAX_ENTRIES + 1);
  }
  return value;
}

// Strict: equal stamps are not later.
bool IsLater(const timespec& a, const timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

// One file of the folder that the catalogue lists.
struct FolderFile {
  // kind is 1 for a table and 3 for an extract definition, as in CatalogueEntry.
  std::string name;
  std::int32_t kind = 0;
  timespec modified{};
};

bool HasExtension(std::string_view name, const char* ext) {
  // The name needs a three-letter extension after a dot and at least one character before it:
  // "a.qxt" passes, ".qxt" does not. Letter case is ignored.
  return name.size() > 4 && name[name.size() - 4] == '.' && EqualNoCase(name.substr(name.size() - 3), ext);
}

// The tables and extract definitions of the folder: ordinary and read-only files (not hidden,
// not folders or devices), tables first, each kind in name order, at most the entry limit.
Status ListFolder(const std::string& folder, std::vector<FolderFile>* out) {
  out->clear();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  // A folder that cannot be opened is not an error; the catalogue then lists no files.
  if (dir == nullptr) return STATUS_OK;  // a folder that cannot be read lists nothing
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // Names that start with a dot are skipped, which also hides the temporary files that
    // AtomicFile makes.
    if (name.empty() || name[0] == '.') continue;
    const std::int32_t kind = HasExtension(name, "qxt") ? 1 : HasExtension(name, "qxx") ? 3 : 0;
    if (kind == 0) continue;
    struct stat sb {};
    // The flag 0 makes fstatat follow symbolic links, so a link to a regular file is listed under
    // the link's name.
    if (::fstatat(fd, entry->d_name, &sb, 0) != 0 || !S_ISREG(sb.st_mode)) continue;
    try {
      out->push_back(FolderFile{std::string(name), kind, sb.st_mtim});
    } catch (...) {
      ::closedir(dir);
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
  }
  ::closedir(dir);
  // Kind 1 sorts before kind 3, and names sort in byte order, so the letter case counts here.
  std::sort(out->begin(), out->end(), [](const FolderFile& a, const FolderFile& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.name < b.name;
  });
  // The cut is made after sorting, so when there are too many files the extract definitions and
  // the late names are dropped first.
  if (out->size() > static_cast<std::size_t>(TCAT_MAX_ENTRIES)) out->resize(TCAT_MAX_ENTRIES);
  return STATUS_OK;
}

std::string Join(const std::string& folder, const std::string& name) {
  // Examples: "" with a gives a; "/" with a gives /a; "/x" with a gives /x/a.
  return folder.empty() ? name : folder == "/" ? "/" + name : folder + "/" + name;
}

// The title (255) and category (64) of an open table in the language; a language the table does
// not list gives its first language's texts.
Status TitleAndCategory(TableHandle table, LanguageNumber language, std::string* title, std::string* category) {
  bool has = false;
  GLOG_CHECK(GOrbis_HasLanguage(table, language, &has));
  if (!has) GLOG_CHECK(GOrbis_GetFirstLanguage(table, &language));
  // A title cut to the limit (ORBIS_TEXT_CUT) is kept as it is; any other failure ends the call.
  Status st = GOrbis_GetTableTitle(table, language, title, static_cast<std::int32_t>(TCAT_MAX_TITLE));
  if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
  GLOG_CHECK(GOrbis_GetTableCategory(table, language, category));
  *category = Cut(*category, TCAT_MAX_CATEGORY);
  return STATUS_OK;
}

Status ProfileText(KeywordReader* reader, const std::string& section, const char* key, std::string* out) {
  // The empty default means a missing key reads as an empty text, which the callers use to fall
  // back.
  return GLinef_GetProfileCString(section, key, "", out, reader);
}

// The title and category of an extract definition: the keys Description and Category of the
// section Summary-<code>, else of Summary.
Status ExtractTexts(const std::string& path, LanguageNumber language, std::string* title, std::string* category) {
  KeywordReader reader;
  GLOG_CHECK(GLinef_Open(path.c_str(), &reader));
  std::string code;
  std::string localSection = "Summary";
  // When the language has no code, the local section name stays "Summary", and the fallback reads
  // the same section again.
  if (GLang_GetCode(language, &code) == STATUS_OK) localSection += "-" + code;
  // Description and Category each fall back on their own, so a local title can go with a general
  // category.
  Status st = ProfileText(&reader, localSection, "Description", title);
  if (st == STATUS_OK && title->empty()) st = ProfileText(&reader, "Summary", "Description", title);
  if (st == STATUS_OK) st = ProfileText(&reader, localSection, "Category", category);
  if (st == STATUS_OK && category->empty()) st = ProfileText(&reader, "Summary", "Category", category);
  (void)GLinef_Close(&reader);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  *title = Cut(*title, TCAT_MAX_TITLE);
  *category = Cut(*category, TCAT_MAX_CATEGORY);
  return STATUS_OK;
}

// Fills one entry of a rebuild; a file that cannot be read is listed as unreadable.
Status DescribeFile(TableCatalogue* cat, std::int32_t index, const std::string& name, LanguageNumber language) {
  CatalogueEntry& e = cat->entries[static_cast<std::size_t>(index)];
  e.fileName = name;
  e.kind = HasExtension(name, "qxt") ? 1 : 3;
  // An open table keeps view false, because the no-data test is made only on the table opened
  // here.
  e.view = false;
  const std::string path = Join(cat->folder, name);
  std::string title, category;
  bool readable = false;
  if (e.kind == 1) {
    TableHandle open = ORBIS_NO_TABLE;
    bool found = false;
    // A table the program already has open is read through its handle, not opened a second time.
    if (GOrbis_FindOpenTable(path, &open, &found) == STATUS_OK && found) {
      readable = TitleAndCategory(open, language, &title, &category) == STATUS_OK;
    } else {
      bool isTable = true;
      // In careful mode every file is tested before it is opened. A file that fails the test is
      // reported in a message box and counts as unreadable.
      if (cat->careful && (GOrbis_IsTableFile(path, &isTable) != STATUS_OK || !isTable)) {
        isTable = false;
        const Status shown = GLangm_MessageBox(1, TCAT_TEXT_NOT_A_TABLE, path);
        if (shown != STATUS_OK) GLOG_TRACE(shown);
      }
      TableHandle table = ORBIS_NO_TABLE;
      if (isTable && GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &table) == STATUS_OK) {
        bool noData = false;
        readable = TitleAndCategory(table, language, &title, &category) == STATUS_OK &&
                   GOrbis_HasNoData(table, &noData) == STATUS_OK;
        // A table with no data is marked as a view, which the written catalogue stores as View.
        e.view = readable && noData;
        // A failed close makes the entry unreadable even when its texts were read.
        if (GOrbis_CloseTable(&table) != STATUS_OK) readable = false;
      }
    }
  } else {
    bool isExtract = false;
    readable = GLdqxx_IsExtractDefinition(path, &isExtract) == STATUS_OK && isExtract &&
               ExtractTexts(path, language, &title, &category) == STATUS_OK;
  }
  if (!readable) {
    (void)GLog_Clear();
    title = category = UnreadableText();
    e.view = false;
  }
  e.title = std::move(title);
  e.present = true;
  std::int32_t unused = 0;
  // The category is found or added by name, and its index is stored in the entry.
  return GMarvix_AddCatalogueCategory(cat, index, category, false, &unused);
}

// The state the tree walk hands to RebuildOne: the catalogue, the language, and the file count
// used for progress.
struct RebuildWalk {
  TableCatalogue* cat;
  LanguageNumber language;
  std::uint32_t total;
};

// key is the file name and value its index in the sorted list, so every entry lands in its list
// slot whatever order the walk takes.
Status RebuildOne(std::int32_t counter, const char* key, std::int32_t value, void* context) {
  auto* w = static_cast<RebuildWalk*>(context);
  if (w->cat->progress != nullptr) {
    const Status st = w->cat->progress->Report(counter, w->total);
    // A cancel passes up untraced, so callers can tell it apart from a failure.
    if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  return DescribeFile(w->cat, value, key, w->language);
}

// The write of the catalogue file through a temporary file renamed over it.
class AtomicFile {
 public:
  // Call order is Create, Write, Commit. If any step fails, the destructor closes the descriptor
  // and removes the temporary file.
  explicit AtomicFile(std::string target) : target_(std::move(target)) {}
  ~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    // temp_ is cleared after the rename, so a committed file is never removed here.
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  Status Create() {
    if (const int e = Fault(0)) return GNfile_ErrnoToStatus(e);
    const std::size_t slash = target_.rfind('/');
    // The temporary file is made in the target's folder so that rename stays on one file system.
    // Its leading dot keeps ListFolder from listing it.
    temp_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + ".qxtables.XXXXXX";
    // mkostemp replaces the six X characters and creates the file with mode 0600, which the fchmod
    // below widens.
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      const int e = errno;
      temp_.clear();
      return GNfile_ErrnoToStatus(e);
    }
    // The mode a new file of the user's would have.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd_, 0666 & ~mask);
    // The umask is read by setting it to 0 and then restoring it at once.
    return STATUS_OK;
  }
  Status Write(const std::string& bytes) {
    if (const int e = Fault(1)) return GNfile_ErrnoToStatus(e);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      // A write cut off by a signal is retried, and a short write continues from where it stopped.
      if (n < 0 && errno == EINTR) continue;
      // A write of zero bytes is taken as a full disk (ENOSPC).
      if (n <= 0) return GNfile_ErrnoToStatus(n < 0 ? errno : ENOSPC);
      done += static_cast<std::size_t>(n);
    }
    return STATUS_OK;
  }
  Status Commit(const timespec& modified) {
    // The file's modification time is set to the rebuild's start, and its access time to now. A
    // file changed during the rebuild is then no older than the catalogue, and the next check
    // finds the catalogue out of date. A zero stamp leaves the time of the write.
    if (modified.tv_sec != 0 || modified.tv_nsec != 0) {
      const timespec times[2] = {{0, UTIME_NOW}, modified};
      (void)::futimens(fd_, times);
    }
    if (const int e = Fault(2)) return GNfile_ErrnoToStatus(e);
    if (::fsync(fd_) != 0) return GNfile_ErrnoToStatus(errno);
    if (::close(fd_) != 0) {
      // The descriptor is dropped even when close fails, so the destructor does not close it
      // again.
      fd_ = -1;
      return GNfile_ErrnoToStatus(errno);
    }
    fd_ = -1;
    if (const int e = Fault(3)) return GNfile_ErrnoToStatus(e);
    // rename replaces the old catalogue in one step, so a reader sees either the old file or the
    // new one.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return GNfile_ErrnoToStatus(errno);
    temp_.clear();
    // The new name reaches the disk with the folder.
    const std::size_t slash = target_.rfind('/');
    // Examples: QXTABLES.DIR gives ".", /QXTABLES.DIR gives "/", a/QXTABLES.DIR gives a.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      (void)::fsync(dfd);
      ::close(dfd);
    }
    return STATUS_OK;
  }

 private:
  static int Fault(int step) { return g_fault != nullptr ? g_fault(step) : 0; }
  std::string target_;
  std::string temp_;
  int fd_ = -1;
};

}  // namespace

// Only the lists are cleared; the folder, the caption, the options and the flags are kept.
void TableCatalogue::Empty() {
  categories.clear();
  entries.clear();
}

LanguageNumber GMarvix_CatalogueLanguage() {
  LanguageNumber language = 0;
  // A language that cannot be read, or one of 0 or below, counts as language 1.
  if (GLangm_GetLanguage(&language) != STATUS_OK || language <= 0) return 1;
  return language;
}

// Language 1 (and anything below it) uses the extension DIR; any other language uses its code. For
// example, folder /data with language 1 gives /data/QXTABLES.DIR.
Status GMarvix_CatalogueFilePath(const std::string& folder, LanguageNumber language, std::string* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string extension = "DIR";
  if (language > 1) GLOG_CHECK(GLang_GetCode(language, &extension));
  *out = Join(folder, "QXTABLES." + extension);
  return STATUS_OK;
}

Status GMarvix_NormalizeCatalogueFolder(std::string* folder, bool* valid) {
  if (folder == nullptr || valid == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // A trailing slash is removed, but "/" alone stays as it is.
  if (folder->size() > 1 && folder->back() == '/') folder->pop_back();
  struct stat sb {};
  *valid = !folder->empty() && ::stat(folder->c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
  return STATUS_OK;
}

// entry -1 adds or finds the category without touching an entry. Names are compared after the cut
// and with their letter case. A category that already exists keeps its selected flag.
Status GMarvix_AddCatalogueCategory(TableCatalogue* cat, std::int32_t entry, const std::string& name, bool selected,
                                    std::int32_t* index) {
  if (cat == nullptr || index == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (entry < -1 || entry >= static_cast<std::int32_t>(cat->entries.size())) return GLOG_TRACE(STATUS_INDEX_RANGE);
  const std::string cut = Cut(name, TCAT_MAX_CATEGORY);
  std::int32_t found = -1;
  for (std::size_t i = 0; i < cat->categories.size(); ++i) {
    if (cat->categories[i].name == cut) {
      found = static_cast<std::int32_t>(i);
      break;
    }
  }
  if (found < 0) {
    // The category limit is reported as STATUS_NO_MEMORY.
    if (cat->categories.size() >= static_cast<std::size_t>(TCAT_MAX_CATEGORIES)) return GLOG_TRACE(STATUS_NO_MEMORY);
    try {
      cat->categories.push_back(CatalogueCategory{cut, selected});
    } catch (...) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    found = static_cast<std::int32_t>(cat->categories.size()) - 1;
  }
  if (entry >= 0) cat->entries[static_cast<std::size_t>(entry)].category = found;
  *index = found;
  return STATUS_OK;
}

Status ReadTableCatalogue(TableCatalogue* cat, bool* outOfDate) {
  if (cat == nullptr || outOfDate == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // scanStart is reset, because a catalogue that was only read has no scan start of its own.
  cat->Empty();
  cat->scanStart = {};
  *outOfDate = false;
  std::string path;
  GLOG_CHECK(GMarvix_CatalogueFilePath(cat->folder, GMarvix_CatalogueLanguage(), &path));
  struct stat sb {};
  // A path that is not a regular file, or that is larger than the byte limit, is out of date
  // without being read.
  if (::stat(path.c_str(), &sb) == 0 && (!S_ISREG(sb.st_mode) || sb.st_size > TCAT_MAX_FILE_BYTES)) {
    *outOfDate = true;
    return STATUS_OK;
  }
  KeywordReader reader;
  GLOG_CHECK(GLinef_Open(path.c_str(), &reader));
  const std::string unreadable = UnreadableText();
  enum { NONE, SUMMARY, CATEGORIES, FILES, EXTRACTS } section = NONE;
  // GLinef_MatchSection gives an index into this list; any other result, including an unknown
  // section, selects NONE, and its lines are skipped.
  static const char* const kSections[] = {"SUMMARY", "CATEGORIES", "FILES", "EXTRACTS", nullptr};
  static const char* const kSummaryKeys[] = {"Files", "Extracts", "Categories", nullptr};
  std::int64_t expected = 0;
  bool allocated = false;
  // The categories by name, so a file of many categories reads in linear time.
  std::unordered_map<std::string, std::int32_t> byName;
  std::vector<std::string> fields;
  Status st = STATUS_OK;
  char* line = nullptr;
  while (!*outOfDate) {
    st = GLinef_NextLine(&reader, &line);
    // A line that is too long cannot come from WriteTableCatalogue, so the file counts as out of
    // date rather than failed.
    if (st == STATUS_LINEF_TOO_LONG) {
      // No line the program writes is that long.
      (void)GLog_Clear();
      *outOfDate = true;
      st = STATUS_OK;
      break;
    }
    if (st != STATUS_OK || line == nullptr) break;
    if (line[0] == '[') {
      const int s = GLinef_MatchSection(line, kSections);
      section = s == 0 ? SUMMARY : s == 1 ? CATEGORIES : s == 2 ? FILES : s == 3 ? EXTRACTS : NONE;
      continue;
    }
    if (section == NONE) continue;
    if (section == SUMMARY) {
      char* value = nullptr;
      const int k = GLinef_MatchKey(line, kSummaryKeys, &value);
      // Files and Extracts are added together and Categories is ignored. For example, Files=3 and
      // Extracts=2 give 5, with the sum capped at the entry limit.
      if (k == 0 || k == 1) expected = std::min<std::int64_t>(expected + ParseCount(value), TCAT_MAX_ENTRIES);
      continue;
    }
    // Only the text after the first '=' counts; the key before it (C1, T1, X1) is never checked.
    const char* eq = std::strchr(line, '=');
    if (eq == nullptr) continue;  // no value: the line says nothing
    const std::string_view value(eq + 1);
    if (section == CATEGORIES) {
      const std::string name = Cut(FirstField(value), TCAT_MAX_CATEGORY);
      // A name that repeats is read only once.
      if (byName.count(name) != 0) continue;
      if (cat->categories.size() >= static_cast<std::size_t>(TCAT_MAX_CATEGORIES)) {
        *outOfDate = true;
        break;
      }
      byName.emplace(name, static_cast<std::int32_t>(cat->categories.size()));
      cat->categories.push_back(CatalogueCategory{name, false});
      continue;
    }
    // The space is reserved once, at the first entry line, by which point the summary has set
    // expected.
    if (!allocated) {
      cat->entries.reserve(static_cast<std::size_t>(expected));
      allocated = true;
    }
    std::int32_t category = 0;
    // A line such as T1=a.qxt,Pop,0,View needs 3 to 10 fields, and a third field that indexes a
    // category already read. The categories must therefore come before the files. A title equal to
    // the unreadable text also forces a rebuild.
    if (!SplitFields(value, kMaxFields, &fields) || fields.size() < 3 || !ParseIndex(fields[2], &category) ||
        category < 0 || category >= static_cast<std::int32_t>(cat->categories.size()) || fields[1] == unreadable) {
      *outOfDate = true;
      break;
    }
    // The reader keeps at most the announced number of entries; files beyond them make the check
    // find the catalogue out of date.
    if (static_cast<std::int64_t>(cat->entries.size()) >= expected) continue;
    CatalogueEntry e;
    e.category = category;
    e.kind = section == FILES ? 1 : 3;
    // Only tables carry the View flag, and its fourth field is compared without letter case.
    e.view = section == FILES && fields.size() >= 4 && EqualNoCase(fields[3], "View");
    e.fileName = std::move(fields[0]);
    e.title = Cut(std::move(fields[1]), TCAT_MAX_TITLE);
    cat->entries.push_back(std::move(e));
  }
  (void)GLinef_Close(&reader);
  // On a read error the catalogue keeps the entries read so far.
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GMarvix_CheckTableCatalogue(TableCatalogue* cat, bool* outOfDate) {
  if (cat == nullptr || outOfDate == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *outOfDate = true;
  const LanguageNumber language = GMarvix_CatalogueLanguage();
  std::string path;
  GLOG_CHECK(GMarvix_CatalogueFilePath(cat->folder, language, &path));
  struct stat sb {};
  // With no catalogue file the lists are emptied, so a rebuild starts from nothing.
  if (::stat(path.c_str(), &sb) != 0) {
    cat->Empty();
    return STATUS_OK;
  }
  bool damaged = false;
  const Status st = ReadTableCatalogue(cat, &damaged);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  if (damaged) return STATUS_OK;
  std::vector<FolderFile> files;
  GLOG_CHECK(ListFolder(cat->folder, &files));
  // The entries by kind and file name, letter case ignored: the first entry of a key in the map,
  // the others of that key chained after it.
  const std::size_t count = cat->entries.size();
  std::unordered_map<std::string, std::int32_t> byName;
  // next chains the entries that share a key. For example, entries 0 a.qxt and 2 A.QXT give the
  // map the key 1a.qxt pointing to 0, and next[0] = 2.
  std::vector<std::int32_t> next(count, -1);
  byName.reserve(count);
  // Example: kind 1 with the name Sales.QXT gives the key 1sales.qxt.
  auto key = [](std::int32_t kind, std::string_view name) {
    std::string k = std::to_string(kind);
    k.reserve(k.size() + name.size());
    for (const char c : name) k.push_back(Lower(c));
    return k;
  };
  {
    std::vector<std::int32_t> last(count, -1);  // the last entry of each chain, kept at its first
    for (std::size_t i = 0; i < count; ++i) {
      CatalogueEntry& e = cat->entries[i];
      // present is cleared here and set again only for entries whose file was found, so the loop
      // at the end finds the entries whose files are gone.
      e.present = false;
      const auto index = static_cast<std::int32_t>(i);
      const auto [it, added] = byName.emplace(key(e.kind, e.fileName), index);
      if (added) {
        last[i] = index;
      } else {
        const auto head = static_cast<std::size_t>(it->second);
        next[static_cast<std::size_t>(last[head])] = index;
        last[head] = index;
      }
    }
  }
  for (const FolderFile& f : files) {
    const auto it = byName.find(key(f.kind, f.name));
    // A folder file that has no entry makes the catalogue out of date.
    if (it == byName.end()) return STATUS_OK;
    if (f.kind == 1) {
      TableHandle open = ORBIS_NO_TABLE;
      bool found = false;
      GLOG_CHECK(GOrbis_FindOpenTable(Join(cat->folder, f.name), &open, &found));
      // For a table the program has open, every entry of its name must match the open table's
      // current title and category, so an edit that is not yet saved still leads to a rebuild.
      if (found) {
        std::string title, category;
        GLOG_CHECK(TitleAndCategory(open, language, &title, &category));
        for (std::int32_t i = it->second; i >= 0; i = next[static_cast<std::size_t>(i)]) {
          const CatalogueEntry& e = cat->entries[static_cast<std::size_t>(i)];
          if (e.title != title || cat->categories[static_cast<std::size_t>(e.category)].name != category) return STATUS_OK;
        }
      }
    }
    // Time stamps are coarse: a file stamped at the same moment as the catalogue may be newer.
    if (!IsLater(sb.st_mtim, f.modified)) return STATUS_OK;
    for (std::int32_t i = it->second; i >= 0; i = next[static_cast<std::size_t>(i)]) {
      cat->entries[static_cast<std::size_t>(i)].present = true;
    }
  }
  // An entry whose file is no longer in the folder makes the catalogue out of date.
  for (const CatalogueEntry& e : cat->entries) {
    if (!e.present) return STATUS_OK;
  }
  *outOfDate = false;
  return STATUS_OK;
}

// Rebuilds the lists from the folder's files and sets scanStart on success. On failure or cancel
// it leaves the catalogue empty.
Status GMarvix_RebuildTableCatalogue(TableCatalogue* cat) {
  if (cat == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::string loading = GPosix_GetPrivateProfileString(TCAT_SECTION, TCAT_KEY_LOADING, "False", 80, kSettings);
  // A flag still set means the last rebuild was cut off. Yes turns careful testing on, No turns it
  // off, and Cancel returns STATUS_CANCELLED with nothing changed. Without the flag, careful keeps
  // its earlier value.
  if (!loading.empty() && (loading[0] == 'T' || loading[0] == 't')) {
    int answer = GLANGM_ANSWER_CANCEL;
    GLOG_CHECK(GLangm_Question(GLANGM_ASK_YES_NO_CANCEL, &answer, TCAT_TEXT_INTERRUPTED));
    if (answer == GLANGM_ANSWER_YES) {
      cat->careful = true;
    } else if (answer == GLANGM_ANSWER_NO) {
      cat->careful = false;
    } else {
      return STATUS_CANCELLED;
    }
  }
  GLOG_CHECK(GPosix_WritePrivateProfileString(TCAT_SECTION, TCAT_KEY_LOADING, "True", kSettings));
  timespec start{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
  cat->Empty();
  Status st = STATUS_OK;
  std::vector<FolderFile> files;
  BBTree tree;
  if (st == STATUS_OK) st = ListFolder(cat->folder, &files);
  for (std::size_t i = 0; st == STATUS_OK && i < files.size(); ++i) {
    bool twice = false;
    (void)tree.Contains(files[i].name, &twice);
    // A name found twice in the tree stops the rebuild with STATUS_FAILURE.
    st = twice ? STATUS_FAILURE : tree.Insert(files[i].name, static_cast<std::int32_t>(i));
  }
  bool begun = false;
  // End is called only when Begin succeeded.
  if (st == STATUS_OK && cat->progress != nullptr) {
    st = cat->progress->Begin();
    begun = st == STATUS_OK;
  }
  if (st == STATUS_OK && !files.empty()) {
    try {
      // The resize creates every slot, so RebuildOne can fill the entries by index.
      cat->entries.resize(files.size());
    } catch (...) {
      st = STATUS_NO_MEMORY;
    }
    RebuildWalk walk{cat, GMarvix_CatalogueLanguage(), static_cast<std::uint32_t>(files.size())};
    if (st == STATUS_OK) st = tree.Walk(RebuildOne, &walk);
  }
  if (begun) {
    const Status ended = cat->progress->End();
    if (ended != STATUS_OK && st == STATUS_OK) st = ended;
  }
  (void)tree.Free();
  // The flag is cleared whatever the outcome; a failure here counts only when everything before it
  // succeeded.
  const Status removed = GPosix_WritePrivateProfileString(TCAT_SECTION, TCAT_KEY_LOADING, nullptr, kSettings);
  if (st == STATUS_OK) st = removed;
  if (st != STATUS_OK) {
    // What a rebuild that did not finish left is no catalogue of the folder.
    cat->Empty();
    return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  }
  // scanStart is set only after a rebuild that succeeded; WriteTableCatalogue stamps the file with
  // it.
  cat->scanStart = start;
  return STATUS_OK;
}

Status WriteTableCatalogue(TableCatalogue* cat) {
  if (cat == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string path;
  GLOG_CHECK(GMarvix_CatalogueFilePath(cat->folder, GMarvix_CatalogueLanguage(), &path));
  bool canWrite = false;
  // A catalogue file that cannot be written is skipped without an error, and the catalogue is then
  // held only in memory.
  if (GNfile_CanWrite(path, &canWrite) != STATUS_OK || !canWrite) {
    (void)GLog_Clear();
    return STATUS_OK;
  }
  std::int32_t tables = 0;
  // Any kind other than 1 is counted and written as an extract.
  for (const CatalogueEntry& e : cat->entries) tables += e.kind == 1 ? 1 : 0;
  const std::int32_t extracts = static_cast<std::int32_t>(cat->entries.size()) - tables;
  std::string text;
  try {
    // The lines end in CR LF. The category field is the zero-based index that ReadTableCatalogue
    // checks, while the keys C, T and X count from 1. Example: category Census and a table a.qxt
    // titled Pop with no data give C1=Census and T1=a.qxt,Pop,0,View.
    text = "[Summary]\r\nCategories=" + std::to_string(cat->categories.size()) + "\r\nFiles=" + std::to_string(tables) +
           "\r\nExtracts=" + std::to_string(extracts) + "\r\n\r\n[Categories]\r\n";
    for (std::size_t i = 0; i < cat->categories.size(); ++i)
      text += "C" + std::to_string(i + 1) + "=" + GMarvix_QuoteCsvText(cat->categories[i].name) + "\r\n";
    text += "\r\n[Files]\r\n";
    std::int32_t n = 0;
    for (const CatalogueEntry& e : cat->entries) {
      if (e.kind != 1) continue;
      text += "T" + std::to_string(++n) + "=" + GMarvix_QuoteCsvText(e.fileName) + "," + GMarvix_QuoteCsvText(e.title) +
              "," + std::to_string(e.category) + (e.view ? ",View\r\n" : ",Table\r\n");
    }
    text += "\r\n[Extracts]\r\n";
    n = 0;
    for (const CatalogueEntry& e : cat->entries) {
      if (e.kind == 1) continue;
      text += "X" + std::to_string(++n) + "=" + GMarvix_QuoteCsvText(e.fileName) + "," + GMarvix_QuoteCsvText(e.title) +
              "," + std::to_string(e.category) + "\r\n";
    }
  } catch (...) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  // Create, Write and Commit must run in this order; a failure at any step leaves the old
  // catalogue file in place.
  AtomicFile file(path);
  GLOG_CHECK(file.Create());
  GLOG_CHECK(file.Write(text));
  GLOG_CHECK(file.Commit(cat->scanStart));
  return STATUS_OK;
}

Status GMarvix_RefreshTableCatalogue(TableCatalogue* cat) {
  if (cat == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // The caption is read again on every refresh.
  GLOG_CHECK(GLangm_GetText(TCAT_TEXT_CAPTION, &cat->caption));
  // While a search filter is shown, the check and the rebuild are skipped, so the narrowed entries
  // are kept.
  if (!cat->filter) {
    bool outOfDate = false;
    GLOG_CHECK(GMarvix_CheckTableCatalogue(cat, &outOfDate));
    if (outOfDate) {
      const Status st = GMarvix_RebuildTableCatalogue(cat);
      if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
      const Status written = WriteTableCatalogue(cat);
      // A catalogue that cannot be written is still usable, so access denied is cleared, not
      // returned.
      if (written == STATUS_ACCESS_DENIED) {
        (void)GLog_Clear();
      } else if (written != STATUS_OK) {
        return GLOG_TRACE(written);
      }
    }
  }
  // pending is set on every path that succeeds, including when the check is skipped.
  cat->pending = true;
  return STATUS_OK;
}

Status GMarvix_OpenTableCatalogue(TableCatalogue* cat) {
  if (cat == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GLangm_GetText(TCAT_TEXT_CAPTION, &cat->caption));
  // Title search is turned on by default on every open.
  cat->searchOptions[TCAT_SEARCH_TITLE] = true;
  std::string folder = GPosix_GetPrivateProfileString(TCAT_SECTION, TCAT_KEY_FOLDER, "", 250, kSettings);
  // With no saved folder, the settings folder is used.
  if (folder.empty()) folder = GPosix_SettingsFolder();
  bool valid = false;
  GLOG_CHECK(GMarvix_NormalizeCatalogueFolder(&folder, &valid));
  cat->folder = folder;
  // An invalid folder is reported but still stored and refreshed.
  if (!valid) {
    const Status shown = GLangm_MessageBox(1, TCAT_TEXT_BAD_FOLDER, folder);
    if (shown != STATUS_OK) GLOG_TRACE(shown);
  }
  cat->filter = false;
  const Status st = GMarvix_RefreshTableCatalogue(cat);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  return STATUS_OK;
}

Status GMarvix_ApplyCatalogueFolder(TableCatalogue* cat, std::string folder, bool* valid) {
  if (cat == nullptr || valid == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const bool pending = cat->pending;
  cat->Empty();
  cat->filter = false;
  cat->chosenName.clear();
  cat->pending = pending;
  // An invalid folder leaves the catalogue empty, is not saved, and returns success with valid set
  // to false.
  GLOG_CHECK(GMarvix_NormalizeCatalogueFolder(&folder, valid));
  if (!*valid) {
    const Status shown = GLangm_MessageBox(1, TCAT_TEXT_BAD_FOLDER, folder);
    if (shown != STATUS_OK) GLOG_TRACE(shown);
    return STATUS_OK;
  }
  // The folder is saved first, because GMarvix_OpenTableCatalogue reads it back from the settings.
  GLOG_CHECK(GPosix_WritePrivateProfileString(TCAT_SECTION, TCAT_KEY_FOLDER, folder.c_str(), kSettings));
  const Status st = GMarvix_OpenTableCatalogue(cat);
  if (st != STATUS_OK) return st == STATUS_CANCELLED ? st : GLOG_TRACE(st);
  return STATUS_OK;
}

Status GMarvix_GetTableCatalogue(TableCatalogue** out, bool create) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  // With create false this can return a null pointer.
  if (!g_catalogue && create) {
    try {
      g_catalogue = std::make_unique<TableCatalogue>();
    } catch (...) {
      return GLOG_TRACE(STATUS_NO_MEMORY);
    }
    g_catalogue->pending = true;
  }
  *out = g_catalogue.get();
  return STATUS_OK;
}

void GMarvix_ResetTableCatalogueFilter() {
  if (g_catalogue) g_catalogue->filter = false;
}

void GMarvix_FreeTableCatalogue() { g_catalogue.reset(); }

void GMarvix_ShowAllCatalogueEntries(TableCatalogue* cat) {
  if (cat == nullptr) return;
  cat->filter = false;
  // Clearing the filter and marking every entry present undoes a search without reading anything.
  for (CatalogueEntry& e : cat->entries) e.present = true;
}

// A null hook turns fault injection off.
void GMarvix_SetCatalogueWriteFault(TcatWriteFault fault) { g_fault = fault; }

// --- Search ------------------------------------------------------------------------------------

namespace {

// lowerNeedle must already be lowercase; the text is lowered here. An empty needle matches any
// text.
bool Contains(const std::string& text, const std::string& lowerNeedle) {
  return LowerText(text).find(lowerNeedle) != std::string::npos;
}

struct ItemNoteSearch {
  TableHandle table;
  std::int32_t dimension;
  LanguageNumber language;
  const std::string* needle;
  bool found;
};

// Called for each item of a dimension. A cut note is still searched, and the first hit sets stop
// so the walk ends.
Status SearchItemNote(std::int32_t item, void* user, bool* stop) {
  auto* s = static_cast<ItemNoteSearch*>(user);
  std::string note;
  const Status st = GOrbis_GetItemNote(s->table, s->dimension, s->language, item, &note, ORBIS_MAX_ITEM_NOTE);
  if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
  if (Contains(note, *s->needle)) {
    s->found = true;
    *stop = true;
  }
  return STATUS_OK;
}

// Whether the open table holds the text where the options say.
Status SearchTable(TableHandle table, const TableCatalogue& cat, LanguageNumber language, const std::string& needle,
                   bool* found) {
  *found = false;
  bool has = false;
  GLOG_CHECK(GOrbis_HasLanguage(table, language, &has));
  // A language the table does not list falls back to its first language, as in TitleAndCategory.
  if (!has) GLOG_CHECK(GOrbis_GetFirstLanguage(table, &language));
  std::int32_t dimensions = 0;
  GLOG_CHECK(GOrbis_GetDimensionCount(table, &dimensions));
  const auto& o = cat.searchOptions;
  if (o[TCAT_SEARCH_NOTES]) {
    std::int32_t length = 0;
    GLOG_CHECK(GOrbis_GetTableNotesLength(table, language, &length));
    std::string text;
    // The length is passed plus 1. A text of length 0 is not read and stays empty.
    if (length > 0) GLOG_CHECK(GOrbis_GetTableNotes(table, language, &text, length + 1));
    if (Contains(text, needle)) return (*found = true, STATUS_OK);
    for (std::int32_t d = 0; d < dimensions; ++d) {
      GLOG_CHECK(GOrbis_GetDimensionNotesLength(table, d, language, &length));
      text.clear();
      if (length > 0) GLOG_CHECK(GOrbis_GetDimensionNotes(table, d, language, &text, length + 1));
      if (Contains(text, needle)) return (*found = true, STATUS_OK);
      ItemNoteSearch s{table, d, language, &needle, false};
      bool stop = false;
      GLOG_CHECK(GOrbis_ForEachItem(table, d, SearchItemNote, &s, &stop));
      if (s.found) return (*found = true, STATUS_OK);
    }
  }
  if (o[TCAT_SEARCH_KEYWORDS]) {
    std::string keywords;
    // Keywords are read with a limit of 1024.
    GLOG_CHECK(GOrbis_GetKeywords(table, language, &keywords, 1024));
    if (Contains(keywords, needle)) return (*found = true, STATUS_OK);
  }
  if (o[TCAT_SEARCH_DIMENSIONS]) {
    for (std::int32_t d = 0; d < dimensions; ++d) {
      std::string name, description;
      // Names are read with a limit of 16 and descriptions with a limit of 50; cut texts are still
      // searched.
      Status st = GOrbis_GetDimensionName(table, d, language, &name, 16);
      if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
      st = GOrbis_GetDimensionDescription(table, d, language, &description, 50);
      if (st != STATUS_OK && st != ORBIS_TEXT_CUT) return GLOG_TRACE(st);
      if (Contains(name, needle) || Contains(description, needle)) return (*found = true, STATUS_OK);
    }
  }
  if (o[TCAT_SEARCH_CODES] || o[TCAT_SEARCH_LABELS]) {
    for (std::int32_t d = 0; d < dimensions; ++d) {
      std::int32_t fields = 0;
      GLOG_CHECK(GOrbis_GetFieldCount(table, d, &fields));
      for (std::int32_t f = 0; f < fields; ++f) {
        bool hidden = false;
        std::int32_t type = 0;
        GLOG_CHECK(GOrbis_IsFieldHidden(table, d, f, &hidden));
        GLOG_CHECK(GOrbis_GetFieldType(table, d, f, &type));
        // The codes option covers code and date fields, the labels option covers text fields, and
        // hidden fields are always skipped.
        const bool wanted = !hidden && (((type == ORBIS_FIELD_CODE || type == ORBIS_FIELD_DATE) && o[TCAT_SEARCH_CODES]) ||
                                        (type == ORBIS_FIELD_TEXT && o[TCAT_SEARCH_LABELS]));
        if (!wanted) continue;
        bool match = false;
        GLOG_CHECK(GOrbis_HasFieldText(table, d, f, needle, ORBIS_MATCH_IGNORE_CASE | ORBIS_MATCH_CONTAINS, &match));
        if (match) return (*found = true, STATUS_OK);
      }
    }
  }
  return STATUS_OK;
}

// Whether the table file (the open table when the program has it open) holds the text.
bool SearchTableFile(const TableCatalogue& cat, const std::string& path, LanguageNumber language,
                     const std::string& needle);

bool MatchEntry(const TableCatalogue& cat, const CatalogueEntry& e, LanguageNumber language, const std::string& needle) {
  // The file name and the title are joined by a blank. For example, a.qxt with the title Pop is
  // searched as "a.qxt pop".
  if (cat.searchOptions[TCAT_SEARCH_TITLE] && Contains(e.fileName + " " + e.title, needle)) return true;
  bool others = false;
  for (int i = TCAT_SEARCH_NOTES; i < TCAT_SEARCH_OPTIONS; ++i) others = others || cat.searchOptions[static_cast<std::size_t>(i)];
  if (!others) return false;
  const std::string path = Join(cat.folder, e.fileName);
  if (e.kind == 1) return SearchTableFile(cat, path, language, needle);
  // Kinds other than 1 and 3 never match by content.
  if (e.kind != 3) return false;
  // An extract definition matches when one of its fields' data files does.
  bool isExtract = false;
  // A definition that cannot be read is reported in a box that allows Cancel, and counts as no
  // match.
  if (GLdqxx_IsExtractDefinition(path, &isExtract) != STATUS_OK || !isExtract) {
    const Status shown = GLangm_MessageBoxCancel(2, TCAT_TEXT_CANNOT_OPEN, path.c_str());
    if (shown != STATUS_OK && shown != STATUS_CANCELLED) GLOG_TRACE(shown);
    return false;
  }
  GBuildDefinition def;
  if (GLdqxx_ReadDefinition(path, &def, GLDQXX_REFRESH_READ) != STATUS_OK) return false;
  for (std::int32_t i = 0; i < def.GetSourceFieldCount(); ++i) {
    SourceFieldEntry* field = nullptr;
    if (def.GetSourceField(i, &field) != STATUS_OK) return false;
    // Only source fields that have a code file are searched, and the first hit ends the search.
    if (field->hasCodeFile && SearchTableFile(cat, field->codeFile, language, needle)) return true;
  }
  return false;
}

bool SearchTableFile(const TableCatalogue& cat, const std::string& path, LanguageNumber language,
                     const std::string& needle) {
  TableHandle table = ORBIS_NO_TABLE;
  bool open = false;
  // A table the program has open is searched through its handle. Any other table is opened
  // read-only and closed again. Any failure counts as no match.
  if (GOrbis_FindOpenTable(path, &table, &open) != STATUS_OK) return false;
  if (!open && GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &table) != STATUS_OK) return false;
  bool found = false;
  if (SearchTable(table, cat, language, needle, &found) != STATUS_OK) found = false;
  if (!open && GOrbis_CloseTable(&table) != STATUS_OK) GLOG_TRACE(STATUS_FAILURE);
  return found;
}

}  // namespace

Status GMarvix_FillFieldCatalogue(GBuildDefinition* def, LanguageNumber language, TableCatalogue* cat) {
  if (def == nullptr || cat == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // The new catalogue is built in a local object and moved over cat only when complete, so an
    // early return leaves cat unchanged apart from its caption.
    TableCatalogue filled;
    filled.mode = 1;
    filled.language = language;
    filled.searchOptions[TCAT_SEARCH_TITLE] = true;
    std::string path;
    if (def->HasFilePath()) GLOG_CHECK(def->GetFilePath(&path));
    // In this mode folder holds the definition's file path.
    filled.folder = path;
    for (std::int32_t i = 0; i < def->GetSourceFieldCount(); ++i) {
      SourceFieldEntry* field = nullptr;
      GLOG_CHECK(def->GetSourceField(i, &field));
      CatalogueEntry e;
      e.present = true;
      // Raw source fields get kind 2 and all other fields kind 1.
      e.kind = field->dataType == GDT_RAW ? 2 : 1;
      e.fileName = field->name;
      std::string category;
      GLOG_CHECK(def->GetFieldText(field->name, GLNGDAT_DIMENSION_NAME, language, &e.nameColumn));
      GLOG_CHECK(def->GetFieldText(field->name, GLNGDAT_TITLE, language, &e.title));
      GLOG_CHECK(def->GetFieldText(field->name, GLNGDAT_CATEGORY, language, &category));
      e.title = Cut(e.title, TCAT_MAX_TITLE);
      if (field->hasCodeFile) e.dataFile = field->codeFile;
      std::size_t c = 0;
      while (c < filled.categories.size() && filled.categories[c].name != category) ++c;
      if (c == filled.categories.size()) filled.categories.push_back({category, true});
      e.category = static_cast<std::int32_t>(c);
      filled.entries.push_back(std::move(e));
    }
    filled.caption = cat->caption;
    *cat = std::move(filled);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GMarvix_SearchFieldCatalogue(TableCatalogue* cat) {
  if (cat == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::string needle = LowerText(Cut(cat->searchText, TCAT_MAX_SEARCH_TEXT));
  bool others = false;
  for (int i = TCAT_SEARCH_NOTES; i < TCAT_SEARCH_OPTIONS; ++i) others = others || cat->searchOptions[static_cast<std::size_t>(i)];
  cat->filter = true;
  for (CatalogueEntry& e : cat->entries) {
    // Only entries still present are tested, so searches one after another narrow the list
    // further.
    if (!e.present) continue;
    // Unlike the table search, only the title is matched here, not the file name, and content
    // search looks only at the field's data file.
    bool match = cat->searchOptions[TCAT_SEARCH_TITLE] && Contains(e.title, needle);
    // The field catalogue's own language is used, not the program's.
    if (!match && others && !e.dataFile.empty()) match = SearchTableFile(*cat, e.dataFile, cat->language, needle);
    e.present = match;
  }
  return STATUS_OK;
}

Status GMarvix_SearchTableCatalogue(TableCatalogue* cat) {
  if (cat == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::string needle = LowerText(Cut(cat->searchText, TCAT_MAX_SEARCH_TEXT));
  const LanguageNumber language = GMarvix_CatalogueLanguage();
  cat->filter = true;
  for (CatalogueEntry& e : cat->entries) {
    // Entries that are already hidden stay hidden, so each search narrows the previous result
    // until GMarvix_ShowAllCatalogueEntries resets it.
    if (e.present) e.present = MatchEntry(*cat, e, language, needle);
  }
  return STATUS_OK;
}
