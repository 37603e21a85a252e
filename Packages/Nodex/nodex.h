// The record-file container: the storage under every table file, dimension file and extract file.
//
// A record file holds 32 numbered subfiles (0 to 31), each an open-ended array of numbered
// components. A component is a small typed array: a scalar (rank 0), a vector (rank 1) or a matrix
// (rank 2) of 1-, 2-, 4- or 8-byte elements, at most 65,500 bytes with its header. By convention
// size 1 holds bytes or characters, 2 signed 16-bit integers, 4 signed 32-bit integers and
// 8 IEEE doubles; the container itself knows elements only by their size. What each subfile and
// component means is the table layer's business.
//
// Open files. The layer keeps a process-wide table of 32 slots; an open file is named by its
// NodexHandle (the slot number, NODEX_NO_FILE for none). GNodex_Init and GNodex_Shutdown count
// starts and stops; the first start makes the slot table and the component cache, the last stop
// closes what is still open and frees them.
//
// Components and ownership. GNodex_ReadComponent hands the caller a private copy; the caller may
// change it and frees it with GNodex_FreeComponent (or lets its destructor do so).
// GNodex_ViewComponent shows the component in place instead, until the next call into the layer.
// Writing stores a copy of the caller's component, so the caller keeps its own.
//
// The write-back cache. Every component written, and every component read for a copy, passes
// through one cache shared by all open files, with a byte budget (100,000 at start;
// GNodex_SetCacheBudget raises it) and one entry per 10,000 bytes of budget. A viewed component
// enters it only when it is read a second time lately, outside a walk through the file in order.
//
// Reading ahead. A component read that starts where the previous one's space ended reads up to
// 64 KB of the file at once, so that a walk through the file in order makes few calls; any write to
// the file drops what was read ahead. A write reaches the file only when its entry is written back: when
// the cache needs the room for a write, at close, at subfile deletion or move, at compaction and at
// a budget raise. A read never writes: it makes room only by dropping unchanged entries (a
// component that finds none is handed over without being kept), and changed index blocks it
// switches away from wait in memory. Nothing is written on a timer. A failure to write back is
// returned by whichever call caused it, and the entry keeps its data.
//
// Durability. GNodex_Close writes back everything of the file and syncs it before it reports
// success; GNodex_Commit does the same and keeps the file open. Compaction writes the compacted copy beside the file and renames it over the old one,
// so a failure at any step leaves either the old file or the new one complete under the old name.
//
// Sharing. A file opened for update (or created) refuses every other writer, in this process or
// another, until it is closed. A file opened read-only holds a shared lock that a save must take
// alone before it overwrites committed bytes: while a reader is open the overwrites wait (a close
// fails with 6246, keeping everything, and can be retried), and while a save overwrites, a
// read-only open is refused (6246). A reader never reads a mix of old and new bytes.
//
// Failures. The commit at close deletes the rollback journal before it reports success; a
// journal that cannot be read or applied is kept and the open fails naming it (see
// nodexjournal_p.h). A read or write that fails outside the close is remembered
// (GNodex_GetChangeFailure) for the layer above, whose change it may have stopped half made.
//
// Damaged files. Opening checks the header, the directory and the index offsets against the file,
// and that nothing the indexes name lies past its end (a file cut short); index blocks and stored
// components are otherwise checked when they are first used. Anything that points
// outside the file, any impossible size or rank, gives 6473 with a pending message that says what
// is wrong; a damaged file is never written to by a read, and a failed open leaves no slot in use.
// In a file open for update, parts found to claim the same bytes (two components, a component and
// an index) can still be read, but writing that would free or overwrite those bytes gives 6473
// instead; space the free list offers that is known to be in use is never handed out. What is
// known is what has been read since the open, so an overlap with a part not read yet is found
// when that part is read.
//
// Threads: one, the user-interface thread. Nothing here takes a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Log/handles.h"
#include "Log/status.h"

inline constexpr NodexHandle NODEX_NO_FILE = -1;
inline constexpr int NODEX_MAX_FILES = 32;
inline constexpr int NODEX_SUBFILE_COUNT = 32;

// The largest component, header and plain data together.
inline constexpr std::int32_t NODEX_MAX_COMPONENT_SIZE = 65500;
// Subfile 0 keeps a one-level index: its component numbers stay below this.
inline constexpr std::int32_t NODEX_SUBFILE0_LIMIT = 4096;
// A write may reach at most this far past a subfile's component count (a table's cell blocks are
// numbered below 2^20): a number further out is a damaged reference, whose index would be grown to
// gigabytes of empty slots.
inline constexpr std::int32_t NODEX_COMPONENT_REACH = 1 << 21;

// Mode word of GNodex_Open.
inline constexpr int NODEX_OPEN_READ_ONLY = 0x1;
// For update without a rollback journal: write-backs go straight into the file (those that follow
// one another in the file gathered into one write), and the close writes back and syncs without a
// commit, so a failure or a crash part-way leaves the file half changed. Only for a work copy that
// is deleted on any failure and reaches the user's name only by a rename after its close succeeded.
inline constexpr int NODEX_OPEN_NO_JOURNAL = 0x2;
// Mode word of GNodex_Compact with a target: the copy is made without a journal and closed without
// a sync, for a work copy that is opened next with NODEX_OPEN_NO_JOURNAL (whose close syncs the
// whole file) and deleted on any failure.
inline constexpr int NODEX_COMPACT_WORK_COPY = 0x1;

// Component cache: budget at start and bytes of budget per entry.
inline constexpr std::uint32_t NODEX_CACHE_START_BUDGET = 100000;
inline constexpr std::uint32_t NODEX_CACHE_BYTES_PER_ENTRY = 10000;

// Statuses of the record-file layer. Statuses of the file layer (5002, 5005, 5010, 5013, 5015,
// 5024, 6240, 6242, 6246, 6247, 6251) and 6080 (memory) pass through unchanged.
inline constexpr Status NODEX_BAD_COMPONENT = 6470;       // shape, size or buffer wrong
inline constexpr Status NODEX_BAD_HANDLE = 6471;          // out of range or slot empty
inline constexpr Status NODEX_NO_SUCH_COMPONENT = 6472;   // number at or past the component count
inline constexpr Status NODEX_NOT_RECORD_FILE = 6473;     // not a record file, or damaged
inline constexpr Status NODEX_NO_FREE_SLOT = 6474;        // all 32 slots in use
inline constexpr Status NODEX_NOT_WRITABLE = 6478;        // cannot be opened for writing
inline constexpr Status NODEX_READ_ONLY = 6479;           // write, delete or move on a read-only file
inline constexpr Status NODEX_FILES_STILL_OPEN = 6480;    // files were open at the final stop
inline constexpr Status NODEX_CHANGE_FAILED = 6481;       // a change failed part-way: no more changes

// The in-memory form of a component. buffer holds the component in its stored plain form:
// element size byte, rank byte, rank 16-bit dimensions (little-endian), then the elements;
// elements points at the first element inside buffer. A component is valid when the element size
// is 1, 2, 4 or 8, the rank at most 2, the dimensions 0 to 65,535, and size (the bytes of buffer)
// at least 2 + 2 * rank + elementSize * n and at most 65,500 (n = product of the dimensions).
//
// The object owns its buffer: it is move-only, and its destructor frees what GNodex_FreeComponent
// would.
struct NodexComponent {
  std::uint32_t elementSize = 0;
  std::uint32_t rank = 0;
  std::int32_t dimension1 = 0;  // used when rank >= 1
  std::int32_t dimension2 = 0;  // used when rank == 2
  std::int32_t size = 0;        // bytes of buffer
  std::uint8_t* elements = nullptr;
  std::uint8_t* buffer = nullptr;

  NodexComponent() = default;
  ~NodexComponent();
  NodexComponent(NodexComponent&& other) noexcept;
  NodexComponent& operator=(NodexComponent&& other) noexcept;
  NodexComponent(const NodexComponent&) = delete;
  NodexComponent& operator=(const NodexComponent&) = delete;
};

// --- Start and stop -----------------------------------------------------------------------

// Counts a start; the first one empties the slots and makes the component cache.
[[nodiscard]] Status GNodex_Init();
// Counts a stop. The stop that brings the count to 0 writes back and closes every file still open
// and frees the cache; it reports 6480 when files were still open, or the failure of writing one
// back (the pending message names the file whose changes could not be written).
[[nodiscard]] Status GNodex_Shutdown();

// --- Files --------------------------------------------------------------------------------

// Creates and opens a new empty record file (992 bytes). 5010 when the path exists; out -1 on
// failure, and a file made by a failed create is deleted.
[[nodiscard]] Status GNodex_Create(const std::string& path, NodexHandle* out);
// Opens an existing record file; mode bit 0 (NODEX_OPEN_READ_ONLY) opens it for reading only,
// bit 1 (NODEX_OPEN_NO_JOURNAL) for update without a journal.
// 6474 all slots in use, 6478 the file cannot be opened for writing, 6473 not a record file;
// out -1 on failure.
[[nodiscard]] Status GNodex_Open(const std::string& path, int mode, NodexHandle* out);
// Writes back everything of the file, syncs it, closes it and sets *handle to -1. When writing
// back fails the file stays open under its handle and the failure is returned.
[[nodiscard]] Status GNodex_Close(NodexHandle* handle);
// Makes the file's present state its committed state without closing it: the changed components
// of the cache are written back (and stay cached, unchanged), the index state written, the file
// synced and its journal deleted, as the close commits. A stop after it leaves the file as it is
// now; a later GNodex_Discard goes back to here. Nothing written since the last commit (or the
// open) makes it a no-op: no write and no sync. A failure leaves every change in the cache, the
// file open and its journal in place, as a failed close does; a later commit or close tries again.
// 6479 for a file open read-only.
[[nodiscard]] Status GNodex_Commit(NodexHandle handle);
// Closes the file without writing anything: changes still in the cache and index state not yet
// written are dropped, the slot and the file's lock are freed and *handle is set to -1. What
// earlier write-backs put in the file stays there, so a file open for update may be left
// inconsistent: this is for a file that is deleted next, or whose write-back failed and that is
// given up. 6471 for a bad handle; a failure of close(2) is returned, with the slot freed all
// the same.
[[nodiscard]] Status GNodex_Discard(NodexHandle* handle);
// Closes the file, renames it to newPath (5010 when newPath exists) and reopens it for writing
// into *handle. When the rename fails the file stays closed under its old name and *handle is -1.
[[nodiscard]] Status GNodex_Rename(NodexHandle* handle, const std::string& newPath);
// The first read or write of the file that failed since it was opened for update, outside
// GNodex_Close (STATUS_OK when none did; always STATUS_OK for a file open for reading). The layer
// above uses it to refuse further changes after one that may have stopped half made, and to give
// the file up at its close instead of saving it (see GNodex_Discard).
[[nodiscard]] Status GNodex_GetChangeFailure(NodexHandle handle, Status* failure);
// Whether the file passes the checks an open makes of header and directory. A file that cannot be
// opened for reading gives the file layer's status.
[[nodiscard]] Status GNodex_IsRecordFile(const std::string& path, bool* isRecordFile);
// Whether path names the very file open under handle (same device and inode, whatever the
// spelling of the path). A path that names nothing gives false.
[[nodiscard]] Status GNodex_IsSameFile(NodexHandle handle, const std::string& path, bool* same);

// --- Components of an open file -----------------------------------------------------------
// Subfile numbers are 0 to 31 (5000 otherwise); component numbers are 0 or more.

// A private copy of the component. 6472 at or past the component count. A component that holds
// no data reads as an empty vector of 16-bit integers (element size 2, rank 1, dimension 0). One
// read on a walk in order through a file open for reading only is handed over as read, not kept
// in the cache.
[[nodiscard]] Status GNodex_ReadComponent(NodexHandle handle, int subfile, std::int32_t component,
                                          NodexComponent* out);
// GNodex_ReadComponent without the copy where it can be spared: a plain component read on a walk
// in order through a file open for reading only, whose bytes were read ahead, is viewed where they
// lie. out->buffer is then null and out->elements points at the bytes, which stay as they are
// while *keep is held (the file reads on into other memory); out must not be changed, resized or
// written. Otherwise *keep is empty and out owns its buffer as GNodex_ReadComponent gives it.
[[nodiscard]] Status GNodex_ReadComponentView(NodexHandle handle, int subfile, std::int32_t component,
                                              NodexComponent* out, std::shared_ptr<const void>* keep);
// Where the stored components first to first + count - 1 of a subfile of a file open for reading
// only lie, for a reader on another thread (GNodex_ReadStoredQuietly, GNodex_PlainElements): per
// component the offset and the stored length, and the file's descriptor, which stays open with
// the handle. *placed false (and nothing else set) for a file open for update, a slot past the
// index or empty, or an entry that does not lie within the file: such components are read the
// usual way, which reports what is wrong.
struct NodexPlacement {
  std::uint64_t offset = 0;
  std::uint32_t stored = 0;
};
[[nodiscard]] Status GNodex_GetStoredPlacement(NodexHandle handle, int subfile, std::int32_t first, std::int32_t count,
                                               std::vector<NodexPlacement>* placement, int* fd, bool* placed);
// Reads length bytes from offset of the descriptor into buffer, on any thread, without a word to
// the log: false when fewer are there or the read fails.
bool GNodex_ReadStoredQuietly(int fd, std::uint64_t offset, std::size_t length, void* buffer);
// The bytes before the elements of a component stored plain with rank 1: its element size, its rank
// and its dimension.
inline constexpr std::uint32_t NODEX_PLAIN_RANK1_HEADER = 4;
// The elements of a component as stored (length bytes at stored) when it is stored plain with rank
// 1 and elements of elementSize bytes: *elements where they start and *count how many; false for
// any other component (packed, another shape) or bytes too short. On any thread.
bool GNodex_PlainElements(const std::uint8_t* stored, std::size_t length, std::uint32_t elementSize,
                          const std::uint8_t** elements, std::uint32_t* count);
// GNodex_ReadComponent for a component about to be written again: the copy read from the file is
// handed over and none is kept in the cache (the write that follows puts the new one there).
[[nodiscard]] Status GNodex_ReadComponentToRewrite(NodexHandle handle, int subfile, std::int32_t component,
                                                   NodexComponent* out);
// The component for reading in place, without a copy: *view stays valid until the next call into
// the record layer. A cached component (changes not yet written included) is viewed where the
// cache holds it. A component read from the file for the first time lately is not kept: a scan of
// every block, or reads scattered over a large table, neither fill nor churn the cache; read again
// soon after, it is kept like any other.
[[nodiscard]] Status GNodex_ViewComponent(NodexHandle handle, int subfile, std::int32_t component,
                                          const NodexComponent** view);
// Stores a copy of the component (through the cache); raises the component count to
// component + 1 when needed. Writing the empty vector of 16-bit integers empties the slot.
// 6470 invalid component (also a number of 4096 or more in subfile 0, or one
// NODEX_COMPONENT_REACH or more past the count), 6479 file read-only.
[[nodiscard]] Status GNodex_WriteComponent(NodexHandle handle, int subfile, std::int32_t component,
                                           const NodexComponent& data);
// The same, taking the component itself into the cache instead of a copy: data is left empty on
// success and keeps its buffer on failure.
[[nodiscard]] Status GNodex_WriteComponent(NodexHandle handle, int subfile, std::int32_t component,
                                           NodexComponent&& data);
// Stores the component under number = the component count and gives that number.
// 6470 invalid component, 5005 file open read-only.
[[nodiscard]] Status GNodex_AppendComponent(NodexHandle handle, int subfile, const NodexComponent& data,
                                            std::int32_t* component);
[[nodiscard]] Status GNodex_GetComponentCount(NodexHandle handle, int subfile, std::int32_t* count);
// True when the number is below the component count (the component may be empty).
[[nodiscard]] Status GNodex_ComponentExists(NodexHandle handle, int subfile, std::int32_t component,
                                            bool* exists);
// True when the component holds no data, counting writes still in the cache. 6472 at or past the
// component count.
[[nodiscard]] Status GNodex_IsComponentEmpty(NodexHandle handle, int subfile, std::int32_t component,
                                             bool* empty);
// Empties every component of the subfile, frees its index and clears its directory entry.
[[nodiscard]] Status GNodex_DeleteSubfile(NodexHandle handle, int subfile);
// Deletes the target's components, gives the source's to the target and leaves the source empty.
// Moving a subfile onto itself changes nothing.
[[nodiscard]] Status GNodex_MoveSubfile(NodexHandle handle, int target, int source);

// --- Components in memory -----------------------------------------------------------------

// A zero-filled component of that shape (any buffer it held is freed first); 6470 when the shape
// is not valid; 6080 when memory runs out.
[[nodiscard]] Status GNodex_MakeComponent(NodexComponent* component, std::uint32_t elementSize,
                                          std::uint32_t rank, std::int32_t dimension1,
                                          std::int32_t dimension2);
// GNodex_MakeComponent without zeroing the elements, for a caller that sets every one of them.
[[nodiscard]] Status GNodex_AllocateComponent(NodexComponent* component, std::uint32_t elementSize,
                                              std::uint32_t rank, std::int32_t dimension1,
                                              std::int32_t dimension2);
// Frees the buffer, if any, and clears the fields. Never fails.
Status GNodex_FreeComponent(NodexComponent* component);
// The target becomes a copy of the source with its own buffer; 6470 when the source is invalid.
[[nodiscard]] Status GNodex_CopyComponent(NodexComponent* target, const NodexComponent& source);
// New dimensions, keeping the first min(old, new) bytes of the buffer and zeroing new ones.
// 5000 when a matrix's dimension 2 would change; 6470 when the new size is above 65,500 (nothing
// changes); a failed allocation frees the buffer and leaves the component empty (6080).
[[nodiscard]] Status GNodex_ResizeComponent(NodexComponent* component, std::int32_t dimension1,
                                            std::int32_t dimension2);
// Converts every element to the new size: 4 to 2 keeps the low 16 bits; doubles (8) to 2 or 4
// truncate toward zero, keeping the low-order bits of a value out of range; 2 to 4, 2 to 8 and
// 4 to 8 are exact. 5012 when the old or new size is 1.
[[nodiscard]] Status GNodex_ConvertComponent(NodexComponent* component, std::uint32_t elementSize);

// --- Cache --------------------------------------------------------------------------------

// Raises the cache budget: every entry is written back first, then the cache holds up to budget
// bytes in budget / 10,000 entries. A budget not above the present one does nothing.
// 5007 before GNodex_Init.
[[nodiscard]] Status GNodex_SetCacheBudget(std::uint32_t budget);

// --- Compaction and comparison ------------------------------------------------------------

// With a target path: writes a compacted copy of the open file there and leaves the file open
// (5010 when the target exists; mode NODEX_COMPACT_WORK_COPY makes the copy without a journal or
// a sync; leaveEmpty, when not -1, names a subfile whose components the copy gets empty, with the
// same count, for a caller that writes them itself). Without (empty target): writes the copy beside the file
// ("~qx<number>.tmp" in its folder), checks that it compares equal, renames it over the file and
// reopens it for writing into *handle, which may name another slot than before. 6479 for a file
// open read-only without a target; 5000 when the copy differs (the copy is then kept under its
// temporary name). Until the rename the old file is untouched; on a failure after the old file
// was closed *handle is -1.
[[nodiscard]] Status GNodex_Compact(NodexHandle* handle, const std::string& target = {}, int mode = 0,
                                    int leaveEmpty = -1);
// Opens both files read-only and compares them component by component (counts, shapes, element
// bytes); the first difference makes *equal false.
[[nodiscard]] Status GNodex_CompareFiles(const std::string& pathA, const std::string& pathB, bool* equal);
