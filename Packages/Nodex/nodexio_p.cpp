/*
 * Opens, locks, reads, writes, syncs and renames record files on a POSIX system, turning each
 * errno into a status and leaving a message that names the path. Locks are open-file-description
 * locks in two ranges: readers share a read lock on one far byte, and a writer holds a write lock
 * on every byte below it. A save takes the far byte in write mode with ExcludeReaders or
 * RequireNoReaders before it overwrites committed bytes, and hands it back with AdmitReaders.
 * Reads, writes, syncs, renames, truncations and deletes go through g_io, which tests can replace;
 * opens, locks, stats and closes call the system directly.
 */
#include "Nodex/nodexio_p.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Log/filemsg.h"
#include "Log/log.h"

namespace {

// The calls that use the system directly; g_io points here unless a test has installed its own.
NodexIo g_systemIo;
NodexIo* g_io = &g_systemIo;

void SetMessageForPath(const std::string& path, int error) { GLog_SetFileMessage(path, error); }

// The byte whose locks keep a save and its readers apart: a reader holds a read lock on it while
// the file is open; a writer holds a write lock on it from its first overwrite of committed bytes
// until its commit. It lies far past any file's end, where locks need no bytes.
constexpr off_t kReaderByte = static_cast<off_t>(1) << 62;

// Zeroing the struct leaves l_pid at 0, which F_OFD_ requests require.
struct flock ReaderByte(short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kReaderByte;
  fl.l_len = 1;
  return fl;
}

// The writer's lock: every byte below the reader byte.
struct flock WholeFile(short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = kReaderByte;
  return fl;
}

// Takes the write lock that keeps other writers out; EAGAIN/EACCES mean someone holds the file.
bool LockForWriting(int fd, int* error) {
  struct flock fl = WholeFile(F_WRLCK);
  // OFD locks belong to the open file description, so a second descriptor in the same process
  // conflicts as well; F_OFD_SETLK fails at once instead of waiting.
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  *error = errno;
  return false;
}

// For example "a/b.rec" gives "a", "/b.rec" gives "/" and "b.rec" gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

ssize_t NodexIo::Pread(int fd, void* buffer, std::size_t length, off_t offset) {
  return ::pread(fd, buffer, length, offset);
}
ssize_t NodexIo::Pwrite(int fd, const void* data, std::size_t length, off_t offset) {
  return ::pwrite(fd, data, length, offset);
}
// A file's contents and what is needed to read them back (its size and where its blocks are), not
// its times: fdatasync. A folder's entries: fsync.
int NodexIo::Fsync(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return ::fsync(fd);
  return ::fdatasync(fd);
}
int NodexIo::Rename(const char* from, const char* to) { return ::rename(from, to); }
int NodexIo::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int NodexIo::Unlink(const char* path) { return ::unlink(path); }

// Gives the test IO that was installed before, or nullptr when the system one was; passing nullptr
// installs the system calls again.
NodexIo* GNodex_SetIoForTest(NodexIo* io) {
  NodexIo* previous = g_io == &g_systemIo ? nullptr : g_io;
  g_io = io != nullptr ? io : &g_systemIo;
  return previous;
}

namespace nodexio {

// EAGAIN is counted as access denied because a refused non-blocking lock reports it.
Status ErrnoToStatus(int error, const std::string& path) {
  SetMessageForPath(path, error);
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return NODEX_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EAGAIN:
      return NODEX_FILE_ACCESS_DENIED;
    case EINVAL:
    case ENAMETOOLONG:
      return NODEX_FILE_INVALID_ARGUMENT;
    case ENOSPC:
    case EDQUOT:
      return NODEX_FILE_DISK_FULL;
    case EXDEV:
      return NODEX_FILE_CROSS_DEVICE;
    default:
      return NODEX_FILE_SYSTEM_ERROR;
  }
}

Status CheckPath(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) {
    (void)GLog_SetMessage("The file name is empty or not valid.");
    return GLOG_TRACE(NODEX_FILE_INVALID_ARGUMENT);
  }
  if (path.size() > NODEX_MAX_PATH) {
    (void)GLog_SetMessage(("The path is too long: " + path.substr(0, 64) + "...").c_str());
    return GLOG_TRACE(NODEX_FILE_PATH_TOO_LONG);
  }
  return STATUS_OK;
}

Status OpenExisting(const std::string& path, bool forUpdate, int* fd, FileId* id, std::uint64_t* size,
                    bool* notWritable) {
  *fd = -1;
  *notWritable = false;
  GLOG_CHECK(CheckPath(path));
  // O_NONBLOCK keeps a FIFO from blocking the open; it is cleared once the file is known regular.
  const int flags = (forUpdate ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int d = ::open(path.c_str(), flags);
  if (d < 0) {
    const int error = errno;
    // notWritable marks a refusal of write access, as opposed to a missing file; the status still
    // comes from ErrnoToStatus.
    if (forUpdate && (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY)) {
      *notWritable = true;
    }
    // Only an open for writing reports EISDIR; a directory opened for reading is refused by the
    // S_ISREG test below.
    if (forUpdate && error == EISDIR) {
      SetMessageForPath(path, error);
      return GLOG_TRACE(NODEX_FILE_ACCESS_DENIED);
    }
    return GLOG_TRACE(ErrnoToStatus(error, path));
  }
  struct stat st;
  if (::fstat(d, &st) != 0) {
    const int error = errno;
    ::close(d);
    return GLOG_TRACE(ErrnoToStatus(error, path));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(d);
    if (S_ISDIR(st.st_mode)) {
      GLog_SetFileMessage(path, EISDIR);
    } else {
      (void)GLog_SetMessage((path + " is not a file.").c_str());
    }
    return GLOG_TRACE(NODEX_FILE_ACCESS_DENIED);
  }
  // Once the file is known regular, O_NONBLOCK is cleared so the descriptor behaves like a plain
  // blocking open.
  const int fl = ::fcntl(d, F_GETFL);
  if (fl == -1 || ::fcntl(d, F_SETFL, fl & ~O_NONBLOCK) == -1) {
    const int error = errno;
    ::close(d);
    return GLOG_TRACE(ErrnoToStatus(error, path));
  }
  if (!forUpdate) {
    // Readers share the reader byte; a save in the middle of its overwrites holds it alone.
    struct flock fl = ReaderByte(F_RDLCK);
    if (::fcntl(d, F_OFD_SETLK, &fl) != 0) {
      const int error = errno;
      // A lock over the whole file is another program's hold for writing through the plain file
      // layer, not a save of this container in the middle of its overwrites: the file is read as
      // that layer allows.
      struct flock probe = ReaderByte(F_RDLCK);
      // This container's writer lock has length kReaderByte, never 0, so a conflicting lock from 0
      // with length 0 (to end of file) comes from elsewhere; the file then stays open with no
      // reader lock.
      const bool wholeFile = (error == EAGAIN || error == EACCES) && ::fcntl(d, F_OFD_GETLK, &probe) == 0 &&
                             probe.l_type != F_UNLCK && probe.l_start == 0 && probe.l_len == 0;
      if (!wholeFile) {
        ::close(d);
        if (error == EAGAIN || error == EACCES) {
          (void)GLog_SetMessage(
              (path + " is being saved by another program; open it again when the save is over.").c_str());
          return GLOG_TRACE(NODEX_FILE_ACCESS_DENIED);
        }
        return GLOG_TRACE(ErrnoToStatus(error, path));
      }
    }
  }
  if (forUpdate) {
    int error = 0;
    // A file with no write bit at all is refused even when the open for writing succeeded.
    if ((st.st_mode & 0222) == 0) {
      ::close(d);
      *notWritable = true;
      (void)GLog_SetMessage((path + " is read-only.").c_str());
      return GLOG_TRACE(NODEX_FILE_ACCESS_DENIED);
    }
    if (!LockForWriting(d, &error)) {
      ::close(d);
      *notWritable = true;
      (void)GLog_SetMessage((path + " is open for writing elsewhere.").c_str());
      return GLOG_TRACE(error == EAGAIN || error == EACCES ? NODEX_FILE_ACCESS_DENIED
                                                           : ErrnoToStatus(error, path));
    }
  }
  *fd = d;
  // Device and inode together identify the file, whatever names lead to it.
  id->device = st.st_dev;
  id->inode = st.st_ino;
  *size = static_cast<std::uint64_t>(st.st_size);
  return STATUS_OK;
}

Status CreateNew(const std::string& path, int* fd, FileId* id) {
  *fd = -1;
  GLOG_CHECK(CheckPath(path));
  // O_EXCL makes the open fail on any existing name; the mode 0666 is narrowed by the umask.
  int d = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (d < 0) {
    const int error = errno;
    if (error == EEXIST) {
      (void)GLog_SetMessage((path + " exists already.").c_str());
      return GLOG_TRACE(NODEX_FILE_EXISTS);
    }
    SetMessageForPath(path, error);
    return GLOG_TRACE(NODEX_FILE_CANNOT_CREATE);
  }
  int error = 0;
  struct stat st;
  // On failure the file just created is unlinked so no empty file is left; the lock's errno is
  // kept, otherwise fstat's.
  if (!LockForWriting(d, &error) || ::fstat(d, &st) != 0) {
    if (error == 0) error = errno;
    ::close(d);
    ::unlink(path.c_str());
    SetMessageForPath(path, error);
    return GLOG_TRACE(NODEX_FILE_CANNOT_CREATE);
  }
  *fd = d;
  id->device = st.st_dev;
  id->inode = st.st_ino;
  return STATUS_OK;
}

// One read, no retry on EINTR and no message: the caller gets the raw result.
ssize_t PreadQuietly(int fd, void* buffer, std::size_t length, std::uint64_t offset) {
  return g_io->Pread(fd, buffer, length, static_cast<off_t>(offset));
}

// Reads until length bytes or end of file, retrying on EINTR; only fewer than atLeast bytes is an
// error. For example, length 4096 and atLeast 992 on a file of 1500 bytes gives *got 1500 and
// success.
Status ReadAtLeast(int fd, const std::string& path, std::uint64_t offset, std::size_t length, std::size_t atLeast,
                   void* buffer, std::size_t* got) {
  auto* p = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  *got = 0;
  while (done < length) {
    const ssize_t n = g_io->Pread(fd, p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return GLOG_TRACE(ErrnoToStatus(errno, path));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  *got = done;
  if (done < atLeast) {
    (void)GLog_SetMessage((path + " ends before the data it announces.").c_str());
    return GLOG_TRACE(NODEX_FILE_SHORT_READ);
  }
  return STATUS_OK;
}

Status ReadAt(int fd, const std::string& path, std::uint64_t offset, std::size_t length, void* buffer) {
  std::size_t got = 0;
  GLOG_CHECK(ReadAtLeast(fd, path, offset, length, length, buffer, &got));
  return STATUS_OK;
}

Status WriteAt(int fd, const std::string& path, std::uint64_t offset, std::size_t length, const void* data) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = g_io->Pwrite(fd, p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      SetMessageForPath(path, error);
      return GLOG_TRACE(error == ENOSPC || error == EDQUOT ? NODEX_FILE_DISK_FULL : NODEX_FILE_SHORT_WRITE);
    }
    // A write of zero bytes would repeat forever, so it counts as a failure.
    if (n == 0) {
      (void)GLog_SetMessage((path + ": the data could not be written.").c_str());
      return GLOG_TRACE(NODEX_FILE_SHORT_WRITE);
    }
    done += static_cast<std::size_t>(n);
  }
  return STATUS_OK;
}

Status Sync(int fd, const std::string& path) {
  if (g_io->Fsync(fd) != 0) {
    const int error = errno;
    SetMessageForPath(path, error);
    return GLOG_TRACE(error == ENOSPC || error == EDQUOT ? NODEX_FILE_DISK_FULL : NODEX_FILE_SHORT_WRITE);
  }
  return STATUS_OK;
}

Status Close(int fd, const std::string& path) {
  // EINTR is not reported, and the descriptor is not closed a second time.
  if (::close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    SetMessageForPath(path, error);
    return GLOG_TRACE(NODEX_FILE_SHORT_WRITE);
  }
  return STATUS_OK;
}

// rename replaces an existing target in one step, so readers see either the old file or the new
// one.
Status Replace(const std::string& from, const std::string& to) {
  GLOG_CHECK(CheckPath(to));
  if (g_io->Rename(from.c_str(), to.c_str()) != 0) return GLOG_TRACE(ErrnoToStatus(errno, to));
  // The rename is durable only once the folder entry is on disk.
  GLOG_CHECK(SyncFolder(to));
  return STATUS_OK;
}

Status SyncFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return GLOG_TRACE(ErrnoToStatus(errno, folder));
  const int rc = g_io->Fsync(d);
  // errno is taken before close, which may change it.
  const int error = errno;
  ::close(d);
  // Some file systems cannot sync a folder (EINVAL); the change itself has happened.
  if (rc != 0 && error != EINVAL) {
    SetMessageForPath(folder, error);
    return GLOG_TRACE(NODEX_FILE_SHORT_WRITE);
  }
  return STATUS_OK;
}

Status IdentifyOpen(int fd, const std::string& path, FileId* id) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return GLOG_TRACE(ErrnoToStatus(errno, path));
  id->device = st.st_dev;
  id->inode = st.st_ino;
  return STATUS_OK;
}

std::uint64_t BirthTime(int fd) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) != 0 || (sx.stx_mask & STATX_BTIME) == 0) return 0;
  return static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
}

Status FileSize(int fd, const std::string& path, std::uint64_t* size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return GLOG_TRACE(ErrnoToStatus(errno, path));
  *size = static_cast<std::uint64_t>(st.st_size);
  return STATUS_OK;
}

Status Truncate(int fd, const std::string& path, std::uint64_t size) {
  if (g_io->Ftruncate(fd, static_cast<off_t>(size)) != 0) {
    const int error = errno;
    SetMessageForPath(path, error);
    return GLOG_TRACE(NODEX_FILE_SHORT_WRITE);
  }
  return STATUS_OK;
}

// F_OFD_GETLK reports only locks of other open descriptions, so *held is true when some other
// description holds any lock on the writer's range, never because of this one's own lock.
Status HeldByWriter(int fd, const std::string& path, bool* held) {
  *held = false;
  struct flock fl = WholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return GLOG_TRACE(ErrnoToStatus(errno, path));
  *held = fl.l_type != F_UNLCK;
  return STATUS_OK;
}

// A lock held by readers is not an error: the status is OK and *excluded stays false; other errors
// fail.
Status ExcludeReaders(int fd, const std::string& path, bool* excluded) {
  *excluded = false;
  struct flock fl = ReaderByte(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) {
    *excluded = true;
    return STATUS_OK;
  }
  const int error = errno;
  if (error == EAGAIN || error == EACCES) return STATUS_OK;
  return GLOG_TRACE(ErrnoToStatus(error, path));
}

Status RequireNoReaders(int fd, const std::string& path) {
  bool excluded = false;
  GLOG_CHECK(ExcludeReaders(fd, path, &excluded));
  if (excluded) return STATUS_OK;
  (void)GLog_SetMessage((path + " is open for reading in another program: the changes are kept, and can be saved "
                                "once it is closed there.")
                            .c_str());
  return GLOG_TRACE(NODEX_FILE_ACCESS_DENIED);
}

// Releases only the reader byte; the writer lock over the rest is kept. A failure is ignored.
void AdmitReaders(int fd) {
  struct flock fl = ReaderByte(F_UNLCK);
  (void)::fcntl(fd, F_OFD_SETLK, &fl);
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
  GLOG_CHECK(CheckPath(to));
  // RENAME_NOREPLACE fails with EEXIST when the target exists instead of replacing it.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return STATUS_OK;
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // The file system cannot refuse by itself: link the new name (which refuses an existing one)
    // and drop the old.
    if (::link(from.c_str(), to.c_str()) == 0) {
      // If the old name cannot be dropped, the new link is removed so that only the old name
      // remains.
      if (::unlink(from.c_str()) == 0) return STATUS_OK;
      error = errno;
      ::unlink(to.c_str());
    } else {
      error = errno;
    }
  }
  if (error == EEXIST) {
    (void)GLog_SetMessage((to + " exists already.").c_str());
    return GLOG_TRACE(NODEX_FILE_EXISTS);
  }
  return GLOG_TRACE(ErrnoToStatus(error, to));
}

Status Delete(const std::string& path) {
  if (g_io->Unlink(path.c_str()) == 0) return STATUS_OK;
  // A file already gone leaves the pending message alone: a clean-up after a failure that finds
  // nothing left to delete must not hide that failure.
  if (errno == ENOENT) return GLOG_TRACE(NODEX_FILE_NOT_FOUND);
  return GLOG_TRACE(ErrnoToStatus(errno, path));
}

Status Identify(const std::string& path, FileId* id, bool* exists) {
  *exists = false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    // A missing path is not an error: the result is OK with *exists false.
    if (errno == ENOENT || errno == ENOTDIR) return STATUS_OK;
    return GLOG_TRACE(ErrnoToStatus(errno, path));
  }
  *exists = true;
  id->device = st.st_dev;
  id->inode = st.st_ino;
  return STATUS_OK;
}

// The mask keeps the permission bits together with setuid, setgid and sticky.
Status GetMode(int fd, unsigned* mode) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return GLOG_TRACE(ErrnoToStatus(errno, "(open file)"));
  *mode = static_cast<unsigned>(st.st_mode & 07777);
  return STATUS_OK;
}

Status SetMode(const std::string& path, unsigned mode) {
  // Changes the mode by path, so the change reaches whatever file holds that name at the time of
  // the call.
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) return GLOG_TRACE(ErrnoToStatus(errno, path));
  return STATUS_OK;
}

}  // namespace nodexio
