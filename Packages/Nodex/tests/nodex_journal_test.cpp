// The journal under faults: a commit whose journal cannot be deleted is never reported as done, a
// hot journal that cannot be read or does not check is kept and never applied, and only a regular
// file is taken for a journal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Nodex/tests/nodex_stopio.h"
#include "Nodex/tests/nodex_testutil.h"

namespace {

using namespace nodextest;

class NodexJournalTest : public NodexTest {
 protected:
  // A committed file: subfile 3 with 30 components.
  std::string MakeOld(const std::string& name) {
    const std::string path = Path(name);
    NodexHandle h = NODEX_NO_FILE;
    EXPECT_EQ(GNodex_Create(path, &h), STATUS_OK);
    for (int c = 0; c < 30; ++c) EXPECT_EQ(GNodex_WriteComponent(h, 3, c, Bytes(40 + 9 * c, c)), STATUS_OK);
    EXPECT_EQ(GNodex_Close(&h), STATUS_OK);
    return path;
  }
  // Leaves path as a stop in the middle of the overwrites of a save leaves it (a child process
  // overwrites, then ends without a commit).
  static void Tear(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
      NodexHandle h = NODEX_NO_FILE;
      if (GNodex_Open(path, 0, &h) != STATUS_OK) ::_exit(1);
      for (int c = 0; c < 30; ++c) (void)GNodex_WriteComponent(h, 3, c, Bytes(12, c + 5));
      const bool ok = GNodex_SetCacheBudget(100001) == STATUS_OK && GNodex_WritePendingForTest(h) == STATUS_OK;
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::access(nodexio::JournalPath(path).c_str(), F_OK), 0);
  }
  bool Same(const std::string& a, const std::string& b) {
    bool same = false;
    EXPECT_EQ(GNodex_CompareFiles(a, b, &same), STATUS_OK);
    return same;
  }
  static bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
};

// A journal that cannot be deleted at the commit (a failing disk, a file system turned read-only)
// fails the close and keeps the file open; the retried close deletes it, and only then reports
// success. A new file as well as a changed one.
TEST_F(NodexJournalTest, ACommitWhoseJournalIsNotDeletedIsNeverReportedAsDone) {
  for (const bool isNew : {false, true}) {
    for (const int error : {EIO, EROFS}) {
      const std::string what = std::string(isNew ? "new file" : "changed file") + (error == EIO ? ", EIO" : ", EROFS");
      const std::string name = std::string(isNew ? "new" : "old") + std::to_string(error) + ".rf";
      const std::string path = isNew ? Path(name) : MakeOld(name);
      NodexHandle h = NODEX_NO_FILE;
      if (isNew) {
        ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
      } else {
        ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
      }
      for (int c = 0; c < 30; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 3, c, Bytes(200 + c, 90 + c)), STATUS_OK);
      FaultyIo io;
      io.failUnlinks = 1;
      io.unlinkErrno = error;
      IoScope scope(&io);
      EXPECT_NE(GNodex_Close(&h), STATUS_OK) << what;
      ASSERT_NE(h, NODEX_NO_FILE) << what;
      EXPECT_TRUE(Exists(nodexio::JournalPath(path))) << what;
      ASSERT_EQ(GNodex_Close(&h), STATUS_OK) << what;
      EXPECT_FALSE(Exists(nodexio::JournalPath(path))) << what << ": a close reported success with the journal left";
      ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK) << what;
      NodexComponent c;
      for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(GNodex_ReadComponent(h, 3, i, &c), STATUS_OK) << what;
        EXPECT_TRUE(SameBytes(c, Bytes(200 + i, 90 + i))) << what << ": component " << i << " was rolled back";
      }
      ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
    }
  }
}

// One failed or short read of a hot journal at open fails the open with the journal named; the
// journal and the torn file stay as they are, and an open once the fault is gone rolls back.
TEST_F(NodexJournalTest, AHotJournalThatCannotBeReadIsKept) {
  const std::string oldPath = MakeOld("old.rf");
  const std::string work = Path("work.rf");
  for (const bool shortRead : {false, true}) {
    for (const int mode : {NODEX_OPEN_READ_ONLY, 0}) {
      for (int fault = 0; fault < 3; ++fault) {
        const std::string what = std::string(shortRead ? "short read " : "EIO at read ") + std::to_string(fault) +
                                 (mode == 0 ? " opening for update" : " opening for reading");
        CopyFile(oldPath, work);
        Tear(work);
        const std::string torn = testenv::ReadFile(work);
        const std::string journal = testenv::ReadFile(nodexio::JournalPath(work));
        StopIo io;
        io.readFaultAt = fault;
        io.shortRead = shortRead;
        NodexHandle h = NODEX_NO_FILE;
        GNodex_SetIoForTest(&io);
        const Status st = GNodex_Open(work, mode, &h);
        GNodex_SetIoForTest(nullptr);
        ASSERT_NE(st, STATUS_OK) << what;
        EXPECT_EQ(h, NODEX_NO_FILE);
        EXPECT_NE(PendingMessage().find(nodexio::JournalPath(work)), std::string::npos) << what;
        EXPECT_EQ(testenv::ReadFile(work), torn) << what;
        ASSERT_TRUE(Exists(nodexio::JournalPath(work))) << what << ": the journal was deleted";
        EXPECT_EQ(testenv::ReadFile(nodexio::JournalPath(work)), journal) << what;
        EXPECT_TRUE(Same(work, oldPath)) << what << ": not rolled back once the fault is gone";
        EXPECT_FALSE(Exists(nodexio::JournalPath(work))) << what;
      }
    }
  }
}

// A journal damaged after it was synced, or one that does not belong to the file beside it, is
// never applied: the open fails with both files named, and both stay as they are.
TEST_F(NodexJournalTest, ADamagedOrForeignJournalIsNeverApplied) {
  const std::string oldPath = MakeOld("old.rf");
  const std::string otherPath = Path("other.rf");
  {
    NodexHandle h = NODEX_NO_FILE;
    ASSERT_EQ(GNodex_Create(otherPath, &h), STATUS_OK);
    for (int c = 0; c < 5; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 2, c, Bytes(70, c)), STATUS_OK);
    ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  }
  // A later state of the same table, saved in full: one component rewritten in its place, so that
  // its header, free list, directory and index are the old ones.
  const std::string newerPath = Path("newer.rf");
  CopyFile(oldPath, newerPath);
  {
    NodexHandle h = NODEX_NO_FILE;
    ASSERT_EQ(GNodex_Open(newerPath, 0, &h), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(h, 3, 29, Bytes(40 + 9 * 29, 77)), STATUS_OK);
    ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
    const std::string older = testenv::ReadFile(oldPath), newer = testenv::ReadFile(newerPath);
    ASSERT_EQ(older.size(), newer.size());
    ASSERT_EQ(older.substr(0, 992), newer.substr(0, 992));
    ASSERT_NE(older, newer);
  }
  const std::string work = Path("work.rf");
  const std::string journalPath = nodexio::JournalPath(work);
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  auto flip = [&](std::size_t at) {
    std::string j = testenv::ReadFile(journalPath);
    ASSERT_LT(at, j.size());
    j[at] = static_cast<char>(j[at] ^ 0x20);
    testenv::WriteFile(journalPath, j);
  };
  auto journalSize = [&]() { return testenv::ReadFile(journalPath).size(); };
  const Case cases[] = {
      {"a byte of the header", [&] { flip(9); }},
      {"the check sum of the header", [&] { flip(50); }},
      {"a record's offset", [&] { flip(88); }},
      {"a record's length", [&] { flip(88 + 9); }},
      {"a record's bytes", [&] { flip(88 + 20); }},
      {"the last record's bytes", [&] { flip(journalSize() - 1); }},
      {"the journal cut short", [&] { ASSERT_EQ(::truncate(journalPath.c_str(), static_cast<off_t>(journalSize() - 5)), 0); }},
      {"the journal cut to its header", [&] { ASSERT_EQ(::truncate(journalPath.c_str(), 88), 0); }},
      // The mark that says the records were synced, damaged: the file's bytes show that they were.
      {"the mark's journal end", [&] { flip(56); }},
      {"the mark's check sum", [&] { flip(64); }},
      {"the journal cut inside its marks", [&] { ASSERT_EQ(::truncate(journalPath.c_str(), 60), 0); }},
      {"the journal cut before its first record", [&] { ASSERT_EQ(::truncate(journalPath.c_str(), 80), 0); }},
      {"another table copied in place", [&] { testenv::WriteFile(work, testenv::ReadFile(otherPath)); }},
      {"a newer copy of the table copied in place", [&] { testenv::WriteFile(work, testenv::ReadFile(newerPath)); }},
      // A journal takes its name only with a whole header: one without is damage, never a stop.
      {"the journal cut to nothing", [&] { ASSERT_EQ(::truncate(journalPath.c_str(), 0), 0); }},
      {"the journal cut inside its header", [&] { ASSERT_EQ(::truncate(journalPath.c_str(), 40), 0); }},
      {"the journal zeroed", [&] { testenv::WriteFile(journalPath, std::string(journalSize(), '\0')); }},
      {"the file cut short", [&] { ASSERT_EQ(::truncate(work.c_str(), 500), 0); }},
      {"a copy of the torn file under the name", [&] {
         const std::string torn = testenv::ReadFile(work);
         ASSERT_EQ(::unlink(work.c_str()), 0);
         testenv::WriteFile(work, torn);
       }},
  };
  for (const Case& c : cases) {
    CopyFile(oldPath, work);
    Tear(work);
    c.damage();
    const std::string file = testenv::ReadFile(work);
    const std::string journal = testenv::ReadFile(journalPath);
    for (const int mode : {NODEX_OPEN_READ_ONLY, 0}) {
      NodexHandle h = NODEX_NO_FILE;
      EXPECT_EQ(GNodex_Open(work, mode, &h), NODEX_NOT_RECORD_FILE) << c.name;
      if (h != NODEX_NO_FILE) (void)GNodex_Discard(&h);
      const std::string message = PendingMessage();
      EXPECT_NE(message.find(journalPath), std::string::npos) << c.name << ": " << message;
      EXPECT_NE(message.find(work + ","), std::string::npos) << c.name << ": " << message;
      EXPECT_EQ(testenv::ReadFile(work), file) << c.name;
      ASSERT_TRUE(Exists(journalPath)) << c.name;
      EXPECT_EQ(testenv::ReadFile(journalPath), journal) << c.name;
    }
  }
  // Put back, the journal is applied as before.
  CopyFile(oldPath, work);
  Tear(work);
  EXPECT_TRUE(Same(work, oldPath));
}

// Only a regular file is taken for a journal: a FIFO (or a folder) under the journal's name never
// blocks an open, is never written to or deleted, and the open names it.
TEST_F(NodexJournalTest, OnlyARegularFileIsTakenForAJournal) {
  const std::string path = MakeOld("fifo.rf");
  const std::string journal = nodexio::JournalPath(path);
  for (const bool fifo : {true, false}) {
    ASSERT_EQ(fifo ? ::mkfifo(journal.c_str(), 0600) : ::mkdir(journal.c_str(), 0700), 0);
    for (const int mode : {NODEX_OPEN_READ_ONLY, 0}) {
      NodexHandle h = NODEX_NO_FILE;
      EXPECT_EQ(GNodex_Open(path, mode, &h), NODEX_NOT_RECORD_FILE) << fifo;
      EXPECT_NE(PendingMessage().find(journal), std::string::npos);
    }
    bool isRecordFile = true;
    EXPECT_EQ(GNodex_IsRecordFile(path, &isRecordFile), NODEX_NOT_RECORD_FILE);
    struct stat st;
    ASSERT_EQ(::lstat(journal.c_str(), &st), 0);
    EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
    ASSERT_EQ(fifo ? ::unlink(journal.c_str()) : ::rmdir(journal.c_str()), 0);
  }
  // One made while the file is open is not written through either: the save is refused.
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
  for (int c = 0; c < 30; ++c) (void)GNodex_WriteComponent(h, 3, c, Bytes(20, c));
  EXPECT_EQ(GNodex_Close(&h), NODEX_FILE_EXISTS);
  EXPECT_NE(PendingMessage().find(journal), std::string::npos);
  ASSERT_EQ(GNodex_Discard(&h), STATUS_OK);
  ASSERT_EQ(::unlink(journal.c_str()), 0);
}

// A create stopped before its first commit leaves nothing behind once the file is next opened.
TEST_F(NodexJournalTest, AnUnfinishedCreateIsRemovedAtTheNextOpen) {
  const std::string path = Path("unfinished.rf");
  const pid_t child = ::fork();
  if (child == 0) {
    NodexHandle h = NODEX_NO_FILE;
    if (GNodex_Create(path, &h) != STATUS_OK) ::_exit(1);
    for (int c = 0; c < 30; ++c) (void)GNodex_WriteComponent(h, 3, c, Bytes(300, c));
    ::_exit(GNodex_SetCacheBudget(100001) == STATUS_OK ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(Exists(path));
  NodexHandle h = NODEX_NO_FILE;
  EXPECT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), NODEX_FILE_NOT_FOUND);
  EXPECT_NE(PendingMessage().find(path), std::string::npos);
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(nodexio::JournalPath(path)));
  ASSERT_EQ(GNodex_Create(path, &h), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// A program reading the file while another saves it keeps reading what it opened: the save waits
// (its close fails, the changes kept, and succeeds once the reader closed), and a reader never
// opens while a save overwrites.
TEST_F(NodexJournalTest, AReaderBesideASaveReadsOnlyWhatItOpened) {
  const std::string path = MakeOld("shared.rf");
  int toReader[2];
  int toWriter[2];
  ASSERT_EQ(::pipe(toReader), 0);
  ASSERT_EQ(::pipe(toWriter), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The reader: opens, reads everything, lets the writer save, reads everything again.
    auto readAll = [&](NodexHandle h) {
      NodexComponent c;
      for (int i = 0; i < 30; ++i) {
        if (GNodex_ReadComponent(h, 3, i, &c) != STATUS_OK || !SameBytes(c, Bytes(40 + 9 * i, i))) return false;
      }
      return true;
    };
    NodexHandle h = NODEX_NO_FILE;
    bool ok = GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h) == STATUS_OK && readAll(h);
    char go = ok ? 'r' : 'x';
    (void)!::write(toWriter[1], &go, 1);
    (void)!::read(toReader[0], &go, 1);  // the writer tried to save
    ok = ok && readAll(h) && GNodex_Close(&h) == STATUS_OK;
    go = ok ? 'c' : 'x';
    (void)!::write(toWriter[1], &go, 1);
    ::_exit(ok ? 0 : 1);
  }
  char got = 0;
  ASSERT_EQ(::read(toWriter[0], &got, 1), 1);
  ASSERT_EQ(got, 'r');
  NodexHandle w = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &w), STATUS_OK);
  for (int c = 0; c < 30; ++c) ASSERT_EQ(GNodex_WriteComponent(w, 3, c, Bytes(40 + 9 * c, 100 + c)), STATUS_OK);
  EXPECT_EQ(GNodex_Close(&w), NODEX_FILE_ACCESS_DENIED);
  EXPECT_NE(PendingMessage().find(path), std::string::npos);
  ASSERT_NE(w, NODEX_NO_FILE);
  got = 'g';
  ASSERT_EQ(::write(toReader[1], &got, 1), 1);
  ASSERT_EQ(::read(toWriter[0], &got, 1), 1);
  EXPECT_EQ(got, 'c') << "the reader read bytes it did not open";
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toReader[0], toReader[1], toWriter[0], toWriter[1]}) ::close(fd);

  // The reader gone, the save goes through; in the middle of its overwrites no reader opens.
  ASSERT_EQ(GNodex_WritePendingForTest(w), STATUS_OK);
  NodexHandle r = NODEX_NO_FILE;
  EXPECT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &r), NODEX_FILE_ACCESS_DENIED);
  EXPECT_NE(PendingMessage().find(path), std::string::npos);
  ASSERT_EQ(GNodex_Close(&w), STATUS_OK);
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &r), STATUS_OK);
  NodexComponent c;
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(GNodex_ReadComponent(r, 3, i, &c), STATUS_OK);
    EXPECT_TRUE(SameBytes(c, Bytes(40 + 9 * i, 100 + i))) << i;
  }
  ASSERT_EQ(GNodex_Close(&r), STATUS_OK);
}

// A reader opened while a writer beside it had added to the file keeps reading once the writer
// gives up its save and cuts the file back: reading ahead takes the bytes that are there.
TEST_F(NodexJournalTest, AReaderKeepsReadingAfterAWriterBesideItGivesUp) {
  const std::string path = MakeOld("grown.rf");
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  NodexHandle w = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &w), STATUS_OK);
  // Written back past the end, more than the writes gathered there in memory take at once.
  for (int c = 0; c < 30; ++c) ASSERT_EQ(GNodex_WriteComponent(w, 4, c, Bytes(50000, c)), STATUS_OK);
  ASSERT_EQ(GNodex_SetCacheBudget(NODEX_CACHE_START_BUDGET + 1), STATUS_OK);
  struct stat grown {};
  ASSERT_EQ(::stat(path.c_str(), &grown), 0);
  ASSERT_GT(grown.st_size, before.st_size + 50000);
  NodexHandle r = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &r), STATUS_OK);
  ASSERT_EQ(GNodex_Discard(&w), STATUS_OK);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size);
  NodexComponent c;
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(GNodex_ReadComponent(r, 3, i, &c), STATUS_OK) << i;
    EXPECT_TRUE(SameBytes(c, Bytes(40 + 9 * i, i))) << i;
  }
  ASSERT_EQ(GNodex_Close(&r), STATUS_OK);
}

// A work copy opened without a journal: its write-backs go straight into the file with no journal
// beside it, and the close leaves every change in the file.
TEST_F(NodexJournalTest, AFileOpenedWithoutAJournalTakesItsChangesStraight) {
  const std::string path = MakeOld("work.rf");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_NO_JOURNAL, &h), STATUS_OK);
  for (int c = 0; c < 30; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 3, c, Bytes(12, c + 5)), STATUS_OK);
  ASSERT_EQ(GNodex_SetCacheBudget(100001), STATUS_OK);  // writes every change back
  ASSERT_EQ(GNodex_WritePendingForTest(h), STATUS_OK);
  EXPECT_FALSE(Exists(nodexio::JournalPath(path)));
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_FALSE(Exists(nodexio::JournalPath(path)));
  NodexHandle r = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &r), STATUS_OK);
  for (int c = 0; c < 30; ++c) {
    NodexComponent read;
    ASSERT_EQ(GNodex_ReadComponent(r, 3, c, &read), STATUS_OK);
    EXPECT_TRUE(SameBytes(read, Bytes(12, c + 5))) << c;
  }
  ASSERT_EQ(GNodex_Close(&r), STATUS_OK);
}

}  // namespace

namespace {

// Writes past the committed size are gathered in memory; reads see them, with the overwrites
// made after them laid over them, and the commit leaves the file as the writes made in their
// order would. Each step's read is checked against a plain copy of the file written step by step.
TEST_F(NodexJournalTest, GatheredWritesPastTheCommittedSizeReadAndLandInTheirOrder) {
  const std::string path = Path("gathered.bin");
  std::vector<std::uint8_t> model(4096, 7);
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, model.data(), model.size()), static_cast<ssize_t>(model.size()));
    ::close(fd);
  }
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  {
    NodexJournal journal;
    ASSERT_EQ(journal.Attach(fd, path, model.size()), STATUS_OK);
    struct Step {
      std::uint64_t offset;
      std::size_t length;
      std::uint8_t fill;
    };
    // Past the end in order (gathered), an overwrite reaching over gathered bytes, a write back
    // over earlier gathered bytes, one more than the gathering takes, and a write after that.
    const std::vector<Step> steps = {{4096, 1000, 1},   {5096, 3000, 2},       {4000, 600, 3},
                                     {4500, 200, 4},    {8096, 1u << 20, 5},   {8096 + (1u << 20), 50, 6},
                                     {6000, 10, 8}};
    for (const Step& step : steps) {
      SCOPED_TRACE(step.fill);
      const std::vector<std::uint8_t> bytes(step.length, step.fill);
      ASSERT_EQ(journal.Write(step.offset, step.length, bytes.data()), STATUS_OK);
      if (model.size() < step.offset + step.length) model.resize(step.offset + step.length, 0);
      std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<std::ptrdiff_t>(step.offset));
      std::vector<std::uint8_t> read(model.size());
      ASSERT_EQ(journal.Read(0, read.size(), read.data()), STATUS_OK);
      EXPECT_TRUE(read == model);
    }
    ASSERT_EQ(journal.Commit(model.size()), STATUS_OK);
  }
  ::close(fd);
  const std::string file = testenv::ReadFile(path);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), model.begin(), model.end(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

// A journal is made under a fresh name and takes its own only when its header and first records
// are synced: a save stopped before leaves no journal (the file untouched and opened as it is), and
// the next save of the file removes what it left.
TEST_F(NodexJournalTest, AJournalStoppedBeforeItHasItsNameIsNoJournal) {
  const std::string oldPath = MakeOld("old.rf");
  const std::string work = Path("work.rf");
  CopyFile(oldPath, work);
  const std::string fresh = nodexio::FreshJournalPath(work);
  // Stops at the first write to the journal under its fresh name.
  class StopAtFreshJournal : public NodexIo {
   public:
    ssize_t Pwrite(int fd, const void* data, std::size_t length, off_t offset) override {
      char target[4096] = {};
      const std::string link = "/proc/self/fd/" + std::to_string(fd);
      const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
      const std::string name(target, n > 0 ? static_cast<std::size_t>(n) : 0);
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0) ::_exit(0);
      return NodexIo::Pwrite(fd, data, length, offset);
    }
  };
  const pid_t child = ::fork();
  if (child == 0) {
    StopAtFreshJournal io;
    GNodex_SetIoForTest(&io);
    NodexHandle h = NODEX_NO_FILE;
    if (GNodex_Open(work, 0, &h) != STATUS_OK) ::_exit(1);
    for (int c = 0; c < 30; ++c) (void)GNodex_WriteComponent(h, 3, c, Bytes(12, c + 5));
    (void)GNodex_Close(&h);
    ::_exit(2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not reach its journal";
  EXPECT_TRUE(Exists(fresh));
  EXPECT_FALSE(Exists(nodexio::JournalPath(work)));
  EXPECT_TRUE(Same(work, oldPath));
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(work, 0, &h), STATUS_OK);
  for (int c = 0; c < 30; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 3, c, Bytes(12, c + 5)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_FALSE(Exists(fresh));
  EXPECT_FALSE(Exists(nodexio::JournalPath(work)));
  ASSERT_EQ(GNodex_Open(work, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  NodexComponent c;
  ASSERT_EQ(GNodex_ReadComponent(h, 3, 7, &c), STATUS_OK);
  EXPECT_TRUE(SameBytes(c, Bytes(12, 12)));
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// A journal of the earlier format (its fingerprint covers the file's first 992 committed bytes),
// as a program before this one left it when it stopped, is still applied, and refused when those
// bytes are another file's.
TEST_F(NodexJournalTest, AJournalOfTheEarlierFormatIsStillApplied) {
  auto mix = [](std::uint64_t h, const std::uint8_t* p, std::size_t n) {
    constexpr std::uint64_t kPrime = 0x100000001B3ull;
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      h = (h ^ w) * kPrime;
      h ^= h >> 29;
    }
    while (n-- > 0) h = (h ^ *p++) * kPrime;
    return h;
  };
  constexpr std::uint64_t kSeed = 0xCBF29CE484222325ull;
  auto put64 = [](std::string* s, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) (*s)[at + i] = static_cast<char>(v >> (8 * i));
  };
  auto get64 = [](const std::string& s, std::size_t at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[at + i]);
    return v;
  };
  const std::string oldPath = MakeOld("old.rf");
  const std::string otherPath = Path("other.rf");
  CopyFile(oldPath, otherPath);
  {
    NodexHandle h = NODEX_NO_FILE;
    ASSERT_EQ(GNodex_Open(otherPath, 0, &h), STATUS_OK);
    ASSERT_EQ(GNodex_WriteComponent(h, 5, 0, Bytes(50, 1)), STATUS_OK);  // a directory of its own
    ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  }
  const std::string work = Path("work.rf");
  const std::string journalPath = nodexio::JournalPath(work);
  // The journal of a torn save rewritten in the earlier format: its tag, its fingerprint over the
  // first committed bytes, its check sum and marks.
  auto tearEarly = [&] {
    CopyFile(oldPath, work);
    Tear(work);
    std::string j = testenv::ReadFile(journalPath);
    const std::string committed = testenv::ReadFile(oldPath);
    ASSERT_EQ(get64(j, 8), committed.size());
    j[7] = '2';
    const std::size_t n = std::min<std::size_t>(committed.size(), 992);
    put64(&j, 40, mix(kSeed ^ n, reinterpret_cast<const std::uint8_t*>(committed.data()), n));
    const std::uint64_t sum = mix(kSeed, reinterpret_cast<const std::uint8_t*>(j.data()), 48);
    put64(&j, 48, sum);
    for (const std::size_t mark : {std::size_t{56}, std::size_t{72}}) {
      const std::uint64_t end = get64(j, mark);
      if (end < 88) continue;
      std::uint8_t bytes[8];
      for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(end >> (8 * i));
      put64(&j, mark + 8, mix(mix(kSeed, bytes, 8), reinterpret_cast<const std::uint8_t*>(&sum), 8));
    }
    testenv::WriteFile(journalPath, j);
  };
  tearEarly();
  EXPECT_TRUE(Same(work, oldPath)) << PendingMessage();
  EXPECT_FALSE(Exists(journalPath));
  // Its first bytes another file's: refused, both kept.
  tearEarly();
  testenv::WriteFile(work, testenv::ReadFile(otherPath));
  NodexHandle h = NODEX_NO_FILE;
  EXPECT_EQ(GNodex_Open(work, 0, &h), NODEX_NOT_RECORD_FILE);
  EXPECT_TRUE(Exists(journalPath));
}

}  // namespace

namespace {

// A commit that keeps the file open: a process killed after it (no close) leaves the committed
// state, with no journal; a discard after it goes back to it, not to the open; the file stays
// locked against other writers; a commit with nothing written since the last one writes and
// syncs nothing; a read-only file is refused.
TEST_F(NodexJournalTest, ACommitKeepsTheFileOpenAndIsWhatAKillOrADiscardLeaves) {
  const std::string path = MakeOld("work.rf");
  const pid_t child = ::fork();
  if (child == 0) {
    NodexHandle h = NODEX_NO_FILE;
    if (GNodex_Open(path, 0, &h) != STATUS_OK) ::_exit(1);
    for (int c = 0; c < 30; ++c) {
      if (GNodex_WriteComponent(h, 3, c, Bytes(70, c + 7)) != STATUS_OK) ::_exit(1);
    }
    if (GNodex_WriteComponent(h, 4, 0, Bytes(20000, 3)) != STATUS_OK || GNodex_Commit(h) != STATUS_OK) ::_exit(1);
    // Changed after the commit and never committed.
    (void)GNodex_WriteComponent(h, 3, 0, Bytes(900, 1));
    (void)GNodex_SetCacheBudget(100001);
    (void)GNodex_WritePendingForTest(h);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed before its kill: " << status;
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  EXPECT_FALSE(Exists(nodexio::JournalPath(path)));
  for (int c = 0; c < 30; ++c) {
    NodexComponent read;
    ASSERT_EQ(GNodex_ReadComponent(h, 3, c, &read), STATUS_OK);
    EXPECT_TRUE(SameBytes(read, Bytes(70, c + 7))) << c;
  }
  NodexComponent big;
  ASSERT_EQ(GNodex_ReadComponent(h, 4, 0, &big), STATUS_OK);
  EXPECT_TRUE(SameBytes(big, Bytes(20000, 3)));

  // Committed, changed again, discarded: the second commit's state is what opens.
  ASSERT_EQ(GNodex_WriteComponent(h, 3, 1, Bytes(33, 2)), STATUS_OK);
  ASSERT_EQ(GNodex_Commit(h), STATUS_OK);
  NodexHandle other = NODEX_NO_FILE;
  EXPECT_NE(GNodex_Open(path, 0, &other), STATUS_OK) << "a second writer opens beside the commit";
  ASSERT_EQ(GNodex_WriteComponent(h, 3, 1, Bytes(5000, 9)), STATUS_OK);
  ASSERT_EQ(GNodex_WriteComponent(h, 3, 40, Bytes(100, 9)), STATUS_OK);
  ASSERT_EQ(GNodex_SetCacheBudget(100002), STATUS_OK);
  ASSERT_EQ(GNodex_WritePendingForTest(h), STATUS_OK);
  ASSERT_EQ(GNodex_Discard(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  NodexComponent one;
  ASSERT_EQ(GNodex_ReadComponent(h, 3, 1, &one), STATUS_OK);
  EXPECT_TRUE(SameBytes(one, Bytes(33, 2)));
  std::int32_t count = 0;
  ASSERT_EQ(GNodex_GetComponentCount(h, 3, &count), STATUS_OK);
  EXPECT_EQ(count, 30);

  // Reads alone, then a commit: nothing reaches the disk.
  FaultyIo io;
  {
    IoScope scope(&io);
    for (int c = 0; c < 30; ++c) {
      NodexComponent read;
      ASSERT_EQ(GNodex_ReadComponent(h, 3, c, &read), STATUS_OK);
    }
    ASSERT_EQ(GNodex_Commit(h), STATUS_OK);
    ASSERT_EQ(GNodex_Commit(h), STATUS_OK);
  }
  EXPECT_EQ(io.writes, 0);
  EXPECT_EQ(io.syncs, 0);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);

  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  EXPECT_EQ(GNodex_Commit(h), NODEX_READ_ONLY);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// Another program that writes the file over in place while it is open here (a copy of another file
// onto its name keeps the inode and ignores the lock): the next write of a change finds the file
// changed since the open or the last commit and writes nothing into it; the commit fails naming the
// file (as written over, or as damaged when its new index no longer fits), so does the close, and a
// discard leaves the other program's bytes as they are.
TEST_F(NodexJournalTest, AFileWrittenOverByAnotherProgramIsNotWrittenInto) {
  for (const bool committed : {false, true}) {
    SCOPED_TRACE(committed ? "after a commit" : "after the open");
    const std::string path = MakeOld(committed ? "committed.rf" : "opened.rf");
    NodexHandle h = NODEX_NO_FILE;
    ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
    if (committed) {
      ASSERT_EQ(GNodex_WriteComponent(h, 3, 2, Bytes(300, 4)), STATUS_OK);
      ASSERT_EQ(GNodex_Commit(h), STATUS_OK);
    }
    // What a table's open reads: its index, held from here on.
    for (int c = 0; c < 30; ++c) {
      NodexComponent read;
      ASSERT_EQ(GNodex_ReadComponent(h, 3, c, &read), STATUS_OK);
    }
    // Another record file, copied onto the name.
    std::string other;
    {
      const std::string elsewhere = Path(committed ? "other1.rf" : "other0.rf");
      NodexHandle o = NODEX_NO_FILE;
      ASSERT_EQ(GNodex_Create(elsewhere, &o), STATUS_OK);
      for (int c = 0; c < 5; ++c) ASSERT_EQ(GNodex_WriteComponent(o, 3, c, Bytes(500 + c, c + 1)), STATUS_OK);
      ASSERT_EQ(GNodex_Close(&o), STATUS_OK);
      other = testenv::ReadFile(elsewhere);
    }
    {
      const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, other.data(), other.size()), static_cast<ssize_t>(other.size()));
      ASSERT_EQ(::close(fd), 0);
    }
    ASSERT_EQ(GNodex_WriteComponent(h, 3, 1, Bytes(80, 6)), STATUS_OK);
    (void)GLog_SetMessage("");
    EXPECT_NE(GNodex_Commit(h), STATUS_OK);
    std::string said;
    ASSERT_EQ(GLog_GetMessage(&said), STATUS_OK);
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_EQ(testenv::ReadFile(path), other);
    // The close does not write into it either; the file is given up.
    EXPECT_NE(GNodex_Close(&h), STATUS_OK);
    EXPECT_EQ(testenv::ReadFile(path), other);
    ASSERT_EQ(GNodex_Discard(&h), STATUS_OK);
    EXPECT_EQ(testenv::ReadFile(path), other);
    EXPECT_FALSE(Exists(nodexio::JournalPath(path)));
  }
}

// A commit that fails (the disk refuses a write, then a sync) keeps every change and the journal;
// the next commit finishes it, and the file opens as committed.
TEST_F(NodexJournalTest, AFailedCommitKeepsTheChangesForTheNextOne) {
  const std::string path = MakeOld("work.rf");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
  for (int c = 0; c < 30; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 3, c, Bytes(60, c + 4)), STATUS_OK);
  for (const bool failSync : {false, true}) {
    FaultyIo io;
    io.failWritesAfter = failSync ? -1 : 0;
    io.failSync = failSync;
    IoScope scope(&io);
    EXPECT_NE(GNodex_Commit(h), STATUS_OK) << (failSync ? "sync" : "write");
    Status failure = STATUS_OK;
    ASSERT_EQ(GNodex_GetChangeFailure(h, &failure), STATUS_OK);
    EXPECT_EQ(failure, STATUS_OK) << "a failed commit stops later changes";
  }
  ASSERT_EQ(GNodex_Commit(h), STATUS_OK);
  EXPECT_FALSE(Exists(nodexio::JournalPath(path)));
  ASSERT_EQ(GNodex_Discard(&h), STATUS_OK);
  ASSERT_EQ(GNodex_Open(path, NODEX_OPEN_READ_ONLY, &h), STATUS_OK);
  for (int c = 0; c < 30; ++c) {
    NodexComponent read;
    ASSERT_EQ(GNodex_ReadComponent(h, 3, c, &read), STATUS_OK);
    EXPECT_TRUE(SameBytes(read, Bytes(60, c + 4))) << c;
  }
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
}

// A save whose journal could not be made (its first write failed) makes it anew at the next try:
// when that save then stops in the middle of its overwrites, the next open finds a whole journal
// and brings the file back.
TEST_F(NodexJournalTest, AJournalWhoseMakingFailedIsMadeAnewByTheNextTry) {
  const std::string oldPath = MakeOld("old.rf");
  const std::string work = Path("work.rf");
  CopyFile(oldPath, work);
  const pid_t child = ::fork();
  if (child == 0) {
    NodexHandle h = NODEX_NO_FILE;
    if (GNodex_Open(work, 0, &h) != STATUS_OK) ::_exit(1);
    for (int c = 0; c < 30; ++c) (void)GNodex_WriteComponent(h, 3, c, Bytes(60, c + 4));
    {
      // The gathered writes past the committed size go first; the journal's first write fails.
      FaultyIo io;
      io.failWritesAfter = 1;
      IoScope scope(&io);
      if (GNodex_Commit(h) == STATUS_OK) ::_exit(2);
    }
    if (::access(nodexio::FreshJournalPath(work).c_str(), F_OK) == 0) ::_exit(3);
    // The changes kept in the cache are written back (the budget raised), then the overwrites.
    const bool retried = GNodex_SetCacheBudget(100001) == STATUS_OK && GNodex_WritePendingForTest(h) == STATUS_OK;
    ::_exit(retried ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the save did not stop by itself";
  ASSERT_EQ(WEXITSTATUS(status), 0) << "1 open, 2 the commit did not fail, 3 the unmade journal was left, 4 the retry";
  ASSERT_TRUE(Exists(nodexio::JournalPath(work)));
  // The bytes as the stop left them (a comparison through the record layer would roll back first).
  auto bytes = [](const std::string& path) {
    std::string all;
    const int fd = ::open(path.c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
      all.append(buffer, static_cast<std::size_t>(n));
    }
    if (fd >= 0) ::close(fd);
    return all;
  };
  EXPECT_NE(bytes(work).substr(0, bytes(oldPath).size()), bytes(oldPath)) << "the retry overwrote nothing";
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(work, 0, &h), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_FALSE(Exists(nodexio::JournalPath(work)));
  EXPECT_TRUE(Same(work, oldPath));
}

// Originals copied into the journal before the commit, whose write there fails, are dropped
// without a word (the change goes on): the commit copies every original again, so a stop in the
// middle of its overwrites still leaves a journal that brings the whole file back.
TEST_F(NodexJournalTest, AFailedEarlyCopyOfOriginalsLeavesThemAllToTheCommit) {
  const std::string oldPath = Path("old.rf");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(oldPath, &h), STATUS_OK);
  for (int c = 0; c < 80; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 4, c, Bytes(30000, c)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  const std::string work = Path("work.rf");
  CopyFile(oldPath, work);
  // Fails the first write to the journal under its fresh name, once.
  class FailFirstJournalWrite : public NodexIo {
   public:
    bool failed = false;
    ssize_t Pwrite(int fd, const void* data, std::size_t length, off_t offset) override {
      char target[4096] = {};
      const std::string link = "/proc/self/fd/" + std::to_string(fd);
      const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
      const std::string name(target, n > 0 ? static_cast<std::size_t>(n) : 0);
      if (!failed && name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0) {
        failed = true;
        errno = EIO;
        return -1;
      }
      return NodexIo::Pwrite(fd, data, length, offset);
    }
  };
  const pid_t child = ::fork();
  if (child == 0) {
    FailFirstJournalWrite io;
    GNodex_SetIoForTest(&io);
    NodexHandle f = NODEX_NO_FILE;
    if (GNodex_Open(work, 0, &f) != STATUS_OK) ::_exit(1);
    for (int c = 0; c < 80; ++c) {
      if (GNodex_WriteComponent(f, 4, c, Bytes(30000, 200 + c)) != STATUS_OK) ::_exit(2);
    }
    Status failure = STATUS_OK;
    if (!io.failed || GNodex_GetChangeFailure(f, &failure) != STATUS_OK || failure != STATUS_OK) ::_exit(3);
    // The changes kept in the cache are written back (the budget raised), then the overwrites.
    const bool written = GNodex_SetCacheBudget(100001) == STATUS_OK && GNodex_WritePendingForTest(f) == STATUS_OK;
    ::_exit(written ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the save did not stop by itself";
  ASSERT_EQ(WEXITSTATUS(status), 0)
      << "1 open, 2 a write, 3 no early copy failed or the change failed, 4 the overwrites";
  ASSERT_TRUE(Exists(nodexio::JournalPath(work)));
  ASSERT_EQ(GNodex_Open(work, 0, &h), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  EXPECT_FALSE(Exists(nodexio::JournalPath(work)));
  EXPECT_FALSE(Exists(nodexio::FreshJournalPath(work)));
  EXPECT_TRUE(Same(work, oldPath));
}

}  // namespace
