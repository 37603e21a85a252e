// Compaction of a record file into a fresh copy, and the component-by-component comparison that
// must pass before the copy replaces the file.
//
// Replacing is one rename(2) of the synced copy over the old path: at every moment the old path
// names either the complete old file or the complete new one. The old file is never deleted first.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Log/log.h"
#include "Nodex/nodex.h"
#include "Nodex/nodex_p.h"
#include "Nodex/nodexio_p.h"

namespace {

constexpr std::uint32_t kTempNumbers = 100000;  // "~qx" leaves five digits in an 8-character name

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Removes the copies that compactions stopped part-way left in the folder: "~qx<number>.tmp"
// files that no writer holds (a compaction holds its copy for writing from its creation to its
// rename) and their journals.
void RemoveStaleCopies(const std::string& folder) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (d == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() < 8 || name.compare(0, 3, "~qx") != 0) continue;
    // The journal, also under the fresh name it is made with.
    const bool fresh = name.size() > 16 && name.compare(name.size() - 16, 16, ".tmp-journal.new") == 0;
    const bool journal = fresh || (name.size() > 12 && name.compare(name.size() - 12, 12, ".tmp-journal") == 0);
    const std::size_t digitsEnd = name.size() - (fresh ? 16 : journal ? 12 : 4);
    if (!journal && name.compare(digitsEnd, 4, ".tmp") != 0) continue;
    if (digitsEnd <= 3 || name.find_first_not_of("0123456789", 3) != digitsEnd) continue;
    const std::string path = folder + name.substr(0, digitsEnd) + ".tmp";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
      struct stat st;
      bool held = true;
      const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      if (regular) (void)nodexio::HeldByWriter(fd, path, &held);
      ::close(fd);
      if (!regular || held) continue;
    } else if (!journal || errno != ENOENT) {
      continue;
    }
    stale.push_back(folder + name);
  }
  ::closedir(d);
  for (const std::string& path : stale) (void)::unlink(path.c_str());
}

// Creates the copy beside the file as "~qx<number>.tmp", trying every number once from one taken
// from the clock. The file is made with O_EXCL, so no other process can take the name meanwhile.
Status CreateTempCopy(const std::string& path, std::string* copyPath, NodexHandle* copy) {
  const std::string folder = FolderOf(path);
  RemoveStaleCopies(folder);
  const auto start = static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) % kTempNumbers);
  for (std::uint32_t i = 0; i < kTempNumbers; ++i) {
    const std::string candidate = folder + "~qx" + std::to_string((start + i) % kTempNumbers) + ".tmp";
    const Status st = GNodex_Create(candidate, copy);
    if (st == STATUS_OK) {
      *copyPath = candidate;
      return STATUS_OK;
    }
    if (st != NODEX_FILE_EXISTS) return GLOG_TRACE(st);
  }
  return GLOG_TRACE(STATUS_FAILURE);
}

// Copies every subfile: component m - 1 first (so the new index is sized once and the count kept
// even when the last components are empty), then every component that holds data. The subfile
// leaveEmpty gets only its count.
Status CopyComponents(NodexHandle from, NodexFile* source, NodexHandle to, int leaveEmpty) {
  NodexComponent c;
  for (int s = 0; s < NODEX_SUBFILE_COUNT; ++s) {
    const std::uint32_t m = source->directory[s].count;
    if (m == 0) continue;
    const auto last = static_cast<std::int32_t>(m - 1);
    if (s == leaveEmpty) {
      GLOG_CHECK(GNodex_MakeComponent(&c, 2, 1, 0, 0));
      GLOG_CHECK(GNodex_WriteComponent(to, s, last, c));
      continue;
    }
    GLOG_CHECK(GNodex_ReadComponent(from, s, last, &c));
    GLOG_CHECK(GNodex_WriteComponent(to, s, last, c));
    for (std::uint32_t j = 0; j < m; ++j) {
      bool holds = false;
      GLOG_CHECK(GNodex_SlotHoldsData(source, s, j, &holds));
      if (!holds) continue;
      GLOG_CHECK(GNodex_ReadComponent(from, s, static_cast<std::int32_t>(j), &c));
      GLOG_CHECK(GNodex_WriteComponent(to, s, static_cast<std::int32_t>(j), c));
    }
  }
  return STATUS_OK;
}

bool SameComponent(const NodexComponent& a, const NodexComponent& b) {
  if (a.elementSize != b.elementSize || a.rank != b.rank) return false;
  if (a.rank >= 1 && a.dimension1 != b.dimension1) return false;
  if (a.rank == 2 && a.dimension2 != b.dimension2) return false;
  const std::uint64_t n = nodexfmt::ElementCount(a.rank, static_cast<std::uint32_t>(a.rank >= 1 ? a.dimension1 : 0),
                                                 static_cast<std::uint32_t>(a.rank == 2 ? a.dimension2 : 0));
  return std::memcmp(a.elements, b.elements, static_cast<std::size_t>(n * a.elementSize)) == 0;
}

Status CompareOpenFiles(NodexHandle a, NodexHandle b, bool* equal) {
  NodexComponent ca;
  NodexComponent cb;
  for (int s = 0; s < NODEX_SUBFILE_COUNT && *equal; ++s) {
    std::int32_t countA = 0;
    std::int32_t countB = 0;
    GLOG_CHECK(GNodex_GetComponentCount(a, s, &countA));
    GLOG_CHECK(GNodex_GetComponentCount(b, s, &countB));
    if (countA != countB) {
      *equal = false;
      break;
    }
    for (std::int32_t c = 0; c < countA && *equal; ++c) {
      GLOG_CHECK(GNodex_ReadComponent(a, s, c, &ca));
      GLOG_CHECK(GNodex_ReadComponent(b, s, c, &cb));
      *equal = SameComponent(ca, cb);
    }
  }
  return STATUS_OK;
}

}  // namespace

Status GNodex_CompareFiles(const std::string& pathA, const std::string& pathB, bool* equal) {
  if (equal == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *equal = true;
  try {
    NodexHandle a = NODEX_NO_FILE;
    NodexHandle b = NODEX_NO_FILE;
    GLOG_CHECK(GNodex_Open(pathA, NODEX_OPEN_READ_ONLY, &a));
    Status st = GNodex_Open(pathB, NODEX_OPEN_READ_ONLY, &b);
    if (st == STATUS_OK) st = CompareOpenFiles(a, b, equal);
    const Status closeA = GNodex_Close(&a);
    const Status closeB = b != NODEX_NO_FILE ? GNodex_Close(&b) : STATUS_OK;
    if (st == STATUS_OK) st = closeA != STATUS_OK ? closeA : closeB;
    if (st != STATUS_OK) return GLOG_TRACE(st);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_Compact(NodexHandle* handle, const std::string& target, int mode, int leaveEmpty) {
  if (handle == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    NodexFile* f = nullptr;
    GLOG_CHECK(GNodex_CheckHandle(*handle, &f));
    const bool inPlace = target.empty();
    if (inPlace && f->readOnly) return GLOG_TRACE(NODEX_READ_ONLY);
    // A copy that lacks components never replaces the file.
    if (leaveEmpty != -1 && (inPlace || leaveEmpty < 0 || leaveEmpty >= NODEX_SUBFILE_COUNT))
      return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(GNodex_Cache()->WriteBack(*handle, NodexCache::kAnySubfile, NodexCache::kAnyComponent));
    GLOG_CHECK(GNodex_WriteIndexState(f));

    std::string copyPath = target;
    NodexHandle copy = NODEX_NO_FILE;
    if (inPlace) {
      GLOG_CHECK(CreateTempCopy(f->path, &copyPath, &copy));
    } else if ((mode & NODEX_COMPACT_WORK_COPY) != 0) {
      GLOG_CHECK(GNodex_CreateWorkCopy(copyPath, &copy));
    } else {
      GLOG_CHECK(GNodex_Create(copyPath, &copy));
    }
    Status st = CopyComponents(*handle, f, copy, leaveEmpty);
    if (st == STATUS_OK) st = GNodex_Close(&copy);
    if (st != STATUS_OK) {
      // The copy is abandoned unwritten and deleted; the old file is open and unchanged.
      GNodex_Abandon(&copy);
      (void)nodexio::Delete(copyPath);
      return GLOG_TRACE(st);
    }
    if (!inPlace) return STATUS_OK;

    unsigned mode = 0;
    GLOG_CHECK(nodexio::GetMode(f->fd, &mode));
    const std::string path = f->path;
    GLOG_CHECK(GNodex_Close(handle));
    bool equal = false;
    GLOG_CHECK(GNodex_CompareFiles(path, copyPath, &equal));
    if (!equal) {
      // Kept under its temporary name for inspection; the file itself is untouched.
      (void)GLog_SetMessage(("The compacted copy " + copyPath + " differs from " + path +
                             "; the file was left as it was.").c_str());
      return GLOG_TRACE(STATUS_FAILURE);
    }
    st = nodexio::SetMode(copyPath, mode);
    if (st == STATUS_OK) st = nodexio::Replace(copyPath, path);
    if (st != STATUS_OK) {
      (void)nodexio::Delete(copyPath);
      return GLOG_TRACE(st);
    }
    GLOG_CHECK(GNodex_Open(path, 0, handle));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}
