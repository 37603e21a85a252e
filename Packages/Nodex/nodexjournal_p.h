// Crash safety of a record file open for update: a rollback journal beside the file.
//
// A record file is consistent only when its index state and the components it names agree, and a
// session of changes rewrites components, index blocks, the directory and the free list in place
// over many writes. So that a stop at any point (a crash, a kill, a power cut) leaves the file as
// it was last committed, every byte of the committed file is copied to the journal before it is
// first overwritten, and the journal is synced before the overwrite reaches the file:
//
// - The journal is the file's path with "-journal" added. It starts with a header (a tag, the
//   committed size of the file, the file's device, inode and birth time, a fingerprint of every
//   committed byte of the file, a check sum) and two marks, and holds records {offset, length,
//   check sum, the original bytes}. It is made when a session's overwrites are first written, or
//   before that once kStreamBytes of their originals wait (a new file: at its creation, with a
//   committed size of 0), under a fresh name (".new" added), and takes its own name (never over
//   another file) once its header, first records and first mark are synced, so a journal found
//   under that name always had a whole header; its folder entry is synced before anything of the
//   file is overwritten. The fingerprint is taken in the same pass through the file that copies
//   the first originals.
// - A mark {journal end, check sum} (the two marks in turn) says that every record before it was
//   synced, so one that does not check there is damage, not a stop. The first goes in before the
//   sync after which the journal takes its name; each later sync of records is followed by a mark
//   and a second sync, the journal having its name by then.
// - Overwrites wait in memory until their originals are in the journal and the journal is synced
//   and marked (the originals are copied in large runs: until the journal is first synced, each
//   time kStreamBytes of them wait, the disk told to start on them, and the rest just before that
//   sync; a copy that fails before it is dropped with its journal and made again then); they are
//   written in order when that happens (when kPendingLimit bytes wait, when a write past the
//   committed size meets bytes that an overwrite waits for, and at the commit); a read sees them
//   laid over the file's bytes and never writes them. Writes past the committed size need no copy: a rollback cuts the
//   file back to that size. Those that follow one another are gathered into writes of up to
//   kTailLimit bytes, written before anything else is written or synced and before a read of
//   their bytes.
// - The commit (at close) writes everything waiting, syncs the file, then deletes the journal and
//   syncs the folder. The journal's descriptor is kept until both succeeded, so a commit that
//   failed there is finished by the next one; until then no commit reports success.
// - An open that finds a journal rolls the file back: the original bytes of every whole record are
//   written back, the file is cut to its committed size and synced, and the journal deleted. A
//   journal without a valid mark was never synced, so nothing of the file was overwritten: it is
//   deleted, once the file is seen to hold the original bytes of its whole records and the bytes
//   its fingerprint names (else its mark was damaged or another copy is in the file's place: it is
//   refused, as is a whole header cut off inside its marks). A record cut short past the last mark was never synced either, and
//   neither was anything after it; the whole records past the mark must match the file, whose
//   bytes there have not been overwritten yet. A new file rolled back (committed size 0) is
//   removed with its journal.
// - A journal is never applied, and never deleted, when it cannot be read, when it does not check
//   (a header cut short, zeroed or damaged, a record before the mark that does not check, cut
//   shorter than its mark), when it does not belong to the file beside it (another device, inode
//   or birth time, a file shorter than the committed size, a file whose bytes with the journal's
//   records laid over them do not give the fingerprint: another copy of the table put in its
//   place keeps the inode but not the bytes), or when it is not a regular file: the open fails
//   (6473, or the file layer's status for a read) with a message naming both files, and both stay
//   as they are. A journal of the earlier tag, whose fingerprint covers the first 992 committed
//   bytes only, is checked on those.
// - A read-only open that finds a journal of a file that no writer holds rolls it back first (it
//   needs to open the file for update for that); while a writer holds the file, the read-only open
//   is refused, as its bytes are in the middle of a save.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Log/status.h"

// A disjoint union of byte ranges.
class NodexRanges {
 public:
  void Add(std::uint64_t begin, std::uint64_t end);
  bool Overlaps(std::uint64_t begin, std::uint64_t end) const;
  // The ranges of the union, in order.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> List() const;
  // The parts of [begin, end) not in the union, in order.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Gaps(std::uint64_t begin, std::uint64_t end) const;
  void Clear() { ranges_.clear(); }
  bool empty() const { return ranges_.empty(); }

 private:
  std::map<std::uint64_t, std::uint64_t> ranges_;  // begin -> end (exclusive)
};

class NodexJournal {
 public:
  // Overwrites waiting for the journal to be synced are written when they reach this many bytes.
  static constexpr std::size_t kPendingLimit = 8u << 20;
  // Writes past the committed size that follow one another go to the file in writes of this size.
  static constexpr std::size_t kTailLimit = 1u << 20;
  // Before the journal is first synced, the originals of overwrites go to it once this many bytes
  // of them wait, so that the disk writes them while the session goes on (see Stream).
  static constexpr std::size_t kStreamBytes = 1u << 20;

  NodexJournal();
  NodexJournal(const NodexJournal&) = delete;
  NodexJournal& operator=(const NodexJournal&) = delete;
  ~NodexJournal();

  // The file fd (open for update, under path) whose committed size is committedSize. A new file
  // (committedSize 0) gets its journal at once, synced, before anything is written to it.
  [[nodiscard]] Status Attach(int fd, const std::string& path, std::uint64_t committedSize);
  // Writes length bytes at offset as described above.
  [[nodiscard]] Status Write(std::uint64_t offset, std::size_t length, const void* data);
  // Reads length bytes at offset: the file's bytes with what waits for that range laid over them.
  // Writes nothing.
  [[nodiscard]] Status Read(std::uint64_t offset, std::size_t length, void* buffer);
  // Makes the file's present contents the committed state: waiting overwrites written, file
  // synced, journal deleted. committedSize becomes the file's size.
  [[nodiscard]] Status Commit(std::uint64_t fileSize);
  // Gives up the session: waiting overwrites are dropped and the file rolled back to its committed
  // state. When that fails the journal stays for the next open.
  [[nodiscard]] Status Abandon();

  bool active() const { return jfd_ >= 0; }
  // For a create that failed: deletes the journal this object made, if any.
  void DropNew();
  // Copies the originals, syncs the journal and writes what waits (also used by tests to reach the
  // state of a save in the middle of its overwrites).
  [[nodiscard]] Status WritePending();

 private:
  [[nodiscard]] Status Start();
  // Writes the gathered writes past the committed size.
  [[nodiscard]] Status WriteTail();
  [[nodiscard]] Status WriteHeader(std::uint64_t print);
  [[nodiscard]] Status SaveOriginals();
  // Copies the originals waiting into the journal; with finish, a journal whose header is still to
  // be written gets it (its fingerprint completed).
  [[nodiscard]] Status CopyOriginals(bool finish);
  // Copies the originals waiting into a journal not synced yet (making it first), without a sync:
  // the disk is told to start on them. A failure drops that journal and leaves every original to
  // the next save of them, which reports it.
  void Stream();
  // Drops a journal that was never synced: every range saved so far waits to be saved again.
  void DropUnsynced();
  [[nodiscard]] Status SyncJournal();
  [[nodiscard]] Status WriteMark();
  void CloseJournal();
  // The journal's present name: its fresh name until it is first synced.
  const std::string& JournalName() const { return named_ ? journalPath_ : freshPath_; }

  // An overwrite waiting: its bytes are at [at, at + length) of pendingData_.
  struct Pending {
    std::uint64_t offset;
    std::size_t at;
    std::size_t length;
  };

  int fd_ = -1;
  std::string path_;
  std::string journalPath_;
  std::string freshPath_;  // where the journal is made, before it has its name
  int jfd_ = -1;
  bool named_ = false;     // the journal has its name (journalPath_)
  std::uint64_t committed_ = 0;
  std::uint64_t journalEnd_ = 0;
  std::uint64_t headerSum_ = 0;
  std::uint64_t markedEnd_ = 0;  // the journal end the last mark records
  unsigned marks_ = 0;           // marks written
  bool journalDeleted_ = false;  // deleted by a commit whose folder sync is still to succeed
  bool readersExcluded_ = false;  // the reader byte is held alone (see nodexio::ExcludeReaders)
  bool journalUnsynced_ = false;
  bool folderSynced_ = false;
  NodexRanges saved_;
  std::vector<Pending> pending_;
  std::vector<std::uint8_t> pendingData_;
  NodexRanges pendingCover_;
  // Committed ranges whose original bytes go to the journal at the next WritePending (nothing
  // overwrites them before).
  std::vector<std::pair<std::uint64_t, std::uint64_t>> toSave_;
  std::uint64_t toSaveBytes_ = 0;
  bool streamFailed_ = false;  // Stream failed this session: the originals wait for the sync
  // The fingerprint of a journal whose header is still to be written, taken through the committed
  // bytes from 0 to printed_ (the file holds its committed bytes until the journal is synced).
  std::unique_ptr<struct NodexPrint> print_;
  std::uint64_t printed_ = 0;
  // Writes past the committed size gathered from tailStart_ on, not yet in the file.
  std::vector<std::uint8_t> tail_;
  std::uint64_t tailStart_ = 0;
};

namespace nodexio {

// The journal's path for a record file, and the path where a journal is made before it takes that
// name.
std::string JournalPath(const std::string& path);
std::string FreshJournalPath(const std::string& path);
// Rolls back the file open for update under fd when a journal of it exists (see above); *rolledBack
// says whether one did.
// A file whose creation never finished (committed size 0) is removed with its journal when removed
// is given (*removed says so). A journal that cannot be read, that is damaged or that does not
// belong to the file (another file under the name, or another copy) is kept and the call fails
// (6473, or the file layer's status for a failed read) with a message naming both files.
[[nodiscard]] Status RollBack(int fd, const std::string& path, bool* rolledBack, bool* removed = nullptr);
// For a read-only open: when a journal of the file exists, rolls the file back if no writer holds
// it (6246 while one does; 6473 when the file cannot be opened for update to roll it back).
[[nodiscard]] Status RollBackBeforeReading(const std::string& path);

}  // namespace nodexio
