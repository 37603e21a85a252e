/*
 * Reads and writes text files line by line through POSIX descriptors, keeping the state of each
 * GLineFile in a heap Record whose one buffer serves either direction. A read open takes a shared
 * lock on the whole file, holds up to GLINEFILE_MAX_READ_BUFFER bytes, detects the line end from
 * the first LF or CR it meets and splits lines on exactly that text, tracking line starts as file
 * offsets. Create and Open take an exclusive lock and collect output in a
 * GLINEFILE_WRITE_BUFFER-byte buffer that goes to the file when full, on Flush and on Close. Any
 * open needs the closed state, which Close or Remove restores; failed system calls become statuses
 * through file exceptions.
 */
#include "Lnfile/lnfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "Log/filemsg.h"
#include "Log/log.h"
#include "Posix/exceptions.h"

// While open only one of canRead and canWrite is set; buffer, capacity and held serve reading and
// writing alike, while cursor and origin matter only for reading.
struct GLineFile::Record {
  bool closed = true;
  int fd = -1;
  std::string path;
  std::uint32_t fileSize = 0;  // when opened for reading
  bool canRead = false;
  bool canWrite = false;
  bool notReading = true;  // false only while open for reading
  LineEndKind kind = LINEEND_UNKNOWN;
  std::string lineEnd;
  // File offset where the line last returned by ReadLine began; nextLineStart is where the next
  // one begins.
  std::uint32_t lastLineStart = 0;
  std::uint32_t nextLineStart = 0;
  std::unique_ptr<char[]> buffer;
  std::uint32_t capacity = 0;
  std::uint32_t held = 0;    // bytes in the buffer
  std::uint32_t cursor = 0;  // first byte not yet consumed
  std::uint32_t origin = 0;  // file offset of the buffer's first byte
};

namespace {

using Record = GLineFile::Record;

// A failed system call on a file, as the status the trail gives the matching file exception.
Status FileError(int err, const std::string& path) {
  int cause = FileException::generic;
  switch (err) {
    case ENOENT:
      cause = FileException::fileNotFound;
      break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      cause = FileException::badPath;
      break;
    case EMFILE:
    case ENFILE:
      cause = FileException::tooManyOpenFiles;
      break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      cause = FileException::accessDenied;
      break;
    case ENOSPC:
    case EDQUOT:
      cause = FileException::diskFull;
      break;
    case EIO:
      cause = FileException::hardIO;
      break;
    default:
      break;
  }
  const FileException e(cause, path);
  return GLog_FileExceptionToCode(&e);
}

// Takes the share lock of the whole file: a read lock denies writers, a write lock everybody.
Status LockWhole(int fd, short type, const std::string& path) {
  // l_len 0 covers the file at any length, later bytes included. F_OFD_SETLK does not wait: a
  // conflicting lock fails at once with EAGAIN or EACCES, reported as a sharing violation. The
  // lock belongs to the open file description, so it conflicts even with another open of the same
  // file in this process.
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return STATUS_OK;
  if (errno == EAGAIN || errno == EACCES) {
    const FileException e(FileException::sharingViolation, path);
    return GLog_FileExceptionToCode(&e);
  }
  return FileError(errno, path);
}

Status LineEndText(LineEndKind kind, std::string* out) {
  switch (kind) {
    case LINEEND_CR:
      *out = "\r";
      return STATUS_OK;
    case LINEEND_LF:
      *out = "\n";
      return STATUS_OK;
    case LINEEND_CRLF:
      *out = "\r\n";
      return STATUS_OK;
    default:
      return GLOG_TRACE(STATUS_FAILURE);
  }
}

bool Exists(const std::string& path) {
  struct stat sb {};
  return ::stat(path.c_str(), &sb) == 0;
}

// Writes all of data; the errno value of a failure, else 0.
int WriteAll(int fd, const char* data, size_t size, size_t* written) {
  *written = 0;
  while (*written < size) {
    const ssize_t n = ::write(fd, data + *written, size - *written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    *written += static_cast<size_t>(n);
  }
  return 0;
}

// Back to the closed state; the line end and the path stay.
void SetClosed(Record& r) {
  // The descriptor is not closed here: callers close it first, and fd becomes -1 so it is not
  // closed twice.
  r.buffer.reset();
  r.capacity = r.held = r.cursor = r.origin = 0;
  r.fd = -1;
  r.closed = true;
  r.canRead = false;
  r.canWrite = false;
  r.notReading = true;
}

// Closes the descriptor of a failed open and forgets its buffer.
void AbandonOpen(Record& r) {
  if (r.fd >= 0) ::close(r.fd);
  SetClosed(r);
}

enum class Fill { read, full, endOfFile };

// Reads the next piece of the file into the free tail of the buffer.
Status FillBuffer(Record& r, Fill* result) {
  // The buffer must not hold more than its capacity nor reach past the file size taken at open.
  if (r.capacity < r.held || static_cast<std::uint64_t>(r.origin) + r.held > r.fileSize)
    return GLOG_TRACE(STATUS_FAILURE);
  const std::uint32_t end = r.origin + r.held;
  if (end == r.fileSize) {
    *result = Fill::endOfFile;
    return STATUS_OK;
  }
  if (r.held == r.capacity) {
    *result = Fill::full;
    return STATUS_OK;
  }
  // The read is the smallest of the free room, GLINEFILE_READ_PIECE and what is left of the file;
  // pread at an explicit offset leaves the descriptor's own offset alone, so SetPosition can move
  // origin without a seek.
  std::uint32_t want = r.capacity - r.held;
  if (want > GLINEFILE_READ_PIECE) want = GLINEFILE_READ_PIECE;
  if (want > r.fileSize - end) want = r.fileSize - end;
  ssize_t n;
  do {
    n = ::pread(r.fd, r.buffer.get() + r.held, want, static_cast<off_t>(end));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return FileError(errno, r.path);
  if (n == 0) {
    *result = Fill::endOfFile;
    return STATUS_OK;
  }
  r.held += static_cast<std::uint32_t>(n);
  *result = Fill::read;
  return STATUS_OK;
}

// Fills the buffer until the first LF is seen (or the file or the buffer ends) and sets the kind.
Status DetectLineEnd(Record& r) {
  // Needs an empty buffer and an unknown kind; the bytes it reads stay in the buffer for ReadLine,
  // with cursor still 0.
  if (r.held != 0 || r.kind != LINEEND_UNKNOWN) return GLOG_TRACE(STATUS_FAILURE);
  const char* buf = r.buffer.get();
  std::uint32_t scanned = 0;
  std::int64_t firstCr = -1;
  std::int64_t firstLf = -1;
  for (;;) {
    Fill fill = Fill::read;
    GLOG_CHECK(FillBuffer(r, &fill));
    if (fill != Fill::read) break;
    for (std::uint32_t i = scanned; i < r.held && firstLf < 0; ++i) {
      if (buf[i] == '\r' && firstCr < 0) firstCr = i;
      if (buf[i] == '\n') firstLf = i;
    }
    scanned = r.held;
    if (firstLf >= 0) break;
  }
  // A CR right before the first LF means CR LF; an LF alone means LF even if a lone CR came
  // earlier, as in a, CR, b, LF. With no LF in what was read, any CR means CR, and a file with
  // neither, such as an empty one, gets CR LF.
  if (firstLf >= 0)
    r.kind = (firstLf > 0 && buf[firstLf - 1] == '\r') ? LINEEND_CRLF : LINEEND_LF;
  else
    r.kind = firstCr >= 0 ? LINEEND_CR : LINEEND_CRLF;
  GLOG_CHECK(LineEndText(r.kind, &r.lineEnd));
  return STATUS_OK;
}

// Writes the output buffer to the file and empties it. On failure the bytes not written stay.
Status WriteOut(Record& r) {
  if (!r.canWrite) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  size_t written = 0;
  const int err = WriteAll(r.fd, r.buffer.get(), r.held, &written);
  // After a partial write the unwritten tail moves to the buffer's start, so held counts only it
  // and a later write-out retries from there.
  if (written > 0 && written < r.held)
    std::memmove(r.buffer.get(), r.buffer.get() + written, r.held - written);
  r.held -= static_cast<std::uint32_t>(written);
  if (err != 0) {
    const Status st = FileError(err, r.path);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status OpenForReading(Record& r, const std::string& path) {
  if (!r.closed) return GLOG_TRACE(STATUS_ALREADY_OPEN);
  if (r.buffer) return GLOG_TRACE(STATUS_FAILURE);
  if (!Exists(path)) return GLOG_TRACE(STATUS_LNFILE_NOT_FOUND);

  r.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (r.fd < 0) {
    const Status st = FileError(errno, path);
    return GLOG_TRACE(st);
  }
  struct stat sb {};
  Status st = STATUS_OK;
  if (::fstat(r.fd, &sb) != 0) {
    st = FileError(errno, path);
  } else if (S_ISDIR(sb.st_mode)) {
    GLog_SetFileMessage(path, EISDIR);
    st = FileError(EISDIR, path);
  } else if (sb.st_size > static_cast<off_t>(UINT32_MAX)) {
    st = STATUS_FAILURE;  // positions are 32-bit
  } else {
    st = LockWhole(r.fd, F_RDLCK, path);
  }
  if (st != STATUS_OK) {
    AbandonOpen(r);
    return GLOG_TRACE(st);
  }
  r.fileSize = static_cast<std::uint32_t>(sb.st_size);
  // The buffer is the file's size up to GLINEFILE_MAX_READ_BUFFER; a larger file passes through it
  // in turns, and a line longer than it cannot be read.
  r.capacity = r.fileSize < GLINEFILE_MAX_READ_BUFFER ? r.fileSize : GLINEFILE_MAX_READ_BUFFER;
  r.buffer.reset(new (std::nothrow) char[r.capacity == 0 ? 1 : r.capacity]);
  if (!r.buffer) {
    AbandonOpen(r);
    return GLOG_TRACE(STATUS_FAILURE);
  }
  r.held = r.cursor = r.origin = 0;
  r.lastLineStart = r.nextLineStart = 0;
  r.closed = false;
  r.canRead = true;
  r.canWrite = false;
  r.notReading = false;
  r.kind = LINEEND_UNKNOWN;
  r.path = path;
  st = DetectLineEnd(r);
  if (st != STATUS_OK) {
    AbandonOpen(r);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

// Common end of Create and Open: the state becomes open for writing.
Status StartWriting(Record& r, const std::string& path, LineEndKind kind) {
  // LINEEND_UNKNOWN asks for CR LF. The caller has already made the buffer and opened the
  // descriptor.
  r.kind = kind == LINEEND_UNKNOWN ? LINEEND_CRLF : kind;
  GLOG_CHECK(LineEndText(r.kind, &r.lineEnd));
  r.held = r.cursor = r.origin = 0;
  r.closed = false;
  r.canWrite = true;
  r.canRead = false;
  r.notReading = true;
  r.path = path;
  return STATUS_OK;
}

Status CreateFile(Record& r, const std::string& path, int mode, LineEndKind kind) {
  if (!r.closed) return GLOG_TRACE(STATUS_ALREADY_OPEN);
  if (kind > LINEEND_CRLF) return GLOG_TRACE(STATUS_FAILURE);
  if (r.buffer) return GLOG_TRACE(STATUS_FAILURE);
  if (mode != 1) return GLOG_TRACE(STATUS_FAILURE);
  // O_EXCL makes creation fail when the file exists, which becomes STATUS_LNFILE_EXISTS.
  r.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (r.fd < 0) {
    if (errno == EEXIST) return GLOG_TRACE(STATUS_LNFILE_EXISTS);
    const Status st = FileError(errno, path);
    return GLOG_TRACE(st);
  }
  Status st = LockWhole(r.fd, F_WRLCK, path);
  if (st == STATUS_OK) {
    r.buffer.reset(new (std::nothrow) char[GLINEFILE_WRITE_BUFFER]);
    r.capacity = GLINEFILE_WRITE_BUFFER;
    if (!r.buffer) st = STATUS_FAILURE;
  }
  if (st == STATUS_OK) st = StartWriting(r, path, kind);
  if (st != STATUS_OK) {
    AbandonOpen(r);
    ::unlink(path.c_str());  // the file made here is empty
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

}  // namespace

GLineFile::GLineFile() : r_(new (std::nothrow) Record) {
  if (r_ == nullptr) throw ThrownStatus{static_cast<std::uint32_t>(GLOG_TRACE(STATUS_FAILURE))};
}

GLineFile::~GLineFile() {
  if (r_ == nullptr) return;
  // Destroying an open file is traced as STATUS_ALREADY_OPEN before it is closed; a destructor
  // must not throw, so any exception from Close is turned into a status.
  if (!r_->closed) {
    (void)GLOG_TRACE(STATUS_ALREADY_OPEN);
    try {
      (void)Close();
    } catch (...) {
      (void)GLog_CaughtToStatus(__FILE__, __LINE__);
    }
    // Close sets fd to -1 once it runs through, so only a descriptor it did not get to release is
    // closed here.
    if (r_->fd >= 0) ::close(r_->fd);
  }
  delete r_;
}

// Needs the file open for writing. Output still in the buffer is dropped, not written; the path is
// cleared only when the unlink succeeds.
Status GLineFile::Remove() {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!Exists(r_->path)) return GLOG_TRACE(STATUS_LNFILE_NOT_FOUND);
  if (r_->closed || !r_->canWrite) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  // Deleted while still held, so nobody can take it in between.
  const int err = ::unlink(r_->path.c_str()) == 0 ? 0 : errno;
  ::close(r_->fd);
  SetClosed(*r_);
  if (err != 0) {
    const Status st = FileError(err, r_->path);
    return GLOG_TRACE(st);
  }
  r_->path.clear();
  return STATUS_OK;
}

Status GLineFile::Close() {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (r_->closed) return GLOG_TRACE(STATUS_NOT_OPEN);
  // The file is closed whatever happens; a failure to write pending output is reported.
  Status st = STATUS_OK;
  if (r_->canWrite && r_->held > 0) st = WriteOut(*r_);
  if (::close(r_->fd) != 0 && st == STATUS_OK) st = FileError(errno, r_->path);
  SetClosed(*r_);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

Status GLineFile::Flush() {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (!Exists(r_->path)) return GLOG_TRACE(STATUS_LNFILE_NOT_FOUND);
  if (r_->closed) return GLOG_TRACE(STATUS_NOT_OPEN);
  if (!r_->canWrite) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  GLOG_CHECK(WriteOut(*r_));
  if (::fsync(r_->fd) != 0) {
    const Status st = FileError(errno, r_->path);
    return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

Status GLineFile::GetPath(std::string* out) {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    *out = r_->path;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GLineFile::IsNotReadable(int* out) {
  if (r_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = r_->canRead ? 0 : 1;
  return STATUS_OK;
}

Status GLineFile::IsNotWritable(int* out) {
  if (r_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = r_->canWrite ? 0 : 1;
  return STATUS_OK;
}

Status GLineFile::IsOpenForReading(int* out) {
  if (r_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = r_->notReading ? 0 : 1;
  return STATUS_OK;
}

Status GLineFile::IsExtendedMode(int* out) {
  if (r_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = 0;
  return STATUS_OK;
}

Status GLineFile::IsOpen(bool* out) {
  if (r_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = !r_->closed;
  return STATUS_OK;
}

// Mode 0 is not supported and any mode other than 1 fails in CreateFile; the new file gets CR LF
// line ends.
Status GLineFile::Create(const std::string& path, int mode) {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (mode == 0) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  try {
    GLOG_CHECK(CreateFile(*r_, path, mode, LINEEND_UNKNOWN));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GLineFile::CreateWithLineEnd(const std::string& path, LineEndKind kind) {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(CreateFile(*r_, path, 1, kind));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GLineFile::OpenRead(const std::string& path) {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(OpenForReading(*r_, path));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

// With keep, the file is first opened for reading to learn its line end and then written at its
// end; without keep it is emptied and written with CR LF.
Status GLineFile::Open(const std::string& path, int mode, bool keep) {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (mode == 0) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  try {
    Record& r = *r_;
    if (!r.closed) return GLOG_TRACE(STATUS_ALREADY_OPEN);
    if (!Exists(path)) return GLOG_TRACE(STATUS_LNFILE_NOT_FOUND);
    if (r.buffer) return GLOG_TRACE(STATUS_FAILURE);

    LineEndKind kind = LINEEND_CRLF;
    if (keep) {
      // Reading the file once finds its line end.
      r.kind = LINEEND_UNKNOWN;
      GLOG_CHECK(OpenForReading(r, path));
      kind = r.kind;
      GLOG_CHECK(Close());
    }
    r.buffer.reset(new (std::nothrow) char[GLINEFILE_WRITE_BUFFER]);
    if (!r.buffer) return GLOG_TRACE(STATUS_FAILURE);
    r.capacity = GLINEFILE_WRITE_BUFFER;
    r.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    Status st = r.fd < 0 ? FileError(errno, path) : LockWhole(r.fd, F_WRLCK, path);
    // Emptied only once the lock is held, so a reader is never cut short.
    if (st == STATUS_OK && !keep && ::ftruncate(r.fd, 0) != 0) st = FileError(errno, path);
    // Writing starts at the end: after the truncation that is offset 0, and with keep new lines
    // follow what is there.
    if (st == STATUS_OK && ::lseek(r.fd, 0, SEEK_END) < 0) st = FileError(errno, path);
    if (st == STATUS_OK) st = StartWriting(r, path, kind);
    if (st != STATUS_OK) {
      AbandonOpen(r);
      return GLOG_TRACE(st);
    }
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

// Lines split only on the detected line-end text, so in a CR LF file a lone CR stays inside a
// line. eof is set only when no bytes are left; otherwise line gets the bytes from cursor up to
// the line end, without it.
Status GLineFile::ReadLine(std::string* line, bool* eof) {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (line == nullptr || eof == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Record& r = *r_;
  if (r.closed) return GLOG_TRACE(STATUS_NOT_OPEN);
  if (!r.canRead) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  try {
    const std::string& end = r.lineEnd;
    const std::uint32_t n = static_cast<std::uint32_t>(end.size());
    if (n == 0) return GLOG_TRACE(STATUS_FAILURE);
    std::uint32_t scan = r.cursor;
    std::uint32_t lineEnd = 0;
    std::uint32_t next = 0;
    for (;;) {
      const char* buf = r.buffer.get();
      bool found = false;
      if (r.held >= n && scan <= r.held - n) {
        // For CR LF, n is 2 and last is held - 2, so a CR in the final held byte is not tested
        // until the next fill brings its LF; scan then restarts at held - 1.
        const std::uint32_t last = r.held - n;  // last place a line end can start
        for (std::uint32_t i = scan; i <= last; ++i) {
          // memchr finds the next candidate first byte and memcmp checks the whole line end; on a
          // mismatch the search goes on one byte after the hit.
          const void* hit = std::memchr(buf + i, end[0], last - i + 1);
          if (hit == nullptr) break;
          i = static_cast<std::uint32_t>(static_cast<const char*>(hit) - buf);
          if (std::memcmp(buf + i, end.data(), n) == 0) {
            lineEnd = i;
            next = i + n;
            found = true;
            break;
          }
        }
      }
      if (found) break;
      // A line end cut by the end of the data is looked for again whole after the next fill.
      scan = r.held >= n - 1 ? r.held - (n - 1) : 0;
      if (scan < r.cursor) scan = r.cursor;
      Fill fill = Fill::read;
      GLOG_CHECK(FillBuffer(r, &fill));
      if (fill == Fill::read) continue;
      if (fill == Fill::full) {
        // A full buffer with cursor 0 is one unfinished line that cannot fit; otherwise the
        // consumed bytes are dropped by moving the rest to the front, origin rising by the same
        // amount so offsets stay right.
        if (r.cursor == 0) return GLOG_TRACE(STATUS_LNFILE_LINE_TOO_LONG);
        std::memmove(r.buffer.get(), r.buffer.get() + r.cursor, r.held - r.cursor);
        r.origin += r.cursor;
        r.held -= r.cursor;
        r.cursor = 0;
        scan = 0;
        continue;
      }
      // End of the file: what is left is the last line, without a line end.
      if (r.cursor >= r.held) {
        *eof = true;
        return STATUS_OK;
      }
      lineEnd = r.held;
      next = r.held;
      break;
    }
    if (lineEnd < r.cursor) return GLOG_TRACE(STATUS_FAILURE);
    line->assign(r.buffer.get() + r.cursor, lineEnd - r.cursor);
    *eof = false;
    // nextLineStart becomes the file offset just past the line end: origin plus its place in the
    // buffer.
    r.lastLineStart = r.nextLineStart;
    r.nextLineStart = r.origin + next;
    r.cursor = next;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GLineFile::GetPosition(std::uint32_t* out) {
  if (r_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Record& r = *r_;
  if (r.closed) return GLOG_TRACE(STATUS_NOT_OPEN);
  // While reading the position is where the next line starts; while writing it is the descriptor's
  // offset plus the bytes still held, e.g. 1000 and 24 give 1024, capped at UINT32_MAX.
  if (r.canRead) {
    *out = r.nextLineStart;
    return STATUS_OK;
  }
  const off_t at = ::lseek(r.fd, 0, SEEK_CUR);
  if (at < 0) {
    const Status st = FileError(errno, r.path);
    return GLOG_TRACE(st);
  }
  const std::uint64_t length = static_cast<std::uint64_t>(at) + r.held;
  *out = length > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(length);
  return STATUS_OK;
}

Status GLineFile::SetPosition(std::uint32_t pos) {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Record& r = *r_;
  if (r.closed) return GLOG_TRACE(STATUS_NOT_OPEN);
  if (!r.canRead) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  if (pos > r.fileSize) return GLOG_TRACE(STATUS_LNFILE_PAST_END);
  if (pos == r.nextLineStart) return STATUS_OK;
  // A position inside the held bytes, their end included, only moves cursor: origin 4096, held
  // 8192 and pos 5000 give cursor 904. Any other drops the buffer and sets origin to pos, so the
  // next fill reads from there.
  if (r.held > 0 && r.origin <= pos && pos <= static_cast<std::uint64_t>(r.origin) + r.held) {
    r.cursor = pos - r.origin;
  } else {
    r.held = 0;
    r.cursor = 0;
    r.origin = pos;
  }
  r.lastLineStart = pos;
  r.nextLineStart = pos;
  return STATUS_OK;
}

Status GLineFile::GetLineEnd(std::string* out) {
  if (r_ == nullptr || out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (r_->closed) return GLOG_TRACE(STATUS_NOT_OPEN);
  try {
    *out = r_->lineEnd;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GLineFile::Write(const std::string& text) {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  Record& r = *r_;
  if (r.closed) return GLOG_TRACE(STATUS_NOT_OPEN);
  if (!r.canWrite) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  // Output that does not fit the free room first empties the buffer; text larger than the whole
  // buffer then goes straight to the file after the earlier output, so the order stays.
  if (text.size() > r.capacity - r.held) GLOG_CHECK(WriteOut(r));
  if (text.size() > r.capacity) {
    size_t written = 0;
    const int err = WriteAll(r.fd, text.data(), text.size(), &written);
    if (err != 0) {
      const Status st = FileError(err, r.path);
      return GLOG_TRACE(st);
    }
    return STATUS_OK;
  }
  std::memcpy(r.buffer.get() + r.held, text.data(), text.size());
  r.held += static_cast<std::uint32_t>(text.size());
  return STATUS_OK;
}

// The text and the line end go through two calls to Write, so a write-out may fall between them.
Status GLineFile::WriteLine(const std::string& text) {
  if (r_ == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(Write(text));
  GLOG_CHECK(Write(r_->lineEnd));
  return STATUS_OK;
}
