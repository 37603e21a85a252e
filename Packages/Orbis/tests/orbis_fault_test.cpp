// Every read, write, sync and delete of a change to a table, failed one at a time (a read error, a
// short read, a full disk, a write error, a failed sync, a failed delete): the change is reported
// as failed or the table saved; a failed change takes no further change, its close never saves it,
// and the table reopens as last saved or as newly saved, and validates.
#include <unistd.h>

#include <functional>
#include <map>

#include "Lang/lang.h"
#include "Nodex/nodexjournal_p.h"
#include "Nodex/tests/nodex_stopio.h"
#include "Orbis/orbiscalc.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbisgrp.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbismerge.h"
#include "Orbis/orbisval.h"
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;
using nodextest::CopyFile;

// Fault kinds come in pairs that share a counter (see Count): both read kinds count reads and both
// write kinds count writes. A sweep of one kind therefore fails each call of that counter in turn.
enum class Kind { kReadError, kShortRead, kDiskFull, kWriteError, kSyncFails, kDeleteFails };
// Sweep runs the kinds in this order; its summary line follows the map's key order, which is the
// enum order.
constexpr Kind kKinds[] = {Kind::kReadError, Kind::kShortRead,  Kind::kDiskFull,
                           Kind::kWriteError, Kind::kSyncFails, Kind::kDeleteFails};

// Gives the text used in failure messages and in the printed summary; "?" is returned only for a
// value outside the enum.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::kReadError: return "read error";
    case Kind::kShortRead: return "short read";
    case Kind::kDiskFull: return "disk full";
    case Kind::kWriteError: return "write error";
    case Kind::kSyncFails: return "failed sync";
    case Kind::kDeleteFails: return "failed delete";
  }
  return "?";
}

// Counts the calls of each kind and fails the one numbered failAt of kind `kind`.
class FaultIo : public NodexIo {
 public:
  // failAt stays -1 in a counting run: no counter ever equals -1, so no call fails and the object
  // only counts.
  Kind kind = Kind::kReadError;
  int failAt = -1;
  // Each counter counts every call of its kind, whatever kind is being failed, so a counting run
  // and a faulted run number their calls alike.
  int reads = 0, writes = 0, syncs = 0, deletes = 0;

  // Maps a kind to the counter its calls advance; RunOne returns this number from its counting run
  // as the count of calls to fail.
  int Count(Kind k) const {
    switch (k) {
      case Kind::kReadError:
      case Kind::kShortRead: return reads;
      case Kind::kDiskFull:
      case Kind::kWriteError: return writes;
      case Kind::kSyncFails: return syncs;
      case Kind::kDeleteFails: return deletes;
    }
    return 0;
  }
  ssize_t Pread(int fd, void* buffer, std::size_t length, off_t offset) override {
    // For a read kind, reads advances inside the condition on every call, so the call numbered
    // failAt (from 0) fails. A short read returns 0 bytes and leaves errno alone; a read error
    // returns -1 with EIO.
    if ((kind == Kind::kReadError || kind == Kind::kShortRead) && reads++ == failAt) {
      if (kind == Kind::kShortRead) return 0;
      errno = EIO;
      return -1;
    }
    // When the kind is not a read kind, the && above skips the increment, so the count is taken
    // here.
    if (kind != Kind::kReadError && kind != Kind::kShortRead) ++reads;
    return NodexIo::Pread(fd, buffer, length, offset);
  }
  ssize_t Pwrite(int fd, const void* data, std::size_t length, off_t offset) override {
    // The counter is compared before it advances and advances on both paths; with failAt 2 the
    // third write fails. The failed write never reaches the real file, and errno tells disk full
    // (ENOSPC) from a write error (EIO).
    if ((kind == Kind::kDiskFull || kind == Kind::kWriteError) && writes == failAt) {
      ++writes;
      errno = kind == Kind::kDiskFull ? ENOSPC : EIO;
      return -1;
    }
    ++writes;
    return NodexIo::Pwrite(fd, data, length, offset);
  }
  int Fsync(int fd) override {
    // Uses the same post-increment pattern as Pread: the sync numbered failAt returns -1 with EIO
    // without syncing.
    if (kind == Kind::kSyncFails && syncs++ == failAt) {
      errno = EIO;
      return -1;
    }
    if (kind != Kind::kSyncFails) ++syncs;
    return NodexIo::Fsync(fd);
  }
  int Unlink(const char* path) override {
    // The delete numbered failAt returns -1 with EIO and the file stays in place.
    if (kind == Kind::kDeleteFails && deletes++ == failAt) {
      errno = EIO;
      return -1;
    }
    if (kind != Kind::kDeleteFails) ++deletes;
    return NodexIo::Unlink(path);
  }
};

class OrbisFaultTest : public OrbisTest {
 protected:
  // Builds one cell for every pair of region item 0..regions-1 and kind item 0..kinds-1, valued
  // base*(i*10+j+1). For example, base 1, region 2 and kind 3 give 24. The result is true only
  // when the single GOrbis_WriteCellsAt call returns STATUS_OK.
  static bool WriteAll(TableHandle h, double base, int regions = 6, int kinds = 4) {
    std::vector<std::int32_t> r;
    std::vector<std::int32_t> k;
    std::vector<double> values;
    for (int i = 0; i < regions; ++i) {
      for (int j = 0; j < kinds; ++j) {
        r.push_back(i);
        k.push_back(j);
        values.push_back(base * (i * 10 + j + 1));
      }
    }
    // One column per dimension in dimension order (region, then kind); entry n of each column
    // gives the items of cell n.
    const std::int32_t* items[] = {r.data(), k.data()};
    // The cell count is regions*kinds, which is 24 with the defaults.
    return GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(values.size()), items, values.data(), nullptr) == STATUS_OK;
  }
  // Two code dimensions (regions first..first+count-1 with labels, kinds), every cell written.
  static bool Build(const std::string& path, int first = 0, int count = 6, int kinds = 4) {
    // If any step fails, ok turns false and the later steps are skipped. The table is still closed
    // below, so no handle is left open.
    TableHandle h = ORBIS_NO_TABLE;
    if (GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG) != STATUS_OK) return false;
    // Region is dimension 0 and Kind is dimension 1; the Label text field goes on dimension 0.
    bool ok = GOrbis_InsertDimension(h, "Region", 0) == STATUS_OK && GOrbis_InsertDimension(h, "Kind", 1) == STATUS_OK;
    std::int32_t label = 0;
    if (ok) ok = GOrbis_AddField(h, 0, "Label", ORBIS_FIELD_TEXT, &label) == STATUS_OK;
    for (int i = first; i < first + count && ok; ++i) {
      std::int32_t item = -1;
      ok = GOrbis_AddItem(h, 0, "R" + std::to_string(i), &item) == STATUS_OK &&
           GOrbis_SetItemFieldText(h, 0, label, item, "Region " + std::to_string(i)) == STATUS_OK;
    }
    for (int k = 0; k < kinds && ok; ++k) {
      std::int32_t item = -1;
      ok = GOrbis_AddItem(h, 1, "K" + std::to_string(k), &item) == STATUS_OK;
    }
    // Cells are addressed by item numbers 0..count-1 whatever first is; the base 1+first gives a
    // table built with a different first different values.
    if (ok) ok = WriteAll(h, 1.0 + first, count, kinds);
    // A close that fails and leaves the handle open is tried once more on the next line; the build
    // counts as done only when the first close succeeded.
    const bool closed = h != ORBIS_NO_TABLE && GOrbis_CloseTable(&h) == STATUS_OK;
    if (h != ORBIS_NO_TABLE) (void)GOrbis_CloseTable(&h);
    return ok && closed;
  }

  // Compares the two files through GNodex_CompareFiles. If the comparison itself fails, that is
  // recorded as a test failure with the pending log message, and false is returned.
  bool Same(const std::string& a, const std::string& b, const std::string& what) {
    bool same = false;
    EXPECT_EQ(GNodex_CompareFiles(a, b, &same), STATUS_OK) << what << ": " << PendingMessage();
    return same;
  }
  // Ignores the status of GLog_GetMessage; the result is whatever it left in m, which is empty
  // when it wrote nothing.
  static std::string PendingMessage() {
    std::string m;
    (void)GLog_GetMessage(&m);
    return m;
  }
  void ExpectValid(const std::string& path, const std::string& what) {
    bool valid = false;
    // The ASSERT returns only from ExpectValid; callers such as Sweep notice it through
    // HasFatalFailure.
    ASSERT_EQ(GOrbis_ValidateTableFile(path, &valid, ""), STATUS_OK) << what;
    EXPECT_TRUE(valid) << what << ": the validator finds an error";
  }

  // Runs change on an open copy of old (or, for a create, on no file) with the call numbered at of
  // kind failed; then closes the table (again once the fault is gone, if the first close failed)
  // and checks the file. Returns the calls of that kind a run without a fault makes (at = -1).
  int RunOne(const std::function<bool(TableHandle&)>& change, bool create, bool replaces, const std::string& oldPath,
             const std::string& newPath, Kind kind, int at, const std::string& what) {
    // Every run uses the same work file. Its earlier copy and journal are removed first, so no
    // earlier run's file or journal is carried into this one.
    const std::string work = Path("work.qxt");
    (void)::unlink(work.c_str());
    (void)::unlink(nodexio::JournalPath(work).c_str());
    // A change starts from a fresh copy of the old table; a create starts with no file at all.
    if (!create) CopyFile(oldPath, work);
    // The FaultIo lives on this stack frame, so it must be uninstalled (the SetIoForTest(nullptr)
    // below) before the function returns.
    FaultIo io;
    io.kind = kind;
    io.failAt = at;
    GNodex_SetIoForTest(&io);
    TableHandle h = ORBIS_NO_TABLE;
    // done means both the open or create and the change reported success.
    bool done = false;
    if (create) {
      done = GOrbis_CreateTable(work, &h, ORBIS_FORMAT_LONG) == STATUS_OK && change(h);
    } else {
      done = GOrbis_OpenTable(work, 0, &h) == STATUS_OK && change(h);
    }
    bool saved = false;
    // This first close runs with the fault still installed, so its reads, writes, syncs and
    // deletes are counted and can be failed too.
    if (h != ORBIS_NO_TABLE) {
      saved = GOrbis_CloseTable(&h) == STATUS_OK;
    }
    // From here on, calls go to the real I/O. The retried close and the checks below are neither
    // counted nor faulted.
    GNodex_SetIoForTest(nullptr);
    if (h != ORBIS_NO_TABLE) saved = GOrbis_CloseTable(&h) == STATUS_OK;  // the fault is mended
    EXPECT_EQ(h, ORBIS_NO_TABLE) << what << ": the table stays open";
    if (h != ORBIS_NO_TABLE) (void)GOrbis_CloseAndDeleteTable(&h);
    // In a counting run, the open, change and close must all succeed. The count returned covers
    // only calls made while io was installed.
    if (at < 0) {
      EXPECT_TRUE(done && saved) << what;
      return io.Count(kind);
    }
    // Reopening gives the old table or the new one; a save that reported success gave the new.
    TableHandle reader = ORBIS_NO_TABLE;
    // Opens read-only so the check cannot change the file; the status is kept for the messages
    // below.
    const Status opened = GOrbis_OpenTable(work, ORBIS_OPEN_READ_ONLY, &reader);
    if (reader != ORBIS_NO_TABLE) {
      EXPECT_EQ(GOrbis_CloseTable(&reader), STATUS_OK);
    }
    // A create that did not both succeed and save must leave no file behind.
    if (create && !(done && saved)) {
      EXPECT_NE(::access(work.c_str(), F_OK), 0) << what << ": a failed create left its file (" << opened << ")";
    } else {
      EXPECT_EQ(opened, STATUS_OK) << what << ": " << PendingMessage();
      if (opened == STATUS_OK) {
        // A create has no old table, so isOld is false for it, and only the new table is accepted.
        const bool isNew = Same(work, newPath, what);
        const bool isOld = !create && Same(work, oldPath, what);
        // A change that failed without replacing the file must leave the table byte for byte as it
        // was copied in.
        if (done && saved) {
          EXPECT_TRUE(isNew) << what << ": the save reported success, the table is not the new one";
        } else if (replaces) {
          // A merge replaces the file by a rename: a failure to reopen it after leaves the new one.
          EXPECT_TRUE(isOld || isNew) << what << ": the table is neither as last saved nor as merged";
        } else {
          EXPECT_TRUE(isOld) << what << ": the change failed, the table is not as last saved";
        }
        ExpectValid(work, what);
      }
    }
    // Every run, faulted or not, must end without a journal beside the work file.
    EXPECT_NE(::access(nodexio::JournalPath(work).c_str(), F_OK), 0) << what << ": a journal was left";
    return 0;
  }

  // Every call of every kind; returns the calls tried per kind.
  std::map<Kind, int> Sweep(const std::string& name, const std::function<bool(TableHandle&)>& change,
                            bool create = false, bool replaces = false) {
    // The old table is built once per Sweep and copied before each run, so every run starts from
    // the same bytes.
    const std::string oldPath = Path("old.qxt");
    if (!create) {
      EXPECT_TRUE(Build(oldPath));
    }
    const std::string newPath = Path("new.qxt");
    (void)::unlink(newPath.c_str());
    std::map<Kind, int> tried;
    for (const Kind kind : kKinds) {
      // A counting run both gives the number of calls to fail and leaves the work file as the
      // changed table.
      const int calls = RunOne(change, create, replaces, oldPath, newPath, kind, -1, name + ": no fault");
      const std::string work = Path("work.qxt");
      // Only the first kind's counting run finds no new table and saves its result. Later kinds
      // compare against that file, so the change must write the same bytes every time.
      if (::access(newPath.c_str(), F_OK) != 0) {
        CopyFile(work, newPath);
        ExpectValid(newPath, name + ": the new table");
      }
      // Each call number 0..calls-1 is failed in its own run; with 5 calls, that is five runs for
      // this kind.
      for (int at = 0; at < calls; ++at) {
        RunOne(change, create, replaces, oldPath, newPath, kind, at,
               name + ": " + KindName(kind) + " at call " + std::to_string(at) + " of " + std::to_string(calls));
        // A fatal failure, such as a failed ASSERT in ExpectValid, stops the sweep and returns the
        // kinds finished so far.
        if (HasFatalFailure()) return tried;
      }
      tried[kind] = calls;
    }
    // Prints one line per Sweep with the number of calls tried for each kind.
    std::string line = name + ":";
    for (const auto& [kind, calls] : tried) line += std::string(" ") + KindName(kind) + " " + std::to_string(calls);
    std::printf("[ calls    ] %s\n", line.c_str());
    return tried;
  }
};

// Rewrites all 24 cells of the old table with values from base 3.5.
TEST_F(OrbisFaultTest, ACellChange) {
  Sweep("cells", [](TableHandle& h) { return WriteAll(h, 3.5); });
}

TEST_F(OrbisFaultTest, ItemsAddedPastTheAllocation) {
  // Adds items More4..More39 (36 items) to the Kind dimension, which holds 4 items in the old
  // table.
  Sweep("items past the allocation", [](TableHandle& h) {
    bool ok = true;
    for (int i = 4; i < 40 && ok; ++i) {
      std::int32_t item = -1;
      ok = GOrbis_AddItem(h, 1, "More" + std::to_string(i), &item) == STATUS_OK;
    }
    return ok;
  });
}

TEST_F(OrbisFaultTest, ADimensionInserted) {
  // Inserts a third dimension, Year, at position 2 and gives it two items.
  Sweep("a dimension inserted", [](TableHandle& h) {
    std::int32_t item = -1;
    return GOrbis_InsertDimension(h, "Year", 2) == STATUS_OK && GOrbis_AddItem(h, 2, "Y1", &item) == STATUS_OK &&
           GOrbis_AddItem(h, 2, "Y2", &item) == STATUS_OK;
  });
}

TEST_F(OrbisFaultTest, ALanguageAndNotes) {
  // Takes the first language GLang knows; the ASSERT stops the test if that lookup fails.
  LanguageNumber language = 0;
  bool found = false;
  ASSERT_EQ(GLang_GetIdAt(0, &language, &found), STATUS_OK);
  Sweep("a language and notes", [language](TableHandle& h) {
    // Adds the language, then sets table notes, a note on item 1 of dimension 0 and notes on
    // dimension 1. Each step runs only if the one before succeeded.
    return GOrbis_AddLanguage(h, language) == STATUS_OK &&
           GOrbis_SetTableNotes(h, language, "Notes of the table, long enough to need a component.") == STATUS_OK &&
           GOrbis_SetItemNote(h, 0, language, 1, "A note") == STATUS_OK &&
           GOrbis_SetDimensionNotes(h, 1, language, "Kinds") == STATUS_OK;
  });
}

TEST_F(OrbisFaultTest, Groups) {
  Sweep("groups", [](TableHandle& h) {
    std::int32_t total = -1;
    const std::int32_t members[] = {0, 1, 2};
    // Adds item Total to the region dimension, defines it as a group over items 0, 1 and 2, and
    // calculates the groups.
    return GOrbis_AddItem(h, 0, "Total", &total) == STATUS_OK &&
           GOrbis_DefineGroup(h, 0, total, 1, 3, members, 1) == STATUS_OK && GOrbis_CalculateGroups(h) == STATUS_OK;
  });
}

TEST_F(OrbisFaultTest, AMerge) {
  // The other table has regions R4..R7 and two kinds, with values from base 5.
  const std::string other = Path("other.qxt");
  ASSERT_TRUE(Build(other, 4, 4, 2));
  // replaces is true, so after a failed merge, RunOne accepts either the old table or the merged
  // one.
  Sweep("a merge", [&other](TableHandle& h) { return GOrbis_MergeTable(&h, other, 1) == STATUS_OK; }, false, true);
  // After every faulted merge of the sweep, no work.QX$ file may remain.
  EXPECT_NE(::access(Path("work.QX$").c_str(), F_OK), 0);
  // What a merge stopped outright left goes at the next merge.
  testenv::WriteFile(Path("work.QX$"), "left by a stopped merge");
  testenv::WriteFile(Path("work.QX$-journal"), "left by a stopped merge");
  // A fresh copy of the old table gives a merge that succeeds with the two leftover files present.
  CopyFile(Path("old.qxt"), Path("work.qxt"));
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(Path("work.qxt"), 0, &h), STATUS_OK);
  ASSERT_EQ(GOrbis_MergeTable(&h, other, 1), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // After a merge that succeeds, both leftover files must be gone.
  for (const char* name : {"work.QX$", "work.QX$-journal"}) {
    EXPECT_NE(::access(Path(name).c_str(), F_OK), 0) << name;
  }
}

TEST_F(OrbisFaultTest, ACreate) {
  // Runs the sweep as a create: two dimensions of three items each and 9 cells from base 2.0, all
  // on a new file.
  Sweep("a create", [](TableHandle& h) {
    bool ok = GOrbis_InsertDimension(h, "Region", 0) == STATUS_OK && GOrbis_InsertDimension(h, "Kind", 1) == STATUS_OK;
    for (int i = 0; i < 3 && ok; ++i) {
      std::int32_t item = -1;
      ok = GOrbis_AddItem(h, 0, "R" + std::to_string(i), &item) == STATUS_OK &&
           GOrbis_AddItem(h, 1, "K" + std::to_string(i), &item) == STATUS_OK;
    }
    return ok && WriteAll(h, 2.0, 3, 3);
  }, true);
}

}  // namespace

namespace {

// A full disk inside a dimension insert on a new table, or inside an item add that re-blocks the
// dimension: the call fails, the table takes no further change, and a close once there is room
// again reports the failure and keeps the table as last saved (a new table never saved is gone).
TEST_F(OrbisFaultTest, AFailedChangeIsNeverSavedByALaterClose) {
  // One change to fault: whether it runs on a new table or a copy of the old one, and the change
  // itself, which returns its first failing status.
  struct Case {
    const char* name;
    bool create;
    std::function<Status(TableHandle)> change;
  };
  const Case cases[] = {
      {"a dimension inserted into a new table", true,
       [](TableHandle h) {
         // The Kind dimension is inserted only if the Region insert succeeded; the first failing
         // status is returned.
         Status st = GOrbis_InsertDimension(h, "Region", 0);
         if (st == STATUS_OK) st = GOrbis_InsertDimension(h, "Kind", 1);
         return st;
       }},
      {"items added past the allocation", false,
       [](TableHandle h) {
         Status st = STATUS_OK;
         // Adds up to 196 items to the Kind dimension and stops at the first status that is not
         // STATUS_OK.
         for (int i = 4; i < 200 && st == STATUS_OK; ++i) {
           std::int32_t item = -1;
           st = GOrbis_AddItem(h, 1, "More" + std::to_string(i), &item);
         }
         return st;
       }},
  };
  const std::string oldPath = Path("old.qxt");
  ASSERT_TRUE(Build(oldPath));
  for (const Case& c : cases) {
    // The number of writes the change makes between the open and the close, measured by a counting
    // run below.
    int writes = 0;
    {
      // The counting run works on its own probe file, so the faulted runs below always start from
      // the old table.
      const std::string probe = Path("probe.qxt");
      (void)::unlink(probe.c_str());
      if (!c.create) CopyFile(oldPath, probe);
      FaultIo io;
      GNodex_SetIoForTest(&io);
      TableHandle h = ORBIS_NO_TABLE;
      ASSERT_EQ(c.create ? GOrbis_CreateTable(probe, &h, ORBIS_FORMAT_LONG) : GOrbis_OpenTable(probe, 0, &h), STATUS_OK);
      // Writes made by the create or open are left out, so writes counts only those of the change.
      const int before = io.writes;
      ASSERT_EQ(c.change(h), STATUS_OK) << c.name;
      writes = io.writes - before;
      ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
      GNodex_SetIoForTest(nullptr);
    }
    // A change with fewer than three writes would give too few places to fail inside it.
    ASSERT_GT(writes, 2) << c.name << ": the change writes nothing before its close";
    int failedInside = 0;
    for (int at = 0; at < writes; ++at) {
      const std::string what = std::string(c.name) + ", disk full at write " + std::to_string(at);
      const std::string work = Path("work.qxt");
      (void)::unlink(work.c_str());
      if (!c.create) CopyFile(oldPath, work);
      FaultIo io;
      io.kind = Kind::kDiskFull;
      GNodex_SetIoForTest(&io);
      TableHandle h = ORBIS_NO_TABLE;
      ASSERT_EQ(c.create ? GOrbis_CreateTable(work, &h, ORBIS_FORMAT_LONG) : GOrbis_OpenTable(work, 0, &h), STATUS_OK);
      // The fault is placed after the writes the open or create already made, so it falls on the
      // at-th write of the change.
      io.failAt = io.writes + at;
      const Status st = c.change(h);
      // The fault is removed before any check, so the later add and close run with room on disk
      // again.
      GNodex_SetIoForTest(nullptr);  // room again
      // A change that still succeeds never reached the failing write inside itself; that offset is
      // skipped.
      if (st == STATUS_OK) continue;  // the write fell to the close
      // The change must report the full disk itself and not a generic failure.
      EXPECT_EQ(st, NODEX_FILE_DISK_FULL) << what;
      ++failedInside;
      std::int32_t item = -1;
      // Once a change has failed, any later change on the handle is refused with
      // NODEX_CHANGE_FAILED.
      EXPECT_EQ(GOrbis_AddItem(h, 0, "Later", &item), NODEX_CHANGE_FAILED) << what;
      EXPECT_NE(PendingMessage().find(work), std::string::npos) << what;
      // The close with room again must still report the failed change, free the handle and save
      // nothing.
      EXPECT_EQ(GOrbis_CloseTable(&h), NODEX_CHANGE_FAILED) << what;
      EXPECT_EQ(h, ORBIS_NO_TABLE) << what;
      EXPECT_NE(PendingMessage().find(work), std::string::npos) << what;
      // A new table that was never saved must be deleted; an opened one must keep its last saved
      // contents and validate.
      if (c.create) {
        EXPECT_NE(::access(work.c_str(), F_OK), 0) << what << ": the unsaved new table was left";
      } else {
        EXPECT_TRUE(Same(work, oldPath, what)) << what << ": the table is not as last saved";
        ExpectValid(work, what);
      }
      // The failed change must leave no journal in either case.
      EXPECT_NE(::access(nodexio::JournalPath(work).c_str(), F_OK), 0) << what;
    }
    // At least one write offset must have failed inside the change, or the case tested nothing.
    EXPECT_GT(failedInside, 0) << c.name << ": no fault fell inside the change";
  }
}

}  // namespace
