// Operating-system files: the thin layer over the C library's buffered binary streams through
// which the program reads and writes its own binary files.
//
// An open file is a FILE* opened in binary mode; the caller owns it and closes it with
// GNfile_Close. The package holds no state. Offsets and lengths are 32-bit and unsigned, so files
// up to 4 GB less one byte can be addressed. Every failure is traced here; errors the system
// reports through errno become statuses by one table (GNfile_ErrnoToStatus).
//
// Sharing. A file opened for writing is held with an open-file-description lock for as long as it
// is open, which stands for the Windows share modes the program was designed around:
//  - GNfile_OpenRead takes no lock (others may read and write);
//  - GNfile_OpenUpdate, GNfile_CreateNew and GNfile_Create write and refuse other writers: they
//    hold a write lock, so a second writer, or a reader that itself refuses writers (a read lock,
//    as the text-line files take), is refused with 6246 while the file is open;
//  - GNfile_Delete (and so GNfile_Create on an existing file) refuses a file that someone holds
//    locked, as Windows refuses to delete an open file.
// A file whose permission bits allow no writing at all (mode & 0222 == 0) counts as read-only, for
// every user: opening it for update or deleting it gives 6246.
//
// Temporary files. GNfile_MakeTempName creates the file it names (empty, mode 0600, with O_EXCL
// and without following a symbolic link), so no other process can take or redirect the name
// between the choice and the use. The caller owns the new file: it writes it with GNfile_OpenUpdate,
// replaces it with GNfile_Create, renames another file over it with GNfile_Rename, and deletes it
// when done. GNfile_CreateNew on such a name gives 5010, since the file exists.
//
// Paths are texts with '/' as the folder separator.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "Log/status.h"

class GDateTime;

inline constexpr Status STATUS_NFILE_CANNOT_CREATE = 5002;
inline constexpr Status STATUS_NFILE_SHORT_WRITE = 5005;
inline constexpr Status STATUS_NFILE_EXISTS = 5010;
inline constexpr Status STATUS_NFILE_SHORT_READ = 5013;
inline constexpr Status STATUS_NFILE_PATH_TOO_LONG = 5015;
inline constexpr Status STATUS_NFILE_DISK_FULL = 5024;
inline constexpr Status STATUS_NFILE_SYSTEM_ERROR = 6240;
inline constexpr Status STATUS_NFILE_NOT_FOUND = 6242;
inline constexpr Status STATUS_NFILE_FULL_PATH = 6244;
inline constexpr Status STATUS_NFILE_PREFIX_TOO_LONG = 6245;
inline constexpr Status STATUS_NFILE_ACCESS_DENIED = 6246;
inline constexpr Status STATUS_NFILE_INVALID_ARGUMENT = 6247;
inline constexpr Status STATUS_NFILE_BUFFER_TOO_SMALL = 6248;
inline constexpr Status STATUS_NFILE_EXTENSION_TOO_LONG = 6249;
inline constexpr Status STATUS_NFILE_CROSS_DEVICE = 6251;

// The text that becomes the pending message for an errno value the table does not name; it takes
// the error number as its one argument.
inline constexpr TextId TEXT_NFILE_SYSTEM_ERROR{6240};

// The longest path the program handles, in characters.
inline constexpr std::size_t GNFILE_MAX_PATH = 260;

// --- Opening and closing ------------------------------------------------------------------

// "rb"; others may read and write. 6242 when the file is missing.
[[nodiscard]] Status GNfile_OpenRead(const std::string& path, std::FILE** out);
// "r+b"; others may read but not write.
[[nodiscard]] Status GNfile_OpenUpdate(const std::string& path, std::FILE** out);
// A new file, "w+b"; others may read but not write. 5010 when the path already exists (a symbolic
// link included, wherever it points); 5002 when the file cannot be created.
[[nodiscard]] Status GNfile_CreateNew(const std::string& path, std::FILE** out);
// As GNfile_CreateNew, but an existing file is deleted first (GNfile_Delete; its failure is
// returned and nothing is opened).
[[nodiscard]] Status GNfile_Create(const std::string& path, std::FILE** out);
// Closes the stream and sets *stream to null. The stream is gone even when closing reports a
// failure (a write that could not be flushed), so *stream is set to null in every case.
[[nodiscard]] Status GNfile_Close(std::FILE** stream);

// --- Reading and writing an open stream ---------------------------------------------------

// Reads length bytes from offset; length 0 does nothing. 5013 when fewer bytes were read.
[[nodiscard]] Status GNfile_ReadAt(std::FILE* stream, std::uint32_t offset, std::uint32_t length,
                                   void* buffer);
// Writes length bytes at offset. 5005 when fewer bytes were written.
[[nodiscard]] Status GNfile_WriteAt(std::FILE* stream, std::uint32_t offset, std::uint32_t length,
                                    const void* data);
// Writes the bytes at the end of the file.
[[nodiscard]] Status GNfile_Append(std::FILE* stream, std::uint32_t length, const void* data);
// Writes the text (without a terminator) at the end of the file.
[[nodiscard]] Status GNfile_AppendText(std::FILE* stream, std::string_view text);
// The size of the file; the stream is left positioned at its end. 5000 for a file of 4 GB or more.
[[nodiscard]] Status GNfile_GetSize(std::FILE* stream, std::uint32_t* size);
// Positions the stream. origin is SEEK_SET, SEEK_CUR or SEEK_END for offsets up to 2,147,483,647;
// a larger offset is taken from the start of the file whatever the origin; 4,294,967,295 gives
// 5000.
[[nodiscard]] Status GNfile_Seek(std::FILE* stream, std::uint32_t offset, int origin);

// --- Files by name ------------------------------------------------------------------------

// True when anything of that name exists (a file, a folder, a symbolic link). Never fails.
[[nodiscard]] Status GNfile_Exists(const std::string& path, bool* out);
// True when both names lead to one existing file (the same name, a link, another spelling of the
// path). False when either does not exist. Never fails.
[[nodiscard]] Status GNfile_IsSameFile(const std::string& a, const std::string& b, bool* out);
[[nodiscard]] Status GNfile_Delete(const std::string& path);
// Renames or moves the file, replacing a file at the new path. 6251 across file systems.
[[nodiscard]] Status GNfile_Rename(const std::string& oldPath, const std::string& newPath);

// Gives a temporary file that is about to replace target the mode the target has, or, when there is
// no target yet, the mode a new file of the user's gets (0666 less the process's umask), so that a
// file written through a private temporary is not left readable by its owner only.
void GNfile_TakeTargetMode(const std::string& temp, const std::string& target);
// Copies the file, replacing the destination. A failed copy leaves no destination file. Copying a
// file onto itself (the same file by any name) is refused with 5010 and changes nothing.
[[nodiscard]] Status GNfile_Copy(const std::string& source, const std::string& destination);
// The size from the file's directory entry; 5000 when it cannot be read or is 4 GB or more.
[[nodiscard]] Status GNfile_GetPathSize(const std::string& path, std::uint32_t* size);
// The file's last-modified time as a UTC calendar time; 5000 when the entry cannot be read.
[[nodiscard]] Status GNfile_GetModifiedTime(const std::string& path, GDateTime* out);
// Makes *path absolute (relative to the current folder, with "." and ".." resolved as text) and
// sets or removes its final '/' (the root "/" keeps it). An empty path is left unchanged. 6244
// when the result would be longer than 260 characters; the path is then unchanged.
[[nodiscard]] Status GNfile_FullPath(std::string* path, bool trailingSeparator);
// The folder for temporary files: the named environment variable when a non-empty name is given
// and the variable is set, otherwise the program's temporary folder (Posix/folders.h). 6248 when
// its length is size or more.
[[nodiscard]] Status GNfile_GetTempFolder(std::string* out, std::size_t size, const char* variable);
// Creates a new empty file folder/prefix<number>.extension and gives its path (see the header
// comment). The number has up to 8 - length(prefix) digits and starts from the processor clock;
// every number is tried once. 6249 for an extension over 3 characters, 6245 for a prefix of 8 or
// more, 6248 when the path would be size characters or more, 5000 when every name is taken, and
// the mapped errno when the folder refuses the file.
[[nodiscard]] Status GNfile_MakeTempName(std::string* out, std::size_t size, const std::string& folder,
                                         const std::string& prefix, const std::string& extension);
// The same, and the new file stays open in *fd (owned by the caller) with a lock that tells every
// other process it is in use: the caller writes through *fd and never opens the name again.
[[nodiscard]] Status GNfile_MakeTempFile(std::string* out, std::size_t size, const std::string& folder,
                                         const std::string& prefix, const std::string& extension, int* fd);
// A new temporary file path + "." + six characters beside path (mode 0600, made with O_EXCL), open
// and locked in *fd as GNfile_MakeTempFile gives it.
[[nodiscard]] Status GNfile_MakeTempBeside(const std::string& path, std::string* out, int* fd);
// Whether a file name is one GNfile_MakeTempName makes: prefix, digits, ".", extension.
bool GNfile_IsTempName(std::string_view name, std::string_view prefix, std::string_view extension);
// Whether a file name is one GNfile_MakeTempBeside makes for a file of the base name.
bool GNfile_IsTempBeside(std::string_view name, std::string_view base);
// A temporary file unchanged this long, and held by nobody, was left by a writer that stopped.
inline constexpr long GNFILE_STALE_SECONDS = 60;
// Removes the files of the folder whose names `ours` takes and that a writer left when it stopped:
// plain files that no process holds a lock on, unchanged for GNFILE_STALE_SECONDS; each with its
// "-journal" and "-journal.new", which also go alone when their file went first. What cannot be
// removed is left.
void GNfile_RemoveStaleTemps(const std::string& folder, const std::function<bool(std::string_view)>& ours);
// Makes the folder entry of path durable (the folder is synced); a rename is durable after this.
[[nodiscard]] Status GNfile_SyncFolderOf(const std::string& path);
// Whether a new file can be created in the folder of path (the current folder when path has none).
// 5015 for a path of 260 characters or more. The probe is a new temporary file, deleted at once.
[[nodiscard]] Status GNfile_IsFolderReadOnly(const std::string& path, bool* readOnly);
// Whether an existing file can be opened for update (refusing writers) in a writable folder.
// A missing file gives canWrite false.
[[nodiscard]] Status GNfile_ProbeWrite(const std::string& path, bool* canWrite, bool* exists);
// True when an existing file can be updated, or when a missing file can be created (asked without
// making a file of the name where the file system allows).
[[nodiscard]] Status GNfile_CanWrite(const std::string& path, bool* canWrite);
// As GNfile_ProbeWrite for a file that must exist; 6242 when it does not.
[[nodiscard]] Status GNfile_IsWritable(const std::string& path, bool* canWrite);
// Makes the pending message of a failure st to make or write the file at target name target and
// the system's reason, when the reason lies with the file or its folder: a folder that is missing,
// is no folder or cannot be written into (a read-only disk), a full disk, a refused or missing file,
// a name too long. The file statuses keep only the kind of failure, so the folder is asked again.
// Any other failure (2 included) keeps its own message.
void GNfile_NoteTargetFailure(const std::string& target, Status st);
// The status for an errno value, traced. A value the table does not name gives 6240 and makes
// text 6240 with the number the pending message.
Status GNfile_ErrnoToStatus(int error);
