// A change to a table stopped at any write (a crash, a kill, a power cut) leaves the table as last
// saved or as newly saved; a table being created is refused until its first save is complete.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Nodex/nodexjournal_p.h"
#include "Nodex/tests/nodex_stopio.h"
#include "Orbis/orbiscell.h"
#include "Orbis/orbisfld.h"
#include "Orbis/orbismerge.h"
#include "Orbis/orbislang.h"
#include "Orbis/orbistable.h"
#include "Orbis/orbisval.h"
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;
using nodextest::CopyFile;
using nodextest::StopPointRun;

class OrbisCrashTest : public OrbisTest {
 protected:
  // Two code dimensions (6 regions with labels, 4 kinds), every cell written, keywords.
  static bool Build(const std::string& path) {
    TableHandle h = ORBIS_NO_TABLE;
    if (GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG) != STATUS_OK) return false;
    bool ok = GOrbis_InsertDimension(h, "Region", 0) == STATUS_OK && GOrbis_InsertDimension(h, "Kind", 1) == STATUS_OK;
    std::int32_t label = 0;
    if (ok) ok = GOrbis_AddField(h, 0, "Label", ORBIS_FIELD_TEXT, &label) == STATUS_OK;
    for (int i = 0; i < 6 && ok; ++i) {
      std::int32_t item = -1;
      ok = GOrbis_AddItem(h, 0, "R" + std::to_string(i), &item) == STATUS_OK &&
           GOrbis_SetItemFieldText(h, 0, label, item, "Region " + std::to_string(i)) == STATUS_OK;
    }
    for (int k = 0; k < 4 && ok; ++k) {
      std::int32_t item = -1;
      ok = GOrbis_AddItem(h, 1, "K" + std::to_string(k), &item) == STATUS_OK;
    }
    if (ok) ok = WriteAll(h, 1.0);
    if (ok) ok = GOrbis_SetKeywords(h, 0, "census,regions") == STATUS_OK;
    if (GOrbis_CloseTable(&h) != STATUS_OK) return false;
    return ok;
  }

  static bool WriteAll(TableHandle h, double base) {
    std::vector<std::int32_t> regions;
    std::vector<std::int32_t> kinds;
    std::vector<double> values;
    for (int i = 0; i < 6; ++i) {
      for (int k = 0; k < 4; ++k) {
        regions.push_back(i);
        kinds.push_back(k);
        values.push_back(base * (i * 10 + k + 1));
      }
    }
    const std::int32_t* items[] = {regions.data(), kinds.data()};
    return GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(values.size()), items, values.data(), nullptr) == STATUS_OK;
  }

  // The validator finds no error in the file.
  static void ExpectValid(const std::string& path, const std::string& what) {
    bool valid = false;
    ASSERT_EQ(GOrbis_ValidateTableFile(path, &valid, ""), STATUS_OK) << what;
    EXPECT_TRUE(valid) << what << ": the validator finds an error";
  }

  // Runs every stop point of change on a copy of the table Build makes (a change may reopen the
  // table under another handle). Work files the change leaves beside the table are removed before
  // each run.
  void RunStops(const std::function<bool(TableHandle&)>& change, const std::vector<std::string>& workFiles = {}) {
    const std::string oldPath = Path("old.qxt");
    ASSERT_TRUE(Build(oldPath));
    ExpectValid(oldPath, "the table before the change");
    auto run = [&change](const std::string& path) {
      TableHandle h = ORBIS_NO_TABLE;
      if (GOrbis_OpenTable(path, 0, &h) != STATUS_OK) return false;
      const bool ok = change(h);
      return h != ORBIS_NO_TABLE && GOrbis_CloseTable(&h) == STATUS_OK && ok;
    };
    const std::string newPath = Path("new.qxt");
    CopyFile(oldPath, newPath);
    ASSERT_TRUE(run(newPath));
    ExpectValid(newPath, "the changed table");
    StopPointRun stops;
    stops.prepare = [&](const std::string& p) {
      CopyFile(oldPath, p);
      for (const std::string& name : workFiles) (void)::unlink(Path(name).c_str());
    };
    stops.change = run;
    stops.check = [&](const std::string& p, const std::string& what) {
      bool isOld = false;
      bool isNew = false;
      ASSERT_EQ(GNodex_CompareFiles(p, oldPath, &isOld), STATUS_OK) << what;
      ASSERT_EQ(GNodex_CompareFiles(p, newPath, &isNew), STATUS_OK) << what;
      EXPECT_TRUE(isOld || isNew) << what << ": the table is neither as last saved nor as newly saved";
      ExpectValid(p, what);
    };
    EXPECT_GT(stops.Run(Path("work.qxt")), 3);
  }
};

TEST_F(OrbisCrashTest, ACreateStoppedAnywhereIsRefusedUntilItsFirstSave) {
  const std::string newPath = Path("new.qxt");
  ASSERT_TRUE(Build(newPath));
  StopPointRun stops;
  stops.prepare = [](const std::string& p) {
    (void)::unlink(p.c_str());
    (void)::unlink(nodexio::JournalPath(p).c_str());
  };
  stops.change = Build;
  stops.check = [&](const std::string& p, const std::string& what) {
    if (::access(p.c_str(), F_OK) != 0) return;  // stopped before the file was made
    TableHandle h = ORBIS_NO_TABLE;
    const Status st = GOrbis_OpenTable(p, ORBIS_OPEN_READ_ONLY, &h);
    if (st == STATUS_OK) {
      ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
      bool same = false;
      ASSERT_EQ(GNodex_CompareFiles(p, newPath, &same), STATUS_OK);
      EXPECT_TRUE(same) << what << ": an unfinished table opens";
      ExpectValid(p, what);
    } else {
      EXPECT_NE(PendingMessage().find(p), std::string::npos) << what << ": refused with " << st << " but no message";
    }
  };
  EXPECT_GT(stops.Run(Path("work.qxt")), 3);
}

TEST_F(OrbisCrashTest, CellsLabelsAndKeywordsChangedAndSaved) {
  RunStops([](TableHandle h) {
    return WriteAll(h, 3.5) && GOrbis_SetItemFieldText(h, 0, 1, 2, "Renamed region") == STATUS_OK &&
           GOrbis_SetKeywords(h, 0, "census,regions,revised") == STATUS_OK;
  });
}

TEST_F(OrbisCrashTest, ADimensionGrownPastItsAllocation) {
  RunStops([](TableHandle h) {
    bool ok = true;
    for (int i = 6; i < 40 && ok; ++i) {
      std::int32_t item = -1;
      ok = GOrbis_AddItem(h, 1, "More" + std::to_string(i), &item) == STATUS_OK;
    }
    return ok;
  });
}

TEST_F(OrbisCrashTest, DeletedItemsPurgedAtTheSave) {
  RunStops([](TableHandle h) {
    return GOrbis_DeleteItem(h, 0, 1) == STATUS_OK && GOrbis_DeleteItem(h, 1, 2) == STATUS_OK;
  });
}

// Another table of the same dimensions: regions R4 to R7 (two of them new, with labels) and kinds
// K0 and K1, every cell written.
bool BuildOther(const std::string& path) {
  TableHandle h = ORBIS_NO_TABLE;
  if (GOrbis_CreateTable(path, &h, ORBIS_FORMAT_LONG) != STATUS_OK) return false;
  bool ok = GOrbis_InsertDimension(h, "Region", 0) == STATUS_OK && GOrbis_InsertDimension(h, "Kind", 1) == STATUS_OK;
  std::int32_t label = 0;
  if (ok) ok = GOrbis_AddField(h, 0, "Label", ORBIS_FIELD_TEXT, &label) == STATUS_OK;
  for (int i = 4; i < 8 && ok; ++i) {
    std::int32_t item = -1;
    ok = GOrbis_AddItem(h, 0, "R" + std::to_string(i), &item) == STATUS_OK &&
         GOrbis_SetItemFieldText(h, 0, label, item, "Other region " + std::to_string(i)) == STATUS_OK;
  }
  for (int k = 0; k < 2 && ok; ++k) {
    std::int32_t item = -1;
    ok = GOrbis_AddItem(h, 1, "K" + std::to_string(k), &item) == STATUS_OK;
  }
  std::vector<std::int32_t> regions;
  std::vector<std::int32_t> kinds;
  std::vector<double> values;
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 2; ++k) {
      regions.push_back(i);
      kinds.push_back(k);
      values.push_back(1000 + i * 10 + k);
    }
  }
  const std::int32_t* items[] = {regions.data(), kinds.data()};
  if (ok) {
    ok = GOrbis_WriteCellsAt(h, static_cast<std::int32_t>(values.size()), items, values.data(), nullptr) == STATUS_OK;
  }
  if (GOrbis_CloseTable(&h) != STATUS_OK) return false;
  return ok;
}

TEST_F(OrbisCrashTest, AMergeLeavesTheOldOrTheMergedTable) {
  const std::string other = Path("other.qxt");
  ASSERT_TRUE(BuildOther(other));
  RunStops([&other](TableHandle& h) { return GOrbis_MergeTable(&h, other, 1) == STATUS_OK; },
           {"work.QX$", "new.QX$"});
}


// Changes committed one after another while the table stays open, as the program commits each
// command: a stop at any write leaves the table as it was opened, as the first commit or as the
// second made it, and valid.
TEST_F(OrbisCrashTest, CommitsOfAnOpenTableLeaveTheOldOrACommittedTable) {
  const std::string oldPath = Path("old.qxt");
  ASSERT_TRUE(Build(oldPath));
  const auto first = [](TableHandle h) {
    std::int32_t item = -1;
    return WriteAll(h, 2.0) && GOrbis_AddItem(h, 1, "K9", &item) == STATUS_OK &&
           GOrbis_SetItemFieldText(h, 0, 1, 3, "Region three, renamed") == STATUS_OK;
  };
  const auto second = [](TableHandle h) {
    const std::int32_t cell[] = {5, 4};
    return GOrbis_PutCell(h, cell, 77.0, 0, ORBIS_WRITE_STORE) == STATUS_OK && GOrbis_DeleteItem(h, 0, 2) == STATUS_OK &&
           GOrbis_SetKeywords(h, 0, "census,committed") == STATUS_OK;
  };
  // The states each commit leaves, made by a close at that point.
  const std::string midPath = Path("mid.qxt");
  const std::string newPath = Path("new.qxt");
  for (const std::string& p : {midPath, newPath}) {
    CopyFile(oldPath, p);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(p, 0, &h), STATUS_OK);
    ASSERT_TRUE(first(h));
    if (p == newPath) {
      ASSERT_EQ(GOrbis_CommitChanges(h), STATUS_OK);
      ASSERT_TRUE(second(h));
    }
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
  StopPointRun stops;
  stops.prepare = [&](const std::string& p) { CopyFile(oldPath, p); };
  stops.change = [&](const std::string& p) {
    TableHandle h = ORBIS_NO_TABLE;
    if (GOrbis_OpenTable(p, 0, &h) != STATUS_OK) return false;
    const bool ok = first(h) && GOrbis_CommitChanges(h) == STATUS_OK && second(h) && GOrbis_CommitChanges(h) == STATUS_OK;
    return GOrbis_CloseTable(&h) == STATUS_OK && ok;
  };
  int olds = 0, mids = 0, news = 0;
  stops.check = [&](const std::string& p, const std::string& what) {
    bool isOld = false, isMid = false, isNew = false;
    ASSERT_EQ(GNodex_CompareFiles(p, oldPath, &isOld), STATUS_OK) << what;
    ASSERT_EQ(GNodex_CompareFiles(p, midPath, &isMid), STATUS_OK) << what;
    ASSERT_EQ(GNodex_CompareFiles(p, newPath, &isNew), STATUS_OK) << what;
    EXPECT_TRUE(isOld || isMid || isNew) << what << ": the table is in none of its committed states";
    olds += isOld ? 1 : 0;
    mids += isMid ? 1 : 0;
    news += isNew ? 1 : 0;
    ExpectValid(p, what);
  };
  EXPECT_GT(stops.Run(Path("work.qxt")), 6);
  // Stops come at writes, all before the second commit ends: both earlier states are reached.
  EXPECT_GT(olds, 0);
  EXPECT_GT(mids, 0);
}

// A table killed right after a commit, with changes made since that never reached a commit: it
// opens as committed, and the validator passes.
TEST_F(OrbisCrashTest, AKillAfterACommitKeepsTheCommit) {
  const std::string path = Path("kill.qxt");
  ASSERT_TRUE(Build(path));
  const pid_t child = ::fork();
  if (child == 0) {
    TableHandle h = ORBIS_NO_TABLE;
    std::int32_t item = -1;
    if (GOrbis_OpenTable(path, 0, &h) != STATUS_OK || GOrbis_AddItem(h, 0, "R6", &item) != STATUS_OK ||
        GOrbis_SetItemFieldText(h, 0, 1, item, "Region six") != STATUS_OK || !WriteAll(h, 4.0) ||
        GOrbis_SetTableNotes(h, 0, "Noted before the kill") != STATUS_OK || GOrbis_CommitChanges(h) != STATUS_OK) {
      ::_exit(1);
    }
    (void)GOrbis_AddItem(h, 0, "R7", &item);
    (void)GOrbis_SetTableNotes(h, 0, "Never committed");
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child failed before its kill: " << status;
  ExpectValid(path, "the killed table");
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(h, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 7);
  std::string notes;
  ASSERT_EQ(GOrbis_GetTableNotes(h, 0, &notes, 32000), STATUS_OK);
  EXPECT_EQ(notes, "Noted before the kill");
  const std::int32_t cell[] = {3, 3};
  double value = 0;
  std::uint8_t flag = 0;
  const std::int32_t* items[] = {&cell[0], &cell[1]};
  ASSERT_EQ(GOrbis_ReadCellsAt(h, nullptr, 1, items, &value, &flag), STATUS_OK);
  EXPECT_DOUBLE_EQ(value, 4.0 * (3 * 10 + 3 + 1));
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

}  // namespace
