#include "Posix/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "Log/filemsg.h"
#include "Log/log.h"
#include "Posix/folders.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// One line of a profile file. raw holds the line as stored, its line end included, so lines the
// writer leaves alone are written back unchanged.
struct Line {
  enum Kind { other, header, entry };
  Kind kind = other;
  std::string raw;
  std::string name;   // section name (header) or key (entry), trimmed
  std::string value;  // entry value, trimmed
};

std::vector<Line> Parse(const std::string& text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = (nl == std::string::npos) ? text.size() : nl + 1;
    Line line;
    line.raw = text.substr(pos, end - pos);
    std::string content = line.raw;
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
      content.pop_back();
    std::string body = Trim(content);
    if (!body.empty() && body[0] == '[') {
      size_t close = body.find(']');
      line.kind = Line::header;
      line.name = Trim(body.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (!body.empty() && body[0] != ';') {
      size_t eq = body.find('=');
      if (eq != std::string::npos) {
        line.kind = Line::entry;
        line.name = Trim(body.substr(0, eq));
        line.value = Trim(body.substr(eq + 1));
      }
    }
    lines.push_back(std::move(line));
    pos = end;
  }
  return lines;
}

// The lines of the first section named section: [first, last) with first the header.
bool FindSection(const std::vector<Line>& lines, const std::string& section, size_t* first,
                 size_t* last) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Line::header && EqualNoCase(lines[i].name, section)) {
      size_t j = i + 1;
      while (j < lines.size() && lines[j].kind != Line::header) ++j;
      *first = i;
      *last = j;
      return true;
    }
  }
  return false;
}

bool FindKey(const std::vector<Line>& lines, size_t first, size_t last, const std::string& key,
             size_t* at) {
  for (size_t i = first + 1; i < last; ++i) {
    if (lines[i].kind == Line::entry && EqualNoCase(lines[i].name, key)) {
      *at = i;
      return true;
    }
  }
  return false;
}

// Reads the whole file; the errno value of a failure (ENOENT for a missing file), else 0.
int ReadWhole(const std::string& path, std::string* out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  std::string text;
  char buf[8192];
  int err = 0;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (err == 0) *out = std::move(text);
  return err;
}

std::string Cut(std::string value, std::uint32_t size) {
  if (size == 0) return {};
  if (value.size() > size - 1) value.resize(size - 1);
  return value;
}

std::string DefaultText(const char* defaultValue, std::uint32_t size) {
  std::string d = defaultValue != nullptr ? defaultValue : "";
  while (!d.empty() && IsBlank(d.back())) d.pop_back();
  return Cut(std::move(d), size);
}

bool HasLineEnd(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A failure of the settings file at path, traced with a message that names the file.
Status FileFailure(const std::string& path, int error) {
  (void)GLOG_TRACE_SYSTEM(error);
  GLog_SetFileMessage(path, error);
  return STATUS_FAILURE;
}

// Whether name is one the writer gives its temporary files beside the file base: "." + base + "."
// and six letters or digits.
bool IsTempOf(const std::string& name, const std::string& base) {
  constexpr std::size_t kSuffix = 6;
  if (name.size() != base.size() + 2 + kSuffix || name[0] != '.' ||
      name.compare(1, base.size(), base) != 0 || name[base.size() + 1] != '.')
    return false;
  for (size_t i = base.size() + 2; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// A writer that is gone may have left its temporary file (named only for the moment between
// linking and renaming it, or for the whole write where unnamed files are not offered). A live
// writer holds its file locked before it writes a byte into it, so a file of ours that nobody
// holds is a leftover once it has content; an empty one may belong to a writer between making
// its file and locking it, and is left for a minute.
void RemoveStaleTemps(const std::string& folder, const std::string& base) {
  constexpr long kStaleSeconds = 60;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  std::vector<std::string> stale;
  const std::time_t now = std::time(nullptr);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!IsTempOf(name, base)) continue;
    const std::string path = folder + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat sb {};
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool gone = ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) &&
                      (sb.st_size > 0 || now - sb.st_mtime >= kStaleSeconds) &&
                      ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
    ::close(fd);
    if (gone) stale.push_back(path);
  }
  ::closedir(d);
  for (const std::string& path : stale) (void)::unlink(path.c_str());
}

// Holds the whole file with a write lock, so that no other writer takes it for a leftover. Where
// the file system has no such locks the write goes on without: at worst another writer's cleanup
// takes the file, and the rename then fails and says so.
bool HoldWhole(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Writes all of text, syncs it and gives the file the target's owner bits; the errno value of a
// failure, else 0.
int WriteSynced(int fd, const std::string& text, const std::string& target) {
  struct stat sb {};
  // The settings hold the proxy login: the file stays the owner's alone, whatever it was.
  if (::stat(target.c_str(), &sb) == 0) (void)::fchmod(fd, sb.st_mode & 0700);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// Six letters or digits for a temporary name.
std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kChars[random() % (sizeof kChars - 1)];
  return suffix;
}

// Writes text into a file without a name in folder and gives it the name *temp beside the target
// once it is whole, so that a writer stopped while writing leaves nothing. 0 when done; -1 when
// the file system or the system offers no unnamed files (the caller writes a named file instead);
// else the errno value of the failure.
int WriteUnnamed(const std::string& folder, const std::string& base, const std::string& target,
                 const std::string& text, std::string* temp) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) ? -1 : errno;
  (void)HoldWhole(fd);
  int err = WriteSynced(fd, text, target);
  if (err == 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    err = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = folder + "." + base + "." + RandomSuffix();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        *temp = std::move(name);
        err = 0;
        break;
      }
      if (errno != EEXIST) {
        // Without /proc the unnamed file cannot be named: the caller writes a named one.
        err = (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP) ? -1 : errno;
        break;
      }
    }
  }
  // The lock goes with the descriptor; the named file is renamed at once.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0 && !temp->empty()) {
    ::unlink(temp->c_str());
    temp->clear();
  }
  return err;
}

// Writes text into a new named file beside the target, held locked while it is written.
int WriteNamed(const std::string& folder, const std::string& base, const std::string& target,
               const std::string& text, std::string* temp) {
  std::string name = folder + "." + base + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
  if (fd < 0) return errno;
  (void)HoldWhole(fd);
  int err = WriteSynced(fd, text, target);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(name.c_str());
    return err;
  }
  *temp = std::move(name);
  return 0;
}

// Writes text to a new file beside path and renames it over path.
Status ReplaceFile(const std::string& path, const std::string& text) {
  // A settings file reached through a symbolic link is rewritten where the link points.
  std::string target = path;
  struct stat lsb {};
  if (::lstat(path.c_str(), &lsb) == 0 && S_ISLNK(lsb.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  RemoveStaleTemps(folder, base);
  std::string temp;
  int err = WriteUnnamed(folder, base, target, text, &temp);
  if (err == -1) err = WriteNamed(folder, base, target, text, &temp);
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
  }
  if (err != 0) return FileFailure(path, err);
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  return STATUS_OK;
}

Status CheckWrite(const char* section, const char* key, const char* value) {
  if (section == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string s = Trim(section);
  if (s.empty() || HasLineEnd(s) || s.find(']') != std::string::npos)
    return GLOG_TRACE_TEXT("Invalid section name for a profile file");
  if (key != nullptr) {
    std::string k = Trim(key);
    if (k.empty() || HasLineEnd(k) || k.find('=') != std::string::npos || k[0] == '[' ||
        k[0] == ';')
      return GLOG_TRACE_TEXT("Invalid key name for a profile file");
  }
  if (value != nullptr && HasLineEnd(value))
    return GLOG_TRACE_TEXT("Invalid value for a profile file");
  return STATUS_OK;
}

// The file's text and the line end that new lines take (the file's own, CR LF for a new file).
Status ReadForEdit(const std::string& file, std::string* path, std::vector<Line>* lines,
                   std::string* eol) {
  if (file.find('/') == std::string::npos) GLOG_CHECK(GPosix_EnsureSettingsFolder(nullptr));
  *path = GPosix_ProfilePath(file);
  std::string text;
  const int readError = ReadWhole(*path, &text);
  if (readError != 0 && readError != ENOENT) return FileFailure(*path, readError);
  *lines = Parse(text);
  const size_t nl = text.find('\n');
  *eol = (nl != std::string::npos && (nl == 0 || text[nl - 1] != '\r')) ? "\n" : "\r\n";
  return STATUS_OK;
}

// Makes one change to the lines (see GPosix_WritePrivateProfileString); *changed tells whether
// anything changed.
void Apply(std::vector<Line>* linesOut, const std::string& eol, const std::string& s,
           const char* key, const char* value, bool* changed) {
  std::vector<Line>& lines = *linesOut;
  size_t first = 0;
  size_t last = 0;
  const bool hasSection = FindSection(lines, s, &first, &last);
  if (key == nullptr) {
    if (!hasSection) return;
    lines.erase(lines.begin() + static_cast<long>(first), lines.begin() + static_cast<long>(last));
    *changed = true;
    return;
  }
  const std::string k = Trim(key);
  size_t at = 0;
  const bool hasKey = hasSection && FindKey(lines, first, last, k, &at);
  if (value == nullptr) {
    if (!hasKey) return;
    lines.erase(lines.begin() + static_cast<long>(at));
    *changed = true;
    return;
  }
  *changed = true;
  Line entry;
  entry.kind = Line::entry;
  entry.name = k;
  entry.value = Trim(value);
  entry.raw = k + "=" + value + eol;
  if (hasKey) {
    // Keep the line end the line had.
    const std::string& old = lines[at].raw;
    size_t cut = old.size();
    while (cut > 0 && (old[cut - 1] == '\n' || old[cut - 1] == '\r')) --cut;
    entry.raw = k + "=" + value + old.substr(cut);
    if (cut == old.size()) entry.raw += eol;  // a last line without a line end gets one
    lines[at] = std::move(entry);
  } else if (hasSection) {
    // After the last non-blank line of the section, so blank separators stay before the next.
    size_t insert = last;
    while (insert > first + 1 &&
           Trim(lines[insert - 1].raw).find_first_not_of("\r\n") == std::string::npos)
      --insert;
    // Only LF ends a line for the reader: a line ending in a lone CR still needs one.
    std::string& prev = lines[insert - 1].raw;
    if (prev.empty() || prev.back() != '\n') prev += eol;
    lines.insert(lines.begin() + static_cast<long>(insert), std::move(entry));
  } else {
    if (!lines.empty()) {
      std::string& prev = lines.back().raw;
      if (prev.back() != '\n') prev += eol;
    }
    Line header;
    header.kind = Line::header;
    header.name = s;
    header.raw = "[" + s + "]" + eol;
    lines.push_back(std::move(header));
    lines.push_back(std::move(entry));
  }
}

Status Rewrite(const std::string& path, const std::vector<Line>& lines) {
  std::string out;
  for (const Line& l : lines) out += l.raw;
  GLOG_CHECK(ReplaceFile(path, out));
  return STATUS_OK;
}

Status Write(const char* section, const char* key, const char* value, const std::string& file) {
  GLOG_CHECK(CheckWrite(section, key, value));
  std::string path;
  std::vector<Line> lines;
  std::string eol;
  GLOG_CHECK(ReadForEdit(file, &path, &lines, &eol));
  bool changed = false;
  Apply(&lines, eol, Trim(section), key, value, &changed);
  if (changed) GLOG_CHECK(Rewrite(path, lines));
  return STATUS_OK;
}

Status WriteKeys(const char* section, const std::vector<GPosixProfileEntry>& entries,
                 const std::string& file) {
  for (const GPosixProfileEntry& e : entries)
    GLOG_CHECK(CheckWrite(section, e.key.c_str(), e.value.c_str()));
  std::string path;
  std::vector<Line> lines;
  std::string eol;
  GLOG_CHECK(ReadForEdit(file, &path, &lines, &eol));
  const std::string s = Trim(section);
  bool changed = false;
  for (const GPosixProfileEntry& e : entries)
    Apply(&lines, eol, s, e.key.c_str(), e.value.c_str(), &changed);
  if (changed) GLOG_CHECK(Rewrite(path, lines));
  return STATUS_OK;
}

std::string ReadValue(const char* section, const char* key, const char* defaultValue,
                      std::uint32_t size, const std::string& path, bool* fileExists) {
  std::string text;
  *fileExists = ReadWhole(path, &text) == 0;
  if (section == nullptr || key == nullptr || !*fileExists) return DefaultText(defaultValue, size);
  std::vector<Line> lines = Parse(text);
  size_t first = 0;
  size_t last = 0;
  size_t at = 0;
  if (!FindSection(lines, Trim(section), &first, &last) ||
      !FindKey(lines, first, last, Trim(key), &at))
    return DefaultText(defaultValue, size);
  std::string v = lines[at].value;
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    v = v.substr(1, v.size() - 2);
  return Cut(std::move(v), size);
}

}  // namespace

std::int32_t GPosix_FirstLineWithoutSetting(const std::string& text) {
  const std::vector<Line> lines = Parse(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    // The line end taken off: a carriage return before it belongs to it, any other is a byte
    // that holds no setting.
    std::string content = line.raw;
    if (!content.empty() && content.back() == '\n') content.pop_back();
    if (!content.empty() && content.back() == '\r') content.pop_back();
    bool text = true;
    for (const char c : content) {
      const auto b = static_cast<unsigned char>(c);
      text = text && (b >= 0x20 || b == '\t') && b != 0x7F;
    }
    const std::string body = Trim(content);
    const bool setting = line.kind == Line::header  ? body.find(']') != std::string::npos
                         : line.kind == Line::entry ? !line.name.empty()
                                                    : body.empty() || body[0] == ';';
    if (!text || !setting) return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

std::string GPosix_ProfilePath(const std::string& file) {
  if (file.find('/') != std::string::npos) return file;
  return GPosix_SettingsPath(file);
}

std::string GPosix_GetPrivateProfileString(const char* section, const char* key,
                                           const char* defaultValue, std::uint32_t size,
                                           const std::string& file) {
  try {
    bool exists = false;
    return ReadValue(section, key, defaultValue, size, GPosix_ProfilePath(file), &exists);
  } catch (...) {
    return {};
  }
}

Status GPosix_WritePrivateProfileString(const char* section, const char* key, const char* value,
                                        const std::string& file) {
  try {
    return Write(section, key, value, file);
  }
  GLOG_CATCH_ALL
}

Status GPosix_WritePrivateProfileKeys(const char* section,
                                      const std::vector<GPosixProfileEntry>& entries,
                                      const std::string& file) {
  try {
    return WriteKeys(section, entries, file);
  }
  GLOG_CATCH_ALL
}

std::string GPosix_GetProfileString(const char* section, const char* key, const char* defaultValue,
                                    std::uint32_t size) {
  try {
    bool exists = false;
    std::string v =
        ReadValue(section, key, defaultValue, size, GPosix_SettingsPath("win.ini"), &exists);
    if (!exists && section != nullptr && key != nullptr && EqualNoCase(Trim(section), "Intl")) {
      const std::string k = Trim(key);
      if (EqualNoCase(k, "sDecimal")) return Cut(".", size);
      if (EqualNoCase(k, "sThousand") || EqualNoCase(k, "sList")) return Cut(",", size);
    }
    return v;
  } catch (...) {
    return {};
  }
}
