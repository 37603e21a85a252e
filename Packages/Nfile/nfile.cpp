#include "Nfile/nfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <new>
#include <vector>

#include "Date/date.h"
#include "Langm/langm.h"
#include "Log/filemsg.h"
#include "Log/log.h"
#include "Posix/folders.h"

namespace {

constexpr std::uint32_t kCopyPiece = 16384;
constexpr const char* kProbePrefix = "~qx";
constexpr const char* kProbeExtension = "tmp";

// The read-only attribute: no write permission for anyone, which holds for every user (root too).
bool IsReadOnlyMode(mode_t mode) { return (mode & 0222) == 0; }

enum class Lock { none, write };

// Opens path and, for a writer, takes the lock that refuses other writers. Only plain files are
// opened: a folder, a device or a pipe is refused with EACCES (a pipe is opened without waiting for
// its other end, so naming one never hangs; a folder gives EISDIR), as is a read-only file opened for
// writing. Returns the descriptor, or -1 with errno set.
int OpenDescriptor(const std::string& path, int flags, mode_t mode, Lock lock) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  auto fail = [fd](int error) {
    ::close(fd);
    errno = error;
    return -1;
  };
  struct stat sb {};
  if (::fstat(fd, &sb) != 0) return fail(errno);
  if (!S_ISREG(sb.st_mode)) return fail(S_ISDIR(sb.st_mode) ? EISDIR : EACCES);
  if ((flags & O_ACCMODE) != O_RDONLY && IsReadOnlyMode(sb.st_mode)) return fail(EACCES);
  const int fileFlags = ::fcntl(fd, F_GETFL);
  if (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) return fail(errno);
  if (lock == Lock::write) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) return fail(errno == EAGAIN ? EACCES : errno);
  }
  return fd;
}

std::FILE* OpenStream(const std::string& path, int flags, mode_t mode, Lock lock, const char* fmode) {
  const int fd = OpenDescriptor(path, flags, mode, lock);
  if (fd < 0) {
    // A folder in place of the file is named in the message; the status stays "access denied".
    if (errno == EISDIR) {
      GLog_SetFileMessage(path, EISDIR);
      errno = EISDIR;
    }
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, fmode);
  if (f == nullptr) {
    const int e = errno;
    ::close(fd);
    errno = e;
  }
  return f;
}

// Whether another open of the file holds a lock on it (ours included: a lock belongs to one open).
bool IsHeldByOther(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder of a path as a name a call can open: "." for a bare name, "/" for a file at the root.
std::string OpenableFolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The status of a failed C library call: its errno mapped, or 5000 when it set none.
Status MappedOrGeneral(int error) {
  return error != 0 ? GNfile_ErrnoToStatus(error) : GLOG_TRACE(STATUS_FAILURE);
}

// Creates a new empty file folder/prefix<number>.extension (mode 0600, O_EXCL, no link followed)
// and gives its path. Nothing is traced: 5002 with *error set when the folder refuses the file,
// 5000 when every number is taken, and the statuses of the name checks.
// A whole-file write lock of its own on fd (an open file description's lock: it lasts as long as
// the descriptor, and every other lock on the file conflicts with it).
bool HoldWhole(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

Status CreateUnique(const std::string& folder, const std::string& prefix, const std::string& extension,
                    std::size_t size, std::string* out, int* error, int* held = nullptr) {
  *error = 0;
  if (extension.size() > 3) return STATUS_NFILE_EXTENSION_TOO_LONG;
  if (prefix.size() >= 8) return STATUS_NFILE_PREFIX_TOO_LONG;
  if (folder.empty()) return STATUS_NFILE_INVALID_ARGUMENT;
  long count = 1;
  for (std::size_t i = prefix.size(); i < 8; ++i) count *= 10;
  const char* separator = folder.back() == '/' ? "" : "/";
  const std::clock_t clk = std::clock();
  const long start = clk == static_cast<std::clock_t>(-1)
                         ? 0
                         : static_cast<long>(clk / (CLOCKS_PER_SEC / 1000) % count);
  for (long i = 0; i < count; ++i) {
    const long number = (start + i) % count;
    std::string candidate = folder + separator + prefix + std::to_string(number) + "." + extension;
    if (candidate.size() >= size) return STATUS_NFILE_BUFFER_TOO_SMALL;
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (held != nullptr && HoldWhole(fd)) {
        *held = fd;
      } else {
        ::close(fd);
      }
      *out = std::move(candidate);
      return STATUS_OK;
    }
    if (errno != EEXIST) {
      *error = errno;
      return STATUS_NFILE_CANNOT_CREATE;
    }
  }
  return STATUS_FAILURE;
}

}  // namespace

// --- Opening and closing ------------------------------------------------------------------

Status GNfile_OpenRead(const std::string& path, std::FILE** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  std::FILE* f = OpenStream(path, O_RDONLY, 0, Lock::none, "rb");
  if (f == nullptr) return MappedOrGeneral(errno);
  *out = f;
  return STATUS_OK;
}

Status GNfile_OpenUpdate(const std::string& path, std::FILE** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  std::FILE* f = OpenStream(path, O_RDWR, 0, Lock::write, "r+b");
  if (f == nullptr) return MappedOrGeneral(errno);
  *out = f;
  return STATUS_OK;
}

Status GNfile_CreateNew(const std::string& path, std::FILE** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  // O_EXCL also refuses a symbolic link at the path, wherever it points.
  std::FILE* f = OpenStream(path, O_RDWR | O_CREAT | O_EXCL, 0666, Lock::write, "w+b");
  if (f == nullptr) return GLOG_TRACE(errno == EEXIST ? STATUS_NFILE_EXISTS : STATUS_NFILE_CANNOT_CREATE);
  *out = f;
  return STATUS_OK;
}

Status GNfile_Create(const std::string& path, std::FILE** out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = nullptr;
  bool exists = false;
  GLOG_CHECK(GNfile_Exists(path, &exists));
  if (exists) GLOG_CHECK(GNfile_Delete(path));
  GLOG_CHECK(GNfile_CreateNew(path, out));
  return STATUS_OK;
}

Status GNfile_Close(std::FILE** stream) {
  if (stream == nullptr || *stream == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  errno = 0;
  const int r = std::fclose(*stream);
  *stream = nullptr;
  if (r != 0) return MappedOrGeneral(errno);
  return STATUS_OK;
}

// --- Reading and writing ------------------------------------------------------------------

Status GNfile_Seek(std::FILE* stream, std::uint32_t offset, int origin) {
  if (stream == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (offset == UINT32_MAX) return GLOG_TRACE(STATUS_FAILURE);
  errno = 0;
  int r;
  if (offset <= static_cast<std::uint32_t>(INT32_MAX)) {
    r = ::fseeko(stream, static_cast<off_t>(offset), origin);
  } else {
    // Beyond 2 GB the offset is always a position from the start of the file.
    r = ::fseeko(stream, static_cast<off_t>(offset), SEEK_SET);
  }
  if (r != 0) return MappedOrGeneral(errno);
  return STATUS_OK;
}

Status GNfile_ReadAt(std::FILE* stream, std::uint32_t offset, std::uint32_t length, void* buffer) {
  if (length == 0) return STATUS_OK;
  if (stream == nullptr || buffer == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GNfile_Seek(stream, offset, SEEK_SET));
  if (std::fread(buffer, 1, length, stream) != length) return GLOG_TRACE(STATUS_NFILE_SHORT_READ);
  return STATUS_OK;
}

Status GNfile_WriteAt(std::FILE* stream, std::uint32_t offset, std::uint32_t length, const void* data) {
  if (stream == nullptr || (data == nullptr && length != 0)) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GNfile_Seek(stream, offset, SEEK_SET));
  if (length != 0 && std::fwrite(data, 1, length, stream) != length)
    return GLOG_TRACE(STATUS_NFILE_SHORT_WRITE);
  return STATUS_OK;
}

Status GNfile_Append(std::FILE* stream, std::uint32_t length, const void* data) {
  if (stream == nullptr || (data == nullptr && length != 0)) return GLOG_TRACE(STATUS_NULL_POINTER);
  errno = 0;
  if (::fseeko(stream, 0, SEEK_END) != 0) return MappedOrGeneral(errno);
  if (length != 0 && std::fwrite(data, 1, length, stream) != length) return MappedOrGeneral(errno);
  return STATUS_OK;
}

Status GNfile_AppendText(std::FILE* stream, std::string_view text) {
  if (text.size() > UINT32_MAX) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(GNfile_Append(stream, static_cast<std::uint32_t>(text.size()), text.data()));
  return STATUS_OK;
}

Status GNfile_GetSize(std::FILE* stream, std::uint32_t* size) {
  if (stream == nullptr || size == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  errno = 0;
  if (::fseeko(stream, 0, SEEK_END) != 0) return MappedOrGeneral(errno);
  const off_t end = ::ftello(stream);
  if (end < 0) return MappedOrGeneral(errno);
  if (static_cast<std::uint64_t>(end) > UINT32_MAX) return GLOG_TRACE(STATUS_FAILURE);
  *size = static_cast<std::uint32_t>(end);
  return STATUS_OK;
}

// --- Files by name ------------------------------------------------------------------------

Status GNfile_Exists(const std::string& path, bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  struct stat sb {};
  *out = !path.empty() && ::lstat(path.c_str(), &sb) == 0;
  return STATUS_OK;
}

Status GNfile_IsSameFile(const std::string& a, const std::string& b, bool* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  struct stat sa {}, sb {};
  *out = !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return STATUS_OK;
}

Status GNfile_Delete(const std::string& path) {
  struct stat sb {};
  if (::lstat(path.c_str(), &sb) != 0) return MappedOrGeneral(errno);
  // As on the system the program was made for: a folder, a read-only file and a file that is
  // open with a lock cannot be deleted.
  if (S_ISDIR(sb.st_mode)) return GNfile_ErrnoToStatus(EACCES);
  if (S_ISREG(sb.st_mode) && (IsReadOnlyMode(sb.st_mode) || IsHeldByOther(path)))
    return GNfile_ErrnoToStatus(EACCES);
  if (::unlink(path.c_str()) != 0) return MappedOrGeneral(errno);
  return STATUS_OK;
}

void GNfile_TakeTargetMode(const std::string& temp, const std::string& target) {
  struct stat sb {};
  if (::stat(target.c_str(), &sb) == 0) {
    (void)::chmod(temp.c_str(), sb.st_mode & 07777);
    return;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  (void)::chmod(temp.c_str(), 0666 & ~mask);
}

Status GNfile_Rename(const std::string& oldPath, const std::string& newPath) {
  if (::rename(oldPath.c_str(), newPath.c_str()) != 0) return MappedOrGeneral(errno);
  return STATUS_OK;
}

Status GNfile_Copy(const std::string& source, const std::string& destination) {
  // Replacing the destination deletes it first: were it the source itself, under its own or
  // another name, the only copy would go.
  bool same = false;
  GLOG_CHECK(GNfile_IsSameFile(source, destination, &same));
  if (same) return GLOG_TRACE(STATUS_NFILE_EXISTS);

  std::vector<unsigned char> buffer;
  try {
    buffer.resize(kCopyPiece);
  } catch (const std::bad_alloc&) {
    return GLOG_TRACE(STATUS_NO_MEMORY);
  }
  std::FILE* in = nullptr;
  GLOG_CHECK(GNfile_OpenRead(source, &in));
  std::FILE* out = nullptr;
  Status st = GNfile_Create(destination, &out);
  if (st != STATUS_OK) {
    (void)GNfile_Close(&in);
    return GLOG_TRACE(st);
  }
  std::uint32_t size = 0;
  st = GNfile_GetSize(in, &size);
  for (std::uint32_t offset = 0; st == STATUS_OK && offset < size;) {
    const std::uint32_t piece = std::min(kCopyPiece, size - offset);
    st = GNfile_ReadAt(in, offset, piece, buffer.data());
    if (st == STATUS_OK) st = GNfile_Append(out, piece, buffer.data());
    offset += piece;
  }
  const Status closed = GNfile_Close(&out);
  if (st == STATUS_OK) st = closed;
  if (st != STATUS_OK) (void)GNfile_Delete(destination);
  const Status closedIn = GNfile_Close(&in);
  if (st == STATUS_OK) st = closedIn;
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GNfile_GetPathSize(const std::string& path, std::uint32_t* size) {
  if (size == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0 || static_cast<std::uint64_t>(sb.st_size) > UINT32_MAX)
    return GLOG_TRACE(STATUS_FAILURE);
  *size = static_cast<std::uint32_t>(sb.st_size);
  return STATUS_OK;
}

Status GNfile_GetModifiedTime(const std::string& path, GDateTime* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) return GLOG_TRACE(STATUS_FAILURE);
  GLOG_CHECK(out->SetFromTime(sb.st_mtime, false));
  return STATUS_OK;
}

Status GNfile_FullPath(std::string* path, bool trailingSeparator) {
  if (path == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (path->empty()) return STATUS_OK;
  std::string whole;
  if (path->front() == '/') {
    whole = *path;
  } else {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return GLOG_TRACE(STATUS_NFILE_FULL_PATH);
    whole = std::string(cwd) + "/" + *path;
  }
  // Resolve "." and ".." as text, as the absolute form of a name is made there; links are not
  // followed.
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= whole.size()) {
    std::size_t next = whole.find('/', pos);
    if (next == std::string::npos) next = whole.size();
    const std::string part = whole.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string result;
  for (const auto& part : parts) result += "/" + part;
  if (result.empty() || path->back() == '/') result += '/';
  if (result.size() > GNFILE_MAX_PATH) return GLOG_TRACE(STATUS_NFILE_FULL_PATH);
  if (trailingSeparator) {
    if (result.back() != '/') result += '/';
  } else if (result.size() > 1 && result.back() == '/') {
    result.pop_back();
  }
  *path = std::move(result);
  return STATUS_OK;
}

Status GNfile_GetTempFolder(std::string* out, std::size_t size, const char* variable) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  std::string folder;
  if (variable != nullptr && *variable != '\0') {
    if (const char* v = std::getenv(variable); v != nullptr && *v != '\0') folder = v;
  }
  if (folder.empty()) folder = GPosix_TempFolder();
  if (folder.size() >= size) return GLOG_TRACE(STATUS_NFILE_BUFFER_TOO_SMALL);
  *out = std::move(folder);
  return STATUS_OK;
}

Status GNfile_MakeTempName(std::string* out, std::size_t size, const std::string& folder,
                           const std::string& prefix, const std::string& extension) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  int error = 0;
  const Status st = CreateUnique(folder, prefix, extension, size, out, &error);
  if (st == STATUS_NFILE_CANNOT_CREATE) return MappedOrGeneral(error);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GNfile_MakeTempFile(std::string* out, std::size_t size, const std::string& folder, const std::string& prefix,
                           const std::string& extension, int* fd) {
  if (out == nullptr || fd == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *fd = -1;
  int error = 0;
  const Status st = CreateUnique(folder, prefix, extension, size, out, &error, fd);
  if (st == STATUS_NFILE_CANNOT_CREATE) return MappedOrGeneral(error);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  if (*fd < 0) {
    // The lock could not be had: the file is given up rather than left unheld.
    error = errno;
    (void)::unlink(out->c_str());
    return MappedOrGeneral(error);
  }
  return STATUS_OK;
}

Status GNfile_MakeTempBeside(const std::string& path, std::string* out, int* fd) {
  if (out == nullptr || fd == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *fd = -1;
  std::string pattern = path + ".XXXXXX";
  if (pattern.size() >= GNFILE_MAX_PATH) return GLOG_TRACE(STATUS_NFILE_PATH_TOO_LONG);
  const int d = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (d < 0) return MappedOrGeneral(errno);
  if (!HoldWhole(d)) {
    const int error = errno;
    ::close(d);
    (void)::unlink(pattern.c_str());
    return MappedOrGeneral(error);
  }
  *fd = d;
  *out = std::move(pattern);
  return STATUS_OK;
}

bool GNfile_IsTempName(std::string_view name, std::string_view prefix, std::string_view extension) {
  if (name.size() <= prefix.size() + 1 + extension.size() || name.substr(0, prefix.size()) != prefix) return false;
  const std::size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.' || name.substr(dot + 1) != extension) return false;
  const std::string_view digits = name.substr(prefix.size(), dot - prefix.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool GNfile_IsTempBeside(std::string_view name, std::string_view base) {
  constexpr std::size_t kSuffix = 7;  // "." and the six characters mkstemp chose
  if (name.size() != base.size() + kSuffix || name.substr(0, base.size()) != base || name[base.size()] != '.')
    return false;
  const std::string_view suffix = name.substr(base.size() + 1);
  return std::all_of(suffix.begin(), suffix.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

void GNfile_RemoveStaleTemps(const std::string& folder, const std::function<bool(std::string_view)>& ours) {
  const std::string dir = folder.empty() ? "." : folder;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const std::string prefix = dir.back() == '/' ? dir : dir + "/";
  std::vector<std::string> stale;
  const std::time_t now = std::time(nullptr);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    // A temporary file's rollback journals (one being made, one in use) go with it, or alone when
    // the file went first.
    std::string_view stem = name;
    for (const std::string_view tail : {std::string_view("-journal.new"), std::string_view("-journal")}) {
      if (stem.size() > tail.size() && stem.substr(stem.size() - tail.size()) == tail) {
        stem.remove_suffix(tail.size());
        break;
      }
    }
    if (!ours(stem)) continue;
    const std::string path = prefix + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat sb {};
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Left by a writer that is gone: a plain file nobody holds a lock of any kind on, unchanged for
    // a while (a writer may be between making its file and taking it).
    const bool gone = ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && now - sb.st_mtime >= GNFILE_STALE_SECONDS &&
                      ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
    ::close(fd);
    if (gone) stale.push_back(path);
  }
  ::closedir(d);
  for (const std::string& path : stale) {
    (void)::unlink(path.c_str());
    (void)::unlink((path + "-journal").c_str());
    (void)::unlink((path + "-journal.new").c_str());
  }
}

Status GNfile_SyncFolderOf(const std::string& path) {
  const std::string folder = OpenableFolderOf(path);
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return MappedOrGeneral(errno);
  const int rc = ::fsync(dfd);
  const int error = errno;
  ::close(dfd);
  if (rc != 0) return MappedOrGeneral(error);
  return STATUS_OK;
}

Status GNfile_IsFolderReadOnly(const std::string& path, bool* readOnly) {
  if (readOnly == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (path.size() >= GNFILE_MAX_PATH) return GLOG_TRACE(STATUS_NFILE_PATH_TOO_LONG);
  *readOnly = true;
  std::string folder = FolderOf(path);
  if (folder.empty()) folder = "./";
  // The probe is a fresh name each time, so a probe left behind by a crash, or one made by
  // another instance at the same moment, changes nothing.
  std::string probe;
  int error = 0;
  const Status st = CreateUnique(folder, kProbePrefix, kProbeExtension, PATH_MAX, &probe, &error);
  if (st == STATUS_NFILE_CANNOT_CREATE) return STATUS_OK;  // the folder refuses new files
  if (st != STATUS_OK) return GLOG_TRACE(st);
  *readOnly = false;
  if (::unlink(probe.c_str()) != 0) return MappedOrGeneral(errno);
  return STATUS_OK;
}

Status GNfile_ProbeWrite(const std::string& path, bool* canWrite, bool* exists) {
  if (canWrite == nullptr || exists == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *canWrite = false;
  GLOG_CHECK(GNfile_Exists(path, exists));
  if (!*exists) return STATUS_OK;
  bool readOnly = true;
  GLOG_CHECK(GNfile_IsFolderReadOnly(path, &readOnly));
  if (readOnly) return STATUS_OK;
  const int fd = OpenDescriptor(path, O_RDWR, 0, Lock::write);
  if (fd >= 0) {
    *canWrite = true;
    ::close(fd);
  }
  return STATUS_OK;
}

Status GNfile_CanWrite(const std::string& path, bool* canWrite) {
  if (canWrite == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  bool exists = false;
  GLOG_CHECK(GNfile_ProbeWrite(path, canWrite, &exists));
  if (exists) return STATUS_OK;
  // A missing file: the folder is asked to take a file that has no name, so that nothing is left
  // behind whatever stops the program meanwhile (a file of the name, made and deleted again, would
  // stay, empty and taking the name, after a kill in between). A name too long for the folder is
  // refused as its creation would be.
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = OpenableFolderOf(path);
  const std::size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  errno = 0;
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax > 0 && nameLength > static_cast<std::size_t>(nameMax)) return STATUS_OK;
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) {
    *canWrite = true;
    ::close(unnamed);
    return STATUS_OK;
  }
  // Only a file system without unnamed files is asked with the file itself.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return STATUS_OK;
  // Only a file made here is deleted again: a file that appeared meanwhile is someone else's.
  const int fd = OpenDescriptor(path, O_RDWR | O_CREAT | O_EXCL, 0600, Lock::write);
  if (fd >= 0) {
    *canWrite = true;
    ::close(fd);
    if (::unlink(path.c_str()) != 0) return MappedOrGeneral(errno);
  }
  return STATUS_OK;
}

Status GNfile_IsWritable(const std::string& path, bool* canWrite) {
  bool exists = false;
  GLOG_CHECK(GNfile_ProbeWrite(path, canWrite, &exists));
  if (!exists) return GLOG_TRACE(STATUS_NFILE_NOT_FOUND);
  return STATUS_OK;
}

void GNfile_NoteTargetFailure(const std::string& target, Status st) {
  if (st == STATUS_OK || st == STATUS_CANCELLED) return;
  const std::size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  int error = 0;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    error = errno;
  } else if (!S_ISDIR(info.st_mode)) {
    error = ENOTDIR;
  } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    error = errno;
  } else if (st == STATUS_NFILE_DISK_FULL) {
    error = ENOSPC;
  } else if (st == STATUS_NFILE_ACCESS_DENIED) {
    error = EACCES;
  } else if (st == STATUS_NFILE_NOT_FOUND) {
    error = ENOENT;
  } else if (st == STATUS_NFILE_PATH_TOO_LONG) {
    error = ENAMETOOLONG;
  }
  if (error != 0) GLog_SetFileMessage(target, error);
}

Status GNfile_ErrnoToStatus(int error) {
  // What the system the table was written for reports as these.
  switch (error) {
    case ENOTDIR: case ENAMETOOLONG: error = ENOENT; break;
    case EPERM: case EROFS: case EISDIR: error = EACCES; break;
    case EDQUOT: error = ENOSPC; break;
    default: break;
  }
  Status st;
  switch (error) {
    case ENOENT: st = STATUS_NFILE_NOT_FOUND; break;
    case EACCES: st = STATUS_NFILE_ACCESS_DENIED; break;
    case EEXIST: st = STATUS_NFILE_EXISTS; break;
    case EXDEV: st = STATUS_NFILE_CROSS_DEVICE; break;
    case EINVAL: st = STATUS_NFILE_INVALID_ARGUMENT; break;
    case ENOSPC: st = STATUS_NFILE_DISK_FULL; break;
    default:
      st = STATUS_NFILE_SYSTEM_ERROR;
      (void)GLangm_SetErrorText(TEXT_NFILE_SYSTEM_ERROR, st, error);
      break;
  }
  return GLOG_TRACE(st);
}
