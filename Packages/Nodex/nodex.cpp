// Open record files, their components, indexes and space.
//
// Space in the data area is found first-fit over the 64 holes of the free list (a hole must be
// strictly larger than the request; component data skips holes of 65,535 bytes or more and keeps
// the whole hole, index tables give the rest back). When no hole fits, the space is taken at the
// end of the file and written at once.
//
// Index state (one held block per subfile, the top tables, the directory, the free list and the
// header) is loaded lazily and written at index growth, at a switch between index blocks, at
// subfile deletion and move, at compaction and at close.
//
// In a file open for update the spans of the data area in use are learnt as its indexes are read
// and kept up to date as space is handed out and freed (nodexspan_p.h): damage that makes two
// parts claim the same bytes then stops a write with 6473 instead of spreading.
#include "Nodex/nodex.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "Log/log.h"
#include "Nodex/nodex_p.h"

using nodexfmt::DirEntry;
using nodexfmt::Hole;
using nodexfmt::IndexEntry;

namespace {

struct Layer {
  int startCount = 0;
  std::array<std::unique_ptr<NodexFile>, NODEX_MAX_FILES> slots;
  std::unique_ptr<NodexCache> cache;
  // The component GNodex_ViewComponent shows when the cache does not hold it.
  NodexComponent viewed;
  // Where a component's packed form is built before it is written (see nodexfmt::EncodeComponent).
  std::vector<std::uint8_t> encoded;
};

Layer g_layer;

void SetDamagedMessage(const std::string& path, const char* why) {
  std::string text = "The record file ";
  text += path;
  text += " is damaged: ";
  text += why != nullptr ? why : "its contents are not valid";
  text += ".";
  (void)GLog_SetMessage(text.c_str());
}

// 6473 with a pending message that says what is wrong, traced at the caller's line.
#define NODEX_DAMAGED(path, why) (SetDamagedMessage((path), (why)), GLOG_TRACE(NODEX_NOT_RECORD_FILE))

Status CheckSubfile(int subfile) {
  if (subfile < 0 || subfile >= NODEX_SUBFILE_COUNT) return GLOG_TRACE(STATUS_FAILURE);
  return STATUS_OK;
}

// --- Plain file access ---------------------------------------------------------------------

// A failed read or write of a file open for update, outside its close, is remembered.
Status NoteFailure(NodexFile* f, Status st) {
  if (st != STATUS_OK && !f->closing && f->changeFailure == STATUS_OK) f->changeFailure = st;
  return st;
}

// Writes what a file without a journal has gathered (see NodexFile::behind).
Status WriteBehind(NodexFile* f) {
  if (f->behind.empty()) return STATUS_OK;
  GLOG_CHECK(nodexio::WriteAt(f->fd, f->path, f->behindStart, f->behind.size(), f->behind.data()));
  f->behind.clear();
  return STATUS_OK;
}

// Notes the file's size and modification time as this process leaves it committed.
void KnowFile(NodexFile* f) {
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return;
  f->knownSize = static_cast<std::uint64_t>(st.st_size);
  f->knownTimeSec = st.st_mtim.tv_sec;
  f->knownTimeNsec = st.st_mtim.tv_nsec;
}

// Before the first write since the open or the last commit: the file must be as that left it.
// Another program that wrote it over in place would have its bytes overwritten by this file's
// changes, which fit them no more; the change fails and is remembered (even inside a commit or a
// close), so that the layer above gives the file up instead of saving into it.
Status CheckUnchangedElsewhere(NodexFile* f) {
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return GLOG_TRACE(nodexio::ErrnoToStatus(errno, f->path));
  if (static_cast<std::uint64_t>(st.st_size) == f->knownSize && st.st_mtim.tv_sec == f->knownTimeSec &&
      st.st_mtim.tv_nsec == f->knownTimeNsec)
    return STATUS_OK;
  (void)GLog_SetMessage((f->path + " was written over by another program since it was opened or last saved here: "
                                   "the changes made here are not written into it.")
                            .c_str());
  if (f->changeFailure == STATUS_OK) f->changeFailure = NODEX_FILE_ACCESS_DENIED;
  return GLOG_TRACE(NODEX_FILE_ACCESS_DENIED);
}

// Before a commit: the file must still be the one its path names. One deleted, moved or replaced
// by another file since the open takes the changes into a file nobody can open any more, or that
// would be taken for the other: the commit is refused, the changes kept (the file may come back
// under its name), and the file given up only at its owner's word (GNodex_Discard).
Status CheckStillNamed(NodexFile* f) {
  nodexio::FileId id;
  bool exists = false;
  GLOG_CHECK(nodexio::Identify(f->path, &id, &exists));
  if (exists && id == f->id) return STATUS_OK;
  (void)GLog_SetMessage(("The file " + f->path +
                         (exists ? " was replaced by another file" : " was deleted or moved") +
                         " since it was opened: the changes cannot be written to it.")
                            .c_str());
  return GLOG_TRACE(NODEX_FILE_NOT_FOUND);
}

Status WriteFile(NodexFile* f, std::uint64_t offset, std::size_t length, const void* data) {
  if (f->readOnly) return GLOG_TRACE(NODEX_READ_ONLY);
  if (f->journaled && !f->unsynced) GLOG_CHECK(CheckUnchangedElsewhere(f));
  f->unsynced = true;
  // Bytes read ahead stay good unless this write lands on them: a walk that reads in order and
  // writes elsewhere (a block read, changed and written back later) keeps its large reads.
  if (offset < f->aheadStart + f->aheadLength && f->aheadStart < offset + length) f->aheadLength = 0;
  if (f->journaled) {
    GLOG_CHECK(NoteFailure(f, f->journal.Write(offset, length, data)));
  } else {
    const bool continues = !f->behind.empty() && offset == f->behindStart + f->behind.size();
    if (!continues || f->behind.size() + length > NodexFile::kWriteBehindBytes) GLOG_CHECK(WriteBehind(f));
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (length >= NodexFile::kWriteBehindBytes) {
      GLOG_CHECK(nodexio::WriteAt(f->fd, f->path, offset, length, data));
    } else {
      if (f->behind.empty()) f->behindStart = offset;
      f->behind.insert(f->behind.end(), bytes, bytes + length);
    }
  }
  if (offset + length > f->fileSize) f->fileSize = offset + length;
  return STATUS_OK;
}

Status ReadFile(NodexFile* f, std::uint64_t offset, std::size_t length, void* buffer) {
  if (f->journaled) {
    GLOG_CHECK(NoteFailure(f, f->journal.Read(offset, length, buffer)));
  } else {
    GLOG_CHECK(WriteBehind(f));
    GLOG_CHECK(nodexio::ReadAt(f->fd, f->path, offset, length, buffer));
  }
  return STATUS_OK;
}

// The stored bytes of a component whose index entry was checked. A read that starts where the
// previous component's space ended fills the read-ahead buffer first, so that a walk through the
// file in order makes one call per kReadAheadBytes instead of one per component. Bytes in the
// read-ahead buffer are given where they are (*bytes points into it, good until the next read of
// the file); others are read into *owned, a buffer of their own.
Status ComponentBytes(NodexFile* f, const IndexEntry& e, std::unique_ptr<std::uint8_t, decltype(&std::free)>* owned,
                      const std::uint8_t** bytes) {
  const std::uint64_t at = e.offset;
  const std::size_t length = e.stored;
  const bool inOrder = at != 0 && (at == f->lastStoredEnd || at == f->lastAllocatedEnd);
  f->lastStoredEnd = at + e.stored;
  f->lastAllocatedEnd = at + e.allocated;
  f->lastReadInOrder = inOrder;
  if (f->aheadLength != 0 && at >= f->aheadStart && at + length <= f->aheadStart + f->aheadLength) {
    *bytes = f->ahead.get() + (at - f->aheadStart);
    return STATUS_OK;
  }
  std::size_t want = inOrder && at < f->fileSize
                         ? static_cast<std::size_t>(std::min<std::uint64_t>(NodexFile::kReadAheadBytes, f->fileSize - at))
                         : 0;
  if (want <= length) {
    owned->reset(static_cast<std::uint8_t*>(std::malloc(length)));
    if (!*owned) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
    GLOG_CHECK(ReadFile(f, at, length, owned->get()));
    *bytes = owned->get();
    return STATUS_OK;
  }
  f->aheadLength = 0;
  if (f->ahead == nullptr || f->ahead.use_count() > 1) {
    f->ahead.reset();
    f->ahead.reset(new (std::nothrow) std::uint8_t[NodexFile::kReadAheadBytes]);
    if (f->ahead == nullptr) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  }
  if (f->journaled) {
    GLOG_CHECK(ReadFile(f, at, want, f->ahead.get()));
  } else {
    // The file may have grown shorter since it was opened (a writer beside a reader gave up its
    // save and cut off what it had added): what is there is taken, the component's own bytes at
    // least.
    std::size_t got = 0;
    GLOG_CHECK(WriteBehind(f));
    GLOG_CHECK(nodexio::ReadAtLeast(f->fd, f->path, at, want, length, f->ahead.get(), &got));
    want = got;
  }
  f->aheadStart = at;
  f->aheadLength = want;
  *bytes = f->ahead.get();
  return STATUS_OK;
}

// --- Header and directory ------------------------------------------------------------------

// Reads and checks the header and the directory of an open descriptor. A check that fails gives
// *why and STATUS_OK; a read that fails gives its status.
Status ReadHeaderAndDirectory(int fd, const std::string& path, std::uint64_t size,
                              std::uint8_t header[nodexfmt::kHeaderSize], DirEntry dir[nodexfmt::kDirectoryEntries],
                              const char** why) {
  *why = nullptr;
  if (size < nodexfmt::kHeaderSize) {
    *why = "it is shorter than a record-file header";
    return STATUS_OK;
  }
  GLOG_CHECK(nodexio::ReadAt(fd, path, 0, nodexfmt::kHeaderSize, header));
  if (!nodexfmt::CheckHeader(header, why)) return STATUS_OK;
  std::uint8_t bytes[nodexfmt::kDirectoryBytes];
  GLOG_CHECK(nodexio::ReadAt(fd, path, nodexfmt::Get32(header + nodexfmt::kHdrDirectoryOffset),
                             nodexfmt::kDirectoryBytes, bytes));
  nodexfmt::DecodeDirectory(bytes, dir);
  int bad = -1;
  if (!nodexfmt::CheckDirectory(dir, size, &bad, why)) return STATUS_OK;
  return STATUS_OK;
}

// Whether every index block and stored component that the indexes name ends within the file: a
// file cut short loses its last parts, which the data area's order would otherwise reveal only
// when they are read. Reads the index tables and blocks in use (a few kilobytes per thousand
// components), never the components. Gives *why when something lies past the end.
Status CheckIndexesWithinFile(int fd, const std::string& path, std::uint64_t size,
                              const DirEntry dir[nodexfmt::kDirectoryEntries], const char** why) {
  *why = nullptr;
  static constexpr const char* kCut = "it ends before the parts its index names (the file was cut short)";
  std::vector<std::uint8_t> bytes;
  std::vector<IndexEntry> entries;
  auto entriesEnd = [&](std::uint32_t at, std::uint32_t count) -> Status {
    bytes.resize(static_cast<std::size_t>(count) * nodexfmt::kIndexEntrySize);
    entries.resize(count);
    GLOG_CHECK(nodexio::ReadAt(fd, path, at, bytes.size(), bytes.data()));
    nodexfmt::DecodeIndex(bytes.data(), count, entries.data());
    for (const IndexEntry& e : entries) {
      if (e.offset != 0 && static_cast<std::uint64_t>(e.offset) + e.allocated > size) {
        *why = kCut;
        break;
      }
    }
    return STATUS_OK;
  };
  for (std::uint32_t s = 0; s < nodexfmt::kDirectoryEntries && *why == nullptr; ++s) {
    const DirEntry& d = dir[s];
    if (d.count == 0) continue;
    if (!d.TwoLevel()) {
      GLOG_CHECK(entriesEnd(d.indexOffset, d.count));
      continue;
    }
    const std::uint32_t blocks = d.capacity / nodexfmt::kSlotsPerBlock;
    std::vector<std::uint8_t> top(static_cast<std::size_t>(blocks) * nodexfmt::kTopEntrySize);
    GLOG_CHECK(nodexio::ReadAt(fd, path, d.indexOffset, top.size(), top.data()));
    for (std::uint32_t b = 0; b < blocks && *why == nullptr; ++b) {
      const std::uint32_t at = nodexfmt::Get32(top.data() + nodexfmt::kTopEntrySize * b) & nodexfmt::kTopOffsetMask;
      if (static_cast<std::uint64_t>(at) + nodexfmt::kBlockBytes > size) {
        *why = kCut;
      } else if (at >= nodexfmt::kDataStart && b * nodexfmt::kSlotsPerBlock < d.count) {
        // A block in the header is refused when it is first used.
        GLOG_CHECK(entriesEnd(at, std::min<std::uint32_t>(nodexfmt::kSlotsPerBlock, d.count - b * nodexfmt::kSlotsPerBlock)));
      }
    }
  }
  return STATUS_OK;
}

// --- Free list and space -------------------------------------------------------------------

Status LoadFreeList(NodexFile* f) {
  if (f->freeListHeld) return STATUS_OK;
  std::uint8_t bytes[nodexfmt::kFreeListBytes];
  GLOG_CHECK(ReadFile(f, f->freeListOffset, sizeof bytes, bytes));
  for (std::uint32_t i = 0; i < nodexfmt::kFreeListEntries; ++i) {
    Hole h{nodexfmt::Get32(bytes + 8 * i), nodexfmt::Get32(bytes + 8 * i + 4)};
    // A hole outside the data area can only come from damage: it is forgotten, never allocated.
    if (h.size != 0 && (h.offset < nodexfmt::kDataStart ||
                        static_cast<std::uint64_t>(h.offset) + h.size > f->fileSize)) {
      h = Hole{};
    }
    f->freeList[i] = h;
  }
  f->freeListHeld = true;
  return STATUS_OK;
}

Status FreeSpace(NodexFile* f, std::uint32_t offset, std::uint32_t size) {
  if (offset == 0 || size == 0) return STATUS_OK;
  GLOG_CHECK(LoadFreeList(f));
  int target = -1;
  for (std::uint32_t i = 0; i < nodexfmt::kFreeListEntries; ++i) {
    if (f->freeList[i].size == 0) {
      target = static_cast<int>(i);
      break;
    }
  }
  if (target < 0) {
    // The list is full: the smallest hole (the first of equal ones) is forgotten until the file
    // is compacted.
    target = 0;
    for (std::uint32_t i = 1; i < nodexfmt::kFreeListEntries; ++i) {
      if (f->freeList[i].size < f->freeList[target].size) target = static_cast<int>(i);
    }
  }
  f->freeList[target] = Hole{offset, size};
  f->freeListChanged = true;
  return STATUS_OK;
}

// Finds n bytes: the first hole strictly larger than n (component data skips holes of 65,535
// bytes or more and keeps the whole hole; index tables give the rest back), else the end of the
// file. The caller writes the space at once.
Status AllocateSpace(NodexFile* f, std::uint32_t n, bool forData, std::uint32_t* offset, std::uint32_t* size) {
  GLOG_CHECK(LoadFreeList(f));
  for (std::uint32_t i = 0; i < nodexfmt::kFreeListEntries; ++i) {
    const Hole h = f->freeList[i];
    if (h.size <= n) continue;
    if (forData && h.size >= nodexfmt::kMaxDataHole) continue;
    f->freeList[i] = Hole{};
    f->freeListChanged = true;
    // A hole over bytes that something still uses can only come from damage: it is forgotten,
    // never handed out.
    if (f->tracksSpans && !f->spans.IsUnused(h.offset, h.size)) continue;
    *offset = h.offset;
    *size = h.size;
    if (!forData) {
      GLOG_CHECK(FreeSpace(f, h.offset + n, h.size - n));
      *size = n;
    }
    if (f->tracksSpans) f->spans.Register(*offset, *size);
    return STATUS_OK;
  }
  if (f->fileSize + n > std::numeric_limits<std::uint32_t>::max()) {
    (void)GLog_SetMessage(("The record file " + f->path + " cannot grow beyond 4 GB.").c_str());
    return GLOG_TRACE(STATUS_FAILURE);
  }
  *offset = static_cast<std::uint32_t>(f->fileSize);
  *size = n;
  f->fileSize += n;
  if (f->tracksSpans) f->spans.Register(*offset, *size);
  return STATUS_OK;
}

// Frees space that a component or an index gives up; 6473 when other parts of the file claim
// some of its bytes (freeing them would hand those bytes out again).
Status ReleaseSpace(NodexFile* f, std::uint32_t offset, std::uint32_t size) {
  if (offset == 0 || size == 0) return STATUS_OK;
  if (f->tracksSpans && !f->spans.Release(offset, size)) {
    return NODEX_DAMAGED(f->path, "two of its parts claim the same bytes");
  }
  GLOG_CHECK(FreeSpace(f, offset, size));
  return STATUS_OK;
}

// The index tables and top tables that the directory names, as spans in use.
void LearnIndexes(NodexFile* f) {
  for (const DirEntry& d : f->directory) {
    if (d.capacity == 0) continue;
    if (d.TwoLevel()) {
      f->spans.Register(d.indexOffset, static_cast<std::uint64_t>(d.capacity / nodexfmt::kSlotsPerBlock) *
                                           nodexfmt::kTopEntrySize);
    } else {
      f->spans.Register(d.indexOffset, static_cast<std::uint64_t>(d.capacity) * nodexfmt::kIndexEntrySize);
    }
  }
}

// --- Index state ---------------------------------------------------------------------------

void DropHeld(NodexSubfileState* st) {
  st->held = false;
  st->heldBlockNumber = 0;
  st->heldEntryCount = 0;
  st->heldBlock.clear();
  st->heldBlock.shrink_to_fit();
  st->heldChanged = false;
}

void DropTop(NodexSubfileState* st) {
  st->topHeld = false;
  st->topTable.clear();
  st->topTable.shrink_to_fit();
  st->topChanged = false;
}

Status LoadTopTable(NodexFile* f, int s) {
  NodexSubfileState& st = f->subfiles[s];
  if (st.topHeld) return STATUS_OK;
  const DirEntry& d = f->directory[s];
  const std::uint32_t blocks = d.capacity / nodexfmt::kSlotsPerBlock;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(blocks) * nodexfmt::kTopEntrySize);
  GLOG_CHECK(ReadFile(f, d.indexOffset, bytes.size(), bytes.data()));
  std::vector<std::uint32_t> top(blocks);
  for (std::uint32_t b = 0; b < blocks; ++b) {
    top[b] = nodexfmt::Get32(bytes.data() + 4 * b) & nodexfmt::kTopOffsetMask;
    if (top[b] < nodexfmt::kDataStart ||
        static_cast<std::uint64_t>(top[b]) + nodexfmt::kBlockBytes > f->fileSize) {
      return NODEX_DAMAGED(f->path, "an index block lies outside the file");
    }
  }
  if (f->tracksSpans) {
    for (const std::uint32_t at : top) f->spans.Register(at, nodexfmt::kBlockBytes);
  }
  st.topTable = std::move(top);
  st.topHeld = true;
  st.topChanged = false;
  return STATUS_OK;
}

// Whether the index entries held for subfile s (a one-level table or one block) lie in bytes that
// other parts of the file claim too: then they must not be changed or written.
bool HeldIndexContested(const NodexFile* f, int s) {
  const NodexSubfileState& st = f->subfiles[s];
  if (!st.held || !f->spans.anyContested()) return false;
  const DirEntry& d = f->directory[s];
  std::uint64_t at = d.indexOffset;
  if (d.TwoLevel()) {
    if (!st.topHeld || st.heldBlockNumber < 0 || static_cast<std::size_t>(st.heldBlockNumber) >= st.topTable.size()) {
      return false;
    }
    at = st.topTable[static_cast<std::size_t>(st.heldBlockNumber)] & nodexfmt::kTopOffsetMask;
  }
  return f->spans.IsContested(at, static_cast<std::uint64_t>(st.heldEntryCount) * nodexfmt::kIndexEntrySize);
}

// Why the index entry e held for subfile s must not be changed, nor its space freed or rewritten,
// or nullptr. Bytes that another part of the file claims too are left alone, and so is an index in
// such bytes; a component whose space was not learnt when its index was read pointed outside the
// file then, and is left alone too.
const char* WhyNotWritable(const NodexFile* f, int s, const IndexEntry& e) {
  if (!f->tracksSpans) return nullptr;
  if (HeldIndexContested(f, s)) return "an index shares its bytes with other parts";
  if (e.offset == 0 || f->spans.IsLive(e.offset, e.allocated)) return nullptr;
  if (f->spans.IsContested(e.offset, e.allocated)) return "two of its parts claim the same bytes";
  return "a component lay outside the file when its index was read";
}

}  // namespace

// Unchanged blocks of a two-level index kept decoded, per subfile.
constexpr std::size_t kKeptBlocks = 64;

Status GNodex_WriteIndexState(NodexFile* f) {
  for (int s = 0; s < NODEX_SUBFILE_COUNT; ++s) {
    NodexSubfileState& st = f->subfiles[s];
    const DirEntry& d = f->directory[s];
    if (st.held && st.heldChanged) {
      if (HeldIndexContested(f, s)) return NODEX_DAMAGED(f->path, "an index shares its bytes with other parts");
      std::uint32_t at = d.indexOffset;
      if (d.TwoLevel()) {
        if (!st.topHeld || st.heldBlockNumber < 0 ||
            static_cast<std::size_t>(st.heldBlockNumber) >= st.topTable.size()) {
          return GLOG_TRACE(STATUS_FAILURE);
        }
        at = st.topTable[st.heldBlockNumber] & nodexfmt::kTopOffsetMask;
      }
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.heldEntryCount) * nodexfmt::kIndexEntrySize);
      nodexfmt::EncodeIndex(st.heldBlock.data(), st.heldBlock.size(), bytes.data());
      GLOG_CHECK(WriteFile(f, at, bytes.size(), bytes.data()));
      st.heldChanged = false;
    }
    while (!st.changedBlocks.empty()) {
      const auto it = st.changedBlocks.begin();
      if (!st.topHeld || it->first >= st.topTable.size()) return GLOG_TRACE(STATUS_FAILURE);
      const std::uint32_t at = st.topTable[it->first] & nodexfmt::kTopOffsetMask;
      if (f->spans.anyContested() && f->spans.IsContested(at, nodexfmt::kBlockBytes)) {
        return NODEX_DAMAGED(f->path, "an index shares its bytes with other parts");
      }
      std::vector<std::uint8_t> bytes(nodexfmt::kBlockBytes);
      nodexfmt::EncodeIndex(it->second.data(), it->second.size(), bytes.data());
      GLOG_CHECK(WriteFile(f, at, bytes.size(), bytes.data()));
      if (st.decodedBlocks.size() < kKeptBlocks) st.decodedBlocks[it->first] = std::move(it->second);
      st.changedBlocks.erase(it);
    }
    if (d.TwoLevel() && st.topHeld && st.topChanged) {
      std::vector<std::uint8_t> bytes(st.topTable.size() * nodexfmt::kTopEntrySize);
      for (std::size_t b = 0; b < st.topTable.size(); ++b) {
        nodexfmt::Put32(bytes.data() + 4 * b, st.topTable[b] & nodexfmt::kTopOffsetMask);
      }
      GLOG_CHECK(WriteFile(f, d.indexOffset, bytes.size(), bytes.data()));
      st.topChanged = false;
    }
  }
  if (f->directoryChanged) {
    std::uint8_t bytes[nodexfmt::kDirectoryBytes];
    nodexfmt::EncodeDirectory(f->directory.data(), bytes);
    GLOG_CHECK(WriteFile(f, f->directoryOffset, sizeof bytes, bytes));
    f->directoryChanged = false;
  }
  if (f->freeListHeld && f->freeListChanged) {
    std::uint8_t bytes[nodexfmt::kFreeListBytes];
    for (std::uint32_t i = 0; i < nodexfmt::kFreeListEntries; ++i) {
      nodexfmt::Put32(bytes + 8 * i, f->freeList[i].offset);
      nodexfmt::Put32(bytes + 8 * i + 4, f->freeList[i].size);
    }
    GLOG_CHECK(WriteFile(f, f->freeListOffset, sizeof bytes, bytes));
    f->freeListChanged = false;
  }
  if (f->headerChanged) {
    GLOG_CHECK(WriteFile(f, 0, nodexfmt::kHeaderSize, f->header));
    f->headerChanged = false;
  }
  return STATUS_OK;
}

namespace {

// Loads block b of subfile s (the whole table of a one-level index). Writes nothing: a changed
// block that is let go waits among the subfile's changed blocks for the index state's write.
Status LoadBlock(NodexFile* f, int s, std::uint32_t b) {
  NodexSubfileState& st = f->subfiles[s];
  const DirEntry& d = f->directory[s];
  if (d.TwoLevel()) {
    // The held block is kept decoded for the next switch back: changed, until it is written, or
    // unchanged, while there is room.
    if (st.held && st.heldBlockNumber >= 0) {
      const auto held = static_cast<std::uint32_t>(st.heldBlockNumber);
      if (st.heldChanged) {
        st.changedBlocks[held] = std::move(st.heldBlock);
      } else if (st.decodedBlocks.size() < kKeptBlocks) {
        st.decodedBlocks[held] = std::move(st.heldBlock);
      }
    }
    for (auto* kept : {&st.changedBlocks, &st.decodedBlocks}) {
      const auto it = kept->find(b);
      if (it == kept->end()) continue;
      DropHeld(&st);
      st.heldBlock = std::move(it->second);
      kept->erase(it);
      st.held = true;
      st.heldBlockNumber = static_cast<std::int32_t>(b);
      st.heldEntryCount = static_cast<std::int32_t>(nodexfmt::kSlotsPerBlock);
      st.heldChanged = kept == &st.changedBlocks;
      return STATUS_OK;
    }
  }
  DropHeld(&st);
  std::uint32_t at = d.indexOffset;
  std::uint32_t count = d.capacity;
  if (d.TwoLevel()) {
    GLOG_CHECK(LoadTopTable(f, s));
    if (b >= st.topTable.size()) return GLOG_TRACE(STATUS_FAILURE);
    at = st.topTable[b];
    count = nodexfmt::kSlotsPerBlock;
  } else if (b != 0) {
    return GLOG_TRACE(STATUS_FAILURE);
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * nodexfmt::kIndexEntrySize);
  GLOG_CHECK(ReadFile(f, at, bytes.size(), bytes.data()));
  st.heldBlock.resize(count);
  nodexfmt::DecodeIndex(bytes.data(), count, st.heldBlock.data());
  if (f->tracksSpans) {
    if (st.blockLearnt.size() <= b) st.blockLearnt.resize(static_cast<std::size_t>(b) + 1, false);
    if (!st.blockLearnt[b]) {
      // Entries that point outside the file are refused when used; the rest claim their space.
      for (const IndexEntry& e : st.heldBlock) {
        if (e.offset != 0 && nodexfmt::CheckIndexEntry(e, f->fileSize)) f->spans.Register(e.offset, e.allocated);
      }
      st.blockLearnt[b] = true;
    }
  }
  st.held = true;
  st.heldBlockNumber = static_cast<std::int32_t>(b);
  st.heldEntryCount = static_cast<std::int32_t>(count);
  st.heldChanged = false;
  return STATUS_OK;
}

Status GrowOneLevel(NodexFile* f, int s, std::uint32_t capacity) {
  DirEntry& d = f->directory[s];
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(capacity) * nodexfmt::kIndexEntrySize, 0);
  const std::size_t oldBytes = static_cast<std::size_t>(d.capacity) * nodexfmt::kIndexEntrySize;
  if (d.capacity != 0) GLOG_CHECK(ReadFile(f, d.indexOffset, oldBytes, bytes.data()));
  std::uint32_t at = 0;
  std::uint32_t got = 0;
  GLOG_CHECK(AllocateSpace(f, static_cast<std::uint32_t>(bytes.size()), false, &at, &got));
  GLOG_CHECK(WriteFile(f, at, bytes.size(), bytes.data()));
  const std::uint32_t oldAt = d.indexOffset;
  d.indexOffset = at;
  d.capacity = capacity;
  f->directoryChanged = true;
  GLOG_CHECK(ReleaseSpace(f, oldAt, static_cast<std::uint32_t>(oldBytes)));
  return STATUS_OK;
}

// Makes the index of subfile s large enough for slot m.
Status GrowIndex(NodexFile* f, int s, std::uint32_t m) {
  GLOG_CHECK(GNodex_WriteIndexState(f));
  NodexSubfileState& st = f->subfiles[s];
  DropHeld(&st);
  st.decodedBlocks.clear();
  DirEntry& d = f->directory[s];
  if (m < nodexfmt::kSlotsPerBlock) {
    if (d.TwoLevel()) return STATUS_OK;
    std::uint32_t capacity = 2;
    while (capacity <= m) capacity *= 2;
    if (d.capacity >= capacity) return STATUS_OK;
    GLOG_CHECK(GrowOneLevel(f, s, capacity));
    return STATUS_OK;
  }
  const std::uint64_t wanted = static_cast<std::uint64_t>(nodexfmt::kSlotsPerBlock) * (m / nodexfmt::kSlotsPerBlock + 1);
  if (wanted > std::numeric_limits<std::uint32_t>::max()) return GLOG_TRACE(STATUS_FAILURE);
  const auto capacity = static_cast<std::uint32_t>(wanted);
  if (d.TwoLevel() && d.capacity >= capacity) return STATUS_OK;
  std::vector<std::uint32_t> top;
  const bool wasTwoLevel = d.TwoLevel();
  if (!wasTwoLevel) {
    if (d.capacity < nodexfmt::kSlotsPerBlock) GLOG_CHECK(GrowOneLevel(f, s, nodexfmt::kSlotsPerBlock));
    top.push_back(d.indexOffset);
  } else {
    GLOG_CHECK(LoadTopTable(f, s));
    top = st.topTable;
  }
  const std::uint32_t oldBlocks = static_cast<std::uint32_t>(top.size());
  const std::uint32_t newBlocks = capacity / nodexfmt::kSlotsPerBlock;
  std::vector<std::uint8_t> zeros(nodexfmt::kBlockBytes, 0);
  for (std::uint32_t b = oldBlocks; b < newBlocks; ++b) {
    std::uint32_t at = 0;
    std::uint32_t got = 0;
    GLOG_CHECK(AllocateSpace(f, nodexfmt::kBlockBytes, false, &at, &got));
    GLOG_CHECK(WriteFile(f, at, zeros.size(), zeros.data()));
    top.push_back(at);
  }
  std::vector<std::uint8_t> bytes(top.size() * nodexfmt::kTopEntrySize);
  for (std::size_t b = 0; b < top.size(); ++b) nodexfmt::Put32(bytes.data() + 4 * b, top[b]);
  std::uint32_t at = 0;
  std::uint32_t got = 0;
  GLOG_CHECK(AllocateSpace(f, static_cast<std::uint32_t>(bytes.size()), false, &at, &got));
  GLOG_CHECK(WriteFile(f, at, bytes.size(), bytes.data()));
  const std::uint32_t oldTopAt = d.indexOffset;
  d.indexOffset = at;
  d.capacity = capacity;
  d.flags = static_cast<std::uint16_t>(d.flags | nodexfmt::kTwoLevelFlag);
  f->directoryChanged = true;
  st.topTable = std::move(top);
  st.topHeld = true;
  st.topChanged = false;
  if (wasTwoLevel) GLOG_CHECK(ReleaseSpace(f, oldTopAt, oldBlocks * nodexfmt::kTopEntrySize));
  return STATUS_OK;
}

// The index entry of slot c of subfile s. For a read, a slot past the index gives nullptr (the
// slot is empty); for a write, the index is grown to hold it.
Status FindEntry(NodexFile* f, int s, std::uint32_t c, bool forWrite, IndexEntry** entry) {
  *entry = nullptr;
  DirEntry& d = f->directory[s];
  if (d.capacity == 0 || c >= d.capacity) {
    if (!forWrite) return STATUS_OK;
    const std::uint32_t last = d.count > 0 ? d.count - 1 : 0;
    GLOG_CHECK(GrowIndex(f, s, c > last ? c : last));
    if (c >= d.capacity) return GLOG_TRACE(STATUS_FAILURE);
  }
  NodexSubfileState& st = f->subfiles[s];
  const std::uint32_t block = d.TwoLevel() ? c / nodexfmt::kSlotsPerBlock : 0;
  if (!st.held || st.heldBlockNumber != static_cast<std::int32_t>(block)) GLOG_CHECK(LoadBlock(f, s, block));
  const std::uint32_t slot = d.TwoLevel() ? c % nodexfmt::kSlotsPerBlock : c;
  if (slot >= st.heldBlock.size()) return GLOG_TRACE(STATUS_FAILURE);
  *entry = &st.heldBlock[slot];
  return STATUS_OK;
}

bool IsEmptyShape(const NodexComponent& c) {
  return c.elementSize == 2 && c.rank == 1 && c.dimension1 == 0;
}

Status MakeEmptyVector(NodexComponent* out) {
  GLOG_CHECK(GNodex_MakeComponent(out, 2, 1, 0, 0));
  return STATUS_OK;
}

Status DeleteSubfileCore(NodexHandle h, NodexFile* f, int s) {
  GLOG_CHECK(g_layer.cache->WriteBack(h, s, NodexCache::kAnyComponent));
  GLOG_CHECK(GNodex_WriteIndexState(f));
  DirEntry& d = f->directory[s];
  const std::uint32_t last = d.count < d.capacity ? d.count : d.capacity;
  for (std::uint32_t c = last; c-- > 0;) {
    IndexEntry* e = nullptr;
    GLOG_CHECK(FindEntry(f, s, c, false, &e));
    if (e == nullptr || e->offset == 0) continue;
    if (!nodexfmt::CheckIndexEntry(*e, f->fileSize)) {
      return NODEX_DAMAGED(f->path, "a component lies outside the file");
    }
    if (const char* why = WhyNotWritable(f, s, *e)) return NODEX_DAMAGED(f->path, why);
    const IndexEntry old = *e;
    *e = IndexEntry{};
    f->subfiles[s].heldChanged = true;
    GLOG_CHECK(ReleaseSpace(f, old.offset, old.allocated));
  }
  NodexSubfileState& st = f->subfiles[s];
  if (d.capacity != 0) {
    if (d.TwoLevel()) {
      GLOG_CHECK(LoadTopTable(f, s));
      for (const std::uint32_t at : st.topTable) GLOG_CHECK(ReleaseSpace(f, at, nodexfmt::kBlockBytes));
      GLOG_CHECK(ReleaseSpace(f, d.indexOffset, static_cast<std::uint32_t>(st.topTable.size()) * nodexfmt::kTopEntrySize));
    } else {
      GLOG_CHECK(ReleaseSpace(f, d.indexOffset, d.capacity * nodexfmt::kIndexEntrySize));
    }
  }
  DropHeld(&st);
  DropTop(&st);
  st.blockLearnt.clear();
  st.decodedBlocks.clear();
  st.changedBlocks.clear();
  d = DirEntry{};
  f->directoryChanged = true;
  return STATUS_OK;
}

Status CloseCoreSteps(NodexHandle* handle, NodexFile* f);

int FirstFreeSlot() {
  for (int i = 0; i < NODEX_MAX_FILES; ++i) {
    if (!g_layer.slots[i]) return i;
  }
  return -1;
}

Status CloseCore(NodexHandle* handle) {
  NodexFile* f = nullptr;
  GLOG_CHECK(GNodex_CheckHandle(*handle, &f));
  f->closing = true;
  const Status st = CloseCoreSteps(handle, f);
  if (st != STATUS_OK && *handle != NODEX_NO_FILE && g_layer.slots[*handle]) f->closing = false;
  return st;
}

Status CloseCoreSteps(NodexHandle* handle, NodexFile* f) {
  GLOG_CHECK(g_layer.cache->WriteBack(*handle, NodexCache::kAnySubfile, NodexCache::kAnyComponent));
  g_layer.cache->ForgetMisses(*handle);
  GLOG_CHECK(GNodex_WriteIndexState(f));
  GLOG_CHECK(WriteBehind(f));
  if (f->journaled) {
    // The commit: from here the file is as newly saved.
    GLOG_CHECK(f->journal.Commit(f->fileSize));
    f->unsynced = false;
    KnowFile(f);
  } else if (f->unsynced && !f->syncedLater) {
    GLOG_CHECK(nodexio::Sync(f->fd, f->path));
    f->unsynced = false;
  }
  const int fd = f->fd;
  const std::string path = f->path;
  g_layer.slots[*handle].reset();
  *handle = NODEX_NO_FILE;
  GLOG_CHECK(nodexio::Close(fd, path));
  return STATUS_OK;
}

// Little-endian element access for the conversions.
std::int64_t ReadInteger(const std::uint8_t* p, std::uint32_t size) {
  if (size == 2) return static_cast<std::int16_t>(nodexfmt::Get16(p));
  return static_cast<std::int32_t>(nodexfmt::Get32(p));
}

double ReadDouble(const std::uint8_t* p) {
  const std::uint64_t bits = static_cast<std::uint64_t>(nodexfmt::Get32(p)) |
                             (static_cast<std::uint64_t>(nodexfmt::Get32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void WriteDouble(std::uint8_t* p, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  nodexfmt::Put32(p, static_cast<std::uint32_t>(bits));
  nodexfmt::Put32(p + 4, static_cast<std::uint32_t>(bits >> 32));
}

// Truncation toward zero as the processor does it: a value that no 64-bit integer holds (or NaN)
// becomes the integer minimum, whose low-order bits are then kept.
std::int64_t TruncateDouble(double d) {
  if (std::isnan(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(d);
}

}  // namespace

// --- NodexComponent ------------------------------------------------------------------------

NodexComponent::~NodexComponent() { std::free(buffer); }

NodexComponent::NodexComponent(NodexComponent&& o) noexcept
    : elementSize(o.elementSize), rank(o.rank), dimension1(o.dimension1), dimension2(o.dimension2),
      size(o.size), elements(o.elements), buffer(o.buffer) {
  o.elements = nullptr;
  o.buffer = nullptr;
  o.size = 0;
}

NodexComponent& NodexComponent::operator=(NodexComponent&& o) noexcept {
  if (this != &o) {
    std::free(buffer);
    elementSize = o.elementSize;
    rank = o.rank;
    dimension1 = o.dimension1;
    dimension2 = o.dimension2;
    size = o.size;
    elements = o.elements;
    buffer = o.buffer;
    o.elements = nullptr;
    o.buffer = nullptr;
    o.size = 0;
  }
  return *this;
}

Status GNodex_CheckComponent(const NodexComponent& c) {
  const bool shapeOk = nodexfmt::IsValidElementSize(c.elementSize) && c.rank <= 2 &&
                       (c.rank < 1 || (c.dimension1 >= 0 && c.dimension1 <= 0xFFFF)) &&
                       (c.rank < 2 || (c.dimension2 >= 0 && c.dimension2 <= 0xFFFF));
  if (!shapeOk || c.buffer == nullptr) return GLOG_TRACE(NODEX_BAD_COMPONENT);
  const auto d1 = static_cast<std::uint32_t>(c.rank >= 1 ? c.dimension1 : 0);
  const auto d2 = static_cast<std::uint32_t>(c.rank == 2 ? c.dimension2 : 0);
  const std::uint64_t needed = nodexfmt::PlainLength(c.elementSize, c.rank, d1, d2);
  if (c.size < 0 || static_cast<std::uint64_t>(c.size) < needed || c.size > NODEX_MAX_COMPONENT_SIZE ||
      c.elements != c.buffer + 2 + 2 * c.rank) {
    return GLOG_TRACE(NODEX_BAD_COMPONENT);
  }
  // The buffer must carry the same shape as the fields.
  if (c.buffer[0] != c.elementSize || c.buffer[1] != c.rank ||
      (c.rank >= 1 && nodexfmt::Get16(c.buffer + 2) != d1) || (c.rank == 2 && nodexfmt::Get16(c.buffer + 4) != d2)) {
    return GLOG_TRACE(NODEX_BAD_COMPONENT);
  }
  return STATUS_OK;
}

namespace {

// A component of the shape, its elements zeroed when cleared says so.
Status NewComponent(NodexComponent* c, std::uint32_t elementSize, std::uint32_t rank, std::int32_t d1, std::int32_t d2,
                    bool cleared) {
  if (c == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  if (rank < 2) d2 = 0;
  if (rank < 1) d1 = 0;
  if (!nodexfmt::IsValidElementSize(elementSize) || rank > 2 || d1 < 0 || d1 > 0xFFFF || d2 < 0 || d2 > 0xFFFF) {
    return GLOG_TRACE(NODEX_BAD_COMPONENT);
  }
  const std::uint64_t length = nodexfmt::PlainLength(elementSize, rank, static_cast<std::uint32_t>(d1),
                                                     static_cast<std::uint32_t>(d2));
  if (length > static_cast<std::uint64_t>(NODEX_MAX_COMPONENT_SIZE)) return GLOG_TRACE(NODEX_BAD_COMPONENT);
  GNodex_FreeComponent(c);
  auto* buffer = static_cast<std::uint8_t*>(cleared ? std::calloc(static_cast<std::size_t>(length), 1)
                                                     : std::malloc(static_cast<std::size_t>(length)));
  if (buffer == nullptr) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  buffer[0] = static_cast<std::uint8_t>(elementSize);
  buffer[1] = static_cast<std::uint8_t>(rank);
  if (rank >= 1) nodexfmt::Put16(buffer + 2, static_cast<std::uint16_t>(d1));
  if (rank == 2) nodexfmt::Put16(buffer + 4, static_cast<std::uint16_t>(d2));
  c->elementSize = elementSize;
  c->rank = rank;
  c->dimension1 = d1;
  c->dimension2 = d2;
  c->size = static_cast<std::int32_t>(length);
  c->buffer = buffer;
  c->elements = buffer + 2 + 2 * rank;
  return STATUS_OK;
}

}  // namespace

Status GNodex_MakeComponent(NodexComponent* c, std::uint32_t elementSize, std::uint32_t rank, std::int32_t d1,
                            std::int32_t d2) {
  return NewComponent(c, elementSize, rank, d1, d2, true);
}

Status GNodex_AllocateComponent(NodexComponent* c, std::uint32_t elementSize, std::uint32_t rank, std::int32_t d1,
                                std::int32_t d2) {
  return NewComponent(c, elementSize, rank, d1, d2, false);
}

Status GNodex_FreeComponent(NodexComponent* c) {
  if (c == nullptr) return STATUS_OK;
  std::free(c->buffer);
  c->buffer = nullptr;
  c->elements = nullptr;
  c->elementSize = 0;
  c->rank = 0;
  c->dimension1 = 0;
  c->dimension2 = 0;
  c->size = 0;
  return STATUS_OK;
}

Status GNodex_CopyComponent(NodexComponent* target, const NodexComponent& source) {
  if (target == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GNodex_CheckComponent(source));
  if (target == &source) return STATUS_OK;
  std::uint8_t* buffer = nullptr;
  if (target->buffer != nullptr && target->size >= source.size) {
    // The target's own buffer is large enough: reused, so reading into one component again and
    // again allocates nothing.
    buffer = target->buffer;
    target->buffer = nullptr;
  } else {
    buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(source.size)));
    if (buffer == nullptr) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  }
  std::memcpy(buffer, source.buffer, static_cast<std::size_t>(source.size));
  GNodex_FreeComponent(target);
  target->elementSize = source.elementSize;
  target->rank = source.rank;
  target->dimension1 = source.dimension1;
  target->dimension2 = source.dimension2;
  target->size = source.size;
  target->buffer = buffer;
  target->elements = buffer + (source.elements - source.buffer);
  return STATUS_OK;
}

Status GNodex_ResizeComponent(NodexComponent* c, std::int32_t d1, std::int32_t d2) {
  if (c == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GNodex_CheckComponent(*c));
  if (c->rank == 2 && d2 != c->dimension2) return GLOG_TRACE(STATUS_FAILURE);
  if (c->rank < 2) d2 = 0;
  if (c->rank < 1) d1 = 0;
  if (d1 < 0 || d1 > 0xFFFF) return GLOG_TRACE(NODEX_BAD_COMPONENT);
  const std::uint64_t length = nodexfmt::PlainLength(c->elementSize, c->rank, static_cast<std::uint32_t>(d1),
                                                     static_cast<std::uint32_t>(d2));
  // Too large for a component: refused before anything changes.
  if (length > static_cast<std::uint64_t>(NODEX_MAX_COMPONENT_SIZE)) return GLOG_TRACE(NODEX_BAD_COMPONENT);
  auto* buffer = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(length), 1));
  if (buffer == nullptr) {
    GNodex_FreeComponent(c);
    return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
  }
  const std::size_t keep = static_cast<std::size_t>(length) < static_cast<std::size_t>(c->size)
                               ? static_cast<std::size_t>(length)
                               : static_cast<std::size_t>(c->size);
  std::memcpy(buffer, c->buffer, keep);
  if (c->rank >= 1) nodexfmt::Put16(buffer + 2, static_cast<std::uint16_t>(d1));
  std::free(c->buffer);
  c->buffer = buffer;
  c->elements = buffer + 2 + 2 * c->rank;
  c->dimension1 = d1;
  c->dimension2 = d2;
  c->size = static_cast<std::int32_t>(length);
  return STATUS_OK;
}

Status GNodex_ConvertComponent(NodexComponent* c, std::uint32_t t) {
  if (c == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  GLOG_CHECK(GNodex_CheckComponent(*c));
  const std::uint32_t from = c->elementSize;
  if (t == from) return STATUS_OK;
  if (from == 1 || t == 1) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
  if (!nodexfmt::IsValidElementSize(t)) return GLOG_TRACE(NODEX_BAD_COMPONENT);
  NodexComponent out;
  GLOG_CHECK(GNodex_MakeComponent(&out, t, c->rank, c->dimension1, c->dimension2));
  const std::uint64_t n = nodexfmt::ElementCount(c->rank, static_cast<std::uint32_t>(c->rank >= 1 ? c->dimension1 : 0),
                                                 static_cast<std::uint32_t>(c->rank == 2 ? c->dimension2 : 0));
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* src = c->elements + i * from;
    std::uint8_t* dst = out.elements + i * t;
    if (t == 8) {
      WriteDouble(dst, static_cast<double>(ReadInteger(src, from)));
      continue;
    }
    const std::int64_t v = from == 8 ? TruncateDouble(ReadDouble(src)) : ReadInteger(src, from);
    if (t == 2) {
      nodexfmt::Put16(dst, static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
    } else {
      nodexfmt::Put32(dst, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    }
  }
  *c = std::move(out);
  return STATUS_OK;
}

// --- The layer -----------------------------------------------------------------------------

NodexCache* GNodex_Cache() { return g_layer.cache.get(); }

Status GNodex_CheckHandle(NodexHandle handle, NodexFile** file) {
  if (handle < 0 || handle >= NODEX_MAX_FILES || !g_layer.slots[handle]) return GLOG_TRACE(NODEX_BAD_HANDLE);
  *file = g_layer.slots[handle].get();
  return STATUS_OK;
}

Status GNodex_Init() {
  try {
    if (g_layer.startCount == 0) {
      for (auto& slot : g_layer.slots) slot.reset();
      g_layer.cache = std::make_unique<NodexCache>(NODEX_CACHE_START_BUDGET);
    }
    ++g_layer.startCount;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_Shutdown() {
  if (g_layer.startCount == 0) return STATUS_OK;
  if (--g_layer.startCount > 0) return STATUS_OK;
  // Files still open at the final stop are written back and closed, never dropped: their changes
  // would otherwise be lost without a word.
  Status failure = STATUS_OK;
  std::string firstOpen;
  for (int h = 0; h < NODEX_MAX_FILES; ++h) {
    if (!g_layer.slots[h]) continue;
    const std::string path = g_layer.slots[h]->path;
    if (firstOpen.empty()) firstOpen = path;
    NodexHandle handle = h;
    const Status st = CloseCore(&handle);
    if (st != STATUS_OK) {
      GNodex_Abandon(&handle);
      if (failure == STATUS_OK) {
        failure = st;
        (void)GLog_SetMessage(("The changes to " + path + " could not be written.").c_str());
      }
    }
  }
  g_layer.cache.reset();
  (void)GNodex_FreeComponent(&g_layer.viewed);
  g_layer.encoded = {};
  if (failure != STATUS_OK) return GLOG_TRACE(failure);
  if (!firstOpen.empty()) {
    (void)GLog_SetMessage(("The record file " + firstOpen + " was still open at shutdown; it was written and closed.").c_str());
    return GLOG_TRACE(NODEX_FILES_STILL_OPEN);
  }
  return STATUS_OK;
}

Status GNodex_Discard(NodexHandle* handle) {
  if (handle == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    NodexFile* f = nullptr;
    GLOG_CHECK(GNodex_CheckHandle(*handle, &f));
    // The cache entries go first (a later file under this handle must not find them), then the
    // record, then the descriptor and with it the lock. Nothing of the session is written: what
    // reached the file is rolled back to the last commit (when that fails, the journal stays and
    // the next open rolls back).
    if (g_layer.cache) {
      g_layer.cache->Discard(*handle);
      g_layer.cache->ForgetMisses(*handle);
    }
    if (f->journaled) {
      const Status rolledBack = f->journal.Abandon();
      if (rolledBack != STATUS_OK) (void)GLOG_TRACE(rolledBack);
      f->journaled = false;
    }
    const int fd = f->fd;
    std::string path;
    path.swap(f->path);
    g_layer.slots[*handle].reset();
    *handle = NODEX_NO_FILE;
    GLOG_CHECK(nodexio::Close(fd, path));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

void GNodex_Abandon(NodexHandle* handle) {
  if (*handle < 0 || *handle >= NODEX_MAX_FILES || !g_layer.slots[*handle]) return;
  (void)GNodex_Discard(handle);
}

namespace {

Status CreateCore(const std::string& path, bool journal, NodexHandle* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = NODEX_NO_FILE;
  try {
    if (g_layer.startCount == 0) return GLOG_TRACE(STATUS_NOT_INITIALISED);
    const int slot = FirstFreeSlot();
    if (slot < 0) return GLOG_TRACE(NODEX_NO_FREE_SLOT);
    auto f = std::make_unique<NodexFile>();
    GLOG_CHECK(nodexio::CreateNew(path, &f->fd, &f->id));
    f->path = path;
    nodexfmt::MakeHeader(f->header);
    std::uint8_t bytes[nodexfmt::kEmptyFileSize] = {};
    std::memcpy(bytes, f->header, nodexfmt::kHeaderSize);
    // A new file is journalled from its first byte: until its first commit, a rollback empties it.
    Status st = journal ? f->journal.Attach(f->fd, path, 0) : STATUS_OK;
    f->journaled = journal && st == STATUS_OK;
    f->syncedLater = !journal;
    if (f->journaled) KnowFile(f.get());
    if (st == STATUS_OK) st = WriteFile(f.get(), 0, sizeof bytes, bytes);
    if (st != STATUS_OK) {
      // Only the journal this create made goes: one found under the name belongs to someone else.
      (void)nodexio::Close(f->fd, path);
      (void)nodexio::Delete(path);
      f->journal.DropNew();
      return GLOG_TRACE(st);
    }
    f->headerChanged = true;
    f->freeListHeld = true;
    f->fileSize = nodexfmt::kEmptyFileSize;
    f->tracksSpans = true;
    g_layer.slots[slot] = std::move(f);
    *out = slot;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

}  // namespace

Status GNodex_Create(const std::string& path, NodexHandle* out) {
  GLOG_CHECK(CreateCore(path, true, out));
  return STATUS_OK;
}

Status GNodex_CreateWorkCopy(const std::string& path, NodexHandle* out) {
  GLOG_CHECK(CreateCore(path, false, out));
  return STATUS_OK;
}

Status GNodex_Open(const std::string& path, int mode, NodexHandle* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = NODEX_NO_FILE;
  try {
    if (g_layer.startCount == 0) return GLOG_TRACE(STATUS_NOT_INITIALISED);
    const int slot = FirstFreeSlot();
    if (slot < 0) return GLOG_TRACE(NODEX_NO_FREE_SLOT);
    auto f = std::make_unique<NodexFile>();
    f->readOnly = (mode & NODEX_OPEN_READ_ONLY) != 0;
    // A save stopped part-way is undone first.
    if (f->readOnly) GLOG_CHECK(nodexio::RollBackBeforeReading(path));
    bool notWritable = false;
    const Status opened = nodexio::OpenExisting(path, !f->readOnly, &f->fd, &f->id, &f->fileSize, &notWritable);
    if (opened != STATUS_OK) return GLOG_TRACE(notWritable ? NODEX_NOT_WRITABLE : opened);
    f->path = path;
    if (!f->readOnly) {
      bool rolledBack = false;
      bool removed = false;
      Status st = nodexio::RollBack(f->fd, path, &rolledBack, &removed);
      if (st == STATUS_OK && removed) st = NODEX_FILE_NOT_FOUND;
      if (st == STATUS_OK && rolledBack) st = nodexio::FileSize(f->fd, path, &f->fileSize);
      if (st != STATUS_OK) {
        (void)nodexio::Close(f->fd, path);
        return GLOG_TRACE(st);
      }
    }
    const char* why = nullptr;
    Status st = ReadHeaderAndDirectory(f->fd, path, f->fileSize, f->header, f->directory.data(), &why);
    if (st == STATUS_OK && why == nullptr) st = CheckIndexesWithinFile(f->fd, path, f->fileSize, f->directory.data(), &why);
    if (st != STATUS_OK || why != nullptr) {
      (void)nodexio::Close(f->fd, path);
      if (st != STATUS_OK) return GLOG_TRACE(st);
      return NODEX_DAMAGED(path, why);
    }
    f->freeListOffset = nodexfmt::Get32(f->header + nodexfmt::kHdrFreeListOffset);
    f->directoryOffset = nodexfmt::Get32(f->header + nodexfmt::kHdrDirectoryOffset);
    if (!f->readOnly) {
      f->tracksSpans = true;
      LearnIndexes(f.get());
    }
    if (!f->readOnly && (mode & NODEX_OPEN_NO_JOURNAL) == 0) {
      const Status attached = f->journal.Attach(f->fd, path, f->fileSize);
      if (attached != STATUS_OK) {
        (void)nodexio::Close(f->fd, path);
        return GLOG_TRACE(attached);
      }
      f->journaled = true;
      KnowFile(f.get());
    } else if (!f->readOnly) {
      // Synced at its close even when nothing is written: the file may be a work copy whose
      // compaction left the sync to this close.
      f->unsynced = true;
    }
    g_layer.slots[slot] = std::move(f);
    *out = slot;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_GetChangeFailure(NodexHandle handle, Status* failure) {
  if (failure == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *failure = STATUS_OK;
  NodexFile* f = nullptr;
  GLOG_CHECK(GNodex_CheckHandle(handle, &f));
  *failure = f->changeFailure;
  return STATUS_OK;
}

Status GNodex_Close(NodexHandle* handle) {
  if (handle == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    GLOG_CHECK(CloseCore(handle));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_Commit(NodexHandle handle) {
  try {
    NodexFile* f = nullptr;
    GLOG_CHECK(GNodex_CheckHandle(handle, &f));
    if (f->readOnly) return GLOG_TRACE(NODEX_READ_ONLY);
    // As at the close, a failure here keeps the changes for another try: it stops no change.
    f->closing = true;
    Status st = g_layer.cache->Clean(handle);
    if (st == STATUS_OK) st = GNodex_WriteIndexState(f);
    if (st == STATUS_OK) st = WriteBehind(f);
    // Nothing reached the file since the last commit: it is committed as it stands.
    if (st == STATUS_OK && f->unsynced && f->journaled) st = CheckStillNamed(f);
    if (st == STATUS_OK && f->unsynced) {
      if (f->journaled) {
        st = f->journal.Commit(f->fileSize);
        if (st == STATUS_OK) {
          f->unsynced = false;
          KnowFile(f);
        }
      } else if (!f->syncedLater) {
        st = nodexio::Sync(f->fd, f->path);
        if (st == STATUS_OK) f->unsynced = false;
      }
    }
    f->closing = false;
    GLOG_CHECK(st);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_Rename(NodexHandle* handle, const std::string& newPath) {
  if (handle == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    NodexFile* f = nullptr;
    GLOG_CHECK(GNodex_CheckHandle(*handle, &f));
    GLOG_CHECK(nodexio::CheckPath(newPath));
    const std::string oldPath = f->path;
    GLOG_CHECK(CloseCore(handle));
    GLOG_CHECK(nodexio::RenameNoReplace(oldPath, newPath));
    GLOG_CHECK(GNodex_Open(newPath, 0, handle));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_IsRecordFile(const std::string& path, bool* isRecordFile) {
  if (isRecordFile == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *isRecordFile = false;
  try {
    GLOG_CHECK(nodexio::RollBackBeforeReading(path));
    int fd = -1;
    nodexio::FileId id;
    std::uint64_t size = 0;
    bool notWritable = false;
    GLOG_CHECK(nodexio::OpenExisting(path, false, &fd, &id, &size, &notWritable));
    std::uint8_t header[nodexfmt::kHeaderSize];
    DirEntry dir[nodexfmt::kDirectoryEntries];
    const char* why = nullptr;
    const Status st = ReadHeaderAndDirectory(fd, path, size, header, dir, &why);
    (void)nodexio::Close(fd, path);
    // A file too short for the directory it announces is no record file; other read failures are.
    if (st != STATUS_OK && st != NODEX_FILE_SHORT_READ) return GLOG_TRACE(st);
    *isRecordFile = st == STATUS_OK && why == nullptr;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_IsSameFile(NodexHandle handle, const std::string& path, bool* same) {
  if (same == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *same = false;
  NodexFile* f = nullptr;
  GLOG_CHECK(GNodex_CheckHandle(handle, &f));
  nodexio::FileId id;
  bool exists = false;
  GLOG_CHECK(nodexio::Identify(path, &id, &exists));
  *same = exists && id == f->id;
  return STATUS_OK;
}

namespace {

// The component as the file stores it (the cache not consulted), decoded into *out; *stored says
// whether the slot holds data (an empty slot gives the empty vector). With view, a plain component
// that a walk in order through a file open for reading only finds in the read-ahead buffer is
// viewed there (see GNodex_ReadComponentView), *view keeping the buffer.
Status ReadStored(NodexFile* f, int subfile, std::int32_t component, NodexComponent* out, bool* stored,
                  std::shared_ptr<const void>* view = nullptr) {
  *stored = false;
  if (component < 0 || static_cast<std::uint32_t>(component) >= f->directory[subfile].count) {
    return GLOG_TRACE(NODEX_NO_SUCH_COMPONENT);
  }
  IndexEntry* e = nullptr;
  GLOG_CHECK(FindEntry(f, subfile, static_cast<std::uint32_t>(component), false, &e));
  if (e == nullptr || e->offset == 0) {
    GLOG_CHECK(MakeEmptyVector(out));
    return STATUS_OK;
  }
  if (!nodexfmt::CheckIndexEntry(*e, f->fileSize)) {
    return NODEX_DAMAGED(f->path, "a component lies outside the file");
  }
  // Stored bytes read into a buffer of their own become the component's buffer when they are
  // plain; those in the read-ahead buffer are decoded from there.
  std::unique_ptr<std::uint8_t, decltype(&std::free)> owned(nullptr, &std::free);
  const std::uint8_t* bytes = nullptr;
  GLOG_CHECK(ComponentBytes(f, *e, &owned, &bytes));
  const char* why = nullptr;
  bool adopted = false;
  const bool viewing = view != nullptr && owned == nullptr && f->readOnly && f->lastReadInOrder;
  // Not adopted, bytes in the read-ahead buffer are only read.
  if (!nodexfmt::DecodeComponent(const_cast<std::uint8_t*>(bytes), e->stored, owned != nullptr || viewing, out,
                                 &adopted, &why)) {
    if (why == nullptr) return GLOG_TRACE(STATUS_HEAP_EXHAUSTED);
    return NODEX_DAMAGED(f->path, why);
  }
  if (viewing && adopted) {
    // The plain bytes stay in the read-ahead buffer: out must not free them.
    const Status checked = GNodex_CheckComponent(*out);
    out->buffer = nullptr;
    if (checked != STATUS_OK) {
      *out = NodexComponent{};
      return checked;
    }
    *view = f->ahead;
    *stored = true;
    return STATUS_OK;
  }
  if (adopted) (void)owned.release();
  GLOG_CHECK(GNodex_CheckComponent(*out));
  *stored = true;
  return STATUS_OK;
}

}  // namespace

namespace {

// The file of the handle, and the component from the cache when the cache holds it (*cached).
Status ReadCached(NodexHandle handle, int subfile, std::int32_t component, NodexComponent* out, NodexFile** f,
                  bool* cached) {
  GLOG_CHECK(GNodex_CheckHandle(handle, f));
  GLOG_CHECK(CheckSubfile(subfile));
  Status hit = STATUS_OK;
  *cached = g_layer.cache->Lookup(handle, subfile, component, out, &hit);
  if (*cached) {
    GLOG_CHECK(hit);
    GLOG_CHECK(GNodex_CheckComponent(*out));
  }
  return STATUS_OK;
}

}  // namespace

namespace {

// GNodex_ReadComponent, or GNodex_ReadComponentView with view.
Status ReadComponent(NodexHandle handle, int subfile, std::int32_t component, NodexComponent* out,
                     std::shared_ptr<const void>* view) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    NodexFile* f = nullptr;
    bool cached = false;
    GLOG_CHECK(ReadCached(handle, subfile, component, out, &f, &cached));
    if (cached) return STATUS_OK;
    NodexComponent read;
    bool stored = false;
    GLOG_CHECK(ReadStored(f, subfile, component, &read, &stored, view));
    // An empty slot is never cached, nor one of a file open for reading only that is read on a
    // walk through the file in order (as for a view): the walk reads each once, and caching it
    // would only copy it and churn the cache. Nor is one that would need a change written back
    // to make room: a read never writes.
    if (!stored || (f->readOnly && f->lastReadInOrder)) {
      *out = std::move(read);
      return STATUS_OK;
    }
    GLOG_CHECK(GNodex_CopyComponent(out, read));
    bool kept = false;
    GLOG_CHECK(g_layer.cache->KeepRead(handle, subfile, component, &read, &kept));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

}  // namespace

Status GNodex_ReadComponent(NodexHandle handle, int subfile, std::int32_t component, NodexComponent* out) {
  return ReadComponent(handle, subfile, component, out, nullptr);
}

Status GNodex_ReadComponentView(NodexHandle handle, int subfile, std::int32_t component, NodexComponent* out,
                                std::shared_ptr<const void>* keep) {
  if (keep == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  keep->reset();
  return ReadComponent(handle, subfile, component, out, keep);
}

Status GNodex_GetStoredPlacement(NodexHandle handle, int subfile, std::int32_t first, std::int32_t count,
                                 std::vector<NodexPlacement>* placement, int* fd, bool* placed) {
  if (placement == nullptr || fd == nullptr || placed == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *placed = false;
  if (first < 0 || count < 0) return GLOG_TRACE(STATUS_FAILURE);
  try {
    NodexFile* f = nullptr;
    GLOG_CHECK(GNodex_CheckHandle(handle, &f));
    GLOG_CHECK(CheckSubfile(subfile));
    if (!f->readOnly || f->journaled) return STATUS_OK;
    const std::uint64_t end = static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(count);
    if (end > f->directory[subfile].count) return STATUS_OK;
    std::vector<NodexPlacement> out(static_cast<std::size_t>(count));
    for (std::int32_t c = 0; c < count; ++c) {
      IndexEntry* e = nullptr;
      GLOG_CHECK(FindEntry(f, subfile, static_cast<std::uint32_t>(first + c), false, &e));
      if (e == nullptr || e->offset == 0 || !nodexfmt::CheckIndexEntry(*e, f->fileSize)) return STATUS_OK;
      out[static_cast<std::size_t>(c)].offset = e->offset;
      out[static_cast<std::size_t>(c)].stored = e->stored;
    }
    *placement = std::move(out);
    *fd = f->fd;
    *placed = true;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

bool GNodex_ReadStoredQuietly(int fd, std::uint64_t offset, std::size_t length, void* buffer) {
  auto* p = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = nodexio::PreadQuietly(fd, p + done, length - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool GNodex_PlainElements(const std::uint8_t* stored, std::size_t length, std::uint32_t elementSize,
                          const std::uint8_t** elements, std::uint32_t* count) {
  constexpr std::size_t kHeader = NODEX_PLAIN_RANK1_HEADER;
  if (length < kHeader || stored[0] != elementSize || stored[1] != 1) return false;
  const std::uint32_t n = nodexfmt::Get16(stored + 2);
  if (length < kHeader + static_cast<std::size_t>(n) * elementSize) return false;
  *elements = stored + kHeader;
  *count = n;
  return true;
}

Status GNodex_ReadComponentToRewrite(NodexHandle handle, int subfile, std::int32_t component, NodexComponent* out) {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    NodexFile* f = nullptr;
    bool cached = false;
    GLOG_CHECK(ReadCached(handle, subfile, component, out, &f, &cached));
    if (cached) return STATUS_OK;
    bool stored = false;
    GLOG_CHECK(ReadStored(f, subfile, component, out, &stored));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_ViewComponent(NodexHandle handle, int subfile, std::int32_t component, const NodexComponent** view) {
  if (view == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *view = nullptr;
  try {
    NodexFile* f = nullptr;
    GLOG_CHECK(GNodex_CheckHandle(handle, &f));
    GLOG_CHECK(CheckSubfile(subfile));
    NodexCache* cache = g_layer.cache.get();
    if (const NodexComponent* cached = cache->Use(handle, subfile, component)) {
      GLOG_CHECK(GNodex_CheckComponent(*cached));
      *view = cached;
      return STATUS_OK;
    }
    NodexComponent& viewed = g_layer.viewed;
    bool stored = false;
    GLOG_CHECK(ReadStored(f, subfile, component, &viewed, &stored));
    *view = &viewed;
    // Read twice lately, and not by a walk through the file in order: worth keeping.
    if (!stored || f->lastReadInOrder || !cache->MissedBefore(handle, subfile, component)) return STATUS_OK;
    NodexComponent copy;
    GLOG_CHECK(GNodex_CopyComponent(&copy, viewed));
    bool kept = false;
    GLOG_CHECK(cache->KeepRead(handle, subfile, component, &copy, &kept));
    if (!kept) return STATUS_OK;
    bool changed = false;
    *view = cache->Find(handle, subfile, component, &changed);
    if (*view == nullptr) return GLOG_TRACE(STATUS_FAILURE);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

namespace {

// A component number far past the subfile's count is refused before the index grows to it.
Status CheckReach(const NodexFile* f, int subfile, std::uint32_t component) {
  const std::uint64_t reach = static_cast<std::uint64_t>(f->directory[subfile].count) + NODEX_COMPONENT_REACH;
  if (component < reach) return STATUS_OK;
  (void)GLog_SetMessage(("A component number lies far past the components of its subfile: " + f->path).c_str());
  return GLOG_TRACE(NODEX_BAD_COMPONENT);
}

// Stores the component through the cache, as a copy or (data an rvalue) taken over.
template <typename Data>
Status PutComponent(NodexHandle handle, NodexFile* f, int subfile, std::int32_t component, Data&& data) {
  if (subfile == 0 && component >= NODEX_SUBFILE0_LIMIT) {
    // Subfile 0 keeps a one-level index; a larger number would make a file that no open accepts.
    (void)GLog_SetMessage("Subfile 0 of a record file holds at most 4096 components.");
    return GLOG_TRACE(NODEX_BAD_COMPONENT);
  }
  GLOG_CHECK(CheckReach(f, subfile, static_cast<std::uint32_t>(component)));
  GLOG_CHECK(g_layer.cache->Insert(handle, subfile, component, std::forward<Data>(data), true));
  DirEntry& d = f->directory[subfile];
  if (static_cast<std::uint32_t>(component) >= d.count) {
    d.count = static_cast<std::uint32_t>(component) + 1;
    f->directoryChanged = true;
  }
  return STATUS_OK;
}

template <typename Data>
Status WriteComponentCore(NodexHandle handle, int subfile, std::int32_t component, Data&& data) {
  try {
    NodexFile* f = nullptr;
    GLOG_CHECK(GNodex_CheckHandle(handle, &f));
    GLOG_CHECK(GNodex_CheckComponent(data));
    GLOG_CHECK(CheckSubfile(subfile));
    if (component < 0) return GLOG_TRACE(STATUS_FAILURE);
    if (f->readOnly) return GLOG_TRACE(NODEX_READ_ONLY);
    GLOG_CHECK(PutComponent(handle, f, subfile, component, std::forward<Data>(data)));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

}  // namespace

Status GNodex_WriteComponent(NodexHandle handle, int subfile, std::int32_t component, const NodexComponent& data) {
  return WriteComponentCore(handle, subfile, component, data);
}

Status GNodex_WriteComponent(NodexHandle handle, int subfile, std::int32_t component, NodexComponent&& data) {
  return WriteComponentCore(handle, subfile, component, std::move(data));
}

Status GNodex_AppendComponent(NodexHandle handle, int subfile, const NodexComponent& data, std::int32_t* component) {
  if (component == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    NodexFile* f = nullptr;
    GLOG_CHECK(GNodex_CheckHandle(handle, &f));
    GLOG_CHECK(GNodex_CheckComponent(data));
    GLOG_CHECK(CheckSubfile(subfile));
    if (f->readOnly) return GLOG_TRACE(NODEX_FILE_SHORT_WRITE);
    const std::uint32_t count = f->directory[subfile].count;
    if (count >= 0x7FFFFFFFu) return GLOG_TRACE(STATUS_FAILURE);
    GLOG_CHECK(PutComponent(handle, f, subfile, static_cast<std::int32_t>(count), data));
    *component = static_cast<std::int32_t>(count);
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_GetComponentCount(NodexHandle handle, int subfile, std::int32_t* count) {
  if (count == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  NodexFile* f = nullptr;
  GLOG_CHECK(GNodex_CheckHandle(handle, &f));
  GLOG_CHECK(CheckSubfile(subfile));
  *count = static_cast<std::int32_t>(f->directory[subfile].count);
  return STATUS_OK;
}

Status GNodex_ComponentExists(NodexHandle handle, int subfile, std::int32_t component, bool* exists) {
  if (exists == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  NodexFile* f = nullptr;
  GLOG_CHECK(GNodex_CheckHandle(handle, &f));
  GLOG_CHECK(CheckSubfile(subfile));
  *exists = component >= 0 && static_cast<std::uint32_t>(component) < f->directory[subfile].count;
  return STATUS_OK;
}

Status GNodex_SlotHoldsData(NodexFile* f, int subfile, std::uint32_t component, bool* holds) {
  *holds = false;
  IndexEntry* e = nullptr;
  GLOG_CHECK(FindEntry(f, subfile, component, false, &e));
  if (e == nullptr || e->offset == 0) return STATUS_OK;
  if (!nodexfmt::CheckIndexEntry(*e, f->fileSize)) return NODEX_DAMAGED(f->path, "a component lies outside the file");
  *holds = true;
  return STATUS_OK;
}

Status GNodex_IsComponentEmpty(NodexHandle handle, int subfile, std::int32_t component, bool* empty) {
  if (empty == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  try {
    NodexFile* f = nullptr;
    GLOG_CHECK(GNodex_CheckHandle(handle, &f));
    GLOG_CHECK(CheckSubfile(subfile));
    if (component < 0 || static_cast<std::uint32_t>(component) >= f->directory[subfile].count) {
      return GLOG_TRACE(NODEX_NO_SUCH_COMPONENT);
    }
    // A write still waiting in the cache counts: the component is what the next read gives.
    bool changed = false;
    if (const NodexComponent* cached = g_layer.cache->Find(handle, subfile, component, &changed)) {
      *empty = IsEmptyShape(*cached);
      return STATUS_OK;
    }
    bool holds = false;
    GLOG_CHECK(GNodex_SlotHoldsData(f, subfile, static_cast<std::uint32_t>(component), &holds));
    *empty = !holds;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_StoreComponentData(NodexHandle handle, int subfile, std::int32_t component, const NodexComponent& data) {
  NodexFile* f = nullptr;
  GLOG_CHECK(GNodex_CheckHandle(handle, &f));
  GLOG_CHECK(CheckSubfile(subfile));
  if (f->readOnly) return GLOG_TRACE(NODEX_READ_ONLY);
  GLOG_CHECK(GNodex_CheckComponent(data));
  std::size_t length = 0;
  const nodexfmt::StoredForm form = nodexfmt::EncodeComponent(data, &g_layer.encoded, &length);
  const std::uint8_t* stored = form == nodexfmt::StoredForm::kPacked ? g_layer.encoded.data() : data.buffer;
  const auto c = static_cast<std::uint32_t>(component);
  GLOG_CHECK(CheckReach(f, subfile, c));
  IndexEntry* e = nullptr;
  GLOG_CHECK(FindEntry(f, subfile, c, true, &e));
  if (!nodexfmt::CheckIndexEntry(*e, f->fileSize)) return NODEX_DAMAGED(f->path, "a component lies outside the file");
  if (const char* why = WhyNotWritable(f, subfile, *e)) return NODEX_DAMAGED(f->path, why);
  NodexSubfileState& st = f->subfiles[subfile];
  if (form == nodexfmt::StoredForm::kNothing) {
    const IndexEntry old = *e;
    *e = IndexEntry{};
    st.heldChanged = true;
    GLOG_CHECK(ReleaseSpace(f, old.offset, old.allocated));
  } else {
    if (e->offset != 0 && length <= e->allocated) {
      GLOG_CHECK(WriteFile(f, e->offset, length, stored));
      e->stored = static_cast<std::uint16_t>(length);
      st.heldChanged = true;
    } else {
      // The new place is written before the entry moves to it and the old space is freed, so a
      // failed write leaves the component where it was.
      std::uint32_t at = 0;
      std::uint32_t got = 0;
      GLOG_CHECK(AllocateSpace(f, static_cast<std::uint32_t>(length), true, &at, &got));
      GLOG_CHECK(WriteFile(f, at, length, stored));
      const IndexEntry old = *e;
      *e = IndexEntry{at, static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(got)};
      st.heldChanged = true;
      GLOG_CHECK(ReleaseSpace(f, old.offset, old.allocated));
    }
  }
  DirEntry& d = f->directory[subfile];
  if (c >= d.count) {
    d.count = c + 1;
    f->directoryChanged = true;
  }
  return STATUS_OK;
}

Status GNodex_DeleteSubfile(NodexHandle handle, int subfile) {
  try {
    NodexFile* f = nullptr;
    GLOG_CHECK(GNodex_CheckHandle(handle, &f));
    GLOG_CHECK(CheckSubfile(subfile));
    if (f->readOnly) return GLOG_TRACE(NODEX_READ_ONLY);
    GLOG_CHECK(DeleteSubfileCore(handle, f, subfile));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_MoveSubfile(NodexHandle handle, int target, int source) {
  try {
    NodexFile* f = nullptr;
    GLOG_CHECK(GNodex_CheckHandle(handle, &f));
    GLOG_CHECK(CheckSubfile(target));
    GLOG_CHECK(CheckSubfile(source));
    if (f->readOnly) return GLOG_TRACE(NODEX_READ_ONLY);
    // Moving a subfile onto itself would delete it first.
    if (target == source) return STATUS_OK;
    GLOG_CHECK(g_layer.cache->WriteBack(handle, NodexCache::kAnySubfile, NodexCache::kAnyComponent));
    GLOG_CHECK(GNodex_WriteIndexState(f));
    if (f->directory[target].count > 0) GLOG_CHECK(DeleteSubfileCore(handle, f, target));
    f->directory[target] = f->directory[source];
    f->directory[source] = DirEntry{};
    f->subfiles[target] = std::move(f->subfiles[source]);
    f->subfiles[source] = NodexSubfileState{};
    f->directoryChanged = true;
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

Status GNodex_SetCacheBudget(std::uint32_t budget) {
  try {
    if (!g_layer.cache) return GLOG_TRACE(STATUS_NOT_INITIALISED);
    GLOG_CHECK(g_layer.cache->SetBudget(budget));
    return STATUS_OK;
  }
  GLOG_CATCH_ALL
}

// --- Test seams ----------------------------------------------------------------------------

const NodexFile* GNodex_FileForTest(NodexHandle handle) {
  if (handle < 0 || handle >= NODEX_MAX_FILES) return nullptr;
  return g_layer.slots[handle].get();
}

Status GNodex_IndexEntryForTest(NodexHandle handle, int subfile, std::uint32_t component, IndexEntry* entry) {
  NodexFile* f = nullptr;
  GLOG_CHECK(GNodex_CheckHandle(handle, &f));
  IndexEntry* e = nullptr;
  GLOG_CHECK(FindEntry(f, subfile, component, false, &e));
  *entry = e != nullptr ? *e : IndexEntry{};
  return STATUS_OK;
}

Status GNodex_WritePendingForTest(NodexHandle handle) {
  NodexFile* f = nullptr;
  GLOG_CHECK(GNodex_CheckHandle(handle, &f));
  if (f->journaled) GLOG_CHECK(f->journal.WritePending());
  return STATUS_OK;
}

Status GNodex_LoadFreeListForTest(NodexHandle handle) {
  NodexFile* f = nullptr;
  GLOG_CHECK(GNodex_CheckHandle(handle, &f));
  GLOG_CHECK(LoadFreeList(f));
  return STATUS_OK;
}
