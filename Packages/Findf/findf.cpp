/*
 * Implements GFileFinder over opendir and readdir, with all state kept in a Block allocated on the
 * heap. SetPattern only splits and stores the folder and wildcard name. FindFirst closes any open
 * stream, copies the folder and name, opens the folder, and asks Block::Next for the first entry
 * that passes both the wildcard and the attribute mask. FindNext continues the same stream until
 * readdir runs out. The attributes come from fstatat on the open folder.
 */
#include "Findf/findf.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <new>

#include "Findf/findf_p.h"
#include "Fnutil/fnutil.h"
#include "Log/log.h"
#include "Nfile/nfile.h"

namespace {

// Folds only a to z, so bytes outside ASCII must match exactly.
char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The attribute bits of an entry of the open folder (see the header).
std::uint32_t AttributesOf(int folderFd, const char* name, struct stat* sb) {
  // Follows links; a link that leads nowhere fails here, so its stat is zeroed and it counts as
  // system.
  if (::fstatat(folderFd, name, sb, 0) != 0) {
    *sb = {};
    return GFILE_ATTRIBUTE_SYSTEM;
  }
  std::uint32_t bits = 0;
  if (S_ISDIR(sb->st_mode)) {
    bits |= GFILE_ATTRIBUTE_DIRECTORY;
  } else if (!S_ISREG(sb->st_mode)) {
    bits |= GFILE_ATTRIBUTE_SYSTEM;
  }
  // 0222 covers owner, group and others, so only a mode such as 0444 counts as read-only.
  if ((sb->st_mode & 0222) == 0) bits |= GFILE_ATTRIBUTE_READONLY;
  const std::string_view n = name;
  if (!n.empty() && n[0] == '.' && n != "." && n != "..") bits |= GFILE_ATTRIBUTE_HIDDEN;
  return bits;
}

bool MeetsMask(std::uint32_t attributes, std::uint32_t mask) {
  // Archive and compressed never take part: a writable regular file has bits 0, counts as 128, and
  // meets the starting mask 129, while a folder (16) does not.
  std::uint32_t bits = attributes & ~(GFILE_ATTRIBUTE_ARCHIVE | GFILE_ATTRIBUTE_COMPRESSED);
  if (bits == 0) bits = GFILE_ATTRIBUTE_NORMAL;
  return (bits & mask) != 0;
}

}  // namespace

// Matches greedily and remembers the last '*'. On a mismatch, that star takes one more character
// and matching starts again after it. For "a*b*c" against "aXXbYY", the star retries until the
// name runs out and the pattern's "c" is left over, so the result is false.
bool GFindf_MatchWildcard(std::string_view pattern, std::string_view name) {
  // Also matches names with no point in them.
  if (pattern == "*.*") return true;
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

struct GFileFinder::Block {
  DIR* search = nullptr;
  std::string folder;   // with its final '/', or empty for the current folder
  std::string pattern;  // folder and wildcard name
  std::string name;     // the wildcard name
  std::uint32_t mask = GFILE_ATTRIBUTE_READONLY | GFILE_ATTRIBUTE_NORMAL;
  // The folder and name of the open search: a new pattern takes effect at the next FindFirst.
  std::string searchFolder;
  std::string searchName;

  // Reads entries until one matches; fills status from it.
  Status Next(GFileStatus* status, bool* found) {
    // Without an open stream, because no search was started or the folder could not be opened,
    // found stays false.
    if (search == nullptr) return STATUS_OK;
    while (const dirent* entry = ::readdir(search)) {
      if (!GFindf_MatchWildcard(searchName, entry->d_name)) continue;
      struct stat sb {};
      if (!MeetsMask(AttributesOf(::dirfd(search), entry->d_name, &sb), mask)) continue;
      *found = true;
      GLOG_CHECK(status->SetName(entry->d_name));
      // Keeps only the low 32 bits: a size of 2^32+7 is reported as 7.
      GLOG_CHECK(status->SetSize(static_cast<std::uint32_t>(sb.st_size)));
      GDateTime modified;
      // The time is read again by path, which fails for a link that leads nowhere.
      GLOG_CHECK(GNfile_GetModifiedTime(searchFolder + entry->d_name, &modified));
      GLOG_CHECK(status->SetModifiedTime(modified));
      return STATUS_OK;
    }
    return STATUS_OK;
  }
};

// nothrow keeps the constructor from throwing; a null block makes every method fail.
GFileFinder::GFileFinder() : block_(new (std::nothrow) Block) {
  if (block_ == nullptr) GLOG_TRACE(STATUS_NO_MEMORY);
}

GFileFinder::~GFileFinder() {
  if (block_ != nullptr && block_->search != nullptr) ::closedir(block_->search);
  delete block_;
}

Status GFileFinder::SetPattern(const std::string& pattern) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  try {
    std::string folder;
    // Both parts are worked out before any field changes, so a failure keeps the previous pattern.
    GLOG_CHECK(GFnutil_GetFolder(pattern, &folder));
    std::string name;
    GLOG_CHECK(GFnutil_GetFileName(pattern, &name));
    block_->pattern = pattern;
    block_->folder = std::move(folder);
    block_->name = std::move(name);
  }
  GLOG_CATCH_ALL
  return STATUS_OK;
}

Status GFileFinder::AddAttributes(std::uint32_t bits) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  block_->mask |= bits;
  return STATUS_OK;
}

Status GFileFinder::RemoveAttributes(std::uint32_t bits) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  block_->mask &= ~bits;
  return STATUS_OK;
}

Status GFileFinder::FindFirst(GFileStatus* status, bool* found) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (status == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  GLOG_CHECK(status->Clear());
  if (block_->search != nullptr) {
    // The pointer is cleared even when closedir fails, so the destructor does not close the stream
    // a second time.
    const int r = ::closedir(block_->search);
    block_->search = nullptr;
    if (r != 0) return GLOG_TRACE(STATUS_FAILURE);
  }
  try {
    // The copies keep a running search on its own folder and name even if SetPattern is called
    // between FindNext calls.
    block_->searchFolder = block_->folder;
    block_->searchName = block_->name;
  }
  GLOG_CATCH_ALL
  block_->search = ::opendir(block_->folder.empty() ? "." : block_->folder.c_str());
  GLOG_CHECK(block_->Next(status, found));
  return STATUS_OK;
}

Status GFileFinder::FindNext(GFileStatus* status, bool* found) {
  if (block_ == nullptr) return GLOG_TRACE(STATUS_FAILURE);
  if (status == nullptr || found == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *found = false;
  GLOG_CHECK(status->Clear());
  GLOG_CHECK(block_->Next(status, found));
  return STATUS_OK;
}
