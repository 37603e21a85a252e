/*
 * Splits text into a list of pieces, appends one list of strings to another (freely, or only when
 * no string would repeat), and reads a whole file into a new zero-terminated buffer.
 * GUtil_AppendUnique only checks for repeats, then leaves the appending to GUtil_AppendAll. The
 * errno of a failed open, fstat, read or close passes through FileError, which turns it into the
 * status of the matching file exception.
 */
#include "Util/strlist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <unordered_set>

#include "Log/filemsg.h"
#include "Log/log.h"

namespace {

// The file error a failed open, read or close stands for.
Status FileError(int error, const std::string& path) {
  // Any errno not listed below keeps the generic cause. EISDIR counts as access denied, so reading
  // a directory gives the same status as a forbidden file.
  int cause = FileException::generic;
  switch (error) {
    case ENOENT: cause = FileException::fileNotFound; break;
    case EACCES:
    case EPERM:
    case EISDIR: cause = FileException::accessDenied; break;
    case ENAMETOOLONG:
    case ENOTDIR:
    case ELOOP: cause = FileException::badPath; break;
    case EMFILE:
    case ENFILE: cause = FileException::tooManyOpenFiles; break;
    case EIO: cause = FileException::hardIO; break;
    default: break;
  }
  const FileException e(cause, path);
  return GLog_FileExceptionToCode(&e);
}

}  // namespace

Status GUtil_SplitToList(std::string_view text, char separator, std::vector<std::string>* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    out->clear();
    // This flag is how a trailing separator yields a last empty piece: "a,b," gives "a", then "b"
    // with the flag set, then "" after the loop.
    bool endedBySeparator = false;
    while (!text.empty()) {
      const std::size_t at = text.find(separator);
      if (at == std::string_view::npos) {
        out->emplace_back(text);
        text = {};
        endedBySeparator = false;
      } else {
        out->emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
        endedBySeparator = true;
      }
    }
    if (endedBySeparator) out->emplace_back();
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GUtil_AppendAll(std::vector<std::string>* target, const std::vector<std::string>* source) {
  if (target == nullptr || source == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  const std::size_t before = target->size();
  try {
    // Inserting a vector's own range into itself could read through iterators that the growing
    // insert invalidates.
    const std::vector<std::string> copy = *source;  // source may be target itself
    target->insert(target->end(), copy.begin(), copy.end());
  } catch (...) {
    target->resize(before);
    return GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  return STATUS_OK;
}

Status GUtil_AppendUnique(std::vector<std::string>* target, const std::vector<std::string>* source) {
  if (target == nullptr || source == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    // The set holds views into target and then into source; neither changes while it lives, and it
    // is gone before GUtil_AppendAll can reallocate target. Source strings go into the same set,
    // so {"x", "y", "x"} fails on the second "x" even when target lacks it.
    std::unordered_set<std::string_view> seen(target->begin(), target->end());
    for (const std::string& s : *source)
      if (!seen.insert(s).second) return GLOG_TRACE(STATUS_UTIL_REPEATED);
  }
  GLOG_CATCH_ALL
  GLOG_CHECK(GUtil_AppendAll(target, source));
  return STATUS_OK;
}

Status GUtil_ReadFile(const std::string& path, std::unique_ptr<char[]>* buffer, std::int32_t* size) {
  if (buffer == nullptr || size == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (*buffer != nullptr) return GLOG_TRACE(STATUS_UTIL_BUFFER_IN_USE);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return GLOG_TRACE(FileError(errno, path));
  Status st = STATUS_OK;
  std::unique_ptr<char[]> data;
  struct stat info {};
  std::size_t length = 0;
  if (::fstat(fd, &info) != 0) {
    st = FileError(errno, path);
  } else if (S_ISDIR(info.st_mode)) {
    // A directory can be opened read-only, so it is caught here and reported as EISDIR, which
    // FileError maps to access denied.
    GLog_SetFileMessage(path, EISDIR);
    st = FileError(EISDIR, path);
  } else if (info.st_size < 0 || info.st_size > INT32_MAX - 1) {
    // The size is handed back as a 32-bit int, the zero byte added.
    st = GLOG_TRACE(STATUS_NO_MEMORY);
  } else {
    length = static_cast<std::size_t>(info.st_size);
    data.reset(new (std::nothrow) char[length + 1]);
    if (data == nullptr) st = GLOG_TRACE(STATUS_NO_MEMORY);
  }
  std::size_t done = 0;
  // Read may return fewer bytes than asked, so this loops. EINTR retries, and a zero return before
  // length bytes means the file ended early. The loop never runs for an empty file, whose one-byte
  // buffer just gets the zero below.
  while (st == STATUS_OK && done < length) {
    const ssize_t n = ::read(fd, data.get() + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) st = FileError(errno, path);
    else if (n == 0) st = GLOG_TRACE(STATUS_UTIL_SHORT_READ);
    else done += static_cast<std::size_t>(n);
  }
  // A close error is reported only when nothing failed before it.
  if (::close(fd) != 0 && st == STATUS_OK) st = FileError(errno, path);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  data[length] = '\0';
  *buffer = std::move(data);
  *size = static_cast<std::int32_t>(length);
  return STATUS_OK;
}
