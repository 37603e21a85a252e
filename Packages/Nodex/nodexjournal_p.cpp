// The rollback journal of a record file open for update (see nodexjournal_p.h).
#include "Nodex/nodexjournal_p.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "Log/log.h"
#include "Nodex/nodex.h"
#include "Nodex/nodexfmt_p.h"
#include "Nodex/nodexio_p.h"

namespace {

// The tag of the journals this program writes: their fingerprint covers every committed byte. A
// journal of the earlier tag (left by an earlier version that stopped) has a fingerprint of the
// first kEarlyFingerprintBytes only, and is applied under that check.
constexpr char kTag[8] = {'R', 'F', 'J', 'O', 'U', 'R', 'N', '3'};
constexpr char kEarlyTag[8] = {'R', 'F', 'J', 'O', 'U', 'R', 'N', '2'};
// Tag, committed size, device, inode, birth, fingerprint of the file's committed bytes, check sum
// of the six.
constexpr std::size_t kHeaderBytes = 56;
// Two marks {journal end, check sum}, written in turn after each sync of the journal: the records
// before the larger valid end were synced and may have been overwritten in the file.
constexpr std::size_t kMarkBytes = 16;
constexpr std::size_t kRecordsStart = kHeaderBytes + 2 * kMarkBytes;
constexpr std::size_t kRecordHead = 16;  // offset (8), length (4), check sum (4)
// What the fingerprint of a journal of the earlier tag covers: the file's header and directory.
constexpr std::uint64_t kEarlyFingerprintBytes = 992;
// Pieces in which a fingerprint reads the file (a multiple of 32, so the pieces hash as one run).
constexpr std::size_t kFingerprintPiece = 1u << 20;

void Put64(std::uint8_t* p, std::uint64_t v) {
  nodexfmt::Put32(p, static_cast<std::uint32_t>(v));
  nodexfmt::Put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

std::uint64_t Get64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(nodexfmt::Get32(p)) | (static_cast<std::uint64_t>(nodexfmt::Get32(p + 4)) << 32);
}

// A check sum over bytes, eight at a time: enough to tell a record cut short or never written
// from a whole one.
std::uint64_t Mix(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
  constexpr std::uint64_t kPrime = 0x100000001B3ull;
  while (n >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kPrime;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  while (n-- > 0) h = (h ^ *p++) * kPrime;
  return h;
}

std::uint64_t Seed() { return 0xCBF29CE484222325ull; }

std::uint32_t RecordSum(std::uint64_t offset, std::uint32_t length, const std::uint8_t* data) {
  std::uint8_t head[12];
  Put64(head, offset);
  nodexfmt::Put32(head + 8, length);
  const std::uint64_t h = Mix(Mix(Seed(), head, sizeof head), data, length);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// The buffer of waiting overwrites outlives its journal: the next session takes it over, so its
// pages are touched once per process, not once per save.
std::vector<std::uint8_t>& SpareBuffer() {
  static std::vector<std::uint8_t> spare;
  return spare;
}

// The buffer in which journal records are put together: kept for the process and never zeroed,
// so a save touches no fresh memory for it (one record set is put together at a time).
class RecordBuffer {
 public:
  std::uint8_t* data() { return data_.get(); }
  // Room for n bytes, keeping the first `keep`.
  void Reserve(std::size_t n, std::size_t keep) {
    if (n <= capacity_) return;
    const std::size_t capacity = std::max(n, capacity_ * 2);
    std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[capacity]);
    if (keep > 0) std::memcpy(grown.get(), data_.get(), keep);
    data_ = std::move(grown);
    capacity_ = capacity;
  }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
};

RecordBuffer& Records() {
  static RecordBuffer records;
  return records;
}

// The buffer through which a fingerprint reads the committed bytes between saved ranges.
RecordBuffer& Pieces() {
  static RecordBuffer pieces;
  return pieces;
}

void SetJournalMessage(const std::string& path, const char* what) {
  (void)GLog_SetMessage((path + ": " + what).c_str());
}

std::uint64_t MarkSum(std::uint64_t headerSum, std::uint64_t end) {
  std::uint8_t b[8];
  Put64(b, end);
  return Mix(Mix(Seed(), b, sizeof b), reinterpret_cast<const std::uint8_t*>(&headerSum), sizeof headerSum);
}

// A range of committed bytes whose original the journal holds at journal offset `at`.
struct SavedRange {
  std::uint64_t offset;
  std::uint32_t length;
  std::uint64_t at;
};

// The check sum of a whole file, as Mix, in four lanes of 8-byte words taken in turn (words 0, 4,
// 8 ... in the first lane), so that the lanes' multiplications overlap: a save reads every committed
// byte through it. The bytes after the last whole 32 go to the first lane at the end.
class LaneSum {
 public:
  explicit LaneSum(std::uint64_t n) {
    for (std::uint64_t& h : lanes_) h = Seed() ^ n;
  }
  // Every call but the last gives a multiple of 32 bytes.
  void Add(const std::uint8_t* p, std::size_t n) {
    constexpr std::uint64_t kPrime = 0x100000001B3ull;
    // In locals: the lanes of the object could alias the bytes, and would be stored at every word.
    std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
    for (; n >= 32; p += 32, n -= 32) {
      std::uint64_t w[4];
      std::memcpy(w, p, sizeof w);
      a = (a ^ w[0]) * kPrime;
      a ^= a >> 29;
      b = (b ^ w[1]) * kPrime;
      b ^= b >> 29;
      c = (c ^ w[2]) * kPrime;
      c ^= c >> 29;
      d = (d ^ w[3]) * kPrime;
      d ^= d >> 29;
    }
    if (n > 0) a = Mix(a, p, n);
    lanes_[0] = a;
    lanes_[1] = b;
    lanes_[2] = c;
    lanes_[3] = d;
  }
  // Any number of bytes at a time: whole groups of 32 go to Add, the rest waits for the next bytes
  // (Finish adds it). The sum is the one of Add over the same bytes in one run.
  void Feed(const std::uint8_t* p, std::size_t n) {
    if (carried_ > 0) {
      const std::size_t take = std::min(n, sizeof carry_ - carried_);
      std::memcpy(carry_ + carried_, p, take);
      carried_ += take;
      p += take;
      n -= take;
      if (carried_ < sizeof carry_) return;
      Add(carry_, sizeof carry_);
      carried_ = 0;
    }
    const std::size_t whole = n - n % sizeof carry_;
    Add(p, whole);
    std::memcpy(carry_, p + whole, n - whole);
    carried_ = n - whole;
  }
  std::uint64_t Finish() {
    if (carried_ > 0) Add(carry_, carried_);
    carried_ = 0;
    return Sum();
  }
  std::uint64_t Sum() const {
    std::uint8_t bytes[sizeof lanes_];
    std::memcpy(bytes, lanes_, sizeof lanes_);
    return Mix(Seed(), bytes, sizeof bytes);
  }

 private:
  std::uint64_t lanes_[4];
  std::uint8_t carry_[32];
  std::size_t carried_ = 0;
};

// RecordSum of n records at once, four at a time in turn, so that their multiplications overlap
// (each sum on its own is one long chain of them).
void RecordSums(std::size_t n, const std::uint64_t* offsets, const std::uint32_t* lengths,
                const std::uint8_t* const* data, std::uint32_t* sums) {
  constexpr std::uint64_t kPrime = 0x100000001B3ull;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t h[4];
    std::uint32_t common = lengths[i];
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint8_t head[12];
      Put64(head, offsets[i + k]);
      nodexfmt::Put32(head + 8, lengths[i + k]);
      h[k] = Mix(Seed(), head, sizeof head);
      common = std::min(common, lengths[i + k]);
    }
    const std::size_t words = common / 8;
    const std::uint8_t* p0 = data[i];
    const std::uint8_t* p1 = data[i + 1];
    const std::uint8_t* p2 = data[i + 2];
    const std::uint8_t* p3 = data[i + 3];
    std::uint64_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (std::size_t w = 0; w < words; ++w) {
      std::uint64_t x0, x1, x2, x3;
      std::memcpy(&x0, p0 + 8 * w, 8);
      std::memcpy(&x1, p1 + 8 * w, 8);
      std::memcpy(&x2, p2 + 8 * w, 8);
      std::memcpy(&x3, p3 + 8 * w, 8);
      a = (a ^ x0) * kPrime;
      a ^= a >> 29;
      b = (b ^ x1) * kPrime;
      b ^= b >> 29;
      c = (c ^ x2) * kPrime;
      c ^= c >> 29;
      d = (d ^ x3) * kPrime;
      d ^= d >> 29;
    }
    h[0] = a;
    h[1] = b;
    h[2] = c;
    h[3] = d;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::uint64_t r = Mix(h[k], data[i + k] + 8 * words, lengths[i + k] - 8 * words);
      sums[i + k] = static_cast<std::uint32_t>(r ^ (r >> 32));
    }
  }
  for (; i < n; ++i) sums[i] = RecordSum(offsets[i], lengths[i], data[i]);
}

// The fingerprint that ties a journal to the state of its file: a check sum of the file's first n
// bytes (every committed byte) with the saved originals, sorted by offset and apart from each other,
// laid over them. Made from the committed file before anything of it is overwritten; at a rollback
// the file's bytes with the journal's records laid over them give it again only when the file is
// the committed one with nothing changed but what the journal saved. early: the fingerprint of a
// journal of the earlier tag (Mix over at most kEarlyFingerprintBytes).
Status FingerprintOf(int fd, const std::string& path, int j, const std::string& journal,
                     const std::vector<SavedRange>& saved, std::uint64_t n, bool early, std::uint64_t* out) {
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(n, kFingerprintPiece)));
  std::uint64_t h = Seed() ^ n;
  LaneSum lanes(n);
  std::size_t next = 0;  // the first saved range that may reach the piece
  for (std::uint64_t from = 0; from < n;) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(n - from, kFingerprintPiece));
    const std::uint64_t to = from + length;
    GLOG_CHECK(nodexio::ReadAt(fd, path, from, length, piece.data()));
    while (next < saved.size() && saved[next].offset + saved[next].length <= from) ++next;
    for (std::size_t i = next; i < saved.size() && saved[i].offset < to; ++i) {
      const SavedRange& r = saved[i];
      const std::uint64_t a = std::max(from, r.offset);
      const std::uint64_t b = std::min(to, r.offset + r.length);
      if (a >= b) continue;
      GLOG_CHECK(nodexio::ReadAt(j, journal, r.at + kRecordHead + (a - r.offset), static_cast<std::size_t>(b - a),
                                 piece.data() + (a - from)));
    }
    if (early) {
      h = Mix(h, piece.data(), length);
    } else {
      lanes.Add(piece.data(), length);
    }
    from = to;
  }
  *out = early ? h : lanes.Sum();
  return STATUS_OK;
}

}  // namespace

struct NodexPrint {
  LaneSum sum;
  explicit NodexPrint(std::uint64_t n) : sum(n) {}
};

// --- NodexRanges ---------------------------------------------------------------------------

void NodexRanges::Add(std::uint64_t begin, std::uint64_t end) {
  if (begin >= end) return;
  auto it = ranges_.upper_bound(begin);
  if (it != ranges_.begin()) {
    auto before = std::prev(it);
    if (before->second >= begin) {
      begin = before->first;
      if (before->second > end) end = before->second;
      it = ranges_.erase(before);
    }
  }
  while (it != ranges_.end() && it->first <= end) {
    if (it->second > end) end = it->second;
    it = ranges_.erase(it);
  }
  ranges_.emplace(begin, end);
}

bool NodexRanges::Overlaps(std::uint64_t begin, std::uint64_t end) const {
  if (begin >= end || ranges_.empty()) return false;
  auto it = ranges_.upper_bound(begin);
  if (it != ranges_.begin() && std::prev(it)->second > begin) return true;
  return it != ranges_.end() && it->first < end;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> NodexRanges::List() const {
  return {ranges_.begin(), ranges_.end()};
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> NodexRanges::Gaps(std::uint64_t begin, std::uint64_t end) const {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
  std::uint64_t at = begin;
  auto it = ranges_.upper_bound(begin);
  if (it != ranges_.begin()) --it;
  for (; it != ranges_.end() && at < end; ++it) {
    if (it->second <= at) continue;
    if (it->first >= end) break;
    if (it->first > at) gaps.emplace_back(at, it->first);
    at = it->second;
  }
  if (at < end) gaps.emplace_back(at, end);
  return gaps;
}

// --- NodexJournal --------------------------------------------------------------------------

NodexJournal::NodexJournal() = default;

NodexJournal::~NodexJournal() {
  CloseJournal();
  std::vector<std::uint8_t>& spare = SpareBuffer();
  if (pendingData_.capacity() > spare.capacity()) {
    pendingData_.clear();
    spare.swap(pendingData_);
  }
}

void NodexJournal::CloseJournal() {
  if (jfd_ >= 0) ::close(jfd_);
  jfd_ = -1;
}

Status NodexJournal::Attach(int fd, const std::string& path, std::uint64_t committedSize) {
  fd_ = fd;
  path_ = path;
  journalPath_ = nodexio::JournalPath(path);
  freshPath_ = nodexio::FreshJournalPath(path);
  committed_ = committedSize;
  if (pendingData_.capacity() == 0) pendingData_.swap(SpareBuffer());
  if (committedSize == 0) {
    GLOG_CHECK(Start());
    GLOG_CHECK(WriteHeader(LaneSum(0).Finish()));
    // Nothing of a new file may reach the disk before its journal does.
    GLOG_CHECK(SyncJournal());
  }
  return STATUS_OK;
}

// Makes the journal under its fresh name (WriteHeader writes its header); the journal takes its own
// name once header, first records and mark are synced (SyncJournal), so a journal found under that
// name always has a whole header.
Status NodexJournal::Start() {
  // The open rolled back (or refused) any journal it found, and the write lock keeps other
  // writers out: a journal found now was put there by someone else and is not overwritten.
  struct stat st;
  if (::lstat(journalPath_.c_str(), &st) == 0) {
    // A new file (made with O_EXCL, so no earlier file of that name is left) finds the journal of
    // a file gone before it: that journal belongs to nothing and is replaced.
    const bool replace = committed_ == 0 && S_ISREG(st.st_mode) && nodexio::Delete(journalPath_) == STATUS_OK;
    if (!replace) {
      SetJournalMessage(journalPath_, "exists already, so the changes to the file beside it cannot be saved safely.");
      return GLOG_TRACE(NODEX_FILE_EXISTS);
    }
  }
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
  int d = ::open(freshPath_.c_str(), kFlags, 0600);
  if (d < 0 && errno == EEXIST && ::lstat(freshPath_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // Left by a writer of this file that stopped before the journal had its name: it never was a
    // journal, and the write lock says that writer is gone.
    if (nodexio::Delete(freshPath_) == STATUS_OK) d = ::open(freshPath_.c_str(), kFlags, 0600);
  }
  if (d < 0) {
    if (errno == EEXIST) {
      SetJournalMessage(freshPath_, "exists already, so the changes to the file beside it cannot be saved safely.");
      return GLOG_TRACE(NODEX_FILE_EXISTS);
    }
    return GLOG_TRACE(nodexio::ErrnoToStatus(errno, freshPath_));
  }
  jfd_ = d;
  named_ = false;
  journalEnd_ = kRecordsStart;
  markedEnd_ = 0;
  marks_ = 0;
  journalUnsynced_ = true;
  folderSynced_ = false;
  return STATUS_OK;
}

// Writes the header (its marks empty) with print, the fingerprint of the committed bytes as the
// file holds them still: nothing committed is overwritten before the journal is synced.
Status NodexJournal::WriteHeader(std::uint64_t print) {
  nodexio::FileId id;
  GLOG_CHECK(nodexio::IdentifyOpen(fd_, path_, &id));
  std::uint8_t header[kRecordsStart] = {};
  std::memcpy(header, kTag, sizeof kTag);
  Put64(header + 8, committed_);
  Put64(header + 16, static_cast<std::uint64_t>(id.device));
  Put64(header + 24, static_cast<std::uint64_t>(id.inode));
  Put64(header + 32, nodexio::BirthTime(fd_));
  Put64(header + 40, print);
  headerSum_ = Mix(Seed(), header, 48);
  Put64(header + 48, headerSum_);
  GLOG_CHECK(nodexio::WriteAt(jfd_, freshPath_, 0, sizeof header, header));
  journalUnsynced_ = true;
  return STATUS_OK;
}

// Makes what the journal holds durable, its folder entry included. The first time, the mark goes
// in with the header and the records, and the journal takes its name only once all of them are
// synced: a journal under its name had them whole, so its mark is good. Later records are synced
// first and marked after (each mark then synced in turn), since by then the journal has its name.
// Last the folder (which most file systems have made durable with the journal's own sync by then,
// so that sync finds little to do). Nothing of the file is overwritten before this returns.
Status NodexJournal::SyncJournal() {
  if (!named_ && markedEnd_ != journalEnd_) GLOG_CHECK(WriteMark());
  if (journalUnsynced_) {
    GLOG_CHECK(nodexio::Sync(jfd_, JournalName()));
    journalUnsynced_ = false;
  }
  if (!named_) {
    // Header, first records and their mark are durable: the journal takes its name (never over
    // another file).
    GLOG_CHECK(nodexio::RenameNoReplace(freshPath_, journalPath_));
    named_ = true;
    folderSynced_ = false;
  }
  if (markedEnd_ != journalEnd_) {
    // The records are durable: the mark says so, and is made durable before anything they cover
    // is overwritten. A rollback then knows that every record before it must be whole, and a
    // record damaged there is found instead of ending the journal early without a word. The marks
    // are used in turn, so a mark cut short by a stop leaves the one before it.
    GLOG_CHECK(WriteMark());
    GLOG_CHECK(nodexio::Sync(jfd_, journalPath_));
    journalUnsynced_ = false;
  }
  if (!folderSynced_) {
    GLOG_CHECK(nodexio::SyncFolder(journalPath_));
    folderSynced_ = true;
  }
  return STATUS_OK;
}

// Writes the mark {journal end, check sum} into the next of the two places.
Status NodexJournal::WriteMark() {
  std::uint8_t mark[kMarkBytes];
  Put64(mark, journalEnd_);
  Put64(mark + 8, MarkSum(headerSum_, journalEnd_));
  GLOG_CHECK(nodexio::WriteAt(jfd_, JournalName(), kHeaderBytes + kMarkBytes * (marks_ % 2), sizeof mark, mark));
  ++marks_;
  markedEnd_ = journalEnd_;
  journalUnsynced_ = true;
  return STATUS_OK;
}

// Copies the original bytes of the ranges waiting to be saved into the journal: adjacent ranges
// are read together, and the records go to the journal in large writes. A journal made here (or by
// Stream) gets its header too, its fingerprint taken in the same pass through the file: the
// committed bytes between the ranges are read in large pieces in order, so every committed byte is
// read once.
Status NodexJournal::SaveOriginals() {
  if (toSave_.empty() && print_ == nullptr) return STATUS_OK;
  if (jfd_ < 0) {
    GLOG_CHECK(Start());
    print_ = std::make_unique<NodexPrint>(committed_);
    printed_ = 0;
  }
  const Status st = CopyOriginals(true);
  // A journal not made whole was never synced: it goes, and the next try makes it again.
  if (st != STATUS_OK && !named_) DropUnsynced();
  return st;
}

void NodexJournal::Stream() {
  if (named_ || streamFailed_ || toSave_.empty()) return;
  Status st = STATUS_OK;
  std::string cause;
  (void)GLog_GetMessage(&cause);
  if (jfd_ < 0) {
    st = Start();
    if (st == STATUS_OK) {
      print_ = std::make_unique<NodexPrint>(committed_);
      printed_ = 0;
    }
  }
  if (st == STATUS_OK) st = CopyOriginals(false);
  if (st != STATUS_OK) {
    DropUnsynced();
    streamFailed_ = true;
  }
  // Nothing failed for the caller: the message it had stays.
  (void)GLog_SetMessage(cause.c_str());
}

void NodexJournal::DropUnsynced() {
  std::string cause;
  (void)GLog_GetMessage(&cause);
  if (jfd_ >= 0) {
    CloseJournal();
    (void)nodexio::Delete(freshPath_);
  }
  print_.reset();
  printed_ = 0;
  toSave_ = saved_.List();
  toSaveBytes_ = 0;
  for (const auto& [from, to] : toSave_) toSaveBytes_ += to - from;
  (void)GLog_SetMessage(cause.c_str());
}

Status NodexJournal::CopyOriginals(bool finish) {
  // Neighbouring ranges go into one record up to kRecordRun bytes; the records go to the journal
  // once kFlushBytes of them are put together.
  constexpr std::uint64_t kRecordRun = 256u << 10;
  constexpr std::size_t kFlushBytes = 1u << 20;
  std::sort(toSave_.begin(), toSave_.end());
  RecordBuffer& records = Records();
  std::size_t used = 0;
  struct Put {
    std::uint64_t offset;
    std::uint32_t length;
    std::size_t at;  // where its head is in the record buffer
  };
  std::vector<Put> batch;
  std::vector<std::uint64_t> offsets;
  std::vector<std::uint32_t> lengths;
  std::vector<const std::uint8_t*> data;
  std::vector<std::uint32_t> sums;
  auto flush = [&]() -> Status {
    if (used == 0) return STATUS_OK;
    const std::size_t n = batch.size();
    offsets.resize(n);
    lengths.resize(n);
    data.resize(n);
    sums.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      offsets[k] = batch[k].offset;
      lengths[k] = batch[k].length;
      data[k] = records.data() + batch[k].at + kRecordHead;
    }
    RecordSums(n, offsets.data(), lengths.data(), data.data(), sums.data());
    for (std::size_t k = 0; k < n; ++k) nodexfmt::Put32(records.data() + batch[k].at + 12, sums[k]);
    GLOG_CHECK(nodexio::WriteAt(jfd_, JournalName(), journalEnd_, used, records.data()));
    // The disk starts on these records while the next ones are read: the sync that follows waits
    // for less. Only a hint: whether it works or not, that sync is what makes them durable.
    (void)::sync_file_range(jfd_, static_cast<off_t>(journalEnd_), static_cast<off_t>(used), SYNC_FILE_RANGE_WRITE);
    journalEnd_ += used;
    journalUnsynced_ = true;
    used = 0;
    batch.clear();
    return STATUS_OK;
  };
  RecordBuffer& piece = Pieces();
  // The fingerprint takes the committed bytes up to end that it has not taken yet.
  auto printTo = [&](std::uint64_t end) -> Status {
    while (printed_ < end) {
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(end - printed_, kFingerprintPiece));
      piece.Reserve(length, 0);
      GLOG_CHECK(nodexio::ReadAt(fd_, path_, printed_, length, piece.data()));
      print_->sum.Feed(piece.data(), length);
      printed_ += length;
    }
    return STATUS_OK;
  };
  for (std::size_t i = 0; i < toSave_.size();) {
    const std::uint64_t begin = toSave_[i].first;
    std::uint64_t end = toSave_[i].second;
    for (++i; i < toSave_.size() && toSave_[i].first == end && toSave_[i].second - begin <= kRecordRun; ++i) {
      end = toSave_[i].second;
    }
    const auto length = static_cast<std::uint32_t>(end - begin);
    if (print_ != nullptr) GLOG_CHECK(printTo(begin));
    records.Reserve(used + kRecordHead + length, used);
    std::uint8_t* record = records.data() + used;
    GLOG_CHECK(nodexio::ReadAt(fd_, path_, begin, length, record + kRecordHead));
    if (print_ != nullptr && end > printed_) {
      // What the fingerprint has not taken of the record (all of it, unless an earlier pass went by).
      print_->sum.Feed(record + kRecordHead + (printed_ - begin), static_cast<std::size_t>(end - printed_));
      printed_ = end;
    }
    Put64(record, begin);
    nodexfmt::Put32(record + 8, length);
    batch.push_back(Put{begin, length, used});
    used += kRecordHead + length;
    if (used >= kFlushBytes) GLOG_CHECK(flush());
  }
  GLOG_CHECK(flush());
  toSave_.clear();
  toSaveBytes_ = 0;
  if (finish && print_ != nullptr) {
    GLOG_CHECK(printTo(committed_));
    GLOG_CHECK(WriteHeader(print_->sum.Finish()));
    print_.reset();
  }
  return STATUS_OK;
}

Status NodexJournal::WriteTail() {
  if (tail_.empty()) return STATUS_OK;
  GLOG_CHECK(nodexio::WriteAt(fd_, path_, tailStart_, tail_.size(), tail_.data()));
  tail_.clear();
  return STATUS_OK;
}

Status NodexJournal::WritePending() {
  // Written first: an overwrite waiting may reach past the committed size over gathered bytes.
  GLOG_CHECK(WriteTail());
  if (pending_.empty()) return STATUS_OK;
  // Readers of the file keep what they opened: no committed byte is overwritten while one is open.
  if (!readersExcluded_) {
    GLOG_CHECK(nodexio::RequireNoReaders(fd_, path_));
    readersExcluded_ = true;
  }
  GLOG_CHECK(SaveOriginals());
  if (jfd_ >= 0) GLOG_CHECK(SyncJournal());
  // Written in order, so a later write over the same bytes wins (writing them all again after a
  // failure gives the same result); neighbours in the file and in the buffer go as one write.
  for (std::size_t i = 0; i < pending_.size();) {
    const Pending& first = pending_[i];
    std::size_t length = first.length;
    for (++i; i < pending_.size() && pending_[i].offset == first.offset + length && pending_[i].at == first.at + length;
         ++i) {
      length += pending_[i].length;
    }
    GLOG_CHECK(nodexio::WriteAt(fd_, path_, first.offset, length, pendingData_.data() + first.at));
  }
  pending_.clear();
  pendingData_.clear();
  pendingCover_.Clear();
  return STATUS_OK;
}

Status NodexJournal::Write(std::uint64_t offset, std::size_t length, const void* data) {
  const std::uint64_t end = offset + length;
  if (offset >= committed_) {
    // Past the committed size: a rollback cuts it off, so its original bytes need no copy in the
    // journal. It goes to the file after anything waiting for the same bytes, gathered with the
    // writes before it while each follows the last.
    if (pendingCover_.Overlaps(offset, end)) GLOG_CHECK(WritePending());
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!tail_.empty() && offset == tailStart_ + tail_.size() && tail_.size() + length <= kTailLimit) {
      tail_.insert(tail_.end(), bytes, bytes + length);
      return STATUS_OK;
    }
    GLOG_CHECK(WriteTail());
    if (length >= kTailLimit) {
      GLOG_CHECK(nodexio::WriteAt(fd_, path_, offset, length, data));
      return STATUS_OK;
    }
    if (tail_.capacity() < kTailLimit) tail_.reserve(kTailLimit);
    tailStart_ = offset;
    tail_.assign(bytes, bytes + length);
    return STATUS_OK;
  }
  const std::uint64_t savedEnd = end < committed_ ? end : committed_;
  for (const auto& gap : saved_.Gaps(offset, savedEnd)) {
    toSave_.push_back(gap);
    toSaveBytes_ += gap.second - gap.first;
    saved_.Add(gap.first, gap.second);
  }
  if (toSaveBytes_ >= kStreamBytes) Stream();
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (pendingData_.capacity() < kPendingLimit + length) pendingData_.reserve(kPendingLimit + 65536);
  pending_.push_back(Pending{offset, pendingData_.size(), length});
  pendingData_.insert(pendingData_.end(), p, p + length);
  pendingCover_.Add(offset, end);
  if (pendingData_.size() >= kPendingLimit) {
    // While a reader has the file open the overwrites keep waiting, in memory, for the commit.
    bool excluded = readersExcluded_;
    if (!excluded) GLOG_CHECK(nodexio::ExcludeReaders(fd_, path_, &excluded));
    readersExcluded_ = excluded;
    if (excluded) GLOG_CHECK(WritePending());
  }
  return STATUS_OK;
}

Status NodexJournal::Read(std::uint64_t offset, std::size_t length, void* buffer) {
  const std::uint64_t end = offset + length;
  const std::uint64_t tailEnd = tailStart_ + tail_.size();
  const bool inTail = !tail_.empty() && offset < tailEnd && tailStart_ < end;
  if (!inTail && !pendingCover_.Overlaps(offset, end)) {
    GLOG_CHECK(nodexio::ReadAt(fd_, path_, offset, length, buffer));
    return STATUS_OK;
  }
  // Bytes that gathered writes or overwrites wait for: the file's bytes with the waiting ones laid
  // over them in order (an index block is read again soon after it was written); an overwrite that
  // meets gathered bytes came after them. A read never writes them: past the committed size the
  // file may not have the bytes yet, and what it lacks there must be waiting.
  std::size_t got = 0;
  GLOG_CHECK(nodexio::ReadAtLeast(fd_, path_, offset, length, 0, buffer, &got));
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (inTail) {
    const std::uint64_t from = std::max(offset, tailStart_);
    const std::uint64_t to = std::min(end, tailEnd);
    std::memcpy(out + (from - offset), tail_.data() + (from - tailStart_), static_cast<std::size_t>(to - from));
  }
  for (const Pending& p : pending_) {
    const std::uint64_t pEnd = p.offset + p.length;
    if (pEnd <= offset || p.offset >= end) continue;
    const std::uint64_t from = p.offset > offset ? p.offset : offset;
    const std::uint64_t to = pEnd < end ? pEnd : end;
    std::memcpy(out + (from - offset), pendingData_.data() + p.at + (from - p.offset),
                static_cast<std::size_t>(to - from));
  }
  // Past the file's end, bytes nothing waits for are missing: the read fails as a short one.
  NodexRanges waiting = pendingCover_;
  if (inTail) waiting.Add(tailStart_, tailEnd);
  for (const auto& [from, to] : waiting.Gaps(offset + got, end)) {
    GLOG_CHECK(nodexio::ReadAt(fd_, path_, from, static_cast<std::size_t>(to - from), out + (from - offset)));
  }
  return STATUS_OK;
}

Status NodexJournal::Commit(std::uint64_t fileSize) {
  GLOG_CHECK(WritePending());
  GLOG_CHECK(nodexio::Sync(fd_, path_));
  if (jfd_ >= 0) {
    // The journal keeps its descriptor until it is gone for good: a delete or folder sync that
    // fails is tried again by the next commit, so no later commit reports success while the
    // journal could still roll the file back.
    if (!journalDeleted_) {
      GLOG_CHECK(nodexio::Delete(JournalName()));
      journalDeleted_ = true;
    }
    GLOG_CHECK(nodexio::SyncFolder(journalPath_));
    CloseJournal();
    journalDeleted_ = false;
  }
  if (readersExcluded_) {
    nodexio::AdmitReaders(fd_);
    readersExcluded_ = false;
  }
  committed_ = fileSize;
  journalEnd_ = 0;
  journalUnsynced_ = false;
  saved_.Clear();
  streamFailed_ = false;
  return STATUS_OK;
}

void NodexJournal::DropNew() {
  if (jfd_ < 0) return;
  CloseJournal();
  (void)nodexio::Delete(JournalName());
}

Status NodexJournal::Abandon() {
  tail_.clear();
  toSave_.clear();
  toSaveBytes_ = 0;
  streamFailed_ = false;
  print_.reset();
  pending_.clear();
  pendingData_.clear();
  pendingCover_.Clear();
  if (jfd_ >= 0 && !named_) {
    // A journal that never had its name was never synced: it goes, and the file is as below.
    CloseJournal();
    (void)nodexio::Delete(freshPath_);
  }
  if (jfd_ < 0) {
    // Nothing committed was overwritten: what was added past the committed size goes.
    if (readersExcluded_) {
      nodexio::AdmitReaders(fd_);
      readersExcluded_ = false;
    }
    std::uint64_t size = 0;
    GLOG_CHECK(nodexio::FileSize(fd_, path_, &size));
    if (size > committed_) GLOG_CHECK(nodexio::Truncate(fd_, path_, committed_));
    return STATUS_OK;
  }
  CloseJournal();
  journalDeleted_ = false;
  bool rolledBack = false;
  bool removed = false;
  // A file never committed (a create given up) is removed rather than left empty. The message of
  // what made the session be given up stays: the rollback's own words are for an open that finds
  // the journal of a stopped program.
  std::string cause;
  (void)GLog_GetMessage(&cause);
  const Status undone = nodexio::RollBack(fd_, path_, &rolledBack, committed_ == 0 ? &removed : nullptr);
  if (undone == STATUS_OK) (void)GLog_SetMessage(cause.c_str());
  GLOG_CHECK(undone);
  if (!rolledBack) {
    // The journal was never synced, so nothing committed was overwritten: what was added goes.
    std::uint64_t size = 0;
    GLOG_CHECK(nodexio::FileSize(fd_, path_, &size));
    if (size > committed_) GLOG_CHECK(nodexio::Truncate(fd_, path_, committed_));
  }
  saved_.Clear();
  if (readersExcluded_) {
    nodexio::AdmitReaders(fd_);
    readersExcluded_ = false;
  }
  return STATUS_OK;
}

// --- Rolling back at open ------------------------------------------------------------------

namespace nodexio {

std::string JournalPath(const std::string& path) { return path + "-journal"; }
std::string FreshJournalPath(const std::string& path) { return JournalPath(path) + ".new"; }

namespace {

// Refuses a journal that cannot be applied to the file beside it: nothing is changed or deleted,
// and the message names both files.
Status RefuseJournal(const std::string& path, const std::string& journal, const char* why) {
  (void)GLog_SetMessage((journal + " " + why + " It was not applied to " + path +
                         ", and both files were left as they are: move the journal away to open the file as it "
                         "is, or put back the copy of the file it was made for.")
                            .c_str());
  return GLOG_TRACE(NODEX_NOT_RECORD_FILE);
}

// The bytes a journal's fingerprint covers: every committed byte, or for a journal of the earlier
// tag the first of them.
bool EarlyTag(const std::uint8_t* header) { return std::memcmp(header, kEarlyTag, sizeof kEarlyTag) == 0; }
std::uint64_t FingerprintBytes(const std::uint8_t* header) {
  const std::uint64_t committed = Get64(header + 8);
  return EarlyTag(header) ? std::min(committed, kEarlyFingerprintBytes) : committed;
}

// Whether the file was overwritten where the journal's whole records from `from` on (up to
// journalEnd) lie, or, with wholeFile, in the bytes its fingerprint covers: *overwritten is true
// when any of those bytes differ.
Status FileLeftOriginals(int fd, const std::string& path, int j, const std::string& journal,
                         const std::uint8_t* header, std::uint64_t journalEnd, std::uint64_t from, bool wholeFile,
                         bool* overwritten) {
  *overwritten = false;
  const std::uint64_t committed = Get64(header + 8);
  std::uint64_t fileSize = 0;
  GLOG_CHECK(FileSize(fd, path, &fileSize));
  if (wholeFile) {
    const std::uint64_t printBytes = FingerprintBytes(header);
    if (fileSize < printBytes) {
      *overwritten = true;
      return STATUS_OK;
    }
    std::uint64_t print = 0;
    GLOG_CHECK(FingerprintOf(fd, path, j, journal, {}, printBytes, EarlyTag(header), &print));
    if (print != Get64(header + 40)) {
      *overwritten = true;
      return STATUS_OK;
    }
  }
  // Records are found from the start: `from` is a record boundary only when reached that way.
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> now;
  for (std::uint64_t at = kRecordsStart; at + kRecordHead <= journalEnd;) {
    std::uint8_t head[kRecordHead];
    GLOG_CHECK(ReadAt(j, journal, at, sizeof head, head));
    const std::uint64_t offset = Get64(head);
    const std::uint32_t length = nodexfmt::Get32(head + 8);
    if (at + kRecordHead + length > journalEnd || offset + length > committed || offset + length < offset) break;
    data.resize(length);
    GLOG_CHECK(ReadAt(j, journal, at + kRecordHead, length, data.data()));
    if (RecordSum(offset, length, data.data()) != nodexfmt::Get32(head + 12)) break;
    if (at >= from) {
      if (offset + length > fileSize) {
        *overwritten = true;
        return STATUS_OK;
      }
      now.resize(length);
      GLOG_CHECK(ReadAt(fd, path, offset, length, now.data()));
      if (now != data) {
        *overwritten = true;
        return STATUS_OK;
      }
    }
    at += kRecordHead + length;
  }
  return STATUS_OK;
}

}  // namespace

namespace {
Status RollBackCore(int fd, const std::string& path, const std::string& journal, bool* rolledBack, bool* removed);
}  // namespace

Status RollBack(int fd, const std::string& path, bool* rolledBack, bool* removed) {
  *rolledBack = false;
  if (removed != nullptr) *removed = false;
  const std::string journal = JournalPath(path);
  const Status st = RollBackCore(fd, path, journal, rolledBack, removed);
  if (st != STATUS_OK && st != NODEX_NOT_RECORD_FILE) {
    // A read or write that failed on the way: the journal stays for the next open.
    std::string cause;
    (void)GLog_GetMessage(&cause);
    (void)GLog_SetMessage((journal + ": the journal of an unfinished save of " + path +
                           " could not be applied and was kept (" + cause + ").")
                              .c_str());
  }
  return st;
}

namespace {

Status RollBackCore(int fd, const std::string& path, const std::string& journal, bool* rolledBack, bool* removed) {
  // O_NONBLOCK: something other than a file under the journal's name (a FIFO) must not block the open.
  const int j = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (j < 0) {
    if (errno == ENOENT) return STATUS_OK;
    if (errno == ELOOP) return RefuseJournal(path, journal, "is a symbolic link, not a journal.");
    return GLOG_TRACE(ErrnoToStatus(errno, journal));
  }
  const std::unique_ptr<int, void (*)(int*)> closer(new int(j), [](int* d) {
    ::close(*d);
    delete d;
  });
  struct stat st;
  if (::fstat(j, &st) != 0) return GLOG_TRACE(ErrnoToStatus(errno, journal));
  if (!S_ISREG(st.st_mode)) return RefuseJournal(path, journal, "is not a file, so it cannot be a journal.");
  const auto journalSize = static_cast<std::uint64_t>(st.st_size);

  // The header and the marks. A read that fails keeps the journal: what it holds is not known.
  std::uint8_t header[kRecordsStart] = {};
  const auto headBytes = static_cast<std::size_t>(std::min<std::uint64_t>(journalSize, kRecordsStart));
  if (headBytes > 0) {
    GLOG_CHECK(ReadAt(j, journal, 0, headBytes, header));
  }
  const std::uint64_t headerSum = Get64(header + 48);
  const bool tagged =
      std::memcmp(header, kTag, sizeof kTag) == 0 || std::memcmp(header, kEarlyTag, sizeof kEarlyTag) == 0;
  const bool whole = journalSize >= kHeaderBytes && tagged && headerSum == Mix(Seed(), header, 48);
  std::uint64_t marked = 0;
  bool anyMark = false;
  for (int m = 0; m < 2; ++m) {
    const std::uint8_t* mark = header + kHeaderBytes + kMarkBytes * m;
    const std::uint64_t end = Get64(mark);
    if (whole && Get64(mark + 8) == MarkSum(headerSum, end) && end >= kRecordsStart) {
      anyMark = true;
      marked = std::max(marked, end);
    }
  }
  FileId id;
  GLOG_CHECK(IdentifyOpen(fd, path, &id));
  const bool ours = Get64(header + 16) == static_cast<std::uint64_t>(id.device) &&
                    Get64(header + 24) == static_cast<std::uint64_t>(id.inode) && Get64(header + 32) == BirthTime(fd);
  // A journal takes its name only once its header is synced: one whose header is cut short, zeroed
  // or does not check was damaged since, and what it held (and so whether the file beside it is
  // whole) is not known.
  if (!whole) {
    return RefuseJournal(path, journal,
                         "cannot be read as a journal (its header is cut short or damaged), so whether the file beside "
                         "it is whole is not known.");
  }
  if (!anyMark) {
    // Never marked as synced: nothing of the file was overwritten on its account. The header and
    // the marks are written in one write, so a whole header cut off inside its marks is damage; and
    // when the file's bytes are no longer the ones the journal was made from, either the journal
    // was synced and its mark is what was damaged, or another copy was put in the file's place.
    if (ours) {
      if (journalSize < kRecordsStart) return RefuseJournal(path, journal, "is damaged (it is cut inside its marks).");
      bool overwritten = false;
      GLOG_CHECK(FileLeftOriginals(fd, path, j, journal, header, journalSize, kRecordsStart, true, &overwritten));
      if (overwritten) {
        return RefuseJournal(path, journal,
                             "is damaged (its mark is unreadable), or the file beside it is not the copy it was made "
                             "for.");
      }
    }
    GLOG_CHECK(Delete(journal));
    GLOG_CHECK(SyncFolder(journal));
    return STATUS_OK;
  }

  // A journal made for another file under this name (the file was replaced or copied since, or is
  // not the one the journal was made for) is never applied.
  if (!ours) return RefuseJournal(path, journal, "was made for another file of the same name.");
  const std::uint64_t committed = Get64(header + 8);
  std::uint64_t fileSize = 0;
  GLOG_CHECK(FileSize(fd, path, &fileSize));
  if (fileSize < committed) return RefuseJournal(path, journal, "was made for a longer file of the same name.");
  if (journalSize < marked) return RefuseJournal(path, journal, "is damaged (it is shorter than it was made).");

  // First pass: every record before the mark must be whole; whole records after it are applied too
  // (their bytes are the committed ones), the first one cut short ends the journal. The file's
  // bytes with the records laid over them must be the ones the journal was made from: a file that
  // differs anywhere else is another state of the table (a copy put in its place), not the one
  // this journal can bring back.
  std::vector<SavedRange> saved;
  std::vector<std::uint8_t> data;
  std::uint64_t at = kRecordsStart;
  for (;;) {
    std::uint8_t head[kRecordHead];
    bool ok = at + kRecordHead <= journalSize;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    if (ok) {
      GLOG_CHECK(ReadAt(j, journal, at, sizeof head, head));
      offset = Get64(head);
      length = nodexfmt::Get32(head + 8);
      ok = at + kRecordHead + length <= journalSize && offset + length <= committed && offset + length >= offset;
    }
    if (ok) {
      data.resize(length);
      GLOG_CHECK(ReadAt(j, journal, at + kRecordHead, length, data.data()));
      ok = RecordSum(offset, length, data.data()) == nodexfmt::Get32(head + 12);
    }
    if (!ok) {
      if (at < marked) return RefuseJournal(path, journal, "is damaged (a record it synced does not check).");
      break;
    }
    saved.push_back({offset, length, at});
    at += kRecordHead + length;
  }
  std::stable_sort(saved.begin(), saved.end(),
                   [](const SavedRange& a, const SavedRange& b) { return a.offset < b.offset; });
  std::uint64_t print = 0;
  GLOG_CHECK(FingerprintOf(fd, path, j, journal, saved, FingerprintBytes(header), EarlyTag(header), &print));
  if (print != Get64(header + 40)) {
    return RefuseJournal(path, journal,
                         "does not match the file beside it (the file holds other data than the copy the journal was "
                         "made for: another copy was put in its place, or the file was changed since).");
  }
  const std::uint64_t recordsEnd = at;
  // Nothing a record after the mark covers was overwritten yet (its overwrite waits for the mark):
  // file bytes that differ there belong to another state of the file, put in place since.
  if (recordsEnd > marked) {
    bool overwritten = false;
    GLOG_CHECK(FileLeftOriginals(fd, path, j, journal, header, recordsEnd, marked, false, &overwritten));
    if (overwritten) {
      return RefuseJournal(path, journal, "does not match the file beside it (the file was changed since).");
    }
  }

  // Second pass: the original bytes go back (never under a reader's feet).
  bool excluded = false;
  GLOG_CHECK(ExcludeReaders(fd, path, &excluded));
  if (!excluded) {
    (void)GLog_SetMessage((path + " is open for reading in another program, so its unfinished save cannot be undone "
                                  "now; open it again once it is closed there.")
                              .c_str());
    return GLOG_TRACE(NODEX_FILE_ACCESS_DENIED);
  }
  const std::unique_ptr<int, void (*)(int*)> admit(new int(fd), [](int* d) {
    AdmitReaders(*d);
    delete d;
  });
  for (at = kRecordsStart; at < recordsEnd;) {
    std::uint8_t head[kRecordHead];
    GLOG_CHECK(ReadAt(j, journal, at, sizeof head, head));
    const std::uint64_t offset = Get64(head);
    const std::uint32_t length = nodexfmt::Get32(head + 8);
    data.resize(length);
    GLOG_CHECK(ReadAt(j, journal, at + kRecordHead, length, data.data()));
    if (RecordSum(offset, length, data.data()) != nodexfmt::Get32(head + 12)) {
      return RefuseJournal(path, journal, "changed while it was being applied.");
    }
    GLOG_CHECK(WriteAt(fd, path, offset, length, data.data()));
    at += kRecordHead + length;
  }
  if (committed == 0 && removed != nullptr) {
    // A file whose creation never finished: it goes first, then its journal (the order keeps a stop
    // in between from leaving an empty file without a journal to say what it is).
    GLOG_CHECK(Delete(path));
    GLOG_CHECK(Delete(journal));
    GLOG_CHECK(SyncFolder(journal));
    *removed = true;
    *rolledBack = true;
    (void)GLog_SetMessage((path + " was being created when a program stopped; the unfinished file was removed.").c_str());
    return STATUS_OK;
  }
  if (fileSize > committed) GLOG_CHECK(Truncate(fd, path, committed));
  GLOG_CHECK(Sync(fd, path));
  *rolledBack = true;
  GLOG_CHECK(Delete(journal));
  GLOG_CHECK(SyncFolder(journal));
  return STATUS_OK;
}

}  // namespace

Status RollBackBeforeReading(const std::string& path) {
  const std::string journal = JournalPath(path);
  if (::access(journal.c_str(), F_OK) != 0) return STATUS_OK;
  int fd = -1;
  FileId id;
  std::uint64_t size = 0;
  bool notWritable = false;
  const Status opened = OpenExisting(path, true, &fd, &id, &size, &notWritable);
  if (opened != STATUS_OK) {
    if (opened == NODEX_FILE_NOT_FOUND) return GLOG_TRACE(opened);
    int rfd = -1;
    bool held = false;
    const Status reading = OpenExisting(path, false, &rfd, &id, &size, &notWritable);
    if (reading == STATUS_OK) {
      (void)HeldByWriter(rfd, path, &held);
      (void)Close(rfd, path);
    } else if (reading == NODEX_FILE_ACCESS_DENIED) {
      held = true;  // a save holds the file while it overwrites
    }
    if (held) {
      SetJournalMessage(path, "the file is being saved by another program; open it again when the save is over.");
      return GLOG_TRACE(NODEX_FILE_ACCESS_DENIED);
    }
    SetJournalMessage(path, "a save of the file was not finished, and the file cannot be opened for writing to "
                            "undo it.");
    return GLOG_TRACE(NODEX_NOT_RECORD_FILE);
  }
  bool rolledBack = false;
  bool removed = false;
  const Status st = RollBack(fd, path, &rolledBack, &removed);
  const Status closed = Close(fd, path);
  GLOG_CHECK(st);
  GLOG_CHECK(closed);
  if (removed) return GLOG_TRACE(NODEX_FILE_NOT_FOUND);
  return STATUS_OK;
}

}  // namespace nodexio
