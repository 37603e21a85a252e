// Private to the record-file container: the open-file records, the component cache and the seams
// its tests use.
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Nodex/nodex.h"
#include "Nodex/nodexfmt_p.h"
#include "Nodex/nodexio_p.h"
#include "Nodex/nodexjournal_p.h"
#include "Nodex/nodexspan_p.h"

// Index state held in memory for one subfile: at most one index block (the whole table of a
// one-level index) and, for a two-level index, its top table.
struct NodexSubfileState {
  bool held = false;
  std::int32_t heldBlockNumber = 0;
  std::int32_t heldEntryCount = 0;
  std::vector<nodexfmt::IndexEntry> heldBlock;
  bool heldChanged = false;
  bool topHeld = false;
  std::vector<std::uint32_t> topTable;
  bool topChanged = false;
  // Per block number: its stored components are in the file's known spans (update only).
  std::vector<bool> blockLearnt;
  // Blocks of a two-level index decoded before and unchanged since, by block number: a switch back
  // to one of them reads and decodes nothing.
  std::map<std::uint32_t, std::vector<nodexfmt::IndexEntry>> decodedBlocks;
  // Blocks of a two-level index changed and let go since the index state was last written, by
  // block number: a switch to another block (for a read too) writes nothing.
  std::map<std::uint32_t, std::vector<nodexfmt::IndexEntry>> changedBlocks;
};

// One open file.
struct NodexFile {
  int fd = -1;
  nodexio::FileId id;
  std::uint8_t header[nodexfmt::kHeaderSize] = {};
  bool headerChanged = false;
  bool readOnly = false;
  std::string path;
  std::uint32_t freeListOffset = nodexfmt::kFreeListOffset;
  std::uint32_t directoryOffset = nodexfmt::kDirectoryOffset;
  bool freeListHeld = false;
  std::array<nodexfmt::Hole, nodexfmt::kFreeListEntries> freeList{};
  bool freeListChanged = false;
  std::array<nodexfmt::DirEntry, nodexfmt::kDirectoryEntries> directory{};
  bool directoryChanged = false;
  std::array<NodexSubfileState, nodexfmt::kDirectoryEntries> subfiles;
  // Size of the file as this process has made it (allocation at the end grows it).
  std::uint64_t fileSize = 0;
  // Something was written since the last sync.
  bool unsynced = false;
  // Journalled: the file's size and modification time as the open or the last commit left them.
  // The first write after that finds them unchanged, or another program has written the file over
  // in place (a copy onto its name keeps the inode and ignores the lock) and nothing is written.
  std::uint64_t knownSize = 0;
  std::int64_t knownTimeSec = 0;
  std::int64_t knownTimeNsec = 0;
  // Closed without a sync: a work copy made by compaction, synced by the close of its next open.
  bool syncedLater = false;
  // Open for update: the spans of the data area in use are tracked (see nodexspan_p.h).
  bool tracksSpans = false;
  NodexSpans spans;
  // Open for update: every write goes through the rollback journal (see nodexjournal_p.h).
  bool journaled = false;
  NodexJournal journal;
  // Open for update: the first read or write of the file that failed since the open, outside the
  // close (whose failures leave every change in the cache and can be retried). A change of the
  // layer above stopped by it may be half made; see GNodex_GetChangeFailure.
  Status changeFailure = STATUS_OK;
  bool closing = false;
  // Stored component bytes read ahead when reads walk the file in order: a read that starts where
  // the previous component's space ended reads up to kReadAheadBytes at once, and the components
  // that follow are taken from here. A write to bytes held here empties it.
  // A reader may keep viewing bytes of the buffer (GNodex_ReadComponentView): a buffer still held
  // so is never read into again; the next read ahead takes a new one.
  static constexpr std::size_t kReadAheadBytes = 256 * 1024;
  std::shared_ptr<std::uint8_t[]> ahead;
  std::uint64_t aheadStart = 0;
  std::size_t aheadLength = 0;
  // Open for update without a journal: a write that continues the one before it is gathered here,
  // so that components written back in file order reach the file in few calls. What is gathered is
  // written before anything else is written or read and at the close, and kept for another try
  // when that write fails.
  static constexpr std::size_t kWriteBehindBytes = 256 * 1024;
  std::vector<std::uint8_t> behind;
  std::uint64_t behindStart = 0;
  // Where the space of the component read last ends (as stored and as allocated).
  std::uint64_t lastStoredEnd = 0;
  std::uint64_t lastAllocatedEnd = 0;
  // The component read last started where the one before it ended (a walk through the file).
  bool lastReadInOrder = false;
};

// The open file of a handle, or 6471 (traced).
[[nodiscard]] Status GNodex_CheckHandle(NodexHandle handle, NodexFile** file);
// Stores a component's data in the file: the stored form chosen, space found, index entry set.
// Used when the cache writes back a changed entry.
[[nodiscard]] Status GNodex_StoreComponentData(NodexHandle handle, int subfile, std::int32_t component,
                                               const NodexComponent& data);
// Writes the changed index state of the file: held blocks and top tables, directory, free list,
// header, in that order; the first failure stops.
[[nodiscard]] Status GNodex_WriteIndexState(NodexFile* file);
// Whether the file's index slot of the component holds stored data (the cache is not consulted).
[[nodiscard]] Status GNodex_SlotHoldsData(NodexFile* file, int subfile, std::uint32_t component, bool* holds);
// GNodex_Create without a journal, for a file whose close leaves the sync to the close of its next
// open (see NODEX_COMPACT_WORK_COPY).
[[nodiscard]] Status GNodex_CreateWorkCopy(const std::string& path, NodexHandle* out);
// GNodex_Discard for a handle that may be empty or out of range (then nothing happens).
void GNodex_Abandon(NodexHandle* handle);
// 6470 (traced) unless the component is valid.
[[nodiscard]] Status GNodex_CheckComponent(const NodexComponent& component);

// The process-wide write-back cache of components, keyed by (file, subfile, component number).
// Entries are kept in a table whose order decides ties; lookups go through a hash of the keys and
// eviction through an ordered set of (last use, table position), so every step is O(log n).
class NodexCache {
 public:
  static constexpr int kAnyFile = 33;
  static constexpr int kAnySubfile = 33;
  static constexpr std::int32_t kAnyComponent = -1;

  explicit NodexCache(std::uint32_t budget);

  // On a hit gives a copy of the cached component in *out and returns true (*status says whether
  // the copy could be made).
  bool Lookup(int file, int subfile, std::int32_t component, NodexComponent* out, Status* status);
  // Keeps a copy of the component under the key; changed marks it as differing from the file.
  [[nodiscard]] Status Insert(int file, int subfile, std::int32_t component, const NodexComponent& data,
                              bool changed);
  // Keeps the component itself, taking its buffer over (on failure it stays with the caller).
  [[nodiscard]] Status Insert(int file, int subfile, std::int32_t component, NodexComponent&& data, bool changed);
  // Keeps a component just read from the file, taking it over, when room can be made without
  // writing anything: only unchanged entries make room for it, so a read never writes back a
  // change. *kept says whether it was kept; when not (or on failure) it stays with the caller.
  [[nodiscard]] Status KeepRead(int file, int subfile, std::int32_t component, NodexComponent* data, bool* kept);
  // Writes back the changed entries of a file in table order and keeps them, unchanged.
  [[nodiscard]] Status Clean(int file);
  // Writes back and drops every matching entry in table order (33, 33, -1 match anything).
  [[nodiscard]] Status WriteBack(int file, int subfile, std::int32_t component);
  // The cached component of the key, counted as a use, or nullptr.
  const NodexComponent* Use(int file, int subfile, std::int32_t component);
  // For a read that missed: whether the key missed lately too (it is then forgotten); otherwise
  // the key is remembered.
  bool MissedBefore(int file, int subfile, std::int32_t component);
  // Forgets the misses of a file that closes (its handle may name another file next).
  void ForgetMisses(int file);
  // Drops a file's entries without writing them.
  void Discard(int file);
  // The cached component of the key, or nullptr.
  const NodexComponent* Find(int file, int subfile, std::int32_t component, bool* changed) const;
  [[nodiscard]] Status SetBudget(std::uint32_t budget);

  std::uint32_t budget() const { return budget_; }
  std::uint32_t entryCount() const { return static_cast<std::uint32_t>(entries_.size()); }
  std::uint32_t bytesHeld() const { return bytesHeld_; }
  std::uint32_t entriesInUse() const { return inUse_; }

 private:
  struct Entry {
    int file = kAnyFile;
    int subfile = kAnySubfile;
    std::int32_t component = kAnyComponent;
    NodexComponent data;
    std::uint64_t lastUse = 0;
    bool changed = false;
  };
  static std::uint64_t Key(int file, int subfile, std::int32_t component);
  void Reset(std::uint32_t budget);
  [[nodiscard]] Status WriteBackEntry(int index);
  [[nodiscard]] Status MakeRoom(std::uint64_t key, std::uint32_t size, bool changed, int* superseded,
                                bool* room = nullptr);
  void Fill(std::uint64_t key, int file, int subfile, std::int32_t component, NodexComponent* data, bool changed);
  [[nodiscard]] Status Drop(int index);

  std::uint32_t budget_ = 0;
  std::uint32_t bytesHeld_ = 0;
  std::uint32_t inUse_ = 0;
  std::uint64_t useCounter_ = 0;
  std::vector<Entry> entries_;
  std::unordered_map<std::uint64_t, int> byKey_;
  std::set<std::pair<std::uint64_t, int>> byUse_;
  std::set<int> free_;
  // Keys of recent misses, each at a place its hash gives (a later miss at the same place takes
  // it over); 0 is a free place, a key is held plus one.
  static constexpr std::size_t kRememberedMisses = 4096;
  std::vector<std::uint64_t> misses_ = std::vector<std::uint64_t>(kRememberedMisses, 0);
};

// The cache, or nullptr before GNodex_Init.
NodexCache* GNodex_Cache();

// --- Test seams ---------------------------------------------------------------------------

// The in-memory record of an open file, or nullptr.
const NodexFile* GNodex_FileForTest(NodexHandle handle);
// The index entry of a slot as the file's index holds it (loads the index as a read would).
[[nodiscard]] Status GNodex_IndexEntryForTest(NodexHandle handle, int subfile, std::uint32_t component,
                                              nodexfmt::IndexEntry* entry);
// Writes what waits for the file's journal, as a save in the middle of its overwrites would.
[[nodiscard]] Status GNodex_WritePendingForTest(NodexHandle handle);
// Loads the free list when it is not held yet.
[[nodiscard]] Status GNodex_LoadFreeListForTest(NodexHandle handle);
