// Creating, opening, sharing, saving and closing tables; locks and share modes; damaged files.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "Nfile/nfile.h"
#include "Nodex/nodexio_p.h"
#include "Orbis/orbisfld.h"
#include "Orbis/tests/orbis_testutil.h"
#include "Tscalc/tscalc.h"

namespace {

using namespace orbistest;

// Table open tests use only OrbisTest's helpers and need no setup of their own.
class OrbisOpenTest : public OrbisTest {};

TEST_F(OrbisOpenTest, NewTableWithDataHasThreeTableComponentsAndOneEmptyBlock) {
  const std::string path = MakeTable("t.qxt");
  EditFile(path, [](NodexHandle h) {
    // A new table has the Id, the dimension directory and the Table Information in subfile 0, plus
    // one data block that is still empty.
    EXPECT_EQ(Count(h, ORBIS_SUBFILE_TABLE), 3);
    EXPECT_EQ(Count(h, ORBIS_SUBFILE_DATA), 1);
    bool empty = false;
    ASSERT_EQ(GNodex_IsComponentEmpty(h, ORBIS_SUBFILE_DATA, 0, &empty), STATUS_OK);
    EXPECT_TRUE(empty);
    const NodexComponent id = Read(h, 0, 0);
    ASSERT_EQ(id.dimension1, ORBIS_ID_LONG_SIZE);
    // The long Id starts with the seven-byte magic "FACET02"; the damaged-file cases show the
    // version digit must agree with the Id size.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(id.elements), 7), "FACET02");
    const NodexComponent dir = Read(h, 0, 1);
    EXPECT_EQ(dir.rank, 2u);
    // No dimensions yet: zero records, each of the current directory width.
    EXPECT_EQ(dir.dimension1, 0);
    EXPECT_EQ(dir.dimension2, ORBIS_DIMDIR_RECORD);
    const NodexComponent info = Read(h, 0, 2);
    ASSERT_EQ(info.dimension1, ORBIS_INFO_SIZE);
    EXPECT_EQ(OrbisGet16(info.elements + ORBIS_INFO_FILE_TYPE), 0);
    // 0x7FFFFFFF is the first date of an empty range; dimension subfiles begin at 20.
    EXPECT_EQ(OrbisGet32(info.elements + ORBIS_INFO_FIRST_DATE), 0x7FFFFFFF);
    EXPECT_EQ(OrbisGet16(info.elements + ORBIS_INFO_FIRST_SUBFILE), 20);
    EXPECT_EQ(OrbisGet16(info.elements + ORBIS_INFO_FLAGS), ORBIS_TABLEFLAG_NO_DATA);
  });
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  // A table with data but no dimensions opens writable with the long Id.
  EXPECT_EQ(Ctx(h)->dimensionCount, 0);
  EXPECT_FALSE(Ctx(h)->readOnly);
  EXPECT_TRUE(Ctx(h)->longId);
  // Preset so the test sees the call clear it to the empty list.
  std::string keywords = "x";
  EXPECT_EQ(GOrbis_GetKeywords(h, 0, &keywords, 100), STATUS_OK);
  EXPECT_EQ(keywords, "");
  EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  EXPECT_EQ(h, ORBIS_NO_TABLE);
}

TEST_F(OrbisOpenTest, NewStructureOnlyFileHasOneBlankDimensionWithACodeField) {
  const std::string path = MakeTable("d.qxd", ORBIS_FILE_STRUCTURE_ONLY, ORBIS_FORMAT_SHORT);
  EditFile(path, [](NodexHandle h) {
    EXPECT_EQ(Count(h, ORBIS_SUBFILE_DATA), 0);
    EXPECT_EQ(Read(h, 0, 0).dimension1, ORBIS_ID_SHORT_SIZE);
    // Subfile 20 holds the field directory, the code field's block directory and its first code
    // block.
    EXPECT_EQ(Count(h, 20), 3);
    const NodexComponent fields = Read(h, 20, 0);
    ASSERT_EQ(fields.dimension1, 1);
    ASSERT_EQ(fields.dimension2, ORBIS_FIELD_RECORD);
    // The field record starts with the name's length byte, 4 for "Code".
    EXPECT_EQ(fields.elements[0], 4);
    EXPECT_STREQ(reinterpret_cast<char*>(fields.elements + 1), "Code");
    EXPECT_EQ(OrbisGetU16(fields.elements + ORBIS_FIELD_TYPE), 0x140);
    EXPECT_EQ(OrbisGetU16(fields.elements + ORBIS_FIELD_BLOCK_SHIFT), 10);
    // The code field's blocks are listed in component 1, whose single entry points at component 2,
    // the first code block.
    EXPECT_EQ(OrbisGet32(fields.elements + ORBIS_FIELD_BLOCK_DIR), 1);
    const NodexComponent blocks = Read(h, 20, 1);
    ASSERT_EQ(blocks.elementSize, 4u);
    ASSERT_EQ(blocks.dimension1, 1);
    EXPECT_EQ(OrbisGet32(blocks.elements), 2);
    const NodexComponent first = Read(h, 20, 2);
    EXPECT_EQ(first.dimension1, 1);
    EXPECT_EQ(first.dimension2, ORBIS_CODE_RECORD);
  });
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  TableContext* ctx = Ctx(h);
  ASSERT_EQ(ctx->dimensionCount, 1);
  EXPECT_EQ(ctx->dims[0].name, " ");
  EXPECT_EQ(ctx->dims[0].itemCount, 0);
  // One slot allocated, none used; itemFlags covers every slot.
  EXPECT_EQ(ctx->dims[0].itemSlots, 1);
  EXPECT_EQ(ctx->dims[0].itemFlags.size(), 1u);
  EXPECT_EQ(ctx->fileType, ORBIS_FILE_STRUCTURE_ONLY);
  EXPECT_FALSE(ctx->longId);
  EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

TEST_F(OrbisOpenTest, CreateRefusesAnExistingFileAndAnOpenOne) {
  const std::string path = Path("x.qxt");
  // A plain non-table file must survive a create on its path untouched.
  testenv::WriteFile(path, "precious");
  TableHandle h = ORBIS_NO_TABLE;
  EXPECT_EQ(GOrbis_CreateTable(path, &h, 0), STATUS_NFILE_EXISTS);
  EXPECT_EQ(h, ORBIS_NO_TABLE);
  EXPECT_EQ(testenv::ReadFile(path), "precious");
  EXPECT_EQ(SlotsInUse(), 0);

  const std::string table = Path("y.qxt");
  ASSERT_EQ(GOrbis_CreateTable(table, &h, 0), STATUS_OK);
  TableHandle again = ORBIS_NO_TABLE;
  // "/./" names the same file, so the create is refused as a path already open.
  EXPECT_EQ(GOrbis_CreateTable(dir_ + "/./y.qxt", &again, 0), ORBIS_PATH_OPEN);
  EXPECT_EQ(SlotsInUse(), 1);
  EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);

  // A 300-character file name is refused as too long.
  const std::string longPath = Path(std::string(300, 'a'));
  EXPECT_EQ(GOrbis_CreateTable(longPath, &h, 0), STATUS_NFILE_PATH_TOO_LONG);
}

TEST_F(OrbisOpenTest, OpensOfOneFileShareAContextAndTheLastCloseClosesIt) {
  const std::string path = MakeTable("s.qxt");
  // A symbolic link reaches the same file through another name.
  ASSERT_EQ(symlink(path.c_str(), Path("link.qxt").c_str()), 0);
  TableHandle a = ORBIS_NO_TABLE;
  TableHandle b = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &a), STATUS_OK);
  // The read-only open through the link still shares the first open's context; the handle is the
  // same and the open count rises to 2.
  ASSERT_EQ(GOrbis_OpenTable(Path("link.qxt"), ORBIS_OPEN_READ_ONLY, &b), STATUS_OK);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Ctx(a)->openCount, 2);
  TableHandle found = ORBIS_NO_TABLE;
  bool isOpen = false;
  // A path through ".." back into the test directory also resolves to the open file.
  ASSERT_EQ(GOrbis_FindOpenTable(dir_ + "/../" + dir_.substr(dir_.rfind('/') + 1) + "/s.qxt", &found, &isOpen),
            STATUS_OK);
  EXPECT_TRUE(isOpen);
  EXPECT_EQ(found, a);

  ASSERT_EQ(GOrbis_CloseTable(&a), STATUS_OK);
  EXPECT_EQ(a, ORBIS_NO_TABLE);
  // The first close only drops the count; the context stays for b until the last close.
  ASSERT_NE(GOrbis_ContextAt(b), nullptr);
  EXPECT_EQ(Ctx(b)->openCount, 1);
  ASSERT_EQ(GOrbis_CloseTable(&b), STATUS_OK);
  EXPECT_EQ(SlotsInUse(), 0);
}

TEST_F(OrbisOpenTest, FilesWhoseNamesDifferOnlyInCaseNeverShare) {
  // Two names that differ only in case are opened as two tables with a context each.
  const std::string lower = MakeTable("case.qxt");
  const std::string upper = MakeTable("CASE.qxt");
  TableHandle a = ORBIS_NO_TABLE;
  TableHandle b = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(lower, 0, &a), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(upper, 0, &b), STATUS_OK);
  EXPECT_NE(a, b);
  EXPECT_EQ(Ctx(a)->openCount, 1);
  EXPECT_EQ(Ctx(b)->openCount, 1);
}

TEST_F(OrbisOpenTest, ThirtyThreeDifferentTablesGive5618ButAnOpenPathStillShares) {
  std::vector<std::string> paths;
  std::vector<TableHandle> handles;
  for (int i = 0; i < 33; ++i) paths.push_back(MakeTable("t" + std::to_string(i) + ".qxt"));
  // In this test, starting with no table open, the 32 slots are handed out 0, 1, 2, ... in the
  // order the tables are opened.
  for (int i = 0; i < 32; ++i) {
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(paths[static_cast<std::size_t>(i)], 0, &h), STATUS_OK);
    EXPECT_EQ(h, i);
    handles.push_back(h);
  }
  TableHandle h = ORBIS_NO_TABLE;
  // The 33rd distinct table finds no slot and the handle stays unset.
  EXPECT_EQ(GOrbis_OpenTable(paths[32], 0, &h), ORBIS_NO_FREE_SLOT);
  EXPECT_EQ(h, ORBIS_NO_TABLE);
  // A path already open needs no new slot and gets its existing handle, 7.
  EXPECT_EQ(GOrbis_OpenTable(paths[7], 0, &h), STATUS_OK);
  EXPECT_EQ(h, 7);
  EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

// Sets or clears the locked flag of a closed table.
void SetLockedFlag(const std::string& path, bool locked) {
  EditFile(path, [&](NodexHandle h) {
    NodexComponent info = Read(h, 0, ORBIS_COMP_TABLE_INFO);
    OrbisPut16(info.elements + ORBIS_INFO_FLAGS, locked ? ORBIS_TABLEFLAG_LOCKED : 0);
    Write(h, 0, ORBIS_COMP_TABLE_INFO, info);
  });
}

// Without a mode a locked table opens read-only; ORBIS_OPEN_IGNORE_LOCK opens it writable and
// ORBIS_OPEN_REFUSE_LOCKED refuses it.
TEST_F(OrbisOpenTest, ModeBitsAndTheLockedFlagDecideHowATableOpens) {
  const std::string path = MakeTable("lock.qxt");
  struct Case {
    bool locked;
    std::int32_t mode;
    Status status;
    bool readOnly;
  } cases[] = {
      {false, 0, STATUS_OK, false},
      {false, ORBIS_OPEN_READ_ONLY, STATUS_OK, true},
      {true, 0, STATUS_OK, true},
      {true, ORBIS_OPEN_IGNORE_LOCK, STATUS_OK, false},
      {true, ORBIS_OPEN_REFUSE_LOCKED, ORBIS_TABLE_LOCKED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "locked " << c.locked << " mode " << c.mode);
    SetLockedFlag(path, c.locked);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, c.mode, &h), c.status);
    if (c.status != STATUS_OK) {
      EXPECT_EQ(h, ORBIS_NO_TABLE);
      EXPECT_EQ(SlotsInUse(), 0);
      // A refused open leaves a message naming the file.
      EXPECT_NE(PendingMessage().find("lock.qxt"), std::string::npos);
      continue;
    }
    EXPECT_EQ(Ctx(h)->readOnly, c.readOnly);
    // GOrbis_CheckWritable reports ORBIS_READ_ONLY exactly when the context is read-only.
    EXPECT_EQ(GOrbis_CheckWritable(Ctx(h)), c.readOnly ? ORBIS_READ_ONLY : STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
}

// The refusal bit is checked even when the path already has a context, and the failed open leaves
// that context's count at 1.
TEST_F(OrbisOpenTest, SharingALockedTableStillHonoursTheRefusalBit) {
  const std::string path = MakeTable("lock2.qxt");
  SetLockedFlag(path, true);
  TableHandle a = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &a), STATUS_OK);
  TableHandle b = ORBIS_NO_TABLE;
  EXPECT_EQ(GOrbis_OpenTable(path, ORBIS_OPEN_REFUSE_LOCKED, &b), ORBIS_TABLE_LOCKED);
  EXPECT_EQ(Ctx(a)->openCount, 1);
}

TEST_F(OrbisOpenTest, ASecondWriterIsKeptOutAndGetsTheTableReadOnly) {
  const std::string path = MakeTable("shared.qxt");
  // Another program holds the file for writing (an open-file-description write lock).
  std::FILE* holder = nullptr;
  ASSERT_EQ(GNfile_OpenUpdate(path, &holder), STATUS_OK);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_TRUE(Ctx(h)->readOnly);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GNfile_Close(&holder), STATUS_OK);

  // And the other way round: while the engine writes the table, another process cannot.
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  ASSERT_FALSE(Ctx(h)->readOnly);
  // A child process tries to open the file for update while the engine holds it; its exit code
  // reports whether it was denied.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::FILE* f = nullptr;
    const Status st = GNfile_OpenUpdate(path, &f);
    // _exit ends the child without running atexit handlers or static destructors, which belong to
    // the parent's test run.
    _exit(st == STATUS_NFILE_ACCESS_DENIED ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

TEST_F(OrbisOpenTest, AFileWithoutWritePermissionOpensReadOnly) {
  const std::string path = MakeTable("ro.qxt");
  // 0444 removes write permission for everyone, so the open falls back to read-only.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_TRUE(Ctx(h)->readOnly);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

TEST_F(OrbisOpenTest, IsTableFileTellsTablesFromOtherFiles) {
  const std::string table = MakeTable("yes.qxt");
  const std::string text = Path("text.txt");
  testenv::WriteFile(text, "just some text that is not a record file at all\n");
  const std::string empty = Path("empty.qxt");
  testenv::WriteFile(empty, "");
  // A record file created with nothing in it has no table components and is not a table.
  const std::string bare = Path("bare.qxt");
  NodexHandle h = NODEX_NO_FILE;
  ASSERT_EQ(GNodex_Create(bare, &h), STATUS_OK);
  ASSERT_EQ(GNodex_Close(&h), STATUS_OK);
  for (const auto& [path, expected] : std::vector<std::pair<std::string, bool>>{
           {table, true}, {text, false}, {empty, false}, {bare, false}, {Path("missing.qxt"), false}}) {
    // Preset to the wrong answer so each case shows the call wrote the result; a missing file
    // still returns STATUS_OK.
    bool isTable = !expected;
    EXPECT_EQ(GOrbis_IsTableFile(path, &isTable), STATUS_OK) << path;
    EXPECT_EQ(isTable, expected) << path;
  }
}

TEST_F(OrbisOpenTest, CloseAndDeleteRemovesTheFileUnlessAnotherOpenUsesIt) {
  const std::string path = MakeTable("gone.qxt");
  TableHandle a = ORBIS_NO_TABLE;
  TableHandle b = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &a), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &b), STATUS_OK);
  // With b still open the file cannot be deleted: the call fails with STATUS_NFILE_ACCESS_DENIED,
  // yet still closes a and resets its handle.
  EXPECT_EQ(GOrbis_CloseAndDeleteTable(&a), STATUS_NFILE_ACCESS_DENIED);
  EXPECT_EQ(a, ORBIS_NO_TABLE);
  EXPECT_TRUE(testenv::FileExists(path));
  ASSERT_NE(GOrbis_ContextAt(b), nullptr);
  // As the last open, b's close deletes the file and frees the slot.
  EXPECT_EQ(GOrbis_CloseAndDeleteTable(&b), STATUS_OK);
  EXPECT_EQ(b, ORBIS_NO_TABLE);
  EXPECT_FALSE(testenv::FileExists(path));
  EXPECT_EQ(SlotsInUse(), 0);
}

// --- Durability --------------------------------------------------------------------------------

// Writes fail as on a full disk.
struct FailingWrites : FailingIo {
  FailingWrites() { writeError = ENOSPC; }
};

TEST_F(OrbisOpenTest, ACloseThatCannotWriteFailsAndKeepsTheTableOpen) {
  const std::string path = MakeTable("full.qxt", ORBIS_FILE_STRUCTURE_ONLY);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  TableContext* ctx = Ctx(h);
  // A changed directory flag gives the close something it must write.
  ctx->dims[0].flags = 0x1234;
  ctx->dimensionDirChanged = true;

  FailingWrites io;
  // Writes go through the failing I/O until it is switched off; the previous I/O is restored
  // afterwards.
  NodexIo* previous = GNodex_SetIoForTest(&io);
  io.failing = true;
  const TableHandle before = h;
  // A close that cannot save keeps the handle and the context, so the change is not lost and the
  // close can be retried.
  EXPECT_NE(GOrbis_CloseTable(&h), STATUS_OK);
  EXPECT_EQ(h, before);
  ASSERT_NE(GOrbis_ContextAt(h), nullptr);
  io.failing = false;
  EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  EXPECT_EQ(h, ORBIS_NO_TABLE);
  GNodex_SetIoForTest(previous);

  // The retried close saved the flag.
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Ctx(h)->dims[0].flags, 0x1234);
}

TEST_F(OrbisOpenTest, AReleaseWithoutSavingStillKeepsTheDirectoryInStep) {
  const std::string path = MakeTable("nosave.qxt", ORBIS_FILE_STRUCTURE_ONLY);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  TableContext* ctx = Ctx(h);
  // An item written to field 0 (through the record-file cache) and counted in the context only.
  NodexComponent block = Matrix(1, ORBIS_CODE_RECORD);
  block.elements[0] = 1;
  block.elements[1] = 'A';
  ASSERT_EQ(GNodex_WriteComponent(ctx->file, 20, 2, block), STATUS_OK);
  ctx->dims[0].itemCount = 1;
  ctx->dimensionDirChanged = true;
  // Releasing with false, without a save, still writes the directory so its count matches the item
  // already written; ctx is reset to nullptr.
  ASSERT_EQ(GOrbis_ReleaseContext(&ctx, false), STATUS_OK);
  EXPECT_EQ(ctx, nullptr);

  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Ctx(h)->dims[0].itemCount, 1);
  // On reopen the item's slot is flagged in use, agreeing with the saved count.
  EXPECT_EQ(Ctx(h)->dims[0].itemFlags[0], ORBIS_ITEM_IN_USE);
}

TEST_F(OrbisOpenTest, StoppingWithTablesOpenSavesThemAndReports) {
  const std::string path = MakeTable("left.qxt", ORBIS_FILE_STRUCTURE_ONLY);
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  // Two opens of one path, so the context has an open count of 2 when the engine stops.
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  Ctx(h)->dims[0].flags = 77;
  Ctx(h)->dimensionDirChanged = true;
  // Stopping with tables open reports STATUS_FAILURE, yet saves and closes them, freeing every
  // slot.
  EXPECT_EQ(GOrbis_StopEngine(), STATUS_FAILURE);
  EXPECT_EQ(SlotsInUse(), 0);

  // The engine is started again so the table can be reopened to check the saved flag.
  ASSERT_EQ(GOrbis_StartEngineNoStatus(), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Ctx(h)->dims[0].flags, 77);
}

// --- Damaged files -----------------------------------------------------------------------------

TEST_F(OrbisOpenTest, DamagedTableComponentsGiveTheirStatusAndAMessage) {
  struct Case {
    const char* what;
    std::function<void(NodexHandle)> damage;
    Status status;
  } cases[] = {
      {"Id of 195 bytes with version 02", [](NodexHandle h) {
         // A short Id whose version digit, byte 6 of the magic, says 2.
         NodexComponent id = Id(false);
         id.elements[6] = '2';
         Write(h, 0, 0, id);
       }, ORBIS_NOT_A_TABLE},
      {"Id of 200 bytes with version 01", [](NodexHandle h) {
         std::vector<std::uint8_t> b(200, 0);
         std::memcpy(b.data(), "FACET01", 7);
         Write(h, 0, 0, Bytes(b));
       }, ORBIS_NOT_A_TABLE},
      {"wrong magic", [](NodexHandle h) {
         NodexComponent id = Id(true);
         id.elements[0] = 'f';
         Write(h, 0, 0, id);
       }, ORBIS_NOT_A_TABLE},
      {"Id of rank 2", [](NodexHandle h) { Write(h, 0, 0, Matrix(1, 195)); }, ORBIS_NOT_A_TABLE},
      {"directory of rank 1", [](NodexHandle h) { Write(h, 0, 1, Bytes(std::vector<std::uint8_t>(82))); },
       ORBIS_NOT_A_TABLE},
      {"directory records of 80 bytes", [](NodexHandle h) { Write(h, 0, 1, Matrix(1, 80)); }, ORBIS_NOT_A_TABLE},
      {"eleven dimensions", [](NodexHandle h) { Write(h, 0, 1, Matrix(11, 82)); }, ORBIS_NOT_A_TABLE},
      {"an impossible allocation shift", [](NodexHandle h) {
         NodexComponent dir = Read(h, 0, 1);
         OrbisPut16(dir.elements + ORBIS_DIMDIR_SHIFT, 40);
         Write(h, 0, 1, dir);
       }, ORBIS_NOT_A_TABLE},
      {"more items than slots", [](NodexHandle h) {
         NodexComponent dir = Read(h, 0, 1);
         // Two items in a dimension that has one slot.
         OrbisPut32(dir.elements + ORBIS_DIMDIR_ITEM_COUNT, 2);
         Write(h, 0, 1, dir);
       }, ORBIS_NOT_A_TABLE},
      {"a dimension type of 7", [](NodexHandle h) {
         NodexComponent dir = Read(h, 0, 1);
         // Type 7 is not an accepted dimension type.
         OrbisPut16(dir.elements + ORBIS_DIMDIR_TYPE, 7);
         Write(h, 0, 1, dir);
       }, ORBIS_NOT_A_TABLE},
      {"a label field past the fields", [](NodexHandle h) {
         NodexComponent dir = Read(h, 0, 1);
         // Label field 3 where the dimension has only field 0.
         OrbisPut16(dir.elements + ORBIS_DIMDIR_LABEL_FIELD, 3);
         Write(h, 0, 1, dir);
       }, ORBIS_NOT_A_TABLE},
      {"table information of rank 2", [](NodexHandle h) { Write(h, 0, 2, Matrix(1, 32)); }, ORBIS_NOT_A_TABLE},
      {"table information too short", [](NodexHandle h) { Write(h, 0, 2, Bytes(std::vector<std::uint8_t>(20))); },
       ORBIS_NOT_A_TABLE},
      {"another first dimension subfile", [](NodexHandle h) {
         NodexComponent info = Read(h, 0, 2);
         // The dimension subfiles must start at 20.
         OrbisPut16(info.elements + ORBIS_INFO_FIRST_SUBFILE, 30);
         Write(h, 0, 2, info);
       }, ORBIS_NOT_A_TABLE},
      {"field directory missing", [](NodexHandle h) { Write(h, 20, 0, Empty()); }, ORBIS_NOT_A_TABLE},
      {"field name of length 0", [](NodexHandle h) {
         NodexComponent fields = Read(h, 20, 0);
         // A field name must be at least one character long.
         fields.elements[0] = 0;
         Write(h, 20, 0, fields);
       }, ORBIS_NOT_A_TABLE},
      {"block directory pointing past the subfile", [](NodexHandle h) { Write(h, 20, 1, Ints({99})); },
       ORBIS_NOT_A_TABLE},
      {"block directory of bytes", [](NodexHandle h) { Write(h, 20, 1, Bytes({2, 0, 0, 0})); },
       ORBIS_NOT_A_TABLE},
      {"code block of the wrong width", [](NodexHandle h) { Write(h, 20, 2, Matrix(1, 8)); }, ORBIS_NOT_A_TABLE},
      {"language pointers of bytes", [](NodexHandle h) { Write(h, 0, 6, Bytes({7, 0, 0, 0, 8, 0, 0, 0})); },
       ORBIS_NOT_A_TABLE},
      {"language table missing", [](NodexHandle h) { Write(h, 0, 6, Ints({7, 8})); }, ORBIS_NOT_A_TABLE},
      {"language number 13", [](NodexHandle h) {
         // Pointers to a language table whose single row has language 13, which the open rejects.
         Write(h, 0, 6, Ints({7, 8}));
         std::vector<std::uint8_t> row(32, 0);
         row[0] = 13;
         Write(h, 0, 7, Matrix(1, 32, row));
         Write(h, 0, 8, Ints({0}));
       }, ORBIS_NOT_A_TABLE},
      {"extended dimension array of the wrong count", [](NodexHandle h) {
         Write(h, 0, 6, Ints({7, 8}));
         std::vector<std::uint8_t> row(32, 0);
         row[0] = 1;
         Write(h, 0, 7, Matrix(1, 32, row));
         // Two entries where one is expected: this is the one case reported as STATUS_FAILURE
         // rather than ORBIS_NOT_A_TABLE.
         Write(h, 0, 8, Ints({0, 0}));
       }, STATUS_FAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own file, named by its index in the array.
    const std::string path = MakeTable(std::string("bad") + std::to_string(&c - cases) + ".qxd",
                                       ORBIS_FILE_STRUCTURE_ONLY);
    EditFile(path, c.damage);
    // Cleared so the message checked below can only come from this open.
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    const std::string before = testenv::ReadFile(path);
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_OpenTable(path, 0, &h), c.status);
    EXPECT_EQ(h, ORBIS_NO_TABLE);
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_NE(PendingMessage().find(path), std::string::npos);
    EXPECT_EQ(testenv::ReadFile(path), before);  // a failed open writes nothing
  }
}

// Reads a little-endian 32-bit value from byte at of b; each char goes through uint8_t first so a
// byte of 0x80 or more is not sign-extended.
std::uint32_t Le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// Found by the fuzzer: a keyword list whose index entry points into the Id's space. Writing new
// keywords over it would free that space and put the new list on top of the Id.
TEST_F(OrbisOpenTest, KeywordsAreNotWrittenOverADamagedComponent) {
  const std::string path = Path("overlap.qxt");
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(path, &h, 0), STATUS_OK);
  ASSERT_EQ(GOrbis_SetKeywords(h, 0, "alpha,beta,gamma,delta,epsilon,zeta,eta,theta"), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  // Record-file layout: subfile 0's directory entry at 544 holds its index offset; index entries
  // are {offset 32, stored length 16, allocated length 16}.
  std::string bytes = testenv::ReadFile(path);
  // Byte 544 holds the offset of subfile 0's index, read back as little-endian.
  const std::uint32_t index = Le32(bytes, 544);
  const std::size_t idEntry = index;
  // Index entries are 8 bytes, so component 4, the keywords here, has its entry 32 bytes after
  // component 0's, the Id's.
  const std::size_t keywordsEntry = index + 4 * 8;
  bytes.replace(keywordsEntry, 4, bytes.substr(idEntry, 4));  // same offset as the Id
  bytes[keywordsEntry + 4] = 3;                                // stored length 3: damaged
  bytes[keywordsEntry + 5] = 0;
  testenv::WriteFile(path, bytes);

  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  std::string keywords;
  // Both the read and the write of the keywords report the damage instead of touching the Id's
  // space.
  EXPECT_EQ(GOrbis_GetKeywords(h, 0, &keywords, 100), NODEX_NOT_RECORD_FILE);
  EXPECT_EQ(GOrbis_SetKeywords(h, 0, "x"), NODEX_NOT_RECORD_FILE);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);  // the Id is whole
  EXPECT_TRUE(Ctx(h)->longId);
}

// A field other than the key is read only when it is asked for: damage in its block directory
// passes the open, and the read that meets it says the file is damaged, naming it, as the open
// would have. (Damaged blocks themselves: OrbisFieldsTest.DamagedBlocksGiveAStatusNeverAReadOutside.)
TEST_F(OrbisOpenTest, ADamagedFieldFoundAfterTheOpenNamesTheFile) {
  struct Case {
    const char* what;
    std::function<void(NodexHandle, std::int32_t directory)> damage;
  } cases[] = {
      {"block directory pointing past the subfile",
       [](NodexHandle h, std::int32_t directory) { Write(h, 20, directory, Ints({99})); }},
      {"block directory of bytes",
       [](NodexHandle h, std::int32_t directory) { Write(h, 20, directory, Bytes({2, 0, 0, 0})); }},
      {"block directory shorter than the item slots",
       [](NodexHandle h, std::int32_t directory) { Write(h, 20, directory, Ints({})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = MakeTable(std::string("field") + std::to_string(&c - cases) + ".qxd",
                                       ORBIS_FILE_STRUCTURE_ONLY);
    TableHandle h = ORBIS_NO_TABLE;
    ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
    std::int32_t item = -1, field = -1;
    // An item and a second field with text give the field a block directory of its own to damage.
    ASSERT_EQ(GOrbis_AddItem(h, 0, "A", &item), STATUS_OK);
    ASSERT_EQ(GOrbis_AddField(h, 0, "Name", ORBIS_FIELD_TEXT, &field), STATUS_OK);
    ASSERT_EQ(GOrbis_SetItemFieldText(h, 0, field, item, "Alpha"), STATUS_OK);
    ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
    EditFile(path, [&](NodexHandle file) {
      const NodexComponent fields = Read(file, 20, ORBIS_DIMCOMP_FIELD_DIR);
      // Field 0 is the code, field 1 the new Name field.
      ASSERT_EQ(fields.dimension1, 2);
      // The block directory component is read from the second field record, which starts
      // ORBIS_FIELD_RECORD bytes in.
      c.damage(file, OrbisGet32(fields.elements + ORBIS_FIELD_RECORD + ORBIS_FIELD_BLOCK_DIR));
    });
    ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
    // Cleared after the open, so any message comes from the field read.
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    GTsCalc settings;
    std::string text;
    EXPECT_EQ(GOrbis_GetItemFieldText(h, &settings, 0, 0, field, item, &text, 100), ORBIS_NOT_A_TABLE);
    EXPECT_NE(PendingMessage().find(path), std::string::npos) << PendingMessage();
    // Closing still succeeds although the field could not be read.
    EXPECT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  }
}

TEST_F(OrbisOpenTest, TruncatedFilesNeverOpenAndLeaveNothingBehind) {
  const std::string path = MakeTable("whole.qxd", ORBIS_FILE_STRUCTURE_ONLY);
  const std::string bytes = testenv::ReadFile(path);
  // Cuts include the empty file, 543 bytes (just before the index offset at byte 544), half the
  // file and all but its last byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{16}, std::size_t{32}, std::size_t{543}, std::size_t{991},
                          bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    const std::string damaged = Path("cut" + std::to_string(cut) + ".qxd");
    testenv::WriteFile(damaged, bytes.substr(0, cut));
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
    TableHandle h = ORBIS_NO_TABLE;
    // Any failure status is accepted; what matters is that no handle or slot is left and a message
    // is pending.
    EXPECT_NE(GOrbis_OpenTable(damaged, 0, &h), STATUS_OK);
    EXPECT_EQ(h, ORBIS_NO_TABLE);
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_FALSE(PendingMessage().empty());
  }
}

}  // namespace
