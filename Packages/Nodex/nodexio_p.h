// The record-file container's own file access: POSIX descriptors, positioned reads and writes,
// open-file-description locks for the share modes, fsync, atomic replacement.
//
// Sharing follows the file layer of the program: a file opened for update (or created) holds an
// OFD write lock for as long as it is open, so a second writer, in this process or another, is
// refused. A file opened for reading holds a shared lock of its own, which a save takes alone
// while it overwrites (see ExcludeReaders). A file whose permission bits allow no writing at all
// counts as not writable for every user (root included), as on the platform the format was
// designed for.
//
// Every system call that touches file contents goes through NodexIo, so tests can count reads and
// inject failed or short reads and writes, failed syncs and failed renames, and stop the program
// at any write.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "Log/status.h"

// Statuses of the file layer that the container passes through unchanged.
inline constexpr Status NODEX_FILE_CANNOT_CREATE = 5002;
inline constexpr Status NODEX_FILE_SHORT_WRITE = 5005;
inline constexpr Status NODEX_FILE_EXISTS = 5010;
inline constexpr Status NODEX_FILE_SHORT_READ = 5013;
inline constexpr Status NODEX_FILE_PATH_TOO_LONG = 5015;
inline constexpr Status NODEX_FILE_DISK_FULL = 5024;
inline constexpr Status NODEX_FILE_SYSTEM_ERROR = 6240;
inline constexpr Status NODEX_FILE_NOT_FOUND = 6242;
inline constexpr Status NODEX_FILE_ACCESS_DENIED = 6246;
inline constexpr Status NODEX_FILE_INVALID_ARGUMENT = 6247;
inline constexpr Status NODEX_FILE_CROSS_DEVICE = 6251;

// A path holds at most this many bytes (the platform the format comes from allows 259 and a zero).
inline constexpr std::size_t NODEX_MAX_PATH = 259;

// The seam every content system call passes through. The default forwards to the system.
class NodexIo {
 public:
  virtual ~NodexIo() = default;
  virtual ssize_t Pread(int fd, void* buffer, std::size_t length, off_t offset);
  virtual ssize_t Pwrite(int fd, const void* data, std::size_t length, off_t offset);
  // Makes what was written durable (fdatasync for a file, fsync for a folder).
  virtual int Fsync(int fd);
  // rename(2): replaces an existing file at to.
  virtual int Rename(const char* from, const char* to);
  virtual int Ftruncate(int fd, off_t length);
  virtual int Unlink(const char* path);
};

// Installs io for the calls that follow (nullptr restores the system); returns the previous one.
NodexIo* GNodex_SetIoForTest(NodexIo* io);

namespace nodexio {

struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// Opens an existing regular file. forUpdate: read and write with the write lock (6478 is the
// caller's to give; here a refusal is reported as *notWritable with the mapped status).
// size receives the file's present size.
[[nodiscard]] Status OpenExisting(const std::string& path, bool forUpdate, int* fd, FileId* id,
                                  std::uint64_t* size, bool* notWritable);
// Creates a new file with O_EXCL (5010 when anything of that name exists) and takes the write lock.
[[nodiscard]] Status CreateNew(const std::string& path, int* fd, FileId* id);
// Reads exactly length bytes at offset; 5013 when the file ends first.
[[nodiscard]] Status ReadAt(int fd, const std::string& path, std::uint64_t offset, std::size_t length,
                            void* buffer);
// One positioned read through the seam, as the system gives it (errno set when negative), without
// a word to the log: for readers on other threads.
ssize_t PreadQuietly(int fd, void* buffer, std::size_t length, std::uint64_t offset);
// Reads up to length bytes at offset, fewer when the file ends first; *got is the count read.
// 5013 when the file ends before atLeast bytes.
[[nodiscard]] Status ReadAtLeast(int fd, const std::string& path, std::uint64_t offset, std::size_t length,
                                 std::size_t atLeast, void* buffer, std::size_t* got);
// Writes exactly length bytes at offset; 5005 (5024 when the disk is full) otherwise.
[[nodiscard]] Status WriteAt(int fd, const std::string& path, std::uint64_t offset, std::size_t length,
                             const void* data);
[[nodiscard]] Status Sync(int fd, const std::string& path);
// Closes the descriptor (and with it the lock); a failure of close(2) is reported.
[[nodiscard]] Status Close(int fd, const std::string& path);
// rename(2) from over to, then makes the change durable by syncing the folder of to.
[[nodiscard]] Status Replace(const std::string& from, const std::string& to);
// Renames from to to, refusing (5010) when to exists.
[[nodiscard]] Status RenameNoReplace(const std::string& from, const std::string& to);
// Deletes the file; a file already gone gives 6242 and leaves the pending message as it was.
[[nodiscard]] Status Delete(const std::string& path);
// The identity of an open file.
[[nodiscard]] Status IdentifyOpen(int fd, const std::string& path, FileId* id);
// When the open file was made, in nanoseconds (0 where the file system does not say): with the
// device and inode it tells a file from a later one that reuses its inode.
std::uint64_t BirthTime(int fd);
// The present size of an open file.
[[nodiscard]] Status FileSize(int fd, const std::string& path, std::uint64_t* size);
// Cuts the file to size bytes.
[[nodiscard]] Status Truncate(int fd, const std::string& path, std::uint64_t size);
// Makes the entries of the folder that holds path durable (a folder that cannot be synced counts
// as synced).
[[nodiscard]] Status SyncFolder(const std::string& path);
// Readers and a save. A file opened for reading holds a shared lock on a reserved byte for as long
// as it is open; a writer takes that byte alone before it overwrites any committed byte, and gives
// it back at its commit. So a reader keeps reading the state it opened, never a mix of old and new
// bytes: while it is open, a save waits, and while a save overwrites, a read-only open is refused
// (6246). ExcludeReaders takes the byte alone when no reader holds it (*excluded); RequireNoReaders
// gives 6246 with a message when one does; AdmitReaders gives it back.
[[nodiscard]] Status ExcludeReaders(int fd, const std::string& path, bool* excluded);
[[nodiscard]] Status RequireNoReaders(int fd, const std::string& path);
void AdmitReaders(int fd);
// Whether another open file description holds a write lock on the file (a writer is saving it).
[[nodiscard]] Status HeldByWriter(int fd, const std::string& path, bool* held);
// The identity of the file a path names (following links).
[[nodiscard]] Status Identify(const std::string& path, FileId* id, bool* exists);
[[nodiscard]] Status GetMode(int fd, unsigned* mode);
[[nodiscard]] Status SetMode(const std::string& path, unsigned mode);
// 5015 for a path longer than NODEX_MAX_PATH, 6247 for an empty one or one holding a zero byte.
[[nodiscard]] Status CheckPath(const std::string& path);
// The status for an errno value, traced at the caller's level by the caller; sets a pending
// message naming the path and the system's text.
Status ErrnoToStatus(int error, const std::string& path);

}  // namespace nodexio
