// Calls on a whole table: handles, locking, committing, renaming and moving; code texts.
#include <cerrno>
#include <filesystem>

#include <unistd.h>

#include "Orbis/orbiscell.h"
#include "Orbis/orbistable.h"
#include "Orbis/orbisval.h"
#include "Orbis/tests/orbis_testutil.h"

namespace {

using namespace orbistest;

class OrbisTableOpsTest : public OrbisTest {
 protected:
  TableHandle MakeOpen(const std::string& name) {
    TableHandle h = ORBIS_NO_TABLE;
    EXPECT_EQ(GOrbis_CreateTable(Path(name), &h, ORBIS_FORMAT_LONG), STATUS_OK);
    EXPECT_EQ(GOrbis_InsertDimension(h, "Region", 0), STATUS_OK);
    std::int32_t item = -1;
    EXPECT_EQ(GOrbis_AddItem(h, 0, "North", &item), STATUS_OK);
    EXPECT_EQ(GOrbis_SetTableTitle(h, 0, "Kept"), STATUS_OK);
    return h;
  }

  static std::string Title(TableHandle h) {
    std::string title;
    EXPECT_EQ(GOrbis_GetTableTitle(h, 0, &title, 255), STATUS_OK);
    return title;
  }
};

// Renames across file systems fail with EXDEV while set.
struct CrossDevice : NodexIo {
  bool failing = true;
  int Rename(const char* from, const char* to) override {
    if (failing) {
      errno = EXDEV;
      return -1;
    }
    return NodexIo::Rename(from, to);
  }
};

TEST_F(OrbisTableOpsTest, HandlesLockingAndCommitting) {
  TableHandle h = MakeOpen("lock.qxt");
  EXPECT_TRUE(GOrbis_IsHandleOpen(h));
  for (TableHandle bad : {-1, 32, 31}) EXPECT_FALSE(GOrbis_IsHandleOpen(bad));
  std::int32_t mode = 0;
  ASSERT_EQ(GOrbis_SetLocked(h, true), STATUS_OK);
  ASSERT_EQ(GOrbis_GetAccessMode(h, &mode), STATUS_OK);
  EXPECT_EQ(mode, ORBIS_ACCESS_READ_ONLY);
  EXPECT_EQ(GOrbis_SetFieldHidden(h, 0, 0, true), ORBIS_READ_ONLY);
  // The lock is kept in the file: the table opens read-only, and unlocking opens it for writing.
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(Path("lock.qxt"), 0, &h), STATUS_OK);
  ASSERT_EQ(GOrbis_GetAccessMode(h, &mode), STATUS_OK);
  EXPECT_EQ(mode, ORBIS_ACCESS_READ_ONLY);
  ASSERT_EQ(GOrbis_SetLocked(h, false), STATUS_OK);
  ASSERT_EQ(GOrbis_GetAccessMode(h, &mode), STATUS_OK);
  EXPECT_EQ(mode, ORBIS_ACCESS_WRITE);
  std::int32_t item = -1;
  ASSERT_EQ(GOrbis_AddItem(h, 0, "South", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_CommitTable(h), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  EXPECT_FALSE(GOrbis_IsHandleOpen(h));
  // A table opened read-only by request stays so.
  ASSERT_EQ(GOrbis_OpenTable(Path("lock.qxt"), ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  EXPECT_EQ(GOrbis_SetLocked(h, true), ORBIS_READ_ONLY);
  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(h, 0, &count), STATUS_OK);
  EXPECT_EQ(count, 2);
}

TEST_F(OrbisTableOpsTest, RenamingAndMovingKeepTheTableOpen) {
  TableHandle h = MakeOpen("first.qxt");
  (void)MakeOpen("taken.qxt");
  EXPECT_EQ(GOrbis_RenameTable(h, Path("taken.qxt")), ORBIS_PATH_OPEN);
  ASSERT_EQ(GOrbis_RenameTable(h, Path("second.qxt")), STATUS_OK);
  std::string path;
  ASSERT_EQ(GOrbis_GetTablePath(h, &path, 260), STATUS_OK);
  EXPECT_EQ(path, Path("second.qxt"));
  EXPECT_FALSE(std::filesystem::exists(Path("first.qxt")));
  EXPECT_EQ(GOrbis_GetTablePath(h, &path, 3), ORBIS_TEXT_CUT);

  // Another file system: the file is copied and the old one deleted.
  CrossDevice io;
  GNodex_SetIoForTest(&io);
  const Status moved = GOrbis_RenameTable(h, Path("third.qxt"));
  GNodex_SetIoForTest(nullptr);
  ASSERT_EQ(moved, STATUS_OK);
  EXPECT_FALSE(std::filesystem::exists(Path("second.qxt")));
  std::int32_t mode = 0;
  ASSERT_EQ(GOrbis_GetAccessMode(h, &mode), STATUS_OK);
  EXPECT_EQ(mode, ORBIS_ACCESS_WRITE);
  std::int32_t item = -1;
  ASSERT_EQ(GOrbis_AddItem(h, 0, "East", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(Path("third.qxt"), 0, &h), STATUS_OK);
  EXPECT_EQ(Title(h), "Kept");
  ASSERT_EQ(GOrbis_GetItemByCode(h, 0, "East", &item), STATUS_OK);

  // A move whose copy cannot be made leaves the table where it was, open and whole.
  GNodex_SetIoForTest(&io);
  const Status failed = GOrbis_RenameTable(h, Path("missing/fourth.qxt"));
  GNodex_SetIoForTest(nullptr);
  EXPECT_NE(failed, STATUS_OK);
  ASSERT_EQ(GOrbis_GetTablePath(h, &path, 260), STATUS_OK);
  EXPECT_EQ(path, Path("third.qxt"));
  EXPECT_EQ(Title(h), "Kept");
  ASSERT_EQ(GOrbis_AddItem(h, 0, "West", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
}

TEST_F(OrbisTableOpsTest, CodeTextsAndWidths) {
  const struct {
    const char* text;
    std::int32_t n;
    const char* code;  // null: 5604
  } cases[] = {
      {"  New   York ", 16, "New York"}, {"   ", 16, " "}, {"", 16, " "},
      {"abcdefghijklmnopq", 16, nullptr}, {"  New   York ", 8, nullptr}, {"a\tb", 16, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string code;
    const Status st = GOrbis_NormalizeCode(c.text, &code, c.n);
    if (c.code == nullptr) {
      EXPECT_EQ(st, ORBIS_BAD_CODE);
    } else {
      ASSERT_EQ(st, STATUS_OK);
      EXPECT_EQ(code, c.code);
    }
  }
  EXPECT_TRUE(GOrbis_EqualNoCase("North", "nORTH"));
  EXPECT_FALSE(GOrbis_EqualNoCase("North", "Norths"));
  std::string text;
  ASSERT_EQ(GOrbis_FormatDimensionTypeText(ORBIS_DIM_GEOGRAPHIC, 0, &text), STATUS_OK);
  EXPECT_EQ(text, "Geographic");
  EXPECT_EQ(GOrbis_FormatDimensionTypeText(3, 0, &text), STATUS_FAILURE);
  std::int32_t width = 0;
  for (auto [code, bytes] : {std::pair{1, 1}, {8, 2}, {16, 4}, {32, 8}}) {
    ASSERT_EQ(GOrbis_GetExtractValueWidth(code, &width), STATUS_OK);
    EXPECT_EQ(width, bytes);
  }
  EXPECT_EQ(GOrbis_GetExtractValueWidth(2, &width), ORBIS_BAD_VALUE_WIDTH);
}

}  // namespace

namespace {

using namespace orbistest;

double CellOf(TableHandle h, std::int32_t a, std::int32_t b) {
  const std::int32_t ia[] = {a}, ib[] = {b};
  const std::int32_t* items[] = {ia, ib};
  double value = -1;
  std::uint8_t flag = 0;
  EXPECT_EQ(GOrbis_ReadCellsAt(h, nullptr, 1, items, &value, &flag), STATUS_OK);
  return value;
}

// Items, cells (many, so that the cache writes blocks back before the end), texts and a cleared
// table given up: the table, and every open of it, is as committed, and takes changes again.
TEST_F(OrbisTableOpsTest, RollingBackReturnsToTheCommit) {
  TableHandle h = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_CreateTable(Path("back.qxt"), &h, ORBIS_FORMAT_LONG), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, "A", 0), STATUS_OK);
  ASSERT_EQ(GOrbis_InsertDimension(h, "B", 1), STATUS_OK);
  std::int32_t item = 0;
  for (const char* code : {"a1", "a2"}) ASSERT_EQ(GOrbis_AddItem(h, 0, code, &item), STATUS_OK);
  ASSERT_EQ(GOrbis_AddItem(h, 1, "b1", &item), STATUS_OK);
  const std::int32_t cell[] = {1, 0};
  ASSERT_EQ(GOrbis_PutCell(h, cell, 7.0, 0, ORBIS_WRITE_STORE), STATUS_OK);
  // A created table has no commit to go back to.
  EXPECT_EQ(GOrbis_RollBackChanges(h), STATUS_NOT_SUPPORTED);
  ASSERT_EQ(GOrbis_CommitChanges(h), STATUS_OK);
  TableHandle second = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(Path("back.qxt"), 0, &second), STATUS_OK);
  ASSERT_EQ(second, h);

  ASSERT_EQ(GOrbis_SetTableTitle(h, 0, "Changed"), STATUS_OK);
  ASSERT_EQ(GOrbis_ClearData(h), STATUS_OK);
  for (std::int32_t i = 0; i < 3000; ++i) {
    ASSERT_EQ(GOrbis_AddItem(h, 1, "n" + std::to_string(i), &item), STATUS_OK);
    const std::int32_t at[] = {i % 2, item};
    ASSERT_EQ(GOrbis_PutCell(h, at, 1.0 + i, 0, ORBIS_WRITE_STORE), STATUS_OK);
  }
  ASSERT_EQ(GOrbis_FlushCells(h), STATUS_OK);
  ASSERT_EQ(GOrbis_RollBackChanges(h), STATUS_OK);

  std::int32_t count = 0;
  ASSERT_EQ(GOrbis_GetItemCount(second, 1, &count), STATUS_OK);
  EXPECT_EQ(count, 1);
  EXPECT_DOUBLE_EQ(CellOf(second, 1, 0), 7.0);
  EXPECT_DOUBLE_EQ(CellOf(second, 0, 0), 0.0);
  std::string title;
  ASSERT_EQ(GOrbis_GetTableTitle(h, 0, &title, 255), STATUS_OK);
  EXPECT_EQ(title, "");
  // Changes go on after the rollback and are kept by the close.
  ASSERT_EQ(GOrbis_AddItem(h, 1, "b2", &item), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&second), STATUS_OK);
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_OpenTable(Path("back.qxt"), 0, &h), STATUS_OK);
  ASSERT_EQ(GOrbis_GetItemCount(h, 1, &count), STATUS_OK);
  EXPECT_EQ(count, 2);
  EXPECT_DOUBLE_EQ(CellOf(h, 1, 0), 7.0);
  bool valid = false;
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_ValidateTableFile(Path("back.qxt"), &valid, Path("report.txt")), STATUS_OK);
  EXPECT_TRUE(valid);
  // A table open for reading only has nothing to give up.
  ASSERT_EQ(GOrbis_OpenTable(Path("back.qxt"), ORBIS_OPEN_READ_ONLY, &h), STATUS_OK);
  EXPECT_EQ(GOrbis_RollBackChanges(h), STATUS_OK);
  EXPECT_EQ(GOrbis_CommitChanges(h), ORBIS_READ_ONLY);
}

// The file taken from under an open table (deleted, or another file renamed into its place): a
// commit of changes says so, naming the file, and commits nothing; the file put in its place is
// left as it is. A commit with nothing to write is no failure.
TEST_F(OrbisTableOpsTest, ACommitRefusesAFileNoLongerUnderItsName) {
  struct Case {
    const char* name;
    bool replaced;
  };
  for (const Case& c : {Case{"deleted", false}, Case{"replaced", true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string(c.name) + ".qxt");
    TableHandle h = MakeOpen(std::string(c.name) + ".qxt");
    ASSERT_EQ(GOrbis_CommitChanges(h), STATUS_OK);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    std::string other;
    if (c.replaced) {
      testenv::WriteFile(path, "another file");
      other = testenv::ReadFile(path);
    }
    // Nothing to write: nothing to refuse.
    ASSERT_EQ(GOrbis_CommitChanges(h), STATUS_OK);
    ASSERT_EQ(GOrbis_SetTableTitle(h, 0, "Changed"), STATUS_OK);
    (void)GLog_SetMessage("");
    const Status st = GOrbis_CommitChanges(h);
    EXPECT_NE(st, STATUS_OK);
    std::string said;
    ASSERT_EQ(GLog_GetMessage(&said), STATUS_OK);
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_EQ(testenv::FileExists(path), c.replaced);
    if (c.replaced) {
      EXPECT_EQ(testenv::ReadFile(path), other);
    }
    EXPECT_FALSE(testenv::FileExists(path + "-journal"));
    // Given up, the table lets its file go: the slot is free and nothing is left beside the name.
    ASSERT_EQ(GOrbis_AbandonTable(&h), STATUS_OK);
    EXPECT_EQ(h, ORBIS_NO_TABLE);
    EXPECT_FALSE(testenv::FileExists(path + "-journal"));
    if (c.replaced) {
      EXPECT_EQ(testenv::ReadFile(path), other);
    }
  }
}

// A table whose changes cannot be written (a reader in another open file description holds the
// file) is given up: the file goes back to its last commit, its locks go with it, and the table's
// slot is free; with another open of the table only that open is dropped.
TEST_F(OrbisTableOpsTest, AbandoningATableLeavesTheFileAsLastCommitted) {
  const std::string path = Path("held.qxt");
  TableHandle h = MakeOpen("held.qxt");
  ASSERT_EQ(GOrbis_CommitChanges(h), STATUS_OK);
  TableHandle second = ORBIS_NO_TABLE;
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &second), STATUS_OK);
  ASSERT_EQ(second, h);
  ASSERT_EQ(GOrbis_SetTableTitle(h, 0, "Changed"), STATUS_OK);
  // A reader of the file elsewhere: the overwrites wait for it.
  int fd = -1;
  nodexio::FileId id;
  std::uint64_t size = 0;
  bool notWritable = false;
  ASSERT_EQ(nodexio::OpenExisting(path, false, &fd, &id, &size, &notWritable), STATUS_OK);
  EXPECT_NE(GOrbis_CommitChanges(h), STATUS_OK);
  ASSERT_EQ(GOrbis_AbandonTable(&second), STATUS_OK);
  EXPECT_EQ(second, ORBIS_NO_TABLE);
  EXPECT_NE(GOrbis_ContextAt(h), nullptr);
  EXPECT_NE(GOrbis_CloseTable(&h), STATUS_OK);
  ASSERT_EQ(GOrbis_AbandonTable(&h), STATUS_OK);
  EXPECT_EQ(h, ORBIS_NO_TABLE);
  for (int i = 0; i < ORBIS_MAX_TABLES; ++i) EXPECT_EQ(GOrbis_ContextAt(i), nullptr) << i;
  ASSERT_EQ(nodexio::Close(fd, path), STATUS_OK);
  EXPECT_FALSE(testenv::FileExists(path + "-journal"));
  ASSERT_EQ(GOrbis_OpenTable(path, 0, &h), STATUS_OK);
  EXPECT_EQ(Ctx(h)->readOnly, false);
  EXPECT_EQ(Title(h), "Kept");
  ASSERT_EQ(GOrbis_CloseTable(&h), STATUS_OK);
  bool valid = false;
  ASSERT_EQ(GOrbis_ValidateTableFile(path, &valid, Path("report.txt")), STATUS_OK);
  EXPECT_TRUE(valid);
}

}  // namespace
