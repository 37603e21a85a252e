// A stop at any write of a change leaves the record file as last committed or as newly committed,
// never in between; read faults are reported and change nothing.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Nodex/tests/nodex_stopio.h"
#include "Nodex/tests/nodex_testutil.h"

namespace {

using namespace nodextest;

class NodexCrashTest : public NodexTest {
 protected:
  // The old state: subfile 3 with 40 components of assorted sizes, some empty, holes on the free
  // list (components moved or emptied), subfile 7 with a few.
  std::string MakeOld() {
    const std::string path = Path("old.rf");
    NodexHandle h = NODEX_NO_FILE;
    EXPECT_EQ(GNodex_Create(path, &h), STATUS_OK);
    for (int c = 0; c < 40; ++c) EXPECT_EQ(GNodex_WriteComponent(h, 3, c, Bytes(20 + 7 * c, c)), STATUS_OK);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(GNodex_WriteComponent(h, 7, c, Bytes(300, 50 + c)), STATUS_OK);
    EXPECT_EQ(GNodex_Close(&h), STATUS_OK);
    EXPECT_EQ(GNodex_Open(path, 0, &h), STATUS_OK);
    NodexComponent empty;
    EXPECT_EQ(GNodex_MakeComponent(&empty, 2, 1, 0, 0), STATUS_OK);
    for (int c = 0; c < 40; c += 5) EXPECT_EQ(GNodex_WriteComponent(h, 3, c, empty), STATUS_OK);
    for (int c = 1; c < 40; c += 5) EXPECT_EQ(GNodex_WriteComponent(h, 3, c, Bytes(400, c)), STATUS_OK);
    EXPECT_EQ(GNodex_Close(&h), STATUS_OK);
    return path;
  }

  void CheckOldOrNew(const std::string& path, const std::string& what, const std::string& oldPath,
                     const std::string& newPath) {
    bool isOld = false;
    bool isNew = false;
    ASSERT_EQ(GNodex_CompareFiles(path, oldPath, &isOld), STATUS_OK) << what;
    ASSERT_EQ(GNodex_CompareFiles(path, newPath, &isNew), STATUS_OK) << what;
    EXPECT_TRUE(isOld || isNew) << what << ": the file is neither the old nor the new state";
    EXPECT_NE(::access(nodexio::JournalPath(path).c_str(), F_OK), 0) << what << ": the journal was left";
  }

  void RunStops(const std::function<bool(const std::string&)>& change, const std::string& made = "") {
    const std::string oldPath = made.empty() ? MakeOld() : made;
    const std::string newPath = Path("new.rf");
    const std::string work = Path("work.rf");
    StopPointRun run;
    run.prepare = [&](const std::string& p) { CopyFile(oldPath, p); };
    run.change = change;
    run.check = [&](const std::string& p, const std::string& what) { CheckOldOrNew(p, what, oldPath, newPath); };
    // The new state, made without stops.
    CopyFile(oldPath, newPath);
    ASSERT_TRUE(change(newPath));
    bool same = true;
    ASSERT_EQ(GNodex_CompareFiles(oldPath, newPath, &same), STATUS_OK);
    ASSERT_FALSE(same) << "the change changes nothing";
    EXPECT_GT(run.Run(work), 3);
  }
};

// Rewrites in place and elsewhere, empties, appends, reuses the holes freed in the same session and
// grows an index to two levels.
bool UpdateEverything(const std::string& path) {
  NodexHandle h = NODEX_NO_FILE;
  if (GNodex_Open(path, 0, &h) != STATUS_OK) return false;
  NodexComponent empty;
  bool ok = GNodex_MakeComponent(&empty, 2, 1, 0, 0) == STATUS_OK;
  for (int c = 0; c < 40 && ok; ++c) {
    if (c % 3 == 0) ok = GNodex_WriteComponent(h, 3, c, Bytes(10 + c, 90 + c)) == STATUS_OK;       // in place
    if (c % 3 == 1) ok = GNodex_WriteComponent(h, 3, c, Bytes(600 + c, 70 + c)) == STATUS_OK;      // moves
    if (c % 7 == 2) ok = GNodex_WriteComponent(h, 3, c, empty) == STATUS_OK;                     // freed
  }
  // New components take the holes freed above, and component 5000 makes the index two-level.
  for (int c = 0; c < 6 && ok; ++c) ok = GNodex_WriteComponent(h, 9, c, Bytes(150, c)) == STATUS_OK;
  if (ok) ok = GNodex_WriteComponent(h, 3, 5000, Bytes(64, 4)) == STATUS_OK;
  if (ok) ok = GNodex_DeleteSubfile(h, 7) == STATUS_OK;
  if (ok) ok = GNodex_Close(&h) == STATUS_OK;
  // A close that fails keeps the file open: the session is given up.
  if (!ok) (void)GNodex_Discard(&h);
  return ok;
}

TEST_F(NodexCrashTest, AnUpdateStoppedAtAnyWriteLeavesTheOldOrTheNewFile) { RunStops(UpdateEverything); }

// A save that overwrites more than a megabyte copies originals into its journal before the commit
// (while the session goes on, the journal not synced yet), some of them below bytes its
// fingerprint has already taken: stopped at any write, it too leaves the old or the new file.
TEST_F(NodexCrashTest, ASaveThatCopiesOriginalsBeforeItsCommitStoppedAtAnyWriteLeavesTheOldOrTheNewFile) {
  const std::string oldPath = Path("large.rf");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(oldPath, &h), STATUS_OK);
  for (int c = 0; c < 48; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 4, c, Bytes(30000, c)), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  RunStops(
      [](const std::string& path) {
        NodexHandle f = NODEX_NO_FILE;
        if (GNodex_Open(path, 0, &f) != STATUS_OK) return false;
        bool ok = true;
        // The upper half first, then the lower: the second copy of originals lies below the first.
        for (int k = 0; k < 48 && ok; ++k) {
          ok = GNodex_WriteComponent(f, 4, (k + 24) % 48, Bytes(30000, 100 + k)) == STATUS_OK;
        }
        if (ok) ok = GNodex_Close(&f) == STATUS_OK;
        if (!ok) (void)GNodex_Discard(&f);
        return ok;
      },
      oldPath);
}

TEST_F(NodexCrashTest, ACompactionStoppedAtAnyWriteLeavesTheOldOrTheNewFile) {
  RunStops([](const std::string& path) {
    NodexHandle h = NODEX_NO_FILE;
    if (GNodex_Open(path, 0, &h) != STATUS_OK) return false;
    bool ok = GNodex_WriteComponent(h, 3, 2, Bytes(33, 1)) == STATUS_OK;
    if (ok) ok = GNodex_Compact(&h) == STATUS_OK;
    if (!ok) {
      if (h != NODEX_NO_FILE) (void)GNodex_Discard(&h);
      return false;
    }
    return GNodex_Close(&h) == STATUS_OK;
  });
}

// A new file is not a record file until its first commit: a create stopped part-way is refused.
TEST_F(NodexCrashTest, ACreateStoppedBeforeItsFirstCommitIsRefused) {
  const std::string newPath = Path("new.rf");
  auto create = [](const std::string& path) {
    NodexHandle h = NODEX_NO_FILE;
    if (GNodex_Create(path, &h) != STATUS_OK) return false;
    bool ok = true;
    for (int c = 0; c < 12 && ok; ++c) ok = GNodex_WriteComponent(h, 4, c, Bytes(100 + c, c)) == STATUS_OK;
    return ok && GNodex_Close(&h) == STATUS_OK;
  };
  ASSERT_TRUE(create(newPath));
  StopPointRun run;
  run.prepare = [](const std::string& p) {
    (void)::unlink(p.c_str());
    (void)::unlink(nodexio::JournalPath(p).c_str());
  };
  run.change = create;
  run.check = [&](const std::string& p, const std::string& what) {
    NodexHandle h = NODEX_NO_FILE;
    const Status st = GNodex_Open(p, NODEX_OPEN_READ_ONLY, &h);
    if (st == STATUS_OK) {
      ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
      bool same = false;
      ASSERT_EQ(GNodex_CompareFiles(p, newPath, &same), STATUS_OK);
      EXPECT_TRUE(same) << what << ": an incomplete file opens";
    } else {
      EXPECT_TRUE(st == NODEX_NOT_RECORD_FILE || st == NODEX_FILE_NOT_FOUND) << what << ": " << st;
      EXPECT_NE(PendingMessage().find(p), std::string::npos) << what;
    }
  };
  EXPECT_GT(run.Run(Path("work.rf")), 3);
}

// A read that fails (EIO) or finds the file ending early is reported; given up, the session leaves
// the file as it was.
TEST_F(NodexCrashTest, ReadFaultsAreReportedAndChangeNothing) {
  const std::string oldPath = MakeOld();
  const std::string work = Path("work.rf");
  const std::string newPath = Path("new.rf");
  CopyFile(oldPath, newPath);
  ASSERT_TRUE(UpdateEverything(newPath));
  int reads = 0;
  {
    CopyFile(oldPath, work);
    StopIo io;
    GNodex_SetIoForTest(&io);
    ASSERT_TRUE(UpdateEverything(work));
    GNodex_SetIoForTest(nullptr);
    reads = io.reads;
  }
  ASSERT_GT(reads, 5);
  for (int k = 0; k < reads; ++k) {
    for (const bool shortRead : {false, true}) {
      CopyFile(oldPath, work);
      StopIo io;
      io.readFaultAt = k;
      io.shortRead = shortRead;
      GNodex_SetIoForTest(&io);
      const bool done = UpdateEverything(work);
      GNodex_SetIoForTest(nullptr);
      const std::string what = "read fault at read " + std::to_string(k) + (shortRead ? " (short)" : " (EIO)");
      bool isOld = false;
      bool isNew = false;
      ASSERT_EQ(GNodex_CompareFiles(work, oldPath, &isOld), STATUS_OK) << what;
      ASSERT_EQ(GNodex_CompareFiles(work, newPath, &isNew), STATUS_OK) << what;
      EXPECT_TRUE(done ? isNew : isOld) << what;
      EXPECT_EQ(OpenSlots(), 0) << what;
    }
  }
}

// A read-only open rolls back a save that stopped; while the writer still holds the file it is
// refused instead of reading bytes in the middle of a save; a journal of another file is not
// applied.
TEST_F(NodexCrashTest, AReadOnlyOpenRollsBackOrWaitsForTheWriter) {
  const std::string oldPath = MakeOld();
  // Leaves path as a stop in the middle of the overwrites of a save leaves it: a child process
  // overwrites, then ends without a commit.
  auto tear = [](const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
      NodexHandle h = NODEX_NO_FILE;
      if (GNodex_Open(path, 0, &h) != STATUS_OK) ::_exit(1);
      for (int c = 0; c < 40; ++c) (void)GNodex_WriteComponent(h, 3, c, Bytes(12, c + 5));
      const bool ok = GNodex_SetCacheBudget(100001) == STATUS_OK && GNodex_WritePendingForTest(h) == STATUS_OK;
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(::access(nodexio::JournalPath(path).c_str(), F_OK), 0);
  };
  bool same = false;
  const std::string work = Path("work.rf");
  CopyFile(oldPath, work);
  tear(work);
  ASSERT_EQ(GNodex_CompareFiles(work, oldPath, &same), STATUS_OK);
  EXPECT_TRUE(same) << "a read-only open rolls the stopped save back";
  EXPECT_NE(::access(nodexio::JournalPath(work).c_str(), F_OK), 0);

  // A writer in the middle of a save: readers are refused, with the file named.
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Open(work, 0, &h), STATUS_OK);
  for (int c = 0; c < 40; ++c) ASSERT_EQ(GNodex_WriteComponent(h, 3, c, Bytes(12, c + 5)), STATUS_OK);
  ASSERT_EQ(GNodex_SetCacheBudget(100001), STATUS_OK);
  ASSERT_EQ(GNodex_WritePendingForTest(h), STATUS_OK);
  NodexHandle reader = NODEX_NO_FILE;
  EXPECT_EQ(GNodex_Open(work, NODEX_OPEN_READ_ONLY, &reader), NODEX_FILE_ACCESS_DENIED);
  EXPECT_NE(PendingMessage().find(work), std::string::npos);
  // Given up, the session is rolled back.
  ASSERT_EQ(GNodex_Discard(&h), STATUS_OK);
  ASSERT_EQ(GNodex_CompareFiles(work, oldPath, &same), STATUS_OK);
  EXPECT_TRUE(same) << "a discarded session is rolled back";

  // A file that cannot be written cannot be rolled back: refused as damaged, with the file named.
  const std::string locked = Path("locked.rf");
  CopyFile(oldPath, locked);
  tear(locked);
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  EXPECT_EQ(GNodex_Open(locked, NODEX_OPEN_READ_ONLY, &reader), NODEX_NOT_RECORD_FILE);
  EXPECT_NE(PendingMessage().find(locked), std::string::npos);

  // The journal of a file that was replaced since (a torn copy restored under the name) is neither
  // applied nor deleted: the open is refused and names both files.
  const std::string replaced = Path("replaced.rf");
  CopyFile(oldPath, replaced);
  tear(replaced);
  const std::string torn = testenv::ReadFile(replaced);
  const std::string journal = testenv::ReadFile(nodexio::JournalPath(replaced));
  ASSERT_EQ(::unlink(replaced.c_str()), 0);
  testenv::WriteFile(replaced, torn);
  for (const int mode : {NODEX_OPEN_READ_ONLY, 0}) {
    EXPECT_EQ(GNodex_Open(replaced, mode, &reader), NODEX_NOT_RECORD_FILE);
    const std::string message = PendingMessage();
    EXPECT_NE(message.find(nodexio::JournalPath(replaced)), std::string::npos) << message;
    EXPECT_NE(message.find(replaced + ","), std::string::npos) << message;
    EXPECT_EQ(testenv::ReadFile(replaced), torn);
    EXPECT_EQ(testenv::ReadFile(nodexio::JournalPath(replaced)), journal);
  }
}

}  // namespace
